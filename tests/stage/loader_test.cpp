// The stage loader thread: a real file, a refused file, the time limit, Esc during a load, and
// the search for the newest file of a stage.
#include "stage_fixture.h"
#include "stage/loader.h"
#include "shell/app.h"
#include "platform/p_dialog.h"
#include "platform/p_input.h"
#include "platform/p_system.h"
#include "platform/p_test.h"
#include "platform/p_window.h"
#include <atomic>
#include <cstring>

using namespace stagetest;

namespace {

int LoadGlobal(const char* path, bool editor = false) {
    return g_StageLoader.Load(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames,
                              g_szItemNames, nullptr, path, g_UndoCells, editor);
}

std::atomic<bool> s_bRelease{false};
std::atomic<bool> s_bReaderSawQuit{false};
std::atomic<bool> s_bReaderDone{false};

// A reader that holds on until the test lets it go.
int HeldReader(StageHeader* h, StageCells& g, StageCells& p, PenNames b, PenNames c, PenNames i, Replay* r,
               const char* path, StageCells& u, bool e) {
    while (!s_bRelease.load()) PSys_Sleep(1);
    return ReadStageFile(h, g, p, b, c, i, r, path, u, e);
}

// A reader that runs until WorkerThread::Stop asks its thread to quit.
int ReaderUntilQuit(StageHeader* h, StageCells& g, StageCells& p, PenNames b, PenNames c, PenNames i, Replay* r,
                    const char* path, StageCells& u, bool e) {
    PMsg m;
    for (;;) {
        if (PMsg_PeekThread(&m) && m.message == WM_QUIT) break;
        PSys_Sleep(1);
    }
    s_bReaderSawQuit = true;
    int ok = ReadStageFile(h, g, p, b, c, i, r, path, u, e);
    s_bReaderDone = true;
    return ok;
}

}  // namespace

TEST(Loader, ReadsARealFileOnItsThread) {
    NewDefaultStage();
    SetStageMemoryProbe([]() -> unsigned { return 0xFFFFFFFFu; });
    SetStageWidth(&g_StageHeader, g_StageCells, 64, &g_UndoCells);
    Cell(50, 4).m_Block.m_nGraphic = 8;
    ASSERT_TRUE(WriteGlobalStage("user_data\\a.stg3k450"));
    NewStage(&g_StageHeader, g_StageCells, g_UndoCells);
    EXPECT_EQ(LoadGlobal("user_data\\a.stg3k450", true), 1);
    EXPECT_EQ(g_StageHeader.m_nWidth, 64);
    EXPECT_EQ(Cell(50, 4).m_Block.m_nGraphic, 8);
    EXPECT_EQ(g_UndoCells.size(), g_StageCells.size());
    EXPECT_EQ(g_StageLoader.m_Thread.m_hThread, nullptr);
    EXPECT_EQ(g_StageLoader.m_bTimedOut, 0);

    // A refused file and a missing one fail without the time limit.
    harness::WriteFile("user_data/bad.stg3k450", "450");
    EXPECT_EQ(LoadGlobal("user_data\\bad.stg3k450"), 0);
    EXPECT_EQ(LoadGlobal("user_data\\none.stg3k450"), 0);
    EXPECT_EQ(g_StageLoader.m_bTimedOut, 0);
    EXPECT_EQ(g_StageHeader.m_nWidth, 64);
    EXPECT_EQ(PDlg_RecordCount(), 0);
}

TEST(Loader, GivesUpAfterTenSecondsAndTellsATimeOutApart) {
    NewDefaultStage();
    ASSERT_TRUE(WriteGlobalStage("user_data\\a.stg3k450"));
    SetStageLoaderReader(HeldReader);
    uint32_t start = PSys_TimeMs();
    EXPECT_EQ(LoadGlobal("user_data\\a.stg3k450"), 0);
    EXPECT_GE(PSys_TimeMs() - start, STAGE_LOAD_LIMIT_MS);
    EXPECT_EQ(g_StageLoader.m_bTimedOut, 1);
    ASSERT_EQ(PDlg_RecordCount(), 1);
    EXPECT_EQ(PDlg_Record(0)->text, "メモリ不足により、ファイルの読み込みに失敗しました！");
    // No second load while the first worker still owns the records.
    EXPECT_EQ(LoadGlobal("user_data\\a.stg3k450"), 0);
    s_bRelease = true;
    g_StageLoader.m_Thread.Stop();
    SetStageLoaderReader(nullptr);
    EXPECT_EQ(LoadGlobal("user_data\\a.stg3k450"), 1);
}

TEST(Loader, BoxesOfTheWorkerAreShownByTheWaitingThreadWithTheClockStill) {
    NewDefaultStage();
    SetStageLoaderReader([](StageHeader*, StageCells&, StageCells&, PenNames, PenNames, PenNames, Replay*,
                            const char*, StageCells&, bool) {
        StageErrMesBox("from the worker");
        return 1;
    });
    PDlg_ScriptBox(IDOK);
    EXPECT_EQ(LoadGlobal("user_data\\a.stg3k450"), 1);
    ASSERT_EQ(PDlg_RecordCount(), 1);
    EXPECT_EQ(PDlg_Record(0)->text, "from the worker");
    SetStageLoaderReader(nullptr);
}

TEST(Loader, EscDuringALoadWaitsForTheReaderAndCloses) {
    NewDefaultStage();
    ASSERT_TRUE(WriteGlobalStage("user_data\\a.stg3k450"));
    ASSERT_TRUE(PWin_Init());
    g_hWndMain = g_hWnd = PWin_Create("Game", 640, 480, WndProc);
    ASSERT_NE(g_hWnd, nullptr);
    PWin_Show(g_hWnd, 1);
    static int s_nTurns;
    s_nTurns = 0;
    PTest_SetFrameHook([](void*) { if (++s_nTurns == 3) PTest_PushKey(VK_ESCAPE, 1); }, nullptr);
    SetStageLoaderReader(ReaderUntilQuit);
    int ok = LoadGlobal("user_data\\a.stg3k450");
    PTest_SetFrameHook(nullptr, nullptr);
    SetStageLoaderReader(nullptr);
    EXPECT_TRUE(s_bReaderSawQuit);
    EXPECT_TRUE(s_bReaderDone);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(g_hWnd, nullptr);   // destroyed only after the reader returned
    EXPECT_EQ(g_StageLoader.m_bTimedOut, 0);
    PMsg m;
    bool quit = false;
    while (PMsg_Peek(&m, 1)) quit = quit || m.message == WM_QUIT;
    EXPECT_TRUE(quit);
    PWin_Quit();
}

TEST(Loader, BaseNamePicksTheNewestCurrentFileThenAnOlderOne) {
    NewDefaultStage();
    SetStageMemoryProbe([]() -> unsigned { return 0xFFFFFFFFu; });
    ASSERT_TRUE(WriteGlobalStage("user_data\\cave-2.stg3k449"));
    SetStageWidth(&g_StageHeader, g_StageCells, 128, &g_UndoCells);
    ASSERT_TRUE(WriteGlobalStage("user_data\\cave-2.stg3k450"));
    NewStage(&g_StageHeader, g_StageCells, g_UndoCells);
    EXPECT_EQ(LoadStageByBaseName("user_data\\cave-2.stg3k"), 1);
    EXPECT_EQ(g_StageHeader.m_nWidth, 128);
    EXPECT_EQ(LoadStageByBaseName("user_data\\nothing.stg3k"), 0);
}
