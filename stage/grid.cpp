// Grid operations: new, clear, resize, the hit-check physics, the player's start, the default
// palette, parameter defaults and the preparation of the edit mode.
#include "stage/params.h"
#include "stage/records.h"
#include "stage/stage.h"
#include "stage/stage_file.h"
#include "shell/app.h"
#include "shell/bitmap_list.h"
#include "shell/sysinfo.h"
#include "shell/trace.h"
#include "platform/p_window.h"
#include <cstdio>
#include <cstring>
#include <new>

static unsigned (*s_lpfnMemoryProbe)(void) = nullptr;

void SetStageMemoryProbe(unsigned (*probe)(void)) { s_lpfnMemoryProbe = probe; }

unsigned GetStageFreeMemory(void) { return s_lpfnMemoryProbe ? s_lpfnMemoryProbe() : GetRemainMemory(); }
static unsigned FreeMemory() { return GetStageFreeMemory(); }

static void ZeroCells(StageCells& grid) {
    if (!grid.empty()) memset((void*)grid.data(), 0, grid.size() * sizeof(StageCell));
}

// Sizes a grid to count zeroed cells; 0 when memory runs out.
static int SizeGrid(StageCells& grid, size_t count) {
    FreeItemMessages(grid, true);
    try {
        grid.resize(count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    ZeroCells(grid);
    return 1;
}

// Derives the step values from the level and m_dblGravity, so gravity must be set first. Levels 11
// to 19 take the step counts of 1 to 9 but the speed limit of level 10: level 2 gives 2 steps,
// limit 12 and step limit 6, while level 12 gives 2 steps, limit 60 and step limit 30.
void SetHitCheckLevel(StageHeader* h, int level) {
    h->m_nHitCheckLevel = level;
    int b = (level >= 11 && level <= 19) ? level - 10 : level;
    h->m_nSteps = b;
    h->m_dblSteps = b;
    h->m_dblSteps2 = (double)b * b;
    h->m_dblSpeedLimit = (level >= 11 && level <= 19) ? 60.0 : 6.0 * b;
    h->m_dblStepSpeedLimit = h->m_dblSpeedLimit / b;
    // A speed spread over b steps is divided by b; an acceleration, which also adds up over those
    // steps, by b * b. Gravity 0.4 at level 10 gives 0.004.
    h->m_dblStepGravity = h->m_dblGravity / ((double)b * b);
    h->m_nSteps6 = 6 * b;
    h->m_nSteps30 = 30 * b;
}

// Copies pen 1's character into a cell as the player.
static void PlacePlayer(StageCell* cell, int flip) {
    memcpy(&cell->m_Character, &CheckedCellAt(g_PaletteCells, 1).m_Character, sizeof(CharacterRecord));
    if (flip >= 0) cell->m_Character.m_bFlip = (int8_t)flip;
    cell->m_Character.m_nKind = CHARKIND_PLAYER;
}

// The texts go first: once ZeroCells has run, the cells no longer lead to them.
static void ClearGrid(StageCells& grid) {
    FreeItemMessages(grid, false);
    ZeroCells(grid);
}

// Lays pen 1's block along the bottom row and both side columns and leaves the top open between
// them. The player goes to column 1, just above the bottom row, which is row 13 in a stage of 32 x
// 15. Pen 1 must be filled beforehand.
void DefaultClearStage(StageHeader* h, StageCells& grid) {
    ClearGrid(grid);
    PlacePlayer(&CheckedCellAt(grid, CellIndex(h, 1, h->m_nHeight - 2)), 1);
    const BlockRecord& border = CheckedCellAt(g_PaletteCells, 1).m_Block;
    for (int c = 0; c < h->m_nWidth; ++c)
        memcpy(&CheckedCellAt(grid, CellIndex(h, c, h->m_nHeight - 1)).m_Block, &border, sizeof border);
    for (int r = 0; r < h->m_nHeight; ++r) {
        memcpy(&CheckedCellAt(grid, CellIndex(h, 0, r)).m_Block, &border, sizeof border);
        memcpy(&CheckedCellAt(grid, CellIndex(h, h->m_nWidth - 1, r)).m_Block, &border, sizeof border);
    }
}

void ClearStage(StageHeader* h, StageCells& grid) {
    ClearGrid(grid);
    PlacePlayer(&CheckedCellAt(grid, 0), 1);
}

void NewStage(StageHeader* h, StageCells& grid, StageCells& undo) {
    FreeItemMessages(grid, true);
    FreeItemMessages(undo, true);
    memset(h, 0, sizeof *h);
    h->m_nBackground = BACKGROUND_GRASS;
    h->m_nWidth = 32;
    h->m_nPixelWidth = 32 * CELL_PIXELS;
    h->m_nWidthShift = 5;
    h->m_nHeight = 15;
    h->m_nPixelHeight = 15 * CELL_PIXELS;
    h->m_nTime = TIME_UNLIMITED;
    h->m_nScrollMinX = h->m_nScrollMaxX = h->m_nScrollMinY = h->m_nScrollMaxY = -1;
    h->m_nScrollSpeedX = h->m_nScrollSpeedY = 0;
    h->m_nFrameRate = 60;
    // Has to precede SetHitCheckLevel, which derives m_dblStepGravity from it.
    h->m_dblGravity = 0.4;
    SetHitCheckLevel(h, 10);
    // Both grids get the same size because SetStageWidth and SetStageHeight carry the undo grid
    // along only while the sizes match.
    if (!SizeGrid(grid, 32 * 15) || !SizeGrid(undo, 32 * 15)) {
        StageMemErrMesBox();
        return;
    }
    DefaultClearStage(h, grid);
}

// Works from cell counts alone. Going from 32 x 15 to 64 x 15 needs 1616 * 480 + 1212 * 960 =
// 1939200 bytes. The counts are long long so that the products do not overflow an int.
int CheckMemoryForResize(const StageHeader* h, const StageCells& grid, int newWidth, int newHeight,
                         const StageCells* undo, bool growing) {
    (void)grid;
    (void)undo;
    long long newCells = (long long)newWidth * newHeight;
    long long oldCells = (long long)h->m_nWidth * h->m_nHeight;
    long long need = growing ? 1616 * (newCells - oldCells) + 1212 * newCells : 2020 * newCells;
    if (need < 0) return 1;
    return (long long)FreeMemory() >= need;
}

// Moves a player that falls outside the new size to cell 0 with graphic 1.
static void MovePlayerInside(StageHeader* h, StageCells& grid, int newWidth, int newHeight) {
    int column, row;
    // Must run while h still has the old size, because the search and CellIndex work from it.
    // Without a player the search reports 0, 0, which lies inside the new size, so nothing moves.
    FindPlayerStart(h, grid, &column, &row);
    if (column < newWidth && row < newHeight) return;
    memset(&CheckedCellAt(grid, CellIndex(h, column, row)).m_Character, 0, sizeof(CharacterRecord));
    StageCell& target = CheckedCellAt(grid, 0);
    PlacePlayer(&target, -1);
    target.m_Character.m_nGraphic = 1;
}

// Narrows a grid of oldWidth x height cells in place; cells keep their column and row, the texts
// of the dropped columns are freed.
static void NarrowGrid(StageCells& grid, int oldWidth, int newWidth, int height) {
    // Rows are packed towards the front in ascending order, so a target never lies past its source
    // and no unread cell is overwritten: from 64 to 32 columns, row 1 moves from cell 64 to cell
    // 32.
    for (int r = 0; r < height; ++r) {
        // The texts of the dropped cells must be freed before later rows are moved over those
        // cells.
        for (int c = newWidth; c < oldWidth; ++c) FreeCellMessage(&grid[(size_t)r * oldWidth + c]);
        for (int c = 0; c < newWidth; ++c)
            memmove((void*)&grid[(size_t)r * newWidth + c], &grid[(size_t)r * oldWidth + c], sizeof(StageCell));
    }
    grid.resize((size_t)newWidth * height);
}

// A wider copy of a grid: each row extended at its right end by zeroed cells. 0 when memory
// runs out.
static int WidenGrid(const StageCells& grid, StageCells& out, int oldWidth, int newWidth, int height) {
    try {
        out.resize((size_t)newWidth * height);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    ZeroCells(out);
    // The rows are copied as raw bytes, so both grids refer to the same texts until SetStageWidth
    // swaps them; the old grid is then dropped without freeing texts.
    for (int r = 0; r < height; ++r)
        memcpy((void*)&out[(size_t)r * newWidth], &grid[(size_t)r * oldWidth], (size_t)oldWidth * sizeof(StageCell));
    return 1;
}

static void SizeFailed() { StageErrMesBox("メモリ不足により、サイズの変更に失敗しました！"); }

// Changes nothing when StageWidthShift rejects the width or the grid's size disagrees with the
// header. The undo grid follows only if it has the same cell count; otherwise it is left as it is.
// Passing the present width just rewrites the header fields.
int SetStageWidth(StageHeader* h, StageCells& grid, int newWidth, StageCells* undo) {
    int shift = StageWidthShift(newWidth);
    int oldWidth = h->m_nWidth, height = h->m_nHeight;
    if (shift < 0 || oldWidth <= 0 || grid.size() != (size_t)oldWidth * height) return 0;
    bool growing = newWidth > oldWidth;
    if (growing && !CheckMemoryForResize(h, grid, newWidth, height, undo, true)) {
        SizeFailed();
        return 0;
    }
    bool withUndo = undo && undo->size() == grid.size();
    MovePlayerInside(h, grid, newWidth, height);
    if (growing) {
        // Both copies are made before either swap, so running out of memory for the second cannot
        // leave the grids at different widths.
        StageCells wide, wideUndo;
        if (!WidenGrid(grid, wide, oldWidth, newWidth, height) ||
            (withUndo && !WidenGrid(*undo, wideUndo, oldWidth, newWidth, height))) {
            SizeFailed();
            return 0;
        }
        grid.swap(wide);
        if (withUndo) undo->swap(wideUndo);
    } else if (newWidth < oldWidth) {
        NarrowGrid(grid, oldWidth, newWidth, height);
        if (withUndo) NarrowGrid(*undo, oldWidth, newWidth, height);
    }
    h->m_nWidth = newWidth;
    h->m_nPixelWidth = newWidth * CELL_PIXELS;
    h->m_nWidthShift = shift;
    // These tests only lower a limit: at 32 columns a value of 44 becomes 12, while -1 stays.
    if (h->m_nScrollMinX > newWidth - 20) h->m_nScrollMinX = newWidth - 20;
    if (h->m_nScrollMaxX > newWidth - 20) h->m_nScrollMaxX = newWidth - 20;
    return 1;
}

// Cuts or extends a grid to count cells; removed cells have their texts freed, new ones are
// zeroed. Room must have been reserved when growing.
static void ResizeRows(StageCells& grid, size_t count) {
    // Rows are stored one after another, so a change of height touches only the end of the grid
    // and the kept cells keep their index. This loop does nothing when the grid grows.
    for (size_t i = count; i < grid.size(); ++i) FreeCellMessage(&grid[i]);
    size_t old = grid.size();
    grid.resize(count);
    if (count > old) memset((void*)(grid.data() + old), 0, (count - old) * sizeof(StageCell));
}

int SetStageHeight(StageHeader* h, StageCells& grid, int newHeight, StageCells* undo) {
    if (newHeight < 15 || newHeight > 512 || grid.size() != (size_t)h->m_nWidth * h->m_nHeight) return 0;
    bool growing = newHeight > h->m_nHeight;
    if (growing && !CheckMemoryForResize(h, grid, h->m_nWidth, newHeight, undo, true)) {
        SizeFailed();
        return 0;
    }
    bool withUndo = undo && undo->size() == grid.size();
    size_t count = (size_t)h->m_nWidth * newHeight;
    // Reserving room for both grids first means that the resizes below cannot run out of memory
    // halfway; up to here no cell and no header field has changed.
    try {
        grid.reserve(count);
        if (withUndo) undo->reserve(count);
    } catch (const std::bad_alloc&) {
        SizeFailed();
        return 0;
    }
    // Comes before the rows are cut and m_nHeight changes, so that a player in the rows to be
    // removed is still found.
    MovePlayerInside(h, grid, h->m_nWidth, newHeight);
    ResizeRows(grid, count);
    if (withUndo) ResizeRows(*undo, count);
    h->m_nHeight = newHeight;
    h->m_nPixelHeight = newHeight * CELL_PIXELS;
    if (h->m_nScrollMinY > newHeight - 15) h->m_nScrollMinY = newHeight - 15;
    if (h->m_nScrollMaxY > newHeight - 15) h->m_nScrollMaxY = newHeight - 15;
    return 1;
}

void FindPlayerStart(const StageHeader* h, const StageCells& grid, int* column, int* row) {
    *column = 0;
    *row = 0;
    for (int r = 0; r < h->m_nHeight; ++r)
        for (int c = 0; c < h->m_nWidth; ++c) {
            long long i = CellIndex(h, c, r);
            if (i < 0 || (size_t)i >= grid.size()) continue;
            if (grid[(size_t)i].m_Character.m_nKind == CHARKIND_PLAYER) {
                *column = c;
                *row = r;
                // Leaves only this row; the search goes on below it, so with several players the
                // result is the leftmost one of the lowest row that has any.
                break;
            }
        }
}

void BuildDefaultPalette(StageCells& palette, PenNames blockNames, PenNames characterNames, PenNames itemNames) {
    memset(blockNames, 0, sizeof(PenNames));
    memset(characterNames, 0, sizeof(PenNames));
    memset(itemNames, 0, sizeof(PenNames));
    if (!SizeGrid(palette, PEN_COUNT)) {
        StageMemErrMesBox();
        return;
    }
    // The kinds come before the defaults, because FillCellDefaults picks a character's defaults by
    // its kind. Pen 0 gets no parameter defaults, as FillParameterDefaults starts at cell 1.
    palette[0].m_Character.m_nKind = CHARKIND_NONE;
    palette[1].m_Character.m_nKind = CHARKIND_PLAYER;
    for (int p = 2; p < PEN_COUNT; ++p) palette[p].m_Character.m_nKind = CHARKIND_OTHER;
    FillParameterDefaults(palette, false);
    for (int p = 0; p < PEN_COUNT; ++p) {
        // Pens 0 to 51 get their own number and later ones 51, so pen 60 gets 51. Written after
        // the defaults so that these numbers stand.
        int8_t g = (int8_t)(p < 51 ? p : 51);
        palette[p].m_Block.m_nGraphic = g;
        palette[p].m_Character.m_nGraphic = g;
        palette[p].m_Item.m_nGraphic = g;
    }
}

// Rows of one family in order, each taking its default as the description gives it now.
static void FillRows(int rows, int page, StageCell* cell, int (*access)(void**, StageCell*, int)) {
    // The order counts: GetParamDefault is given the cell as earlier rows have left it, so
    // swapping rows could choose another default. A row whose access gives no field is skipped, as
    // is the item's message row.
    for (int row = 0; row < rows; ++row) {
        if (page == EDITSTATE_ITEMPAGE && row == ITEM_MESSAGE_ROW) continue;
        int value = GetParamDefault(row, 0, page, &cell->m_Block, &cell->m_Character, nullptr);
        void* field = nullptr;
        int type = access(&field, cell, row);
        if (field) StoreParameterValue(field, value, type);
    }
}

static int BlockRow(void** f, StageCell* c, int r) { return GetBlockParameter(f, &c->m_Block, r); }
static int CharacterRow(void** f, StageCell* c, int r) { return GetCharacterParameter(f, &c->m_Character, r); }
static int ItemRow(void** f, StageCell* c, int r) { return GetItemParameter(f, &c->m_Item, r); }

// Marks the bytes that the rows of one family write in a record at base.
static void MarkRows(uint8_t* marks, const void* base, int rows, StageCell* cell, int (*access)(void**, StageCell*, int)) {
    for (int row = 0; row < rows; ++row) {
        void* field = nullptr;
        int type = access(&field, cell, row);
        if (!field || type == PARAMTYPE_TEXT) continue;
        // Relies on the PARAMTYPE_ values being ordered by width. A two-byte field at offset 6
        // marks bytes 6 and 7.
        size_t width = type <= PARAMTYPE_U8 ? 1 : type <= PARAMTYPE_U16 ? 2 : 4;
        memset(marks + ((uint8_t*)field - (const uint8_t*)base), 0xFF, width);
    }
}

namespace {

// A row's variant is chosen by fields that no row writes (the character's kind) or that an
// earlier row of the same record wrote (the block's action, the character's movement pattern
// and inertia, a slot's kind, key and formation). So what the rows make of a record depends on
// the character's class alone, never on the record's earlier bytes: each outcome is made once
// by the rows and its row bytes are copied.
struct CellDefaults {
    enum { NEITHER, PLAYER, OTHER, CLASSES };
    BlockRecord m_Block{};
    CharacterRecord m_Character[CLASSES] = {};
    ItemRecord m_Item{};
    uint8_t m_BlockRows[sizeof(BlockRecord)] = {};
    uint8_t m_CharacterRows[sizeof(CharacterRecord)] = {};
    uint8_t m_ItemRows[sizeof(ItemRecord)] = {};

    // Makes the records first, then the marks. The cell is zeroed between records, so no outcome
    // carries bytes of the one before, and each character class has its kind set before its rows
    // run.
    CellDefaults() {
        StageCell cell{};
        FillRows(BLOCK_PARAM_ROWS, EDITSTATE_BLOCKPAGE, &cell, BlockRow);
        m_Block = cell.m_Block;
        for (int k : {NEITHER, PLAYER, OTHER}) {
            memset((void*)&cell, 0, sizeof cell);
            cell.m_Character.m_nKind = (int8_t)(k == PLAYER ? CHARKIND_PLAYER : k == OTHER ? CHARKIND_OTHER : CHARKIND_NONE);
            FillRows(CHARACTER_PARAM_ROWS, EDITSTATE_CHARPAGE, &cell, CharacterRow);
            for (ActionEntry& a : cell.m_Character.m_Actions) MakeEmptySlot(&a, EDITSTATE_CHARPAGE, &cell.m_Character);
            m_Character[k] = cell.m_Character;
        }
        memset((void*)&cell, 0, sizeof cell);
        FillRows(ITEM_PARAM_ROWS, EDITSTATE_ITEMPAGE, &cell, ItemRow);
        for (ActionEntry& a : cell.m_Item.m_Actions) MakeEmptySlot(&a, EDITSTATE_ITEMPAGE, nullptr);
        m_Item = cell.m_Item;

        MarkRows(m_BlockRows, &cell.m_Block, BLOCK_PARAM_ROWS, &cell, BlockRow);
        MarkRows(m_CharacterRows, &cell.m_Character, CHARACTER_PARAM_ROWS, &cell, CharacterRow);
        MarkRows(m_ItemRows, &cell.m_Item, ITEM_PARAM_ROWS, &cell, ItemRow);
        // The parameters of the action slots are marked separately, one byte for each field.
        for (int s = 0; s < SLOT_COUNT; ++s)
            for (int row = 0; row < ACTION_PARAM_ROWS; ++row) {
                void* field;
                GetActionParameter(&field, &cell.m_Character.m_Actions[s], row);
                m_CharacterRows[(uint8_t*)field - (uint8_t*)&cell.m_Character] = 0xFF;
                GetActionParameter(&field, &cell.m_Item.m_Actions[s], row);
                m_ItemRows[(uint8_t*)field - (uint8_t*)&cell.m_Item] = 0xFF;
            }
    }

    static int ClassOf(const CharacterRecord& c) {
        return c.m_nKind == CHARKIND_PLAYER ? PLAYER : c.m_nKind == CHARKIND_OTHER ? OTHER : NEITHER;
    }
};

// Takes made's bytes where rows holds 0xFF and keeps the others, a word at a time.
void CopyRowBytes(void* target, const void* made, const uint8_t* rows, size_t n) {
    uint8_t* t = (uint8_t*)target;
    const uint8_t* m = (const uint8_t*)made;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t a, b, k;
        memcpy(&a, t + i, 8);
        memcpy(&b, m + i, 8);
        memcpy(&k, rows + i, 8);
        a = (a & ~k) | (b & k);
        memcpy(t + i, &a, 8);
    }
    for (; i < n; ++i) t[i] = (uint8_t)((t[i] & ~rows[i]) | (m[i] & rows[i]));
}

}  // namespace

// s_made is built on the first call and then reused, so a default that changes afterwards is not
// seen. ClassOf reads the cell's own kind, which must therefore be set before this call. With
// onlyPresent the block is still filled, whereas an absent character or item is left alone.
void FillCellDefaults(StageCell* cell, bool onlyPresent) {
    static const CellDefaults s_made;
    CopyRowBytes(&cell->m_Block, &s_made.m_Block, s_made.m_BlockRows, sizeof(BlockRecord));
    if (!onlyPresent || HasCharacter(*cell))
        CopyRowBytes(&cell->m_Character, &s_made.m_Character[CellDefaults::ClassOf(cell->m_Character)],
                     s_made.m_CharacterRows, sizeof(CharacterRecord));
    if (!onlyPresent || HasItem(*cell)) CopyRowBytes(&cell->m_Item, &s_made.m_Item, s_made.m_ItemRows, sizeof(ItemRecord));
}

void FillParameterDefaults(StageCells& cells, bool onlyPresent) {
    for (size_t i = 1; i < cells.size(); ++i) FillCellDefaults(&cells[i], onlyPresent);
}

// ---- background ----

static const char* const kBackgroundFiles[BACKGROUND_COUNT][2] = {
    {"bmp\\背景＿草原.bmp", "bmp\\Back_Grass.bmp"},
    {"bmp\\背景＿森.bmp", "bmp\\Back_Forest.bmp"},
    {"bmp\\背景＿水中.bmp", "bmp\\Back_Underwater.bmp"},
    {"bmp\\背景＿廃墟.bmp", "bmp\\Back_Ruin.bmp"},
    {"bmp\\背景＿宇宙.bmp", "bmp\\Back_Space.bmp"},
    {"bmp\\背景＿洞窟.bmp", "bmp\\Back_Cave.bmp"},
    {"bmp\\背景＿城.bmp", "bmp\\Back_Castle.bmp"},
    {"bmp\\背景＿闇.bmp", "bmp\\Back_Dark.bmp"},
    {"bmp\\背景＿光.bmp", "bmp\\Back_Light.bmp"},
    {"bmp\\背景＿パズル.bmp", "bmp\\Back_Puzzle.bmp"},
};

const char* GetBackgroundFileName(int background, bool ascii) {
    if (background < 0 || background >= BACKGROUND_COUNT) return nullptr;
    return kBackgroundFiles[background][ascii ? 1 : 0];
}

// The one step that needs the drawing layer: a surface from a picture file with the settings
// of the bitmap list's background entry.
static int CreateBackgroundSurface(SD* target, const BitmapInfo* entry) {
    return DDCreateSurfaceFromFile(target, entry->m_szFileName, entry->m_bTransmit, g_nDDBpp, entry->m_nDDMemory,
                                   entry->m_nDTMemoryType, entry->m_bShare, entry->m_lpIndexMap, entry->m_nMirrorX,
                                   entry->m_nMirrorY, 0) == 0;
}

int LoadStageBackground(SD* target, const StageHeader* header) {
    BitmapInfo& entry = g_BitmapList[STAGE_BACKGROUND_SURFACE];
    // The Japanese name is tried first, then the ASCII one. The list entry keeps the name tried
    // last, which after a success is the file in use.
    for (bool ascii : {false, true}) {
        const char* file = GetBackgroundFileName(header->m_nBackground, ascii);
        if (!file) break;
        snprintf(entry.m_szFileName, sizeof entry.m_szFileName, "%s", file);
        if (CreateBackgroundSurface(target, &entry)) return 1;
    }
    // Reached when neither file loads or the background number is out of range: the main window is
    // sent a close message and the caller gets 0.
    TraceLog("背景生成失敗！");
    PMsg_Post(g_hWndMain, WM_CLOSE, 0, 0);
    return 0;
}

// Releases the background surface before building it again (the drawing layer's release).
static void ReleaseBackgroundSurface(SD* target) { DDReleaseSurface(target); }

int RebuildStageBackground(void) {
    ReleaseBackgroundSurface(&g_SD[STAGE_BACKGROUND_SURFACE]);
    return LoadStageBackground(&g_SD[STAGE_BACKGROUND_SURFACE], &g_StageHeader);
}

void ResetEditData(StageHeader* header, StageCells& grid, StageCells& palette, PenNames blockNames,
                   PenNames characterNames, PenNames itemNames, StageCells& undo) {
    FreeItemMessages(palette, false);
    FreeItemMessages(grid, true);
    FreeItemMessages(undo, true);
    g_FileState.m_szStageFile[0] = '\0';
    g_FileState.m_szPaletteFile[0] = '\0';
    // Without a readable configuration the standard palette name is filled in and written out, so
    // that a later read can find it.
    if (!ReadEditConfig(&g_EditConfig, EDIT_CONFIG_FILE)) {
        snprintf(g_EditConfig.m_szDefaultPalette, sizeof g_EditConfig.m_szDefaultPalette, "%s", DEFAULT_PALETTE_FILE);
        WriteEditConfig(&g_EditConfig, EDIT_CONFIG_FILE);
    }
    // The name may come from a file, so the array is terminated by force before it is used as a
    // string.
    g_EditConfig.m_szDefaultPalette[sizeof g_EditConfig.m_szDefaultPalette - 1] = '\0';
    if (!ReadPaletteFile(palette, blockNames, characterNames, itemNames, g_EditConfig.m_szDefaultPalette)) {
        StageErrMesBoxF("デフォルトパレット「%s」が見つかりませんでした！", g_EditConfig.m_szDefaultPalette);
        BuildDefaultPalette(palette, blockNames, characterNames, itemNames);
    }
    // Comes last because DefaultClearStage copies the player and the border from pen 1 of
    // g_PaletteCells, the palette that InitStageDataNoBackground has this function fill above.
    NewStage(header, grid, undo);
}

void InitStageDataNoBackground(void) {
    ResetEditData(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames,
                  g_UndoCells);
}

// The header has to be reset first, as RebuildStageBackground takes the background number from it.
void InitStageData(void) {
    InitStageDataNoBackground();
    RebuildStageBackground();
}
