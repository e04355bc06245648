// The edit page: its frame, the view and its scrolling, the mouse on the view, the palette and
// the switch strip, the right-drag copy into the stamp and the placement of characters.
#include "editor/editor_scene.h"
#include "graphics/dd.h"
#include "shell/input.h"
#include "sound/ds.h"
#include "platform/p_input.h"
#include "platform/p_system.h"
#include <cstdlib>
#include <cstring>

namespace {

// Runs one frame of the edit page. StateEditPage reads the mouse, scrolls, turns the pointer into
// a view cell, and then lets the mouse areas and the buttons act before the page is drawn. The
// cursor is kept in view cells and the drag anchor in stage cells, so m_nViewX and m_nViewY link
// the two. A right-drag fills the stamp in g_PenBuffer through GetDragRect and CopyDragRect, and
// StampCell lays its entries down with the same choice of layers. Character and item writes take
// the cell's switch marks out of the counts first and add them back afterwards.
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Shift and Ctrl are read when they are used, so a stamp or a copy can change layers mid-drag.
bool ShiftHeld() { return PKey_IsDown(VK_SHIFT) != 0; }
bool CtrlHeld() { return PKey_IsDown(VK_CONTROL) != 0; }

// Cell (0, 0) of the view sits at pixel (32, 112), hence the 2 and the 7: cell (3, 4) gives (80,
// 176). MouseToCursor does the reverse.
void SetCursorCell(MenuCursor* c, int x, int y) {
    c->m_nX = x;
    c->m_nY = y;
    c->m_nPosX = (x + 2) * 16;
    c->m_nPosY = (y + 7) * 16;
}

StageCell& CellAt(int column, int row) { return CheckedCellAt(g_StageCells, CellIndex(&g_StageHeader, column, row)); }

}  // namespace

void EditorScene::StateEditPage(SD* lpSD) {
    PenBuffer& pen = g_PenBuffer;
    ReadMouse(&pen.m_Mouse, 7, g_bDDWindow != 0);
    ScrollByKeys(&g_Cursor);
    MouseToCursor(&g_Cursor, &pen);
    if (g_Pad.m_wButton & PAD_BUTTON2) {
        DSPlay(SE_CANCEL);
        SaveCursor(&g_Cursor);
        // The menu opens on the row of the page being left, so the row is worked out while
        // m_nState still names that page.
        g_Cursor.m_nY = m_nState - EDITSTATE_BLOCKPAGE;
        m_nState = EDITSTATE_MENU;
        return;
    }
    // Comes after the scrolling and MouseToCursor, because it adds the view's origin to the
    // cursor's cell to find the stage cell.
    HandleMouse();
    // A button handler sets this flag when it takes a push, as StepParam does. It is cleared here
    // so that the test after the loop sees this frame's pushes alone.
    m_bButtonHit = 0;
    for (int i = 0; i < EDIT_BUTTON_COUNT; ++i) {
        const EditButton& b = g_EditButtons[i];
        const POINT pt = pen.m_Mouse.m_ptPos;
        // Activity is asked anew for each button, so a change of sub-mode by an earlier handler
        // counts at once. The right and bottom edges lie outside, so adjoining buttons share no
        // pixel.
        if (!IsButtonActive(i) || pt.x < b.x || pt.x >= b.x + b.w || pt.y < b.y || pt.y >= b.y + b.h) continue;
        RunButton(i);
        // The view's page-up button ends the frame undrawn on its press.
        if (i == 4 && pen.m_Mouse.m_bLeftPush) return;
    }
    // A push that no button took closes the pen's parameters again.
    if (m_nSubMode == EDITMODE_PENPARAM && !m_bButtonHit && (pen.m_Mouse.m_bLeftPush || pen.m_Mouse.m_bRightPush)) {
        DSPlay(SE_DECIDE);
        m_nSubMode = EDITMODE_PLACE;
        m_bDoubleClickEdit = 0;
    }
    DrawEditPage(lpSD);
}

