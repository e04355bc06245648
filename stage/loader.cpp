// The stage loader thread and the error boxes the stage code asks for from it.
#include "stage/loader.h"
#include "stage/records.h"
#include "stage/stage_file.h"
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
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

StageLoader g_StageLoader;

StageLoader::~StageLoader() { m_Thread.Stop(); }

// ---- boxes asked for by the loader thread ----
// The worker leaves its text here and waits; the UI thread's wait loop shows it.
namespace {
enum { BOX_NONE = 0, BOX_ASKED = 1, BOX_SHOWING = 2, BOX_DONE = 3 };
thread_local bool t_bLoaderThread = false;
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

void StageMemErrMesBox(void) {
    StageErrMesBox("メモリが不足しています！");
    PMsg_Post(g_hWndMain, WM_CLOSE, 0, 0);
}

// ---- the loader ----

void SetStageLoaderReader(StageReadProc proc) { s_lpfnReader = proc; }

void StageLoaderThreadProc(void) {
    t_bLoaderThread = true;
    StageLoader& l = g_StageLoader;
    StageReadProc read = s_lpfnReader ? s_lpfnReader : ReadStageFile;
    l.m_nResult = read(l.m_lpHeader, *l.m_lpGrid, *l.m_lpPalette, l.m_lpBlockNames, l.m_lpCharacterNames,
                       l.m_lpItemNames, l.m_lpReplay, l.m_szPath, *l.m_lpUndo, l.m_bEditor);
    l.m_bRunning.store(0);
}

// The drawing layer's part of the notice: a cleared screen with "^ﾛｰﾄﾞ@ﾁｭｳ" in a framed window
// at (208, 224), 224 x 32, presented once.
// The editor's "loading" window over a cleared screen, shown once before the worker starts.
void ShowStageLoadingNotice(void) {
    DDFillRectPal(&g_BackBuffer, 0, 0, 640, 480, 16);
    DDDrawWindowText(&g_BackBuffer, 208, 224, 224, 32, &g_SD[27], 1, 31, &g_SD[2], 32, 32, "^ﾛｰﾄﾞ@ﾁｭｳ", 0);
    g_SceneManager.Present();
}

int StageLoader::Load(StageHeader* header, StageCells& grid, StageCells& palette, PenNames blockNames,
                      PenNames characterNames, PenNames itemNames, Replay* replay, const char* path,
                      StageCells& undo, bool editor) {
    m_bTimedOut = 0;
    if (m_bRunning.load()) return 0;
    m_Thread.Close();
    if (strlen(path) >= sizeof m_szPath) return 0;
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
    // The worker never touches the display: the notice comes first.
    if (editor) ShowStageLoadingNotice();
    m_bRunning.store(1);
    if (!m_Thread.Start(StageLoaderThreadProc)) {
        m_bRunning.store(0);
        return 0;
    }
    uint32_t start = PSys_TimeMs();
    for (;;) {
        // A WM_CLOSE dispatched below runs WorkerThread::Stop, which waits and closes the handle.
        if (!m_Thread.m_hThread || m_Thread.IsFinished()) break;
        PMsg msg;
        if (PMsg_Peek(&msg, 1)) {
            if (msg.message == WM_QUIT) {
                PMsg_PostQuit((int)msg.wParam);
                // The program is ending: the stage records must not be freed under the reader.
                m_Thread.Stop();
                return 0;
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
            return 0;
        }
        PTest_CallFrameHook();
        PSys_Sleep(1);
    }
    if (m_bRunning.load()) return 0;   // let go by a stop that gave up waiting
    m_Thread.Close();
    return m_nResult != 0;
}

// Tries one candidate; 1 loaded, 0 not there or not loaded, -1 the load ran out of time.
static int TryCandidate(const char* candidate) {
    if (!PFile_Exists(candidate) || PFile_IsDirectory(candidate)) return 0;
    if (g_StageLoader.Load(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames,
                           g_szItemNames, nullptr, candidate, g_UndoCells, false))
        return 1;
    return g_StageLoader.m_bTimedOut ? -1 : 0;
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
