// Shots and their emission: lifetimes, the movements, the sword, the range and map tests, the
// six formations, clone volleys and the refusals.
#include "tests/objects/world_fixture.h"
#include "objects/shot_emit.h"
#include "shell/app.h"
#include <cmath>
#include <vector>

using namespace worldtest;

namespace {
// A shot definition: speed per frame, range, size, the rest zero.
ShotDefinition Def(int speed, int range, int size = 1) {
    ShotDefinition d{};
    d.m_nSpeed = (int8_t)speed;
    d.m_nRange = (int8_t)range;
    d.m_nSize = (int8_t)size;
    d.m_nTeam = -1;
    return d;
}

ActionEntry ShotEntry(int formation, int direction, int count, int speed, int info = 0) {
    ActionEntry e{};
    e.m_nKind = ACTION_SHOT;
    e.m_nFormation = (int8_t)formation;
    e.m_nDirection = (int8_t)direction;
    e.m_nCount = (int8_t)count;
    e.m_nSpeed = (int8_t)speed;
    e.m_nFormationParam = (int8_t)info;
    e.m_nSize = 1;
    e.m_nTeam = -1;
    return e;
}

struct Placed {
    int x, y;
    double vx, vy;
};

// The player's shots as placed (top-left) with their velocities per frame.
std::vector<Placed> PlayerShots() {
    std::vector<Placed> out;
    for (const Shot& s : *g_Player.m_lpShotList)
        out.push_back({(int)s.m_dX, (int)s.m_dY, s.m_dVX * g_StageHeader.m_dblSteps, s.m_dVY * g_StageHeader.m_dblSteps});
    return out;
}

// The direction of a velocity in degrees, counter-clockwise on screen from the right.
double Degrees(const Placed& p) { return atan2(-p.vy, p.vx) * 180 / M_PI; }

// A world at one step a frame and the speed limit of 60 per frame, with the player standing at
// stage cell (1, 13): box x 552.5, y 744, screen rectangle (32, 416)-(63, 447), camera (512, 320).
struct ShotWorld : World {
    ShotWorld() : World(11) {
        Floor(14);
        Start();
        g_nFrameRate = 60;
    }
    void Fire(const ActionEntry& e) { FireShots(g_Player.m_lpShotList.get(), &g_Player, &e, nullptr); }
};
}

TEST(Shot, TheWorldOfTheseTestsStandsWhereTheyExpectIt) {
    ShotWorld w;
    EXPECT_DOUBLE_EQ(552.5, w.P().m_dX);
    EXPECT_DOUBLE_EQ(744, w.P().m_dY);
    EXPECT_EQ(32, w.P().m_ScreenRect.m_nLeft);
    EXPECT_EQ(416, w.P().m_ScreenRect.m_nTop);
    EXPECT_DOUBLE_EQ(512, w.scene->m_ScrollX.m_dPos);
    EXPECT_DOUBLE_EQ(320, w.scene->m_ScrollY.m_dPos);
}

TEST(Shot, LifetimeFromRangeAndSpeed) {
    const struct {
        int level, speed, range, size;
        int lifetime;
        double vx;   // per frame after set-up
    } cases[] = {
        {11, 4, 10, 1, 36, 4},    // (160 - 16) / 4
        {2, 4, 10, 1, 72, 4},     // two steps a frame: half the distance a step
        {11, 0, 10, 1, 60, 0},    // no speed: tenths of a second at 60 frames a second
        {11, 20, 1, 1, 1, 0},     // no distance left: it stands for its one step
        {11, 4, 1, 1, 1, 4},      // no distance, slower than its box: one step, its speed kept
        {11, 20, 2, 1, 1, 16},    // shorter than a frame: covers its 16 pixels in one frame
        {11, 4, 0, 1, 0, 4},      // no range: no limit
        {11, 4, 10, 2, 32, 4},    // a 32-pixel shot has 128 pixels to go
    };
    for (const auto& c : cases) {
        World w(c.level);
        w.Start();
        g_nFrameRate = 60;
        ShotDefinition d = Def(c.speed, c.range, c.size);
        Shot s;
        s.Init(0, &g_Player, ACTION_SHOT, &d, 600, 700, c.speed, 0);
        EXPECT_EQ(c.lifetime, s.m_nLifetime) << c.level << " " << c.speed << " " << c.range;
        EXPECT_DOUBLE_EQ(c.vx, s.m_dVX * g_StageHeader.m_dblSteps) << c.speed << " " << c.range;
    }
}