// The handler may change the switch marks of the edited cell, so they leave the counts before it
// runs and are added after it, as the cell then stands.
void EditorScene::RunButton(int i) {
    const EditHandler fn = m_apfnHandler[EDIT_BUTTON_SLOT + i];
    if (!fn) return;
    const PenBuffer& pen = g_PenBuffer;
    StageCell* edited = nullptr;
    // Only the editing of a placed cell is bracketed; the anchor holds its stage position, and -1
    // means there is none. Changes to a palette pen leave the counts alone.
    if (m_nSubMode == EDITMODE_CELLPARAM && pen.m_nAnchorX >= 0 && pen.m_nAnchorY >= 0)
        edited = &CellAt(pen.m_nAnchorX, pen.m_nAnchorY);
    if (edited) CountSwitchMarks(*edited, -1);
    (this->*fn)(&g_BackBuffer);
    if (edited) CountSwitchMarks(*edited, 1);
}

bool EditorScene::IsViewCellInStage(int dx, int dy) const {
    const int column = m_nViewX + dx, row = m_nViewY + dy;
    return column >= 0 && column < g_StageHeader.m_nWidth && row >= 0 && row < g_StageHeader.m_nHeight;
}

// Puts the player at view column 10, row 7, where the stage's edges allow it, and returns its
// place in the view. At column 50 of a wide stage the view starts at 40 and x is 10; at column 4
// it starts at 0 and x is 4.
void EditorScene::CentreViewOnPlayer(int* x, int* y) {
    int px = 0, py = 0;
    FindPlayerStart(&g_StageHeader, g_StageCells, &px, &py);
    m_nViewX = Clamp(px - 10, 0, g_StageHeader.m_nWidth - VIEW_COLUMNS);
    m_nViewY = Clamp(py - 7, 0, g_StageHeader.m_nHeight - VIEW_ROWS);
    *x = px - m_nViewX;
    *y = py - m_nViewY;
}

void EditorScene::MoveView(int dx, int dy) {
    m_nViewX = Clamp(m_nViewX + dx, 0, g_StageHeader.m_nWidth - VIEW_COLUMNS);
    m_nViewY = Clamp(m_nViewY + dy, 0, g_StageHeader.m_nHeight - VIEW_ROWS);
    // In a stage smaller than the view the upper bound is negative and Clamp hands it back, so the
    // origin is lifted to 0 again.
    if (m_nViewX < 0) m_nViewX = 0;
    if (m_nViewY < 0) m_nViewY = 0;
}

// Without Ctrl one direction moves the view by one cell, left winning over right, up and down.
// With Ctrl the view moves by its own size, and both axes can move in the same frame.
void EditorScene::ScrollByKeys(MenuCursor* cursor) {
    const uint16_t dir = g_Pad.m_wDir;
    const int width = g_StageHeader.m_nWidth, height = g_StageHeader.m_nHeight;
    if (!CtrlHeld()) {
        if (dir & PAD_LEFT) {
            DSPlay(SE_CURSOR);
            // The sound comes before this test, so a key pressed against the edge is still heard.
            if (m_nViewX < 1) return;
            --m_nViewX;
        } else if (dir & PAD_RIGHT) {
            DSPlay(SE_CURSOR);
            if (m_nViewX >= width - 1) return;
            // The clamp ends the scroll with the stage's last column at the view's right edge.
            m_nViewX = Clamp(m_nViewX + 1, 0, width - VIEW_COLUMNS);
        } else if (dir & PAD_UP) {
            DSPlay(SE_CURSOR);
            if (m_nViewY < 1) return;
            --m_nViewY;
        } else if (dir & PAD_DOWN) {
            DSPlay(SE_CURSOR);
            if (m_nViewY >= height - 1) return;
            m_nViewY = Clamp(m_nViewY + 1, 0, height - VIEW_ROWS);
        }
    } else {
        const int moves[4][3] = {{PAD_LEFT, -VIEW_COLUMNS, 0}, {PAD_RIGHT, VIEW_COLUMNS, 0},
                                 {PAD_UP, 0, -VIEW_ROWS}, {PAD_DOWN, 0, VIEW_ROWS}};
        for (const auto& m : moves) {
            if (!(dir & m[0])) continue;
            DSPlay(SE_CURSOR);
            MoveView(m[1], m[2]);
        }
    }
    // The cell is kept and its pixel position worked out anew, so the cursor stands still while
    // the stage moves under it.
    SetCursorCell(cursor, cursor->m_nX, cursor->m_nY);
}

