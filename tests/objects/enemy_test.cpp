// Stage characters: the decoding of their record bytes, activation, the movement patterns and
// their probes, and the counters of their triggered actions.
#include "tests/objects/stage_characters.h"
#include "shell/settings.h"
#include "platform/p_test.h"
#include "sound/ds.h"
#include <string>
#include <cmath>
#include <cstring>
#include <vector>

using namespace worldtest;

// Covers two decoders: Init turns the group byte into fields that are read back from the enemy,
// while DecodeCondition is called on its own and answers through its two pointers.
TEST(Enemy, GroupAndConditionBytesDecode) {
    World w;
    KeepPlayer();
    // The rows from 6 to 65 and from 66 to 125 fit one rule, the upper block being once seen: a
    // third of the offset gives the group bit, the remainder the skipped axis (0 none, 1 Y, 2 X).
    // Byte 13 is offset 7, so 7 / 3 = 2 gives bit 1 << 2 = 4 and remainder 1 skips Y; 125 is
    // offset 59, so bit 19 and X. The rows below 6 have no group, and 127 and -4 decode like 0.
    const struct {
        int byte;
        uint32_t bit;
        int rule, skipX, skipY;
    } groups[] = {
        {0, 0, ACTIVATE_WHILE_SEEN, 0, 0},        {1, 0, ACTIVATE_WHILE_SEEN, 0, 1},
        {2, 0, ACTIVATE_WHILE_SEEN, 1, 0},        {3, 0, ACTIVATE_ONCE_SEEN, 0, 0},
        {5, 0, ACTIVATE_ONCE_SEEN, 1, 0},         {6, 1, ACTIVATE_WHILE_SEEN, 0, 0},
        {9, 2, ACTIVATE_WHILE_SEEN, 0, 0},        {13, 4, ACTIVATE_WHILE_SEEN, 0, 1},
        {65, 1u << 19, ACTIVATE_WHILE_SEEN, 1, 0}, {66, 1, ACTIVATE_ONCE_SEEN, 0, 0},
        {69, 2, ACTIVATE_ONCE_SEEN, 0, 0},        {125, 1u << 19, ACTIVATE_ONCE_SEEN, 1, 0},
        {126, 0, ACTIVATE_ALWAYS, 1, 1},          {127, 0, ACTIVATE_WHILE_SEEN, 0, 0},
        {-4, 0, ACTIVATE_WHILE_SEEN, 0, 0},
    };
    for (const auto& g : groups) {
        CharacterRecord r = Char(5, 5);
        r.m_nGroup = (int8_t)g.byte;
        Enemy e;
        e.Init(1, &r, nullptr);
        EXPECT_EQ(g.bit, e.m_dwGroupBit) << g.byte;
        EXPECT_EQ(g.rule, e.m_nActivateRule) << g.byte;
        EXPECT_EQ(g.skipX, e.m_bSkipViewX) << g.byte;
        EXPECT_EQ(g.skipY, e.m_bSkipViewY) << g.byte;
    }
    // The range counts cells of 32 pixels: code - 1 up to 11, code - 12 up to 22, code - 22 up to
    // 32, then code - 32. So 11 gives 10 * 32 = 320 and 127 gives 95 * 32 = 3040. The near codes
    // begin at range 0, the front codes at one cell.
    const struct {
        int code, kind, range;
    } conditions[] = {
        {0, COND_ALWAYS, 0},     {-1, COND_RIDDEN, 0},     {-2, COND_RIDDEN_LATCH, 0},   {1, COND_NEAR, 0},
        {11, COND_NEAR, 320},    {12, COND_NEAR_LATCH, 0}, {22, COND_NEAR_LATCH, 320},   {23, COND_FRONT, 32},
        {32, COND_FRONT, 320},   {33, COND_FRONT_LATCH, 32}, {127, COND_FRONT_LATCH, 3040}, {-3, 77, 99},
    };
    for (const auto& c : conditions) {
        // Marker values: code -3 stands for no condition, and its row expects both variables to
        // come back unwritten.
        int range = 99, kind = 77;
        DecodeCondition(c.code, &range, &kind);
        EXPECT_EQ(c.kind, kind) << c.code;
        EXPECT_EQ(c.range, range) << c.code;
    }
}

