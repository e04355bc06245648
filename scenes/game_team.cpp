// Team interaction: shots against characters, contact between characters of different teams,
// shots against shots, and the defeat of a character.
#include "scenes/game_scene.h"
#include "sound/ds.h"

int GameScene::InteractTeams() {
    int message = 0;
    int result = InteractShotsWithCharacters(message);
    if (result == EVENT_NEXTSTAGE || result == EVENT_DEATH) return result;
    result = InteractCharacters(message);
    if (result == EVENT_NEXTSTAGE || result == EVENT_DEATH) return result;
    InteractShotsWithShots();
    return message ? EVENT_MESSAGE : EVENT_NONE;
}

// ---- shots against characters, shots against shots ----

namespace {
bool Ends(int result) { return result == EVENT_NEXTSTAGE || result == EVENT_DEATH; }
bool InvulnerableBlock(const Character* c) { return c->m_Record.m_nBlockMode == 1 && c->m_Record.m_nHP == 255; }
RectD BoxOf(const GameObject* o) { return RectD(o->m_dX, o->m_dY, o->m_dRight, o->m_dBottom); }
}

ShotList* GameScene::ShotOwnerList(const Shot* shot) {
    return shot->m_nOwnerKind == OBJKIND_PLAYER ? g_Player.m_lpShotList.get() : &m_lpEnemyShots;
}

int GameScene::InteractShotsWithCharacters(int& message) {
    for (int i = 0; i < TEAM_COUNT; ++i) {
        TeamList<Shot>& shots = m_TeamShots[(size_t)i];
        if (shots.Empty()) continue;
        for (int j = 0; j < TEAM_COUNT; ++j) {
            TeamList<Character>& characters = m_TeamCharacters[(size_t)j];
            if (j == i || characters.Empty()) continue;
            for (size_t si = 0; si < shots.Slots(); ++si) {
                Shot* s = shots.At(si);
                if (!s || !s->m_bOnScreen) continue;
                int remove = 0;
                const RectD box = BoxOf(s);
                for (size_t ci = 0; ci < characters.Slots(); ++ci) {
                    Character* c = characters.At(ci);
                    if (!c || !c->m_bOnScreen || c->m_bDead) continue;
                    const bool invulnerable = InvulnerableBlock(c);
                    if (invulnerable && s->m_bPierce) continue;
                    if (!box.Overlaps(c->m_DamageBox) || s->HasHit(c->m_nSerial)) continue;
                    if (c->ChangeHp(-(int)s->m_Def.m_nDamage)) {
                        if (c->m_nOwnerKind == OBJKIND_CHARACTER) DSPlay(SE_DEATH);
                        const int result = DefeatObject(c);
                        if (Ends(result)) return result;
                        if (result == EVENT_MESSAGE) message = 1;
                    } else if (!invulnerable && (s->m_Def.m_nDamage != 0 || s->m_Def.m_nImpact != 0)) {
                        DSPlay(SE_DAMAGE);
                    }
                    if (!invulnerable) c->KnockBackFromShot(s);
                    if (!s->m_bNormal) {
                        s->AddHit(c->m_nSerial);
                    } else if (s->m_Def.m_nPierceCharacters) {
                        s->AddHit(c->m_nSerial);
                        if (c->m_Record.m_nBlockMode == 1 && !s->m_bPierce) remove = 1;
                    } else {
                        remove = 1;
                    }
                    if (s->m_Def.m_nDropItem != 0) {
                        // The drop runs the pen's item event on every hit.
                        ItemRecord record = CheckedCellAt(g_PaletteCells, s->m_Def.m_nDropItem).m_Item;
                        Item drop;
                        drop.Init(m_nItemSerial, &record, 0);
                        const int result = RunEvent(&drop);
                        if (Ends(result)) return result;
                        if (result == EVENT_MESSAGE) message = 1;
                    }
                }
                if (remove) RemoveShot(ShotOwnerList(s), s);
            }
        }
    }
    return EVENT_NONE;
}

