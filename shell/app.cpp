/*
 * Starts the program, runs its message loop and shuts it down. WinMain allows one instance,
 * creates the window and calls AppInit, which settles the display mode from System.ini and the
 * boot dialog before it brings up graphics, fonts, music, sound and the saved records. The loop
 * then alternates between window messages, handled by WndProc, and frames of the scene manager.
 * Every way out after AppInit goes through AppRelease, directly or through the exit handler, and
 * s_bReleasePending keeps the handler from releasing a second time.
 */
#include "shell/app.h"
#include "shell/bitmap_list.h"
#include "shell/input.h"
#include "shell/scene_manager.h"
#include "shell/settings.h"
#include "shell/sysinfo.h"
#include "shell/timing.h"
#include "shell/trace.h"
#include "graphics/dd.h"
#include "graphics/font.h"
#include "sound/ds.h"
#include "sound/music.h"
#include "stage/stage.h"
#include "stage/file_io.h"
#include "stage/loader.h"
#include "stage/records.h"
#include "scenes/game_data.h"
#include "resources/icon103.h"
#include "platform/p_dialog.h"
#include "platform/p_file.h"
#include "platform/p_input.h"
#include "platform/p_mutex.h"
#include "platform/p_system.h"
#include "platform/p_test.h"
#include "platform/p_window.h"
#include <cstdio>
#include <cstdlib>

void* g_hInstance = nullptr;
PWND g_hWndMain = nullptr;
PWND g_hWnd = nullptr;
// Follows WM_ACTIVATEAPP; while it is 0 the main loop waits for messages and runs no frames.
int g_bActive = 0;
int g_bWindow = 0;
int g_nBpp = 0;
int g_nFrameRate = 60;
int g_bNoFlip = 0;
PRect g_rcClient = {0, 0, 0, 0};
// Direct3D on and the dialog shown, which stands when no boot file can be read.
BootData g_BootData = {1, 0};