// Being awake is read from motion: an active flyer gains exactly one pixel in a step, a sleeping
// one none.
TEST(Enemy, GroupsWakeTogetherAndOnceSeenStaysAwake) {
    World w;
    KeepPlayer();
    // Flying, moving right one pixel a frame while active.
    auto flyer = [](int column, int group) {
        CharacterRecord& r = Char(column, 5, MOVE_HORIZONTAL, 1);
        r.m_nFlight = FLIGHT_PASS;
        r.m_bFlip = 1;
        // 12 is offset 6 in the lower block and 72 is offset 6 in the upper one, so both land in
        // the same group although their rules differ.
        r.m_nGroup = (int8_t)group;
    };
    flyer(5, 9);    // group 2, while seen, on screen
    flyer(8, 72);   // group 3, once seen, on screen
    flyer(28, 9);   // group 2, off screen
    flyer(29, 12);  // group 3, off screen
    w.Start();
    std::vector<double> x0;
    for (Enemy& e : *g_lpEnemyList) x0.push_back(e.m_dX);
    w.Steps(1);
    // The seen group-2 character wakes its fellow; group 3 wakes by its once-seen member.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(x0[(size_t)i] + 1, Nth(i).m_dX) << i;

    // The seen members leave the view: group 2 sleeps, the once-seen one keeps group 3 awake.
    for (int i : {0, 1}) {
        // 700 pixels is more than the 640 of the picture, so the character leaves the view from
        // any place in it. m_dX is written directly, so AfterMoveX has to follow to renew what is
        // derived from it.
        Nth(i).m_dX += 700;
        Nth(i).AfterMoveX();
    }
    // Saved anew after the shift, because against x0 the two displaced members would be 700 pixels
    // off whether awake or asleep.
    std::vector<double> x1;
    for (Enemy& e : *g_lpEnemyList) x1.push_back(e.m_dX);
    w.Steps(1);
    EXPECT_EQ(x1[0], Nth(0).m_dX);
    EXPECT_EQ(x1[1] + 1, Nth(1).m_dX);
    EXPECT_EQ(x1[2], Nth(2).m_dX);
    EXPECT_EQ(x1[3] + 1, Nth(3).m_dX);
}

TEST(Enemy, StartConditionTestsTheHorizontalSpanOnly) {
    World w;
    KeepPlayer();
    CharacterRecord& r = Char(10, 2, MOVE_HORIZONTAL, 1);
    r.m_nCondition = 1;   // near, range 0: the draw width
    r.m_nFlight = FLIGHT_PASS;
    w.Start();
    Enemy& e = Nth(0);
    Player& p = w.P();
    p.UpdateScreenRect();
    const double x = e.m_dX;
    w.Steps(1);
    EXPECT_EQ(x, e.m_dX);   // the player stands far left
    // Right under it, many rows lower: the heights never count.
    p.m_dX = e.m_dX;
    p.AfterMoveX();
    p.UpdateScreenRect();
    e.UpdateScreenRect();
    // The arguments are the start condition the enemy holds after its own Init. The direct call
    // gives the answer without a step, so nobody moves between placing and testing.
    EXPECT_EQ(1, e.TestCondition(&p, e.m_nStartLatch, e.m_nStartRange, e.m_nStartCond));
    // 40 pixels, more than one cell of 32, is already too far for range 0.
    p.m_dX = e.m_dX + 40;
    p.AfterMoveX();
    p.UpdateScreenRect();
    e.UpdateScreenRect();
    EXPECT_EQ(0, e.TestCondition(&p, e.m_nStartLatch, e.m_nStartRange, e.m_nStartCond));
}

