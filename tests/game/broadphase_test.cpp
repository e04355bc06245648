// The broad phase against the plain loops over whole lists: crowded stages made from seeds play
// alike with both, the world's hash equal after every step and the same sounds in the same
// order; and the grid itself on boxes at its edges.
#include "tests/game/crowd_stage.h"
#include "tests/objects/stage_characters.h"
#include "scenes/game_broadphase.h"
#include "platform/p_test.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// What a run went through, so that a run which met nothing worth comparing shows.
struct Seen {
    int riders = 0, dead = 0, spawned = 0, cancelled = 0, resized = 0, flying = 0, hidden = 0;
    void Add(const Seen& o) {
        riders += o.riders;
        dead += o.dead;
        spawned += o.spawned;
        cancelled += o.cancelled;
        resized += o.resized;
        flying += o.flying;
        hidden += o.hidden;
    }
};

struct Played {
    std::vector<uint64_t> hashes;
    std::vector<std::string> notes;
    Seen seen;
    size_t shots = 0;
    int firstSerial = 0;
};

void Observe(GameScene* s, void* user) {
    Played& run = *static_cast<Played*>(user);
    run.hashes.push_back(HashWorld(s));
    Seen& seen = run.seen;
    for (const Enemy& e : *g_lpEnemyList) {
        seen.riders += e.m_bRiding;
        seen.dead += e.m_bDead;
        seen.hidden += !s->IsSwitchOn(e.m_dwSwitchMask) && e.m_Record.m_nBlockMode == 1;
    }
    seen.riders += g_Player.m_bRiding;
    seen.resized += g_Player.m_Record.m_nSize != 1;
    seen.flying += g_Player.m_bFlying;
    const size_t shots = s->m_lpEnemyShots.size() + g_Player.m_lpShotList->size();
    if (shots < run.shots) seen.cancelled += (int)(run.shots - shots);
    run.shots = shots;
    seen.spawned = s->m_nCharacterSerial - run.firstSerial;
}

Played Play(const crowd::Spec& spec, int broad, int frames) {
    SetBroadPhase(broad);
    Played run;
    const int from = PTest_NoteCount();
    {
        crowd::World world(spec);
        run.firstSerial = world.scene->m_nCharacterSerial;
        SetGameStepObserver(Observe, &run);
        for (int f = 0; f < frames && world.Frame(); ++f) {
        }
        SetGameStepObserver(nullptr, nullptr);
    }
    for (int i = from; i < PTest_NoteCount(); ++i) run.notes.push_back(PTest_NoteAt(i));
    SetBroadPhase(1);
    return run;
}

}  // namespace

TEST(BroadPhase, CrowdedStagesPlayAsWithThePlainLoops) {
    PTest_SetNotes(1);
    // stage size, characters and shots, hit-check level, a player that can die, frames, seeds,
    // characters always awake (percent)
    const struct {
        int width, height, characters, shots, level, mortal, frames, seeds, awake;
    } cases[] = {
        {32, 15, 60, 80, 1, 1, 240, 4, 100},    // one screen: every object on it
        {64, 30, 160, 200, 1, 0, 200, 3, 100},  // wider than the view, the player lives on
        {64, 24, 120, 150, 10, 1, 40, 3, 100},  // ten steps a frame
        {128, 40, 400, 400, 3, 0, 60, 1, 100},  // a denser crowd
        {128, 40, 400, 300, 1, 1, 150, 2, 10},  // most wake only while the view shows them
    };
    Seen total;
    int steps = 0;
    for (const auto& c : cases)
        for (int seed = 1; seed <= c.seeds; ++seed) {
            crowd::Spec spec;
            spec.width = c.width;
            spec.height = c.height;
            spec.characters = c.characters;
            spec.shots = c.shots;
            spec.level = c.level;
            spec.mortal = c.mortal;
            spec.awake = c.awake;
            spec.seed = (uint32_t)(seed * 1000 + c.width);
            const Played grid = Play(spec, 1, c.frames);
            const Played plain = Play(spec, 0, c.frames);
            const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " level " +
                                     std::to_string(c.level) + " seed " + std::to_string(spec.seed);
            ASSERT_FALSE(plain.hashes.empty()) << what;
            const auto diff = std::mismatch(plain.hashes.begin(), plain.hashes.end(), grid.hashes.begin(), grid.hashes.end());
            ASSERT_TRUE(diff.first == plain.hashes.end() && diff.second == grid.hashes.end())
                << what << ": the worlds part after step " << (diff.first - plain.hashes.begin()) << " of "
                << plain.hashes.size() << " (" << grid.hashes.size() << " with the grid)";
            ASSERT_EQ(plain.notes, grid.notes) << what;
            total.Add(grid.seen);
            steps += (int)grid.hashes.size();
        }
    // The runs met riders, defeats, summons, cancelled shots, a resized and a flying player and
    // switched-off solids.
    EXPECT_GT(total.riders, steps / 10);
    EXPECT_GT(total.dead, 0);
    EXPECT_GT(total.spawned, 0);
    EXPECT_GT(total.cancelled, 0);
    EXPECT_GT(total.resized, 0);
    EXPECT_GT(total.flying, 0);
    EXPECT_GT(total.hidden, 0);
}

