// Everything the edit page draws: the half-scale view of the stage with its layers, the switch
// strip, the pen palettes and preview, the parameter panels, the buttons and the overlays.
#include "editor/editor_scene.h"
#include "graphics/dd.h"
#include "graphics/font.h"
#include "shell/bitmap_list.h"
#include "shell/paths.h"
#include "platform/p_input.h"
#include <cstdio>
#include <cstring>

// Paints the edit page back to front, with DrawEditPage fixing the order: view layers, one panel
// or palette, buttons, then overlays. The view starts at pixel (32, 112) and gives each stage cell
// 16 pixels, so screen positions come from the cell minus the view offset. Picture sheets hold 13
// graphics to a column, hence the recurring g / 13 and g % 13. Panels and palettes read the live
// stage and palette records, so an edit shows at the next draw. Drawing also changes state:
// DrawMouseHint advances this counter, and DrawPenFrame drops the selected pen during a drag.
int g_nMouseHintCount = 0;

namespace {

SD* Surface(int n) { return &g_SD[n]; }

StageCell& CellAt(int column, int row) { return CheckedCellAt(g_StageCells, CellIndex(&g_StageHeader, column, row)); }

// Character pictures exist for graphics 1..51 on the four sheets; any other record byte shows
// nothing, so a sheet index made from a record never leaves the character sheets.
bool CharacterGraphic(const CharacterRecord& c) { return c.m_nGraphic > 0 && c.m_nGraphic < 52; }
// Reduced to 0 or 1 because the result is added to a sheet index and multiplied into source
// positions; a raw record byte could point far outside the picture.
int Flip(const CharacterRecord& c) { return c.m_bFlip ? 1 : 0; }
int BlockMode(const CharacterRecord& c) { return c.m_nBlockMode ? 1 : 0; }

void Text10(SD* dst, int x, int y, const char* text) { DDDrawText(dst, x, y, 10, 10, Surface(BMP_FONT10), text); }

// Half-size character: the view and the action previews.
void DrawCharacterMini(SD* dst, int x, int y, const CharacterRecord& c) {
    if (!CharacterGraphic(c)) return;
    const int g = c.m_nGraphic, f = Flip(c);
    // The two 16-pixel columns trade places on the flipped sheet: with m_nHP 255 the source is x
    // 528 unflipped and 512 flipped, with other values the reverse.
    const int sx = c.m_nHP == 255 ? 528 - 16 * f : 512 + 16 * f;
    // Sheets come in pairs, unflipped then flipped. Graphic 30 flipped gives 2 * 2 + 1, the sheet
    // five after BMP_CHARACTER1, and row 4, so y 128, or 144 in block mode.
    DDBltFast(dst, x, y, 16, 16, Surface(BMP_CHARACTER1 + 2 * (g / 13) + f), sx, 32 * (g % 13) + 16 * BlockMode(c),
              BLT_TRANSMIT);
}

// Full-size character: the palette and the pen preview unflipped, the panel as the record faces.
void DrawCharacterFull(SD* dst, int x, int y, const CharacterRecord& c, bool facing) {
    if (!CharacterGraphic(c)) return;
    const int g = c.m_nGraphic, f = facing ? Flip(c) : 0;
    // Four variants lie side by side: block mode adds 256 and m_nHP 255 adds 128, so both together
    // read from x 384.
    const int sx = 256 * BlockMode(c) + (c.m_nHP == 255 ? 128 : 0);
    DDBltFast(dst, x, y, 32, 32, Surface(BMP_CHARACTER1 + 2 * (g / 13) + f), sx, 32 * (g % 13), BLT_TRANSMIT);
}

void DrawBlockFull(SD* dst, int x, int y, int g) {
    // Graphic 0 is drawn here, unlike in the view, where DrawViewBlocks skips it. Graphic 20 comes
    // from column 1, row 7: source (160, 224).
    if (g < 0) return;
    DDBltFast(dst, x, y, 32, 32, Surface(BMP_BLOCK), 128 + 32 * (g / 13), 32 * (g % 13), BLT_TRANSMIT);
}

void DrawItemFull(SD* dst, int x, int y, int g) {
    if (g < 0) return;
    // Full-size item columns are 64 pixels apart although a picture is 32 wide; the half-size ones
    // in DrawItemMini start at x 256 and are 32 apart.
    DDBltFast(dst, x, y, 32, 32, Surface(BMP_ITEM_SYS), 64 * (g / 13), 32 * (g % 13), BLT_TRANSMIT);
}

void DrawItemMini(SD* dst, int x, int y, int g) {
    if (g < 0) return;
    DDBltFast(dst, x, y, 16, 16, Surface(BMP_ITEM_SYS), 256 + 32 * (g / 13), 16 * (g % 13), BLT_TRANSMIT);
}

// A graphic's name from a name table; the graphic number is a record byte, checked first.
void DrawGraphicName(SD* dst, int x, int y, const PenNames names, int g) {
    if (g < 0 || g >= PEN_COUNT) return;
    // One byte more than a table entry, so that a name filling its whole entry still gets a NUL.
    char name[NAME_LENGTH + 1];
    memcpy(name, names[g], NAME_LENGTH);
    name[NAME_LENGTH] = '\0';
    g_Font.Draw(dst, x, y, name, 0);
}

// The first line of a message, at most 16 bytes, never cutting a two-byte character.
void MessagePreview(const char* text, char* out) {
    int n = 0;
    while (text[n] && text[n] != '\r' && text[n] != '\n') {
        // The test of the next byte keeps a lead byte at the very end of the text from carrying n
        // past the NUL.
        const int len = IsSjisLead((unsigned char)text[n]) && text[n + 1] ? 2 : 1;
        // After 15 bytes a two-byte character would make 17, so the preview stops at 15. The
        // caller's buffer must hold 17 bytes, the NUL included.
        if (n + len > 16) break;
        n += len;
    }
    memcpy(out, text, (size_t)n);
    out[n] = '\0';
}

}  // namespace

