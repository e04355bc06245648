// The edit page's toolbar, the four tools with the fill, the one-level undo, the copy buffers
// and the switch marks of the strip.
#include "editor/editor_scene.h"
#include "editor/edit_dialogs.h"
#include "graphics/dd.h"
#include "scenes/play_globals.h"
#include "shell/app.h"
#include "shell/scene_manager.h"
#include "shell/trace.h"
#include "sound/ds.h"
#include "stage/records.h"
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Carries out what the mouse does on the edit page. The button handlers choose the page, tool, pen
// mode and sub-mode, and the tool handlers then work on the stage cell under the cursor, with the
// pen and the fill taking their blocks from the stamp in g_PenBuffer. Both of these call SaveUndo
// before they change a cell, and Undo puts that snapshot back once. Copy and paste act on the
// record named by the m_lpEdit pointers, so a pen or cell has to be opened for editing first. The
// switch marks are counted from the stage grid and are rebuilt after an undo.
const MouseState& Mouse() { return g_PenBuffer.m_Mouse; }
bool LeftPress() { return Mouse().m_bLeftPush != 0; }
bool AnyPress() { return Mouse().m_bLeftPush || Mouse().m_bRightPush; }

// Takes stage coordinates, not view coordinates. The anchor in g_PenBuffer can be passed as it is,
// because Pen_Parameter_In stores it with the view offset already added.
StageCell& CellAt(int column, int row) { return CheckedCellAt(g_StageCells, CellIndex(&g_StageHeader, column, row)); }

// Goes round block, character, item and back to block. The plain + 1 relies on the page states
// being consecutive in that order.
int NextPage(int page) { return page == EDITSTATE_ITEMPAGE ? EDITSTATE_BLOCKPAGE : page + 1; }

// Any other state counts as absent, so a caller treats it like an empty cell.
bool IsPresent(const StageCell& cell, int page) {
    switch (page) {
    case EDITSTATE_BLOCKPAGE: return HasBlock(cell);
    case EDITSTATE_CHARPAGE: return HasCharacter(cell);
    case EDITSTATE_ITEMPAGE: return HasItem(cell);
    default: return false;
    }
}

}  // namespace

// ---- view scrolling ----

void EditorScene::ViewLeftPage(SD*) { if (LeftPress()) { DSPlay(SE_CURSOR); MoveView(-VIEW_COLUMNS, 0); } }
// The view handlers test the push and not the held button, so keeping the mouse down on an arrow
// scrolls once per press.
void EditorScene::ViewLeft(SD*) { if (LeftPress()) { DSPlay(SE_CURSOR); MoveView(-1, 0); } }
void EditorScene::ViewRight(SD*) { if (LeftPress()) { DSPlay(SE_CURSOR); MoveView(1, 0); } }
void EditorScene::ViewRightPage(SD*) { if (LeftPress()) { DSPlay(SE_CURSOR); MoveView(VIEW_COLUMNS, 0); } }
void EditorScene::ViewUpPage(SD*) { if (LeftPress()) { DSPlay(SE_CURSOR); MoveView(0, -VIEW_ROWS); } }
void EditorScene::ViewUp(SD*) { if (LeftPress()) { DSPlay(SE_CURSOR); MoveView(0, -1); } }
void EditorScene::ViewDown(SD*) { if (LeftPress()) { DSPlay(SE_CURSOR); MoveView(0, 1); } }
void EditorScene::ViewDownPage(SD*) { if (LeftPress()) { DSPlay(SE_CURSOR); MoveView(0, VIEW_ROWS); } }

// ---- page buttons ----

void EditorScene::ButtonMenu(SD*) {
    if (!LeftPress()) return;
    DSPlay(SE_DECIDE);
    // The save has to come before m_nY is cleared: the main menu uses the same g_Cursor for its
    // rows, and StateMenu restores the saved place when an edit page is chosen.
    SaveCursor(&g_Cursor);
    g_Cursor.m_nY = 0;
    m_nState = EDITSTATE_MENU;
}

