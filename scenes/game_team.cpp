// Team interaction: shots against characters, contact between characters of different teams,
// shots against shots, and the defeat of a character. Each inner walk over a team list visits,
// through the broad phase, only the slots whose objects may meet the outer object, in slot order.
#include "scenes/game_scene.h"
#include "scenes/game_broadphase.h"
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
// Takes part in contact damage: on screen, not a block character, not defeated.
bool Touchable(const Character* c) { return c->m_bOnScreen && c->m_Record.m_nBlockMode != 1 && !c->m_bDead; }

// The grids of one phase, per team, made when the phase first needs them. Within a phase only
// the player's boxes move (an event may resize, warp or push it), so the player is met by every
// area; objects only leave the phase (defeated, removed), which the visits test.
BoxGrid s_Grids[TEAM_COUNT], s_CancelGrids[TEAM_COUNT];
bool s_bGridMade[TEAM_COUNT];
std::vector<int> s_Slots;

void NewPhase() {
    for (bool& made : s_bGridMade) made = false;
}

// Characters of the team that a shot may hit, by damage box.
BoxGrid* DamageGrid(const TeamList<Character>& list, int team) {
    if (!IsBroadPhaseOn()) return nullptr;
    BoxGrid& grid = s_Grids[team];
    if (!s_bGridMade[team]) {
        grid.Clear();
        for (size_t i = 0; i < list.Slots(); ++i) {
            const Character* c = list.At(i);
            if (!c) continue;
            if (c->m_nOwnerKind == OBJKIND_PLAYER) grid.AddAlways((int)i);
            else if (c->m_bOnScreen && !c->m_bDead) grid.Add((int)i, c->m_DamageBox);
        }
        grid.Build((int)list.Slots());
        s_bGridMade[team] = true;
    }
    return &grid;
}

// Characters of the team that may touch another, by body box.
BoxGrid* BodyGrid(const TeamList<Character>& list, int team) {
    if (!IsBroadPhaseOn()) return nullptr;
    BoxGrid& grid = s_Grids[team];
    if (!s_bGridMade[team]) {
        grid.Clear();
        for (size_t i = 0; i < list.Slots(); ++i) {
            const Character* c = list.At(i);
            if (!c) continue;
            if (c->m_nOwnerKind == OBJKIND_PLAYER) grid.AddAlways((int)i);
            else if (Touchable(c)) grid.Add((int)i, c->m_BodyBox);
        }
        grid.Build((int)list.Slots());
        s_bGridMade[team] = true;
    }
    return &grid;
}

// Shots of the team by box: all of them, or only those that cancel shots.
BoxGrid* ShotGrid(const TeamList<Shot>& list, int team, int all) {
    if (!IsBroadPhaseOn()) return nullptr;
    if (!s_bGridMade[team]) {
        s_Grids[team].Clear();
        s_CancelGrids[team].Clear();
        for (size_t i = 0; i < list.Slots(); ++i) {
            const Shot* v = list.At(i);
            if (!v) continue;
            s_Grids[team].Add((int)i, BoxOf(v));
            if (v->m_bCancelShots) s_CancelGrids[team].Add((int)i, BoxOf(v));
        }
        s_Grids[team].Build((int)list.Slots());
        s_CancelGrids[team].Build((int)list.Slots());
        s_bGridMade[team] = true;
    }
    return all ? &s_Grids[team] : &s_CancelGrids[team];
}
}

ShotList* GameScene::ShotOwnerList(const Shot* shot) {
    return shot->m_nOwnerKind == OBJKIND_PLAYER ? g_Player.m_lpShotList.get() : &m_lpEnemyShots;
}

int GameScene::InteractShotsWithCharacters(int& message) {
    NewPhase();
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
                auto hit = [&](size_t ci) -> int {
                    Character* c = characters.At(ci);
                    if (!c || !c->m_bOnScreen || c->m_bDead) return 0;
                    const bool invulnerable = InvulnerableBlock(c);
                    if (invulnerable && s->m_bPierce) return 0;
                    if (!box.Overlaps(c->m_DamageBox) || s->HasHit(c->m_nSerial)) return 0;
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
                    return 0;
                };
                const int result =
                    VisitSlots(characters, DamageGrid(characters, j), s_Slots, [&box] { return box; }, hit);
                if (Ends(result)) return result;
                if (remove) RemoveShot(ShotOwnerList(s), s);
            }
        }
    }
    return EVENT_NONE;
}

void GameScene::InteractShotsWithShots() {
    NewPhase();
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
                // A shot that cancels none meets only the shots that cancel it.
                VisitSlots(second, ShotGrid(second, k, d->m_bCancelShots), s_Slots, [&box] { return box; },
                           [&](size_t vi) {
                               Shot* v = second.At(vi);
                               if (!v || (!d->m_bCancelShots && !v->m_bCancelShots) || !box.Overlaps(BoxOf(v)))
                                   return 0;
                               if (d->m_bCancelShots) remove = 1;
                               if (v->m_bCancelShots) RemoveShot(ShotOwnerList(v), v);
                               return 0;
                           });
                if (remove) RemoveShot(ShotOwnerList(d), d);
            }
        }
    }
}

// ---- contact between characters, defeat ----

// Every pair of characters of two teams whose body boxes meet hurts each other, at most once
// every 30 frames. The lists are walked in their order and every box is read when its pair is
// tested, so a defeat event that moves the player is seen by the pairs after it.
int GameScene::InteractCharacters(int& message) {
    NewPhase();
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
                // t's box is read anew after every pair: an event may move the player.
                auto meet = [&](size_t j) -> int {
                    Character* a = second.At(j);
                    if (!a || !Touchable(a) || !a->m_BodyBox.Overlaps(t->m_BodyBox)) return 0;
                    if (t->HasHitHistory(a->m_nSerial)) return 0;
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
                    return 0;
                };
                const int result = VisitSlots(second, BodyGrid(second, k), s_Slots, [t] { return t->m_BodyBox; }, meet);
                if (Ends(result)) return result;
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