// ---- the page ----

void EditorScene::DrawEditPage(SD* lpSD) {
    DDFillRectPal(lpSD, 0, 0, 640, 480, 16);
    DrawViewBackground(lpSD);
    DrawViewBlocks(lpSD);
    DrawViewCharacters(lpSD);
    DrawSwitchStrip(lpSD);
    DrawViewItems(lpSD);
    // The sub-mode picks whose record the right side shows: a palette pen's, the palette itself,
    // or the stage cell at the anchor. The page then picks the block, character or item part of
    // it.
    const int page = Page();
    if (m_nSubMode == EDITMODE_PENPARAM) {
        StageCell& pen = CheckedCellAt(g_PaletteCells, m_nEditPen);
        if (page == EDITSTATE_BLOCKPAGE) DrawBlockPage(lpSD, &pen.m_Block);
        else if (page == EDITSTATE_CHARPAGE) DrawCharacterPage(lpSD, &pen.m_Character);
        else if (page == EDITSTATE_ITEMPAGE) DrawItemPage(lpSD, &pen.m_Item);
    } else if (m_nSubMode == EDITMODE_PLACE) {
        if (page == EDITSTATE_BLOCKPAGE) DrawBlockPalette(lpSD);
        else if (page == EDITSTATE_CHARPAGE) DrawCharacterPalette(lpSD);
        else if (page == EDITSTATE_ITEMPAGE) DrawItemPalette(lpSD);
        // Follows the palette, and only this sub-mode shows it; the parameter panels begin at x
        // 384 and would cover the same place.
        DrawPenPreview(lpSD);
    } else if (g_PenBuffer.m_nAnchorX >= 0 && g_PenBuffer.m_nAnchorY >= 0) {
        StageCell& cell = CellAt(g_PenBuffer.m_nAnchorX, g_PenBuffer.m_nAnchorY);
        if (page == EDITSTATE_BLOCKPAGE) DrawBlockPage(lpSD, &cell.m_Block);
        else if (page == EDITSTATE_CHARPAGE) DrawCharacterPage(lpSD, &cell.m_Character);
        else if (page == EDITSTATE_ITEMPAGE) DrawItemPage(lpSD, &cell.m_Item);
    }
    // Comes after the panels, whose background fill would otherwise wipe out the buttons lying on
    // them.
    DrawButtons(lpSD);
    if (m_bGrid) DrawGrid(lpSD);
    DrawCentreGuides(lpSD);
    DrawCursorPosition(lpSD);
    DrawMouseHint(lpSD);
    DrawPenFrame(lpSD, 39);
    DrawSwitchHover(lpSD, 64);
    // Drawn last so that the pointer lies above everything else; in a window this picture is left
    // out.
    if (!g_bDDWindow) {
        const POINT& pt = g_PenBuffer.m_Mouse.m_ptPos;
        DDBltFast(lpSD, pt.x, pt.y, 8, 8, Surface(BMP_ACCESSORY), 96, 32, BLT_TRANSMIT);
    }
}

