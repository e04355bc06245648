// The stage editor: a scene of state, button and tool handlers over the stage in memory, with
// the edit page's pen buffer and button table.
#pragma once
#include "shell/input.h"
#include "stage/params.h"
#include "stage/stage.h"
#include <cstdint>
#include <functional>

struct SD;

// States. The three placement pages are EDITSTATE_BLOCKPAGE .. EDITSTATE_ITEMPAGE (stage/params.h).
enum {
    EDITSTATE_INIT = -1,
    EDITSTATE_FADEIN = 0,
    EDITSTATE_MENU = 1,
    EDITSTATE_TIME = 5,
    EDITSTATE_SCROLLRANGE = 6,
    EDITSTATE_SCROLLX = 7,
    EDITSTATE_SCROLLY = 8,
    EDITSTATE_BACKGROUND = 9,
    EDITSTATE_WIDTH = 10,
    EDITSTATE_HEIGHT = 11,
    EDITSTATE_CLEAR = 12,
    EDITSTATE_BGM = 13,
    EDITSTATE_GRAVITY = 14,
    EDITSTATE_HITLEVEL = 15,
    EDITSTATE_FRAMERATE = 16,
    EDITSTATE_TESTPLAY = 17,
    EDITSTATE_SAVELOAD = 18,
    EDITSTATE_BACK = 19,
    EDITSTATE_FADEOUT = 20,
};
enum { EDITTOOL_PEN = 0, EDITTOOL_FILL = 1, EDITTOOL_FLIP = 2, EDITTOOL_PARAM = 3 };
enum { EDITMODE_PLACE = 0, EDITMODE_CELLPARAM = 1, EDITMODE_PENPARAM = 2 };
enum { PENMODE_STAMP = 0, PENMODE_SINGLE = 1, PENMODE_SELECTED = 2, PENMODE_DRAG = 3 };
constexpr int EDIT_HANDLER_COUNT = 108;
constexpr int EDIT_BUTTON_COUNT = 83;
constexpr int EDIT_BUTTON_SLOT = 21;      // entry i of g_EditButtons calls handler slot 21 + i
constexpr int EDIT_PARAM_BUTTON = 33;     // first parameter button; two per row
constexpr int EDIT_TOOL_SLOT = 104;       // the tools, by m_nTool
constexpr int EDIT_MENU_ROWS = 18;
constexpr int STAMP_MAX_W = 20;
constexpr int STAMP_MAX_H = 15;
constexpr int STAMP_CELLS = STAMP_MAX_W * STAMP_MAX_H;
constexpr int VIEW_COLUMNS = 20;
constexpr int VIEW_ROWS = 15;
constexpr int FILL_DEPTH_LIMIT = 5000;
constexpr uint32_t DOUBLE_CLICK_MS = 400;
constexpr int SWITCH_FLAGS = 32;
constexpr int SWITCH_GROUPS = 31;

// The editor's stamp and the mouse it reads.
struct PenBuffer {
    int m_nPenMode;
    int m_nStampW, m_nStampH;
    BlockRecord m_Blocks[STAMP_CELLS];
    CharacterRecord m_Characters[STAMP_CELLS];
    ItemRecord m_Items[STAMP_CELLS];     // each owns its message text
    int m_nAnchorX, m_nAnchorY;          // open right-drag or edited cell; -1 = none
    int m_nSelectedPen;                  // framed in the palette; -1 = none
    MouseState m_Mouse;
};

// One button of the edit page: its screen rectangle and the place of its picture in surface 26.
struct EditButton {
    int x, y, w, h;
    int sx, sy;
};

// Which switch flags the stage's items turn on (first row of the strip) and which switch
// groups its characters belong to (second row): counts kept up to date as cells change.
struct SwitchMarks {
    int m_anFlag[SWITCH_FLAGS];
    int m_anGroup[SWITCH_GROUPS];
};

class EditorScene;
typedef void (EditorScene::*EditHandler)(SD* lpSD);