namespace {
const char kBootFile[] = "user_data\\Boot.dat";

// The two radio ids must stay adjacent, because OnBootDlgInit passes them as the first and last of
// a range.
enum {
    IDC_BOOT_PICTURE = 2001, IDC_BOOT_START = 2002, IDC_BOOT_QUIT = 2003,
    IDC_BOOT_D3D = 2005, IDC_BOOT_DD = 2006, IDC_BOOT_NODIALOG = 2007,
};

const PDlgControl kBootControls[] = {
    {IDC_BOOT_PICTURE, PCTL_PICTURE, "", 7, 7, 20, 21, 0},
    {IDC_BOOT_START, PCTL_DEFBUTTON, "ゲーム開始", 80, 105, 50, 25, 0},
    {IDC_BOOT_QUIT, PCTL_BUTTON, "ゲーム中止", 80, 140, 50, 18, 0},
    {-1, PCTL_GROUP, "描画モード", 15, 15, 190, 55, 0},
    {IDC_BOOT_D3D, PCTL_RADIO, "Direct3D", 20, 30, 42, 10, 0},
    {IDC_BOOT_DD, PCTL_RADIO, "DirectDraw", 80, 30, 45, 10, 0},
    {-1, PCTL_STATIC, "詳細な設定は環境設定ファイル「System.ini」で行って下さい。", 20, 50, 177, 12, 0},
    {IDC_BOOT_NODIALOG, PCTL_CHECK, "次回からこのダイアログを表示しない", 50, 85, 120, 10, 0},
};
const PDlgTemplate kBootDialog = {2000, "", 222, 171, 1, kBootControls,
                                  (int)(sizeof kBootControls / sizeof kBootControls[0])};

// Centres a rectangle of the given size on the desktop (divisions truncate toward zero).
void CentreOnDesktop(int width, int height, int* x, int* y) {
    // A 640x480 window on a 1920x1080 desktop lands at (640, 300).
    PRect desk;
    PWin_GetDesktopRect(&desk);
    *x = (desk.right - width) / 2;
    *y = (desk.bottom - height) / 2;
}

void OnBootDlgInit(PDlg* dlg) {
    PRect rc;
    PDlg_GetRect(dlg, &rc);
    int x, y;
    CentreOnDesktop(rc.right - rc.left, rc.bottom - rc.top, &x, &y);
    PDlg_Move(dlg, x, y);
    PDlg_SetCaption(dlg, "");
    // Read again because the move changed the rectangle, and the pointer position is counted from
    // its new corner.
    PDlg_GetRect(dlg, &rc);
    PDlg_SetCursorPos(dlg, (int)(rc.left + 181.9), (int)(rc.top + 198.9));
    PDlg_CheckRadio(dlg, IDC_BOOT_D3D, IDC_BOOT_DD, g_BootData.m_nDirect3D == 1 ? IDC_BOOT_D3D : IDC_BOOT_DD);
    PDlg_SetCheck(dlg, IDC_BOOT_NODIALOG, g_BootData.m_bNoDialog);
}

void OnBootDlgCommand(PDlg* dlg, uintptr_t wParam) {
    // The low 16 bits of a WM_COMMAND parameter carry the control id; the rest is masked off.
    switch (wParam & 0xFFFF) {
    case IDC_BOOT_START:
        g_BootData.m_bNoDialog = PDlg_IsChecked(dlg, IDC_BOOT_NODIALOG);
        g_BootData.m_nDirect3D = PDlg_IsChecked(dlg, IDC_BOOT_D3D) ? 1 : 0;
        // The choice holds for this run all the same; only the next start asks again.
        if (!SaveBootData(&g_BootData)) WriteReport("%s の書き込みに失敗しました！", kBootFile);
        PDlg_End(dlg, 1);
        break;
    case IDC_BOOT_QUIT:
        // AppInit takes 0 as a request to quit and returns false without marking a failure; the
        // boot settings stay untouched.
        PDlg_End(dlg, 0);
        break;
    default:
        break;   // Esc and the rest leave the dialog open
    }
}

intptr_t BootDlgProc(PDlg* dlg, uint32_t message, uintptr_t wParam, intptr_t) {
    switch (message) {
    case WM_INITDIALOG: OnBootDlgInit(dlg); return 1;
    case WM_COMMAND: OnBootDlgCommand(dlg, wParam); return 1;
    case WM_LBUTTONDOWN: return 1;
    default: return 0;
    }
}

// Goes full screen only for a maximise command while g_bWindow is 0, so AppInit has to settle
// g_bWindow before the first call.
void ShowMainWindow(PWND hwnd, int cmd) {
    PWin_Show(hwnd, 1);
    PWin_SetFullscreen(hwnd, cmd == SW_MAXIMIZE && !g_bWindow);
}

// -1 while no mutex is held.
int s_hMutex = -1;

void ReleaseMutex() {
    PMutex_Release(s_hMutex);
    s_hMutex = -1;
}

// Set after AppInit until AppRelease has run. A process that ends through exit() in between
// (a library giving up on a lost display, say) still shuts down in order, before the
// exit-time destructors of the records it would otherwise leave to them.
bool s_bReleasePending = false;

void ReleaseAtExit() {
    // After a normal shutdown AppRelease has already cleared the flag, and this handler does
    // nothing.
    if (!s_bReleasePending) return;
    AppRelease(g_hWndMain);
    ReleaseMutex();
}

// Set by the start-up step that failed; a start-up that ends without it (the boot dialog's
// quit button) is the user's choice, not a failure.
bool s_bStartFailed = false;

// Names the failed step in the report, for a player who only sees the program end.
bool StartFailed(const char* what, const char* file = nullptr) {
    s_bStartFailed = true;
    if (file) WriteReport("起動に失敗しました : %s %s", what, file);
    else WriteReport("起動に失敗しました : %s", what);
    return false;
}
}

void InitBootData(BootData* data) {
    data->m_nDirect3D = 1;
    data->m_bNoDialog = 0;
}

// Writes the drawing mode first and the dialog flag second, the order LoadBootDataStream reads
// them in. Returns 0 when the file cannot be opened for writing, otherwise the result of the
// commit.
int SaveBootData(BootData* data) {
    SafeFileWriter file(kBootFile);
    StageOutput* out = file.Stream();
    if (!out) return 0;
    out->WriteInt32(data->m_nDirect3D);
    out->WriteInt32(data->m_bNoDialog);
    return file.Commit();
}