void GameScene::InteractShotsWithShots() {
    for (int j = 0; j < TEAM_COUNT; ++j) {
        TeamList<Shot>& first = m_TeamShots[(size_t)j];
        for (int k = j + 1; k < TEAM_COUNT && !first.Empty(); ++k) {
            TeamList<Shot>& second = m_TeamShots[(size_t)k];
            if (second.Empty()) continue;
            for (size_t di = 0; di < first.Slots(); ++di) {
                Shot* d = first.At(di);
                if (!d) continue;
                int remove = 0;
                const RectD box = BoxOf(d);
                for (size_t vi = 0; vi < second.Slots(); ++vi) {
                    Shot* v = second.At(vi);
                    if (!v || (!d->m_bCancelShots && !v->m_bCancelShots) || !box.Overlaps(BoxOf(v))) continue;
                    if (d->m_bCancelShots) remove = 1;
                    if (v->m_bCancelShots) RemoveShot(ShotOwnerList(v), v);
                }
                if (remove) RemoveShot(ShotOwnerList(d), d);
            }
        }
    }
}

// ---- contact between characters, defeat ----

namespace {
// Takes part in contact damage: on screen, not a block character, not defeated.
bool Touchable(const Character* c) { return c->m_bOnScreen && c->m_Record.m_nBlockMode != 1 && !c->m_bDead; }
}

// Every pair of characters of two teams whose body boxes meet hurts each other, at most once
// every 30 frames. The lists are walked in their order and every box is read when its pair is
// tested, so a defeat event that moves the player is seen by the pairs after it.
int GameScene::InteractCharacters(int& message) {
    const int spacing = 30 * g_StageHeader.m_nSteps;
    for (int g = 0; g < TEAM_COUNT; ++g) {
        TeamList<Character>& first = CheckedAt(m_TeamCharacters, g);
        for (int k = g + 1; k < TEAM_COUNT; ++k) {
            TeamList<Character>& second = CheckedAt(m_TeamCharacters, k);
            if (first.Empty() || second.Empty()) continue;
            for (size_t i = 0; i < first.Slots(); ++i) {
                Character* t = first.At(i);
                // t's state is taken once: defeated in this loop, it still meets the rest.
                if (!t || !Touchable(t)) continue;
                for (size_t j = 0; j < second.Slots(); ++j) {
                    Character* a = second.At(j);
                    if (!a || !Touchable(a) || !a->m_BodyBox.Overlaps(t->m_BodyBox)) continue;
                    if (t->HasHitHistory(a->m_nSerial)) continue;
                    const int tEmpty = t->ChangeHp(-(int)a->m_Record.m_nDamage);
                    const int aEmpty = a->ChangeHp(-(int)t->m_Record.m_nDamage);
                    t->KnockBackFrom(a);
                    a->KnockBackFrom(t);
                    if (t->m_Record.m_nDamage || a->m_Record.m_nDamage || t->m_Record.m_nImpact || a->m_Record.m_nImpact)
                        DSPlay(SE_DAMAGE);
                    // A character left without HP is defeated, one that keeps some remembers
                    // the other until the next hit may come.
                    auto settle = [&](Character* hurt, int empty, const Character* other) -> int {
                        if (!empty) {
                            hurt->AddHitHistory(other->m_nSerial, spacing);
                            return EVENT_NONE;
                        }
                        const int result = DefeatObject(hurt);
                        if (result == EVENT_MESSAGE) message = 1;
                        return result;
                    };
                    int result = settle(t, tEmpty, a);
                    if (Ends(result)) return result;
                    result = settle(a, aEmpty, t);
                    if (Ends(result)) return result;
                }
            }
        }
    }
    return EVENT_NONE;
}

int GameScene::DefeatObject(Character* c) {
    if (c->m_nOwnerKind == OBJKIND_PLAYER) return EVENT_DEATH;
    if (c->m_bDead) return EVENT_NONE;
    Item* item = c->GetDefeatItem();
    const int result = item ? RunEvent(item) : EVENT_NONE;
    c->m_bDead = 1;
    return result;
}
