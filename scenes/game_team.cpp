// Team interaction: shots against characters, contact between characters of different teams,
// shots against shots, and the defeat of a character. Each inner walk over a team list visits,
// through the broad phase, only the slots whose objects may meet the outer object, in slot order.
#include "scenes/game_scene.h"
#include "scenes/game_broadphase.h"
#include "sound/ds.h"
#include <algorithm>
#include <utility>

namespace {
void GatherCharacters(GameScene* scene);
// How far ahead a walk over a team list fetches the objects: the lists hold pointers, so the
// objects come in no order of memory.
constexpr size_t kAhead = 8;
// The characters gathered at the start of the interaction serve both phases of characters,
// the shots both phases of shots (no shot moves in the interaction).
bool s_bCharactersGathered = false;
bool s_bShotsGathered = false;
void GatherShots(const std::vector<TeamList<Shot>>& teams);
}

int GameScene::InteractTeams() {
    int message = 0;
    if (IsBroadPhaseOn()) {
        GatherCharacters(this);
        GatherShots(m_TeamShots);
        s_bCharactersGathered = s_bShotsGathered = true;
    }
    int result = InteractShotsWithCharacters(message);
    if (result != EVENT_NEXTSTAGE && result != EVENT_DEATH) result = InteractCharacters(message);
    s_bCharactersGathered = false;
    if (result != EVENT_NEXTSTAGE && result != EVENT_DEATH) InteractShotsWithShots();
    s_bShotsGathered = false;
    if (result == EVENT_NEXTSTAGE || result == EVENT_DEATH) return result;
    return message ? EVENT_MESSAGE : EVENT_NONE;
}

// ---- shots against characters, shots against shots ----

