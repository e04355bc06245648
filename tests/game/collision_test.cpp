// Map collision headless: edge tests and push-out, probe ties, floor effects, screen clamps and
// the flying player's input.
#include "tests/objects/world_fixture.h"
#include <cmath>

using namespace worldtest;

namespace {
// A character box of 16 x 24 at (x, y) that moves only by what the map does to it.
struct Probe : Character {
    Probe(double x, double y, int owner, int flight) {
        m_nOwnerKind = owner;
        m_nTeam = 2;
        m_Record.m_nSize = 1;
        m_nBoxWidth = m_nBaseBoxWidth = 16;
        m_nBoxHeight = m_nBaseBoxHeight = 24;
        SetFlightMode(flight);
        m_dX = x;
        m_dY = y;
        m_dRight = x + 15;
        m_dBottom = y + 23;
    }
};
}

TEST(MapCollision, EdgeTestsPushOutOrReportAFatalContact) {
    // The cell of stage column 0, row 5 spans map pixels 512..543 by 480..511.
    enum { LEFT, RIGHT, TOP, BOTTOM };
    const struct {
        int edge, hit, owner, flight;
        double x, y;
        int result;
        double newX, newY;
    } cases[] = {
        {LEFT, BLOCKHIT_SOLID, OBJKIND_PLAYER, FLIGHT_NONE, 516.7, 470, 0, 544.7, 470},
        {RIGHT, BLOCKHIT_SOLID, OBJKIND_PLAYER, FLIGHT_NONE, 516, 470, 0, 496, 470},
        {LEFT, BLOCKHIT_DEATH, OBJKIND_PLAYER, FLIGHT_NONE, 516.7, 470, 2, 516.7, 470},
        {LEFT, BLOCKHIT_DEATH, OBJKIND_CHARACTER, FLIGHT_NONE, 516.7, 470, 0, 544.7, 470},
        {LEFT, BLOCKHIT_DEATH, OBJKIND_CHARACTER, FLIGHT_FRAGILE, 516.7, 470, 2, 516.7, 470},
        {LEFT, BLOCKHIT_SOLID, OBJKIND_PLAYER, FLIGHT_FRAGILE, 516.7, 470, 2, 516.7, 470},
        {LEFT, BLOCKHIT_SOLID, OBJKIND_PLAYER, FLIGHT_PASS, 516.7, 470, 0, 516.7, 470},
        {LEFT, BLOCKHIT_NONE, OBJKIND_PLAYER, FLIGHT_NONE, 516.7, 470, 0, 516.7, 470},
        {TOP, BLOCKHIT_SOLID, OBJKIND_PLAYER, FLIGHT_NONE, 520, 505.5, 0, 520, 512.5},
        {TOP, BLOCKHIT_DEATH, OBJKIND_CHARACTER, FLIGHT_NONE, 520, 505.5, 0, 520, 512.5},
        {TOP, BLOCKHIT_DEATH, OBJKIND_PLAYER, FLIGHT_NONE, 520, 505.5, 2, 520, 505.5},
        {BOTTOM, BLOCKHIT_SOLID, OBJKIND_PLAYER, FLIGHT_NONE, 520, 460, 0, 520, 456},
        {BOTTOM, BLOCKHIT_DEATH, OBJKIND_PLAYER, FLIGHT_COLLIDE, 520, 460, 2, 520, 460},
        {BOTTOM, BLOCKHIT_DEATH, OBJKIND_CHARACTER, FLIGHT_NONE, 520, 460, 0, 520, 456},
    };
    for (const auto& c : cases) {
        World w;
        w.Block(0, 5, c.hit);
        w.Start();
        GameScene& s = *w.scene;
        Probe o(c.x, c.y, c.owner, c.flight);
        const int result = c.edge == LEFT    ? s.HitMapLeft(&o)
                           : c.edge == RIGHT ? s.HitMapRight(&o)
                           : c.edge == TOP   ? s.HitMapTop(&o)
                                             : s.HitMapBottom(&o);
        SCOPED_TRACE(testing::Message() << "edge " << c.edge << " hit " << c.hit << " owner " << c.owner << " flight "
                                        << c.flight);
        EXPECT_EQ(c.result, result);
        EXPECT_NEAR(c.newX, o.m_dX, 1e-9);
        EXPECT_NEAR(c.newY, o.m_dY, 1e-9);
        const bool moved = c.newX != c.x || c.newY != c.y;
        const int flag = c.edge == LEFT ? o.m_bHitLeft : c.edge == RIGHT ? o.m_bHitRight
                                       : c.edge == TOP ? o.m_bHitTop : o.m_bHitBottom;
        EXPECT_EQ(moved ? 1 : 0, flag);
    }
}

TEST(MapCollision, ProbesPickTheStrongestCellNearestTheCentre) {
    // A size-2 box probes 3 points 15 pixels apart along its 32-pixel bottom line from x = 530:
    // 530 in stage column 0 (512..543), 545 and 560 in column 1; the line's centre is 545.
    const struct {
        int first, second;   // the two cells
        int winner;          // column
    } cases[] = {
        {BLOCKHIT_SOLID, BLOCKHIT_SOLID, 1},   // equally strong: the point nearest the centre
        {BLOCKHIT_SOLID, BLOCKHIT_NONE, 0},
        {BLOCKHIT_DEATH, BLOCKHIT_SOLID, 1},   // the strongest before the nearest
        {BLOCKHIT_SOLID, BLOCKHIT_DEATH, 0},
        {BLOCKHIT_NONE, BLOCKHIT_NONE, 1},     // all empty: still the nearest
    };
    for (const auto& c : cases) {
        World w;
        if (c.first != BLOCKHIT_NONE) w.Block(0, 5, c.first);
        if (c.second != BLOCKHIT_NONE) w.Block(1, 5, c.second);
        w.Start();
        GameScene& s = *w.scene;
        Probe o(530, 470, OBJKIND_PLAYER, FLIGHT_NONE);
        o.m_Record.m_nSize = 2;
        EXPECT_EQ(s.CellIndex(16 + c.winner, 15), s.ProbeCellLine(&o, 530, 480, 561, 480)) << c.first << c.second;
    }
}