// ---- the view ----

namespace {

// One tile of the half-size background along an axis: its source start and length and its
// length on screen. The first tile starts at the view's offset, capped at cap pixels; every
// tile stops at the view's end.
struct TileSpan {
    int nSrc, nSrcLen, nDst;
};
// Sizes are halved on screen. A 640-pixel picture with offset 96 gives a first tile of 544 source
// pixels, 272 on screen; the next starts at x 304 and is cut at 352 to 48 on screen, 96 of source.
// Whenever nDst is cut, nSrcLen is set to twice that, which keeps the scale at one half.
TileSpan BackgroundTile(bool first, int offset, int size, int pos, int end, int cap) {
    TileSpan t{0, size, size / 2};
    if (first) {
        t = {offset, size - offset, (size - offset) / 2};
        if (t.nDst > cap) {
            t.nDst = cap;
            t.nSrcLen = 2 * cap;
        }
    }
    if (pos + t.nDst > end) {
        t.nDst = end - pos;
        t.nSrcLen = 2 * t.nDst;
    }
    return t;
}

}  // namespace

void EditorScene::DrawViewBackground(SD* lpSD) {
    SD* back = Surface(BMP_BACKGROUND);
    const int w = back->nWidth, h = back->nHeight;
    // A picture that failed to load (or one pixel wide) has no tile to repeat.
    if (w < 2 || h < 2) return;
    // A cell is 32 pixels of the full-size background, and the remainder makes the picture repeat:
    // view column 23 on a 640-pixel picture gives 736 % 640 = 96. The product is taken in 64 bits
    // so that a large view position cannot overflow.
    const int ox = (int)((32LL * m_nViewX) % w), oy = (int)((32LL * m_nViewY) % h);
    int y = 112;
    for (int row = 0; row < 1000 && y < 352; ++row) {
        const TileSpan v = BackgroundTile(row == 0, oy, h, y, 352, 240);
        int x = 32;
        for (int column = 0; column < 1000 && x < 352; ++column) {
            const TileSpan u = BackgroundTile(column == 0, ox, w, x, 352, 320);
            if (u.nDst > 0 && v.nDst > 0) DDBlt(lpSD, x, y, u.nDst, v.nDst, back, u.nSrc, v.nSrc, u.nSrcLen, v.nSrcLen, BLT_COPY);
            // A first tile with a single source pixel left halves to 0 on screen; moving on by 1
            // anyway keeps the loop from standing still.
            x += u.nDst > 0 ? u.nDst : 1;
        }
        y += v.nDst > 0 ? v.nDst : 1;
    }
}

void EditorScene::DrawViewBlocks(SD* lpSD) {
    DDBeginSpriteBatch(0);
    for (int vcy = 0; vcy < VIEW_ROWS; ++vcy)
        for (int vcx = 0; vcx < VIEW_COLUMNS; ++vcx) {
            // The view can reach past the edge of a small stage, and CellAt must be asked only for
            // cells inside it.
            if (!IsViewCellInStage(vcx, vcy)) continue;
            const int g = CellAt(m_nViewX + vcx, m_nViewY + vcy).m_Block.m_nGraphic;
            // Graphic 0 means no block in the view, so the background stays visible there.
            if (g > 0)
                DDBltFast(lpSD, 32 + 16 * vcx, 112 + 16 * vcy, 16, 16, Surface(BMP_BLOCK), 256 + 16 * (g / 13),
                          16 * (g % 13), BLT_TRANSMIT);
        }
    DDEndSpriteBatch();
}

void EditorScene::DrawViewCharacters(SD* lpSD) {
    for (int vcy = 0; vcy < VIEW_ROWS; ++vcy)
        for (int vcx = 0; vcx < VIEW_COLUMNS; ++vcx)
            if (IsViewCellInStage(vcx, vcy))
                DrawCharacterMini(lpSD, 32 + 16 * vcx, 112 + 16 * vcy, CellAt(m_nViewX + vcx, m_nViewY + vcy).m_Character);
}