TEST(Shot, ExpiresInTheStepAfterItsLifetime) {
    ShotWorld w;
    ShotDefinition d = Def(4, 10);
    Shot s;
    s.Init(0, &g_Player, ACTION_SHOT, &d, 600, 700, 4, 0);
    int moves = 1;
    while (!s.Move(&g_Player) && moves < 100) ++moves;
    EXPECT_EQ(37, moves);
}

TEST(Shot, SetUpFromTheDefinition) {
    ShotWorld w;
    ShotDefinition d = Def(-3, 0, 0);   // size 0 plays as 1
    d.m_nPenetration = 3;
    d.m_nTeam = -1;
    Shot s;
    s.Init(7, &g_Player, ACTION_SHOT, &d, 600, 700, -3, 0);
    EXPECT_EQ(1, d.m_nSize);
    EXPECT_EQ(16, s.m_nBoxWidth);
    EXPECT_EQ(1, s.m_nTeam);   // the shooter's team
    EXPECT_EQ(1, s.m_Def.m_nTeam);
    EXPECT_EQ(0, s.m_bFacingRight);
    EXPECT_EQ(1, s.m_bPierce);
    EXPECT_EQ(1, s.m_bCancelShots);
    EXPECT_EQ(0, s.m_bEnemyShot);
    EXPECT_EQ(1, s.m_bFlying);
    EXPECT_EQ(OBJKIND_PLAYER, s.m_nOwnerKind);

    ShotDefinition big = Def(2, 0, 3);
    big.m_nTeam = 4;
    Shot sword;
    sword.Init(8, &g_Player, ACTION_SWORD, &big, 0, 0, 0, 0);
    EXPECT_EQ(0, sword.m_bNormal);
    EXPECT_EQ(96, sword.m_nDrawWidth);
    EXPECT_EQ(72, sword.m_nBoxHeight);
    EXPECT_EQ(4, sword.m_nTeam);
}

TEST(Shot, WavesWeave96PixelsOverTwoSecondsAndFallingShotsDrop) {
    const struct {
        int moveType;
        double quarter, half;   // offset from the line after 30 and 60 frames
    } cases[] = {
        {SHOTMOVE_WAVE_UP, -96, 0},
        {SHOTMOVE_WAVE_DOWN, 96, 0},
        {SHOTMOVE_STRAIGHT, 0, 0},
    };
    for (const auto& c : cases) {
        ShotWorld w;
        ShotDefinition d = Def(2, 0);
        d.m_nMoveType = (int8_t)c.moveType;
        Shot s;
        s.Init(0, &g_Player, ACTION_SHOT, &d, 700, 600, 2, 0);
        auto step = [&]() {
            s.Move(&g_Player);
            s.ApplyGravity();
            s.ApplyVelocityY();
        };
        for (int i = 0; i < 30; ++i) step();
        EXPECT_NEAR(600 + c.quarter, s.m_dY, 1.0) << c.moveType;
        for (int i = 0; i < 30; ++i) step();
        EXPECT_NEAR(600 + c.half, s.m_dY, 1.0) << c.moveType;
    }
    ShotWorld w;
    ShotDefinition d = Def(2, 0);
    d.m_nMoveType = SHOTMOVE_FALL;
    Shot s;
    s.Init(0, &g_Player, ACTION_SHOT, &d, 700, 400, 2, 0);
    for (int i = 0; i < 10; ++i) {
        s.Move(&g_Player);
        s.ApplyGravity();
        s.ApplyVelocityY();
    }
    EXPECT_EQ(0, s.m_bFlying);
    EXPECT_DOUBLE_EQ(4.0, s.m_dVY);   // ten steps of gravity 0.4
}