void EditorScene::ButtonTestPlay(SD* lpSD) {
    if (!LeftPress()) return;
    DSPlay(SE_DECIDE);
    // Runs the same handler that the main menu reaches through m_nState, but within this frame.
    StateTestPlay(lpSD);
}

void EditorScene::ButtonQuickSave(SD*) {
    if (!LeftPress()) return;
    DSPlay(SE_DECIDE);
    SaveStage(true);
}

void EditorScene::ButtonUndo(SD*) {
    if (!LeftPress()) return;
    // m_nUndoPage doubles as the sign of a stored snapshot: SaveUndo sets it and Undo clears it,
    // so a second undo in a row ends here.
    if (m_nUndoPage == 0) {
        DSPlay(SE_ERROR);
        return;
    }
    DSPlay(SE_DECIDE);
    Undo(g_StageCells);
}

void EditorScene::ButtonGrid(SD*) {
    if (!LeftPress()) return;
    DSPlay(SE_DECIDE);
    m_bGrid = !m_bGrid;
}

void EditorScene::ButtonNextPage(SD*) {
    if (!LeftPress()) return;
    // Fill and flip are tied to one page each, which their buttons set, so the page may not change
    // under them.
    if (m_nTool == EDITTOOL_FILL || m_nTool == EDITTOOL_FLIP) {
        DSPlay(SE_ERROR);
        return;
    }
    DSPlay(SE_DECIDE);
    const int page = Page();
    if (!page) return;
    // While placing or editing a pen no stage cell is involved, so the page simply moves on,
    // whatever the grid holds.
    if (m_nSubMode == EDITMODE_PLACE || m_nSubMode == EDITMODE_PENPARAM) {
        m_nState = NextPage(page);
        m_nActionPage = 0;
        if (m_nSubMode == EDITMODE_PENPARAM) m_bButtonHit = 1;
        return;
    }
    const PenBuffer& pen = g_PenBuffer;
    if (pen.m_nAnchorX == -1) return;
    StageCell& cell = CellAt(pen.m_nAnchorX, pen.m_nAnchorY);
    int next = page;
    // An opened cell only moves to a page on which it has a record. With a block and an item but
    // no character, the block page leads to the item page and the item page back to the block
    // page; with a block alone the page stays.
    if (IsPresent(cell, NextPage(page))) next = NextPage(page);
    else if (IsPresent(cell, NextPage(NextPage(page)))) next = NextPage(NextPage(page));
    if (next != page) m_nActionPage = 0;
    m_nState = next;
    // All three are cleared so that only the pointer of the new page is set. It points into the
    // grid cell itself, so edits change the stage directly, and it is valid only until the grid is
    // resized.
    m_lpEditBlock = nullptr;
    m_lpEditCharacter = nullptr;
    m_lpEditItem = nullptr;
    switch (next) {
    case EDITSTATE_BLOCKPAGE: m_lpEditBlock = &cell.m_Block; break;
    case EDITSTATE_CHARPAGE: m_lpEditCharacter = &cell.m_Character; break;
    case EDITSTATE_ITEMPAGE: m_lpEditItem = &cell.m_Item; break;
    }
}

void EditorScene::ButtonPenTool(SD*) {
    if (!LeftPress()) return;
    DSPlay(SE_DECIDE);
    m_nTool = EDITTOOL_PEN;
    g_PenBuffer.m_nPenMode = PENMODE_STAMP;
    m_nSubMode = EDITMODE_PLACE;
    m_bDoubleClickEdit = 0;
}

void EditorScene::ButtonFillTool(SD*) {
    if (!LeftPress()) return;
    DSPlay(SE_DECIDE);
    m_nTool = EDITTOOL_FILL;
    g_PenBuffer.m_nPenMode = PENMODE_STAMP;
    m_nSubMode = EDITMODE_PLACE;
    m_bDoubleClickEdit = 0;
    // FillFrom compares and writes blocks only, so the tool forces the block page.
    m_nState = EDITSTATE_BLOCKPAGE;
}