// Shrinks the full-size 32-pixel picture to 8 by 8 in the upper right quarter of the cell (40 is
// 32 + 8), so the block and character drawn before it remain recognisable. The scaling is why it
// uses DDBlt and not DDBltFast.
void EditorScene::DrawViewItems(SD* lpSD) {
    DDBeginSpriteBatch(0);
    for (int vcy = 0; vcy < VIEW_ROWS; ++vcy)
        for (int vcx = 0; vcx < VIEW_COLUMNS; ++vcx) {
            if (!IsViewCellInStage(vcx, vcy)) continue;
            const int g = CellAt(m_nViewX + vcx, m_nViewY + vcy).m_Item.m_nGraphic;
            if (g > 0)
                DDBlt(lpSD, 40 + 16 * vcx, 112 + 16 * vcy, 8, 8, Surface(BMP_ITEM_SYS), 64 * (g / 13), 32 * (g % 13), 32,
                      32, BLT_TRANSMIT);
        }
    DDEndSpriteBatch();
}

// ---- switch strip ----

void EditorScene::DrawSwitchStrip(SD* lpSD) {
    // The strip's background goes down first, then the marks for m_SwitchMarks counts above zero:
    // flags in the row at y 24, groups at y 40. The header's switch bits come last, over the flag
    // marks in the same squares.
    SD* sheet = Surface(BMP_FONTSP);
    DDBeginSpriteBatch(0);
    DDBltFast(lpSD, 8, 8, 528, 48, sheet, 0, 352, BLT_COPY);
    for (int i = 0; i < SWITCH_FLAGS; ++i)
        if (m_SwitchMarks.m_anFlag[i] > 0) DDBltFast(lpSD, 24 + 16 * i, 24, 16, 16, sheet, 528, 352, BLT_TRANSMIT);
    for (int i = 0; i < SWITCH_GROUPS; ++i)
        if (m_SwitchMarks.m_anGroup[i] > 0) DDBltFast(lpSD, 24 + 16 * i, 40, 16, 16, sheet, 528, 352, BLT_TRANSMIT);
    for (int i = 0; i < SWITCH_FLAGS; ++i)
        if (g_StageHeader.m_dwSwitchFlags & (1u << i)) DDBltFast(lpSD, 24 + 16 * i, 24, 16, 16, sheet, 528, 368, BLT_TRANSMIT);
    DDEndSpriteBatch();
}

void EditorScene::DrawSwitchHover(SD* lpSD, int colour) {
    const POINT& pt = g_PenBuffer.m_Mouse.m_ptPos;
    // The range test must come before the division, which rounds towards zero: x 20 would
    // otherwise fall into square 0. A pointer at x 75 gives (75 - 24) / 16 = 3 and a frame at x
    // 72.
    if (pt.x >= 24 && pt.x < 536 && pt.y >= 24 && pt.y < 40)
        DDDrawFrame(lpSD, 24 + 16 * ((pt.x - 24) / 16), 24, 16, 16, 1, (uint32_t)colour);
}

// ---- palettes and the pen preview ----

void EditorScene::DrawPaletteFrame(SD* lpSD) {
    // Called after the pictures so that the highlight lies on top. Pens run down columns of 13:
    // pen 17 is column 1, row 4, at (480, 192). With no pen selected (-1) the highlight and the
    // number are left out, but the outer frame is still drawn.
    const int p = g_PenBuffer.m_nSelectedPen;
    if (p >= 0 && p < PEN_COUNT) {
        DDBltFast(lpSD, 448 + 32 * (p / 13), 64 + 32 * (p % 13), 32, 32, Surface(BMP_ACCESSORY), 64, 0, BLT_TRANSMIT);
        DDDrawTextF(lpSD, 454, 75, 10, 10, Surface(BMP_FONT10), "%2d", p);
    }
    DDDrawFrame(lpSD, 448, 64, 160, 416, 1, 31);
}

// The fill comes first because pictures are blitted with transparency and would otherwise show
// what lay beneath.
void EditorScene::DrawBlockPalette(SD* lpSD) {
    DDFillRectPal(lpSD, 448, 64, 160, 416, 114);
    DDBeginSpriteBatch(0);
    for (int p = 0; p < PEN_COUNT; ++p)
        DrawBlockFull(lpSD, 448 + 32 * (p / 13), 64 + 32 * (p % 13), CheckedCellAt(g_PaletteCells, p).m_Block.m_nGraphic);
    DDEndSpriteBatch();
    DrawPaletteFrame(lpSD);
}