// The view is 320 by 240 pixels, or 20 by 15 cells: pixel (100, 200) is cell (4, 5). Outside it
// the cursor keeps its last cell.
void EditorScene::MouseToCursor(MenuCursor* cursor, PenBuffer* pen) {
    const int x = pen->m_Mouse.m_ptPos.x, y = pen->m_Mouse.m_ptPos.y;
    if (x >= 32 && x < 352 && y >= 112 && y < 352) SetCursorCell(cursor, (x - 32) / 16, (y - 112) / 16);
}

// Also gives the stage position through the pointers that are not null. The cursor must be on the
// stage; HandleMouse asks IsViewCellInStage before it comes here.
StageCell& EditorScene::CursorCell(int* x, int* y) {
    const int column = m_nViewX + g_Cursor.m_nX, row = m_nViewY + g_Cursor.m_nY;
    if (x) *x = column;
    if (y) *y = row;
    return CellAt(column, row);
}

// In the view the tool runs first, then the double click, the closing of a double-click edit and
// last the right-drag. A step that returns keeps the later ones from using the same push.
void EditorScene::HandleMouse() {
    PenBuffer& pen = g_PenBuffer;
    MouseState& m = pen.m_Mouse;
    const int mx = m.m_ptPos.x, my = m.m_ptPos.y;

    if (mx >= 32 && mx < 352 && my >= 112 && my < 352) {
        if (!IsViewCellInStage(g_Cursor.m_nX, g_Cursor.m_nY)) return;
        if (!m_bDoubleClickEdit && m_nTool >= 0 && m_nTool <= EDITTOOL_PARAM) {
            const EditHandler tool = m_apfnHandler[EDIT_TOOL_SLOT + m_nTool];
            if (tool) (this->*tool)(&g_BackBuffer);
        }
        if (m.m_bRightPush) {
            const uint32_t t = PSys_TimeMs();
            // A second right push in time opens the cell's parameters, and the return keeps it
            // from starting a drag as well.
            if (t - m_dwLastRightClick <= DOUBLE_CLICK_MS) {
                DSPlay(SE_DECIDE);
                m_bDoubleClickEdit = 1;
                Pen_Parameter_In();
                return;
            }
            m_dwLastRightClick = PSys_TimeMs();
        }
        if (m_bDoubleClickEdit && m.m_bLeftRelease) {
            DSPlay(SE_DECIDE);
            // With the anchor gone, RunButton finds no edited cell.
            pen.m_nAnchorX = pen.m_nAnchorY = -1;
            m_nSubMode = EDITMODE_PLACE;
            m_bDoubleClickEdit = 0;
            switch (Page()) {
            case EDITSTATE_BLOCKPAGE: m_lpEditBlock = nullptr; break;
            case EDITSTATE_CHARPAGE: m_lpEditCharacter = nullptr; break;
            case EDITSTATE_ITEMPAGE: m_lpEditItem = nullptr; break;
            }
            return;
        }
        if (m_bDoubleClickEdit || (m_nTool != EDITTOOL_PEN && m_nTool != EDITTOOL_FILL)) return;
        if (m.m_bRightPush) {
            DSPlay(SE_INVISIBLE);
            // The anchor is a stage position, so the rectangle keeps its first corner when the
            // view scrolls during the drag.
            CursorCell(&pen.m_nAnchorX, &pen.m_nAnchorY);
            pen.m_nPenMode = PENMODE_DRAG;
            return;
        }
        // The copy is made on the release, and only if there is an anchor to measure from.
        if (m.m_bRight || !m.m_bRightRelease || pen.m_nAnchorX == -1 || pen.m_nAnchorY == -1) return;
        CopyDragRect();
        pen.m_nPenMode = PENMODE_STAMP;
        return;
    }

    if (mx >= 448 && mx < 608 && my >= 64 && my < 480) {
        // Pens run down columns of 13, each 32 pixels square: pixel (500, 140) gives 1 * 13 + 2 =
        // 15. The area's bounds keep the result within 0..64.
        const int p = ((mx - 448) / 32) * 13 + (my - 64) / 32;
        if (m_nSubMode != EDITMODE_PLACE) return;
        // A left push takes the pen as a 1 by 1 stamp, except with the parameter tool, where it
        // opens the pen's parameters as a right push does.
        if (m.m_bLeftPush && m_nTool != EDITTOOL_PARAM) {
            DSPlay(SE_DECIDE);
            switch (Page()) {
            case EDITSTATE_BLOCKPAGE: pen.m_Blocks[0] = GetPenBlock(p); break;
            case EDITSTATE_CHARPAGE: pen.m_Characters[0] = GetPenCharacter(p); break;
            case EDITSTATE_ITEMPAGE: CopyItemRecord(&pen.m_Items[0], &CheckedCellAt(g_PaletteCells, p).m_Item); break;
            }
            pen.m_nSelectedPen = p;
            pen.m_nStampW = pen.m_nStampH = 1;
        } else if (m.m_bRightPush || m.m_bLeftPush) {
            if (p == 0) {
                DSPlay(SE_ERROR);
                return;
            }
            DSPlay(SE_DECIDE);
            m_nEditPen = p;
            SetEditedRecords(&CheckedCellAt(g_PaletteCells, p));
            m_nSubMode = EDITMODE_PENPARAM;
            m_nActionPage = 0;
            // The push is spent here; otherwise StateEditPage would take it as a click beside the
            // panel and close the parameters in the same frame.
            m.m_bLeftPush = m.m_bRightPush = 0;
        }
        return;
    }

    if (mx >= 24 && mx < 536 && my >= 24 && my < 40 && m.m_bLeftPush) {
        DSPlay(SE_DECIDE);
        // A box of 16 pixels stands for one bit: x = 60 gives 36 / 16 = 2 and flips bit 2. The
        // strip's 512 pixels keep the shift within 0..31.
        g_StageHeader.m_dwSwitchFlags ^= 1u << ((mx - 24) / 16);
    }
}

