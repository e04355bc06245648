// Solid characters: the push-out of walking and flying objects, landing and riding, the carry
// of riders, squeezes and crushes.
#include "tests/objects/stage_characters.h"

using namespace worldtest;

namespace {
RectD Box(const GameObject& o) { return RectD(o.m_dX, o.m_dY, o.m_dRight, o.m_dBottom); }

// Puts the player's box at (x, y) with that box as the previous step's too.
void PlacePlayer(double x, double y) {
    Player& p = g_Player;
    p.m_dX = x;
    p.m_dY = y;
    p.FixX(2);
    p.FixY(2);
    p.UpdateHitBoxesX();
    p.UpdateHitBoxes();
    p.SavePreviousRect();
    p.ClearContactFlags();
    p.m_dVX = p.m_dVY = 0;
}

// A world with stationary solid blocks on the cells, the player held in the air.
struct Blocks {
    World w;
    explicit Blocks(std::initializer_list<std::pair<int, int>> cells) {
        KeepPlayer();
        for (auto [c, r] : cells) Lift(c, r);
        w.Start();
        for (Enemy& e : *g_lpEnemyList) e.SavePreviousRect();
    }
};
}

TEST(PushOut, SidePushesKeepTheirMargins) {
    Blocks b({{10, 5}});
    const Enemy& block = Nth(0);
    Player& p = g_Player;
    // Touching the block's left side with the upper half, moving right: put left of it.
    PlacePlayer(block.m_dX - 16 + 3, block.m_dY + 4);
    EXPECT_EQ(0, b.w.scene->PushOutOfBlocks(&p, g_lpEnemyList));
    EXPECT_EQ(block.m_dX - 16 - 0.5, p.m_dX);
    EXPECT_EQ(1, p.m_bHitRight);
    EXPECT_EQ(1, p.m_bTurnRequest);
    // From the right, moving left: put right of it.
    PlacePlayer(block.m_dRight - 2, block.m_dY + 4);
    p.m_dVX = -1;
    EXPECT_EQ(0, b.w.scene->PushOutOfBlocks(&p, g_lpEnemyList));
    EXPECT_EQ(block.m_dRight + 1.5, p.m_dX);
    EXPECT_EQ(1, p.m_bHitLeft);
}

TEST(PushOut, AFastFallLandsAndASlowOneIsJudgedByTheOverlap) {
    // falling speed -> lands (and rides) or is pushed aside
    const struct {
        double vy;
        bool lands;
    } cases[] = {{5, true}, {1, false}};
    for (const auto& c : cases) {
        Blocks b({{10, 8}});
        const Enemy& block = Nth(0);
        Player& p = g_Player;
        PlacePlayer(block.m_dX + 8, block.m_dY - 20);   // the previous box overlaps the block's
        p.m_dY = block.m_dY - 10;
        p.AfterMoveY();
        p.m_dVY = c.vy;
        p.m_bAirborne = 1;
        EXPECT_EQ(0, b.w.scene->PushOutOfBlocks(&p, g_lpEnemyList));
        if (c.lands) {
            EXPECT_EQ(block.m_dY - 24, p.m_dY);
            EXPECT_EQ(1, p.m_bRiding);
            EXPECT_EQ(block.m_nSerial, p.m_nRideSerial);
            EXPECT_EQ(0, p.m_bAirborne);
        } else {
            EXPECT_EQ(block.m_dX - 16 - 0.5, p.m_dX) << c.vy;
            EXPECT_EQ(0, p.m_bRiding);
        }
    }
}

TEST(PushOut, AFlyerIsNotPushedAsideByABlockMovingAway) {
    for (double blockVX : {0.0, -2.0}) {
        Blocks b({{10, 8}});
        Enemy& block = Nth(0);
        block.m_dVX = blockVX;
        Player& p = g_Player;
        p.ChangeFlightMode(FLIGHT_COLLIDE);
        PlacePlayer(block.m_dRight - 3, block.m_dBottom - 8);
        p.m_dVX = 1;
        const double x = p.m_dX;
        EXPECT_EQ(0, b.w.scene->PushOutOfBlocks(&p, g_lpEnemyList));
        if (blockVX == 0) {
            EXPECT_EQ(block.m_dRight + 1, p.m_dX);
            EXPECT_EQ(1, p.m_bHitLeft);
        } else {
            EXPECT_EQ(x, p.m_dX);   // resolved vertically: under the block
            EXPECT_EQ(0, p.m_bHitLeft);
            EXPECT_EQ(block.m_dBottom + 1, p.m_dY);
        }
    }
}