// One start condition ends both the hovering and the hiding. Until it holds, 30 steps may change
// neither the height nor the transparency.
TEST(Enemy, HoverUntilNearThenWalkAndHideUntilStart) {
    World w;
    World::Floor(14);
    CharacterRecord& r = Char(12, 8, MOVE_STATIONARY);
    r.m_nFlight = 4;
    r.m_nCondition = 6;   // near within 5 cells
    r.m_nTransparent = 2;
    w.Start();
    Enemy& e = Nth(0);
    EXPECT_EQ(1, e.m_bTransparent);
    const double y = e.m_dY;
    w.Steps(30);
    EXPECT_EQ(y, e.m_dY);   // hovers, hidden
    EXPECT_EQ(1, e.m_bTransparent);
    // Condition 6 reaches (6 - 1) * 32 = 160 pixels, so a player 100 pixels to the left is inside
    // it.
    w.P().m_dX = e.m_dX - 100;
    w.P().AfterMoveX();
    w.P().UpdateScreenRect();
    e.UpdateScreenRect();
    w.Steps(5);
    EXPECT_EQ(0, e.m_bFlying);
    EXPECT_EQ(0, e.m_bTransparent);
    EXPECT_GT(e.m_dY, y);   // drops
}

TEST(Enemy, PatrolLimitsAndTurnTiming) {
    // range -> limit, the steps after which the facing flips (speed 3, one step a frame).
    const struct {
        // Range 2 is 64 pixels; at 3 pixels a step that is 21.3 steps, and the limit is the next
        // whole number, 22. The facing flips one step after the limit, hence every 23 steps. Range
        // 0 gives limit 0, with neither turns nor movement.
        int range, limit;
        std::vector<int> turns;
    } cases[] = {
        {2, 22, {23, 46, 69}},
        {0, 0, {}},
    };
    for (const auto& c : cases) {
        World w;
        World::Floor(14);
        Char(10, 13, MOVE_HPATROL_A, 3, c.range).m_bFlip = 1;
        w.Start();
        Enemy& e = Nth(0);
        EXPECT_EQ(c.limit, e.m_nPatternLimit);
        const double x = e.m_dX;
        std::vector<int> turns;
        int facing = e.m_bFacingRight;
        // 70 steps take in the third turn at 69 and end before a fourth could come at 92.
        for (int step = 1; step <= 70; ++step) {
            w.Steps(1);
            if (e.m_bFacingRight != facing) turns.push_back(step);
            facing = e.m_bFacingRight;
        }
        EXPECT_EQ(c.turns, turns) << c.range;
        if (c.range == 0) {
            EXPECT_EQ(x, e.m_dX);
        }
    }
}

// Range -1 sets no distance, so the block at column 20 ends the first leg. The gap in columns 14
// to 16 lies behind the start and is reached only after the turn.
TEST(Enemy, WallPatrolTurnsAtWallsButNotAtLedges) {
    World w;
    World::Floor(14);
    World::Block(20, 13);
    for (int c = 14; c < 17; ++c) World::Cell(c, 14).m_Block = BlockRecord{};   // a gap on the way back
    Char(17, 13, MOVE_HPATROL_A, 2, -1).m_bFlip = 1;
    w.Start();
    Enemy& e = Nth(0);
    int turnedAt = 0;
    // The loop ends on the first turn, so the position checks below see the character on that very
    // step. Without a turn in 200 steps turnedAt stays 0 and the ASSERT ends the test.
    for (int step = 1; step <= 200 && !turnedAt; ++step) {
        w.Steps(1);
        if (!e.m_bFacingRight) turnedAt = step;
    }
    ASSERT_GT(turnedAt, 0);
    EXPECT_LT(e.m_dRight, w.X(20));   // turned in front of the wall
    EXPECT_GT(e.m_dRight, w.X(20) - 4);
    const double y = e.m_dY;
    // 120 steps at 2 pixels are 240 pixels, while the gap begins about 96 pixels back from the
    // wall, so there is time to reach it and fall.
    w.Steps(120);
    EXPECT_GT(e.m_dY, y);   // walked off the ledge instead of turning
}