// The pointers lead into the cell itself, so a stepped parameter changes it at once and nothing
// has to be written back.
void EditorScene::SetEditedRecords(StageCell* cell) {
    m_lpEditBlock = &cell->m_Block;
    m_lpEditCharacter = &cell->m_Character;
    m_lpEditItem = &cell->m_Item;
}

// Spans the anchor and the cursor, both ends included, with left and top in view cells. With the
// view at 30, the anchor at 35 and the cursor at 2, the width is |30 - 35 + 2| + 1 = 4 and left is
// 2.
bool EditorScene::GetDragRect(int* left, int* top, int* w, int* h) const {
    const PenBuffer& pen = g_PenBuffer;
    const int ax = pen.m_nAnchorX, ay = pen.m_nAnchorY;
    if (ax == -1 || ay == -1) return false;
    const int vx = m_nViewX, vy = m_nViewY, kx = g_Cursor.m_nX, ky = g_Cursor.m_nY;
    *w = std::abs(vx - ax + kx) + 1;
    // Past the limit the anchor's cell stays one edge of the rectangle, and the side towards the
    // cursor is cut short.
    if (*w <= STAMP_MAX_W) {
        *left = ax - vx < kx ? ax - vx : kx;
    } else {
        *w = STAMP_MAX_W;
        *left = vx + kx >= ax ? ax - vx : ax - vx - (STAMP_MAX_W - 1);
    }
    *h = std::abs(vy - ay + ky) + 1;
    if (*h <= STAMP_MAX_H) {
        *top = ay - vy < ky ? ay - vy : ky;
    } else {
        *h = STAMP_MAX_H;
        *top = vy + ky >= ay ? ay - vy : ay - vy - (STAMP_MAX_H - 1);
    }
    return true;
}

