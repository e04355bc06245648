// The editor scene: construction with its handler table, the frame, initialisation, the fade-in
// and the main menu with its status line.
#include "editor/editor_scene.h"
#include "graphics/dd.h"
#include "scenes/play_globals.h"
#include "shell/app.h"
#include "shell/bitmap_list.h"
#include "shell/input.h"
#include "shell/scene_manager.h"
#include "shell/trace.h"
#include "sound/ds.h"
#include "sound/music.h"
#include "stage/records.h"
#include <cstdio>
#include <cstring>

// Runs the editor as a state machine over a table of member functions. The constructor fills the
// table and Frame calls the entry that m_nState names, after a first pass through Init. From there
// the fade-in leads to the main menu, whose chosen row becomes the next state, and ReturnToMenu
// leads back. States, toolbar buttons and tools share the one table, each group from its own
// offset. The cursor, the pen buffer and the stage grid are globals that outlast a single state.
PenBuffer g_PenBuffer;

// The toolbar; the parameter buttons (33 on) are filled in by the scene's constructor.
EditButton g_EditButtons[EDIT_BUTTON_COUNT] = {
    {0, 232, 32, 120, 128, 0},    {0, 112, 32, 120, 160, 0},    {352, 112, 32, 120, 192, 0},
    {352, 232, 32, 120, 224, 0},  {192, 80, 160, 32, 96, 128},  {32, 80, 160, 32, 96, 160},
    {32, 352, 160, 32, 96, 192},  {192, 352, 160, 32, 96, 224}, {8, 440, 64, 32, 256, 0},
    {80, 404, 64, 32, 256, 32},   {80, 440, 64, 32, 256, 64},   {152, 404, 64, 32, 256, 96},
    {152, 440, 64, 32, 256, 128}, {304, 406, 64, 64, 256, 160}, {224, 440, 0, 0, 256, 192},
    {228, 404, 32, 32, 320, 0},   {260, 404, 32, 32, 352, 0},   {228, 436, 32, 32, 320, 32},
    {260, 436, 32, 32, 352, 32},  {394, 128, 48, 32, 320, 64},  {438, 75, 64, 16, 320, 96},
    {604, 60, 16, 16, 384, 0},    {620, 60, 16, 16, 384, 16},   {604, 78, 16, 16, 384, 0},
    {620, 78, 16, 16, 384, 16},   {604, 120, 32, 16, 384, 32},  {604, 140, 32, 16, 384, 48},
    {604, 170, 32, 16, 384, 64},  {604, 190, 32, 16, 384, 80},
};

namespace {

// The editor's surfaces in the bitmap list, in the order they are made.
const int kEditorBitmaps[18] = {
    BMP_WINDOW,     BMP_FONT32,       BMP_FONT16,     BMP_FONT10,       BMP_BLOCK,      BMP_CHARACTER1,
    BMP_CHARACTER1_M, BMP_CHARACTER2, BMP_CHARACTER2_M, BMP_CHARACTER3, BMP_CHARACTER3_M, BMP_CHARACTER4,
    BMP_CHARACTER4_M, BMP_SHOT,       BMP_ITEM,       BMP_ITEM_SYS,     BMP_ACCESSORY,  BMP_FONTSP,
};

// The line order is fixed by StateMenu, which turns row n into state n + 2: the first three lines
// are the edit pages, and the rest follow the states array in the constructor. A line added or
// moved here needs the same change there.
const char kMainMenuText[] =
    " ^ﾌﾞﾛｯｸ@ﾉﾊｲﾁ\n"
    " ^ｷｬﾗ@ﾉﾊｲﾁ\n"
    " ^ｱｲﾃﾑ@ﾉﾊｲﾁ\n"
    " ^ﾀｲﾑ@ﾉﾍﾝｺｳ\n"
    " ^ｽｸﾛｰﾙ@ﾊﾝｲ\n"
    " ﾖｺﾉ^ｵｰﾄｽｸﾛｰﾙ@\n"
    " ﾀﾃﾉ^ｵｰﾄｽｸﾛｰﾙ@\n"
    " ﾊｲｹｲﾉﾍﾝｺｳ\n"
    " ﾖｺﾉ^ｻｲｽﾞ@ｦﾍﾝｺｳ\n"
    " ﾀﾃﾉ^ｻｲｽﾞ@ｦﾍﾝｺｳ\n"
    " ^ｸﾘｱ@\n"
    " BGMﾉｾｯﾃｲ\n"
    " ｼﾞｭｳﾘｮｸﾉﾍﾝｺｳ\n"
    " ｱﾀﾘﾊﾝﾃｲ^ﾚﾍﾞﾙ@\n"
    " ^ﾌﾚｰﾑﾚｰﾄ@ﾉﾍﾝｺｳ\n"
    " ^ﾃｽﾄﾌﾟﾚｲ@\n"
    " ^ｾｰﾌﾞ@ﾄ^ﾛｰﾄﾞ@\n"
    " ﾓﾄﾞﾙ";

constexpr double kFadeStep = 6.0;

}  // namespace

