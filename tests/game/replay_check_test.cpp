// The replay check on every built-in stage: a scripted run is recorded, saved with F1 through
// the program's writer, opened as a replay from the title and played back; the world's hash
// after every step of the playback equals the recorded run's. Each stage has a run of mixed keys
// and, with its clear script, a run to its clear whose playback reaches the clear as well. With GAME_REPLAY_HASH_DIR set the recorded hashes
// are also written there, one file a stage, so that builds can be compared.
#include "tests/game/builtin_stages.h"
#include "tests/game/clear_scripts.h"
#include "tests/game/game_driver.h"
#include "scenes/replay.h"
#include "platform/p_filedialog.h"
#include <gtest/gtest.h>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace harness;
using namespace gametest;
namespace fs = std::filesystem;

namespace {

using builtin::kStages;
using builtin::kStageCount;
// Stages whose characters fire within the scripted run, and the one whose run falls on the
// spikes before its first shot.
const std::set<std::string> kFiringStages = {"通常4-2", "地獄4"};
const std::set<std::string> kNoShotStages = {"地獄1"};
constexpr int kPlayFrames = 420;

// The keys of each play frame: jump held over the start, then runs right with jumps and fires,
// steps back and swings.
void ScriptFrame(Keys& keys, int f) {
    if (f == 0) keys.Hold('Z');
    if (f == 9) keys.Release('Z');
    if (f < 10) return;
    const int t = (f - 10) % 120;
    if (t == 0) keys.Hold(VK_RIGHT);
    if (t < 80 && t % 25 == 5) keys.Hold('Z');
    if (t < 80 && t % 25 == 15) keys.Release('Z');
    if (t == 80) {
        keys.Release(VK_RIGHT);
        keys.Release('Z');
        keys.Hold(VK_LEFT);
    }
    if (t == 100) keys.Release(VK_LEFT);
    if (t == 104) keys.Tap('X');
    if (t == 40) keys.Tap('C');
}

// Stage 3-2 has its own keys: up to the ledge over the lava, onto the lift, a ride to its far
// end and back, a jump off it that brushes past a bat down onto the ledge, a shot and a swing.
constexpr int kLiftStage = 6;
void LiftScriptFrame(Keys& keys, int f) {
    const struct {
        int frame, vk, down;
    } script[] = {
        {10, VK_RIGHT, 1},  {63, 'Z', 1},      {88, 'Z', 0},  {112, VK_RIGHT, 0},
        {130, VK_RIGHT, 1}, {130, 'Z', 1},     {139, VK_RIGHT, 0}, {155, 'Z', 0},
        {248, VK_LEFT, 1},  {248, 'Z', 1},     {270, VK_LEFT, 0},  {273, 'Z', 0},
        {320, 'C', 2},      {350, 'X', 2},
    };
    for (const auto& s : script) {
        if (s.frame != f) continue;
        if (s.down == 2) keys.Tap(s.vk);
        else if (s.down) keys.Hold(s.vk);
        else keys.Release(s.vk);
    }
}

struct RecordedRun {
    std::vector<uint64_t> live, replayed;
    bool replaying = false, collecting = true;
    // What the recorded run had in flight at some step: the player's shots, its sword, the
    // characters' shots.
    bool playerShot = false, sword = false, characterShot = false;
    // Steps of the recorded attempt on a solid character and in contact with a character.
    int rideSteps = 0, contactSteps = 0;
};

void NoteShots(RecordedRun& run, const GameScene* scene) {
    if (g_Player.m_lpShotList)
        for (const Shot& s : *g_Player.m_lpShotList) (s.m_bNormal ? run.playerShot : run.sword) = true;
    if (!scene->m_lpEnemyShots.empty()) run.characterShot = true;
}

void Observe(GameScene* scene, void* user) {
    RecordedRun& run = *static_cast<RecordedRun*>(user);
    if (!run.collecting) return;
    if (!run.replaying) {
        // A new attempt starts the record over: F1 saves the attempt in progress.
        if (g_ReplayCurrent.m_nCursor == 1) run.live.clear(), run.rideSteps = run.contactSteps = 0;
        run.live.push_back(HashWorld(scene));
        NoteShots(run, scene);
        const Enemy* ridden = g_Player.m_bRiding ? g_lpEnemyList->FindSerial(g_Player.m_nRideSerial) : nullptr;
        run.rideSteps += ridden && ridden->m_Record.m_nBlockMode == 1;
        run.contactSteps += g_Player.m_lpHitHistory && !g_Player.m_lpHitHistory->empty();
    } else if (g_ReplayCurrent.m_nCursor == 1 && !run.replayed.empty()) {
        run.collecting = false;   // a playback that ends in a death starts over from its first step
    } else {
        run.replayed.push_back(HashWorld(scene));
    }
}

class ReplayCheck : public testing::TestWithParam<int> {};

// The check of one stage, with the mixed keys of ScriptFrame or with the stage's clear script.
void CheckReplay(int index, bool clearRun) {
    const char* stage = kStages[index];
    EnterGameDir();
    WriteWindowedSystemIni();
    const std::string source = Utf8(std::string("data/") + stage + ".stg3k450");
    ASSERT_TRUE(fs::exists(source)) << source;
    fs::copy_file(source, "user_data/stg3/check.stg3k450");
    PFileDlg_ScriptAnswer("check.stg3k450", 0);   // the edit mode's stage
    PFileDlg_ScriptAnswer("check.rpl3k450", 0);   // F1's save
    PFileDlg_ScriptAnswer("check.rpl3k450", 0);   // the title's replay

    RecordedRun run;
    SetGameStepObserver(Observe, &run);
    Keys keys;
    int phase = 0, playFrame = 0;
    const ClearScript* clear = clearRun ? FindClearScript(stage) : nullptr;
    ScriptPlayer player(clear ? clear->keys : "");
    bool cleared = false, replayCleared = false;
    int rc = RunGame(
        [&](int) {
            keys.Pump();
            const int state = GameState();
            switch (phase) {
            case 0:
                if (TitleMenu() && keys.Idle()) keys.Taps({VK_DOWN, VK_DOWN, 'Z'}), phase = 1;
                break;
            case 1:
                if (ModeMenu() && keys.Idle()) keys.Tap('Z'), phase = 2;
                break;
            case 2:   // the recorded run
                if (clear && state != GAMESTATE_CLEAR) {
                    // A clear script plays every frame; it fails when it runs out or the player dies.
                    const bool died = state == GAMESTATE_INTRO && player.m_nNext > 0;
                    if ((state == GAMESTATE_PLAY && player.Done()) || died) {
                        keys.ReleaseAll();
                        keys.Tap(VK_ESCAPE);
                        phase = 11;
                    } else {
                        player.Next(keys, state);
                    }
                    break;
                }
                if (state == GAMESTATE_MESSAGE && keys.Idle()) {
                    keys.ReleaseAll();
                    keys.Tap('Z');
                }
                if (state == GAMESTATE_CLEAR && g_lpGameScene->m_nCounter >= CLEAR_ACCEPT_FRAMES && keys.Idle()) {
                    // A stage cleared: the run is saved from the clear screen, which then leaves.
                    keys.ReleaseAll();
                    keys.Taps({VK_F1, 'Z'});
                    cleared = true;
                    phase = 10;
                }
                if (state == GAMESTATE_GAMEOVER && keys.Idle()) {
                    // Every life lost first: the last attempt is saved from the game-over screen.
                    keys.ReleaseAll();
                    keys.Taps({VK_F1, 'Z'});
                    phase = 4;
                }
                if (state != GAMESTATE_PLAY) break;
                if (index == kLiftStage) LiftScriptFrame(keys, playFrame++);
                else ScriptFrame(keys, playFrame++);
                if (playFrame == kPlayFrames) {
                    keys.ReleaseAll();
                    keys.Taps({VK_SPACE, VK_F1});   // saved from the pause menu: no step after it
                    phase = 3;
                }
                break;
            case 3:   // leave for the title
                if (InPauseMenu() && keys.Idle()) keys.Taps({VK_UP, VK_UP, 'Z'}), phase = 4;
                break;
            case 4:   // the replay row
                if (TitleMenu() && keys.Idle()) {
                    run.replaying = true;
                    keys.Taps({VK_DOWN, 'Z'});
                    phase = 5;
                }
                break;
            case 10:   // after a clear, back to the title from the mode menu
                if (ModeMenu() && keys.Idle()) keys.Taps({VK_DOWN, VK_DOWN, 'Z'});
                if (TitleMenu()) phase = 4;
                break;
            case 5:   // the playback, until its input is used up or it starts over
                if (state == GAMESTATE_MESSAGE && keys.Idle()) keys.Tap('Z');
                if (state == GAMESTATE_CLEAR && g_lpGameScene->m_nCounter >= CLEAR_ACCEPT_FRAMES && keys.Idle()) {
                    replayCleared = true;
                    keys.Tap('Z');
                }
                if (state == GAMESTATE_FADEOUT && g_nNextScene == SCENE_GAME) run.collecting = false;
                if (!run.collecting) phase = 6;
                break;
            case 6:   // it starts over; leave
                if (state == GAMESTATE_PLAY && keys.Idle()) keys.Taps({VK_SPACE}), phase = 7;
                break;
            case 7:
                if (InPauseMenu() && keys.Idle()) keys.Taps({VK_UP, 'Z'}), phase = 8;
                break;
            case 8:
                if (TitleMenu() && keys.Idle()) keys.Tap(VK_ESCAPE), phase = 9;
                break;
            }
        },
        // The longest clear with its playback takes about 3000 frames; every millisecond a stage
        // load waits for its reader calls the frame hook as well.
        8000);
    SetGameStepObserver(nullptr, nullptr);
    EXPECT_EQ(0, rc);
    ASSERT_NE(11, phase) << stage << ": the clear script ended or the player died at its frame " << player.m_nNext;
    ASSERT_EQ(9, phase) << stage;
    if (clear) {
        EXPECT_TRUE(cleared) << stage;
        EXPECT_TRUE(replayCleared) << stage << ": the playback reaches the clear as well";
    }
    ASSERT_TRUE(FileExists("user_data/rpl3/check.rpl3k450"));
    ASSERT_FALSE(run.live.empty());
    ASSERT_EQ(run.live.size(), run.replayed.size()) << stage;
    for (size_t i = 0; i < run.live.size(); ++i)
        ASSERT_EQ(run.live[i], run.replayed[i]) << stage << ": the playback drifts at step " << i;
    // The mixed runs cover shots in flight: the player's, its sword, and the characters'.
    if (!clear && !kNoShotStages.count(stage)) {
        EXPECT_TRUE(run.playerShot) << stage;
        EXPECT_TRUE(run.sword) << stage;
    }
    if (!clear && kFiringStages.count(stage)) EXPECT_TRUE(run.characterShot) << stage;
    if (!clear && index == kLiftStage) {
        EXPECT_GT(run.rideSteps, 60 * g_StageHeader.m_nSteps) << "the run rides the lift for a second";
        EXPECT_GT(run.contactSteps, 0) << "the run meets a character";
    }

    if (const char* dir = getenv("GAME_REPLAY_HASH_DIR")) {
        char name[64];
        snprintf(name, sizeof name, "/stage%02d%s.txt", index, clear ? "-clear" : "");
        FILE* f = fopen((std::string(dir) + name).c_str(), "w");
        ASSERT_NE(nullptr, f);
        for (uint64_t h : run.live) fprintf(f, "%016" PRIx64 "\n", h);
        fclose(f);
    }
}

}  // namespace

TEST_P(ReplayCheck, PlaybackHashesAsTheRecordedRun) { CheckReplay(GetParam(), false); }

TEST_P(ReplayCheck, ClearedRunPlaysBackToTheClear) {
    if (!FindClearScript(kStages[GetParam()])) GTEST_SKIP() << "no clear script for this stage yet";
    CheckReplay(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(BuiltInStages, ReplayCheck, testing::Range(0, kStageCount));

TEST(ReplayCheckList, NamesEveryBuiltInStage) {
    std::set<std::string> listed, found;
    for (const char* s : kStages) listed.insert(Utf8(std::string(s) + ".stg3k450"));
    for (const auto& e : fs::directory_iterator(fs::path(GAME_DIR_PATH) / "data")) {
        const std::string name = e.path().filename().string();
        if (name.size() > 9 && name.compare(name.size() - 9, 9, ".stg3k450") == 0) found.insert(name);
    }
    EXPECT_EQ(listed, found);
}
