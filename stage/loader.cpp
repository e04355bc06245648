// The stage loader thread and the error boxes the stage code asks for from it.
#include "stage/loader.h"
#include "stage/records.h"
#include "stage/stage_file.h"
#include "scenes/replay.h"
#include "platform/p_file.h"
#include "shell/app.h"
#include "shell/bitmap_list.h"
#include "shell/scene_manager.h"
#include "graphics/dd.h"
#include "shell/trace.h"
#include "platform/p_dialog.h"
#include "platform/p_system.h"
#include "platform/p_test.h"
#include "platform/p_window.h"
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

StageLoader g_StageLoader;

// The records of one load while the worker reads into them. Two owners, the waiting thread and
// the worker; the last one to let go frees it.
struct StageLoadJob {
    StageHeader m_Header;
    StageCells m_Grid, m_Palette, m_Undo;
    PenNames m_szNames[3];
    Replay m_Replay;
    bool m_bReplay;
    bool m_bEditor;
    char m_szPath[260];
    StageReadProc m_lpfnRead;
    int m_nResult = 0;
    std::atomic<int> m_bDone{0};
    std::atomic<int> m_bClosing{0};
    std::atomic<int> m_nOwners{2};

    void Release() {
        if (m_nOwners.fetch_sub(1) == 1) {
            FreeItemMessages(m_Grid, true);
            FreeItemMessages(m_Palette, true);
            FreeItemMessages(m_Undo, true);
            delete this;
        }
    }
};

StageLoader::~StageLoader() {
    m_Thread.Stop();
    if (m_lpJob && m_lpJob->m_bDone.load()) {
        m_lpJob->Release();
        m_lpJob = nullptr;
    }
}

int StageLoader::IsBusy() const { return m_lpJob && !m_lpJob->m_bDone.load(); }

// ---- boxes asked for by the loader thread ----
// The worker leaves its text here and waits; the UI thread's wait loop shows it.
namespace {
enum { BOX_NONE = 0, BOX_ASKED = 1, BOX_SHOWING = 2, BOX_DONE = 3 };
thread_local bool t_bLoaderThread = false;
thread_local StageLoadJob* t_lpJob = nullptr;
std::mutex s_BoxLock;
std::atomic<int> s_nBoxState{BOX_NONE};
char s_szBoxText[1024];
int s_nBoxResult;

StageReadProc s_lpfnReader = nullptr;

// Shows a box a worker asked for; the time it was open in ms, 0 when there was none.
uint32_t ShowAskedBox() {
    int asked = BOX_ASKED;
    if (!s_nBoxState.compare_exchange_strong(asked, BOX_SHOWING)) return 0;
    char text[sizeof s_szBoxText];
    {
        std::lock_guard<std::mutex> g(s_BoxLock);
        memcpy(text, s_szBoxText, sizeof text);
    }
    uint32_t t0 = PSys_TimeMs();
    s_nBoxResult = ErrMesBox(text);
    uint32_t open = PSys_TimeMs() - t0;
    s_nBoxState.store(BOX_DONE);
    return open;
}
}  // namespace

int StageErrMesBox(const char* text) {
    if (!t_bLoaderThread) return ErrMesBox(text);
    {
        std::lock_guard<std::mutex> g(s_BoxLock);
        snprintf(s_szBoxText, sizeof s_szBoxText, "%s", text);
    }
    s_nBoxState.store(BOX_ASKED);
    for (;;) {
        int state = s_nBoxState.load();
        if (state == BOX_DONE) break;
        // WorkerThread::Stop posts a quit message: nobody will show the box any more.
        PMsg m;
        if (state == BOX_ASKED && PMsg_PeekThread(&m) && m.message == WM_QUIT) {
            int asked = BOX_ASKED;
            if (s_nBoxState.compare_exchange_strong(asked, BOX_NONE)) {
                TraceLog(text);
                return IDOK;
            }
        }
        PSys_Sleep(1);
    }
    int result = s_nBoxResult;
    s_nBoxState.store(BOX_NONE);
    return result;
}

int StageErrMesBoxF(const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return StageErrMesBox(buf);
}

