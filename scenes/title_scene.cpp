/*
 * Runs the title menu as a small state machine: set-up, fade in, menu, fade out. Frame hands each
 * step to RunMenuSceneFrame, which calls Init while the state is -1 and then the handler for the
 * current state. Init builds m_anKind, the map from menu row to play mode, and StateMenu reads it
 * to turn the cursor row into a choice. A choice that leaves the title sets g_nNextScene, and
 * StateFadeOut makes it the current scene once the screen is dark.
 */
#include "scenes/title_scene.h"
#include "scenes/play_globals.h"
#include "scenes/scene_frame.h"
#include "scenes/replay.h"
#include "shell/app.h"
#include "shell/bitmap_list.h"
#include "shell/input.h"
#include "shell/scene_manager.h"
#include "shell/settings.h"
#include "shell/trace.h"
#include "graphics/dd.h"
#include "sound/ds.h"
#include "sound/music.h"
#include "stage/loader.h"
#include "stage/stage.h"
#include "platform/p_window.h"

namespace {
constexpr double kFadeStep = 6.0;
}

TitleScene::TitleScene() : m_nState(MENUSTATE_INIT), m_apfnState{}, m_anBitmap{}, m_nItems(0), m_anKind{} {
    m_apfnState[0] = &TitleScene::StateFadeIn;
    m_apfnState[1] = &TitleScene::StateMenu;
    m_apfnState[2] = &TitleScene::StateFadeOut;
    const int bitmaps[5] = {BMP_TITLE, BMP_FONTSP, BMP_ACCESSORY, BMP_WINDOW, BMP_FONT32};
    for (int i = 0; i < 5; ++i) m_anBitmap[i] = bitmaps[i];
}

TitleScene::~TitleScene() {
    for (int i = 0; i < 5; ++i) DDReleaseSurface(&g_SD[m_anBitmap[i]]);
}

void TitleScene::Frame() { RunMenuSceneFrame(this, m_apfnState, &TitleScene::Init); }

void TitleScene::Init() {
    g_SceneManager.RequestMusic("midi\\Title.mid", true, MUSIC_TITLE);
    // The thrown text is caught in RunMenuSceneFrame, which reports it and leaves the state at -1.
    if (!DDCreateSurfaceFromBitmapList(g_SD, m_anBitmap, 5)) throw "DDCreateSurfaceFromBitmapList Error";
    m_nItems = 0;
    // Disabled modes leave no gap: with modes 0 and 2 enabled the rows hold 0, 2, 3, 4, and a play
    // mode of 2 puts the cursor on row 1.
    for (int mode = 0; mode < 3; ++mode)
        if (g_Construction.m_bMode[mode]) m_anKind[m_nItems++] = mode;
    m_anKind[m_nItems++] = PLAYMODE_REPLAY;
    m_anKind[m_nItems++] = PLAYMODE_EXIT;
    g_Cursor.m_nY = g_nPlayMode;
    for (int i = 0; i < m_nItems; ++i)
        if (m_anKind[i] == g_nPlayMode) g_Cursor.m_nY = i;
}

void TitleScene::DrawItems() {
    int y = 320;
    for (int mode = 0; mode < 3; ++mode) {
        if (!g_Construction.m_bMode[mode]) continue;
        DDBltFast(&g_BackBuffer, 240, y, 160, 32, &g_SD[BMP_FONTSP], 0, 128 + 32 * mode, BLT_TRANSMIT);
        y += 32;
    }
    // Replay and exit share one 64-pixel picture, since both are listed in every set-up; its
    // source row 224 follows the three modes at 128, 160 and 192.
    DDBltFast(&g_BackBuffer, 240, y, 160, 64, &g_SD[BMP_FONTSP], 0, 224, BLT_TRANSMIT);
}

void TitleScene::Draw(bool cursor) {
    DDBltFast(&g_BackBuffer, 0, 0, 640, 480, &g_SD[BMP_TITLE], 0, 0, BLT_COPY);
    DDBltFast(&g_BackBuffer, 0, 16, 640, 64, &g_SD[BMP_FONTSP], 0, 0, BLT_TRANSMIT);
    DrawItems();
    if (cursor) DDBltFast(&g_BackBuffer, g_Cursor.m_nPosX, g_Cursor.m_nPosY, 32, 32, &g_SD[BMP_ACCESSORY], 0, 0, BLT_TRANSMIT);
}

void TitleScene::StateFadeIn() {
    Draw(false);
    if (DDFadeIn(g_Palette, 0, 255, 0, 0, 0, kFadeStep, g_BasePalette, false)) m_nState = MENUSTATE_MENU;
}

void TitleScene::StateMenu() {
    // The 32-pixel step and the top of 320 must match DrawItems, or the cursor would not line up
    // with the rows.
    MoveGridCursor(&g_Pad, &g_Cursor, 0, 32, 208, 320, 0, m_nItems - 1);
    DSPlayCursorSound(&g_Pad, 2, SE_CURSOR);
    if (g_Pad.m_wDir == 0 && (g_Pad.m_wButton & PAD_BUTTON1)) {
        DSPlay(SE_DECIDE);
        const int row = g_Cursor.m_nY;
        // A row outside the list counts as exit, which keeps the index within m_anKind.
        const int kind = (row >= 0 && row < m_nItems) ? m_anKind[row] : PLAYMODE_EXIT;
        g_nPlayMode = kind;
        g_SceneManager.m_nListCursor = 0;
        g_SceneManager.m_nListTop = 0;
        g_SceneManager.m_nEditMenuCursor = 0;
        if (kind == PLAYMODE_REPLAY) {
            char path[260];
            // A cancelled dialog or a failed load stays in the menu state, so the player can
            // choose again.
            if (!ChooseReplayFile(path)) return;
            if (!g_StageLoader.Load(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames,
                                    g_szItemNames, &g_ReplayCurrent, path, g_UndoCells, false))
                return;
            g_nNextScene = SCENE_GAME;
            m_nState = MENUSTATE_FADEOUT;
        } else if (kind == PLAYMODE_EXIT) {
            PMsg_Post(g_hWndMain, WM_CLOSE, 0, 0);
        } else {
            g_nNextScene = SCENE_MODEMENU;
            m_nState = MENUSTATE_FADEOUT;
        }
        return;
    }
    Draw(true);
}

void TitleScene::StateFadeOut() {
    Draw(true);
    if (!DDFadeOut(g_Palette, 0, 255, 0, 0, 0, kFadeStep, g_BasePalette, false)) return;
    DDFillSurfacePal(&g_BackBuffer, 16);
    ClearCursor(&g_Cursor);
    // Back to the initial state, so another Frame on this object would run Init again.
    m_nState = MENUSTATE_INIT;
    g_nScene = g_nNextScene;
    g_nPrevScene = SCENE_TITLE;
}