void EditorScene::ButtonFlipTool(SD*) {
    if (!LeftPress()) return;
    DSPlay(SE_DECIDE);
    m_nTool = EDITTOOL_FLIP;
    g_PenBuffer.m_nPenMode = PENMODE_SINGLE;
    m_nSubMode = EDITMODE_PLACE;
    m_bDoubleClickEdit = 0;
    // ToolFlip changes the character of a cell, so this is the page it needs.
    m_nState = EDITSTATE_CHARPAGE;
}

void EditorScene::ButtonParamTool(SD*) {
    if (!LeftPress()) return;
    DSPlay(SE_DECIDE);
    m_nTool = EDITTOOL_PARAM;
    g_PenBuffer.m_nPenMode = PENMODE_SELECTED;
    // An anchor of -1 means that no cell is open. The sub-mode stays EDITMODE_PLACE until
    // ToolParam finds a record under the cursor and switches to EDITMODE_CELLPARAM.
    g_PenBuffer.m_nAnchorX = g_PenBuffer.m_nAnchorY = -1;
    m_lpEditBlock = nullptr;
    m_lpEditCharacter = nullptr;
    m_lpEditItem = nullptr;
    m_nSubMode = EDITMODE_PLACE;
    m_bDoubleClickEdit = 0;
}

void EditorScene::ButtonSavePalette(SD*) {
    if (!LeftPress()) return;
    DSPlay(SE_DECIDE);
    SavePalette();
}

void EditorScene::ButtonGraphicName(SD*) {
    if (!LeftPress()) return;
    DSPlay(SE_DECIDE);
    m_bButtonHit = 1;
    const StageCell* cell = nullptr;
    // The name belongs to the graphic number, so all cells and pens with that graphic share it.
    // The number comes from the anchored cell in cell mode and from the edited palette pen
    // otherwise.
    if (m_nSubMode == EDITMODE_CELLPARAM) {
        if (g_PenBuffer.m_nAnchorX < 0 || g_PenBuffer.m_nAnchorY < 0) return;
        cell = &CellAt(g_PenBuffer.m_nAnchorX, g_PenBuffer.m_nAnchorY);
    } else {
        cell = &CheckedCellAt(g_PaletteCells, m_nEditPen);
    }
    int g;
    char (*names)[NAME_LENGTH];
    switch (Page()) {
    case EDITSTATE_BLOCKPAGE: g = cell->m_Block.m_nGraphic; names = g_szBlockNames; break;
    case EDITSTATE_CHARPAGE: g = cell->m_Character.m_nGraphic; names = g_szCharacterNames; break;
    case EDITSTATE_ITEMPAGE: g = cell->m_Item.m_nGraphic; names = g_szItemNames; break;
    default: return;
    }
    // The graphic number is a record byte: only the 65 entries of the table can be named.
    if (g < 0 || g >= PEN_COUNT) return;
    RunNameDialog(names[g]);
}

void EditorScene::ButtonActionPageDown(SD*) {
    if (!LeftPress()) return;
    DSPlay(SE_DECIDE);
    m_bButtonHit = 1;
    // Page 0 is the head of the record and pages 1 to SLOT_COUNT are its action slots, so going
    // down from 0 wraps to the last slot.
    m_nActionPage = m_nActionPage <= 0 ? SLOT_COUNT : m_nActionPage - 1;
    // The slot is the page less one: page 3 shows slot 2, and page 0 gives -1, which is why users
    // of the slot check its range.
    m_nActionSlot = m_nActionPage - 1;
}

void EditorScene::ButtonActionPageUp(SD*) {
    if (!LeftPress()) return;
    DSPlay(SE_DECIDE);
    m_bButtonHit = 1;
    m_nActionPage = m_nActionPage >= SLOT_COUNT ? 0 : m_nActionPage + 1;
    m_nActionSlot = m_nActionPage - 1;
}