// A memory failure of the reader closes the program: the waiting thread must not say more.
static void CloseForMemory(const char* text) {
    if (t_lpJob) t_lpJob->m_bClosing.store(1);
    StageErrMesBox(text);
    PMsg_Post(g_hWndMain, WM_CLOSE, 0, 0);
}

void StageMemErrMesBox(void) { CloseForMemory("メモリが不足しています！"); }

void StageReadFailedForMemory(void) { CloseForMemory("メモリ不足により、ファイルの読み込みに失敗しました！"); }

// ---- the loader ----

void SetStageLoaderReader(StageReadProc proc) { s_lpfnReader = proc; }

void StageLoaderThreadProc(void) {
    t_bLoaderThread = true;
    // The job stays the loader's current one until this thread has ended.
    StageLoadJob* job = g_StageLoader.m_lpJob;
    t_lpJob = job;
    job->m_nResult = job->m_lpfnRead(&job->m_Header, job->m_Grid, job->m_Palette, job->m_szNames[0],
                                     job->m_szNames[1], job->m_szNames[2], job->m_bReplay ? &job->m_Replay : nullptr,
                                     job->m_szPath, job->m_Undo, job->m_bEditor);
    t_lpJob = nullptr;
    job->m_bDone.store(1);
    job->Release();
}

// The drawing layer's part of the notice: a cleared screen with "^ﾛｰﾄﾞ@ﾁｭｳ" in a framed window
// at (208, 224), 224 x 32, presented once.
// The editor's "loading" window over a cleared screen, shown once before the worker starts.
void ShowStageLoadingNotice(void) {
    DDFillRectPal(&g_BackBuffer, 0, 0, 640, 480, 16);
    DDDrawWindowText(&g_BackBuffer, 208, 224, 224, 32, &g_SD[27], 1, 31, &g_SD[2], 32, 32, "^ﾛｰﾄﾞ@ﾁｭｳ", 0);
    g_SceneManager.Present();
}

namespace {
// The caller's records go to the job before the worker starts and come back after it ended;
// the grids and the replay's words move with their storage.
void GiveToJob(StageLoader& l, StageLoadJob* job) {
    job->m_Header = *l.m_lpHeader;
    l.m_lpGrid->swap(job->m_Grid);
    l.m_lpPalette->swap(job->m_Palette);
    l.m_lpUndo->swap(job->m_Undo);
    memcpy(job->m_szNames[0], l.m_lpBlockNames, sizeof(PenNames));
    memcpy(job->m_szNames[1], l.m_lpCharacterNames, sizeof(PenNames));
    memcpy(job->m_szNames[2], l.m_lpItemNames, sizeof(PenNames));
    if (l.m_lpReplay) l.m_lpReplay->m_Input.swap(job->m_Replay.m_Input);
}

void TakeFromJob(StageLoader& l, StageLoadJob* job) {
    *l.m_lpHeader = job->m_Header;
    l.m_lpGrid->swap(job->m_Grid);
    l.m_lpPalette->swap(job->m_Palette);
    l.m_lpUndo->swap(job->m_Undo);
    memcpy(l.m_lpBlockNames, job->m_szNames[0], sizeof(PenNames));
    memcpy(l.m_lpCharacterNames, job->m_szNames[1], sizeof(PenNames));
    memcpy(l.m_lpItemNames, job->m_szNames[2], sizeof(PenNames));
    if (l.m_lpReplay) l.m_lpReplay->m_Input.swap(job->m_Replay.m_Input);
}
}  // namespace

