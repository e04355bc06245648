// The run-time map and the camera of a stage, headless.
#include "tests/objects/world_fixture.h"

using namespace worldtest;

TEST(RunTimeMap, LayoutOfA32By15Stage) {
    World w;
    w.Block(0, 0).m_nAppearFlag = 3;
    w.Block(31, 14);
    w.Block(5, 5).m_nAppearFlag = 40;   // outside 1..32: always there
    w.Start();
    GameScene& s = *w.scene;
    EXPECT_EQ(64u * 35u, g_MapCells.size());
    EXPECT_EQ(6, s.m_ScrollX.m_nRowShift);
    EXPECT_EQ(656, s.CellIndex(16, 10));
    EXPECT_EQ(1, g_MapCells[656].m_nGraphic);
    EXPECT_EQ(1u << 2, g_MapCells[656].m_dwSwitchMask);
    EXPECT_EQ(1, g_MapCells[(size_t)s.CellIndex(31 + 16, 14 + 10)].m_nGraphic);
    EXPECT_EQ(0u, g_MapCells[(size_t)s.CellIndex(5 + 16, 5 + 10)].m_dwSwitchMask);
    int blocks = 0;
    for (const BlockRecord& b : g_MapCells) blocks += b.m_nGraphic != 0;
    EXPECT_EQ(3, blocks);
}

TEST(Camera, LimitsOfAStageAndItsScrollLimits) {
    // scroll limits (min x, max x, min y, max y) -> camera limits of both axes
    const struct {
        int minX, maxX, minY, maxY;
        int xMin, xMax, yMin, yMax;
    } cases[] = {
        {-1, -1, -1, -1, 512, 1536, 320, 800},
        {2, 10, 0, 0, 576, 1472, 320, 800},
        {30, 2, -1, -1, 1472, 1472, 320, 800},   // a maximum below the minimum is raised to it
    };
    for (const auto& c : cases) {
        World w;
        g_StageHeader.m_nScrollMinX = c.minX;
        g_StageHeader.m_nScrollMaxX = c.maxX;
        g_StageHeader.m_nScrollMinY = c.minY;
        g_StageHeader.m_nScrollMaxY = c.maxY;
        w.Start();
        const ScrollAxis& x = w.scene->m_ScrollX;
        const ScrollAxis& y = w.scene->m_ScrollY;
        EXPECT_EQ(c.xMin, x.m_nMinPos) << c.minX;
        EXPECT_EQ(c.xMax, x.m_nMaxPos) << c.maxX;
        EXPECT_EQ(c.yMin, y.m_nMinPos);
        EXPECT_EQ(c.yMax, y.m_nMaxPos);
        EXPECT_EQ(2048, x.m_nMapPixels);
        EXPECT_EQ(1120, y.m_nMapPixels);
        EXPECT_GE(x.m_dPos, x.m_nMinPos);
        EXPECT_LE(x.m_dPos, std::max(x.m_nMinPos, x.m_nMaxPos - 640));
    }
}

TEST(Camera, FollowsThePlayerWithinTheLimits) {
    World w;
    w.Floor(14);
    w.Start();
    ScrollAxis& x = w.scene->m_ScrollX;
    EXPECT_EQ(512, x.m_dPos);   // the player starts near the left edge
    Player& p = w.P();
    p.m_dX = 1000.5;
    p.AfterMoveX();
    EXPECT_EQ(1000.5 - 312, x.m_dPos);
    p.m_dX = 1500;
    p.AfterMoveX();
    EXPECT_EQ(1536 - 640, x.m_dPos);
}

TEST(Camera, AutoScrollAndItsChanges) {
    World w(2);
    g_StageHeader.m_nScrollSpeedX = 10;   // tenths of a pixel per frame
    w.Floor(14);
    w.Start();
    ScrollAxis& x = w.scene->m_ScrollX;
    EXPECT_EQ(0.5, x.m_dSpeed);
    const double start = x.m_dPos;
    w.Steps(2);
    EXPECT_EQ(start + 1, x.m_dPos);
    EXPECT_EQ(0, x.m_bAtLimit);
    w.Steps(2000);
    EXPECT_EQ(1536 - 640, x.m_dPos);
    EXPECT_EQ(1, x.m_bAtLimit);
    // 121 stops it where it is; 0 makes it follow and centres the player at once.
    x.m_dPos = 700;
    x.SetAutoScroll(AUTOSCROLL_FIXED);
    EXPECT_EQ(1, x.m_bFixed);
    EXPECT_EQ(700, x.m_dPos);
    x.SetAutoScroll(0);
    EXPECT_EQ(0, x.m_bFixed);
    EXPECT_EQ(0, x.m_dSpeed);
    EXPECT_EQ(std::max(512.0, w.P().m_dX - 312), x.m_dPos);
}
