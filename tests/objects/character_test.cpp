// The character part: jump speed and hold limit, landing and ceiling snaps, hit points with
// their gauge, the action counters, warps.
#include "tests/objects/world_fixture.h"

using namespace worldtest;

TEST(Character, JumpSpeedAndHoldLimit) {
    // gravity per frame, hit-check level (= steps per frame), power -> speed, the player's speed,
    // the hold limit of the speed. A negative power jumps as power 0.
    const struct {
        double gravity;
        int level, power;
        double speed, playerSpeed;
        int limit;
    } cases[] = {
        {0.4, 1, 4, -7.358212067269313, -7.211047825923926, 19},
        {0.4, 10, 4, -0.7175445478794454, -0.7031936569218565, 189},
        {0.8, 2, 6, -6.297580172938467, -6.108652767750313, 33},
        {0.1, 1, 1, -1.8395530168173282, -1.8165586041071116, 19},
        {0.4, 1, -5, -0.2, -0.196, 1},
    };
    World w;
    for (const auto& c : cases) {
        g_StageHeader.m_dblGravity = c.gravity;
        SetHitCheckLevel(&g_StageHeader, c.level);
        Character ch;
        ch.m_nOwnerKind = OBJKIND_CHARACTER;
        EXPECT_NEAR(c.speed, ch.JumpSpeed(c.power), 1e-12) << c.gravity << " " << c.level << " " << c.power;
        ch.m_nOwnerKind = OBJKIND_PLAYER;
        EXPECT_NEAR(c.playerSpeed, ch.JumpSpeed(c.power), 1e-12);
        EXPECT_EQ(c.limit, JumpHoldLimit(c.speed));
    }
}

TEST(Character, LandingAndCeilingSnapToTheCell) {
    World w;
    w.Start();
    Character ch;
    ch.m_nBoxWidth = 16;
    ch.m_nBoxHeight = 24;
    ch.m_dX = 800;
    ch.m_dY = 100.3 - 23;
    ch.m_dBottom = 100.3;
    ch.m_dVY = 3;
    ch.m_bAirborne = ch.m_bRising = ch.m_bFalling = 1;
    ch.m_nAirSteps = 9;
    ch.LandOnCell();
    EXPECT_NEAR(77.3 - 5, ch.m_dY, 1e-9);   // the bottom goes from 100.3 to 95.3
    EXPECT_EQ(0, ch.m_dVY);
    EXPECT_EQ(1, ch.m_bHitBottom);
    EXPECT_EQ(0, ch.m_bAirborne + ch.m_bRising + ch.m_bFalling + ch.m_nAirSteps);
    ch.m_dY = 100.5;
    ch.m_dVY = -4;
    ch.BumpCeilingCell();
    EXPECT_EQ(128.5, ch.m_dY);   // first row of the next cell
    EXPECT_EQ(0, ch.m_dVY);
    EXPECT_EQ(4, ch.m_bHitTop + ch.m_bRising + ch.m_bFalling + ch.m_bCeilingLatch);
}

TEST(Character, HitPointsAndTheirGauge) {
    // max HP, HP, change -> HP, result, gauge time, remaining length, changed length
    const struct {
        int max, hp, delta, after, result, time, length;
        double change;
    } cases[] = {
        {10, 7, 10, 10, 0, 120, 50, 15},   // healing stops at the maximum
        {10, 10, 10, 10, 0, 0, 0, 0},      // nothing to heal: the gauge stays off
        {10, 10, -3, 7, 0, 120, 35, -15},
        {10, 5, -5, 0, 1, 0, 0, 0},        // 0 HP reports the defeat
        {10, 2, -9, 0, 1, 0, 0, 0},
        {255, 255, -100, 255, 0, 0, 0, 0}, // invulnerable
        {10, 4, 0, 4, 0, 0, 0, 0},
    };
    World w;
    for (const auto& c : cases) {
        Character ch;
        ch.m_Record.m_nHP = (uint8_t)c.max;
        ch.m_nHp = c.hp;
        EXPECT_EQ(c.result, ch.ChangeHp(c.delta)) << c.max << " " << c.hp << " " << c.delta;
        EXPECT_EQ(c.after, ch.m_nHp);
        EXPECT_EQ(c.time, ch.m_nHpBarTime);
        EXPECT_EQ(c.length, ch.m_nHpBarLength);
        EXPECT_DOUBLE_EQ(c.change, ch.m_dHpBarChange);
    }
    // The changed part melts away over 60 frames, then the gauge stays 60 frames more.
    Character ch;
    ch.m_Record.m_nHP = 10;
    ch.m_nHp = 10;
    ch.ChangeHp(-3);
    ch.DrawHpBar(nullptr);
    EXPECT_EQ(119, ch.m_nHpBarTime);
    EXPECT_DOUBLE_EQ(-14.75, ch.m_dHpBarChange);
    for (int i = 0; i < 60; ++i) ch.DrawHpBar(nullptr);
    EXPECT_EQ(59, ch.m_nHpBarTime);
    EXPECT_EQ(0, ch.m_dHpBarChange);
    for (int i = 0; i < 70; ++i) ch.DrawHpBar(nullptr);
    EXPECT_EQ(0, ch.m_nHpBarTime);
}