// Returns 0 only when the file cannot be opened; *data then keeps the values it had.
int LoadBootData(BootData* data) {
    FILE* fp = PFile_Open(kBootFile, "rb");
    if (!fp) return 0;
    int ok = LoadBootDataStream(fp, data);
    fclose(fp);
    return ok;
}

// Each field changes only once its 4 bytes have been read. A 4-byte file therefore sets the
// drawing mode and keeps the old dialog flag, an empty one keeps both, and the result is 1 either
// way.
int LoadBootDataStream(FILE* fp, BootData* data) {
    int32_t v;
    if (fread(&v, 4, 1, fp) == 1) {
        data->m_nDirect3D = v;
        if (fread(&v, 4, 1, fp) == 1) data->m_bNoDialog = v;
    }
    return 1;
}

intptr_t WndProc(PWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case WM_DESTROY:
        // Only g_hWnd is cleared; g_hWndMain keeps its value, which the main loop still passes to
        // AppRelease after the quit message.
        g_hWnd = nullptr;
        PMsg_PostQuit(0);
        return 0;
    case WM_MOVE:
        PWin_GetClientScreenRect(hwnd, &g_rcClient);
        return 0;
    case WM_PAINT:
        return 0;
    case WM_CLOSE:
        // The loader thread is stopped while the window still exists; destroying it leads to
        // WM_DESTROY and the end of the main loop.
        g_StageLoader.m_Thread.Stop();
        PWin_Destroy(hwnd);
        return 0;
    case WM_ACTIVATEAPP:
        // Coming back after a time inactive: the pacing starts anew instead of catching up.
        if (wParam && !g_bActive) RestartFrameTiming();
        g_bActive = (int)wParam;
        return 0;
    case WM_KEYDOWN:
        // Posts WM_CLOSE instead of destroying the window here, so Esc takes the same way out as
        // the close button and also stops the loader thread.
        if (wParam == VK_ESCAPE) PMsg_Post(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_QUERYNEWPALETTE:
        DDSelectPalette();
        return 0;
    case WM_PALETTECHANGED:
        // Skips the change this window caused itself; answering it would set the palette again and
        // could go round without end.
        if ((PWND)wParam != hwnd) DDSelectPalette();
        return 0;
    case WM_USER_MUSIC:
        // wParam is the index of a music slot, and the test keeps it within the slots up to
        // MUSIC_STAGE. A slot with an empty file name means silence, so everything is stopped
        // instead of played.
        if (wParam <= MUSIC_STAGE) {
            const MidiSlot& slot = g_MidiSlots[wParam];
            char note[300];
            snprintf(note, sizeof note, "MUSIC %d %s", (int)wParam, slot.szFileName);
            PTest_Note(note);
            g_Music.Register((int)wParam, slot.szFileName, slot.nVolume);
            if (slot.szFileName[0] == 0) g_Music.StopAll();
            else g_Music.Play(0, (int)wParam, true, 0, true);
        }
        return 0;
    case WM_USER_RESTORE:
        DDRestoreSurface();
        return 0;
    default:
        return PMsg_DefProc(hwnd, message, wParam, lParam);
    }
}