TEST(Shot, OutOfRange) {
    // A shot off the view goes unless it comes back; the player's at once, a character's
    // only a screen further out; waves never by the vertical test.
    const struct {
        int enemy, moveType;
        double x, y, vx, vy;
        int out;
    } cases[] = {
        {0, 0, 512 + 640, 500, 2, 0, 1},         // right of the view, flying right
        {0, 0, 512 + 640, 500, -2, 0, 0},        // right of the view, coming back
        {1, 0, 512 + 640, 500, 2, 0, 0},         // a character's shot: a screen's grace
        {1, 0, 512 + 1280, 500, 2, 0, 1},
        {0, 0, 600, 320 - 16, 0, -2, 1},         // above the view, rising
        {0, SHOTMOVE_WAVE_UP, 600, 320 - 16, 0, -2, 0},
        {0, 0, 600, 320 + 480, 0, 0, 1},         // below, standing
        {0, 0, 512 - 16, 500, 0, 0, 1},          // left, standing
        {1, 0, 0, 500, 1, 0, 1},                 // at the map's border
    };
    for (const auto& c : cases) {
        ShotWorld w;
        Shot s;
        ShotDefinition d = Def(2, 0);
        d.m_nMoveType = (int8_t)c.moveType;
        s.Init(0, &g_Player, ACTION_SHOT, &d, c.x, c.y, 0, 0);
        s.m_bEnemyShot = c.enemy;
        s.m_dVX = c.vx;
        s.m_dVY = c.vy;
        s.m_bOnScreen = s.IsOnScreen();
        EXPECT_EQ(c.out, s.IsOutOfRange()) << c.x << " " << c.y << " " << c.enemy;
    }
}

TEST(Shot, MapTestPoints) {
    // A 64-pixel shot tests its corners and every 32 pixels between; the last point of a
    // row lies on its far edge. A piercing shot never hits.
    const struct {
        int offset, pierce, hit;   // x within the first column; the wall two columns on
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 0}};
    for (const auto& c : cases) {
        ShotWorld w;
        const int column = 10;
        w.Block(column + 2, 5);
        w.Start();
        ShotDefinition d = Def(0, 0, 4);
        d.m_nPenetration = (int8_t)c.pierce;
        Shot s;
        s.Init(0, &g_Player, ACTION_SHOT, &d, w.X(column) + c.offset, w.Y(5), 0, 0);
        EXPECT_EQ(c.hit, s.HitsMap()) << c.offset << " " << c.pierce;
    }
    ShotWorld w;
    w.Block(10, 5);
    w.Start();
    ShotDefinition d = Def(0, 0);
    Shot s;
    s.Init(0, &g_Player, ACTION_SHOT, &d, w.X(10) - 15, w.Y(5) - 15, 0, 0);   // its bottom-right corner
    EXPECT_EQ(1, s.HitsMap());
}

TEST(Sword, FollowsTheHolderAndComesDownInThreeStages) {
    for (int facing = 0; facing < 2; ++facing) {
        ShotWorld w;
        ShotDefinition d = Def(0, 0);
        Shot sword;
        sword.Init(0, &g_Player, ACTION_SWORD, &d, 0, 0, 0, 0);
        w.P().m_bFacingRight = facing;
        const double centred = w.P().m_dY + 12 - 12;
        std::vector<double> lifts;
        for (int i = 0; i < 17; ++i) {
            sword.Move(&g_Player);
            lifts.push_back(centred - sword.m_dY);
        }
        const std::vector<double> expected = {16, 16, 16, 16, 16, 16, 16, 16, 8, 8, 8, 8, 8, 8, 8, 0, 0};
        EXPECT_EQ(expected, lifts);
        EXPECT_EQ(facing, sword.m_bFacingRight);
        // Beside the holder's picture: 512 + 64 on the right, 512 + 32 - 32 on the left.
        EXPECT_DOUBLE_EQ(facing ? 576 : 512, sword.m_dX);
    }
}

