// Older stage files: read into temporaries with the current reader's limits, then converted and
// upgraded into the current model.
#include "stage/legacy.h"
#include "stage/file_io.h"
#include "stage/stage_file.h"
#include "scenes/replay.h"
#include "shell/app.h"
#include "platform/p_file.h"
#include "platform/p_window.h"
#include <algorithm>
#include <cstring>
#include <new>

// ---- texts of the temporary cells ----

static uint32_t LegacyTextHandle(const LegacyStageCell& c) {
    uint32_t h;
    memcpy(&h, c.m_Item + 20, 4);
    return h;
}

static void SetLegacyTextHandle(LegacyStageCell& c, uint32_t h) { memcpy(c.m_Item + 20, &h, 4); }

void FreeLegacyItemMessages(std::vector<LegacyStageCell>& cells) {
    for (LegacyStageCell& c : cells) {
        if (!LegacyTextHandle(c)) continue;
        ItemRecord owner{};
        owner.m_hMessage = LegacyTextHandle(c);
        FreeItemMessage(&owner);
        SetLegacyTextHandle(c, 0);
    }
}

LegacyStageData::~LegacyStageData() {
    FreeLegacyItemMessages(m_Grid);
    FreeLegacyItemMessages(m_Palette);
}

// ---- reading ----

namespace {

struct LegacyReader {
    StageInput& m_In;

    void ReadSlots(LegacyActionEntry* slots) {
        int32_t n = m_In.ReadInt32();
        for (int32_t i = 0; i < n && !m_In.Ended(); ++i) {
            int32_t index = m_In.ReadInt32();
            LegacyActionEntry e;
            if (!m_In.Read(&e, sizeof e)) break;
            if (index >= 0 && index < SLOT_COUNT) slots[index] = e;
        }
    }

    void ReadCharacter(LegacyStageCell& c) {
        memset(c.m_Character, 0, sizeof c.m_Character);
        memset(c.m_CharacterActions, 0, sizeof c.m_CharacterActions);
        m_In.Read(c.m_Character, sizeof c.m_Character);
        ReadSlots(c.m_CharacterActions);
    }

    // 0 when the text length is below 0 or memory runs out.
    int ReadItem(LegacyStageCell& c) {
        ItemRecord owner{};
        owner.m_hMessage = LegacyTextHandle(c);
        FreeItemMessage(&owner);
        memset(c.m_Item, 0, sizeof c.m_Item);
        memset(c.m_ItemActions, 0, sizeof c.m_ItemActions);
        m_In.Read(c.m_Item, sizeof c.m_Item);
        SetLegacyTextHandle(c, 0);
        int32_t length = m_In.ReadInt32();
        int32_t stored = 0;
        memcpy(c.m_Item + 16, &stored, 4);
        if (length < 0) return 0;
        if (!ReadItemMessageText(&owner, length, m_In)) return 0;
        SetLegacyTextHandle(c, owner.m_hMessage);
        memcpy(c.m_Item + 16, &owner.m_nMessageLength, 4);
        ReadSlots(c.m_ItemActions);
        return 1;
    }
};

bool SizeLegacy(std::vector<LegacyStageCell>& cells, size_t count) {
    if (ResizeZeroed(cells, count)) return true;
    StageReadFailedForMemory();
    return false;
}

}  // namespace

