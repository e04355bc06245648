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
#include <array>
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

    // Every cell's block, in runs taken from the buffer; one at a time where the stream ends
    // within a run.
    void ReadBlocks(std::vector<LegacyStageCell>& cells) {
        constexpr size_t kRun = 1024;
        size_t i = 0;
        while (i < cells.size()) {
            const size_t n = std::min(cells.size() - i, kRun);
            const uint8_t* p = m_In.Take(n * sizeof(BlockRecord));
            if (!p) break;
            for (size_t k = 0; k < n; ++k, ++i, p += sizeof(BlockRecord)) {
                uint64_t a, b;
                memcpy(&a, p, 8);
                memcpy(&b, p + 8, 8);
                memcpy(&cells[i].m_Block, &a, 8);
                memcpy((uint8_t*)&cells[i].m_Block + 8, &b, 8);
            }
        }
        for (; i < cells.size(); ++i) m_In.Read(&cells[i].m_Block, sizeof(BlockRecord));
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
        if (!ResizeZeroed(d->m_Named, cells)) {
            StageReadFailedForMemory();
            break;
        }
        r.ReadBlocks(d->m_Grid);
        for (int part = 0; part < 2 && items; ++part) {
            int32_t count = in->ReadInt32();
            if ((uint64_t)count > cells) count = count < 0 ? 0 : (int32_t)cells;
            for (int32_t i = 0; i < count; ++i) {
                int column = in->ReadUInt16(), row = in->ReadUInt16();
                if (in->Ended()) break;
                long long index = (column < h.m_nWidth && row < LEGACY_HEIGHT) ? (long long)row * h.m_nWidth + column : -1;
                LegacyStageCell& c = CheckedAt(d->m_Grid, index);
                d->m_Named[(size_t)(&c - d->m_Grid.data())] = 1;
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

static void ConvertLegacyAction(ActionEntry* target, const LegacyActionEntry* source) {
    // Bytes 0..6 as two overlapping 4-byte words, 7..18 as 8 and 4 bytes: no library calls.
    uint8_t* t = (uint8_t*)target;
    const uint8_t* s = source->m_Bytes;
    uint32_t a, b, d;
    uint64_t c;
    memcpy(&a, s, 4);
    memcpy(&b, s + 3, 4);
    memcpy(&c, s + 7, 8);
    memcpy(&d, s + 15, 4);
    memcpy(t, &a, 4);
    memcpy(t + 3, &b, 4);
    memcpy(t + 10, &c, 8);
    memcpy(t + 18, &d, 4);
    t[22] = s[19];
}

// The older block over one that holds the descriptions' defaults: its first 12 bytes, the
// rest keeping the defaults.
static void ConvertLegacyBlock(BlockRecord* target, const BlockRecord& source) {
    uint64_t a;
    uint32_t b;
    memcpy(&a, &source, 8);
    memcpy(&b, (const uint8_t*)&source + 8, 4);
    memcpy(target, &a, 8);
    memcpy((uint8_t*)target + 8, &b, 4);
}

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
    // The current kind of every older kind byte (the kinds 4 and 7 came in later); a byte
    // outside the kinds is none.
    static const std::array<int8_t, 256> s_kinds = [] {
        std::array<int8_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            int kind = (int8_t)b;
            if (kind >= 4) {
                ++kind;
                if (kind >= 7) ++kind;
            }
            t[b] = (int8_t)(kind < 0 || kind >= ACTION_KIND_COUNT ? ACTION_NONE : kind);
        }
        return t;
    }();
    const int8_t kind = s_kinds[(uint8_t)a->m_nKind];
    a->m_nKind = kind;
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

static void UpgradeLegacyCell(StageCell* cell) {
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
    // A word at a time: cheaper than a compare with a zero buffer.
    constexpr size_t kFirst = offsetof(LegacyStageCell, m_Character), kSize = offsetof(LegacyStageCell, m_Reserved2) - kFirst;
    const uint8_t* p = (const uint8_t*)&c + kFirst;
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 8 <= kSize; i += 8) {
        uint64_t w;
        memcpy(&w, p + i, 8);
        any |= w;
    }
    for (; i < kSize; ++i) any |= p[i];
    return any == 0;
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
    const int shift = StageWidthShift(width);
    if (shift < 0) return 0;   // the reader takes no other width
    header->m_nBackground = lh.m_nBackground;
    header->m_nWidth = width;
    header->m_nPixelWidth = width * CELL_PIXELS;
    header->m_nWidthShift = shift;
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

    // Every cell of the grid is new, so zero, and depends on its older cell alone: each is
    // converted in one go, in the order of the grid (the order its texts are made in). The grid
    // holds width x LEGACY_HEIGHT cells, width being 1 << shift: a cell's index is its row times
    // the width plus its column. The columns a narrow older stage gains stay empty cells, as a
    // widening leaves them.
    static const StageCell s_bareUpgraded = [] {
        StageCell cell{};
        UpgradeLegacyCell(&cell);
        return cell;
    }();
    constexpr size_t kAfterBlock = offsetof(StageCell, m_Character);
    StageCell* const cells = grid.data();
    for (int row = 0; row < LEGACY_HEIGHT; ++row)
        for (int c = 0; c < lh.m_nWidth; ++c) {
            StageCell& cell = cells[(size_t)row * width + c];
            const size_t i = (size_t)row * lh.m_nWidth + c;
            const LegacyStageCell& source = d.m_Grid[i];
            // A cell no entry named holds its block alone.
            const bool named = d.m_Named.size() != d.m_Grid.size() || d.m_Named[i];
            if (!named || IsBareLegacyCell(source)) {
                // Preparing a zero cell changes nothing, the older block covers every byte the
                // block's defaults write, and the upgrade of the rest is that of a zero cell.
                ConvertLegacyBlock(&cell.m_Block, source.m_Block);
                UpgradeLegacyBlock(&cell.m_Block);
                memcpy((uint8_t*)&cell + kAfterBlock, (const uint8_t*)&s_bareUpgraded + kAfterBlock,
                       sizeof(StageCell) - kAfterBlock);
                continue;
            }
            PrepareForDefaults(&cell, source);
            if (row || c) FillCellDefaults(&cell, true);   // cell 0 takes none, as in FillParameterDefaults
            if (!ConvertLegacyCell(&cell, source)) return 0;
            UpgradeLegacyCell(&cell);
        }
    for (int p = 0; p < PEN_COUNT && p < (int)palette.size(); ++p) PrepareForDefaults(&palette[p], d.m_Palette[p]);
    FillParameterDefaults(palette, true);
    for (int p = 0; p < PEN_COUNT && p < (int)palette.size(); ++p)
        if (!ConvertLegacyCell(&palette[p], d.m_Palette[p])) return 0;
    for (StageCell& c : palette) UpgradeLegacyCell(&c);
    // The older name tables survive the preparation of the new stage.
    memcpy(blockNames, d.m_szNames[0], sizeof(PenNames));
    memcpy(characterNames, d.m_szNames[1], sizeof(PenNames));
    memcpy(itemNames, d.m_szNames[2], sizeof(PenNames));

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