class EditorScene {
public:
    int m_nState;
    int m_nStep;
    EditHandler m_apfnHandler[EDIT_HANDLER_COUNT];
    int m_nTool;
    int m_nViewX, m_nViewY;
    int m_nSubMode;
    int m_bGrid;
    uint8_t* m_lpFillVisited;
    int m_nFillDepth;
    BlockRecord m_FillTarget;
    int m_nUndoPage;
    int m_bButtonHit;
    BlockRecord* m_lpEditBlock;
    CharacterRecord* m_lpEditCharacter;
    ItemRecord* m_lpEditItem;
    BlockRecord* m_lpCopyBlockA;
    CharacterRecord* m_lpCopyCharacterA;
    ItemRecord* m_lpCopyItemA;
    ActionEntry* m_lpCopyActionA;
    int m_nCopyActionKind;
    BlockRecord* m_lpCopyBlockB;
    CharacterRecord* m_lpCopyCharacterB;
    ItemRecord* m_lpCopyItemB;
    int m_nEditPen;
    int m_nParamRow;
    int m_nActionPage;
    int m_nActionSlot;
    uint32_t m_dwLastRightClick;
    int m_bDoubleClickEdit;
    SwitchMarks m_SwitchMarks;
    // The settings states: the header as it was when the value's editing began (restored on
    // cancel) and the height being chosen.
    StageHeader m_SavedHeader;
    int m_nWorkHeight;

    EditorScene();
    ~EditorScene();
    void Frame();

    // ---- scene and main menu ----
    void Init();
    void StateFadeIn(SD* lpSD);
    void StateMenu(SD* lpSD);
    void DrawMainMenu(SD* lpSD);
    void DrawStatusLine(SD* lpSD);
    // The status line's text (Shift-JIS) into out.
    void FormatStatusLine(char* out, int size) const;
    // The view with every layer, the main menu window and the status line: the picture the
    // main menu and the settings states draw under their own windows.
    void DrawMenuScreen(SD* lpSD);
    // Back to the main menu with its cursor on row.
    void ReturnToMenu(int row);

    // ---- edit page ----
    void StateEditPage(SD* lpSD);
    bool IsViewCellInStage(int dx, int dy) const;
    void CentreViewOnPlayer(int* x, int* y);
    void ScrollByKeys(MenuCursor* cursor);
    void MouseToCursor(MenuCursor* cursor, PenBuffer* pen);
    void HandleMouse();
    bool IsButtonActive(int i) const;
    void PlaceCharacter(int x, int y, const CharacterRecord& record);
    BlockRecord GetPenBlock(int pen) const;
    CharacterRecord GetPenCharacter(int pen) const;
    ItemRecord GetPenItem(int pen) const;
    // The right-drag's rectangle from the anchor to the cursor: its first view column and row
    // and its size; false when there is no anchor.
    bool GetDragRect(int* left, int* top, int* w, int* h) const;
    void CopyDragRect();
    // The page of the edit page (block, character or item page); 0 outside the pages.
    int Page() const { return m_nState >= EDITSTATE_BLOCKPAGE && m_nState <= EDITSTATE_ITEMPAGE ? m_nState : 0; }

    // ---- toolbar ----
    void ViewLeftPage(SD* lpSD);
    void ViewLeft(SD* lpSD);
    void ViewRight(SD* lpSD);
    void ViewRightPage(SD* lpSD);
    void ViewUpPage(SD* lpSD);
    void ViewUp(SD* lpSD);
    void ViewDown(SD* lpSD);
    void ViewDownPage(SD* lpSD);
    void ButtonMenu(SD* lpSD);
    void ButtonTestPlay(SD* lpSD);
    void ButtonQuickSave(SD* lpSD);
    void ButtonUndo(SD* lpSD);
    void ButtonGrid(SD* lpSD);
    void ButtonNextPage(SD* lpSD);
    void ButtonPenTool(SD* lpSD);
    void ButtonFillTool(SD* lpSD);
    void ButtonFlipTool(SD* lpSD);
    void ButtonParamTool(SD* lpSD);
    void ButtonSavePalette(SD* lpSD);
    void ButtonGraphicName(SD* lpSD);
    void ButtonActionPageDown(SD* lpSD);
    void ButtonActionPageUp(SD* lpSD);
    void ButtonEditPenDown(SD* lpSD);
    void ButtonEditPenUp(SD* lpSD);
    void ButtonCopyA(SD* lpSD);
    void ButtonPasteA(SD* lpSD);
    void ButtonCopyB(SD* lpSD);
    void ButtonPasteB(SD* lpSD);

    // ---- tools, undo ----
    void ToolPen(SD* lpSD);
    void ToolFill(SD* lpSD);
    void ToolFlip(SD* lpSD);
    void ToolParam(SD* lpSD);
    void FillFrom(int x, int y, int i, int j);
    void Pen_Parameter_In();
    void SaveUndo();
    void Undo(StageCells& grid);

