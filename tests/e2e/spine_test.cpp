// The real program, started headless: start-up, the frame loop and shutdown.
#include "tests/harness/harness.h"
#include "shell/app.h"
#include "shell/scene_manager.h"
#include "graphics/dd.h"
#include "platform/p_dialog.h"
#include "platform/p_input.h"
#include "platform/p_mutex.h"
#include "platform/p_system.h"
#include <gtest/gtest.h>
#include <algorithm>

using namespace harness;

namespace {

bool HasBox(const std::string& captionAndText) {
    auto boxes = Boxes();
    return std::find(boxes.begin(), boxes.end(), captionAndText) != boxes.end();
}

// Presses Esc on the given frame.
FrameFn EscAt(int frame) {
    return [frame](int f) {
        if (f == frame) KeyDown(VK_ESCAPE);
    };
}

TEST(Spine, StartWithoutSystemIniShowsTheBoxAndRunsOn) {
    EnterGameDir();
    int frames = 0;
    int rc = RunGame([&](int f) {
        frames = f;
        if (f == 5) KeyDown(VK_ESCAPE);
    });
    EXPECT_EQ(0, rc);
    EXPECT_GE(frames, 5);
    EXPECT_TRUE(HasBox("エラー|System.ini の読み込みに失敗しました！"));
    std::string report = ReadFile("Report.txt");
    EXPECT_EQ(0u, report.find("App : ver 450\n"));
    EXPECT_NE(std::string::npos, report.find("System.ini の読み込みに失敗しました！\n"));
    EXPECT_NE(std::string::npos, report.find("Mode : Fullscreen\n"));
    EXPECT_NE(std::string::npos, report.find("Bpp : 8\n"));
}

TEST(Spine, SecondStartShowsTheBoxAndEndsAfterRewritingTheReport) {
    EnterGameDir();
    WriteFile("Report.txt", "old report\n");
    int exists = 0;
    int first = PMutex_Create("ゲーム", &exists);   // the instance that runs already
    ASSERT_GE(first, 0);
    ASSERT_EQ(0, exists);
    int frames = 0;
    int rc = RunGame([&](int f) { frames = f; });
    EXPECT_EQ(0, rc);
    EXPECT_EQ(0, frames);
    EXPECT_TRUE(HasBox("二重起動|既に起動しています"));
    EXPECT_EQ(0u, ReadFile("Report.txt").find("App : ver 450\n"));
    PMutex_Release(first);
}

TEST(Spine, EscEndsTheProgramThroughTheNormalShutdown) {
    EnterGameDir();
    WriteWindowedSystemIni();
    int rc = RunGame(EscAt(3));
    EXPECT_EQ(0, rc);
    EXPECT_TRUE(Boxes().empty());
    // AppRelease ran: scenes deleted, graphics released, window gone.
    EXPECT_EQ(nullptr, g_SceneManager.m_lpTitle);
    EXPECT_EQ(nullptr, g_lpGameScene);
    EXPECT_EQ(0, g_bDDInit);
    EXPECT_EQ(nullptr, g_hWnd);
    // The lock went with the program: a new holder gets it.
    int exists = 1;
    int h = PMutex_Create("ゲーム", &exists);
    EXPECT_EQ(0, exists);
    PMutex_Release(h);
}

TEST(Spine, CloseBoxEndsTheProgram) {
    EnterGameDir();
    WriteWindowedSystemIni();
    int frames = 0;
    int rc = RunGame([&](int f) {
        frames = f;
        if (f == 2) PressClose();
    });
    EXPECT_EQ(0, rc);
    EXPECT_LE(frames, 4);
}

// 60 frames a second whatever the back end and the display: vertical sync paces only a display
// that really shows at 60, and a pause of 3 seconds is followed by frames at that pace, not by
// a burst of the missed ones.
TEST(Spine, FramesRunAtSixtyOnEveryDisplayAndNoBurstFollowsAPause) {
    struct Case {
        const char* name;
        const char* ini;        // renderer, window, vertical sync
        unsigned reportedHz, realMilliHz;
    };
    const Case cases[] = {
        {"software window", "Direct3D=0\nWindow=1\nBpp=32\nVSync=0\n", 0, 0},
        {"software full screen", "Direct3D=0\nWindow=0\nBpp=32\nVSync=0\n", 0, 0},
        {"accelerated without vsync", "Direct3D=1\nWindow=1\nBpp=32\nVSync=0\n", 0, 0},
        {"vsync on 60 Hz", "Direct3D=1\nWindow=1\nBpp=32\nVSync=1\n", 60, 60000},
        {"vsync on 144 Hz", "Direct3D=1\nWindow=1\nBpp=32\nVSync=1\n", 144, 144000},
        {"vsync reported 60, shown 62.5", "Direct3D=1\nWindow=1\nBpp=32\nVSync=1\n", 60, 62500},
    };
    for (const Case& c : cases) {
        EnterGameDir();
        WriteFile("System.ini", std::string(c.ini) + "Reserve=0\nFPS=0\nActionOffsetMode=0\nMidiDevice=1\n");
        PTest_SetDisplay(c.reportedHz, c.realMilliHz);
        std::vector<uint32_t> at;
        RunGame([&](int f) {
            at.push_back(PSys_TimeMs());
            if (f == 200) PSys_AdvanceClock(3000);   // a dialog or a load
            if (f == 260) KeyDown(VK_ESCAPE);
        });
        PTest_SetDisplay(0, 0);
        ASSERT_GE(at.size(), 260u) << c.name;
        // 120 frames take two seconds, within a frame.
        const uint32_t span = at[149] - at[29];
        EXPECT_GE(span, 2000u - 17u) << c.name;
        EXPECT_LE(span, 2000u + 17u) << c.name;
        // After the pause: no two frames closer than a whole frame less a millisecond.
        for (int f = 201; f < 240; ++f) EXPECT_GE(at[f] - at[f - 1], 15u) << c.name << " frame " << f + 1;
    }
}

void WriteAskingSystemIni() {
    WriteFile("System.ini",
              "Direct3D=2\nWindow=1\nBpp=32\nVSync=0\nReserve=0\nFPS=0\nActionOffsetMode=0\nMidiDevice=1\n");
}

TEST(Spine, BootDialogStartWritesBootDat) {
    EnterGameDir();
    WriteAskingSystemIni();
    PDlg_ScriptDialog(PDLG_SETCHECK, 2006, 1, nullptr);   // DirectDraw
    PDlg_ScriptDialog(PDLG_SETCHECK, 2007, 1, nullptr);   // no dialog next time
    PDlg_ScriptDialog(PDLG_ESC, 0, 0, nullptr);           // Esc leaves the dialog open
    PDlg_ScriptDialog(PDLG_CLICK, 2002, 0, nullptr);
    PDlg_ScriptEndDialog();
    int frames = 0;
    int rc = RunGame([&](int f) {
        frames = f;
        if (f == 2) KeyDown(VK_ESCAPE);
    });
    EXPECT_EQ(0, rc);
    EXPECT_GE(frames, 2);
    const int32_t expected[2] = {0, 1};
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected), 8), ReadFile("user_data/Boot.dat"));
    ASSERT_GE(PDlg_RecordCount(), 1);
    EXPECT_EQ(2000, PDlg_Record(0)->dialogId);
    EXPECT_EQ(1, PDlg_Record(0)->result);
}