int ReadLegacyStageStream(FILE* fp, LegacyStageData* d, bool wantReplay) {
    StageInput* in = new (std::nothrow) StageInput(fp);
    if (!in) return 0;
    LegacyReader r{*in};
    int ok = 0;
    do {
        in->Read(d->m_szVersion, 4);
        d->m_szVersion[3] = '\0';
        for (int t = 0; t < 3; ++t) {
            in->Read(d->m_szNames[t], sizeof(PenNames));
            for (int p = 0; p < PEN_COUNT; ++p) d->m_szNames[t][p][NAME_LENGTH - 1] = '\0';
        }
        if (!SizeLegacy(d->m_Palette, PEN_COUNT)) break;
        for (LegacyStageCell& pen : d->m_Palette) in->Read(&pen.m_Block, sizeof(BlockRecord));
        for (LegacyStageCell& pen : d->m_Palette) r.ReadCharacter(pen);
        bool items = true;
        for (LegacyStageCell& pen : d->m_Palette) items = items && r.ReadItem(pen);
        if (!items) break;
        LegacyStageHeader& h = d->m_Header;
        in->Read(&h, sizeof h);
        h.m_szBgm[sizeof h.m_szBgm - 1] = '\0';
        // A width below 32 is taken with any shift (it is widened); a wider one is a width of
        // the current model and needs its shift.
        if (h.m_nWidth < 1 || h.m_nWidth > 512) break;
        if (h.m_nWidth >= 32 && (StageWidthShift(h.m_nWidth) < 0 || StageWidthShift(h.m_nWidth) != h.m_nWidthShift)) break;
        if (h.m_nBackground < 0 || h.m_nBackground >= BACKGROUND_COUNT) break;
        size_t cells = (size_t)h.m_nWidth * LEGACY_HEIGHT;
        if (!SizeLegacy(d->m_Grid, cells)) break;
        for (LegacyStageCell& c : d->m_Grid) in->Read(&c.m_Block, sizeof(BlockRecord));
        for (int part = 0; part < 2 && items; ++part) {
            int32_t count = in->ReadInt32();
            if ((uint64_t)count > cells) count = count < 0 ? 0 : (int32_t)cells;
            for (int32_t i = 0; i < count; ++i) {
                int column = in->ReadUInt16(), row = in->ReadUInt16();
                if (in->Ended()) break;
                long long index = (column < h.m_nWidth && row < LEGACY_HEIGHT) ? (long long)row * h.m_nWidth + column : -1;
                LegacyStageCell& c = CheckedAt(d->m_Grid, index);
                if (part == 0) {
                    r.ReadCharacter(c);
                } else if (!r.ReadItem(c)) {
                    items = false;
                    break;
                }
            }
        }
        if (!items) break;
        if (wantReplay) {
            if (!ReadReplayWords(d->m_Replay, *in)) {
                StageReadFailedForMemory();
                break;
            }
            d->m_bReplay = true;
        }
        ok = 1;
    } while (false);
    delete in;
    return ok;
}

// ---- conversion ----

void ConvertLegacyAction(ActionEntry* target, const LegacyActionEntry* source) {
    uint8_t* t = (uint8_t*)target;
    memcpy(t, source->m_Bytes, 7);
    memcpy(t + 10, source->m_Bytes + 7, 12);
    t[22] = source->m_Bytes[19];
}

// The older block over one that holds the descriptions' defaults: its first 12 bytes, the
// rest keeping the defaults.
static void ConvertLegacyBlock(BlockRecord* target, const BlockRecord& source) { memcpy(target, &source, 12); }

// The older values of one cell over a cell that holds the descriptions' defaults.
static int ConvertLegacyCell(StageCell* target, const LegacyStageCell& source) {
    ConvertLegacyBlock(&target->m_Block, source.m_Block);
    memcpy(&target->m_Character, source.m_Character, sizeof source.m_Character);
    for (int s = 0; s < SLOT_COUNT; ++s) {
        ConvertLegacyAction(&target->m_Character.m_Actions[s], &source.m_CharacterActions[s]);
        ConvertLegacyAction(&target->m_Item.m_Actions[s], &source.m_ItemActions[s]);
    }
    ItemRecord& item = target->m_Item;
    memcpy(&item, source.m_Item, 16);
    memcpy(&item.m_nMessageLength, source.m_Item + 16, 4);
    item.m_bMessagePause = (int8_t)source.m_Item[24];
    item.m_nSound = (int8_t)source.m_Item[25];
    ItemRecord owner{};
    owner.m_hMessage = LegacyTextHandle(source);
    const char* text = GetItemMessage(&owner);
    const int32_t length = item.m_nMessageLength;
    FreeItemMessage(&item);
    if (!text || length <= 0) {
        item.m_nMessageLength = 0;
        return 1;
    }
    // The copy has the stored length, as the current reader allocates it.
    char* copy = AllocItemMessage(&item, length);
    if (!copy) return 0;
    memcpy(copy, text, (size_t)std::min(length, GetItemMessageSize(&owner)));
    copy[length - 1] = '\0';
    return 1;
}