void EditorScene::CopyDragRect() {
    PenBuffer& pen = g_PenBuffer;
    int left, top, w, h;
    if (!GetDragRect(&left, &top, &w, &h)) return;
    pen.m_nStampW = w;
    pen.m_nStampH = h;
    const int width = g_StageHeader.m_nWidth, height = g_StageHeader.m_nHeight;
    for (int j = 0; j < h; ++j) {
        const int row = m_nViewY + top + j;
        if (row >= height) break;
        for (int i = 0; i < w; ++i) {
            const int column = m_nViewX + left + i;
            // A cell outside the stage is skipped, and its stamp entry keeps what it held.
            if (column < 0 || row < 0 || column >= width) continue;
            const StageCell& s = CellAt(column, row);
            // Rows of the stamp lie STAMP_MAX_W apart whatever its width, so a reader must use the
            // same index.
            const int e = i + STAMP_MAX_W * j;
            // Shift takes character and item, Ctrl all three layers, neither the page's own layer.
            // Shift wins when both are held.
            if (ShiftHeld()) {
                pen.m_Characters[e] = s.m_Character;
                CopyItemRecord(&pen.m_Items[e], &s.m_Item);
            } else if (CtrlHeld()) {
                pen.m_Blocks[e] = s.m_Block;
                pen.m_Characters[e] = s.m_Character;
                CopyItemRecord(&pen.m_Items[e], &s.m_Item);
            } else {
                switch (Page()) {
                case EDITSTATE_BLOCKPAGE: pen.m_Blocks[e] = s.m_Block; break;
                case EDITSTATE_CHARPAGE: pen.m_Characters[e] = s.m_Character; break;
                case EDITSTATE_ITEMPAGE: CopyItemRecord(&pen.m_Items[e], &s.m_Item); break;
                }
            }
        }
    }
}

void EditorScene::StampCell(int x, int y, int e) {
    PenBuffer& pen = g_PenBuffer;
    StageCell& cell = CellAt(x, y);
    auto placeItem = [&]() {
        CountSwitchMarks(cell, -1);
        CopyItemRecord(&cell.m_Item, &pen.m_Items[e]);
        CountSwitchMarks(cell, 1);
    };
    if (ShiftHeld()) {
        // Characters go through PlaceCharacter and not straight into the cell, because placing one
        // can move or remove the player elsewhere.
        PlaceCharacter(x, y, pen.m_Characters[e]);
        placeItem();
    } else if (CtrlHeld()) {
        cell.m_Block = pen.m_Blocks[e];
        PlaceCharacter(x, y, pen.m_Characters[e]);
        placeItem();
    } else {
        switch (Page()) {
        case EDITSTATE_BLOCKPAGE: cell.m_Block = pen.m_Blocks[e]; break;
        case EDITSTATE_CHARPAGE: PlaceCharacter(x, y, pen.m_Characters[e]); break;
        case EDITSTATE_ITEMPAGE: placeItem(); break;
        }
    }
}