void EditorScene::ButtonEditPenDown(SD*) {
    if (!AnyPress()) return;
    DSPlay(SE_DECIDE);
    m_bButtonHit = 1;
    const int step = Mouse().m_bLeftPush ? 1 : 10;
    // The left button steps by 1, the right by 10. Pen 0 is left out: with 65 pens, 5 less 10
    // stops at 1, and the next press wraps from 1 to 64.
    m_nEditPen = m_nEditPen <= 1 ? PEN_COUNT - 1 : (m_nEditPen - step < 1 ? 1 : m_nEditPen - step);
    // Has to follow each change of the number, so that the records being edited belong to the pen
    // shown.
    SetEditedRecords(&CheckedCellAt(g_PaletteCells, m_nEditPen));
}

void EditorScene::ButtonEditPenUp(SD*) {
    if (!AnyPress()) return;
    DSPlay(SE_DECIDE);
    m_bButtonHit = 1;
    const int step = Mouse().m_bLeftPush ? 1 : 10;
    // The mirror of the step down: 60 plus 10 stops at 64, and the next press wraps to 1.
    m_nEditPen = m_nEditPen >= PEN_COUNT - 1 ? 1 : (m_nEditPen + step > PEN_COUNT - 1 ? PEN_COUNT - 1 : m_nEditPen + step);
    SetEditedRecords(&CheckedCellAt(g_PaletteCells, m_nEditPen));
}

// ---- copy buffers ----

void EditorScene::ButtonCopyA(SD*) {
    if (!AnyPress()) return;
    DSPlay(SE_DECIDE);
    m_bButtonHit = 1;
    switch (Page()) {
    case EDITSTATE_BLOCKPAGE:
        if (m_lpEditBlock) CopyBlockToBuffer(&m_lpCopyBlockA, m_lpEditBlock);
        break;
    case EDITSTATE_CHARPAGE:
        if (!m_lpEditCharacter) break;
        // Buffer A follows the action page: the head page copies the character record, a slot page
        // copies just that one action.
        if (m_nActionPage == 0) {
            CopyCharacterToBuffer(&m_lpCopyCharacterA, m_lpEditCharacter);
        } else if (m_nActionSlot >= 0 && m_nActionSlot < SLOT_COUNT) {
            CopyActionToBuffer(&m_lpCopyActionA, &m_lpEditCharacter->m_Actions[m_nActionSlot]);
            // Kept beside the copied action because ButtonPasteA accepts it only where the kind
            // matches.
            m_nCopyActionKind = m_lpEditCharacter->m_nKind;
        }
        break;
    case EDITSTATE_ITEMPAGE:
        if (!m_lpEditItem) break;
        if (m_nActionPage == 0) {
            CopyItemToBuffer(&m_lpCopyItemA, m_lpEditItem);
        } else if (m_nActionSlot >= 0 && m_nActionSlot < SLOT_COUNT) {
            CopyActionToBuffer(&m_lpCopyActionA, &m_lpEditItem->m_Actions[m_nActionSlot]);
            // Actions from items are filed as kind 1 and share the buffer with those of
            // characters, so an action can pass between an item and a character whose m_nKind is
            // 1.
            m_nCopyActionKind = 1;
        }
        break;
    }
}