TEST(Enemy, WalkerPacesOnAOneCellLedge) {
    World w;
    KeepPlayer();
    // A single block with no floor beside it: stepping off either side means a fall, which the
    // check of y would show.
    World::Block(10, 9);
    Char(10, 8, MOVE_WALK_TURN, 1);
    w.Start();
    Enemy& e = Nth(0);
    w.Steps(10);
    const double y = e.m_dY;
    int turns = 0, facing = e.m_bFacingRight;
    for (int i = 0; i < 200; ++i) {
        w.Steps(1);
        turns += e.m_bFacingRight != facing;
        facing = e.m_bFacingRight;
    }
    EXPECT_NEAR(y, e.m_dY, 1);   // stands, settling a fraction of a pixel each step
    EXPECT_GE(turns, 4);
    // The two bounds let the box hang at most 8 pixels clear of the block on either side.
    EXPECT_GE(e.m_dRight, w.X(10) - 8);
    EXPECT_LE(e.m_dX, w.X(11) + 8);
}

TEST(Enemy, CircleStartsAtItsTopAndCirclesThePlacedCell) {
    for (int speed : {2, 0}) {
        World w;
        KeepPlayer();
        CharacterRecord& r = Char(10, 6, MOVE_CIRCLE, speed, 2);
        r.m_nFlight = FLIGHT_PASS;
        w.Start();
        Enemy& e = Nth(0);
        // Row 6 follows 10 rows of margin, and a box 30 pixels high stands 2 pixels below the top
        // of its cell: 16 * 32 + 2 = 514. Range 2 is a radius of 64 pixels, so the circle starts
        // at 450.
        const double y0 = (6 + 10) * 32 + 2;
        EXPECT_EQ(y0 - 64, e.m_dY);
        const double x0 = e.m_dX;
        double minY = e.m_dY, maxY = e.m_dY, minX = e.m_dX, maxX = e.m_dX;
        // The steps must bring the character to the bottom and to both sides, or the extents would
        // not give the diameter of 128 and the centre. x0 is already the centre's x because the
        // start is the top.
        for (int i = 0; i < 200; ++i) {
            w.Steps(1);
            minY = std::min(minY, e.m_dY), maxY = std::max(maxY, e.m_dY);
            minX = std::min(minX, e.m_dX), maxX = std::max(maxX, e.m_dX);
        }
        if (speed == 0) {
            EXPECT_EQ(minY, maxY);
            EXPECT_EQ(minX, maxX);
        } else {
            EXPECT_NEAR(y0, (minY + maxY) / 2, 2);
            EXPECT_NEAR(128, maxY - minY, 4);
            EXPECT_NEAR(x0, (minX + maxX) / 2, 2);
        }
    }
}

TEST(Enemy, ChargeHomingAndSteering) {
    World w;
    KeepPlayer();
    CharacterRecord& charge = Char(10, 6, MOVE_CHARGE, 0);
    charge.m_nFlight = FLIGHT_PASS;
    CharacterRecord& homing = Char(14, 6, MOVE_HOMING, 2);
    homing.m_nFlight = FLIGHT_PASS;
    w.Start();
    Enemy& c = Nth(0);
    Enemy& h = Nth(1);
    const double cx = c.m_dX, cy = c.m_dY;
    w.Steps(20);
    EXPECT_EQ(1, c.m_nPatternFlag);   // speed 0: charged once, never moves
    EXPECT_EQ(cx, c.m_dX);
    EXPECT_EQ(cy, c.m_dY);
    EXPECT_LT(h.m_dVX, 0);   // homes on the player at the left
    w.P().m_bDead = 1;
    // Called directly, so this one enemy reacts to the dead player while the rest of the world
    // does not step.
    h.Update(&w.P(), &w.scene->m_lpEnemyShots);
    EXPECT_EQ(0, h.m_dVX);
    EXPECT_EQ(0, h.m_dVY);

    // Both centres equal: no direction, no speed.
    Enemy a(c), b(c);
    // Both are copies of one enemy, so the vector between their centres has length 0 and cannot be
    // scaled to speed 3; the result 0 reports that.
    EXPECT_EQ(0, SteerTowards(&a, &b, 3, 0, 0, 0));
    EXPECT_EQ(0, a.m_dVX);
    EXPECT_EQ(0, a.m_dVY);
}