    // ---- switch marks ----
    // Adds (delta 1) or removes (delta -1) what one cell contributes to the marks.
    void CountSwitchMarks(const StageCell& cell, int delta);
    void RecountSwitchMarks();
    // The stage cell under the view cursor (stage column and row into x and y when given).
    StageCell& CursorCell(int* x = nullptr, int* y = nullptr);

    // ---- parameter panel ----
    void StepParam(SD* lpSD);
    void StepValue(void* field, int step, int row, int type);
    // The action slot the panel shows on the current page, null on page 0 and the block page.
    ActionEntry* ShownSlot() const;
    // The description of one row of the record the panel edits on the current page.
    void GetShownParamDesc(ParamDesc* out, int row) const;

    // ---- settings states ----
    void StateTime(SD* lpSD);
    void StateScrollRange(SD* lpSD);
    void StateScrollX(SD* lpSD);
    void StateScrollY(SD* lpSD);
    void StateBackground(SD* lpSD);
    void StateWidth(SD* lpSD);
    void StateHeight(SD* lpSD);
    void StateClear(SD* lpSD);
    void StateBgm(SD* lpSD);
    void StateGravity(SD* lpSD);
    void StateHitLevel(SD* lpSD);
    void StateFrameRate(SD* lpSD);
    void StateTestPlay(SD* lpSD);
    void StateSaveLoad(SD* lpSD);
    void StateBack(SD* lpSD);
    void StateFadeOut(SD* lpSD);
    // A fresh stage from the default palette, the view at the top-left.
    void MakeNewStage();
    typedef std::function<void(int step)> ValueInputFn;
    bool ValueStateFrame(SD* lpSD, const ValueInputFn& apply, int small, int big);
    // The window text of the value state being shown (Shift-JIS; empty in any other state).
    void FormatValueText(char* out, int size) const;
    void StateAutoScroll(SD* lpSD, int32_t* speed);

    // ---- file operations ----
    void ChooseBgmFile();
    int SaveStage(bool quick);
    int LoadStage();
    int SavePalette();
    int LoadPalette();
    int ChooseDefaultPalette();

    // ---- drawing ----
    void DrawEditPage(SD* lpSD);
    void DrawViewBackground(SD* lpSD);
    void DrawViewBlocks(SD* lpSD);
    void DrawViewCharacters(SD* lpSD);
    void DrawViewItems(SD* lpSD);
    void DrawSwitchStrip(SD* lpSD);
    void DrawSwitchHover(SD* lpSD, int colour);
    void DrawBlockPalette(SD* lpSD);
    void DrawCharacterPalette(SD* lpSD);
    void DrawItemPalette(SD* lpSD);
    void DrawPenPreview(SD* lpSD);
    void DrawBlockPage(SD* lpSD, BlockRecord* block);
    void DrawCharacterPage(SD* lpSD, CharacterRecord* character);
    void DrawItemPage(SD* lpSD, ItemRecord* item);
    void DrawButtons(SD* lpSD);
    void DrawGrid(SD* lpSD);
    void DrawCentreGuides(SD* lpSD);
    void DrawCursorPosition(SD* lpSD);
    void DrawMouseHint(SD* lpSD);
    void DrawPenFrame(SD* lpSD, int colour);

private:
    void DrawPaletteFrame(SD* lpSD);
    void DrawParamRows(SD* lpSD, int page, BlockRecord* block, CharacterRecord* character, ItemRecord* item);
    void DrawActionPreviews(SD* lpSD, const ActionEntry* slot);
    void StampCell(int x, int y, int e);
    void MoveView(int dx, int dy);
    void SetEditedRecords(StageCell* cell);
    // Runs a button handler; a panel edit of a placed cell keeps the switch marks current.
    void RunButton(int i);
};

// The steppers of the parameter panel, one per field type: a step from an end wraps to the other
// end, any other step stops at the end it would pass.
void StepS8(void* field, int step, int min, int max);
void StepU8(void* field, int step, int min, int max);
void StepS16(void* field, int step, int min, int max);
void StepU16(void* field, int step, int min, int max);

extern PenBuffer g_PenBuffer;
extern EditButton g_EditButtons[EDIT_BUTTON_COUNT];
// Frames shown so far by the mouse hint (lives as long as the program).
extern int g_nMouseHintCount;
