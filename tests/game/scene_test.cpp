// The game scene headless: lives, the time limit, event results, the list caps and a replay of
// a recorded run that hashes the same after every step.
#include "tests/objects/world_fixture.h"
#include <vector>

using namespace worldtest;

TEST(GameScene, TakeLife) {
    const struct {
        int testPlay, lives, result, after;
    } cases[] = {{0, 3, 1, 2}, {0, 1, 1, 0}, {0, 0, 0, 0}, {1, 0, 1, 0}};
    for (const auto& c : cases) {
        World w;
        g_bTestPlay = c.testPlay;
        g_nLives = c.lives;
        EXPECT_EQ(c.result, w.scene->TakeLife()) << c.testPlay << " " << c.lives;
        EXPECT_EQ(c.after, g_nLives);
    }
    g_bTestPlay = 0;
}

TEST(GameScene, TimeLimitTicksEvery60Frames) {
    World w;
    w.Start();
    GameScene& s = *w.scene;
    s.m_nTime = TIME_UNLIMITED;
    for (int i = 0; i < 200; ++i) EXPECT_EQ(0, s.TickTimeLimit(-1));
    EXPECT_EQ(TIME_UNLIMITED, s.m_nTime);
    CountFrame(0, 0);
    s.m_nTime = 2;
    int frame = 0, ranOut = 0;
    while (!ranOut && frame < 1000) {
        ++frame;
        ranOut = s.TickTimeLimit(-1);
        if (frame == 60) EXPECT_EQ(1, s.m_nTime);
    }
    EXPECT_EQ(120, frame);
    EXPECT_EQ(0, s.m_nTime);
    s.m_nTime = 599;
    CountFrame(0, 0);
    for (int i = 0; i < 60; ++i) s.TickTimeLimit(+5);
    EXPECT_EQ(600, s.m_nTime);   // never above 600
}

TEST(GameScene, EventResultsEndTheFrameOrNot) {
    World w;
    w.Start();
    GameScene& s = *w.scene;
    s.m_nState = GAMESTATE_PLAY;
    EXPECT_EQ(STEP_CONTINUE, s.ActOnEvent(EVENT_NONE));
    // A pausing event that queued no text does not stop the play, or leads to the result when
    // a stage change is pending.
    EXPECT_EQ(STEP_CONTINUE, s.ActOnEvent(EVENT_MESSAGE));
    EXPECT_EQ(GAMESTATE_PLAY, s.m_nState);
    s.m_nNextStage = 2;
    EXPECT_EQ(STEP_END_FRAME, s.ActOnEvent(EVENT_MESSAGE));
    EXPECT_EQ(GAMESTATE_RESULT, s.m_nState);
    s.m_nState = GAMESTATE_PLAY;
    s.m_Messages.push_back(GameMessage{});
    EXPECT_EQ(STEP_END_FRAME, s.ActOnEvent(EVENT_MESSAGE));
    EXPECT_EQ(GAMESTATE_MESSAGE, s.m_nState);
    s.m_nState = GAMESTATE_PLAY;
    EXPECT_EQ(STEP_END_FRAME, s.ActOnEvent(EVENT_DEATH));
    EXPECT_EQ(1, g_Player.m_bDead);
}

TEST(GameScene, ListCapsKeepTheOldestShots) {
    World w;
    w.Start();
    GameScene& s = *w.scene;
    ShotList& shots = *g_Player.m_lpShotList;
    for (int i = 0; i < ENTITY_LIST_LIMIT + 3; ++i) {
        Shot shot;
        shot.m_nSerial = i;
        shot.m_Def.m_nTeam = 1;
        Player::PushShot(&shots, shot);
    }
    EXPECT_EQ(ENTITY_LIST_LIMIT + 3, s.m_TeamShots[1].Count());
    s.CapLists(&shots, g_lpEnemyList, &s.m_lpEnemyShots);
    EXPECT_EQ((size_t)ENTITY_LIST_LIMIT, shots.size());
    EXPECT_EQ(ENTITY_LIST_LIMIT, s.m_TeamShots[1].Count());
    EXPECT_EQ(ENTITY_LIST_LIMIT - 1, shots.back().m_nSerial);
    EXPECT_NE(nullptr, shots.FindSerial(0));
    EXPECT_EQ(nullptr, shots.FindSerial(ENTITY_LIST_LIMIT));
}

namespace {
std::vector<uint64_t>* s_lpHashes = nullptr;
void Record(GameScene* scene, void*) { s_lpHashes->push_back(HashWorld(scene)); }

// A run that walks, jumps, turns and dies into a pit, frame by frame.
int32_t Script(int frame) {
    if (frame < 30) return 0;
    if (frame < 120) return kRight | ((frame / 20) % 2 ? Button(1) : 0);
    if (frame < 160) return kLeft | kRight;
    if (frame < 200) return kLeft | Button(1);
    return kRight | ((frame / 15) % 2 ? Button(1) : 0);
}
}

TEST(GameScene, AReplayOfARunHashesTheSameAfterEveryStep) {
    for (int level : {1, 3, 10}) {
        World w(level);
        for (int c = 0; c < 32; ++c)
            if (c < 20 || c > 23) w.Block(c, 14);
        w.Block(9, 13);
        w.Block(14, 11);
        w.JumpAction(5);
        w.Start();
        std::vector<uint64_t> live, replayed;
        s_lpHashes = &live;
        SetGameStepObserver(Record, nullptr);
        // The jump key held from the start: it waits for its release in both runs.
        w.PlayFrames(10, Button(1));
        for (int f = 0; f < 400 && !g_Player.m_bDead; ++f) w.PlayFrames(1, Script(f));
        ASSERT_EQ(1, g_Player.m_bDead) << "the script ends in the pit";
        ASSERT_EQ(live.size(), g_ReplayCurrent.m_Input.size());

        g_nPlayMode = PLAYMODE_REPLAY;
        w.Start();
        s_lpHashes = &replayed;
        // The viewer's own keys do nothing to the replayed run.
        for (int f = 0; f < 1000 && w.scene->m_nState == GAMESTATE_PLAY && !g_Player.m_bDead; ++f)
            w.PlayFrames(1, f % 7 ? Button(1) | kLeft : 0);
        SetGameStepObserver(nullptr, nullptr);
        ASSERT_EQ(live.size(), replayed.size()) << level;
        for (size_t i = 0; i < live.size(); ++i) ASSERT_EQ(live[i], replayed[i]) << "step " << i << " at " << level;
    }
}