TEST(Enemy, BossBacksOffToTheScreenEdge) {
    World w;
    KeepPlayer();
    CharacterRecord& r = Char(25, 5, MOVE_BOSS, 1, 3);
    r.m_nFlight = FLIGHT_PASS;
    // The retreat runs at this speed and not at the record's 1: the 8 pixels from 600 to 608 take
    // four steps.
    r.m_nSubSpeed = 2;
    w.Start();
    Enemy& e = Nth(0);
    const double camera = w.scene->m_ScrollX.m_dPos;
    e.m_dX = camera + 600 + e.m_nDrawOffsetX;
    e.AfterMoveX();
    int steps = 0;
    for (; steps < 20; ++steps) {
        w.Steps(1);
        // The qualified name runs the base class version, whatever Enemy does in its own. 608 is
        // 640 less one cell of 32.
        e.GameObject::UpdateScreenRect();
        if (e.m_ScreenRect.m_nLeft >= 608) break;
    }
    EXPECT_EQ(4, steps + 1);   // 600, 602, 604, 606 -> 608
    w.Steps(1);
    EXPECT_EQ(0, e.m_dVX);
}

TEST(Enemy, OneAxisProbeMovesAsTheFullCopy) {
    World w;
    KeepPlayer();
    Char(10, 6);
    w.Start();
    Enemy& e = Nth(0);
    const double mapX = w.scene->m_ScrollX.m_nMapPixels, mapY = w.scene->m_ScrollY.m_nMapPixels;
    // positions near the edges and inside, velocities, knock-back, acceleration, flight
    const double xs[] = {0.25, 500.5, mapX - 17.5}, ys[] = {0.5, 400.25, mapY - 31};
    // -7.5 from x = 0.25 and 40 from mapX - 17.5 aim past the map's edges, so the behaviour there
    // is compared too.
    const double vs[] = {-7.5, -0.3, 0, 2.25, 40};
    unsigned seed = 1;
    auto next = [&seed]() {
        // A fixed seed gives the same cases in every run. The low bits of such a generator repeat
        // quickly, so the value is taken from bit 16 upwards; it lies in 0 .. 4 and also serves as
        // an index into vs.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % 5;
    };
    for (double x : xs)
        for (double y : ys)
            for (double v : vs) {
                e.m_dX = x;
                e.m_dY = y;
                e.m_dKnockVX = next() == 0 ? vs[next()] : 0;
                e.m_dKnockVY = next() == 0 ? vs[next()] : 0;
                e.m_dLastKnockVY = vs[next()] / 2;
                e.m_dAX = next() < 2 ? vs[next()] / 10 : 0;
                e.m_dAY = next() < 2 ? vs[next()] / 10 : 0;
                e.m_dFriction = 0.01 * next();
                e.m_bFlying = next() < 3;
                e.m_bRiding = next() == 0;
                e.AfterMoveX();
                e.AfterMoveY();
                // Both probes run before the copy is taken, so a probe that changed e would give
                // the copy a different start and show up as a mismatch.
                const ProbeStep px = ProbeMoveX(e, v), py = ProbeMoveY(e, v);
                Enemy copy;
                Enemy::CopyState(&copy, &e);
                copy.m_dVX = v;
                copy.m_dVY = v;
                copy.ApplyVelocityX();
                copy.ApplyVelocityY();
                // Compared with EXPECT_EQ and no tolerance: the probe must round exactly as the
                // full move does, so a change to the arithmetic of one has to be made in the
                // other.
                EXPECT_EQ(copy.m_dX, px.m_dPos);
                EXPECT_EQ(copy.m_dRight, px.m_dEnd);
                EXPECT_EQ(copy.m_dVX, px.m_dV);
                EXPECT_EQ(copy.m_Cells.m_nLeft, px.m_nCellLow);
                EXPECT_EQ(copy.m_Cells.m_nRight, px.m_nCellHigh);
                EXPECT_EQ(copy.m_dY, py.m_dPos);
                EXPECT_EQ(copy.m_dBottom, py.m_dEnd);
                EXPECT_EQ(copy.m_dVY, py.m_dV);
                EXPECT_EQ(copy.m_Cells.m_nTop, py.m_nCellLow);
                EXPECT_EQ(copy.m_Cells.m_nBottom, py.m_nCellHigh);
            }
}