// The order matters: the settings fix the display mode, the display must exist before surfaces and
// fonts, and the play record is read before the construction data overrides its counts. Returns
// false on a failed step, which StartFailed marks and reports, and also when the player quits the
// boot dialog. WinMain calls AppRelease in both cases, so a partly finished start-up has to be
// releasable.
bool AppInit(PWND hwnd, int nCmdShow) {
    // Paired with PSys_EndPeriod(1) in AppRelease, which also runs when start-up fails.
    PSys_BeginPeriod(1);

    if (!LoadSystemIni("System.ini", &g_SystemIni)) {
        WriteReportError("%s", "System.ini の読み込みに失敗しました！");
        SetDefaultSystemIni(&g_SystemIni);
    }
    SystemIni& ini = g_SystemIni;

    // A value of 2 or more leaves the choice to the boot file and its dialog, and is then reduced
    // to 0 or 1. The result of the load is ignored because g_BootData already holds usable
    // defaults.
    if (ini.m_nDirect3D >= 2) {
        LoadBootData(&g_BootData);
        if (g_BootData.m_bNoDialog == 0) {
            if (PDlg_Run(g_hWnd, &kBootDialog, BootDlgProc, 0) == 0) return false;
        }
        ini.m_nDirect3D = g_BootData.m_nDirect3D == 1 ? 1 : 0;
    }
    const bool d3d = ini.m_nDirect3D != 0;

    // Settles g_bWindow and any m_nVSync of 2 or more, which stands for automatic: on for
    // Direct3D, and for full-screen DirectDraw off if IsOSVersion(6, 0) holds and on if not.
    // Windowed DirectDraw turns it off whatever the setting.
    if (d3d) {
        g_bWindow = ini.m_bWindow != 0;
        if (ini.m_nVSync >= 2) ini.m_nVSync = 1;
    } else if (ini.m_bWindow != 0) {
        g_bWindow = 1;
        ini.m_nVSync = 0;
    } else {
        g_bWindow = 0;
        if (ini.m_nVSync >= 2) ini.m_nVSync = IsOSVersion(6, 0) ? 0 : 1;
    }

    // A depth of 0 is automatic: the desktop's depth in a window, otherwise 32 bits for Direct3D
    // and 8 for DirectDraw.
    if (ini.m_nBpp == 0) {
        if (g_bWindow) ini.m_nBpp = PWin_GetDesktopBpp();
        else ini.m_nBpp = d3d ? 32 : 8;
    }
    g_nBpp = ini.m_nBpp;

    {
        // A window must match the desktop's depth, so 16 bits on a 32-bit desktop is refused with
        // the message about matching the colours. 8 bits passes only for full-screen DirectDraw.
        const int desktop = g_bWindow ? PWin_GetDesktopBpp() : 0;
        bool ok;
        if (d3d) ok = (g_nBpp == 16 || g_nBpp == 32) && (!g_bWindow || g_nBpp == desktop);
        else if (!g_bWindow) ok = g_nBpp == 8 || g_nBpp == 16 || g_nBpp == 32;
        else ok = (g_nBpp == 16 || g_nBpp == 32) && g_nBpp == desktop;
        if (!ok) {
            if (g_bWindow && (g_nBpp == 16 || g_nBpp == 32) && g_nBpp != desktop)
                ErrMesBoxF("%s", "画面モードが不正です！\nウインドウモードではSystem.iniの設定と画面の色の設定を合わせて下さい！");
            else
                ErrMesBoxF("%s", "画面モードが不正です！\nSystem.iniと画面の設定を見直して下さい！");
            return StartFailed("画面モード");
        }
    }

    ShowMainWindow(g_hWnd, (!d3d && !g_bWindow) ? SW_MAXIMIZE : nCmdShow);

    const bool vsync = ini.m_nVSync != 0;
    if (!DDInit(ini.m_nDirect3D, g_hWnd, 640, 480, g_nBpp, vsync, g_bWindow, 1, 60, vsync, g_SD, g_BitmapList, 33)) {
        if (!d3d) {
            TraceLog("DDInit失敗");
            return StartFailed("DDInit");
        }
        // Direct3D did not start: what it had set up is released and DirectDraw gets one try. The
        // local d3d still holds the first choice, so the steps below test lpDTCon and lpDDCon to
        // learn which one is running.
        DDReleaseAll();
        ini.m_nDirect3D = 0;
        ShowMainWindow(g_hWnd, ini.m_bWindow != 0 ? nCmdShow : SW_MAXIMIZE);
        if (!DDInit(0, g_hWnd, 640, 480, g_nBpp, vsync, g_bWindow, 1, 60, vsync, g_SD, g_BitmapList, 33)) {
            TraceLog("DDInit失敗");
            return StartFailed("DDInit");
        }
    }

    if (lpDTCon) {
        DDSetTextureErrorText("テクスチャの作成に失敗しました！\nビデオカードの性能が十分ではないかもしれません。\nSystem.iniファイルで「Direct3D=0」に変更してDirect3Dを無効にすれば改善される可能性があります。");
        LinkSharedSurfaces();
    }

    WriteDisplayInfo(1);
    TraceLog("DDInit成功");

    // Bitmap 0 supplies the palette, needed by Direct3D and by DirectDraw in a palette mode; other
    // DirectDraw modes skip this step. g_Palette is the working copy, and the fades receive
    // g_BasePalette beside it.
    if (lpDTCon || (lpDDCon && DDHasPalette())) {
        if (!DDLoadPaletteFromFile(g_BasePalette, g_BitmapList[0].m_szFileName, 0)) {
            TraceLog("DDLoadPaletteFromFile失敗");
            return StartFailed("DDLoadPaletteFromFile", g_BitmapList[0].m_szFileName);
        }
        for (int i = 0; i < 256; ++i) g_Palette[i] = g_BasePalette[i];
        if (!DDSetTransmit(g_BitmapList[0].m_szFileName)) {
            TraceLog("DDSetTransmit失敗");
            return StartFailed("DDSetTransmit", g_BitmapList[0].m_szFileName);
        }
    }

    TraceLog("1");

    if (lpDDCon) {
        // With DirectDraw, flipping stays on only in full screen with vertical sync and a monitor
        // reporting exactly 60 Hz; at 75 Hz, for example, g_bNoFlip is 1.
        g_bNoFlip = 1;
        if (!g_bWindow && ini.m_nVSync != 0 && DDGetMonitorFrequency() == 60) g_bNoFlip = 0;
    }

    {
        int list[] = {1};
        if (!DDCreateSurfaceFromBitmapList(g_SD, list, 1))
            return StartFailed("DDCreateSurfaceFromBitmapList", g_BitmapList[1].m_szFileName);
    }

    // Mode 2 stands for undecided and must be settled before CreateFonts: 1 with DirectDraw, 0
    // without it.
    if (g_FontInfo.m_nCacheMode == 2) g_FontInfo.m_nCacheMode = lpDDCon ? 1 : 0;
    if (!CreateFonts(&g_Font, &g_FontInfo, 1)) return StartFailed("CreateFonts");

    if (!LoadConstruction("user_data\\Construction.cnst3k", &g_Construction)) SetDefaultConstruction(&g_Construction);
    // The construction's own frame rate counts only when its flag is set; otherwise the game runs
    // at 60.
    g_nFrameRate = g_Construction.m_bFrameRate ? g_Construction.m_nFrameRate : 60;

    if (g_Construction.m_bMusic) g_Music.Init(1, g_OggSlots, g_MidiSlots, 3, ini.m_nMidiDevice);

    // A failure here is only logged and start-up goes on, while a missing sound group below ends
    // it.
    if (!DS_Init(hwnd, 22050, 8, 1)) {
        TraceLogSound("DS_Init失敗！");
        WriteReport("%s", "DSInit Err");
    }
    if (!DSCreateBufferGroup(g_BufferGroups, g_WaveTable)) {
        TraceLogSound("DSCreateBufferGroup失敗！");
        // The groups load in table order: the first one missing is the file that failed.
        int failed = 0;
        while (failed < SE_MAX - 1 && g_BufferGroups[failed].lpBuffers) ++failed;
        return StartFailed("DSCreateBufferGroup", g_WaveTable[failed].szFileName);
    }

    ReadPlayRecord(&g_PlayRecord);
    // The counts index the record's arrays: bounded as the record's own reader bounds them.
    if (g_Construction.m_bWorldOpen) g_PlayRecord.m_nWorldOpen = ClampRecordCount(g_Construction.m_nWorldMax);
    if (g_Construction.m_bStageOpen) g_PlayRecord.m_nStageOpen = ClampRecordCount(g_Construction.m_nStageMax);

    SetDefaultJoyButton(g_Pad.m_wJoyButton);
    if (!LoadCustomKey("user_data\\CustomKey.dat", &g_CustomKey)) SetDefaultCustomKey(&g_CustomKey);
    return true;
}