static void UpgradeSlot(ActionEntry* a) {
    int kind = a->m_nKind;
    if (kind >= 4) {
        ++kind;
        if (kind >= 7) ++kind;
    }
    if (kind < 0 || kind >= ACTION_KIND_COUNT) kind = ACTION_NONE;
    a->m_nKind = (int8_t)kind;
    if (kind != ACTION_MOVE_A && a->m_nImpact > 10) a->m_nImpact = 10;
    a->m_nTeam = -1;
}

static void UpgradeLegacyBlock(BlockRecord* block) {
    int8_t& pass = block->m_nPassTeam;
    if (pass == 0)
        pass = -1;
    else if (pass == 2)
        pass = 0;
}

void UpgradeLegacyCell(StageCell* cell) {
    UpgradeLegacyBlock(&cell->m_Block);
    CharacterRecord& c = cell->m_Character;
    if (c.m_nGraphic == 0) {
        c.m_nKind = CHARKIND_NONE;
        c.m_nTeam = 0;
    } else if (c.m_nGraphic == 1) {
        c.m_nKind = CHARKIND_PLAYER;
        c.m_nTeam = 0;
    } else {
        c.m_nKind = CHARKIND_OTHER;
        c.m_nTeam = 1;
    }
    int g = c.m_nGroup;
    c.m_nGroup = (int8_t)(g == 0 ? 1 : g == 32 ? 126 : (g > 20 || g < 0) ? 1 : 3 * g + 4);
    for (ActionEntry& a : c.m_Actions) UpgradeSlot(&a);
    for (ActionEntry& a : cell->m_Item.m_Actions) UpgradeSlot(&a);
}

// A cell whose older record holds its block alone: no character, no item, no text. Over a zero
// cell it converts into its block, the rest of the cell staying zero until the upgrade.
static bool IsBareLegacyCell(const LegacyStageCell& c) {
    static const uint8_t s_zero[offsetof(LegacyStageCell, m_Reserved2) - offsetof(LegacyStageCell, m_Character)] = {};
    return memcmp(c.m_Character, s_zero, sizeof s_zero) == 0;
}

// The older graphics and kinds first, so the defaults follow the older records.
static void PrepareForDefaults(StageCell* cell, const LegacyStageCell& source) {
    memcpy(&cell->m_Character, source.m_Character, sizeof source.m_Character);
    int8_t g = cell->m_Character.m_nGraphic;
    cell->m_Character.m_nKind = (int8_t)(g == 0 ? CHARKIND_NONE : g == 1 ? CHARKIND_PLAYER : CHARKIND_OTHER);
    cell->m_Item.m_nGraphic = (int8_t)source.m_Item[0];
}

