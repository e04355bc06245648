// The player: sight codes, the fixed state of every attempt, postures, edge codes, steering,
// the action lists and the jump.
#include "tests/objects/world_fixture.h"
#include "platform/p_test.h"
#include "sound/ds.h"
#include <string>

using namespace worldtest;

namespace {
// A harmless action to watch the counters by: each use turns the player about.
ActionEntry& TurnAction(int slot, int key, int interval, int timing, int duration) {
    ActionEntry& a = World::PlayerRecord().m_Actions[slot];
    memset(&a, 0, sizeof a);
    a.m_nKind = ACTION_TURN;
    a.m_nKey = (int8_t)key;
    a.m_nInterval = (int8_t)interval;
    a.m_nTiming = (int8_t)timing;
    a.m_nDuration = (int8_t)duration;
    return a;
}

int CountNotes(const char* note) {
    int n = 0;
    for (int i = 0; i < PTest_NoteCount(); ++i) n += std::string(PTest_NoteAt(i)) == note;
    return n;
}
}

TEST(Player, SightCodes) {
    const struct {
        int code, kind, radius;
    } cases[] = {{0, 0, 0},     {-1, 1, 0},     {-2, 2, 0},    {1, 3, 0},     {11, 3, 320},  {12, 4, 0},
                 {22, 4, 320},  {23, 5, 32},    {24, 5, 32},   {32, 5, 160},  {33, 6, 32},   {34, 6, 32},
                 {127, 6, 1536}, {-3, 7, 7}};
    for (const auto& c : cases) {
        int radius = 7, kind = 7;
        Player::DecodeViewWindow(c.code, &radius, &kind);
        EXPECT_EQ(c.kind, kind) << c.code;
        EXPECT_EQ(c.radius, radius) << c.code;
    }
}

TEST(Player, EveryAttemptStartsFromTheSameState) {
    World w;
    w.Floor(14);
    w.PlayerRecord().m_nSize = 0;   // plays as size 1 and is stored as 1
    w.Start();
    Player& p = w.P();
    EXPECT_EQ(1, p.m_Record.m_nSize);
    EXPECT_EQ(16, p.m_nBoxWidth);
    const double x = p.m_dX, y = p.m_dY;
    WorldHash fresh;
    p.HashInto(fresh);
    // An attempt that ends in a death with everything touched.
    w.Frames(5, kRight);
    p.m_bDead = 1;
    p.m_nVanishCount = 81;
    p.m_nHp = 3;
    p.m_nHpBarTime = 50;
    p.m_bTurnRequest = 1;
    p.m_bKnockBack = 1;
    p.m_dKnockVX = 2;
    p.m_nJumpHold = 4;
    p.m_bRiding = 1;
    p.m_bMoveKeysLocked = 1;
    p.m_nFloorSteps = 2;
    p.m_bBusy[2] = 1;
    p.m_bWalkAnim = 1;
    p.SetFlightMode(FLIGHT_PASS);
    w.Start();
    EXPECT_EQ(x, p.m_dX);
    EXPECT_EQ(y, p.m_dY);
    WorldHash again;
    p.HashInto(again);
    EXPECT_EQ(fresh.m_qwValue, again.m_qwValue);
    EXPECT_EQ(0, p.m_bDead);
    EXPECT_EQ(0, p.m_nVanishCount);
    EXPECT_EQ(0, p.m_nHpBarTime);
}

TEST(Player, FlightChangesKeepTheFeetOrLiftTheHead) {
    World w;
    w.PlayerRecord().m_nSize = 2;
    w.Start();
    Player& p = w.P();
    p.m_dY = 600;
    p.AfterMoveY();
    const double bottom = p.m_dBottom;
    p.ChangeFlightMode(FLIGHT_PASS);
    EXPECT_EQ(32, p.m_nBoxHeight);
    EXPECT_EQ(bottom, p.m_dBottom);
    const double top = p.m_dY;
    p.ChangeFlightMode(FLIGHT_NONE);
    EXPECT_EQ(48, p.m_nBoxHeight);
    EXPECT_EQ(top - 16, p.m_dY);
    EXPECT_EQ(0, p.m_dVX + p.m_dVY + p.m_dAX + p.m_dAY);
}