void EditorScene::ButtonPasteA(SD*) {
    if (!AnyPress()) return;
    m_bButtonHit = 1;
    bool pasted = false;
    const bool slotPage = m_nActionPage != 0 && m_nActionSlot >= 0 && m_nActionSlot < SLOT_COUNT;
    switch (Page()) {
    case EDITSTATE_BLOCKPAGE:
        if (m_lpEditBlock && m_lpCopyBlockA) {
            *m_lpEditBlock = *m_lpCopyBlockA;
            pasted = true;
        }
        break;
    case EDITSTATE_CHARPAGE:
        if (!m_lpEditCharacter) break;
        if (m_nActionPage == 0) {
            if (m_lpCopyCharacterA && m_lpCopyCharacterA->m_nKind == m_lpEditCharacter->m_nKind) {
                // Only the first CHARACTER_HEAD_SIZE bytes are pasted, although the buffer holds a
                // full record; ButtonPasteB is the one that replaces everything.
                memcpy(m_lpEditCharacter, m_lpCopyCharacterA, CHARACTER_HEAD_SIZE);
                // A pen does not take over the flip of the copied character, while a stage cell
                // does.
                if (m_nSubMode == EDITMODE_PENPARAM) m_lpEditCharacter->m_bFlip = 0;
                pasted = true;
            }
        } else if (slotPage && m_lpCopyActionA && m_nCopyActionKind == m_lpEditCharacter->m_nKind) {
            m_lpEditCharacter->m_Actions[m_nActionSlot] = *m_lpCopyActionA;
            pasted = true;
        }
        break;
    case EDITSTATE_ITEMPAGE:
        if (!m_lpEditItem) break;
        if (m_nActionPage == 0) {
            if (m_lpCopyItemA) {
                // CopyItemRecord replaces the whole item, so the target's own actions are set
                // aside and put back; the paste then changes the rest of the record only.
                ActionEntry slots[SLOT_COUNT];
                memcpy(slots, m_lpEditItem->m_Actions, sizeof slots);
                pasted = CopyItemRecord(m_lpEditItem, m_lpCopyItemA) != 0;
                memcpy(m_lpEditItem->m_Actions, slots, sizeof slots);
            }
        } else if (slotPage && m_lpCopyActionA && m_nCopyActionKind == 1) {
            m_lpEditItem->m_Actions[m_nActionSlot] = *m_lpCopyActionA;
            pasted = true;
        }
        break;
    }
    DSPlay(pasted ? SE_DECIDE : SE_ERROR);
}

// Buffer B ignores the action page and takes the full record, actions included. It is separate
// from buffer A, so both can hold something at once.
void EditorScene::ButtonCopyB(SD*) {
    if (!AnyPress()) return;
    DSPlay(SE_DECIDE);
    m_bButtonHit = 1;
    switch (Page()) {
    case EDITSTATE_BLOCKPAGE: if (m_lpEditBlock) CopyBlockToBuffer(&m_lpCopyBlockB, m_lpEditBlock); break;
    case EDITSTATE_CHARPAGE: if (m_lpEditCharacter) CopyCharacterToBuffer(&m_lpCopyCharacterB, m_lpEditCharacter); break;
    case EDITSTATE_ITEMPAGE: if (m_lpEditItem) CopyItemToBuffer(&m_lpCopyItemB, m_lpEditItem); break;
    }
}

void EditorScene::ButtonPasteB(SD*) {
    if (!AnyPress()) return;
    DSPlay(SE_DECIDE);
    m_bButtonHit = 1;
    bool pasted = false;
    switch (Page()) {
    case EDITSTATE_BLOCKPAGE:
        if (m_lpEditBlock && m_lpCopyBlockB) {
            *m_lpEditBlock = *m_lpCopyBlockB;
            pasted = true;
        }
        break;
    case EDITSTATE_CHARPAGE:
        // A character can only be replaced by one of the same kind, as in ButtonPasteA.
        if (m_lpEditCharacter && m_lpCopyCharacterB && m_lpCopyCharacterB->m_nKind == m_lpEditCharacter->m_nKind) {
            *m_lpEditCharacter = *m_lpCopyCharacterB;
            if (m_nSubMode == EDITMODE_PENPARAM) m_lpEditCharacter->m_bFlip = 0;
            pasted = true;
        }
        break;
    case EDITSTATE_ITEMPAGE:
        // Items go through CopyItemRecord instead of a plain assignment because a record can hold
        // a message handle, and two records must not own the same text.
        if (m_lpEditItem && m_lpCopyItemB) pasted = CopyItemRecord(m_lpEditItem, m_lpCopyItemB) != 0;
        break;
    }
    DSPlay(pasted ? SE_DECIDE : SE_ERROR);
}

// ---- tools ----