EditorScene::EditorScene() {
    // The record is plain data apart from the handler table: start from all zero.
    memset((void*)this, 0, sizeof *this);
    EditHandler* h = m_apfnHandler;
    h[EDITSTATE_FADEIN] = &EditorScene::StateFadeIn;
    h[EDITSTATE_MENU] = &EditorScene::StateMenu;
    h[EDITSTATE_BLOCKPAGE] = h[EDITSTATE_CHARPAGE] = h[EDITSTATE_ITEMPAGE] = &EditorScene::StateEditPage;
    // Listed in the order of the state numbers from EDITSTATE_TIME on, as the loop below places
    // them by position alone.
    const EditHandler states[] = {
        &EditorScene::StateTime,     &EditorScene::StateScrollRange, &EditorScene::StateScrollX,
        &EditorScene::StateScrollY,  &EditorScene::StateBackground,  &EditorScene::StateWidth,
        &EditorScene::StateHeight,   &EditorScene::StateClear,       &EditorScene::StateBgm,
        &EditorScene::StateGravity,  &EditorScene::StateHitLevel,    &EditorScene::StateFrameRate,
        &EditorScene::StateTestPlay, &EditorScene::StateSaveLoad,    &EditorScene::StateBack,
        &EditorScene::StateFadeOut,
    };
    for (int i = 0; i < 16; ++i) h[EDITSTATE_TIME + i] = states[i];
    // Listed in the order of g_EditButtons, so index i here handles button i there. Entry 14 has
    // no size in that table and no handler here.
    const EditHandler buttons[] = {
        &EditorScene::ViewLeftPage,         &EditorScene::ViewLeft,           &EditorScene::ViewRight,
        &EditorScene::ViewRightPage,        &EditorScene::ViewUpPage,         &EditorScene::ViewUp,
        &EditorScene::ViewDown,             &EditorScene::ViewDownPage,       &EditorScene::ButtonMenu,
        &EditorScene::ButtonTestPlay,       &EditorScene::ButtonQuickSave,    &EditorScene::ButtonUndo,
        &EditorScene::ButtonGrid,           &EditorScene::ButtonNextPage,     nullptr,
        &EditorScene::ButtonPenTool,        &EditorScene::ButtonFillTool,     &EditorScene::ButtonFlipTool,
        &EditorScene::ButtonParamTool,      &EditorScene::ButtonSavePalette,  &EditorScene::ButtonGraphicName,
        &EditorScene::ButtonActionPageDown, &EditorScene::ButtonActionPageUp, &EditorScene::ButtonEditPenDown,
        &EditorScene::ButtonEditPenUp,      &EditorScene::ButtonCopyA,        &EditorScene::ButtonPasteA,
        &EditorScene::ButtonCopyB,          &EditorScene::ButtonPasteB,
    };
    for (int i = 0; i < 29; ++i) h[EDIT_BUTTON_SLOT + i] = buttons[i];
    // All 50 parameter buttons, two for each of 25 rows, share one handler.
    for (int i = 0; i < 50; ++i) h[EDIT_BUTTON_SLOT + EDIT_PARAM_BUTTON + i] = &EditorScene::StepParam;
    h[EDIT_TOOL_SLOT + EDITTOOL_PEN] = &EditorScene::ToolPen;
    h[EDIT_TOOL_SLOT + EDITTOOL_FILL] = &EditorScene::ToolFill;
    h[EDIT_TOOL_SLOT + EDITTOOL_FLIP] = &EditorScene::ToolFlip;
    h[EDIT_TOOL_SLOT + EDITTOOL_PARAM] = &EditorScene::ToolParam;

    // The parameter buttons: "-" then "+" for rows 0..24; rows 23 and 24 sit above the others.
    for (int row = 0; row < 25; ++row) {
        // Row 0 lies at 109 and row 22 at 109 + 16 * 22 = 461, while rows 23 and 24 go to 77 and
        // 93. The buttons of row n are 2n for "-" and 2n + 1 for "+".
        const int y = row < 23 ? 109 + 16 * row : (row == 23 ? 77 : 93);
        g_EditButtons[EDIT_PARAM_BUTTON + 2 * row] = {484, y, 16, 16, 384, 0};
        g_EditButtons[EDIT_PARAM_BUTTON + 2 * row + 1] = {500, y, 16, 16, 384, 16};
    }

    RebuildStageBackground();

    // The texts must be freed before the buffer is zeroed, or their handles would be lost.
    for (ItemRecord& item : g_PenBuffer.m_Items) FreeItemMessage(&item);
    memset((void*)&g_PenBuffer, 0, sizeof g_PenBuffer);
    // A stamp has at least one cell, so the zero left by the memset is not a usable size.
    g_PenBuffer.m_nStampW = g_PenBuffer.m_nStampH = 1;
    m_nState = EDITSTATE_INIT;
}