namespace {
bool Ends(int result) { return result == EVENT_NEXTSTAGE || result == EVENT_DEATH; }
bool InvulnerableBlock(const Character* c) { return c->m_Record.m_nBlockMode == 1 && c->m_Record.m_nHP == 255; }
RectD BoxOf(const GameObject* o) { return RectD(o->m_dX, o->m_dY, o->m_dRight, o->m_dBottom); }
// Takes part in contact damage: on screen, not a block character, not defeated.
bool Touchable(const Character* c) { return c->m_bOnScreen && c->m_Record.m_nBlockMode != 1 && !c->m_bDead; }

// What one phase knows of the teams, made when the phase first needs it: per team a grid of
// the objects an outer object may meet, and the outer objects that may take part (a phase
// walks these slots in order and tests them again, since objects only leave a phase: defeated
// or removed). Within a phase only the player's boxes move (an event may resize, warp or push
// it), so the player is met by every area.
struct ShotEntry {
    int m_nSlot;
    RectD m_Box;
    int m_bCancel;
};
BoxGrid s_Grids[TEAM_COUNT];
bool s_bGridMade[TEAM_COUNT];
std::vector<ShotEntry> s_Shots[TEAM_COUNT];
int s_nShotLimit[TEAM_COUNT];
std::vector<int> s_Touchable[TEAM_COUNT];
bool s_bTouchableMade[TEAM_COUNT];
std::vector<int> s_Slots;

void NewPhase() {
    for (int t = 0; t < TEAM_COUNT; ++t) s_bGridMade[t] = s_bTouchableMade[t] = false;
}

// The characters that may take part in a phase of characters, per team in slot order: the
// player, and those on screen and not defeated, with their damage boxes (for shots) and body
// boxes (for contact, where only the touchable take part). Taking part only ends within the
// interaction, so what is gathered at its start serves both phases.
struct CharEntry {
    int m_nSlot;
    RectD m_DamageBox, m_BodyBox;
    int m_bPlayer, m_bTouchable;
};
std::vector<CharEntry> s_Chars[TEAM_COUNT];
int s_nCharLimit[TEAM_COUNT];

// Within a step, only the characters the first walk found on screen (and the player) may take
// part among the slots the team lists had then; the slots added since are read one by one.
void GatherCharacters(GameScene* scene) {
    const std::vector<TeamList<Character>>& teams = scene->m_TeamCharacters;
    std::vector<std::pair<int, int>>* onScreen = scene->m_bPassMarks ? &scene->m_OnScreenSlots : nullptr;
    if (onScreen) std::sort(onScreen->begin(), onScreen->end());
    size_t at = 0;   // in onScreen, sorted by team and slot
    for (int t = 0; t < TEAM_COUNT; ++t) {
        const TeamList<Character>& list = teams[(size_t)t];
        const size_t n = list.Slots();
        std::vector<CharEntry>& out = s_Chars[t];
        out.clear();
        Fit(out, n);
        auto take = [&out](const Character* c, size_t i) {
            if (!c) return;
            const bool player = c->m_nOwnerKind == OBJKIND_PLAYER;
            if (player || (c->m_bOnScreen && !c->m_bDead))
                out.push_back({(int)i, c->m_DamageBox, c->m_BodyBox, player ? 1 : 0, Touchable(c) ? 1 : 0});
        };
        size_t from = 0;
        if (onScreen) {
            for (; at < onScreen->size() && (*onScreen)[at].first == t; ++at) {
                const size_t i = (size_t)(*onScreen)[at].second;
                if (i < n && (out.empty() || (size_t)out.back().m_nSlot < i)) take(list.At(i), i);
            }
            from = std::min(n, (size_t)std::max(0, scene->m_nWalkTeamSlots[t]));
        }
        for (size_t i = from; i < n; ++i) {
            if (i + kAhead < n)
                if (const Character* next = list.At(i + kAhead)) {
                    __builtin_prefetch(&next->m_bOnScreen);
                    __builtin_prefetch(&next->m_bDead);
                }
            take(list.At(i), i);
        }
        s_nCharLimit[t] = (int)n;
    }
}

// The grid of a team's gathered characters: by damage box, or the touchable by body box.
BoxGrid* CharacterGrid(int team, int contact) {
    if (!IsBroadPhaseOn()) return nullptr;
    BoxGrid& grid = s_Grids[team];
    if (!s_bGridMade[team]) {
        grid.Clear();
        grid.Reserve((size_t)s_nCharLimit[team]);
        for (const CharEntry& e : s_Chars[team]) {
            if (contact && !e.m_bTouchable) continue;
            if (e.m_bPlayer) grid.AddAlways(e.m_nSlot);
            else grid.Add(e.m_nSlot, contact ? e.m_BodyBox : e.m_DamageBox);
        }
        grid.Build(s_nCharLimit[team]);
        // Room for the slots of a walk and of one nested in it.
        Fit(s_Slots, 2 * (size_t)s_nCharLimit[team]);
        s_bGridMade[team] = true;
    }
    return &grid;
}

// The slots of a team's touchable characters, for the outer walk of contact.
const std::vector<int>& TouchableSlots(int team) {
    std::vector<int>& slots = s_Touchable[team];
    if (!s_bTouchableMade[team]) {
        slots.clear();
        Fit(slots, s_Chars[team].capacity());
        for (const CharEntry& e : s_Chars[team])
            if (e.m_bTouchable) slots.push_back(e.m_nSlot);
        s_bTouchableMade[team] = true;
    }
    return slots;
}


// Shots against shots. Every shot stands still through the phase and none joins it, so the pairs
// whose boxes meet are found once at its start: each shot that cancels shots asks for the shots
// of the other teams it touches, and each shot's row keeps the later teams' shots it meets in
// team and slot order. The phase then walks the plain loops' order over these rows only, where a
// shot gone since the gather is passed over as the plain loops pass its empty slot.
struct PairTable {
    std::vector<ShotEntry> m_Shots;    // by team, then slot
    std::vector<int> m_Team;           // the team of each entry
    int m_nTeamBegin[TEAM_COUNT + 1];
    int m_nLimit[TEAM_COUNT];          // the team lists' slots when the table was made
    std::vector<int> m_RowBegin;       // per entry, into m_Pairs (one more at the end)
    std::vector<int> m_Pairs;          // entries of the shots met
    BoxGrid m_All;
    std::vector<int> m_Found;
    std::vector<std::pair<int, int>> m_Met;   // (lower team's entry, later team's entry)
    std::vector<int> m_Fill;
    std::vector<int> m_WithPairs;                  // the entries whose rows are not empty, ascending