TEST(Spine, BootDialogQuitEndsTheProgram) {
    EnterGameDir();
    WriteAskingSystemIni();
    PDlg_ScriptDialog(PDLG_CLICK, 2003, 0, nullptr);
    PDlg_ScriptEndDialog();
    int frames = 0;
    int rc = RunGame([&](int f) { frames = f; });
    EXPECT_EQ(0, rc);
    EXPECT_EQ(0, frames);
    EXPECT_FALSE(FileExists("user_data/Boot.dat"));
    EXPECT_TRUE(Boxes().empty());
}

TEST(Spine, BootDatWithNoDialogSkipsTheDialog) {
    EnterGameDir();
    WriteAskingSystemIni();
    const int32_t boot[2] = {0, 1};
    WriteFile("user_data/Boot.dat", std::string(reinterpret_cast<const char*>(boot), 8));
    RunGame(EscAt(2));
    for (int i = 0; i < PDlg_RecordCount(); ++i) EXPECT_NE(2000, PDlg_Record(i)->dialogId);
}

TEST(Spine, RefusedWindowDepthShowsTheWindowModeBox) {
    EnterGameDir();
    WriteFile("System.ini", "Direct3D=0\nWindow=1\nBpp=16\nVSync=0\nReserve=0\nFPS=0\nA=0\nM=1\n");
    int frames = 0;
    EXPECT_EQ(1, RunGame([&](int f) { frames = f; }));
    EXPECT_EQ(0, frames);
    EXPECT_TRUE(HasBox("エラー|画面モードが不正です！\nウインドウモードではSystem.iniの設定と画面の色の設定を合わせて下さい！"));
    EXPECT_NE(std::string::npos, ReadFile("Report.txt").find("起動に失敗しました : 画面モード\n"));
}

}  // namespace

namespace {

// A process that ends in the middle of a scene (the display went away, say) still ends
// cleanly: the exit-time destructors release what the scene left.
TEST(SpineDeathTest, ExitDuringASceneEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            EnterGameDir();
            WriteWindowedSystemIni();
            RunGame([](int f) {
                if (f == 30) exit(3);
            });
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
