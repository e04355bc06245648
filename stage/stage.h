// The stage in memory: the header, the cell records, the stage grid, its undo copy, the palette
// of pens with its three name tables, and the operations that create, clear and resize them.
// Every record here is also the byte layout of the stage, replay and palette files.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

enum { PEN_COUNT = 65, NAME_LENGTH = 32, SLOT_COUNT = 12, CELL_PIXELS = 32 };
enum { CHARKIND_NONE = 0, CHARKIND_PLAYER = 1, CHARKIND_OTHER = 2 };
enum { BLOCKHIT_NONE = 0, BLOCKHIT_DEATH = 1, BLOCKHIT_SOLID = 2 };
enum {
    BLOCKACT_NONE = 0, BLOCKACT_JUMP = 1, BLOCKACT_NOJUMP = 2, BLOCKACT_ACCEL = 3,
    BLOCKACT_DECEL = 4, BLOCKACT_LEFT = 5, BLOCKACT_RIGHT = 6,
};
enum {
    BACKGROUND_GRASS = 0, BACKGROUND_FOREST, BACKGROUND_UNDERWATER, BACKGROUND_RUIN,
    BACKGROUND_SPACE, BACKGROUND_CAVE, BACKGROUND_CASTLE, BACKGROUND_DARK, BACKGROUND_LIGHT,
    BACKGROUND_PUZZLE, BACKGROUND_COUNT,
};
enum {
    ACTION_NONE = 0, ACTION_SHOT, ACTION_JUMP, ACTION_SUMMON_CHARACTER, ACTION_SUMMON_ITEM,
    ACTION_MOVE_A, ACTION_MOVE_B, ACTION_ACCEL_MOVE, ACTION_WARP, ACTION_TRANSPARENT, ACTION_TURN,
    ACTION_SWORD, ACTION_LOCK_MOVE_KEYS, ACTION_LOCK_ACTION_KEYS, ACTION_KIND_COUNT,
};
enum { TIME_UNLIMITED = 601, AUTOSCROLL_FIXED = 121 };
// The index of the background picture surface in g_SD and of its entry in g_BitmapList.
enum { STAGE_BACKGROUND_SURFACE = 30 };

struct StageHeader {
    int32_t m_nBackground;
    int32_t m_nPixelWidth;
    int32_t m_nWidth;
    int32_t m_nWidthShift;
    int32_t m_nPixelHeight;
    int32_t m_nHeight;
    int32_t m_nTime;
    uint32_t m_dwSwitchFlags;
    int32_t m_nScrollSpeedX;
    int32_t m_nScrollSpeedY;
    char m_szBgm[260];
    uint8_t m_Reserved1[4];
    double m_dblGravity;
    int32_t m_nFrameRate;
    int32_t m_nHitCheckLevel;
    // Derived from the hit-check level by SetHitCheckLevel.
    int32_t m_nSteps;
    uint8_t m_Reserved2[4];
    double m_dblSteps;
    double m_dblSteps2;
    double m_dblSpeedLimit;
    double m_dblStepGravity;
    double m_dblStepSpeedLimit;
    int32_t m_nSteps6;
    int32_t m_nSteps30;
    int32_t m_nScrollMinX;
    int32_t m_nScrollMaxX;
    int32_t m_nScrollMinY;
    int32_t m_nScrollMaxY;
    uint8_t m_Reserved3[64];
};
static_assert(sizeof(StageHeader) == 456);
static_assert(offsetof(StageHeader, m_szBgm) == 40 && offsetof(StageHeader, m_dblGravity) == 304);
static_assert(offsetof(StageHeader, m_nFrameRate) == 312 && offsetof(StageHeader, m_nSteps) == 320);
static_assert(offsetof(StageHeader, m_dblSteps) == 328 && offsetof(StageHeader, m_dblStepSpeedLimit) == 360);
static_assert(offsetof(StageHeader, m_nSteps6) == 368 && offsetof(StageHeader, m_nScrollMinX) == 376);
static_assert(offsetof(StageHeader, m_nScrollMaxY) == 388 && offsetof(StageHeader, m_Reserved3) == 392);

struct BlockRecord {
    int8_t m_nGraphic;
    int8_t m_nAppearFlag;
    int8_t m_nHitType;
    int8_t m_nPassTeam;
    int8_t m_bTransparent;
    int8_t m_nDrawLayer;
    int8_t m_nAction;
    int8_t m_nActionValue;
    uint32_t m_dwSwitchMask;
    uint8_t m_Reserved[4];
};
static_assert(sizeof(BlockRecord) == 16 && offsetof(BlockRecord, m_dwSwitchMask) == 8);