void AppRelease(PWND hwnd) {
    // Cleared first, so that an exit() during the release does not enter it again through
    // ReleaseAtExit.
    s_bReleasePending = false;
    if ((lpDTCon || lpDDCon) && g_Font.HasDoubleByteCache())
        WriteReport("Font16 : %d", g_Font.DoubleByteCacheCount());
    PSys_EndPeriod(1);

    // The item messages are reached through the cell arrays, so they are freed before the grids
    // and the palette cells. The letters traced between the steps show how far a shutdown got.
    FreeItemMessages(g_PaletteCells, false);
    FreeItemMessages(g_StageCells, true);
    FreeItemMessages(g_UndoCells, true);
    TraceLogF("a");
    ReleaseStageGrids();
    ReleaseItems();
    TraceLogF("b");
    ReleaseMapCells();
    TraceLogF("c");
    ReleasePlayer();
    TraceLogF("d");
    ReleaseEnemyList();
    TraceLogF("e");
    ReleaseReplayWords();
    TraceLogF("f");
    TraceLogF("g");
    ReleasePaletteCells();
    TraceLogF("h");

    DSRelease();
    g_Music.Shutdown();
    g_SceneManager.Release();
    g_Font.Release();
    // The display goes last, because scenes give back surfaces when they are destroyed, as
    // TitleScene does.
    DDRelease();
}