void EditorScene::DrawCharacterPalette(SD* lpSD) {
    DDFillRectPal(lpSD, 448, 64, 160, 416, 114);
    for (int p = 0; p < PEN_COUNT; ++p)
        DrawCharacterFull(lpSD, 448 + 32 * (p / 13), 64 + 32 * (p % 13), CheckedCellAt(g_PaletteCells, p).m_Character,
                          false);
    DrawPaletteFrame(lpSD);
}

void EditorScene::DrawItemPalette(SD* lpSD) {
    DDFillRectPal(lpSD, 448, 64, 160, 416, 114);
    DDBeginSpriteBatch(0);
    for (int p = 0; p < PEN_COUNT; ++p)
        DrawItemFull(lpSD, 448 + 32 * (p / 13), 64 + 32 * (p % 13), CheckedCellAt(g_PaletteCells, p).m_Item.m_nGraphic);
    DDEndSpriteBatch();
    DrawPaletteFrame(lpSD);
}

// Stacks the first block, character and item of the pen buffer in three 32-pixel slots at y 268,
// 300 and 332, then frames the slots chosen by the keys or the page. Without the pen tool nothing
// is shown.
void EditorScene::DrawPenPreview(SD* lpSD) {
    if (m_nTool != EDITTOOL_PEN) return;
    const PenBuffer& pen = g_PenBuffer;
    DDDrawWindow(lpSD, 394, 268, 32, 96, Surface(BMP_WINDOW), 1, 31);
    const int g = pen.m_Blocks[0].m_nGraphic;
    if (g >= 0) DDBltFast(lpSD, 394, 268, 32, 32, Surface(BMP_BLOCK), 32 * (g / 13), 32 * (g % 13), BLT_TRANSMIT);
    DrawCharacterFull(lpSD, 394, 300, pen.m_Characters[0], false);
    DrawItemFull(lpSD, 394, 332, pen.m_Items[0].m_nGraphic);
    int y = 268, h = 32;
    // Shift frames character and item (y 300, height 64), Ctrl all three (height 96); Shift wins
    // when both are held. With neither, one slot is framed according to the page, the block's by
    // default.
    if (PKey_IsDown(VK_SHIFT)) {
        y = 300;
        h = 64;
    } else if (PKey_IsDown(VK_CONTROL)) {
        h = 96;
    } else if (Page() == EDITSTATE_CHARPAGE) {
        y = 300;
    } else if (Page() == EDITSTATE_ITEMPAGE) {
        y = 332;
    }
    DDDrawFrame(lpSD, 394, y, 32, h, 1, 76);
}

// ---- parameter panels ----

namespace {

// Must be the first step of a panel page, since the fill erases that whole area.
void DrawPanelBack(SD* lpSD) {
    DDFillRectPal(lpSD, 384, 58, 256, 420, 114);
    DDDrawFrame(lpSD, 384, 58, 256, 420, 1, 31);
}

}  // namespace