struct ActionEntry {
    int8_t m_nKind;
    int8_t m_nKey;
    int8_t m_nCondition;
    int8_t m_nTiming;
    int8_t m_nInterval;
    int8_t m_nDuration;
    uint8_t m_nCostHP;
    uint8_t m_Reserved1[3];
    int8_t m_nGraphic;
    int8_t m_nSize;
    uint8_t m_nDamage;
    int8_t m_nImpact;
    int8_t m_nMoveType;
    int8_t m_nPenetration;
    int8_t m_nSpeed;
    int8_t m_nCount;
    int8_t m_nFormation;
    int8_t m_nFormationParam;
    int8_t m_nDirection;
    int8_t m_nCloneCount;
    int8_t m_nCloneSpeed;
    uint8_t m_Reserved2[2];
    int8_t m_nMaxSpeed;
    int8_t m_nTeam;
    int8_t m_nDropItem;
    int8_t m_nPierceCharacters;
    int8_t m_nRange;
};
static_assert(sizeof(ActionEntry) == 30);
static_assert(offsetof(ActionEntry, m_nGraphic) == 10 && offsetof(ActionEntry, m_nCloneSpeed) == 22);
static_assert(offsetof(ActionEntry, m_nMaxSpeed) == 25 && offsetof(ActionEntry, m_nRange) == 29);

struct CharacterRecord {
    int8_t m_nKind;
    int8_t m_nGraphic;
    int8_t m_bFlip;
    int8_t m_nAppearFlag;
    int8_t m_nGroup;
    int8_t m_nBlockMode;
    int8_t m_nSize;
    int8_t m_nTransparent;
    int8_t m_nDrawLayer;
    uint8_t m_nHP;
    uint8_t m_nDamage;
    int8_t m_nCondition;
    int8_t m_nMovePattern;
    int8_t m_nFlight;
    int8_t m_nSpeed;
    int8_t m_nSubSpeed;
    int8_t m_nMoveRange;
    uint8_t m_Reserved1;
    int8_t m_nCloneCount;
    int8_t m_nCloneSpeed;
    int8_t m_nCloneRange;
    int8_t m_nInertia;
    int8_t m_nFriction;
    int8_t m_nMaxSpeed;
    int8_t m_nTeam;
    uint8_t m_Reserved2;
    int8_t m_nImpact;
    uint8_t m_Reserved3[6];
    ActionEntry m_Actions[SLOT_COUNT];
};
constexpr size_t CHARACTER_HEAD_SIZE = 33;
static_assert(sizeof(CharacterRecord) == 393 && offsetof(CharacterRecord, m_Actions) == CHARACTER_HEAD_SIZE);
static_assert(offsetof(CharacterRecord, m_nCloneCount) == 18 && offsetof(CharacterRecord, m_nTeam) == 24);
static_assert(offsetof(CharacterRecord, m_nImpact) == 26);

// Message texts live in a store of their own: m_hMessage stands where the text pointer stood
// and holds a handle into that store (0 = no message). Exactly one record owns each handle.
struct ItemRecord {
    int8_t m_nGraphic;
    int8_t m_nAppearFlag;
    int8_t m_nTakeMode;
    int8_t m_nTransparent;
    int8_t m_nStageClear;
    int8_t m_nScore;
    int8_t m_nFlagOp;
    int8_t m_nFlag;
    int8_t m_nTimeChange;
    int8_t m_nWarpX;
    int8_t m_nWarpY;
    int8_t m_nSize;
    int8_t m_nHPChange;
    int8_t m_nFlight;
    int8_t m_nSpeed;
    int8_t m_nScrollSpeedX;
    int32_t m_nMessageLength;
    uint32_t m_hMessage;
    int8_t m_bMessagePause;
    int8_t m_nSound;
    int8_t m_nDamage;
    int8_t m_nImpact;
    int8_t m_nInertia;
    int8_t m_nMaxSpeed;
    int8_t m_nScrollSpeedY;
    uint8_t m_Reserved1[3];
    ActionEntry m_Actions[SLOT_COUNT];
    uint8_t m_Reserved2[2];
};
constexpr size_t ITEM_HEAD_SIZE = 34;
static_assert(sizeof(ItemRecord) == 396 && offsetof(ItemRecord, m_Actions) == ITEM_HEAD_SIZE);
static_assert(offsetof(ItemRecord, m_nMessageLength) == 16 && offsetof(ItemRecord, m_hMessage) == 20);
static_assert(offsetof(ItemRecord, m_bMessagePause) == 24 && offsetof(ItemRecord, m_nScrollSpeedY) == 30);