int StageLoader::Load(StageHeader* header, StageCells& grid, StageCells& palette, PenNames blockNames,
                      PenNames characterNames, PenNames itemNames, Replay* replay, const char* path,
                      StageCells& undo, bool editor) {
    m_bTimedOut = 0;
    m_bClosing = 0;
    if (IsBusy()) return 0;
    m_Thread.Close();
    if (m_lpJob) {
        m_lpJob->Release();
        m_lpJob = nullptr;
    }
    // A folder, a FIFO or a device is no stage: the worker would wait on it for ever.
    if (strlen(path) >= sizeof m_szPath || !PFile_IsRegularFile(path)) return 0;
    m_lpHeader = header;
    m_lpGrid = &grid;
    m_lpPalette = &palette;
    m_lpBlockNames = blockNames;
    m_lpCharacterNames = characterNames;
    m_lpItemNames = itemNames;
    m_lpReplay = replay;
    snprintf(m_szPath, sizeof m_szPath, "%s", path);
    m_lpUndo = &undo;
    m_bEditor = editor;
    m_nResult = 0;
    StageLoadJob* job = new (std::nothrow) StageLoadJob;
    if (!job) return 0;
    job->m_bReplay = replay != nullptr;
    job->m_bEditor = editor;
    memcpy(job->m_szPath, m_szPath, sizeof m_szPath);
    job->m_lpfnRead = s_lpfnReader ? s_lpfnReader : ReadStageFile;
    // The worker never touches the display: the notice comes first.
    if (editor) ShowStageLoadingNotice();
    GiveToJob(*this, job);
    m_lpJob = job;
    if (!m_Thread.Start(StageLoaderThreadProc)) {
        TakeFromJob(*this, job);
        m_lpJob = nullptr;
        job->m_nOwners.store(1);
        job->Release();
        return 0;
    }
    uint32_t start = PSys_TimeMs();
    bool quit = false;
    for (;;) {
        // A WM_CLOSE dispatched below runs WorkerThread::Stop, which waits and closes the handle.
        if (!m_Thread.m_hThread || m_Thread.IsFinished()) break;
        PMsg msg;
        if (PMsg_Peek(&msg, 1)) {
            if (msg.message == WM_QUIT) {
                PMsg_PostQuit((int)msg.wParam);
                // The program is ending: wait for the reader before anything is torn down.
                m_Thread.Stop();
                quit = true;
                break;
            }
            PMsg_Translate(&msg);
            PMsg_Dispatch(&msg);
            continue;
        }
        start += ShowAskedBox();
        if ((PSys_TimeMs() - start) / 1000 >= STAGE_LOAD_LIMIT_MS / 1000) {
            ErrMesBoxF("メモリ不足により、ファイルの読み込みに失敗しました！");
            PMsg_Post(g_hWndMain, WM_CLOSE, 0, 0);
            m_bTimedOut = 1;
            m_bClosing = 1;
            return 0;   // the worker keeps its job; the caller's grids stay empty
        }
        PTest_CallFrameHook();
        PSys_Sleep(1);
    }
    if (!job->m_bDone.load()) {
        // Let go by a stop that gave up waiting: the job stays with the worker.
        m_bClosing = 1;
        return 0;
    }
    m_Thread.Close();
    TakeFromJob(*this, job);
    m_nResult = job->m_nResult;
    m_bClosing = job->m_bClosing.load();
    m_lpJob = nullptr;
    job->Release();
    return !quit && m_nResult != 0;
}

// Tries one candidate; 1 loaded, 0 not there or not loaded, -1 the load ran out of time.
static int TryCandidate(const char* candidate) {
    if (!PFile_Exists(candidate)) return 0;
    if (g_StageLoader.Load(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames,
                           g_szItemNames, nullptr, candidate, g_UndoCells, false))
        return 1;
    return g_StageLoader.m_bClosing ? -1 : 0;
}

int LoadStageByBaseName(const char* name) {
    char base[260];
    char candidate[272];
    ChangeStageExtension(base, sizeof base, name, "stg3k");
    for (int n = 999; n >= 0; --n) {
        snprintf(candidate, sizeof candidate, "%s%d%d%d", base, n / 100, n / 10 % 10, n % 10);
        int r = TryCandidate(candidate);
        if (r) return r > 0;
    }
    ChangeStageExtension(base, sizeof base, name, "");
    for (int n = 299; n >= 0; --n) {
        snprintf(candidate, sizeof candidate, "%sstg3_%d%d%d", base, n / 100, n / 10 % 10, n % 10);
        int r = TryCandidate(candidate);
        if (r) return r > 0;
    }
    return 0;
}