TEST(Sword, SwingsForItsAnimation) {
    World w;
    w.Floor(14);
    ActionEntry& a = w.PlayerRecord().m_Actions[0];
    a.m_nKind = ACTION_SWORD;
    a.m_nKey = 1;
    a.m_nDuration = 1;
    a.m_nSize = 1;
    a.m_nTeam = -1;
    w.Start();
    w.Steps(1);
    w.Steps(1, Button(1));
    ShotList& shots = *w.P().m_lpShotList;
    ASSERT_EQ(1u, shots.size());
    Shot& sword = *shots.begin();
    EXPECT_EQ(0, sword.m_bNormal);
    EXPECT_EQ(1, sword.m_Def.m_nGraphic);
    EXPECT_EQ(1, sword.m_bPierce);
    EXPECT_EQ(1, w.scene->m_TeamShots[1].Count());
    int frames = 0;
    while (!shots.empty() && frames < 100) {
        if (!shots.empty()) shots.begin()->Draw(nullptr, 0);   // the swing runs in drawn frames
        w.Frames(1);
        ++frames;
    }
    EXPECT_EQ(21, frames);   // three frames of 7 ticks, removed on the end mark
    EXPECT_EQ(0, w.scene->m_TeamShots[1].Count());
}

TEST(Emit, Formations) {
    // The player at screen (32, 416)-(63, 447) with the camera at (512, 320): its picture
    // spans map x 544..575 and y 736..767, its box's bottom is 767.
    const struct {
        const char* what;
        int formation, direction, count, speed, info;
        std::vector<Placed> shots;
    } cases[] = {
        {"straight A right, 3 with 16 px between", FORMATION_STRAIGHT_A, DIR_RIGHT, 3, 4, 1,
         {{576, 712, 4, 0}, {576, 744, 4, 0}, {576, 776, 4, 0}}},
        {"straight A front is right", FORMATION_STRAIGHT_A, DIR_FRONT, 1, 4, 0, {{576, 744, 4, 0}}},
        {"straight A back is left", FORMATION_STRAIGHT_A, DIR_BACK, 1, 4, 0, {{527, 744, -4, 0}}},
        {"straight A up, 2 side by side", FORMATION_STRAIGHT_A, DIR_UP, 2, 5, 0, {{544, 719, 0, -5}, {560, 719, 0, -5}}},
        {"straight B left, a column on the feet", FORMATION_STRAIGHT_B, DIR_LEFT, 2, 3, 0,
         {{527, 752, -3, 0}, {527, 736, -3, 0}}},
        {"straight B down at the front", FORMATION_STRAIGHT_B, DIR_DOWN, 2, 3, 1, {{576, 752, 0, 3}, {576, 720, 0, 3}}},
        {"rain down, two lines", FORMATION_RAIN, DIR_DOWN, 1, 2, 2, {{616, 320, 0, 2}, {488, 320, 0, 2}}},
        {"rain left, one line of two", FORMATION_RAIN, DIR_LEFT, 2, 2, 1, {{1136, 744, -2, 0}, {1120, 744, -2, 0}}},
        {"surround at distance 0", FORMATION_SURROUND, DIR_RIGHT, 2, 2, 0, {{552, 744, -2, 0}, {552, 744, 2, 0}}},
        {"surround at 32 px", FORMATION_SURROUND, DIR_UP, 2, 2, 2, {{552, 712, 0, 2}, {552, 776, 0, -2}}},
    };
    for (const auto& c : cases) {
        ShotWorld w;
        w.Fire(ShotEntry(c.formation, c.direction, c.count, c.speed, c.info));
        const std::vector<Placed> shots = PlayerShots();
        ASSERT_EQ(c.shots.size(), shots.size()) << c.what;
        for (size_t i = 0; i < shots.size(); ++i) {
            EXPECT_EQ(c.shots[i].x, shots[i].x) << c.what << " #" << i;
            EXPECT_EQ(c.shots[i].y, shots[i].y) << c.what << " #" << i;
            EXPECT_NEAR(c.shots[i].vx, shots[i].vx, 1e-9) << c.what << " #" << i;
            EXPECT_NEAR(c.shots[i].vy, shots[i].vy, 1e-9) << c.what << " #" << i;
        }
    }
}

