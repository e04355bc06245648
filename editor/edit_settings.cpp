// The stage settings states of the editor's main menu: each edits one setting of the stage or
// runs one stage operation in a window over the editor screen, and returns to the main menu.
#include "editor/editor_scene.h"
#include "graphics/dd.h"
#include "scenes/play_globals.h"
#include "shell/bitmap_list.h"
#include "shell/input.h"
#include "shell/scene_manager.h"
#include "sound/ds.h"
#include "stage/records.h"
#include <cstdio>

namespace {

constexpr double kFadeStep = 6.0;

// The window of a settings state in the 32-pixel font.
void DrawStateWindow(SD* lpSD, int x, int y, int w, int h, const char* text) {
    DDDrawWindowText(lpSD, x, y, w, h, &g_SD[BMP_WINDOW], 1, 31, &g_SD[BMP_FONT32], 32, 32, text, 0);
}

void DrawListCursor(SD* lpSD) {
    DDBltFast(lpSD, g_Cursor.m_nPosX, g_Cursor.m_nPosY, 32, 32, &g_SD[BMP_ACCESSORY], 0, 0, BLT_TRANSMIT);
}

// The menu row that leads to a state.
int MenuRow(int state) { return state - 2; }

}  // namespace

// ---- value states ----
// Not built yet: each of these returns to the main menu at once, leaving its setting as it is.

void EditorScene::StateTime(SD*) { ReturnToMenu(MenuRow(EDITSTATE_TIME)); }
void EditorScene::StateScrollRange(SD*) { ReturnToMenu(MenuRow(EDITSTATE_SCROLLRANGE)); }
void EditorScene::StateScrollX(SD*) { ReturnToMenu(MenuRow(EDITSTATE_SCROLLX)); }
void EditorScene::StateScrollY(SD*) { ReturnToMenu(MenuRow(EDITSTATE_SCROLLY)); }
void EditorScene::StateBackground(SD*) { ReturnToMenu(MenuRow(EDITSTATE_BACKGROUND)); }
void EditorScene::StateWidth(SD*) { ReturnToMenu(MenuRow(EDITSTATE_WIDTH)); }
void EditorScene::StateHeight(SD*) { ReturnToMenu(MenuRow(EDITSTATE_HEIGHT)); }
void EditorScene::StateBgm(SD*) { ReturnToMenu(MenuRow(EDITSTATE_BGM)); }
void EditorScene::StateGravity(SD*) { ReturnToMenu(MenuRow(EDITSTATE_GRAVITY)); }
void EditorScene::StateHitLevel(SD*) { ReturnToMenu(MenuRow(EDITSTATE_HITLEVEL)); }
void EditorScene::StateFrameRate(SD*) { ReturnToMenu(MenuRow(EDITSTATE_FRAMERATE)); }
void EditorScene::StateSaveLoad(SD*) { ReturnToMenu(MenuRow(EDITSTATE_SAVELOAD)); }

// ---- stage operations ----

void EditorScene::MakeNewStage() {
    InitStageData();
    m_nViewX = m_nViewY = 0;
    m_nUndoPage = 0;
    m_lpEditBlock = nullptr;
    m_lpEditCharacter = nullptr;
    m_lpEditItem = nullptr;
    g_PenBuffer.m_nAnchorX = g_PenBuffer.m_nAnchorY = -1;
    RecountSwitchMarks();
}

void EditorScene::StateClear(SD* lpSD) {
    if (m_nStep == 0) {
        g_Cursor.m_nX = 0;
        g_Cursor.m_nY = 2;
        m_nStep = 1;
    }
    MoveGridCursor(&g_Pad, &g_Cursor, 0, 32, 160, 208, 0, 2);
    DSPlayCursorSound(&g_Pad, 2, SE_CURSOR);
    if (g_Pad.m_wButton & PAD_BUTTON1) {
        DSPlay(SE_DECIDE);
        if (g_Cursor.m_nY == 0) ClearStage(&g_StageHeader, g_StageCells);
        else if (g_Cursor.m_nY == 1) DefaultClearStage(&g_StageHeader, g_StageCells);
        ReturnToMenu(MenuRow(EDITSTATE_CLEAR));
        return;
    }
    if (g_Pad.m_wButton & PAD_BUTTON2) {
        DSPlay(SE_CANCEL);
        ReturnToMenu(MenuRow(EDITSTATE_CLEAR));
        return;
    }
    DrawMenuScreen(lpSD);
    DrawStateWindow(lpSD, 160, 176, 320, 128, "^ｸﾘｱ@ｼﾏｽｶ?\n ^ｸﾘｱ@\n ^ﾃﾞﾌｫﾙﾄｸﾘｱ@\n ﾓﾄﾞﾙ");
    DrawListCursor(lpSD);
}

void EditorScene::StateTestPlay(SD*) {
    g_bTestPlay = 1;
    snprintf(g_szPlayFile, sizeof g_szPlayFile, "%s", g_FileState.m_szStageFile);
    g_nNextScene = SCENE_GAME;
    m_nStep = 0;
    m_nState = EDITSTATE_FADEOUT;
}

void EditorScene::StateBack(SD* lpSD) {
    if (m_nStep == 0) {
        g_Cursor.m_nX = 0;
        g_Cursor.m_nY = 1;
        m_nStep = 1;
    }
    MoveGridCursor(&g_Pad, &g_Cursor, 0, 32, 176, 240, 0, 1);
    DSPlayCursorSound(&g_Pad, 2, SE_CURSOR);
    if (g_Pad.m_wButton & PAD_BUTTON1) {
        DSPlay(SE_DECIDE);
        if (g_Cursor.m_nY == 0) {
            g_nNextScene = SCENE_MODEMENU;
            m_nStep = 0;
            m_nState = EDITSTATE_FADEOUT;
        } else {
            ReturnToMenu(MenuRow(EDITSTATE_BACK));
        }
        return;
    }
    if (g_Pad.m_wButton & PAD_BUTTON2) {
        DSPlay(SE_CANCEL);
        ReturnToMenu(MenuRow(EDITSTATE_BACK));
        return;
    }
    DrawMenuScreen(lpSD);
    DrawStateWindow(lpSD, 176, 176, 288, 128, "ﾓﾄﾞﾘﾏｽｶ?\n(^ｾｰﾌﾞ@ｼﾀ?)\n ﾊｲ\n ｲｲｴ");
    DrawListCursor(lpSD);
}

void EditorScene::StateFadeOut(SD*) {
    if (!DDFadeOut(g_Palette, 0, 255, 0, 0, 0, kFadeStep, g_BasePalette, false)) return;
    if (g_Cursor.m_nY != MenuRow(EDITSTATE_TESTPLAY)) g_Cursor.m_nY = 1;
    m_nState = EDITSTATE_INIT;
    g_nScene = g_nNextScene;
    g_nPrevScene = SCENE_EDITOR;
}