TEST(Character, PrepareActionCountsInSteps) {
    // timing 1, interval 2, duration 3, speed 6, maximum speed 9, impact 4 at 1 and 3 steps a frame
    for (int h : {1, 3}) {
        World w(h);
        ActionEntry e{};
        e.m_nTiming = 1;
        e.m_nInterval = 2;
        e.m_nDuration = 3;
        e.m_nSpeed = 6;
        e.m_nMaxSpeed = 9;
        e.m_nImpact = 4;
        Character ch;
        const struct {
            int kind;
            double speed, warp;
        } kinds[] = {
            {ACTION_SHOT, 6.0 / h, 0},
            {ACTION_JUMP, ch.JumpSpeed(3), 0},
            {ACTION_MOVE_A, 64.0 / 18 / h, 0},   // 4 cells of 16 over the duration
            {ACTION_ACCEL_MOVE, 6.0 / h / h / 60, 0},
            {ACTION_WARP, 6.0 / h, 48},
        };
        for (const auto& k : kinds) {
            e.m_nKind = (int8_t)k.kind;
            ActiveAction a{};
            ch.PrepareAction(&a, &e);
            EXPECT_EQ(12 * h, a.m_nIntervalSteps) << k.kind;
            EXPECT_EQ(6 * h, a.m_nCoolDown);
            EXPECT_EQ(18 * h, a.m_nDurationSteps);
            EXPECT_EQ(6 * h, a.m_nPeriod);
            EXPECT_DOUBLE_EQ(k.speed, a.m_dActSpeed) << k.kind << " at " << h;
            EXPECT_DOUBLE_EQ(9.0 / h, a.m_dActMaxSpeed);
            EXPECT_EQ(k.warp, a.m_dWarpDistance);
        }
        // Duration 0: no duration, no period, and a move of no speed instead of a division by 0.
        e.m_nKind = ACTION_MOVE_A;
        e.m_nDuration = 0;
        e.m_nTiming = 5;
        ActiveAction a{};
        ch.PrepareAction(&a, &e);
        EXPECT_EQ(0, a.m_nDurationSteps);
        EXPECT_EQ(0, a.m_nPeriod);
        EXPECT_EQ(0, a.m_nCoolDown);   // a timing above the interval starts at once
        EXPECT_EQ(0, a.m_dActSpeed);
    }
}

TEST(Character, WarpIntoABlockStays) {
    World w;
    w.Floor(14);
    w.Block(6, 13);
    w.Start();
    Player& p = w.P();
    const double x = p.m_dX, y = p.m_dY;
    ActiveAction a{};
    a.m_Entry.m_nDirection = DIR_RIGHT;
    a.m_dWarpDistance = 160;   // from column 1 into column 6
    EXPECT_EQ(0, p.Warp(&a, &p));
    EXPECT_EQ(x, p.m_dX);
    EXPECT_EQ(y, p.m_dY);
    a.m_dWarpDistance = 128;   // column 5 is free
    EXPECT_EQ(1, p.Warp(&a, &p));
    EXPECT_EQ(x + 128, p.m_dX);
}