// One cell of a grid, one pen of the palette. Cells are not copyable by assignment: a copy into
// a second live place goes through CopyStageCell so the message keeps one owner. Moving (inside
// a grid's storage) hands the message over.
struct StageCell {
    BlockRecord m_Block;
    CharacterRecord m_Character;
    uint8_t m_Reserved[3];
    ItemRecord m_Item;

    StageCell() = default;
    StageCell(const StageCell&) = delete;
    StageCell& operator=(const StageCell&) = delete;
    StageCell(StageCell&&) = default;
    StageCell& operator=(StageCell&&) = default;
};
static_assert(sizeof(StageCell) == 808 && std::is_trivially_copyable_v<StageCell>);
static_assert(offsetof(StageCell, m_Character) == 16 && offsetof(StageCell, m_Item) == 412);

typedef std::vector<StageCell> StageCells;
typedef char PenNames[PEN_COUNT][NAME_LENGTH];

extern StageHeader g_StageHeader;
extern StageCells g_StageCells;
extern StageCells g_UndoCells;
extern StageCells g_PaletteCells;
extern PenNames g_szBlockNames;
extern PenNames g_szCharacterNames;
extern PenNames g_szItemNames;

// ---- checked access ----

// The element at index; an index outside the vector writes the out-of-array line to the trace
// log and gives element 0. An empty vector gives a zeroed element of its own.
void TraceOutOfArray(void);
template <class T>
T& CheckedAt(std::vector<T>& v, long long index) {
    if (index < 0 || (unsigned long long)index >= v.size()) {
        TraceOutOfArray();
        if (v.empty()) {
            static thread_local T s_empty;
            s_empty = T();
            return s_empty;
        }
        return v[0];
    }
    return v[(size_t)index];
}
template <class T>
const T& CheckedAt(const std::vector<T>& v, long long index) {
    return CheckedAt(const_cast<std::vector<T>&>(v), index);
}
StageCell& CheckedCellAt(StageCells& cells, long long index);
const StageCell& CheckedCellAt(const StageCells& cells, long long index);
int GetCellCount(const StageCells& cells);
// Index of (column, row) in a grid of the header's width.
inline long long CellIndex(const StageHeader* h, int column, int row) {
    return (long long)column + ((long long)row << h->m_nWidthShift);
}

// A part is present when its graphic number is not 0.
inline bool HasBlock(const StageCell& c) { return c.m_Block.m_nGraphic != 0; }
inline bool HasCharacter(const StageCell& c) { return c.m_Character.m_nGraphic != 0; }
inline bool HasItem(const StageCell& c) { return c.m_Item.m_nGraphic != 0; }
// A slot is used when its kind is not 0 or its key is neither 0 nor -1.
inline bool IsSlotUsed(const ActionEntry& a) { return a.m_nKind != 0 || (a.m_nKey != 0 && a.m_nKey != -1); }

// ---- message ownership ----

// The message text of an item, null when it has none. Stays valid until the owner frees it.
char* GetItemMessage(const ItemRecord* item);
// Length in bytes (NUL included) of the item's text buffer, 0 when none.
int GetItemMessageSize(const ItemRecord* item);
// Frees the old text and gives the item a zeroed buffer of length bytes (length > 0); sets
// m_nMessageLength. Null (with the memory box and WM_CLOSE) when memory runs out.
char* AllocItemMessage(ItemRecord* item, int32_t length);
// The same, but an item whose text buffer has exactly length bytes keeps it, with its old bytes.
char* ReuseItemMessage(ItemRecord* item, int32_t length);
// Gives the item a copy of text (null or "" = no message); 1 on success.
int SetItemMessage(ItemRecord* item, const char* text);
void FreeItemMessage(ItemRecord* item);
void FreeCellMessage(StageCell* cell);
// Frees every element's text; with clear set the vector is then emptied (capacity kept).
void FreeItemMessages(StageCells& cells, bool clear);
// Shutdown: free the storage of the stage and undo grids / of the palette (texts already freed).
void ReleaseStageGrids(void);
void ReleasePaletteCells(void);
// Number of texts alive in the store (for checks of ownership).
size_t GetMessageCount(void);