// Draws the name and value of each parameter of one record. Callers pass null for the two records
// that do not belong to the page, so a record pointer may be used only after the page has been
// checked.
void EditorScene::DrawParamRows(SD* lpSD, int page, BlockRecord* block, CharacterRecord* character, ItemRecord* item) {
    // Zero means the record's own parameters, which is always the case for blocks; any other value
    // switches the rows to the action chosen by m_nActionSlot.
    const int slot = page == EDITSTATE_BLOCKPAGE ? 0 : m_nActionPage;
    ActionEntry* action = nullptr;
    if (slot) {
        // Checked before the slot indexes m_Actions; a slot outside the array leaves the panel
        // without rows.
        if (m_nActionSlot < 0 || m_nActionSlot >= SLOT_COUNT) return;
        action = page == EDITSTATE_CHARPAGE ? &character->m_Actions[m_nActionSlot] : &item->m_Actions[m_nActionSlot];
    }
    const int rows = page == EDITSTATE_BLOCKPAGE ? BLOCK_PARAM_ROWS : (slot ? ACTION_PARAM_ROWS : CHARACTER_PARAM_ROWS);
    for (int row = 0; row < rows; ++row) {
        // Action rows take their height from the button table, which has two buttons to a row,
        // hence the stride of 2; the other rows are 16 pixels apart from y 112 on.
        const int y = slot ? g_EditButtons[EDIT_PARAM_BUTTON + 2 * row].y + 3 : 112 + 16 * row;
        ParamDesc d{};
        GetParamDesc(&d, row, slot, page, block, character, item, action);
        d.m_szName[sizeof d.m_szName - 1] = '\0';
        Text10(lpSD, 384, y, d.m_szName);
        void* field = nullptr;
        int type = 0;
        const ValueLabel* labels = nullptr;
        int capacity = 0;
        if (slot) {
            type = GetActionParameter(&field, action, row);
            labels = g_ActionValueLabels[row];
            // The number of labels in one row of the table, which bounds the search in
            // FindValueLabel.
            capacity = (int)(sizeof g_ActionValueLabels[0] / sizeof(ValueLabel));
        } else if (page == EDITSTATE_BLOCKPAGE) {
            type = GetBlockParameter(&field, block, row);
            labels = g_BlockValueLabels[row];
            capacity = (int)(sizeof g_BlockValueLabels[0] / sizeof(ValueLabel));
        } else if (page == EDITSTATE_CHARPAGE) {
            type = GetCharacterParameter(&field, character, row);
            labels = g_CharacterValueLabels[row];
            capacity = (int)(sizeof g_CharacterValueLabels[0] / sizeof(ValueLabel));
        } else {
            type = GetItemParameter(&field, item, row);
            labels = g_ItemValueLabels[row];
            capacity = (int)(sizeof g_ItemValueLabels[0] / sizeof(ValueLabel));
        }
        // A row without a field behind it keeps its name but shows no value; the pointer is read
        // further down, so this test has to stay above that.
        if (!field) continue;
        // Limits of 0 and 0 mark a parameter that does not apply at present. This is tested before
        // the type, so it hides a text as well.
        if (d.m_nMin == 0 && d.m_nMax == 0) {
            Text10(lpSD, 524, y, "----");
        } else if (type == PARAMTYPE_TEXT) {
            char preview[17];
            MessagePreview((const char*)field, preview);
            g_Font.Draw(lpSD, 524, y - 3, preview, 0);
        } else {
            // The byte is read as signed for the label search and converted back for PARAMTYPE_U8:
            // stored 200 is -56 here but prints as 200.
            const int8_t value = *(const int8_t*)field;
            const char* label = FindValueLabel(labels, capacity, value);
            if (label) DDDrawTextF(lpSD, 524, y, 10, 10, Surface(BMP_FONT10), "%s", label);
            else if (type == PARAMTYPE_U8) DDDrawTextF(lpSD, 524, y, 10, 10, Surface(BMP_FONT10), "%2u", (unsigned)(uint8_t)value);
            else DDDrawTextF(lpSD, 524, y, 10, 10, Surface(BMP_FONT10), "%2d", (int)value);
        }
    }
    if (slot) DrawActionPreviews(lpSD, action);
}

// Puts small pictures beside rows 6 and 10 of the action panel (button offsets 12 and 20, two to a
// row). What m_nGraphic means depends on the kind: a shot picture for ACTION_SHOT, but a palette
// pen for the two summon kinds.
void EditorScene::DrawActionPreviews(SD* lpSD, const ActionEntry* slot) {
    const int row6 = g_EditButtons[EDIT_PARAM_BUTTON + 12].y, row10 = g_EditButtons[EDIT_PARAM_BUTTON + 20].y;
    // Pen numbers come from record bytes, so one outside the palette yields null and its picture
    // is simply left out.
    auto pen = [](int p) -> const StageCell* { return p >= 0 && p < PEN_COUNT ? &CheckedCellAt(g_PaletteCells, p) : nullptr; };
    const int kind = slot->m_nKind;
    if (kind == ACTION_SHOT && slot->m_nGraphic >= 0 && slot->m_nGraphic < PEN_COUNT)
        DDBltFast(lpSD, 584, row6, 16, 16, Surface(BMP_SHOT), 0, 16 * (slot->m_nGraphic + 3), BLT_TRANSMIT);
    if ((kind == ACTION_SHOT || kind == ACTION_SWORD) && pen(slot->m_nDropItem))
        DrawItemMini(lpSD, 584, row10, pen(slot->m_nDropItem)->m_Item.m_nGraphic);
    if (kind == ACTION_SUMMON_CHARACTER && pen(slot->m_nGraphic))
        DrawCharacterMini(lpSD, 584, row6, pen(slot->m_nGraphic)->m_Character);
    if (kind == ACTION_SUMMON_ITEM && pen(slot->m_nGraphic))
        DrawItemMini(lpSD, 584, row6, pen(slot->m_nGraphic)->m_Item.m_nGraphic);
}

