// The real program, headless, with scripted keys: a built-in world's first attempt from the fade
// to play and the pause menu, and a user stage played through jumps, a retry, three lost
// attempts by the time limit and the game over back to the title.
#include "tests/game/game_driver.h"
#include "scenes/play_globals.h"
#include "shell/input.h"
#include "sound/ds.h"
#include "platform/p_filedialog.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace harness;
using namespace gametest;

namespace {
const std::string kDecide = "SE " + std::to_string(SE_DECIDE);
const std::string kCancel = "SE " + std::to_string(SE_CANCEL);
const std::string kCount = "SE " + std::to_string(SE_COUNT);
const std::string kScream = "SE " + std::to_string(SE_SCREAM);

// Pixels of a screen rectangle that differ between two pictures.
int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int x, int y, int w, int h) {
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) n += a[(size_t)j * 640 + i] != b[(size_t)j * 640 + i];
    return n;
}
}

TEST(Play, WorldTimelineLivesBannerAndPauseMenu) {
    EnterGameDir();
    WriteWindowedSystemIni();
    PTest_SetNotes(1);
    Keys keys;
    std::map<int, int> framesInState;
    int phase = 0, playFrames = 0, pauseRowsSeen = 0;
    std::vector<uint32_t> withBanner, withoutBanner;
    double cameraWithBanner = -1, cameraWithout = -2;
    std::vector<int> cursorRows;
    int notesAtContinue = 0;
    int rc = RunGame(
        [&](int) {
            keys.Pump();
            const int state = GameState();
            if (state >= 0) ++framesInState[state];
            if (!keys.Idle()) return;
            switch (phase) {
            case 0:
                if (TitleMenu()) keys.Tap('Z'), phase = 1;
                break;
            case 1:
                if (ModeMenu()) keys.Tap('Z'), phase = 2;
                break;
            case 2:   // playing, nothing pressed
                if (state != GAMESTATE_PLAY) break;
                ++playFrames;
                if (playFrames == 1) EXPECT_EQ(2, g_nLives) << "3 starting lives show 2";
                if (playFrames == 10) {
                    withBanner = Screen();
                    cameraWithBanner = g_lpGameScene->m_ScrollX.m_dPos + g_lpGameScene->m_ScrollY.m_dPos;
                }
                if (playFrames == 60) {
                    withoutBanner = Screen();
                    cameraWithout = g_lpGameScene->m_ScrollX.m_dPos + g_lpGameScene->m_ScrollY.m_dPos;
                    keys.Tap(VK_SPACE);
                    phase = 3;
                }
                break;
            case 3:   // the pause menu of a world: two rows, the cursor on the last
                if (!InPauseMenu()) break;
                cursorRows.push_back(g_Cursor.m_nY);
                if (++pauseRowsSeen < 3) {
                    keys.Tap(VK_UP);
                    break;
                }
                notesAtContinue = PTest_NoteCount();
                keys.Tap('X');   // button 2 continues
                phase = 4;
                break;
            case 4:
                if (state != GAMESTATE_PLAY) break;
                EXPECT_EQ(1, CountNotes(kCancel, notesAtContinue));
                keys.Taps({VK_SPACE, VK_UP, 'Z'});
                phase = 5;
                break;
            case 5:
                if (TitleMenu()) keys.Tap(VK_ESCAPE), phase = 6;
                break;
            }
        },
        3000);
    EXPECT_EQ(0, rc);
    EXPECT_EQ(6, phase);
    EXPECT_GT(framesInState[GAMESTATE_FADEIN], 0);
    EXPECT_LE(framesInState[GAMESTATE_FADEIN], 20);
    EXPECT_EQ(INTRO_FRAMES, framesInState[GAMESTATE_INTRO]);
    EXPECT_EQ((std::vector<int>{1, 0, 1}), cursorRows) << "the rows wrap";
    ASSERT_FALSE(withBanner.empty());
    ASSERT_FALSE(withoutBanner.empty());
    EXPECT_GT(Differing(withBanner, withoutBanner, 288, 224, 64, 32), 100) << "the start banner";
    EXPECT_EQ(cameraWithBanner, cameraWithout) << "the view stood still";
}