TEST(Emit, SpreadAndBurstAngles) {
    const struct {
        int formation, direction, count, info;
        std::vector<double> degrees;
    } cases[] = {
        {FORMATION_SPREAD, DIR_RIGHT, 3, 30, {-30, 0, 30}},
        {FORMATION_SPREAD, DIR_RIGHT, 2, 30, {-15, 15}},
        {FORMATION_SPREAD, DIR_LEFT, 3, 20, {200, 180, 160}},
        {FORMATION_SPREAD, DIR_UP, 1, 30, {90}},
        {FORMATION_BURST, DIR_RIGHT, 4, 0, {0, 90, 180, 270}},
        {FORMATION_BURST, DIR_DOWN, 3, 0, {270, 390, 510}},
    };
    for (const auto& c : cases) {
        ShotWorld w;
        w.Fire(ShotEntry(c.formation, c.direction, c.count, 4, c.info));
        const std::vector<Placed> shots = PlayerShots();
        ASSERT_EQ(c.degrees.size(), shots.size()) << c.formation << " " << c.direction;
        for (size_t i = 0; i < shots.size(); ++i) {
            EXPECT_NEAR(remainder(c.degrees[i] - Degrees(shots[i]), 360), 0, 1e-9) << c.formation << " #" << i;
            EXPECT_NEAR(4, std::hypot(shots[i].vx, shots[i].vy), 1e-9);
            EXPECT_EQ(shots[0].x, shots[i].x);   // all from one point
        }
    }
    // The spread's reference shot is gone but used its serial number.
    ShotWorld w;
    w.Fire(ShotEntry(FORMATION_SPREAD, DIR_RIGHT, 3, 4, 30));
    std::vector<int> serials;
    for (const Shot& s : *w.P().m_lpShotList) serials.push_back(s.m_nSerial);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), serials);
    EXPECT_EQ(3, w.scene->m_TeamShots[1].Count());
    EXPECT_EQ(4, w.scene->m_nShotSerial);
}

TEST(Emit, SummonedItemsStandWhereTheFormationPutsThem) {
    ShotWorld w;
    ItemRecord& pen = CheckedCellAt(g_PaletteCells, 5).m_Item;
    memset(&pen, 0, sizeof pen);
    pen.m_nGraphic = 3;
    ActionEntry e = ShotEntry(FORMATION_STRAIGHT_A, DIR_FRONT, 2, 6);
    e.m_nKind = ACTION_SUMMON_ITEM;
    e.m_nGraphic = 5;
    SummonItems(&g_Player, &e, nullptr);
    // 32-pixel objects in a row right of the player's picture, centred on it; no speed.
    ASSERT_EQ(2u, g_Items.size());
    EXPECT_DOUBLE_EQ(576 + 7, g_Items[0].m_dX);
    EXPECT_DOUBLE_EQ(720 + 8, g_Items[0].m_dY);
    EXPECT_DOUBLE_EQ(752 + 8, g_Items[1].m_dY);
    EXPECT_EQ(0, g_Items[1].m_dVX);
    EXPECT_EQ(2, w.scene->m_nItemSerial);
}