namespace {
using namespace worldtest;

// A standing shot of the team on screen, in the characters' shot list.
Shot* AddShotAt(World& w, int team, double x, double y, int damage, int size = 1) {
    Enemy shooter;
    shooter.m_nOwnerKind = OBJKIND_CHARACTER;
    ShotDefinition d{};
    d.m_nSize = (int8_t)size;
    d.m_nTeam = (int8_t)team;
    d.m_nDamage = (uint8_t)damage;
    Shot s;
    s.Init(w.scene->m_nShotSerial++, &shooter, ACTION_SHOT, &d, x, y, 0, 0);
    return Player::PushShot(&w.scene->m_lpEnemyShots, s);
}

// A flying, standing character of the team on the cell.
CharacterRecord& Still(int column, int row, int team, int hp, int damage = 0) {
    CharacterRecord& r = Char(column, row);
    r.m_nFlight = FLIGHT_PASS;
    r.m_nTeam = (int8_t)team;
    r.m_nHP = (uint8_t)hp;
    r.m_nDamage = (uint8_t)damage;
    return r;
}

ItemRecord& Carried(int column, int row) {
    ItemRecord& item = World::Cell(column, row).m_Item;
    crowd::PlainItem(item);
    return item;
}

void CarriedWarp(int column, int row, int toColumn, int toRow) {
    ItemRecord& item = Carried(column, row);
    item.m_nWarpX = (int8_t)toColumn;
    item.m_nWarpY = (int8_t)toRow;
}

void Onto(Enemy& e, const GameObject& o, double dx = 0) {
    e.m_dX = o.m_dX + dx;
    e.m_dY = o.m_dY;
    e.AfterMoveX();
    e.AfterMoveY();
}

// Each scene runs the interaction, a step or a push-out and tells whether the pair the plain
// loops would meet was met.
bool WarpIntoALaterShot(World& w) {
    KeepPlayer();
    Still(6, 5, 2, 1);
    CarriedWarp(6, 5, 14, 5);
    w.Start();
    Enemy& e = Nth(0);
    AddShotAt(w, 3, e.m_dX, e.m_dY, 5);             // defeats it: the player warps
    AddShotAt(w, 4, w.X(14) + 8, w.Y(5) + 8, 2);    // a later team's shot where the player lands
    w.scene->UpdateVisibility();
    w.scene->InteractTeams();
    return e.m_bDead && g_Player.m_nHp == 8;
}

bool GrowIntoALaterShot(World& w) {
    KeepPlayer();
    Still(6, 5, 2, 1);
    Carried(6, 5).m_nSize = 4;
    w.Start();
    Enemy& e = Nth(0);
    AddShotAt(w, 3, e.m_dX, e.m_dY, 5);
    AddShotAt(w, 4, g_Player.m_dX, g_Player.m_dY - 30, 2);   // over the head the player grows into
    w.scene->UpdateVisibility();
    w.scene->InteractTeams();
    return e.m_bDead && g_Player.m_Record.m_nSize == 4 && g_Player.m_nHp == 8;
}

// Contact: the player, hurting a character to death, warps onto a later one of that team.
bool WarpOntoALaterCharacter(World& w) {
    KeepPlayer();
    World::PlayerRecord().m_nDamage = 1;
    Still(3, 2, 2, 1);
    CarriedWarp(3, 2, 14, 5);
    Still(14, 5, 2, 5, 3);
    w.Start();
    Onto(Nth(0), g_Player);
    w.scene->UpdateVisibility();
    w.scene->InteractTeams();
    return Nth(0).m_bDead && Nth(1).m_nHp == 4 && g_Player.m_nHp == 7;
}

// Contact: a character of a lower team dies on the player and warps it onto a later one of its team.
bool WarpUnderALaterCharacter(World& w) {
    KeepPlayer();
    World::PlayerRecord().m_nDamage = 1;
    Still(3, 2, 0, 1);
    CarriedWarp(3, 2, 14, 5);
    Still(14, 5, 0, 5, 3);
    w.Start();
    Onto(Nth(0), g_Player);
    w.scene->UpdateVisibility();
    w.scene->InteractTeams();
    return Nth(0).m_bDead && Nth(1).m_nHp == 4 && g_Player.m_nHp == 7;
}

// A walker summons a solid block onto the walker after it in the list, which is crushed at once.
bool SummonASolidOntoALaterWalker(World& w) {
    KeepPlayer();
    World::Floor(14);
    CharacterRecord& pen = g_PaletteCells[7].m_Character;
    pen = Lift(20, 3);
    World::Cell(20, 3).m_Character = CharacterRecord{};
    CharacterRecord& summoner = Char(8, 13);
    summoner.m_bFlip = 1;
    ActionEntry& a = Action(summoner, 0, ACTION_SUMMON_CHARACTER, 20, 20, 1);
    a.m_nCount = 1;
    a.m_nSpeed = 1;
    a.m_nGraphic = 7;
    a.m_nFormation = FORMATION_STRAIGHT_A;
    a.m_nDirection = DIR_FRONT;
    Char(9, 13);
    w.Start();
    w.Steps(1);
    return g_lpEnemyList->size() == 3 && Nth(2).m_Record.m_nBlockMode == 1 && Nth(1).m_bDead;
}

// A character dies paying for its action; its item turns on the switch of a solid block under
// the walker after it in the list, which is crushed at once.
bool ShowASolidUnderALaterWalker(World& w) {
    KeepPlayer();
    World::Floor(14);
    CharacterRecord& payer = Char(3, 13);
    payer.m_nHP = 1;
    ActionEntry& a = Action(payer, 0, ACTION_SHOT, 20, 20, 1);
    a.m_nCount = 1;
    a.m_nSpeed = 1;
    a.m_nSize = 1;
    a.m_nCostHP = 1;
    ItemRecord& item = Carried(3, 13);
    item.m_nFlag = 1;
    item.m_nFlagOp = 1;
    Lift(8, 13).m_nAppearFlag = 1;
    Char(9, 13);
    w.Start();
    Onto(Nth(2), Nth(1), 8);
    w.Steps(1);
    return w.scene->IsSwitchOn(1) && g_lpEnemyList->size() == 2 && Nth(1).m_bDead;
}

// A block put at the end of the list behind the solid index's back (not by a spawn) is met by
// the push-out of the walker it covers.
bool AddASolidBehindTheIndex(World& w) {
    KeepPlayer();
    World::Floor(14);
    Char(9, 13);
    w.Start();
    const SolidIndexScope solids(g_lpEnemyList);
    CharacterRecord record = Lift(20, 3);
    Enemy block;
    block.Init(w.scene->m_nCharacterSerial++, &record, nullptr);
    block.PlaceAtCell(9, 13);
    g_lpEnemyList->PushBack(block);
    return w.scene->PushOutOfBlocks(&Nth(0), g_lpEnemyList) == EVENT_DEATH;
}

// The team lists hold a character and a shot that no object list holds: they still meet, and
// the shot, cancelling shots, takes a listed shot of a later team with it.
bool MeetObjectsOutsideTheLists(World& w) {
    w.Start();
    EnemyList outside;
    ShotList outsideShots;
    CharacterRecord record = Still(20, 3, 2, 5);
    World::Cell(20, 3).m_Character = CharacterRecord{};
    Enemy e;
    e.Init(9999, &record, nullptr);
    e.PlaceAtCell(10, 5);
    Enemy* c = outside.PushBack(e);
    c->m_bOnScreen = 1;
    w.scene->m_TeamCharacters[2].Add(c);
    Shot* s = AddShotAt(w, 3, c->m_dX, c->m_dY, 2);
    s->m_Def.m_nPenetration = 0;
    Shot copy(*s);
    copy.m_bCancelShots = 1;
    w.scene->RemoveShot(&w.scene->m_lpEnemyShots, s);
    Shot* mine = outsideShots.PushBack(copy);
    mine->m_bOnScreen = 1;
    w.scene->m_TeamShots[3].Add(mine);
    Shot* listed = AddShotAt(w, 4, c->m_dX + 4, c->m_dY + 4, 0);
    listed->m_bOnScreen = 1;
    w.scene->UpdateVisibility();
    c->m_bOnScreen = mine->m_bOnScreen = 1;
    w.scene->InteractTeams();
    const bool met = c->m_nHp == 3 && w.scene->m_lpEnemyShots.empty();
    w.scene->m_TeamCharacters[2].Remove(c);
    w.scene->m_TeamShots[3].Remove(mine);
    return met;
}
}  // namespace

