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
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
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
    Cell(4, 4).m_Item.m_nGraphic = 3;
    SetItemMessage(&Cell(4, 4).m_Item, "text");
    ASSERT_TRUE(WriteGlobalStage("user_data\\a.stg3k450"));
    SetStageLoaderReader(HeldReader);
    uint32_t start = PSys_TimeMs();
    EXPECT_EQ(LoadGlobal("user_data\\a.stg3k450"), 0);
    EXPECT_GE(PSys_TimeMs() - start, STAGE_LOAD_LIMIT_MS);
    EXPECT_EQ(g_StageLoader.m_bTimedOut, 1);
    EXPECT_EQ(g_StageLoader.m_bClosing, 1);
    ASSERT_EQ(PDlg_RecordCount(), 1);
    EXPECT_EQ(PDlg_Record(0)->text, "メモリ不足により、ファイルの読み込みに失敗しました！");
    // No second load while the first worker still owns the records.
    EXPECT_EQ(LoadGlobal("user_data\\a.stg3k450"), 0);
    // The program shuts down around the worker it let go: what it frees is not what the worker
    // reads into, and the worker's records go with it.
    EXPECT_TRUE(g_StageCells.empty());
    ReleaseStageGrids();
    ReleasePaletteCells();
    s_bRelease = true;
    g_StageLoader.m_Thread.Stop();
    for (int i = 0; i < 5000 && g_StageLoader.IsBusy(); ++i) PSys_Sleep(1);
    EXPECT_FALSE(g_StageLoader.IsBusy());
    EXPECT_TRUE(g_StageCells.empty());
    // The next load collects the job of the one let go.
    SetStageLoaderReader(nullptr);
    EXPECT_EQ(LoadGlobal("user_data\\a.stg3k450"), 1);
    EXPECT_STREQ(GetItemMessage(&Cell(4, 4).m_Item), "text");
    EXPECT_EQ(GetMessageCount(), 1u);
}

// Only a regular file reaches the worker; anything else fails at once and changes nothing.
TEST(Loader, RefusesWhatIsNoRegularFileBeforeTheWorkerStarts) {
    NewDefaultStage();
    ASSERT_TRUE(WriteGlobalStage("user_data\\a.stg3k450"));
    ASSERT_EQ(mkfifo("user_data/pipe.stg3k450", 0600), 0);
    std::filesystem::create_directories("user_data/folder.stg3k450");
    harness::WriteFile("user_data/caf?.stg3k450", Bytes("user_data/a.stg3k450"));
    ASSERT_EQ(symlink("a.stg3k450", "user_data/link.stg3k450"), 0);
    static std::atomic<int> s_nStarted;
    s_nStarted = 0;
    SetStageLoaderReader([](StageHeader* h, StageCells& g, StageCells& p, PenNames b, PenNames c, PenNames i,
                            Replay* r, const char* path, StageCells& u, bool e) {
        ++s_nStarted;
        return ReadStageFile(h, g, p, b, c, i, r, path, u, e);
    });
    struct Case { const char* path; int ok; } cases[] = {
        {"user_data\\pipe.stg3k450", 0}, {"user_data\\folder.stg3k450", 0}, {"user_data\\none.stg3k450", 0},
        {"user_data\\caf\x82.stg3k450", 0},   // no character of Shift-JIS: never "caf?"
        {"user_data\\link.stg3k450", 1},
    };
    for (const Case& c : cases) {
        s_nStarted = 0;
        NewStage(&g_StageHeader, g_StageCells, g_UndoCells);
        uint32_t start = PSys_TimeMs();
        EXPECT_EQ(LoadGlobal(c.path), c.ok) << c.path;
        EXPECT_EQ(s_nStarted.load(), c.ok) << c.path;
        EXPECT_LT(PSys_TimeMs() - start, 1000u) << c.path;
        EXPECT_EQ(g_StageLoader.m_bClosing, 0) << c.path;
        EXPECT_EQ(g_StageCells.size(), 480u) << c.path;
        // The readers refuse them the same way when called on their own.
        if (!c.ok) {
            EXPECT_FALSE(ReadGlobalStage(c.path)) << c.path;
        }
    }
    SetStageLoaderReader(nullptr);
    EXPECT_FALSE(ReadPaletteFile(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames,
                                 "user_data\\pipe.stg3k450"));
}

// A reader held up on the real clock (a slow disk, a loaded machine) takes no time on the
// virtual one: the wait neither runs into the limit nor turns many times.
TEST(Loader, AReadThatTakesRealTimeTakesNoVirtualTime) {
    NewDefaultStage();
    ASSERT_TRUE(WriteGlobalStage("user_data\\a.stg3k450"));
    SetStageLoaderReader([](StageHeader* h, StageCells& g, StageCells& p, PenNames b, PenNames c, PenNames i,
                            Replay* r, const char* path, StageCells& u, bool e) {
        usleep(300000);
        return ReadStageFile(h, g, p, b, c, i, r, path, u, e);
    });
    static int s_nTurns;
    s_nTurns = 0;
    PTest_SetFrameHook([](void*) { ++s_nTurns; }, nullptr);
    uint32_t start = PSys_TimeMs();
    EXPECT_EQ(LoadGlobal("user_data\\a.stg3k450"), 1);
    PTest_SetFrameHook(nullptr, nullptr);
    SetStageLoaderReader(nullptr);
    EXPECT_LT(PSys_TimeMs() - start, 10u);
    EXPECT_LT(s_nTurns, 10);
    EXPECT_EQ(g_StageLoader.m_bTimedOut, 0);
}

TEST(Loader, BoxesOfTheWorkerAreShownByTheWaitingThreadWithTheClockStill) {
    NewDefaultStage();
    harness::WriteFile("user_data/a.stg3k450", "450");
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