TEST(MapCollision, ASpringUnderTheMiddleOfThePlayerWins) {
    // A size-1 player probes its left edge, middle and right edge: 540, 548, 555; only the
    // middle and the right one stand on the spring (stage column 1 from 544).
    World w(2);
    w.Floor(14);
    w.Block(1, 14, BLOCKHIT_SOLID, BLOCKACT_JUMP, 9);
    w.Start();
    Player& p = w.P();
    p.m_dX = 540;
    p.AfterMoveX();
    w.Settle();
    EXPECT_EQ(BLOCKACT_JUMP, p.m_lpFootCell->m_nAction);
    w.Steps(1);
    EXPECT_NEAR(p.JumpSpeed(9) + 0.1, p.m_dVY, 1e-12);
    EXPECT_EQ(1, p.m_bRising);
    EXPECT_EQ(JumpHoldLimit(p.JumpSpeed(9)), p.m_nJumpHold);
}

TEST(MapCollision, FloorEffects) {
    // block action and value at 3 steps a frame, the player walking right (4 a frame) or not:
    // its horizontal velocity after one step on the block.
    const double walk = 4.0 / 3;
    const struct {
        int action, value;
        bool right;
        double vx;
    } cases[] = {
        {BLOCKACT_LEFT, 3, false, -1},   // drops by 1 every step
        {BLOCKACT_LEFT, 3, true, walk - 1},
        {BLOCKACT_RIGHT, 6, false, 2},
        {BLOCKACT_ACCEL, 2, true, walk * 2},
        {BLOCKACT_DECEL, 4, true, walk / 4},
        {BLOCKACT_DECEL, 0, true, walk},   // a factor of 0 changes nothing
        {BLOCKACT_NONE, 0, true, walk},
    };
    for (const auto& c : cases) {
        World w(3);
        w.Floor(14);
        w.Block(1, 14, BLOCKHIT_SOLID, c.action, c.value);
        w.Start();
        Player& p = w.P();
        w.Settle();   // landed on the block
        ASSERT_EQ(0, p.m_bAirborne);
        const double x = p.m_dX;
        w.Steps(1, c.right ? kRight : 0);
        EXPECT_NEAR(c.vx, p.m_dVX, 1e-12) << c.action << " " << c.value;
        EXPECT_NEAR(x + c.vx, p.m_dX, 1e-9);
    }
}

TEST(MapCollision, ANoJumpBlockHoldsTheJump) {
    World w;
    w.Floor(14);
    w.Block(1, 14, BLOCKHIT_SOLID, BLOCKACT_NOJUMP, 0);
    w.JumpAction(4);
    w.Start();
    w.Settle();
    w.Steps(2);   // the block's effect is taken before the next step's input
    const double y = w.P().m_dY;
    w.Steps(5, Button(1));
    EXPECT_EQ(1, w.P().m_bNoJump);
    EXPECT_NEAR(y, w.P().m_dY, 1.01);
}

TEST(MapCollision, ScreenClampsOfAFixedView) {
    // The vertical axis fixed: a walking player pushed up from the bottom of the view dies, a
    // flying one is only pushed back.
    for (int flight : {FLIGHT_NONE, FLIGHT_PASS}) {
        World w(1, 32, 20);   // the view shows the stage's top 15 rows
        memset(&w.PlayerRecord(), 0, sizeof(CharacterRecord));
        World::Player(1, 1).m_nFlight = (int8_t)flight;
        g_StageHeader.m_nScrollSpeedY = AUTOSCROLL_FIXED;
        w.Start();
        GameScene& s = *w.scene;
        Player& p = w.P();
        ASSERT_EQ(320, s.m_ScrollY.m_dPos);
        p.m_dY = s.m_ScrollY.m_dPos + 470;
        p.AfterMoveY();
        EXPECT_EQ(flight == FLIGHT_NONE ? 2 : 0, s.ClampToScreenY(&p)) << flight;
        EXPECT_EQ(s.m_ScrollY.m_dPos + 480 - p.m_nBoxHeight - 1, p.m_dY);
        EXPECT_EQ(1, p.m_bHitBottom);
    }
}

TEST(MapCollision, ADiagonalMovesAFlyerBy1OverRoot2OnBothAxes) {
    World w;
    CharacterRecord& r = w.PlayerRecord();
    r.m_nFlight = FLIGHT_COLLIDE;
    r.m_nSpeed = 2;
    w.Start();
    w.Steps(1, kRight | kDown);
    EXPECT_DOUBLE_EQ(2 / std::sqrt(2.0), w.P().m_dVX);
    EXPECT_DOUBLE_EQ(2 / std::sqrt(2.0), w.P().m_dVY);
    w.Steps(1, kLeft | kRight);   // both at once: no horizontal direction
    EXPECT_EQ(0, w.P().m_dVX);
}

TEST(MapCollision, ADeathBlockEndsThePlayersStep) {
    World w;
    w.Floor(14, BLOCKHIT_DEATH);
    w.Start();
    EXPECT_EQ(STEP_END_FRAME, w.Steps(5));
    EXPECT_EQ(1, w.P().m_bDead);
}