TEST(Emit, CloneVolleysLeaveTogetherEachFaster) {
    const struct {
        int level, speed, clones, cloneSpeed;
        std::vector<double> speeds;
    } cases[] = {
        {11, 4, 2, 3, {4, 7, 10}},
        {1, 4, 2, 3, {4, 6, 6}},   // at most the 6 a frame of level 1
        {11, -4, 1, 5, {-4, 1}},
    };
    for (const auto& c : cases) {
        World w(c.level);
        w.Floor(14);
        w.Start();
        ActionEntry e = ShotEntry(FORMATION_STRAIGHT_A, DIR_RIGHT, 1, c.speed);
        e.m_nCloneCount = (int8_t)c.clones;
        e.m_nCloneSpeed = (int8_t)c.cloneSpeed;
        FireShots(g_Player.m_lpShotList.get(), &g_Player, &e, nullptr);
        std::vector<double> speeds;
        for (const Placed& p : PlayerShots()) speeds.push_back(p.vx);
        EXPECT_EQ(c.speeds, speeds) << c.level << " " << c.speed;
        EXPECT_EQ(c.speed, e.m_nSpeed);   // the action keeps its speed
    }
}

TEST(Emit, RefusedAtALowFrameRateOrAFullList) {
    ShotWorld w;
    const ActionEntry e = ShotEntry(FORMATION_STRAIGHT_A, DIR_RIGHT, 1, 4);
    w.scene->m_nFps = 5;
    w.Fire(e);
    EXPECT_TRUE(w.P().m_lpShotList->empty());
    w.scene->m_nFps = 6;
    w.Fire(e);
    EXPECT_EQ(1u, w.P().m_lpShotList->size());

    ShotList full;
    ShotDefinition d = Def(0, 0);
    for (int i = 0; i < ENTITY_LIST_LIMIT + 1; ++i) {
        Shot s;
        s.Init(i, &g_Player, ACTION_SHOT, &d, 600, 600, 0, 0);
        full.PushBack(s);
    }
    FireShots(&full, &g_Player, &e, nullptr);
    EXPECT_EQ((size_t)ENTITY_LIST_LIMIT + 1, full.size());
    full.PopBack();
    FireShots(&full, &g_Player, &e, nullptr);
    EXPECT_EQ((size_t)ENTITY_LIST_LIMIT + 1, full.size());
    for (auto& l : w.scene->m_TeamShots) l.Clear();
}

TEST(Emit, RecordBytesOutsideTheirRangesEmitNothing) {
    const struct {
        int formation, direction, count;
    } cases[] = {{6, DIR_RIGHT, 1}, {-1, DIR_RIGHT, 1}, {FORMATION_STRAIGHT_A, 9, 1}, {FORMATION_SPREAD, -3, 1},
                 {FORMATION_RAIN, 7, 1}, {FORMATION_BURST, 6, 3}, {FORMATION_SURROUND, 100, 3}, {FORMATION_BURST, DIR_LEFT, 0},
                 {FORMATION_SURROUND, DIR_LEFT, -4}};
    for (const auto& c : cases) {
        ShotWorld w;
        w.Fire(ShotEntry(c.formation, c.direction, c.count, 4, 2));
        EXPECT_TRUE(w.P().m_lpShotList->empty()) << c.formation << " " << c.direction << " " << c.count;
    }
    // Clone counts and rain lines beyond the editor's stay at its most: 21 volleys of 7 lines.
    ShotWorld w;
    ActionEntry e = ShotEntry(FORMATION_RAIN, DIR_DOWN, 1, 1, 127);
    e.m_nCloneCount = 127;
    e.m_nCloneSpeed = 0;
    w.Fire(e);
    EXPECT_EQ(21u * 7u, w.P().m_lpShotList->size());
}