void EditorScene::DrawBlockPage(SD* lpSD, BlockRecord* block) {
    DrawPanelBack(lpSD);
    DDDrawText(lpSD, 384, 58, 16, 16, Surface(BMP_FONT16), "^ﾌﾞﾛｯｸﾍﾟｰｼﾞ@");
    // The pen number is shown only while a palette pen is being edited; a stage cell has none.
    if (m_nSubMode == EDITMODE_PENPARAM) DDDrawTextF(lpSD, 550, 77, 10, 10, Surface(BMP_FONT10), "No.%d", m_nEditPen);
    DrawBlockFull(lpSD, 388, 76, block->m_nGraphic);
    DrawGraphicName(lpSD, 424, 92, g_szBlockNames, block->m_nGraphic);
    DrawParamRows(lpSD, EDITSTATE_BLOCKPAGE, block, nullptr, nullptr);
}

void EditorScene::DrawCharacterPage(SD* lpSD, CharacterRecord* character) {
    DrawPanelBack(lpSD);
    Text10(lpSD, 510, 61, "^ﾍﾟｰｼﾞ@ｷﾘｶｴ");
    // Page 0 shows the character itself, with picture and name; the other pages show an action and
    // only its page number. DrawParamRows makes the same split from m_nActionPage, so the title
    // and the rows agree.
    if (m_nActionPage == 0) {
        Text10(lpSD, 384, 61, "^ｷｬﾗﾍﾟｰｼﾞ@");
        if (m_nSubMode == EDITMODE_PENPARAM) DDDrawTextF(lpSD, 550, 77, 10, 10, Surface(BMP_FONT10), "No.%d", m_nEditPen);
        DrawCharacterFull(lpSD, 388, 76, *character, true);
        DrawGraphicName(lpSD, 424, 92, g_szCharacterNames, character->m_nGraphic);
    } else {
        DDDrawTextF(lpSD, 384, 61, 10, 10, Surface(BMP_FONT10), "^ｱｸｼｮﾝﾍﾟｰｼﾞ%d@", m_nActionPage);
    }
    DrawParamRows(lpSD, EDITSTATE_CHARPAGE, nullptr, character, nullptr);
}

void EditorScene::DrawItemPage(SD* lpSD, ItemRecord* item) {
    DrawPanelBack(lpSD);
    Text10(lpSD, 510, 61, "^ﾍﾟｰｼﾞ@ｷﾘｶｴ");
    // Split like the character page: picture and name on page 0, the action title on the others.
    if (m_nActionPage == 0) {
        Text10(lpSD, 384, 61, "^ｱｲﾃﾑﾍﾟｰｼﾞ@");
        if (m_nSubMode == EDITMODE_PENPARAM) DDDrawTextF(lpSD, 550, 77, 10, 10, Surface(BMP_FONT10), "No.%d", m_nEditPen);
        DrawItemFull(lpSD, 388, 76, item->m_nGraphic);
        DrawGraphicName(lpSD, 424, 92, g_szItemNames, item->m_nGraphic);
    } else {
        DDDrawTextF(lpSD, 384, 61, 10, 10, Surface(BMP_FONT10), "^ｱｸｼｮﾝﾍﾟｰｼﾞ@%d", m_nActionPage);
    }
    DrawParamRows(lpSD, EDITSTATE_ITEMPAGE, nullptr, nullptr, item);
}

// ---- buttons and overlays ----

