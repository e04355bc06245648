/*
 * Runs the menu between the title and the game, in one of two forms chosen by g_nPlayMode: a
 * scrolling list of worlds or single stages, or a three-row edit menu. Frame hands Init and a
 * table of state methods to RunMenuSceneFrame, and m_nState leads from fade-in through the menu to
 * fade-out. A choice fills the globals for the stage and g_nNextScene first, and g_nScene changes
 * only once the fade-out has ended. Cursor and scroll positions are kept in g_SceneManager, so
 * they outlast a visit.
 */
#include "scenes/mode_menu_scene.h"
#include "scenes/play_globals.h"
#include "scenes/scene_frame.h"
#include "scenes/title_scene.h"
#include "shell/app.h"
#include "shell/bitmap_list.h"
#include "shell/input.h"
#include "shell/paths.h"
#include "shell/scene_manager.h"
#include "shell/settings.h"
#include "shell/trace.h"
#include "graphics/dd.h"
#include "sound/ds.h"
#include "sound/music.h"
#include "stage/loader.h"
#include "stage/records.h"
#include "stage/stage.h"
#include "platform/p_video.h"
#include "platform/p_window.h"
#include <cstdio>

namespace {
// Shared by drawing and cursor movement, which must agree. The tenth row starts at 128 + 32 * 9 =
// 416 and ends at 448, still inside the window frame.
constexpr int kVisibleRows = 10;
constexpr double kFadeStep = 6.0;
// The patterns carry their "*." so that "a.stg3k450" is listed.
const char kStageFilter[] = "StageFile ( *.stg3k*;*.rpl3k*;*.stg3_*;*.rpl3_* )\0*.stg3k*;*.rpl3k*;*.stg3_*;*.rpl3_*\0";
}

ModeMenuScene::ModeMenuScene() : m_nState(MENUSTATE_INIT), m_apfnState{}, m_anBitmap{BMP_WINDOW, BMP_FONT32, BMP_ACCESSORY}, m_nTop(0) {
    m_apfnState[0] = &ModeMenuScene::StateFadeIn;
    m_apfnState[1] = &ModeMenuScene::StateMenu;
    m_apfnState[2] = &ModeMenuScene::StateFadeOut;
}

ModeMenuScene::~ModeMenuScene() {
    for (int i = 0; i < 3; ++i) DDReleaseSurface(&g_SD[m_anBitmap[i]]);
}

void ModeMenuScene::Frame() { RunMenuSceneFrame(this, m_apfnState, &ModeMenuScene::Init); }

int ModeMenuScene::ListLength() const {
    // Open counts index the record's arrays: keep them inside them. The first world and the
    // first single stage are always open, also when the record is missing or says 0: the list
    // never stands empty while its first row plays.
    const int open = ClampRecordCount(g_nPlayMode == PLAYMODE_HELL ? g_PlayRecord.m_nStageOpen : g_PlayRecord.m_nWorldOpen);
    return open < 1 ? 1 : open;
}

void ModeMenuScene::Init() {
    g_SceneManager.RequestMusic("midi\\Title.mid", true, MUSIC_TITLE);
    // A failed load leaves by throwing the text, before the test play flag, palette and cursor
    // below are touched.
    if (!DDCreateSurfaceFromBitmapList(g_SD, m_anBitmap, 3)) throw "DDCreateSurfaceFromBitmapList Error";
    g_bTestPlay = 0;
    if (g_lpDDPalette) {
        // Undo the game's palette animation.
        for (int i = 192; i < 254; ++i) g_Palette[i] = g_BasePalette[i];
        // First entry and count: 192 to 253 are 62 entries, the same range the loop above
        // restores.
        DDSetPaletteEntries(192, 62);
    }
    m_nTop = 0;
    if (g_nPlayMode == PLAYMODE_EDIT) {
        g_Cursor.m_nY = g_SceneManager.m_nEditMenuCursor;
    } else {
        // The list position is stored only when a built-in stage has loaded, so the menu reopens
        // on the entry last played, not on one merely pointed at before leaving with button 2.
        g_Cursor.m_nY = g_SceneManager.m_nListCursor;
        m_nTop = g_SceneManager.m_nListTop;
    }
}

void ModeMenuScene::DrawEditMenu() {
    SD* font = &g_SD[BMP_FONT32];
    DDDrawText(&g_BackBuffer, 128, 32, 32, 32, font, "^ｴﾃﾞｨｯﾄ@");
    DDDrawText(&g_BackBuffer, 64, 128, 32, 32, font, "ｱｿﾌﾞ");
    DDDrawText(&g_BackBuffer, 64, 160, 32, 32, font, "^ｴﾃﾞｨｯﾄ@");
    DDDrawText(&g_BackBuffer, 64, 192, 32, 32, font, "ﾓﾄﾞﾙ");
}