TEST(PushOut, PressedBetweenTwoBlocksIsCrushedSqueezedAtTheHeadGoesUnder) {
    // Pressed over the whole height: crushed.
    {
        Blocks b({{10, 8}, {11, 8}});
        PlacePlayer(Nth(0).m_dRight - 7, Nth(0).m_dY + 4);
        EXPECT_EQ(EVENT_DEATH, b.w.scene->PushOutOfBlocks(&g_Player, g_lpEnemyList));
    }
    // Only the upper half between them: moved under the first, the side contacts dropped.
    {
        Blocks b({{10, 8}, {11, 8}});
        const Enemy& first = Nth(0);
        PlacePlayer(first.m_dRight - 7, first.m_dBottom - 8);
        EXPECT_EQ(0, b.w.scene->PushOutOfBlocks(&g_Player, g_lpEnemyList));
        EXPECT_EQ(first.m_dBottom + 1, g_Player.m_dY);
        EXPECT_EQ(0, g_Player.m_bHitLeft + g_Player.m_bHitRight);
    }
}

TEST(PushOut, ARiderTakesTheLiftsMovement) {
    Blocks b({{10, 8}});
    Enemy& lift = Nth(0);
    Player& p = g_Player;
    PlacePlayer(lift.m_dX + 8, lift.m_dY - 24);
    p.m_bRiding = 1;
    p.m_nRideSerial = lift.m_nSerial;
    p.m_RideRect = Box(lift);
    lift.m_dX += 3;
    lift.m_dY -= 1;
    lift.AfterMoveX();
    lift.AfterMoveY();
    p.m_dVX = 0.5;
    b.w.scene->CarryRider(&p, g_lpEnemyList);
    EXPECT_EQ(3.5, p.m_dVX);
    EXPECT_EQ(-1, p.m_dVY);
}

TEST(Lifts, ThePlayerRidesALiftOverAPit) {
    World w;
    // A lift patrolling four cells to the right over a pit without a floor; the player starts
    // standing on it.
    World::Cell(1, 13).m_Character = CharacterRecord{};
    World::Player(6, 8);
    Lift(6, 9, MOVE_HPATROL_A, 2, 4);
    w.Start();
    Enemy& lift = Nth(0);
    Player& p = g_Player;
    ASSERT_EQ(1, p.m_bRiding);
    const double dx = p.m_dX - lift.m_dX;
    const double bottom = p.m_dBottom;
    for (int step = 0; step < 200; ++step) {
        w.Steps(1);
        ASSERT_EQ(0, p.m_bDead) << step;
        EXPECT_EQ(1, p.m_bRiding) << step;
        EXPECT_EQ(dx, p.m_dX - lift.m_dX) << step;
        EXPECT_EQ(bottom, p.m_dBottom) << step;
    }
    EXPECT_GT(lift.m_nPatternCount, 0);
}

TEST(Lifts, ADescendingLiftCrushesThePlayerOnTheFloor) {
    World w;
    World::Floor(14);
    World::Cell(1, 13).m_Character = CharacterRecord{};
    World::Player(6, 13);
    Lift(6, 10, MOVE_VPATROL_A, 2, 3);   // facing right: moves down first
    w.Start();
    Player& p = g_Player;
    int died = 0;
    for (int step = 1; step <= 100 && !died; ++step) {
        w.Steps(1);
        if (p.m_bDead) died = step;
    }
    ASSERT_GT(died, 0);
    EXPECT_EQ(w.Y(13) + 31, (int)p.m_dBottom);   // the box of the step before
    EXPECT_EQ(1, p.m_bHitTop);
    EXPECT_EQ(1, p.m_bHitBottom);
}

TEST(Lifts, AStageCharacterCrushedDiesWithItsEvent) {
    World w;
    World::Floor(14);
    KeepPlayer();
    Char(6, 13);
    Lift(6, 10, MOVE_VPATROL_A, 2, 3);
    w.Start();
    Enemy& e = Nth(1);
    ASSERT_EQ(0, e.m_Record.m_nBlockMode);
    w.Steps(60);
    EXPECT_EQ(1, e.m_bDead);
}