TEST(Play, UserStageJumpsRetryTimeLimitAndGameOver) {
    EnterGameDir();
    WriteWindowedSystemIni();
    WriteFlatStage("user_data\\stg3\\flat-1.stg3k450", 6, 4);
    PFileDlg_ScriptAnswer("flat-1.stg3k450", 0);
    PTest_SetNotes(1);
    Keys keys;
    int phase = 0, playFrames = 0, intros = 0, lastState = -2;
    double ground = 0, tapTop = 1e9, heldTop = 1e9;
    std::vector<int> livesAtIntro;
    int notesAtRetry = 0;
    int rc = RunGame(
        [&](int) {
            keys.Pump();
            const int state = GameState();
            if (state == GAMESTATE_INTRO && lastState != GAMESTATE_INTRO) {
                ++intros;
                livesAtIntro.push_back(g_nLives);
            }
            lastState = state;
            if (phase == 2 && state == GAMESTATE_PLAY) {
                ++playFrames;
                if (playFrames == 10) ground = g_Player.m_dY;
                if (playFrames > 20 && playFrames <= 90) tapTop = std::min(tapTop, g_Player.m_dY);
                if (playFrames > 100 && playFrames <= 190) heldTop = std::min(heldTop, g_Player.m_dY);
            }
            if (!keys.Idle()) return;
            switch (phase) {
            case 0:
                if (TitleMenu()) keys.Taps({VK_DOWN, VK_DOWN, 'Z'}), phase = 1;
                break;
            case 1:
                if (ModeMenu()) keys.Tap('Z'), phase = 2;
                break;
            case 2:   // a tap, then a held jump, then the pause menu
                if (state != GAMESTATE_PLAY) break;
                if (playFrames == 20) keys.Tap('Z');
                if (playFrames == 100) keys.Hold('Z');
                if (playFrames == 150) keys.Release('Z');
                if (playFrames == 200) keys.Tap(VK_SPACE), phase = 3;
                break;
            case 3:   // the edit mode's pause menu has three rows; retry is the second
                if (!InPauseMenu()) break;
                EXPECT_EQ(2, g_Cursor.m_nY);
                keys.Taps({VK_UP, 'Z'});
                notesAtRetry = PTest_NoteCount();
                phase = 4;
                break;
            case 4:   // the retry's card, then three attempts lost to the time limit
                if (state == GAMESTATE_GAMEOVER) {
                    keys.Tap('Z');
                    phase = 5;
                }
                break;
            case 5:
                if (TitleMenu()) keys.Tap(VK_ESCAPE), phase = 6;
                break;
            }
        },
        5000);
    EXPECT_EQ(0, rc);
    EXPECT_EQ(6, phase);
    const double tap = ground - tapTop, held = ground - heldTop;
    EXPECT_GT(held, 56) << "about 16 x 4 pixels";
    EXPECT_LT(held, 72);
    EXPECT_GT(tap, 0);
    EXPECT_LT(tap, held / 2);
    // The first card, the retry's card, and two cards after lost attempts; the retry restores the
    // attempt's lives, each lost attempt takes one, and the third one left none.
    EXPECT_EQ((std::vector<int>{2, 2, 1, 0}), livesAtIntro);
    EXPECT_EQ(4, intros);
    // Each attempt after the retry counts 5, 4, 3, 2, 1 and ends in a scream.
    std::vector<int> countsPerAttempt;
    int counts = 0;
    for (int i = notesAtRetry; i < PTest_NoteCount(); ++i) {
        if (kCount == PTest_NoteAt(i)) ++counts;
        if (kScream == PTest_NoteAt(i)) {
            countsPerAttempt.push_back(counts);
            counts = 0;
        }
    }
    EXPECT_EQ((std::vector<int>{5, 5, 5}), countsPerAttempt);
}
