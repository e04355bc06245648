/*
 * Runs the program frame by frame: it waits for the frame time, reads the pad, runs the scene
 * chosen by g_nScene and shows the picture. Create is called in every frame and does nothing while
 * the wanted scene exists; otherwise it deletes the others before making the new one. The manager
 * owns the scenes, and g_lpGameScene is a second pointer to the game scene that has to be cleared
 * along with it.
 */
#include "shell/scene_manager.h"
#include "shell/app.h"
#include "shell/bitmap_list.h"
#include "shell/input.h"
#include "shell/settings.h"
#include "shell/timing.h"
#include "shell/trace.h"
#include "graphics/dd.h"
#include "scenes/scenes.h"
#include "platform/p_system.h"
#include "platform/p_window.h"
#include <cstdio>
#include <cstring>
#include <new>

SceneManager g_SceneManager;
int g_nScene = SCENE_TITLE;
int g_nNextScene = SCENE_TITLE;
int g_nPrevScene = SCENE_TITLE;
GameScene* g_lpGameScene = nullptr;

SceneManager::SceneManager()
    : m_lpTitle(nullptr), m_lpModeMenu(nullptr), m_lpGame(nullptr), m_lpEditor(nullptr),
      m_nEditMenuCursor(0), m_nListCursor(0), m_nListTop(0), m_szMusic{}, m_bMusicKeep(0),
      m_nMusicSlot(-1) {}

SceneManager::~SceneManager() { Release(); }

void WaitFrame() {
    // With lpDTCon set there is no wait here; Present hands the frame rate to DDPresentD3D
    // instead.
    if (lpDTCon || !lpDDCon) return;
    while (!IsFrameTime((unsigned)g_nFrameRate)) PSys_Sleep(1);
}

int SceneManager::Frame() {
    WaitFrame();
    // When the restore fails the frame ends here with 0: no input is read, no scene runs and
    // nothing is presented.
    if (!lpDTCon && lpDDCon && !DDRestore()) return 0;

    if (g_CustomKey.m_bCustom) ReadCustomPad(&g_Pad, 1);
    else ReadPad(&g_Pad, 0, 3);

    try {
        // A change of g_nScene made while a scene's Frame runs is acted on here in the next frame,
        // so the scene is not deleted by this call while its own method is still running.
        Create(g_nScene);
        switch (g_nScene) {
        case SCENE_TITLE: if (m_lpTitle) m_lpTitle->Frame(); break;
        case SCENE_MODEMENU: if (m_lpModeMenu) m_lpModeMenu->Frame(); break;
        case SCENE_GAME: if (m_lpGame) m_lpGame->Frame(); break;
        case SCENE_EDITOR: if (m_lpEditor) m_lpEditor->Frame(); break;
        default: break;
        }
    } catch (const char* text) {
        TraceLogFatal(g_hWnd, "%s", text);
    }

    int fps = CountFPS(1);
    if (g_lpGameScene) SetGameSceneFps(g_lpGameScene, fps);
    // Drawn after the scene and before Present, so the number lies on top of the picture.
    if (g_SystemIni.m_bFPS == 1) DDDrawTextF(&g_BackBuffer, 584, 460, 8, 16, &g_SD[1], "FPS %2d", fps);
    Present();
    return 1;
}

void SceneManager::Create(int kind) {
    switch (kind) {
    case SCENE_TITLE: if (m_lpTitle) return; break;
    case SCENE_MODEMENU: if (m_lpModeMenu) return; break;
    case SCENE_GAME: if (m_lpGame) return; break;
    case SCENE_EDITOR: if (m_lpEditor) return; break;
    default: break;
    }
    // The old scene's destructor finishes before the new constructor starts. A kind outside the
    // four cases deletes every scene and makes none.
    if (kind != SCENE_TITLE && m_lpTitle) { delete m_lpTitle; m_lpTitle = nullptr; }
    if (kind != SCENE_MODEMENU && m_lpModeMenu) { delete m_lpModeMenu; m_lpModeMenu = nullptr; }
    if (kind != SCENE_GAME) {
        if (m_lpGame) { delete m_lpGame; m_lpGame = nullptr; }
        g_lpGameScene = nullptr;
    }
    if (kind != SCENE_EDITOR && m_lpEditor) { delete m_lpEditor; m_lpEditor = nullptr; }

    switch (kind) {
    case SCENE_TITLE: m_lpTitle = new (std::nothrow) TitleScene; if (!m_lpTitle) throw "Create Error"; break;
    case SCENE_MODEMENU: m_lpModeMenu = new (std::nothrow) ModeMenuScene; if (!m_lpModeMenu) throw "Create Error"; break;
    case SCENE_GAME:
        m_lpGame = new (std::nothrow) GameScene;
        if (!m_lpGame) throw "Create Error";
        // Set once the constructor has returned, so code called from the constructor cannot yet
        // reach the new scene through this pointer.
        g_lpGameScene = m_lpGame;
        break;
    case SCENE_EDITOR: m_lpEditor = new (std::nothrow) EditorScene; if (!m_lpEditor) throw "Create Error"; break;
    default: break;
    }
}

void SceneManager::Present() {
    if (lpDTCon) {
        if (!DDPresentD3D(g_nFrameRate)) PMsg_Send(g_hWnd, WM_USER_RESTORE, 0, 0);
    } else if (lpDDCon) {
        if (g_bWindow) {
            // Above 60 frames none of the lpDDCon paths waits for the blank or flips, as waiting
            // would hold the rate down to that of the display.
            if (g_nFrameRate <= 60) DDWaitForVerticalBlank();
            DDBltPrimaryToClient(&g_rcClient);
        } else if (!g_bNoFlip && g_nFrameRate <= 60) {
            DDFlipPrimary();
        } else {
            // The copy keeps to the vertical blank as the flip does, so that full screen holds
            // the frame rate and not the 62.5 frames of whole-millisecond deadlines.
            if (g_nFrameRate <= 60) DDWaitForVerticalBlank();
            DDCopyBackToPrimary();
        }
    }
}

void SceneManager::RequestMusic(const char* file, bool keep, int slot) {
    // The request is dropped only if the current music was itself requested with keep. The same
    // file asked for first without keep and then with it is sent again.
    if (keep && strcmp(m_szMusic, file) == 0 && m_nMusicSlot == slot && m_bMusicKeep) return;
    snprintf(m_szMusic, sizeof m_szMusic, "%s", file);
    m_nMusicSlot = slot;
    m_bMusicKeep = keep;
    // Sent last because the message carries only the slot; the file name and keep flag must
    // already be in the members.
    PMsg_Send(g_hWnd, WM_USER_MUSIC, (uintptr_t)slot, 0);
}

void SceneManager::Release() {
    delete m_lpTitle;
    // Clearing each pointer lets the destructor call Release again after an explicit call, since
    // deleting null does nothing.
    m_lpTitle = nullptr;
    delete m_lpModeMenu;
    m_lpModeMenu = nullptr;
    delete m_lpGame;
    m_lpGame = nullptr;
    g_lpGameScene = nullptr;
    delete m_lpEditor;
    m_lpEditor = nullptr;
}
