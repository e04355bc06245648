// The character passes and the shot passes of the logic step, each walking its list in order.
#include "scenes/game_scene.h"
#include "sound/ds.h"
#include <iterator>

namespace {
// How far ahead in list order a pass warms the cache.
constexpr int kAhead = 8;

// The parts of a character that decide whether it takes part in a pass (most are not block
// characters: the block pass reads no more of them).
void PrefetchActivity(const Enemy* e, int blocks) {
    if (!e) return;
    __builtin_prefetch(&e->m_bDead);
    __builtin_prefetch(&e->m_Record.m_nBlockMode);
    if (blocks) return;
    __builtin_prefetch(&e->m_bFlying);
    __builtin_prefetch(&e->m_dwSwitchMask);
    __builtin_prefetch(&e->m_bActivatedOnce);
}

// A character that takes its turn: all of it (its turn reads most of its lines).
void PrefetchCharacter(const Enemy* e) {
    if (!e) return;
    const char* p = reinterpret_cast<const char*>(e);
    for (size_t at = 0; at < sizeof(Enemy); at += 64) __builtin_prefetch(p + at, 1);
}

// The lines of a shot that its pass reads and writes (not its draw state).
void PrefetchShot(const Shot& s) {
    __builtin_prefetch(&s.m_nTeam, 1);
    __builtin_prefetch(&s.m_Cells, 1);
    __builtin_prefetch(&s.m_bFacingRight, 1);
    __builtin_prefetch(&s.m_bNormal, 1);
    __builtin_prefetch(&s.m_Def.m_nRange, 1);
}

// The map cells at the left of the top and bottom rows of an object's cells, and from one
// column before to one after with wide: what its map tests will read (it moves little in a
// step). The object itself was fetched before.
void PrefetchCellsOf(const GameScene* scene, const GameObject* o, bool wide) {
    for (const int row : {o->m_Cells.m_nTop, o->m_Cells.m_nBottom})
        for (int column = o->m_Cells.m_nLeft - wide; column <= o->m_Cells.m_nLeft + wide; ++column) {
            const long long index = scene->CellIndex(column, row);
            if (index >= 0 && (unsigned long long)index < g_MapCells.size())
                __builtin_prefetch(&g_MapCells[(size_t)index]);
        }
}

void PrefetchMapCells(const GameScene* scene, const Shot* s) {
    if (!s->m_bPierce) PrefetchCellsOf(scene, s, false);
}
}

// A character's mark for this step's passes: whether it may wake with any group active, in
// which pass, and whether it is a block character.
int PassMark(const Enemy& e) {
    const bool wakes = !e.m_bDead && e.MayWake(~0u);
    const bool block = e.m_Record.m_nBlockMode == 1;
    return PASSMARK_KNOWN | (block ? PASSMARK_SOLID : 0) | (!wakes ? 0 : block ? PASSMARK_BLOCKS : PASSMARK_OTHERS);
}