TEST(EnemyActions, OffsetModesPaceTheFirstVolleys) {
    // timing, interval, duration, offset mode -> the steps of the first volleys (one step a frame)
    const struct {
        // Times are in units of 6 frames. Interval 20 is 120 steps; timing 0 waits all of it,
        // timing 20 leaves no wait and fires on step 1. Interval 0 with duration 3 joins uses of
        // 18 steps without a pause, a volley every 6 steps.
        int timing, interval, duration, mode;
        std::vector<int> volleys;
    } cases[] = {
        {0, 20, 1, 0, {120, 240, 360}},
        {20, 20, 1, 0, {1, 120, 240}},
        {20, 20, 1, 1, {25, 180, 300}},
        {0, 0, 3, 0, {1, 7, 13, 19, 25, 31, 37, 43}},
    };
    for (const auto& c : cases) {
        World w;
        KeepPlayer();
        // The settings are global, so each case sets its mode, the ones with 0 included.
        g_SystemIni.m_nActionOffsetMode = c.mode;
        CharacterRecord& r = Char(10, 5);
        r.m_nFlight = FLIGHT_PASS;
        ActionEntry& a = Action(r, 0, ACTION_SHOT, c.timing, c.interval, c.duration);
        a.m_nSize = 1;
        a.m_nCount = 1;
        a.m_nSpeed = 1;
        a.m_nRange = 1;
        w.Start();
        std::vector<int> volleys;
        const size_t want = c.volleys.size();
        // A volley that never comes leaves the list short after 400 steps, and the comparison
        // fails instead of the loop hanging.
        for (int step = 1; step <= 400 && volleys.size() < want; ++step) {
            const int before = w.scene->m_nShotSerial;
            w.Steps(1);
            if (w.scene->m_nShotSerial != before) volleys.push_back(step);
        }
        EXPECT_EQ(c.volleys, volleys) << c.timing << " " << c.interval << " " << c.duration << " " << c.mode;
    }
}

TEST(EnemyActions, JumpWaitsForTheLandingAndItsFirstUseIsFree) {
    World w;
    World::Floor(14);
    CharacterRecord& r = Char(10, 4);
    r.m_nHP = 5;
    Action(r, 0, ACTION_JUMP, 12, 12, 4).m_nCostHP = 2;
    w.Start();
    Enemy& e = Nth(0);
    int landed = 0, jumped = 0;
    for (int step = 1; step <= 60 && !jumped; ++step) {
        w.Steps(1);
        if (!landed && !e.m_bAirborne && e.m_dVY == 0) landed = step;
        if (landed && e.m_dVY < 0) jumped = step;
    }
    // Landing later than step 1 proves that it really fell first; otherwise the wait for the
    // ground would not be tested.
    ASSERT_GT(landed, 1);
    EXPECT_EQ(landed + 1, jumped);
    EXPECT_EQ(5, e.m_nHp);
    // Interval 12 is 72 steps, so exactly one more use falls due: 5 - 2 = 3.
    w.Steps(72);   // the next use pays
    EXPECT_EQ(3, e.m_nHp);
}

TEST(EnemyActions, MovesAndTurns) {
    // A walker refuses to move up; a stationary character turning for a use of 3 units flips
    // its picture every 6 frames of the use.
    World w;
    World::Floor(14);
    CharacterRecord& walker = Char(10, 13);
    ActionEntry& up = Action(walker, 0, ACTION_MOVE_B, 0, 0, 2);
    up.m_nSpeed = 4;
    up.m_nDirection = DIR_UP;
    CharacterRecord& turner = Char(14, 13);
    // Interval 10 is 60 steps and duration 3 is 18, which holds three flips 6 steps apart.
    Action(turner, 0, ACTION_TURN, 0, 10, 3);
    w.Start();
    w.Settle();
    w.Steps(5);
    Enemy& a = Nth(0);
    Enemy& t = Nth(1);
    const double y = a.m_dY;
    std::vector<int> flips;
    int facing = t.m_bFacingRight;
    for (int step = 1; step <= 100; ++step) {
        w.Steps(1);
        EXPECT_NEAR(y, a.m_dY, 1);
        if (t.m_bFacingRight != facing) flips.push_back(step);
        facing = t.m_bFacingRight;
    }
    // ASSERT rather than EXPECT, since the lines below index the list up to 2.
    ASSERT_EQ(3u, flips.size());
    EXPECT_EQ(6, flips[1] - flips[0]);
    EXPECT_EQ(6, flips[2] - flips[1]);
}