TEST(BroadPhase, PairsMeetWhatChangedInTheMiddleOfAPhaseAndWhatTheListsHold) {
    const struct {
        const char* what;
        bool (*scene)(World&);
    } cases[] = {
        {"a defeat warps the player into a later shot", WarpIntoALaterShot},
        {"a defeat grows the player into a later shot", GrowIntoALaterShot},
        {"a contact defeat warps the player onto a later character", WarpOntoALaterCharacter},
        {"a contact defeat warps the player onto a later character of a lower team", WarpUnderALaterCharacter},
        {"a solid summoned in the pass pushes a later walker", SummonASolidOntoALaterWalker},
        {"a solid switched on in the pass pushes a later walker", ShowASolidUnderALaterWalker},
        {"a solid added behind the index's back is met", AddASolidBehindTheIndex},
        {"objects the team lists hold outside the object lists meet", MeetObjectsOutsideTheLists},
    };
    for (const auto& c : cases) {
        uint64_t hashes[2];
        for (int broad = 1; broad >= 0; --broad) {
            SetBroadPhase(broad);
            World w;
            EXPECT_TRUE(c.scene(w)) << c.what << (broad ? " (grid)" : " (plain loops)");
            hashes[broad] = HashWorld(w.scene.get());
        }
        SetBroadPhase(1);
        EXPECT_EQ(hashes[0], hashes[1]) << c.what;
    }
}