void ModeMenuScene::DrawList() {
    SD* font = &g_SD[BMP_FONT32];
    const bool hell = g_nPlayMode == PLAYMODE_HELL;
    const char* heading = hell ? "^ｽﾃｰｼﾞｾﾚｸﾄ@" : "^ﾜｰﾙﾄﾞｾﾚｸﾄ@";
    const char* label = hell ? "^ｽﾃｰｼﾞ@" : "^ﾜｰﾙﾄﾞ@";
    const int* best = hell ? g_PlayRecord.m_nStageBest : g_PlayRecord.m_nWorldBest;
    const int* cleared = hell ? g_PlayRecord.m_bStageClear : g_PlayRecord.m_bWorldClear;
    const int length = ListLength();
    // A full page if enough entries follow m_nTop, otherwise the rest. With 12 entries, m_nTop 2
    // gives 10 rows and m_nTop 5 gives 7.
    int rows = length >= m_nTop + kVisibleRows ? kVisibleRows : length - m_nTop;
    DDDrawText(&g_BackBuffer, 128, 32, 32, 32, font, heading);
    DDDrawText(&g_BackBuffer, 352, 96, 32, 32, font, "^ﾊｲｽｺｱ@");
    for (int i = 0; i < rows; ++i) {
        const int entry = m_nTop + i;
        // The best and cleared arrays are indexed by entry, so a scroll position outside the
        // record ends the drawing before they are read.
        if (entry < 0 || entry >= RECORD_SLOTS) break;
        const int y = 128 + 32 * i;
        DDDrawTextF(&g_BackBuffer, 64, y, 32, 32, font, "%s%d", label, entry + 1);
        DDDrawTextF(&g_BackBuffer, 352, y, 32, 32, font, "%3d P", best[entry]);
        if (cleared[entry]) DDDrawText(&g_BackBuffer, 544, y, 32, 32, font, "#");
    }
}

void ModeMenuScene::Draw(bool cursor) {
    DDDrawWindow(&g_BackBuffer, 1, 1, 638, 478, &g_SD[BMP_WINDOW], 1, 31);
    if (g_nPlayMode == PLAYMODE_EDIT) DrawEditMenu();
    else DrawList();
    if (cursor) DDBltFast(&g_BackBuffer, g_Cursor.m_nPosX, g_Cursor.m_nPosY, 32, 32, &g_SD[BMP_ACCESSORY], 0, 0, BLT_TRANSMIT);
}

void ModeMenuScene::StateFadeIn() {
    Draw(false);
    if (DDFadeIn(g_Palette, 0, 255, 0, 0, 0, kFadeStep, g_BasePalette, false)) m_nState = MENUSTATE_MENU;
}

// Row is the index in the whole list, not on the visible page: row 11 means world or stage 12.
// Returns false, with the menu still running, if the stage cannot be loaded.
bool ModeMenuScene::ChooseBuiltIn(int row) {
    if (g_nPlayMode == PLAYMODE_HELL) {
        // Worlds count from 1, so the negative values mark play outside a world: -1 for a built-in
        // single stage, -2 for a file picked from the edit menu.
        g_nWorld = -1;
        g_nStage = row + 1;
        g_nStartLives = g_Construction.m_nLife[1];
        snprintf(g_szPlayFile, sizeof g_szPlayFile, "data\\地獄%d.%s", g_nStage, "stg3k");
    } else {
        g_nWorld = row + 1;
        g_nStage = 1;
        g_nStartLives = g_Construction.m_nLife[0];
        snprintf(g_szPlayFile, sizeof g_szPlayFile, "data\\通常%d-%d.%s", g_nWorld, 1, "stg3k");
    }
    // The scene and state change only after a successful load. On failure the world, stage, lives
    // and file name set above remain, and the next choice overwrites them.
    if (!LoadStageByBaseName(g_szPlayFile)) {
        DSPlay(SE_ERROR);
        return false;
    }
    DSPlay(SE_DECIDE);
    g_SceneManager.m_nListCursor = row;
    g_SceneManager.m_nListTop = m_nTop;
    g_nNextScene = SCENE_GAME;
    m_nState = MENUSTATE_FADEOUT;
    return true;
}