TEST(EnemyActions, AnHpCostThatEmptiesTheHpDefeatsAtOnce) {
    World w;
    KeepPlayer();
    CharacterRecord& r = Char(10, 5);
    r.m_nFlight = FLIGHT_PASS;
    r.m_nHP = 2;
    // Timing equal to the interval leaves no wait, so the use starts on step 1, and its cost of 2
    // takes all the HP.
    Action(r, 0, ACTION_TRANSPARENT, 10, 10, 1).m_nCostHP = 2;
    w.Start();
    const int before = (int)g_lpEnemyList->size();
    w.Steps(1);
    EXPECT_EQ(before - 1, (int)g_lpEnemyList->size());
    EXPECT_EQ(0, w.scene->m_TeamCharacters[2].Count());
}

TEST(EnemyActions, RecordBytesOutsideTheirTablesDoNothing) {
    World w;
    KeepPlayer();
    // movement patterns and action kinds without an entry, sizes outside 1..10
    const struct {
        // The box is 30 pixels per size after limiting the size to 1 .. 10: 0 and -3 count as 1,
        // 40 as 10 (300 pixels), and 2 gives 60.
        int pattern, kind, size, boxHeight;
    } cases[] = {{12, 12, 0, 30}, {-1, 13, 40, 300}, {127, 60, -3, 30}, {MOVE_HORIZONTAL, -3, 2, 60}};
    int column = 4;
    for (const auto& c : cases) {
        CharacterRecord& r = Char(column, 5, c.pattern, 2);
        r.m_nFlight = FLIGHT_PASS;
        r.m_nSize = (int8_t)c.size;
        // Timing and interval 1 would allow a use every 6 steps, so if the kind were accepted, 100
        // steps would show in the HP.
        Action(r, 0, c.kind, 1, 1, 1).m_nCostHP = 1;
        column += 6;
    }
    w.Start();
    std::vector<double> x0;
    for (Enemy& e : *g_lpEnemyList) x0.push_back(e.m_dX);
    w.Steps(100);
    for (int i = 0; i < 4; ++i) {
        const Enemy& e = Nth(i);
        EXPECT_EQ(cases[i].boxHeight, e.m_nBoxHeight) << i;
        EXPECT_EQ(3, e.m_nHp) << i;   // no use, no cost
        // The last row has a valid pattern and does move; only its action kind has no entry.
        if (cases[i].pattern != MOVE_HORIZONTAL) {
            EXPECT_EQ(x0[(size_t)i], e.m_dX) << i;
        }
    }
}

TEST(EnemyActions, HidingSoundsOnceAUseAndAUseWithoutDurationNever) {
    for (int duration : {0, 1}) {
        World w;
        KeepPlayer();
        CharacterRecord& r = Char(10, 5);
        r.m_nFlight = FLIGHT_PASS;
        Action(r, 0, ACTION_TRANSPARENT, 2, 2, duration);
        w.Start();
        PTest_SetNotes(1);
        // Counting starts here, so notes from before these steps do not matter.
        const int from = PTest_NoteCount();
        w.Steps(60);   // uses start on steps 1 and 13 .. 49
        const std::string note = "SE " + std::to_string(SE_INVISIBLE);
        int sounds = 0;
        for (int i = from; i < PTest_NoteCount(); ++i) sounds += note == PTest_NoteAt(i);
        EXPECT_EQ(duration ? 5 : 0, sounds) << duration;
        // The note switch outlives the World, so it is turned off again for the tests that follow.
        PTest_SetNotes(0);
    }
}