TEST(BroadPhase, TheGridGivesEveryOverlapInOrder) {
    crowd::Random rnd(7);
    // box scale (pixels), spread, entries; boxes on whole pixels touch edge to edge often
    const struct {
        int size, spread, count, whole;
    } cases[] = {{16, 400, 200, 1}, {16, 4000, 300, 0}, {300, 2000, 100, 1}, {8, 40, 150, 1}, {32, 1, 50, 1}};
    std::vector<int> got, want;
    for (const auto& c : cases) {
        BoxGrid grid;
        std::vector<RectD> boxes;
        std::vector<int> ids, always;
        auto coord = [&](int spread) { return c.whole ? rnd.Range(-spread, spread) : rnd.Range(-spread * 8, spread * 8) / 8.0; };
        int id = 0;
        for (int i = 0; i < c.count; ++i) {
            id += rnd.Range(1, 3);
            if (rnd.Chance(5)) {
                grid.AddAlways(id);
                always.push_back(id);
                continue;
            }
            const double x = coord(c.spread), y = coord(c.spread);
            const RectD b(x, y, x + rnd.Range(0, c.size), y + rnd.Range(0, c.size));
            grid.Add(id, b);
            boxes.push_back(b);
            ids.push_back(id);
        }
        grid.Build(id + 1);
        for (int q = 0; q < 400; ++q) {
            // areas inside, astride and outside the grid, some given right to left
            const double x = coord(c.spread * 2), y = coord(c.spread * 2);
            RectD area(x, y, x + rnd.Range(0, 3 * c.size), y + rnd.Range(0, 3 * c.size));
            if (rnd.Chance(20)) std::swap(area.m_dLeft, area.m_dRight);
            const RectD norm(std::min(area.m_dLeft, area.m_dRight), area.m_dTop, std::max(area.m_dLeft, area.m_dRight),
                             area.m_dBottom);
            want.clear();
            for (size_t i = 0; i < boxes.size(); ++i)
                if (norm.Overlaps(boxes[i])) want.push_back(ids[i]);
            want.insert(want.end(), always.begin(), always.end());
            std::sort(want.begin(), want.end());
            got.assign(1, -1);   // a query appends after what the list holds
            grid.Query(area, got);
            ASSERT_EQ(-1, got[0]);
            got.erase(got.begin());
            ASSERT_EQ(want, got) << "case of size " << c.size << ", query " << q;
        }
        // An area with a NaN edge meets no box, only the ids met by every area.
        got.clear();
        grid.Query(RectD(NAN, 0, 10, 10), got);
        EXPECT_EQ(always, got);
    }
}