    // The shots of the team lists, read through the lists with the shots a few slots ahead
    // fetched (the owners' lists need not be read), and among them those on screen for the
    // shots against characters.
    void Gather(const std::vector<TeamList<Shot>>& teams) {
        m_Shots.clear();
        m_Team.clear();
        size_t slots = 0;
        for (const TeamList<Shot>& list : teams) slots += list.Slots();
        Fit(m_Shots, slots);
        Fit(m_Team, slots);
        for (int t = 0; t < TEAM_COUNT; ++t) {
            const TeamList<Shot>& list = teams[(size_t)t];
            m_nTeamBegin[t] = (int)m_Shots.size();
            const size_t n = list.Slots();
            std::vector<ShotEntry>& onScreen = s_Shots[t];
            onScreen.clear();
            Fit(onScreen, n);
            for (size_t i = 0; i < n; ++i) {
                if (i + kAhead < n)
                    if (const Shot* next = list.At(i + kAhead)) {
                        __builtin_prefetch(&next->m_dX);
                        __builtin_prefetch(&next->m_bCancelShots);
                    }
                const Shot* v = list.At(i);
                if (!v) continue;
                m_Shots.push_back({(int)i, BoxOf(v), v->m_bCancelShots});
                m_Team.push_back(t);
                if (v->m_bOnScreen) onScreen.push_back(m_Shots.back());
            }
            m_nLimit[t] = (int)n;
            s_nShotLimit[t] = (int)n;
        }
        m_nTeamBegin[TEAM_COUNT] = (int)m_Shots.size();
    }
    // The pairs of the shots gathered.
    void Make() {
        const size_t slots = m_Shots.size();
        Fit(m_RowBegin, slots + 1);
        Fit(m_Fill, slots);
        Fit(m_Found, slots);
        m_All.Clear();
        m_All.Reserve(slots);
        for (size_t a = 0; a < slots; ++a) m_All.Add((int)a, m_Shots[a].m_Box);
        m_All.Build((int)m_Shots.size());
        // A pair of two shots that cancel is taken from the lower team's shot only. The pairs of
        // a row come in ascending order: from its own shot's query, or from the queries of later
        // shots, which run in ascending order.
        m_Met.clear();
        for (size_t a = 0; a < m_Shots.size(); ++a) {
            if (!m_Shots[a].m_bCancel) continue;
            m_Found.clear();
            m_All.Query(m_Shots[a].m_Box, m_Found);
            const int team = m_Team[a];
            for (const int b : m_Found) {
                const int other = m_Team[(size_t)b];
                if (other > team) m_Met.push_back({(int)a, b});
                else if (other < team && !m_Shots[(size_t)b].m_bCancel) m_Met.push_back({b, (int)a});
            }
        }
        Fit(m_RowBegin, m_Shots.size() + 1);
        m_RowBegin.assign(m_Shots.size() + 1, 0);
        for (const auto& m : m_Met) ++m_RowBegin[(size_t)m.first + 1];
        for (size_t a = 0; a < m_Shots.size(); ++a) m_RowBegin[a + 1] += m_RowBegin[a];
        Fit(m_Fill, m_Shots.size());
        m_Fill.assign(m_RowBegin.begin(), m_RowBegin.end() - 1);
        Fit(m_Pairs, m_Met.size());
        m_Pairs.resize(m_Met.size());
        for (const auto& m : m_Met) m_Pairs[(size_t)m_Fill[(size_t)m.first]++] = m.second;
        m_WithPairs.clear();
        Fit(m_WithPairs, m_Met.size());
        for (size_t a = 0; a < m_Shots.size(); ++a)
            if (m_RowBegin[a + 1] != m_RowBegin[a]) m_WithPairs.push_back((int)a);
    }
    // The part of entry a's row in team k.
    std::pair<const int*, const int*> Row(int a, int k) const {
        const int* begin = m_Pairs.data() + m_RowBegin[(size_t)a];
        const int* end = m_Pairs.data() + m_RowBegin[(size_t)a + 1];
        begin = std::lower_bound(begin, end, m_nTeamBegin[k]);
        return {begin, std::lower_bound(begin, end, m_nTeamBegin[k + 1])};
    }
};
PairTable s_Pairs;

void GatherShots(const std::vector<TeamList<Shot>>& teams) { s_Pairs.Gather(teams); }

// Walks the slots of the outer list as the plain loop does (fn(slot) for each, 0 to go on),
// with the broad phase only over the slots given (in order) and those that came after them.
template <class T, class Fn>
int WalkOuter(const TeamList<T>& list, const std::vector<int>* slots, int limit, Fn&& fn) {
    if (!slots) {
        for (size_t i = 0; i < list.Slots(); ++i)
            if (const int r = fn(i)) return r;
        return 0;
    }
    for (const int slot : *slots)
        if (const int r = fn((size_t)slot)) return r;
    for (size_t i = (size_t)limit; i < list.Slots(); ++i)
        if (const int r = fn(i)) return r;
    return 0;
}
}

ShotList* GameScene::ShotOwnerList(const Shot* shot) {
    return shot->m_nOwnerKind == OBJKIND_PLAYER ? g_Player.m_lpShotList.get() : &m_lpEnemyShots;
}