void EditorScene::ToolPen(SD*) {
    const MouseState& m = Mouse();
    // The press takes the undo snapshot and stamps at once: a click whose release comes before
    // the next frame (a quick tap, or a press frame slowed by the snapshot of a large stage)
    // still places the pen.
    if (m.m_bLeftPush) {
        DSPlay(SE_DECIDE);
        SaveUndo();
    }
    // Goes on for as long as the button is held. The snapshot was taken at the press only, so one
    // undo takes back the whole stroke.
    if (!m.m_bLeft) return;
    const PenBuffer& pen = g_PenBuffer;
    const int width = g_StageHeader.m_nWidth, height = g_StageHeader.m_nHeight;
    // Keeps the stamp between one cell and the size of the buffer, so the element index below
    // stays inside it.
    const int w = pen.m_nStampW < 1 ? 1 : (pen.m_nStampW > STAMP_MAX_W ? STAMP_MAX_W : pen.m_nStampW);
    const int h = pen.m_nStampH < 1 ? 1 : (pen.m_nStampH > STAMP_MAX_H ? STAMP_MAX_H : pen.m_nStampH);
    for (int j = 0; j < h; ++j) {
        const int row = m_nViewY + g_Cursor.m_nY + j;
        // The stamp is cut off at the lower and right edges: three cells wide with its left cell
        // in the last column, it places one column.
        if (row >= height) break;
        for (int i = 0; i < w; ++i) {
            const int column = m_nViewX + g_Cursor.m_nX + i;
            if (column >= width) break;
            // Stamp rows are STAMP_MAX_W apart however narrow the stamp is, so element (2, 1) has
            // index STAMP_MAX_W + 2.
            StampCell(column, row, i + STAMP_MAX_W * j);
        }
    }
}

void EditorScene::ToolFill(SD*) {
    if (!Mouse().m_bLeftPush) return;
    DSPlay(SE_DECIDE);
    SaveUndo();
    int x, y;
    // A copy is needed, not a reference: the clicked cell is the first to be painted over, and the
    // later cells are still compared with its old block.
    m_FillTarget = CursorCell(&x, &y).m_Block;
    const size_t count = (size_t)g_StageHeader.m_nWidth * (size_t)g_StageHeader.m_nHeight;
    // The trailing () sets every mark to zero, and nothrow turns a failed allocation into the null
    // tested below.
    m_lpFillVisited = new (std::nothrow) uint8_t[count]();
    if (!m_lpFillVisited) {
        MemErrMesBox();
        return;
    }
    m_nFillDepth = 0;
    FillFrom(x, y, 0, 0);
    delete[] m_lpFillVisited;
    m_lpFillVisited = nullptr;
}

namespace {
// One call of the fill's recursion: its cell, its stamp element and the next neighbour to try.
struct FillCall {
    int x, y, i, j;
    // Counts 0 to 3 for left, right, up and down; 4 means that all four were tried.
    int next;
};
}