// Player over player is a plain overwrite. Another character over the player first sends the
// player to a different cell, and a player placed elsewhere first replaces the one found on the
// stage.
void EditorScene::PlaceCharacter(int x, int y, const CharacterRecord& record) {
    const StageHeader* h = &g_StageHeader;
    const long long target = CellIndex(h, x, y);
    auto write = [&](StageCell& cell, const CharacterRecord& c) {
        CountSwitchMarks(cell, -1);
        memmove(&cell.m_Character, &c, sizeof(CharacterRecord));
        CountSwitchMarks(cell, 1);
    };
    // The first cell, row by row, whose character is of the kind (the target skipped when asked).
    auto find = [&](int kind, bool skipTarget) -> long long {
        for (int r = 0; r < h->m_nHeight; ++r)
            for (int c = 0; c < h->m_nWidth; ++c) {
                const long long i = CellIndex(h, c, r);
                if (skipTarget && i == target) continue;
                if (CheckedCellAt(g_StageCells, i).m_Character.m_nKind == kind) return i;
            }
        return -1;
    };
    StageCell& t = CheckedCellAt(g_StageCells, target);
    // Both kinds are read before the first write, so the choices below rest on the stage as it
    // was.
    const bool targetPlayer = t.m_Character.m_nKind == CHARKIND_PLAYER;
    const bool recordPlayer = record.m_nKind == CHARKIND_PLAYER;
    if (targetPlayer && recordPlayer) {
        write(t, record);
        return;
    }
    if (targetPlayer) {
        long long to = find(CHARKIND_NONE, true);
        // A stage without a free cell takes the player into cell 0, or into cell 1 when the
        // player is leaving cell 0, so that it is never lost.
        if (to < 0) to = target == 0 ? 1 : 0;
        // The moved player is made afresh from pen 1, not copied from the target cell.
        write(CheckedCellAt(g_StageCells, to), GetPenCharacter(1));
    }
    if (recordPlayer) {
        const long long from = find(CHARKIND_PLAYER, false);
        if (from >= 0) {
            CharacterRecord none = GetPenCharacter(0);
            none.m_nGraphic = 0;
            write(CheckedCellAt(g_StageCells, from), none);
        }
    }
    write(t, record);
}

BlockRecord EditorScene::GetPenBlock(int pen) const { return CheckedCellAt(g_PaletteCells, pen).m_Block; }

// Kind and flip come from the pen's number, whatever the palette holds: pen 1 is the player. The
// change is made on a copy, so the palette stays as it is.
CharacterRecord EditorScene::GetPenCharacter(int pen) const {
    CharacterRecord c = CheckedCellAt(g_PaletteCells, pen).m_Character;
    c.m_nKind = pen == 1 ? CHARKIND_PLAYER : CHARKIND_OTHER;
    c.m_bFlip = pen == 1 ? 1 : 0;
    return c;
}

ItemRecord EditorScene::GetPenItem(int pen) const { return CheckedCellAt(g_PaletteCells, pen).m_Item; }

// The tests rule buttons out one after another, and a button that passes them all is active.
// StateEditPage skips the inactive ones, so a handler here does not run without its sub-mode and
// page.
bool EditorScene::IsButtonActive(int i) const {
    const int s = m_nSubMode, page = Page(), a = m_nActionPage;
    const bool param = i >= EDIT_PARAM_BUTTON;
    // While placing, or with no record to edit, the parameter buttons are off.
    if (s == EDITMODE_PLACE || (!m_lpEditBlock && !m_lpEditCharacter && !m_lpEditItem))
        if ((i >= 20 && i <= 28) || param) return false;
    if (page == EDITSTATE_BLOCKPAGE && i >= 49) return false;
    if (page == EDITSTATE_CHARPAGE || page == EDITSTATE_ITEMPAGE) {
        // The buttons from 79 on belong to the action pages; page 0 ends at 78.
        if (a == 0 && i >= 79) return false;
        if (a != 0 && i == 20) return false;
    }
    if (s != EDITMODE_PENPARAM) {
        if (i == 23 || i == 24) return false;
        if (s == EDITMODE_PLACE && (i == 20 || i == 21 || i == 22)) return false;
    }
    if (s == EDITMODE_CELLPARAM || s == EDITMODE_PENPARAM) {
        if (i == 19) return false;
        if (page == EDITSTATE_BLOCKPAGE && (i == 21 || i == 22)) return false;
    }
    return true;
}