int GameScene::InteractShotsWithCharacters(int& message) {
    NewPhase();
    const bool broad = IsBroadPhaseOn();
    if (broad) {
        if (!s_bCharactersGathered) GatherCharacters(this);
        if (!s_bShotsGathered) GatherShots(m_TeamShots);
    }
    for (int i = 0; i < TEAM_COUNT; ++i) {
        TeamList<Shot>& shots = m_TeamShots[(size_t)i];
        if (shots.Empty()) continue;
        for (int j = 0; j < TEAM_COUNT; ++j) {
            TeamList<Character>& characters = m_TeamCharacters[(size_t)j];
            if (j == i || characters.Empty()) continue;
            // The shot of the slot, on screen, against the characters of team j.
            auto shoot = [&](size_t si, const RectD& box) -> int {
                Shot* s = shots.At(si);
                int remove = 0;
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
                    VisitSlots(characters, CharacterGrid(j, 0), s_Slots, [&box] { return box; }, hit);
                if (Ends(result)) return result;
                if (remove) RemoveShot(ShotOwnerList(s), s);
                return 0;
            };
            // Every shot in slot order; with the broad phase only those on screen when the
            // phase began (and any that came later), without reading the others.
            size_t si = 0;
            if (broad) {
                for (const ShotEntry& e : s_Shots[i])
                    if (shots.At((size_t)e.m_nSlot))
                        if (const int r = shoot((size_t)e.m_nSlot, e.m_Box)) return r;
                si = (size_t)s_nShotLimit[i];
            }
            for (; si < shots.Slots(); ++si) {
                const Shot* s = shots.At(si);
                if (!s || !s->m_bOnScreen) continue;
                if (const int r = shoot(si, BoxOf(s))) return r;
            }
        }
    }
    return EVENT_NONE;
}

void GameScene::InteractShotsWithShots() {
    const bool broad = IsBroadPhaseOn();
    if (broad) {
        if (!s_bShotsGathered) GatherShots(m_TeamShots);
        s_Pairs.Make();
    }
    for (int j = 0; j < TEAM_COUNT; ++j) {
        TeamList<Shot>& first = m_TeamShots[(size_t)j];
        for (int k = j + 1; k < TEAM_COUNT && !first.Empty(); ++k) {
            TeamList<Shot>& second = m_TeamShots[(size_t)k];
            if (second.Empty()) continue;
            // d against the shot of slot vi: shots that cancel shots go when they touch.
            auto meet = [&](Shot* d, const RectD& box, size_t vi, int& remove) {
                Shot* v = second.At(vi);
                if (!v || (!d->m_bCancelShots && !v->m_bCancelShots) || !box.Overlaps(BoxOf(v))) return;
                if (d->m_bCancelShots) remove = 1;
                if (v->m_bCancelShots) RemoveShot(ShotOwnerList(v), v);
            };
            const bool table = broad && (int)first.Slots() == s_Pairs.m_nLimit[j] &&
                               (int)second.Slots() == s_Pairs.m_nLimit[k];
            if (table) {
                // The shots of team j that meet none stop at their empty rows: only the others
                // are visited, in the same order.
                const std::vector<int>& with = s_Pairs.m_WithPairs;
                auto from = std::lower_bound(with.begin(), with.end(), s_Pairs.m_nTeamBegin[j]);
                auto to = std::lower_bound(from, with.end(), s_Pairs.m_nTeamBegin[j + 1]);
                for (auto at = from; at != to; ++at) {
                    const int a = *at;
                    const ShotEntry& e = s_Pairs.m_Shots[(size_t)a];
                    Shot* d = first.At((size_t)e.m_nSlot);
                    if (!d) continue;
                    const auto row = s_Pairs.Row(a, k);
                    if (row.first == row.second) continue;
                    int remove = 0;
                    for (const int* b = row.first; b != row.second; ++b)
                        meet(d, e.m_Box, (size_t)s_Pairs.m_Shots[(size_t)*b].m_nSlot, remove);
                    if (remove) RemoveShot(ShotOwnerList(d), d);
                }
                continue;
            }
            for (size_t di = 0; di < first.Slots(); ++di) {
                Shot* d = first.At(di);
                if (!d) continue;
                int remove = 0;
                const RectD box = BoxOf(d);
                for (size_t vi = 0; vi < second.Slots(); ++vi) meet(d, box, vi, remove);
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
    const bool broad = IsBroadPhaseOn();
    if (broad && !s_bCharactersGathered) GatherCharacters(this);
    const int spacing = 30 * g_StageHeader.m_nSteps;
    for (int g = 0; g < TEAM_COUNT; ++g) {
        TeamList<Character>& first = CheckedAt(m_TeamCharacters, g);
        for (int k = g + 1; k < TEAM_COUNT; ++k) {
            TeamList<Character>& second = CheckedAt(m_TeamCharacters, k);
            if (first.Empty() || second.Empty()) continue;
            auto outer = [&](size_t i) -> int {
                Character* t = first.At(i);
                // t's state is taken once: defeated in this loop, it still meets the rest.
                if (!t || !Touchable(t)) return 0;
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
                const int result = VisitSlots(second, CharacterGrid(k, 1), s_Slots, [t] { return t->m_BodyBox; }, meet);
                return Ends(result) ? result : 0;
            };
            // With the broad phase the outer walk reads only the characters that could touch
            // when the phase began (and any that came later).
            const int result = broad ? WalkOuter(first, &TouchableSlots(g), s_nCharLimit[g], outer)
                                     : WalkOuter(first, nullptr, 0, outer);
            if (result) return result;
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