void EditorScene::DrawButtons(SD* lpSD) {
    if (m_nState == EDITSTATE_FADEOUT) return;
    SD* sheet = Surface(BMP_ACCESSORY);
    DDBeginSpriteBatch(0);
    for (int i = 0; i < EDIT_BUTTON_COUNT; ++i) {
        const EditButton& b = g_EditButtons[i];
        // Entries without a size are table places with nothing to draw, and IsButtonActive hides
        // those that do not belong to the current state.
        if (b.w > 0 && b.h > 0 && IsButtonActive(i)) DDBltFast(lpSD, b.x, b.y, b.w, b.h, sheet, b.sx, b.sy, BLT_TRANSMIT);
    }
    // The range test guards the table index: the tool buttons lie in the order of the EDITTOOL
    // values from entry 15 on. The mark is drawn after the buttons so that it lies over the chosen
    // one.
    if (m_nTool >= EDITTOOL_PEN && m_nTool <= EDITTOOL_PARAM) {
        const EditButton& t = g_EditButtons[15 + m_nTool];
        DDBltFast(lpSD, t.x, t.y, 32, 32, sheet, 64, 0, BLT_TRANSMIT);
    }
    DDEndSpriteBatch();
}

void EditorScene::DrawGrid(SD* lpSD) {
    // Only inner lines are drawn: 19 between the 20 columns and 14 between the 15 rows, leaving
    // the outer edge free.
    for (int x = 48; x <= 336; x += 16) DDFillRectPal(lpSD, x, 112, 1, 240, 31);
    for (int y = 128; y <= 336; y += 16) DDFillRectPal(lpSD, 32, y, 320, 1, 31);
}

void EditorScene::DrawCentreGuides(SD* lpSD) {
    // The view's middle is (192, 232), so both 16-pixel bands reach 8 pixels to each side. Across
    // 20 columns the upright band straddles the two middle ones, while the level band covers
    // exactly the middle one of 15 rows.
    DDDrawFrame(lpSD, 184, 112, 16, 240, 1, 39);
    DDDrawFrame(lpSD, 32, 224, 320, 16, 1, 39);
}

void EditorScene::DrawCursorPosition(SD* lpSD) {
    char text[32];
    // The cursor counts cells within the view, so the view's offset is added to show the stage
    // position: view column 40 and cursor 5 print as 45.
    snprintf(text, sizeof text, "%d,%d", m_nViewX + g_Cursor.m_nX, m_nViewY + g_Cursor.m_nY);
    DDDrawWindowText(lpSD, 565, 4, 70, 10, Surface(BMP_WINDOW), 1, 31, Surface(BMP_FONT10), 10, 10, text, 0);
}

void EditorScene::DrawMouseHint(SD* lpSD) {
    // Counts draws, not time. After the first round the counter runs from 1 to 120: the hint is
    // hidden for 59 draws and shown for 61, the one that resets the counter included.
    if (g_nMouseHintCount > 59) Text10(lpSD, 544, 35, "^ﾏｳｽ@ﾃﾞｿｳｻ!");
    if (g_nMouseHintCount > 119) g_nMouseHintCount = 1;
    else ++g_nMouseHintCount;
}

void EditorScene::DrawPenFrame(SD* lpSD, int colour) {
    PenBuffer& pen = g_PenBuffer;
    const uint32_t c = (uint32_t)colour;
    switch (pen.m_nPenMode) {
    case PENMODE_STAMP:
        DDDrawFrame(lpSD, g_Cursor.m_nPosX, g_Cursor.m_nPosY, 16 * pen.m_nStampW, 16 * pen.m_nStampH, 1, c);
        break;
    case PENMODE_SINGLE:
        DDDrawFrame(lpSD, g_Cursor.m_nPosX, g_Cursor.m_nPosY, 16, 16, 1, c);
        break;
    case PENMODE_SELECTED:
        if (pen.m_nAnchorX != -1)
            DDDrawFrame(lpSD, (pen.m_nAnchorX - m_nViewX + 2) * 16, (pen.m_nAnchorY - m_nViewY + 7) * 16, 16, 16, 1, c);
        break;
    case PENMODE_DRAG: {
        int left, top, w, h;
        // GetDragRect already gives view cells, so the view's offset is not subtracted here as it
        // is for the anchor.
        if (GetDragRect(&left, &top, &w, &h)) DDDrawFrame(lpSD, (left + 2) * 16, (top + 7) * 16, 16 * w, 16 * h, 1, c);
        // Happens on each draw in drag mode, even without a rectangle. The palette was painted
        // earlier in the same pass, so its highlight disappears at the next draw.
        pen.m_nSelectedPen = -1;
        break;
    }
    }
}