EditorScene::~EditorScene() {
    for (int b : kEditorBitmaps) DDReleaseSurface(&g_SD[b]);
    // Released separately because the background is not in kEditorBitmaps.
    DDReleaseSurface(&g_SD[BMP_BACKGROUND]);
    // A test play goes on with the stage being edited, so the header and both grids are left alone
    // then; the pens and copy buffers are freed either way.
    if (!g_bTestPlay) {
        g_StageHeader.m_nWidth = 0;
        g_StageHeader.m_nHeight = 0;
        FreeItemMessages(g_StageCells, true);
        FreeItemMessages(g_UndoCells, true);
    }
    for (ItemRecord& item : g_PenBuffer.m_Items) FreeItemMessage(&item);
    FreeCopyBuffer(&m_lpCopyBlockA);
    FreeCopyBuffer(&m_lpCopyCharacterA);
    FreeCopyBuffer(&m_lpCopyItemA);
    FreeCopyBuffer(&m_lpCopyActionA);
    FreeCopyBuffer(&m_lpCopyBlockB);
    FreeCopyBuffer(&m_lpCopyCharacterB);
    FreeCopyBuffer(&m_lpCopyItemB);
}

void EditorScene::Frame() {
    ApplyKeyRepeat(&g_Pad);
    ApplyButtonOnce(&g_Pad, 0);
    // The surfaces are loaded on the first frame, not in the constructor. When Init succeeds, the
    // fade-in starts in the same frame.
    if (m_nState == EDITSTATE_INIT) {
        try {
            Init();
        } catch (const char* text) {
            // Leaves the init state even after a failure, so Init is not run again on the next
            // frame.
            m_nState = EDITSTATE_FADEIN;
            TraceLogFatal(g_hWnd, "%s", text);
            return;
        }
        m_nState = EDITSTATE_FADEIN;
    }
    // The constructor zeroed the table, so a number without a handler is null and the frame does
    // nothing.
    if (m_nState < 0 || m_nState >= EDIT_HANDLER_COUNT || !m_apfnHandler[m_nState]) return;
    (this->*m_apfnHandler[m_nState])(&g_BackBuffer);
}

void EditorScene::Init() {
    g_SceneManager.RequestMusic("midi\\Edit.mid", true, MUSIC_EDIT);
    if (!DDCreateSurfaceFromBitmapList(g_SD, kEditorBitmaps, 18)) throw "DDCreateSurfaceFromBitmapList Error";
    ClearCursor(&g_Cursor);
    if (g_nPrevScene == SCENE_GAME) {
        // After a game the view is centred on the player, and the result goes into the saved
        // cursor, because StateMenu restores that one when an edit page is opened.
        CentreViewOnPlayer(&g_Cursor.m_nSavedX, &g_Cursor.m_nSavedY);
        // The grid starts two cells from the left and seven from the top of the screen, 16 pixels
        // a cell: saved cell (3, 4) lies at (80, 176).
        g_Cursor.m_nSavedPosX = (g_Cursor.m_nSavedX + 2) * 16;
        g_Cursor.m_nSavedPosY = (g_Cursor.m_nSavedY + 7) * 16;
    } else {
        g_PenBuffer.m_nSelectedPen = 0;
        m_nEditPen = 0;
        m_nParamRow = 0;
    }
    m_nActionPage = 0;
    if (g_lpDDPalette) {
        // Undo the game's palette animation.
        for (int i = 192; i < 254; ++i) g_Palette[i] = g_BasePalette[i];
        // Sends the 62 entries 192 to 253, the same ones the loop has just reset.
        DDSetPaletteEntries(192, 62);
    }
    for (ItemRecord& item : g_PenBuffer.m_Items) FreeItemMessage(&item);
    // The mask is part of the block record, and the fill compares whole records, so a leftover
    // mask would make equal blocks look different.
    for (StageCell& cell : g_StageCells) cell.m_Block.m_dwSwitchMask = 0;
}

void EditorScene::StateFadeIn(SD* lpSD) {
    DDFillRectPal(lpSD, 0, 0, 640, 480, 16);
    DrawViewBackground(lpSD);
    DrawViewBlocks(lpSD);
    DrawViewCharacters(lpSD);
    // The scene is drawn anew on each frame of the fade, and the menu takes over once DDFadeIn
    // reports the end.
    if (DDFadeIn(g_Palette, 0, 255, 0, 0, 0, kFadeStep, g_BasePalette, false)) m_nState = EDITSTATE_MENU;
}