// One pass over the characters that take part in this step: the block characters first (the
// player then resolves against their new places), all others after the player. Each moves on
// both axes and meets the map and the solid characters; what it ran into is settled at the end:
// dying (a deadly contact, a fall out of the stage, a crush) before gone (the map's edge).
int GameScene::RunCharacterPass(int blocks) {
    EnemyList& list = *g_lpEnemyList;
    // With the marks of this step, a character marked out of this pass is not read.
    const uint8_t want = m_bPassMarks ? (blocks ? PASSMARK_BLOCKS : PASSMARK_OTHERS) : 0;
    for (auto it = list.begin(); it != list.end();) {
        if (want) {
            const uint8_t mark = list.Mark(it);
            if (mark && !(mark & want)) {
                ++it;
                continue;
            }
        }
        // With the marks, the characters marked for the pass are fetched below instead.
        if (!want) PrefetchActivity(list.Ahead(it, kAhead), blocks);
        Enemy& e = *it;
        const bool block = e.m_Record.m_nBlockMode == 1;
        if (e.m_bDead || block != (blocks != 0) || !IsSwitchOn(e.m_dwSwitchMask) || !e.IsActive(m_dwGroupMask)) {
            ++it;
            continue;
        }
        // The characters marked for this pass come far apart in memory when most of the crowd
        // sleeps: while this one takes its turn, the third after it is fetched whole, then the
        // second's action list, then the next one's actions.
        if (want) {
            const Enemy* next[3];
            list.AheadMarked(it, want, 64, next);
            PrefetchCharacter(next[2]);
            if (next[1]) {
                if (next[1]->m_lpActions) __builtin_prefetch(next[1]->m_lpActions);
                PrefetchCellsOf(this, next[1], true);
            }
            if (next[0] && next[0]->m_lpActions && !next[0]->m_lpActions->empty()) {
                const char* p = reinterpret_cast<const char*>(next[0]->m_lpActions->data());
                const size_t bytes = next[0]->m_lpActions->size() * sizeof(ActiveAction);
                for (size_t at = 0; at < bytes && at < 512; at += 64) __builtin_prefetch(p + at, 1);
            }
        }
        if (e.Update(&g_Player, &m_lpEnemyShots)) {
            const int result = RunDefeatEvent(&e, &list);
            CheckedAt(m_TeamCharacters, e.m_nTeam).Remove(&e);
            it = list.Erase(it);
            if (result != EVENT_NONE) return STEP_END_FRAME;
            continue;
        }
        if (!blocks && e.m_bRiding) CarryRider(&e, &list);
        bool dying = false, gone = false;
        if (e.ApplyVelocityX() == 4) gone = true;
        if (HitMapX(&e) == EVENT_DEATH) dying = true;
        e.ApplyGravityFree();
        const int code = e.ApplyVelocityY();
        if (code == 7) dying = true;
        else if (code == 8) gone = true;
        if (HitMapY(&e) == EVENT_DEATH) dying = true;
        if (!blocks) {
            if (PushOutOfBlocks(&e, &list) == EVENT_DEATH) dying = true;
            RecheckMapX(&e);
            RecheckMapY(&e);
            if ((e.m_bHitLeft && e.m_bHitRight) || (e.m_bHitTop && e.m_bHitBottom)) dying = true;
        }
        if (dying) {
            DSPlay(SE_DEATH);
            const int result = RunDefeatEvent(&e, &list);
            if (result == EVENT_NEXTSTAGE) {
                CheckedAt(m_TeamCharacters, e.m_nTeam).Remove(&e);
                list.Erase(it);
                return STEP_END_FRAME;
            }
            if (result != EVENT_NONE) return STEP_END_FRAME;
            ++it;
        } else if (gone) {
            CheckedAt(m_TeamCharacters, e.m_nTeam).Remove(&e);
            it = list.Erase(it);
        } else {
            e.DecayKnockBackX();
            e.DecayKnockBackY();
            ++it;
        }
    }
    return STEP_CONTINUE;
}

void GameScene::RunShotPass(ShotList* list, int playerShots) {
    if (!list) return;
    // Two places ahead of the walk, each moved on by one a shot: the pass removes only the shot
    // it stands at.
    auto far = list->begin(), near = list->begin();
    for (int k = 0; k < kAhead && far != list->end(); ++k) {
        PrefetchShot(*far);
        ++far;
        if (k < kAhead / 2) ++near;
    }
    for (auto it = list->begin(); it != list->end();) {
        if (far != list->end()) {
            PrefetchShot(*far);
            ++far;
        }
        if (near != list->end()) {
            PrefetchMapCells(this, &*near);
            ++near;
        }
        Shot& s = *it;
        bool remove = s.Move(&g_Player) != 0;
        if (!remove) {
            s.ApplyGravity();
            remove = s.ApplyVelocityY() == 7;
        }
        if (!remove) {
            s.ApplyVelocityX();
            remove = s.IsOutOfRange() != 0;
        }
        if (!remove && playerShots && !s.m_bNormal) remove = GetAnimValue(&s.m_Anim) == SHOTANIM_END;
        if (!remove) remove = s.HitsMap() != 0;
        if (remove) {
            CheckedAt(m_TeamShots, s.m_Def.m_nTeam).Remove(&s);
            it = list->Erase(it);
        } else {
            ++it;
        }
    }
}