int ConvertLegacyStage(LegacyStageData& d, StageHeader* header, StageCells& grid, StageCells& palette,
                       PenNames blockNames, PenNames characterNames, PenNames itemNames, Replay* replay,
                       StageCells& undo, bool editor) {
    const LegacyStageHeader& lh = d.m_Header;
    int width = lh.m_nWidth < 32 ? 32 : lh.m_nWidth;
    header->m_nBackground = lh.m_nBackground;
    header->m_nWidth = width;
    header->m_nPixelWidth = width * CELL_PIXELS;
    header->m_nWidthShift = StageWidthShift(width);
    header->m_nTime = lh.m_nTime;
    header->m_dwSwitchFlags = lh.m_dwSwitchFlags;
    header->m_nScrollSpeedX = lh.m_nScrollSpeedX;
    memcpy(header->m_szBgm, lh.m_szBgm, sizeof header->m_szBgm);
    int rate = lh.m_nFrameRate == 0 ? 60 : lh.m_nFrameRate;
    header->m_nFrameRate = rate < 30 ? 30 : rate > 120 ? 120 : rate;
    header->m_nHeight = LEGACY_HEIGHT;
    header->m_nPixelHeight = LEGACY_HEIGHT * CELL_PIXELS;

    FreeItemMessages(grid, true);
    FreeItemMessages(undo, true);
    size_t count = (size_t)width * LEGACY_HEIGHT;
    try {
        grid.resize(count);   // both were emptied: every cell is new, so zero
        if (editor) undo.resize(count);
    } catch (const std::bad_alloc&) {
        StageReadFailedForMemory();
        return 0;
    }

    auto target = [&](int column, int row) -> StageCell& { return CheckedCellAt(grid, CellIndex(header, column, row)); };
    // Bare cells of the grid take the short way in every step below: preparing a zero cell for
    // them changes nothing, and their upgrade is the same but for the block.
    std::vector<uint8_t> bare;
    try {
        bare.resize(d.m_Grid.size());
    } catch (const std::bad_alloc&) {
        StageReadFailedForMemory();
        return 0;
    }
    for (size_t i = 0; i < d.m_Grid.size(); ++i) bare[i] = IsBareLegacyCell(d.m_Grid[i]);
    for (int row = 0; row < LEGACY_HEIGHT; ++row)
        for (int c = 0; c < lh.m_nWidth; ++c)
            if (!bare[(size_t)row * lh.m_nWidth + c]) PrepareForDefaults(&target(c, row), d.m_Grid[(size_t)row * lh.m_nWidth + c]);
    for (int p = 0; p < PEN_COUNT && p < (int)palette.size(); ++p) PrepareForDefaults(&palette[p], d.m_Palette[p]);
    FillParameterDefaults(grid, true);
    FillParameterDefaults(palette, true);

    for (int row = 0; row < LEGACY_HEIGHT; ++row)
        for (int c = 0; c < lh.m_nWidth; ++c) {
            const size_t i = (size_t)row * lh.m_nWidth + c;
            if (bare[i])
                ConvertLegacyBlock(&target(c, row).m_Block, d.m_Grid[i].m_Block);
            else if (!ConvertLegacyCell(&target(c, row), d.m_Grid[i]))
                return 0;
        }
    for (int p = 0; p < PEN_COUNT && p < (int)palette.size(); ++p)
        if (!ConvertLegacyCell(&palette[p], d.m_Palette[p])) return 0;
    // The older name tables survive the preparation of the new stage.
    memcpy(blockNames, d.m_szNames[0], sizeof(PenNames));
    memcpy(characterNames, d.m_szNames[1], sizeof(PenNames));
    memcpy(itemNames, d.m_szNames[2], sizeof(PenNames));
    static const StageCell s_bareUpgraded = [] {
        StageCell cell{};
        UpgradeLegacyCell(&cell);
        return cell;
    }();
    constexpr size_t kAfterBlock = offsetof(StageCell, m_Character);
    for (int row = 0; row < LEGACY_HEIGHT; ++row)
        for (int c = 0; c < lh.m_nWidth; ++c) {
            StageCell& cell = target(c, row);
            if (bare[(size_t)row * lh.m_nWidth + c]) {
                UpgradeLegacyBlock(&cell.m_Block);
                memcpy((uint8_t*)&cell + kAfterBlock, (const uint8_t*)&s_bareUpgraded + kAfterBlock, sizeof(StageCell) - kAfterBlock);
            } else {
                UpgradeLegacyCell(&cell);
            }
        }
    for (StageCell& c : palette) UpgradeLegacyCell(&c);
    // Columns a narrow older stage gains are empty cells, as a widening leaves them: the
    // defaults above would make them invisible solid blocks (hit type 2).
    for (int row = 0; row < LEGACY_HEIGHT; ++row)
        for (int c = lh.m_nWidth; c < width; ++c) memset((void*)&target(c, row), 0, sizeof(StageCell));

    header->m_nScrollMinY = 3;
    header->m_nScrollMaxY = 3;
    header->m_nScrollMinX = 0;
    header->m_nScrollMaxX = width - 20;
    if (replay && d.m_bReplay) replay->m_Input.swap(d.m_Replay);
    memcpy(g_szFileVersion, d.m_szVersion, 4);
    return 1;
}

int ImportLegacyStageFile(StageHeader* header, StageCells& grid, StageCells& palette, PenNames blockNames,
                          PenNames characterNames, PenNames itemNames, Replay* replay, const char* path,
                          StageCells& undo, bool editor) {
    LegacyStageData* d = new (std::nothrow) LegacyStageData;
    if (!d) return 0;
    FILE* fp = PFile_OpenRegular(path);
    int ok = fp && ReadLegacyStageStream(fp, d, replay != nullptr);
    if (fp) fclose(fp);
    if (ok) {
        // The background is rebuilt by every caller after a load.
        ResetEditData(header, grid, palette, blockNames, characterNames, itemNames, undo);
        ok = ConvertLegacyStage(*d, header, grid, palette, blockNames, characterNames, itemNames, replay, undo, editor);
    }
    delete d;
    return ok;
}