void EditorScene::StateMenu(SD* lpSD) {
    MoveGridCursor(&g_Pad, &g_Cursor, 0, 16, 400, 48, 0, EDIT_MENU_ROWS - 1);
    DSPlayCursorSound(&g_Pad, 2, SE_CURSOR);
    if (g_Pad.m_wButton & PAD_BUTTON1) {
        DSPlay(SE_DECIDE);
        const int row = g_Cursor.m_nY;
        // Row 0 gives state 2, the block page, and row 3 gives state 5, the time setting.
        m_nState = row + 2;
        // The chosen state starts from its first step, whatever the previous one left behind.
        m_nStep = 0;
        // Rows 0 to 2 open an edit page, which starts with the pen tool and without an undo, so a
        // snapshot from before a settings change cannot be put back.
        if (row <= 2) {
            m_nUndoPage = 0;
            m_nSubMode = EDITMODE_PLACE;
            m_nTool = EDITTOOL_PEN;
            m_nParamRow = 0;
            m_nActionPage = 0;
            m_nActionSlot = 0;
            m_bDoubleClickEdit = 0;
            // The records a panel edited may have moved with a resize since.
            m_lpEditBlock = nullptr;
            m_lpEditCharacter = nullptr;
            m_lpEditItem = nullptr;
            g_PenBuffer.m_nPenMode = PENMODE_STAMP;
            // Brings back the place stored by ButtonMenu or Init. The pixel position is then
            // worked out again with the same offsets of 2 and 7 cells that Init uses.
            RestoreCursor(&g_Cursor);
            g_Cursor.m_nPosX = (g_Cursor.m_nX + 2) * 16;
            g_Cursor.m_nPosY = (g_Cursor.m_nY + 7) * 16;
            // The settings states may have changed the grid as a whole.
            RecountSwitchMarks();
        }
        return;
    }
    DrawMenuScreen(lpSD);
    DDBltFast(lpSD, g_Cursor.m_nPosX, g_Cursor.m_nPosY, 16, 16, &g_SD[BMP_ACCESSORY], 112, 0, BLT_TRANSMIT);
}

void EditorScene::DrawMenuScreen(SD* lpSD) {
    DDFillRectPal(lpSD, 0, 0, 640, 480, 16);
    DrawViewBackground(lpSD);
    DrawViewBlocks(lpSD);
    DrawViewCharacters(lpSD);
    DrawViewItems(lpSD);
    DrawMainMenu(lpSD);
    DrawStatusLine(lpSD);
}

// A settings state ends here and passes its own row, so the cursor stands on the line it came
// from. The pixels must agree with the origin (400, 48) and the step of 16 in StateMenu: row 5
// lies at y 128.
void EditorScene::ReturnToMenu(int row) {
    m_nStep = 0;
    g_Cursor.m_nX = 0;
    g_Cursor.m_nY = row;
    g_Cursor.m_nPosX = 400;
    g_Cursor.m_nPosY = 48 + 16 * row;
    m_nState = EDITSTATE_MENU;
}

void EditorScene::DrawMainMenu(SD* lpSD) {
    // The height has to follow the text: 18 lines of 16 pixels make 288.
    DDDrawWindowText(lpSD, 400, 48, 208, 288, &g_SD[BMP_WINDOW], 1, 31, &g_SD[BMP_FONT16], 16, 16, kMainMenuText, 0);
}

void EditorScene::FormatStatusLine(char* out, int size) const {
    const StageHeader& h = g_StageHeader;
    // The file part, shown as dashes, appears only while the stage has no file name; a named stage
    // gets the shorter line.
    const bool noFile = g_FileState.m_szStageFile[0] == '\0';
    // An unlimited time prints as a dash, so its format takes two numbers instead of three. In
    // both cases snprintf cuts the text to the given size.
    if (h.m_nTime == TIME_UNLIMITED)
        snprintf(out, (size_t)size, noFile ? "^ｻｲｽﾞ@ %d,%d  ^ﾀｲﾑ@ -  ^ﾌｧｲﾙ@ ----" : "^ｻｲｽﾞ@ %d,%d  ^ﾀｲﾑ@ -",
                 h.m_nWidth, h.m_nHeight);
    else
        snprintf(out, (size_t)size, noFile ? "^ｻｲｽﾞ@ %d,%d  ^ﾀｲﾑ@ %d  ^ﾌｧｲﾙ@ ----" : "^ｻｲｽﾞ@ %d,%d  ^ﾀｲﾑ@ %d",
                 h.m_nWidth, h.m_nHeight, h.m_nTime);
}

void EditorScene::DrawStatusLine(SD* lpSD) {
    char text[128];
    FormatStatusLine(text, sizeof text);
    DDDrawWindowText(lpSD, 1, 1, 638, 16, &g_SD[BMP_WINDOW], 1, 31, &g_SD[BMP_FONT16], 16, 16, text, 0);
}