// Deep copies: the target's old text is freed and the source's text copied. 1 on success.
int CopyItemRecord(ItemRecord* target, const ItemRecord* source);
int CopyStageCell(StageCell* target, const StageCell* source);
// Makes target a deep copy of the whole source grid.
int CopyStageCells(StageCells& target, const StageCells& source);

// The editor's copy buffers: each frees the old buffer and holds one copy of the record.
int CopyBlockToBuffer(BlockRecord** buffer, const BlockRecord* source);
int CopyCharacterToBuffer(CharacterRecord** buffer, const CharacterRecord* source);
int CopyItemToBuffer(ItemRecord** buffer, const ItemRecord* source);
int CopyActionToBuffer(ActionEntry** buffer, const ActionEntry* source);
void FreeCopyBuffer(BlockRecord** buffer);
void FreeCopyBuffer(CharacterRecord** buffer);
void FreeCopyBuffer(ItemRecord** buffer);
void FreeCopyBuffer(ActionEntry** buffer);

// Error boxes of the stage code. On the UI thread they show at once; on the loader thread the
// UI thread shows them from its wait loop while the worker waits.
int StageErrMesBox(const char* text);
int StageErrMesBoxF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "メモリが不足しています！" and WM_CLOSE to the main window.
void StageMemErrMesBox(void);
// "メモリ不足により、ファイルの読み込みに失敗しました！" and WM_CLOSE to the main window.
void StageReadFailedForMemory(void);

// ---- grid operations ----

// A fresh 32 x 15 stage: default header, both grids sized and zeroed, player and border.
void NewStage(StageHeader* header, StageCells& grid, StageCells& undo);
// Empties the grid and places the player at (1, height - 2) and pen 1's block as the border.
void DefaultClearStage(StageHeader* header, StageCells& grid);
// Empties the grid and places the player at cell 0.
void ClearStage(StageHeader* header, StageCells& grid);
// 1 when the free physical memory allows the new size.
int CheckMemoryForResize(const StageHeader* header, const StageCells& grid, int newWidth, int newHeight,
                         const StageCells* undo, bool growing);
// New width 32, 64, 128, 256 or 512 / new height 15..512; the undo grid may be null. 1 when
// changed, 0 when refused (memory, or a size outside those values).
int SetStageWidth(StageHeader* header, StageCells& grid, int newWidth, StageCells* undo);
int SetStageHeight(StageHeader* header, StageCells& grid, int newHeight, StageCells* undo);
void SetHitCheckLevel(StageHeader* header, int level);
void FindPlayerStart(const StageHeader* header, const StageCells& grid, int* column, int* row);
void BuildDefaultPalette(StageCells& palette, PenNames blockNames, PenNames characterNames, PenNames itemNames);
// The descriptions' defaults in every cell but cell 0 (the empty pen of a palette); with
// onlyPresent the character and item rows only of the parts that are present.
void FillParameterDefaults(StageCells& cells, bool onlyPresent);
// The same for one cell.
void FillCellDefaults(StageCell* cell, bool onlyPresent);
// Entering the edit mode: editor configuration, default palette, a new stage, the background.
void InitStageData(void);
// The same without the background step (the loader thread never touches the display).
void InitStageDataNoBackground(void);
// Those steps on the given records: file names cleared, configuration, default palette, new stage.
void ResetEditData(StageHeader* header, StageCells& grid, StageCells& palette, PenNames blockNames,
                   PenNames characterNames, PenNames itemNames, StageCells& undo);

// File names of a background picture (Japanese and ASCII); null outside 0..9.
const char* GetBackgroundFileName(int background, bool ascii);
struct SD;
// Creates the background surface of the header into target. 1 on success; when neither file
// can be loaded writes "背景生成失敗！" to the trace log and posts WM_CLOSE.
int LoadStageBackground(SD* target, const StageHeader* header);
// Releases g_SD's background surface and builds it again from g_StageHeader.
int RebuildStageBackground(void);

// Free physical memory as the resize check and the reader see it (tests may replace it; null =
// the system's).
void SetStageMemoryProbe(unsigned (*probe)(void));
unsigned GetStageFreeMemory(void);
