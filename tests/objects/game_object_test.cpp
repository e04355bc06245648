// The object base: the fix-ups and their edge codes, size scaling about the feet, moves, the
// range test and the speed functions.
#include "tests/objects/world_fixture.h"
#include <cmath>

using namespace worldtest;

namespace {
// One row for FixX or FixY. The mode picks the region that clamps: 0 scroll region, 1 stage, 2
// map. The code tells which smaller region the box has left; clamping to the scroll region or the
// stage itself gives 0.
struct FixCase {
    int mode;
    double pos;
    double fixed;
    int code;
};
}

TEST(GameObject, FixXClampsAndReportsTheEdge) {
    World w;
    // The minimum is 512 + 2 * 32 = 576. The maximum counts the left column of the view, so the 20
    // columns of the picture are added: 512 + (10 + 20) * 32 = 1472.
    g_StageHeader.m_nScrollMinX = 2;    // scroll region 576 .. 1472, stage 512 .. 1536, map 0 .. 2048
    g_StageHeader.m_nScrollMaxX = 10;
    w.Start();
    const FixCase cases[] = {
        {0, 560, 576, 0},   {0, 1460, 1456, 0}, {0, 600, 600, 0},  {1, 500, 512, 0},   {1, 560, 560, 1},
        {1, 1460, 1460, 1}, {1, 1530, 1520, 0}, {1, 600, 600, 0},  {2, 0, 0, 2},       {2, -0.5, 0, 3},
        {2, 2040, 2032, 3}, {2, 1521, 1521, 2}, {2, 1520, 1520, 1}, {2, 560, 560, 1},  {2, 600, 600, 0},
    };
    for (const FixCase& c : cases) {
        GameObject o;
        o.m_nBoxWidth = 16;
        o.m_dX = c.pos;
        EXPECT_EQ(c.code, o.FixX(c.mode)) << c.mode << " " << c.pos;
        EXPECT_EQ(c.fixed, o.m_dX) << c.mode << " " << c.pos;
        // The right edge is the last pixel inside the box. At 1520 it is 1535, still in the stage
        // (code 1); at 1521 it is 1536 and outside (code 2).
        EXPECT_EQ(c.fixed + 15, o.m_dRight);
        EXPECT_EQ((int)c.fixed >> 5, o.m_Cells.m_nLeft);
        EXPECT_EQ((int)(c.fixed + 15) >> 5, o.m_Cells.m_nRight);
    }
}

TEST(GameObject, FixYClampsAndReportsTheEdge) {
    World w(1, 32, 20);
    // Y works alike with the 15 rows of the picture: 320 + (2 + 15) * 32 = 864.
    g_StageHeader.m_nScrollMinY = 1;    // scroll region 352 .. 864, stage 320 .. 960, map 0 .. 1280
    g_StageHeader.m_nScrollMaxY = 2;
    w.Start();
    const FixCase cases[] = {
        {0, 340, 352, 0}, {0, 850, 840, 0},  {1, 300, 320, 0}, {1, 340, 340, 1},    {1, 850, 850, 4},
        {1, 950, 936, 0}, {2, -1, 0, 3},     {2, 1270, 1256, 6}, {2, 300, 300, 2},  {2, 940, 940, 5},
        {2, 340, 340, 1}, {2, 850, 850, 4},  {2, 400, 400, 0},
    };
    for (const FixCase& c : cases) {
        GameObject o;
        o.m_nBoxHeight = 24;
        o.m_dY = c.pos;
        // Unlike FixX, the code tells the sides apart: 1 to 3 at the top, 4 to 6 at the bottom.
        EXPECT_EQ(c.code, o.FixY(c.mode)) << c.mode << " " << c.pos;
        EXPECT_EQ(c.fixed, o.m_dY) << c.mode << " " << c.pos;
        EXPECT_EQ(c.fixed + 23, o.m_dBottom);
    }
}

TEST(GameObject, SizeFactorGrowsAboutTheFeetAndTheCentre) {
    World w;
    w.Start();
    GameObject o;
    o.Setup(OBJKIND_CHARACTER, 3, 2, 1, nullptr, 0, 8, 8, 16, 24, 32, 32, 1, 0, 1);
    o.m_dX = 1000.25;
    o.m_dY = 500;
    // New factor first, old one second. The width grows by 32, half of it to each side, so x drops
    // by 16; the height grows by 48, all of it upwards.
    o.SetSizeFactor(3, 1);
    EXPECT_EQ(48, o.m_nBoxWidth);
    EXPECT_EQ(72, o.m_nBoxHeight);
    EXPECT_EQ(96, o.m_nDrawWidth);
    EXPECT_EQ(24, o.m_nDrawOffsetX);
    EXPECT_EQ(984.25, o.m_dX);
    EXPECT_EQ(452, o.m_dY);
    EXPECT_EQ(500 + 23, o.m_dBottom);   // the feet stay
    o.SetSizeFactor(1, 3);
    EXPECT_EQ(1000.25, o.m_dX);
    EXPECT_EQ(500, o.m_dY);
}