int WinMain(void* hInstance, void*, char*, int nCmdShow) {
    SetTraceLog(0, "QV_Game.txt");
    if (!CreateReport("Report.txt")) return 0;
    WriteReport("App : ver %s", "450");
    WriteSystemInfo();

    int exists = 0;
    s_hMutex = PMutex_Create("ゲーム", &exists);
    // A second instance tells the player and ends with 0 before it creates a window.
    if (exists) {
        PDlg_MessageBox(nullptr, "既に起動しています", "二重起動", MB_OK);
        ReleaseMutex();
        return 0;
    }

    g_hInstance = hInstance;
    if (!PWin_Init()) {
        ReleaseMutex();
        return 0;
    }
    PWND hwnd = PWin_Create("Game", 640, 480, WndProc);
    if (!hwnd) {
        ReleaseMutex();
        PWin_Quit();
        return 0;
    }
    g_hWndMain = g_hWnd = hwnd;
    {
        uint32_t icon[16 * 16];
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) icon[y * 16 + x] = Icon103Colour(kIcon103[y][x]);
        PWin_SetIcon(hwnd, icon, 16, 16);
    }
    {
        PRect rc;
        PWin_GetWindowRect(hwnd, &rc);
        int x, y;
        CentreOnDesktop(rc.right - rc.left, rc.bottom - rc.top, &x, &y);
        PWin_Move(hwnd, x, y);
    }

    int result = 0;
    if (!AppInit(g_hWndMain, nCmdShow)) {
        // Releases whatever the failed start-up had built. The exit code is 1 for a failed step
        // and stays 0 when the player chose to quit.
        AppRelease(g_hWndMain);
        if (s_bStartFailed) result = 1;
    } else {
        // Registered once everything AppInit loaded exists, so it runs before their own
        // exit-time destructors.
        static bool s_bAtExit = false;
        if (!s_bAtExit) s_bAtExit = atexit(ReleaseAtExit) == 0;
        s_bReleasePending = true;
        for (;;) {
            PMsg msg;
            // Takes one message per pass, and runs a frame only when none is waiting and the
            // program is active. A nonzero result from Frame goes on after a 1 ms sleep; zero
            // releases everything and ends the loop with exit code 0.
            if (PMsg_Peek(&msg, 1)) {
                if (msg.message == WM_QUIT) {
                    AppRelease(g_hWndMain);
                    result = (int)msg.wParam;
                    break;
                }
                PMsg_Translate(&msg);
                PMsg_Dispatch(&msg);
            } else if (!g_bActive) {
                PMsg_Wait();
            } else if (g_SceneManager.Frame()) {
                PSys_Sleep(1);
            } else {
                AppRelease(g_hWndMain);
                break;
            }
        }
    }
    ReleaseMutex();
    PWin_Quit();
    return result;
}