void ModeMenuScene::ChooseEditRow(int row) {
    DSPlay(SE_DECIDE);
    g_SceneManager.m_nEditMenuCursor = row;
    switch (row) {
    case 0: {
        // Dialog mode stays on through the file dialog and the error boxes, so each way out of
        // this case has to switch it off again.
        DDSetDialogMode(1);
        g_nWorld = -2;
        g_nStage = 1;
        g_nStartLives = g_Construction.m_nLife[2];
        SaveCursor(&g_Cursor);
        g_Cursor.m_nY = 0;
        PVid_ShowCursor(1);
        if (!OpenFileDialog(g_hWndMain, g_szPlayFile, "user_data\\stg3\\", "読み込むファイルの選択", kStageFilter, nullptr)) {
            DDSetDialogMode(0);
            return;
        }
        // Rewrites g_szPlayFile in place as a relative path, which the loader and the series
        // record below then use. It fails for a file on another drive.
        if (!GetRelativePath(g_szPlayFile)) {
            ErrMesBoxF("%s", "ロカテラ本体が存在するドライブとは異なるドライブからはファイルをロードできません！");
            DDSetDialogMode(0);
            return;
        }
        if (!g_StageLoader.Load(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames,
                                g_szItemNames, nullptr, g_szPlayFile, g_UndoCells, false)) {
            // A file that cannot be read is the user's choice, not the program's end: say so and
            // stay. A load that ran out of time or memory is closing the program already.
            if (!g_StageLoader.m_bClosing) {
                DSPlay(SE_ERROR);
                ErrMesBoxF("「%s」の読み込みに失敗しました！", g_szPlayFile);
            }
            DDSetDialogMode(0);
            return;
        }
        snprintf(g_FileState.m_szSeriesFile, sizeof g_FileState.m_szSeriesFile, "%s", g_szPlayFile);
        MakeSeriesRecordPath(&g_FileState);
        // Without a readable record the best score starts at 0, so a value from a previously
        // played file does not carry over.
        if (!ReadSeriesRecord(&g_FileState)) g_FileState.m_nSeriesBest = 0;
        g_nNextScene = SCENE_GAME;
        m_nState = MENUSTATE_FADEOUT;
        DDSetDialogMode(0);
        break;
    }
    case 1:
        InitStageData();
        g_nNextScene = SCENE_EDITOR;
        m_nState = MENUSTATE_FADEOUT;
        break;
    default:
        g_nNextScene = SCENE_TITLE;
        m_nState = MENUSTATE_FADEOUT;
        // The title shares this cursor, so it is put on the row of the current play mode before
        // going back. Button 2 in StateMenu does the same.
        g_Cursor.m_nY = g_nPlayMode;
        break;
    }
}

void ModeMenuScene::StateMenu() {
    if (g_nPlayMode == PLAYMODE_EDIT)
        MoveGridCursor(&g_Pad, &g_Cursor, 0, 32, 32, 128, 0, 2);
    else
        MoveListCursor(&g_Pad, &g_Cursor, &m_nTop, 32, 128, 32, kVisibleRows, ListLength(), true);
    DSPlayCursorSound(&g_Pad, 3, SE_CURSOR);
    // Buttons count only while no direction is held, so a row is not chosen in the frame the
    // cursor may be moving. Both button branches return before the Draw below.
    if (g_Pad.m_wDir == 0) {
        if (g_Pad.m_wButton & PAD_BUTTON1) {
            const int row = g_Cursor.m_nY;
            if (g_nPlayMode == PLAYMODE_EDIT) ChooseEditRow(row);
            else ChooseBuiltIn(row);
            return;
        }
        if (g_Pad.m_wButton & PAD_BUTTON2) {
            DSPlay(SE_CANCEL);
            g_nNextScene = SCENE_TITLE;
            m_nState = MENUSTATE_FADEOUT;
            g_Cursor.m_nY = g_nPlayMode;
            return;
        }
    }
    Draw(true);
}

void ModeMenuScene::StateFadeOut() {
    Draw(true);
    // Until the fade ends, the menu is redrawn each frame with its cursor. After that, the reset
    // to MENUSTATE_INIT makes the next visit run Init again.
    if (!DDFadeOut(g_Palette, 0, 255, 0, 0, 0, kFadeStep, g_BasePalette, false)) return;
    DDFillSurfacePal(&g_BackBuffer, 16);
    m_nState = MENUSTATE_INIT;
    g_nScene = g_nNextScene;
    g_nPrevScene = SCENE_MODEMENU;
}
