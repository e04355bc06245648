// Crowded stages made from a seed, for the comparison of the broad phase with the plain loops
// and for the crowd benchmark: floors with gaps, characters of several teams that walk, fly,
// patrol and home, solid lifts and blocks (some switched by items, some that can be destroyed)
// with riders, shooters of every formation, summoners of characters and of solid blocks,
// characters whose defeat resizes, warps or changes the flight of the player or flips switches,
// and shots of every kind already in flight. The player walks, jumps, fires, swings and summons
// by a script from the same seed. Nothing here reads the clock or a test framework.
#pragma once
#include "objects/shot_emit.h"
#include "scenes/game_scene.h"
#include "scenes/play_globals.h"
#include "scenes/replay.h"
#include "shell/input.h"
#include "shell/scene_manager.h"
#include "stage/params.h"
#include "stage/stage.h"
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace crowd {

struct Spec {
    int width = 64, height = 30;   // stage cells; the width a power of two from 32 to 512
    int characters = 120;          // stage cells given a character (riders come on top)
    int shots = 120;               // shots in flight at the start
    int level = 1;                 // hit-check level
    uint32_t seed = 1;
    int mortal = 1;                // 0: the player's HP cannot run out
    int clones = 0;                // clones of every character (0: one a cell)
    // 1: defeat events only score and flip switches, no shot drops an item, nothing is summoned
    // beside the player and no character starts within 20 columns of it, the bottom floor has
    // no deadly cells, and the player keeps its place (jumping, firing, swinging), so that it
    // lives through a long run.
    int calm = 0;
    // Characters awake at every step, in percent; the others wake while the view shows them,
    // as a stage's characters do by default.
    int awake = 100;
};

// A small deterministic generator (the same numbers on every build and library).
struct Random {
    uint64_t m_qwState;
    explicit Random(uint32_t seed) : m_qwState(0x9E3779B97F4A7C15ull ^ ((uint64_t)seed * 0x2545F4914F6CDD1Dull)) {}
    uint32_t Next() {
        m_qwState ^= m_qwState << 13;
        m_qwState ^= m_qwState >> 7;
        m_qwState ^= m_qwState << 17;
        return (uint32_t)(m_qwState >> 16);
    }
    // 0 .. n-1
    int Below(int n) { return n <= 0 ? 0 : (int)(Next() % (uint32_t)n); }
    int Range(int low, int high) { return low + Below(high - low + 1); }
    bool Chance(int percent) { return Below(100) < percent; }
};

// Palette pens the stage's actions name.
enum { PEN_WALKER = 60, PEN_BLOCK = 61, PEN_FLIGHT_ITEM = 62, PEN_SIZE_ITEM = 63, PEN_SWITCH_ITEM = 64 };
// Switches that show or hide some solids; all on at the start.
constexpr int kSwitches = 3;

inline StageCell& Cell(int column, int row) { return CheckedCellAt(g_StageCells, CellIndex(&g_StageHeader, column, row)); }

// An item that changes nothing unless told.
inline void PlainItem(ItemRecord& r) {
    memset(&r, 0, sizeof r);
    r.m_nGraphic = 1;
    r.m_nStageClear = -1;
    r.m_nWarpX = r.m_nWarpY = -1;
    r.m_nSize = r.m_nFlight = r.m_nSpeed = r.m_nScrollSpeedX = r.m_nScrollSpeedY = PARAM_KEEP;
    r.m_nDamage = r.m_nImpact = r.m_nInertia = r.m_nMaxSpeed = PARAM_KEEP;
}

// A defeat event that moves the player's box or the solids: size, flight, warp or a switch.
inline void EventItem(ItemRecord& r, Random& rnd, const Spec& spec) {
    PlainItem(r);
    r.m_nScore = (int8_t)rnd.Range(0, 3);
    switch (spec.calm ? 3 : rnd.Below(5)) {
    case 0: r.m_nSize = (int8_t)rnd.Range(1, 3); break;
    case 1: r.m_nFlight = (int8_t)rnd.Range(0, 2); break;
    case 2:
        r.m_nWarpX = (int8_t)rnd.Range(1, (spec.width < 127 ? spec.width : 127) - 2);
        r.m_nWarpY = (int8_t)rnd.Range(1, (spec.height < 127 ? spec.height : 127) - 3);
        break;
    case 3:
        r.m_nFlag = (int8_t)rnd.Range(1, kSwitches);
        r.m_nFlagOp = 2;   // toggles
        break;
    default: r.m_nHPChange = (int8_t)(spec.mortal ? -rnd.Range(1, 20) : 10); break;
    }
}

inline CharacterRecord& Basic(CharacterRecord& r, int team) {
    memset(&r, 0, sizeof r);
    r.m_nKind = CHARKIND_OTHER;
    r.m_nGraphic = 2;
    r.m_nSize = 1;
    r.m_nHP = 4;
    r.m_nTeam = (int8_t)team;
    r.m_nGroup = 126;   // always active
    return r;
}

inline void Lift(CharacterRecord& r, Random& rnd) {
    Basic(r, rnd.Range(0, 7));
    r.m_nGraphic = 26;
    r.m_nBlockMode = 1;
    r.m_nFlight = FLIGHT_COLLIDE;
    r.m_nHP = rnd.Chance(75) ? 255 : 6;
    r.m_bFlip = (int8_t)rnd.Below(2);
    const int patterns[] = {MOVE_STATIONARY, MOVE_HPATROL_A, MOVE_HPATROL_B, MOVE_VPATROL_A, MOVE_VPATROL_B,
                            MOVE_HORIZONTAL, MOVE_VERTICAL, MOVE_CIRCLE};
    r.m_nMovePattern = (int8_t)patterns[rnd.Below(8)];
    r.m_nSpeed = (int8_t)rnd.Range(1, 3);
    r.m_nMoveRange = (int8_t)rnd.Range(2, 5);
    if (rnd.Chance(30)) r.m_nAppearFlag = (int8_t)rnd.Range(1, kSwitches);
    r.m_nSize = (int8_t)(rnd.Chance(15) ? 2 : 1);
}

inline void Walker(CharacterRecord& r, Random& rnd) {
    Basic(r, rnd.Range(0, 7));
    const int patterns[] = {MOVE_WALK_TURN, MOVE_HPATROL_A, MOVE_HOMING, MOVE_CHARGE, MOVE_STATIONARY};
    r.m_nMovePattern = (int8_t)patterns[rnd.Below(5)];
    r.m_nSpeed = (int8_t)rnd.Range(1, 4);
    r.m_nMoveRange = (int8_t)rnd.Range(1, 6);
    r.m_nHP = (uint8_t)rnd.Range(1, 8);
    r.m_nDamage = (uint8_t)rnd.Range(0, 2);
    r.m_nImpact = (int8_t)rnd.Range(0, 3);
    r.m_bFlip = (int8_t)rnd.Below(2);
    if (rnd.Chance(10)) r.m_nSize = 2;
    if (rnd.Chance(10)) r.m_nGroup = 0;   // only while on screen
    if (rnd.Chance(10)) r.m_nAppearFlag = (int8_t)rnd.Range(1, kSwitches);
}

inline void Flyer(CharacterRecord& r, Random& rnd) {
    Walker(r, rnd);
    r.m_nFlight = (int8_t)rnd.Range(FLIGHT_PASS, FLIGHT_FRAGILE);
    const int patterns[] = {MOVE_HORIZONTAL, MOVE_VERTICAL, MOVE_CIRCLE, MOVE_HOMING, MOVE_CHARGE, MOVE_HPATROL_B};
    r.m_nMovePattern = (int8_t)patterns[rnd.Below(6)];
}

// An automatic action: a volley (or a summon) every interval, from the first step on.
inline ActionEntry& Emitter(CharacterRecord& r, int slot, int kind, Random& rnd, int calm) {
    ActionEntry& a = r.m_Actions[slot];
    memset(&a, 0, sizeof a);
    a.m_nKind = (int8_t)kind;
    a.m_nInterval = (int8_t)rnd.Range(2, 8);
    a.m_nTiming = (int8_t)rnd.Range(0, a.m_nInterval);
    a.m_nDuration = (int8_t)rnd.Range(1, 2);
    a.m_nSize = (int8_t)rnd.Range(1, 2);
    a.m_nCount = (int8_t)rnd.Range(1, 5);
    a.m_nSpeed = (int8_t)rnd.Range(1, 5);
    a.m_nFormation = (int8_t)rnd.Below(FORMATION_COUNT);
    a.m_nFormationParam = (int8_t)rnd.Range(0, 3);
    a.m_nDirection = (int8_t)rnd.Range(DIR_FRONT, DIR_PLAYER_BELOW);
    a.m_nCloneCount = (int8_t)rnd.Range(0, 1);
    a.m_nCloneSpeed = (int8_t)rnd.Range(0, 2);
    a.m_nTeam = (int8_t)(rnd.Chance(70) ? -1 : rnd.Range(0, 7));
    a.m_nDamage = (uint8_t)rnd.Range(0, 3);
    a.m_nImpact = (int8_t)rnd.Range(0, 2);
    a.m_nMoveType = (int8_t)rnd.Below(SHOTMOVE_COUNT);
    a.m_nPenetration = (int8_t)rnd.Range(0, 3);
    a.m_nPierceCharacters = (int8_t)rnd.Below(2);
    a.m_nRange = (int8_t)rnd.Range(4, 30);
    if (rnd.Chance(15) && !calm) a.m_nDropItem = (int8_t)rnd.Range(PEN_FLIGHT_ITEM, PEN_SWITCH_ITEM);
    if (rnd.Chance(10)) a.m_nCostHP = 1;
    return a;
}

inline void PlayerRecord(CharacterRecord& r, const Spec& spec, Random& rnd) {
    memset(&r, 0, sizeof r);
    r.m_nKind = CHARKIND_PLAYER;
    r.m_nGraphic = 1;
    r.m_bFlip = 1;
    r.m_nSize = 1;
    r.m_nHP = spec.mortal ? 60 : 255;
    r.m_nSpeed = 4;
    r.m_nTeam = 1;
    r.m_nDamage = 2;
    r.m_nImpact = 1;
    ActionEntry& jump = r.m_Actions[0];
    jump.m_nKind = ACTION_JUMP;
    jump.m_nKey = 1;
    jump.m_nDuration = 4;
    ActionEntry& shot = Emitter(r, 1, ACTION_SHOT, rnd, spec.calm);
    shot.m_nKey = 2;
    shot.m_nTeam = -1;
    shot.m_nDirection = DIR_FRONT;
    shot.m_nInterval = 1;
    shot.m_nDuration = 1;
    shot.m_nCostHP = 0;
    ActionEntry& sword = r.m_Actions[2];
    sword.m_nKind = ACTION_SWORD;
    sword.m_nKey = 3;
    sword.m_nDuration = 2;
    sword.m_nInterval = 1;
    sword.m_nDamage = 2;
    sword.m_nTeam = -1;
    ActionEntry& summon = Emitter(r, 3, ACTION_SUMMON_CHARACTER, rnd, spec.calm);
    summon.m_nKey = 4;
    summon.m_nGraphic = (int8_t)(rnd.Chance(50) ? PEN_BLOCK : PEN_WALKER);
    summon.m_nCostHP = 0;
}

// The stage in memory (g_StageHeader, g_StageCells, g_PaletteCells); the player stands near the
// left end of the bottom floor.
inline void BuildStage(const Spec& spec) {
    Random rnd(spec.seed);
    BuildDefaultPalette(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames);
    NewStage(&g_StageHeader, g_StageCells, g_UndoCells);
    if (spec.width != 32) SetStageWidth(&g_StageHeader, g_StageCells, spec.width, nullptr);
    if (spec.height != 15) SetStageHeight(&g_StageHeader, g_StageCells, spec.height, nullptr);
    // The undo copy is the editor's; play never reads it.
    StageCells().swap(g_UndoCells);
    FreeItemMessages(g_StageCells, false);
    for (StageCell& c : g_StageCells) memset((void*)&c, 0, sizeof c);
    g_StageHeader.m_dblGravity = 0.4;
    g_StageHeader.m_nTime = TIME_UNLIMITED;
    g_StageHeader.m_dwSwitchFlags = (1u << kSwitches) - 1;
    g_StageHeader.m_nHitCheckLevel = spec.level;
    SetHitCheckLevel(&g_StageHeader, spec.level);
    const int w = spec.width, h = spec.height;

    // Floors every sixth row with gaps, the bottom row whole but for a few deadly cells.
    auto floor = [&](int column, int row, int hit) {
        BlockRecord& b = Cell(column, row).m_Block;
        b.m_nGraphic = 1;
        b.m_nHitType = (int8_t)hit;
        b.m_nPassTeam = -1;
    };
    for (int row = 5; row + 6 < h; row += 6)
        for (int column = 0; column < w; ++column)
            if (column % 13 > 1 || column < 8) floor(column, row, BLOCKHIT_SOLID);
    for (int column = 0; column < w; ++column)
        floor(column, h - 1, !spec.calm && column > 8 && rnd.Chance(4) ? BLOCKHIT_DEATH : BLOCKHIT_SOLID);

    PlayerRecord(Cell(2, h - 2).m_Character, spec, rnd);

    CharacterRecord& walkerPen = g_PaletteCells[PEN_WALKER].m_Character;
    Walker(walkerPen, rnd);
    Lift(g_PaletteCells[PEN_BLOCK].m_Character, rnd);
    g_PaletteCells[PEN_BLOCK].m_Character.m_nMovePattern = MOVE_VERTICAL;
    PlainItem(g_PaletteCells[PEN_FLIGHT_ITEM].m_Item);
    g_PaletteCells[PEN_FLIGHT_ITEM].m_Item.m_nFlight = FLIGHT_COLLIDE;
    PlainItem(g_PaletteCells[PEN_SIZE_ITEM].m_Item);
    g_PaletteCells[PEN_SIZE_ITEM].m_Item.m_nSize = 2;
    PlainItem(g_PaletteCells[PEN_SWITCH_ITEM].m_Item);
    g_PaletteCells[PEN_SWITCH_ITEM].m_Item.m_nFlag = 1;
    g_PaletteCells[PEN_SWITCH_ITEM].m_Item.m_nFlagOp = 2;

    // Free cells in a shuffled order, then one character each.
    std::vector<int> free;
    for (int row = 0; row < h - 1; ++row)
        for (int column = 0; column < w; ++column)
            if (Cell(column, row).m_Block.m_nGraphic == 0 && !(column < 5 && row >= h - 4) && !(spec.calm && column < 20))
                free.push_back(row * w + column);
    for (size_t i = free.size(); i > 1; --i) std::swap(free[i - 1], free[(size_t)rnd.Below((int)i)]);
    int placed = 0;
    for (int cell : free) {
        if (placed >= spec.characters) break;
        const int column = cell % w, row = cell / w;
        StageCell& c = Cell(column, row);
        if (c.m_Character.m_nKind != CHARKIND_NONE) continue;
        CharacterRecord& r = c.m_Character;
        const int kind = rnd.Below(100);
        if (kind < 15) {
            Lift(r, rnd);
            // A rider on top of some.
            if (row > 0 && rnd.Chance(50) && Cell(column, row - 1).m_Character.m_nKind == CHARKIND_NONE &&
                Cell(column, row - 1).m_Block.m_nGraphic == 0) {
                Walker(Cell(column, row - 1).m_Character, rnd);
                Cell(column, row - 1).m_Character.m_nFlight = 0;
                Cell(column, row - 1).m_Character.m_nSize = 1;
                ++placed;
            }
        } else if (kind < 50) {
            Walker(r, rnd);
        } else if (kind < 70) {
            Flyer(r, rnd);
        } else if (kind < 92) {
            if (rnd.Chance(50)) Walker(r, rnd);
            else Flyer(r, rnd);
            Emitter(r, 0, ACTION_SHOT, rnd, spec.calm);
            if (rnd.Chance(30)) Emitter(r, 1, ACTION_SHOT, rnd, spec.calm);
        } else {
            Walker(r, rnd);
            ActionEntry& a = Emitter(r, 0, ACTION_SUMMON_CHARACTER, rnd, spec.calm);
            a.m_nGraphic = (int8_t)(rnd.Chance(50) ? PEN_BLOCK : PEN_WALKER);
            if (spec.calm) {
                // Beside the summoner only: rain and surround come down about the player.
                if (a.m_nDirection >= DIR_PLAYER_FRONT) a.m_nDirection = DIR_FRONT;
                if (a.m_nFormation == FORMATION_RAIN || a.m_nFormation == FORMATION_SURROUND)
                    a.m_nFormation = FORMATION_SPREAD;
            }
            a.m_nInterval = (int8_t)rnd.Range(3, 10);
            a.m_nCount = (int8_t)rnd.Range(1, 2);
        }
        if (!rnd.Chance(spec.awake)) r.m_nGroup = 0;
        r.m_nCloneCount = (int8_t)spec.clones;
        r.m_nCloneSpeed = 1;
        if (rnd.Chance(25)) EventItem(c.m_Item, rnd, spec);
        ++placed;
    }
}

// Shots flying: every team, movement, penetration and drop, fired by the player or by a
// character; each heads for the view so that the game keeps it. A later call with another
// round adds shots elsewhere.
inline void SeedShots(GameScene& scene, const Spec& spec, int count, uint32_t round = 0) {
    Random rnd(spec.seed * 7919u + 17u + round * 104729u);
    std::vector<Enemy*> shooters;
    for (Enemy& e : *g_lpEnemyList) shooters.push_back(&e);
    const double viewX = scene.m_ScrollX.m_dPos + 320, viewY = scene.m_ScrollY.m_dPos + 240;
    const double x0 = scene.m_ScrollX.m_nStageStart, y0 = scene.m_ScrollY.m_nStageStart;
    const double x1 = scene.m_ScrollX.m_nStageEnd - 40, y1 = scene.m_ScrollY.m_nStageEnd - 40;
    for (int i = 0; i < count; ++i) {
        const bool players = shooters.empty() || rnd.Chance(25);
        Character* shooter = players ? static_cast<Character*>(&g_Player) : shooters[(size_t)rnd.Below((int)shooters.size())];
        ShotDefinition d{};
        d.m_nGraphic = (int8_t)rnd.Range(1, 5);
        d.m_nSize = (int8_t)(rnd.Chance(80) ? 1 : 2);
        d.m_nDamage = (uint8_t)rnd.Range(0, 3);
        d.m_nImpact = (int8_t)rnd.Range(0, 2);
        d.m_nMoveType = (int8_t)rnd.Below(SHOTMOVE_COUNT);
        d.m_nPenetration = (int8_t)rnd.Range(0, 3);
        d.m_nSpeed = (int8_t)rnd.Range(1, 3);
        d.m_nTeam = (int8_t)(players ? -1 : rnd.Range(0, 7));
        d.m_nPierceCharacters = (int8_t)rnd.Below(2);
        d.m_nRange = (int8_t)(rnd.Chance(50) ? 0 : rnd.Range(20, 120));
        if (rnd.Chance(5) && !spec.calm) d.m_nDropItem = (int8_t)rnd.Range(PEN_FLIGHT_ITEM, PEN_SWITCH_ITEM);
        const double x = x0 + rnd.Below((int)(x1 - x0)), y = y0 + rnd.Below((int)(y1 - y0));
        const double speed = 0.25 * rnd.Range(1, 8);
        const double dx = viewX - x, dy = viewY - y, len = std::abs(dx) + std::abs(dy) + 1;
        Shot s;
        s.Init(scene.m_nShotSerial++, shooter, ACTION_SHOT, &d, x, y, speed * dx / len, speed * dy / len);
        ShotList* list = players ? g_Player.m_lpShotList.get() : &scene.m_lpEnemyShots;
        Player::PushShot(list, s);
    }
}

// The player's pad word of a frame: runs and turns, jumps, fires, swings and summons now and then.
inline int32_t ScriptWord(Random& rnd, int32_t last, int calm) {
    if (rnd.Chance(70)) return last;
    int32_t word = 0;
    const int dir = rnd.Below(6);
    if (dir == 1 || dir == 2) word |= PAD_RIGHT;
    else if (dir == 3) word |= PAD_LEFT;
    if (calm) word &= ~(int32_t)(PAD_LEFT | PAD_RIGHT | PAD_BUTTON4 << 16);
    if (rnd.Chance(35)) word |= PAD_BUTTON1 << 16;
    if (rnd.Chance(40)) word |= PAD_BUTTON2 << 16;
    if (rnd.Chance(10)) word |= PAD_BUTTON3 << 16;
    if (rnd.Chance(4)) word |= PAD_BUTTON4 << 16;
    return word;
}

// A game scene playing the crowded stage: built, set up and seeded.
struct World {
    std::unique_ptr<GameScene> scene;
    Random script;
    int32_t word = 0;
    int calm;

    explicit World(const Spec& spec) : script(spec.seed * 31u + 5u), calm(spec.calm) {
        BuildStage(spec);
        g_nPlayMode = PLAYMODE_EDIT;
        g_nLives = 3;
        scene = std::make_unique<GameScene>();
        g_lpGameScene = scene.get();
        scene->m_nFps = 60;
        scene->SetStage(g_StageHeader, g_StageCells, &g_lpEnemyList, g_Items);
        scene->m_nState = GAMESTATE_PLAY;
        SeedShots(*scene, spec, spec.shots);
    }
    ~World() {
        g_lpGameScene = nullptr;
        delete g_lpEnemyList;
        g_lpEnemyList = nullptr;
        g_ReplayCurrent.Clear();
        g_ReplayPrevious.Clear();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // One play frame with the script's word: the logic steps and the draw pass. False when play
    // has left the play state (a message, the result, game over).
    bool Frame() {
        if (scene->m_nState != GAMESTATE_PLAY) return false;
        word = ScriptWord(script, word, calm);
        memcpy(&g_Pad.m_wDir, &word, sizeof word);
        scene->StatePlay();
        return scene->m_nState == GAMESTATE_PLAY;
    }
    // One logic step alone, as the benchmark times them; the script's word changes with the
    // frame. STEP_END_FRAME when the step ended its frame.
    int Step(long index) {
        const int steps = g_StageHeader.m_nSteps;
        if (index % steps == 0) word = ScriptWord(script, word, calm);
        scene->m_nStepInFrame = (int)(index % steps) + 1;
        return scene->RunLogicStep(word);
    }
    // The draw pass that ends a frame: animations, vanished characters leaving the list.
    void Draw() { scene->DrawPlay(0, 1); }
};

}  // namespace crowd