TEST(Player, StageEdgeCodes) {
    World w;
    g_StageHeader.m_nScrollMaxX = 2;   // the scroll region ends at 512 + 22 x 32 = 1216
    w.Start();
    Player& p = w.P();
    p.m_dX = 1600;   // beyond the stage's right edge: clamped into it
    EXPECT_EQ(0, p.AfterMoveX());
    EXPECT_EQ(1536 - 16, p.m_dX);
    p.m_dX = 1300;   // inside the stage, outside the scroll region
    EXPECT_EQ(1, p.AfterMoveX());
    p.m_dX = 1000;
    EXPECT_EQ(0, p.AfterMoveX());
}

TEST(Player, SteeringByInertiaType) {
    // inertia type, steps -> horizontal velocity and acceleration after walking right, then left
    World w(2);
    w.Floor(14);
    const struct {
        int inertia;
        double vRight, aRight, vLeft, aLeft;
    } cases[] = {
        {0, 2.0, 0, -2.0, 0},
        // Type 1 doubles the change against the current sign; 2 does not.
        {1, 4 * (2.0 / 2 / 60), 4 * (2.0 / 2 / 60), 0, 0},
        {2, 4 * (2.0 / 2 / 60), 4 * (2.0 / 2 / 60), 2 * (2.0 / 2 / 60), 2 * (2.0 / 2 / 60)},
    };
    for (const auto& c : cases) {
        w.PlayerRecord().m_nInertia = (int8_t)c.inertia;
        w.PlayerRecord().m_nMaxSpeed = 20;
        w.Start();
        Player& p = w.P();
        w.Steps(6);   // settle on the floor
        w.Steps(4, kRight);
        EXPECT_NEAR(c.aRight, p.m_dAX, 1e-12) << c.inertia;
        EXPECT_NEAR(c.vRight, p.m_dVX, 1e-12) << c.inertia;
        EXPECT_EQ(1, p.m_bFacingRight);
        w.Steps(2, kLeft);
        EXPECT_NEAR(c.aLeft, p.m_dAX, 1e-12) << c.inertia;
        EXPECT_EQ(0, p.m_bFacingRight);
    }
}

TEST(PlayerActions, AutomaticActionsFollowTheirCounters) {
    // interval, timing -> the steps (at 2 steps a frame) on which the turn's uses start
    const struct {
        int interval, timing;
        std::vector<int> turns;
    } cases[] = {
        {2, 1, {12, 36, 60}},   // waits (2 - 1) x 6 frames, then a use every 2 x 6 frames
        {0, 0, {1, 13, 25, 37, 49}},   // interval 0: again on the step after a use ends
    };
    for (const auto& c : cases) {
        World w(2);
        w.Floor(14);
        TurnAction(0, ACTIONKEY_AUTO_ADD, c.interval, c.timing, 1);
        w.Start();
        std::vector<int> turns;
        int facing = w.P().m_bFacingRight;
        for (int step = 1; step <= 60; ++step) {
            w.Steps(1);
            if (w.P().m_bFacingRight != facing) turns.push_back(step);
            facing = w.P().m_bFacingRight;
        }
        EXPECT_EQ(c.turns, turns) << c.interval << " " << c.timing;
    }
}

TEST(PlayerActions, AKeyHeldWhenTheAttemptStartsWaitsForItsRelease) {
    World w;
    w.Floor(14);
    TurnAction(0, 1, 0, 0, 1);
    w.Start();
    Player& p = w.P();
    w.Steps(10, Button(1));   // held from the first step
    EXPECT_EQ(1, p.m_bFacingRight);
    w.Steps(1);
    w.Steps(1, Button(1));
    EXPECT_EQ(0, p.m_bFacingRight);
}

TEST(PlayerActions, RefusedUsePlaysTheErrorSoundAtMostOnceASecond) {
    World w;
    w.Floor(14);
    TurnAction(0, 1, 0, 0, 1).m_nCostHP = 20;   // more than the player's 10 HP
    w.Start();
    PTest_SetNotes(1);
    const std::string error = "SE " + std::to_string(SE_ERROR);
    auto press = [&]() {
        w.Steps(1);
        w.Steps(1, Button(1));
    };
    for (int i = 0; i < 20; ++i) press();   // 40 steps: within the first second
    EXPECT_EQ(0, CountNotes(error.c_str()));
    for (int i = 0; i < 11; ++i) press();   // beyond 60 steps
    EXPECT_EQ(1, CountNotes(error.c_str()));
    press();
    EXPECT_EQ(1, CountNotes(error.c_str()));
    EXPECT_EQ(1, w.P().m_bFacingRight);   // never used
    EXPECT_EQ(10, w.P().m_nHp);
}