// The fill visits the cells as a recursion would (left, right, up, down, at most 5000 calls
// deep); the calls are kept in a list of their own instead of on the program's stack.
void EditorScene::FillFrom(int x, int y, int i, int j) {
    const PenBuffer& pen = g_PenBuffer;
    const int width = g_StageHeader.m_nWidth, height = g_StageHeader.m_nHeight;
    const int sw = pen.m_nStampW < 1 ? 1 : (pen.m_nStampW > STAMP_MAX_W ? STAMP_MAX_W : pen.m_nStampW);
    const int sh = pen.m_nStampH < 1 ? 1 : (pen.m_nStampH > STAMP_MAX_H ? STAMP_MAX_H : pen.m_nStampH);
    if (!m_lpFillVisited || x < 0 || y < 0 || x >= width || y >= height) return;
    const int baseDepth = m_nFillDepth;
    // The first steps of a call: false when it returns at once.
    auto enter = [&](int cx, int cy, int ci, int cj) {
        uint8_t& visited = m_lpFillVisited[(size_t)cy * (size_t)width + (size_t)cx];
        StageCell& cell = CellAt(cx, cy);
        // The whole record must match, byte for byte. The visited mark is needed as well, because
        // a stamp block equal to the target would leave a painted cell looking unpainted.
        if (visited || memcmp(&cell.m_Block, &m_FillTarget, sizeof(BlockRecord)) != 0) return false;
        // Comes before the cell is marked, so a cell refused for depth can still be filled when a
        // shorter path reaches it.
        if (m_nFillDepth >= FILL_DEPTH_LIMIT) return false;
        cell.m_Block = pen.m_Blocks[ci + STAMP_MAX_W * cj];
        visited = 1;
        return true;
    };
    if (!enter(x, y, i % sw, j % sh)) return;
    std::vector<FillCall> calls;
    // The depth limit keeps the list within this size, so push_back never has to move it.
    calls.reserve(FILL_DEPTH_LIMIT + 1);
    calls.push_back({x, y, i % sw, j % sh, 0});
    while (!calls.empty()) {
        FillCall& c = calls.back();
        if (c.next == 4) {
            calls.pop_back();
            continue;
        }
        // Advances before the neighbour is tried, so the continue at a stage edge cannot pick the
        // same direction again.
        const int k = c.next++;
        int nx = c.x, ny = c.y, ni = c.i, nj = c.j;
        // The stamp repeats as a pattern from the clicked cell: each step also moves one element
        // and wraps. With a stamp three wide, the cell left of element 0 gets element 2, and the
        // one right of element 2 gets element 0.
        if (k == 0) { if (--nx < 0) continue; ni = ni == 0 ? sw - 1 : ni - 1; }
        else if (k == 1) { if (++nx >= width) continue; ni = ni == sw - 1 ? 0 : ni + 1; }
        else if (k == 2) { if (--ny < 0) continue; nj = nj == 0 ? sh - 1 : nj - 1; }
        else { if (++ny >= height) continue; nj = nj == sh - 1 ? 0 : nj + 1; }
        // Stands for the depth a recursive call would have: one open call makes its neighbours
        // depth 1.
        m_nFillDepth = baseDepth + (int)calls.size();
        if (enter(nx, ny, ni, nj)) calls.push_back({nx, ny, ni, nj, 0});
    }
    m_nFillDepth = baseDepth;
}

void EditorScene::ToolFlip(SD*) {
    if (!Mouse().m_bLeftPush) return;
    DSPlay(SE_DECIDE);
    CharacterRecord& c = CursorCell().m_Character;
    c.m_bFlip = c.m_bFlip ? 0 : 1;
}

void EditorScene::ToolParam(SD*) {
    if (!Mouse().m_bLeftPush) return;
    DSPlay(SE_DECIDE);
    Pen_Parameter_In();
}

void EditorScene::Pen_Parameter_In() {
    // Row times width plus column, with the view offset in both: width 200, view (10, 0) and
    // cursor (3, 2) give 2 * 200 + 10 + 3 = 413.
    const long long nNum = (long long)(g_Cursor.m_nY + m_nViewY) * g_StageHeader.m_nWidth + m_nViewX + g_Cursor.m_nX;
    TraceLogF("Pen_Parameter_In nNum = %lld", nNum);
    // A newly opened record starts at its head page, not at the slot last shown for another one.
    m_nActionPage = 0;
    PenBuffer& pen = g_PenBuffer;
    StageCell& cell = CheckedCellAt(g_StageCells, nNum);
    bool found = false;
    switch (Page()) {
    case EDITSTATE_BLOCKPAGE:
        found = HasBlock(cell);
        m_lpEditBlock = found ? &cell.m_Block : nullptr;
        break;
    case EDITSTATE_CHARPAGE:
        found = HasCharacter(cell);
        m_lpEditCharacter = found ? &cell.m_Character : nullptr;
        break;
    case EDITSTATE_ITEMPAGE:
        found = HasItem(cell);
        m_lpEditItem = found ? &cell.m_Item : nullptr;
        break;
    }
    if (found) {
        // Stored in stage coordinates, so the anchor stays on its cell when the view scrolls.
        pen.m_nAnchorX = m_nViewX + g_Cursor.m_nX;
        pen.m_nAnchorY = m_nViewY + g_Cursor.m_nY;
        m_nSubMode = EDITMODE_CELLPARAM;
    } else {
        // A click on a cell without a record for this page closes the panel.
        pen.m_nAnchorX = pen.m_nAnchorY = -1;
        m_nSubMode = EDITMODE_PLACE;
        m_bDoubleClickEdit = 0;
    }
    TraceLogF("%s", "Pen_Parameter_In Out");
}