TEST(GameObject, MoveStoresTheLimitedVelocity) {
    World w;   // one step a frame: the limit is 6 pixels a step
    w.Start();
    GameObject o;
    o.m_nBoxWidth = o.m_nBoxHeight = 16;
    o.m_dX = 800;
    o.m_dY = 500;
    // Both speeds exceed the limit in size; the sign survives, and the limited value is what
    // remains stored.
    o.m_dVX = 10;
    o.m_dVY = -8;
    o.MoveX(2);
    o.MoveY(2);
    EXPECT_EQ(6, o.m_dVX);
    EXPECT_EQ(806, o.m_dX);
    EXPECT_EQ(-6, o.m_dVY);
    EXPECT_EQ(494, o.m_dY);
}

TEST(GameObject, RangeIsHorizontalOnScreenRectangles) {
    World w;
    w.Start();
    GameObject a, b;
    a.m_ScreenRect = {100, 0, 131, 31};
    a.m_nDrawWidth = 32;
    b.m_nDrawWidth = 32;
    b.m_nDrawOffsetX = 8;
    // kind 1 with a = b = 0: only the point at a's centre (116) counts; b spans left + 8 .. left + 23.
    // kind 3 with a = b = 0: a's whole width, 100 .. 132. The heights never matter.
    const struct {
        // The rows come in pairs around a border. At left 108 b starts on 116 and counts, at 109
        // it starts on 117 and does not. With a = 64 the reach begins at 36, where b ends for left
        // 13.
        int kind, a, b, left, in;
    } cases[] = {{1, 0, 0, 108, 1}, {1, 0, 0, 109, 0}, {1, 0, 0, 93, 1}, {1, 0, 0, 92, 0},
                 {3, 0, 0, 124, 1}, {3, 0, 0, 125, 0}, {3, 64, 0, 13, 1}, {3, 64, 0, 12, 0}};
    for (const auto& c : cases) {
        b.m_ScreenRect = {c.left, 400, c.left + 31, 431};
        EXPECT_EQ(c.in, a.IsInRange(&b, c.a, c.b, c.kind)) << c.kind << " " << c.a << " " << c.left;
    }
}

TEST(GameObject, SpeedAndOscillationFunctions) {
    World w;
    w.Start();
    double vx = 1, vy = 1;
    // The speed v solves v * (v + 1) / 2 = 48, which is 3 * 16 pixels when each step is one pixel
    // slower; v is about 9.31. The diagonal call below shares 2 * 16 pixels between the axes, 16
    // each.
    SpeedForDistance(vx, vy, 3, -2, 0);
    EXPECT_NEAR(-(std::sqrt(385.0) - 1) / 2, vx, 1e-12);
    EXPECT_EQ(0, vy);
    SpeedForDistance(vx, vy, 2, 1, 1);
    EXPECT_NEAR((std::sqrt(129.0) - 1) / 2, vx, 1e-12);
    EXPECT_NEAR(vx, vy, 0);
    SpeedForDistance(vx, vy, 0, 5, 5);   // power 0: unchanged
    EXPECT_NEAR((std::sqrt(129.0) - 1) / 2, vx, 1e-12);

    // The phase wraps in both directions.
    int phase = 359;
    // The value uses the phase before it advances, 359, and only then does the phase become 0.
    EXPECT_NEAR(10 * (M_PI / 180) * std::cos(M_PI / 180 * 359), OscillationVelocity(10, 1, phase, 1, 0), 1e-12);
    EXPECT_EQ(0, phase);
    OscillationVelocity(10, 1, phase, -1, 0);
    EXPECT_EQ(359, phase);
    OscillationAcceleration(10, 1, phase, 2, 0);
    EXPECT_EQ(1, phase);

    const struct {
        // Speeds end within -6 .. 6: 4 + 3 gives 6. 120 + 20 = 140 exceeds eight signed bits,
        // turns into -116 and ends at -6. Sizes end within 0 .. 10, but a size of -1 stays
        // untouched.
        int speed, delta, size, sizeDelta, speedAfter, sizeAfter;
    } cases[] = {{4, 3, 9, 3, 6, 10}, {120, 20, -1, 5, -6, -1}, {2, -3, 2, -5, -1, 0}};
    for (const auto& c : cases) {
        int8_t s = (int8_t)c.speed, z = (int8_t)c.size;
        AddSpeedClamped(s, c.delta, &z, c.sizeDelta);
        EXPECT_EQ(c.speedAfter, s) << c.speed << "+" << c.delta;
        EXPECT_EQ(c.sizeAfter, z) << c.size << "+" << c.sizeDelta;
    }
}