TEST(PlayerActions, AnAttackOnOneListHoldsTheShotsOfTheOthers) {
    World w;
    w.Floor(14);
    for (int list = 0; list < 2; ++list) {
        ActionEntry& a = w.PlayerRecord().m_Actions[list];
        a.m_nKind = ACTION_SHOT;
        a.m_nKey = (int8_t)(list + 1);
        a.m_nDuration = 1;
        a.m_nInterval = 1;
        a.m_nSize = 1;
    }
    w.Start();
    Player& p = w.P();
    w.Frames(1);
    auto frame = [&](int32_t word) {
        w.Frames(1, word);
        p.Draw(nullptr, 0);   // the attack pose runs in drawn frames
    };
    frame(Button(1));
    EXPECT_EQ(1, p.m_bBusy[0]);
    EXPECT_EQ(PLAYERANIM_SHOT, GetAnimPattern(&p.m_Anim));
    frame(Button(2));
    EXPECT_EQ(0, p.m_lpActionLists[1][0].m_nRemaining);   // list B waits
    int frames = 0;
    while (p.m_bBusy[0] && frames < 100) {
        frame(0);
        ++frames;
    }
    EXPECT_EQ(10, frames);   // the pose of 4 + 8 ticks ends on its 12th drawn frame
    EXPECT_EQ(PLAYERANIM_STAND, GetAnimPattern(&p.m_Anim));
    frame(Button(2));
    EXPECT_EQ(1, p.m_bBusy[1]);
}

TEST(PlayerActions, MoveKeyLockHoldsThePlayerUntilTheFrameAfterItEnds) {
    World w;
    w.Floor(14);
    ActionEntry& lock = w.PlayerRecord().m_Actions[0];
    lock.m_nKind = ACTION_LOCK_MOVE_KEYS;
    lock.m_nKey = 2;
    lock.m_nDuration = 1;   // 6 frames
    w.Start();
    Player& p = w.P();
    w.PlayFrames(6);
    w.PlayFrames(3, kRight);
    EXPECT_GT(p.m_dVX, 0);
    w.PlayFrames(1, kRight | Button(2));
    EXPECT_EQ(0, p.m_dVX);
    const double x = p.m_dX;
    w.PlayFrames(5, kRight);
    EXPECT_EQ(x, p.m_dX);   // locked for the 6 frames of the use
    w.PlayFrames(1, kRight);
    EXPECT_EQ(x, p.m_dX);   // the frame after the use still starts with the direction cleared
    w.PlayFrames(1, kRight);
    EXPECT_GT(p.m_dX, x);
}

TEST(PlayerActions, HeldJumpRisesItsHeightAndATapRisesLess) {
    // Power 4 rises about 16 x 4 pixels when held, unless the level's speed limit (6 pixels a
    // frame at level 1) caps the jump's speed.
    for (int level : {1, 2, 10}) {
        World w(level);
        w.Floor(14);
        w.JumpAction(4);
        w.Start();
        Player& p = w.P();
        w.Frames(5);
        const double ground = p.m_dY;
        auto rise = [&](int heldFrames) {
            double top = ground;
            for (int f = 0; f < 60; ++f) {
                w.Frames(1, f < heldFrames ? Button(1) : 0);
                if (p.m_dY < top) top = p.m_dY;
            }
            EXPECT_NEAR(ground, p.m_dY, 1) << "back on the floor";
            return ground - top;
        };
        const double held = rise(40);
        const double tap = rise(1);
        if (level == 1) {
            EXPECT_NEAR(48, held, 1e-9);   // 6 + 5.6 + ... + 0.4
        } else {
            EXPECT_GT(held, 56) << level;
            EXPECT_LT(held, 72) << level;
        }
        EXPECT_LT(tap, held / 2) << level;
    }
}

TEST(PlayerActions, ATappedJumpIsCutOnTheNextStep) {
    World w(2);   // gravity 0.1 a step
    w.Floor(14);
    w.JumpAction(4);
    w.Start();
    Player& p = w.P();
    w.Steps(5);
    w.Steps(1, Button(1));
    const double afterPress = p.m_dVY;
    EXPECT_NEAR(-3.5554969699117094 + 0.1, afterPress, 1e-12);
    w.Steps(1);
    EXPECT_NEAR(afterPress * 0.3 + 0.1, p.m_dVY, 1e-12);
}