// ---- undo ----

// The undo grid takes the stage grid in one copy; only the texts that exist are duplicated, so
// that each grid owns its own.
void EditorScene::SaveUndo() {
    // The old texts must be freed first, since the raw copy below overwrites their handles.
    FreeItemMessages(g_UndoCells, false);
    if (g_UndoCells.size() != g_StageCells.size()) {
        try {
            g_UndoCells.resize(g_StageCells.size());
        } catch (const std::bad_alloc&) {
            // An empty grid makes a later Undo copy nothing, as it takes the smaller of the two
            // sizes.
            g_UndoCells.clear();
            MemErrMesBox();
            return;
        }
    }
    if (!g_StageCells.empty())
        memcpy((void*)g_UndoCells.data(), g_StageCells.data(), g_StageCells.size() * sizeof(StageCell));
    // After the raw copy both grids hold the same handles; this pass gives the undo grid its own
    // texts.
    for (size_t i = 0; i < g_StageCells.size(); ++i)
        if (g_StageCells[i].m_Item.m_hMessage) CopyItemRecord(&g_UndoCells[i].m_Item, &g_StageCells[i].m_Item);
    const int page = Page();
    // Moves the page states 2 to 4 down to 1 to 3, the range Undo accepts, which leaves 0 free for
    // "nothing to undo".
    m_nUndoPage = page ? page - 1 : 1;
}

void EditorScene::Undo(StageCells& grid) {
    if (m_nUndoPage < 1 || m_nUndoPage > 3) return;
    // The sizes can differ, so only cells present in both grids are restored.
    const size_t count = grid.size() < g_UndoCells.size() ? grid.size() : g_UndoCells.size();
    // Same order as in SaveUndo: free the texts, copy the cells, then duplicate the texts that
    // exist.
    for (size_t i = 0; i < count; ++i) FreeItemMessage(&grid[i].m_Item);
    if (count) memcpy((void*)grid.data(), g_UndoCells.data(), count * sizeof(StageCell));
    for (size_t i = 0; i < count; ++i)
        if (g_UndoCells[i].m_Item.m_hMessage) CopyItemRecord(&grid[i].m_Item, &g_UndoCells[i].m_Item);
    // The snapshot counts as used up, so there is no redo.
    m_nUndoPage = 0;
    RecountSwitchMarks();
}

// ---- switch marks ----

void EditorScene::CountSwitchMarks(const StageCell& cell, int delta) {
    const ItemRecord& item = cell.m_Item;
    // Only operations 1 and 2 count, and flag 1 goes to entry 0.
    if ((item.m_nFlagOp == 1 || item.m_nFlagOp == 2) && item.m_nFlag >= 1 && item.m_nFlag <= SWITCH_FLAGS)
        m_SwitchMarks.m_anFlag[item.m_nFlag - 1] += delta;
    const int g = cell.m_Character.m_nGroup;
    int entry = -1;
    // Three neighbouring groups share an entry, and the ranges 6 to 65 and 66 to 125 fall on the
    // same 20 entries: group 10 gives 4 / 3 = 1, and so does group 70. Other groups leave no mark.
    if (g >= 6 && g <= 65) entry = (g - 6) / 3;
    else if (g >= 66 && g <= 125) entry = (g - 66) / 3;
    if (entry >= 0 && entry < SWITCH_GROUPS) m_SwitchMarks.m_anGroup[entry] += delta;
}

void EditorScene::RecountSwitchMarks() {
    memset(&m_SwitchMarks, 0, sizeof m_SwitchMarks);
    for (const StageCell& cell : g_StageCells) CountSwitchMarks(cell, 1);
}
