// Stage, replay and palette files. The reader keeps the caller's records until the header is
// accepted and then reads into their storage; every count, length and index read is bounded
// first.
#include "stage/stage_file.h"
#include "stage/legacy.h"
#include "stage/params.h"
#include "scenes/replay.h"
#include "shell/app.h"
#include "shell/paths.h"
#include "platform/p_file.h"
#include "platform/p_window.h"
#include <cmath>
#include <cstring>
#include <algorithm>
#include <new>

int StageWidthShift(int width) {
    for (int shift = 5; shift <= 9; ++shift)
        if (width == (1 << shift)) return shift;
    return -1;
}

int IsLegacyStagePath(const char* path) {
    const char* dot = strrchr(path, '.');
    if (!dot) return 0;
    return strncmp(dot + 1, "stg3_", 5) == 0 || strncmp(dot + 1, "rpl3_", 5) == 0;
}

// ---- writing ----

static int WriteFailed(const char* path) {
    StageErrMesBoxF("「%s」の書き込みに失敗しました！", path);
    return 0;
}

// The used slots, each as one entry of its index and its 30 bytes, placed straight into the
// stream after head bytes of the record.
static void WriteRecordWithSlots(const void* head, size_t headSize, const ActionEntry* slots, StageOutput& out) {
    constexpr size_t kEntry = 4 + sizeof(ActionEntry);
    uint8_t* p = out.Claim(headSize + 4 + SLOT_COUNT * kEntry);
    if (headSize) memcpy(p, head, headSize);
    uint8_t* entry = p + headSize + 4;
    int32_t n = 0;
    for (int32_t s = 0; s < SLOT_COUNT; ++s)
        if (IsSlotUsed(slots[s])) {
            memcpy(entry, &s, 4);
            memcpy(entry + 4, &slots[s], sizeof(ActionEntry));
            entry += kEntry;
            ++n;
        }
    memcpy(p + headSize, &n, 4);
    out.Advance((size_t)(entry - p));
}

void WriteCharacterRecord(const CharacterRecord* character, StageOutput& out) {
    WriteRecordWithSlots(character, CHARACTER_HEAD_SIZE, character->m_Actions, out);
}

void WriteItemRecord(const ItemRecord* item, StageOutput& out) {
    uint8_t head[ITEM_HEAD_SIZE];
    memcpy(head, item, ITEM_HEAD_SIZE);
    memset(head + offsetof(ItemRecord, m_hMessage), 0, sizeof item->m_hMessage);
    out.Write(head, ITEM_HEAD_SIZE);
    const char* text = GetItemMessage(item);
    int32_t length = text ? GetItemMessageSize(item) : 0;
    out.WriteInt32(length);
    if (length > 0) out.Write(text, (size_t)length);
    WriteRecordWithSlots(nullptr, 0, item->m_Actions, out);
}

void WritePaletteData(StageOutput& out, const StageCells& palette, const PenNames blockNames,
                      const PenNames characterNames, const PenNames itemNames) {
    out.Write(blockNames, sizeof(PenNames));
    out.Write(characterNames, sizeof(PenNames));
    out.Write(itemNames, sizeof(PenNames));
    for (int p = 0; p < PEN_COUNT; ++p) out.Write(&CheckedCellAt(palette, p).m_Block, sizeof(BlockRecord));
    for (int p = 0; p < PEN_COUNT; ++p) WriteCharacterRecord(&CheckedCellAt(palette, p).m_Character, out);
    for (int p = 0; p < PEN_COUNT; ++p) WriteItemRecord(&CheckedCellAt(palette, p).m_Item, out);
}

int WriteStageFile(const StageHeader* header, const StageCells& grid, const StageCells& palette,
                   const PenNames blockNames, const PenNames characterNames, const PenNames itemNames,
                   const Replay* replay, const char* path) {
    SafeFileWriter file(path);
    StageOutput* out = file.Stream();
    if (!out) return WriteFailed(path);
    out->Write(g_szCurrentVersion, 4);
    WritePaletteData(*out, palette, blockNames, characterNames, itemNames);
    out->Write(header, sizeof(StageHeader));
    // The grid's order is the file's row-major order (the width is 1 << width shift); a grid
    // shorter than its header names writes its cell 0 for the cells it lacks.
    const size_t cells = (size_t)header->m_nWidth * (size_t)header->m_nHeight;
    auto at = [&](size_t i) -> const StageCell& { return i < grid.size() ? grid[i] : CheckedCellAt(grid, (long long)i); };
    int32_t counts[2] = {0, 0};
    for (size_t i = 0; i < cells; ++i) {
        const StageCell& cell = at(i);
        out->Write(&cell.m_Block, sizeof(BlockRecord));
        counts[0] += HasCharacter(cell);
        counts[1] += HasItem(cell);
    }
    const size_t width = (size_t)header->m_nWidth;
    for (int part = 0; part < 2; ++part) {
        out->WriteInt32(counts[part]);
        for (size_t i = 0; i < cells; ++i) {
            const StageCell& cell = at(i);
            if (part == 0 ? !HasCharacter(cell) : !HasItem(cell)) continue;
            uint16_t place[2] = {(uint16_t)(i % width), (uint16_t)(i / width)};
            out->Write(place, sizeof place);
            if (part == 0)
                WriteCharacterRecord(&cell.m_Character, *out);
            else
                WriteItemRecord(&cell.m_Item, *out);
        }
    }
    if (replay) {
        out->WriteInt32((int32_t)replay->m_Input.size());
        if (!replay->m_Input.empty()) out->Write(replay->m_Input.data(), replay->m_Input.size() * 4);
    }
    if (!file.Commit()) return WriteFailed(path);
    return 1;
}

int WritePaletteFile(const StageCells& palette, const PenNames blockNames, const PenNames characterNames,
                     const PenNames itemNames, const char* path) {
    SafeFileWriter file(path);
    StageOutput* out = file.Stream();
    if (!out) return WriteFailed(path);
    out->Write(g_szCurrentVersion, 4);
    WritePaletteData(*out, palette, blockNames, characterNames, itemNames);
    if (!file.Commit()) return WriteFailed(path);
    return 1;
}

// ---- reading ----

int ReadItemMessageText(ItemRecord* item, int32_t length, StageInput& in) {
    // A text the file cannot hold any more stays unread, like every record past the end.
    if (length <= 0 || (uint64_t)length > in.Remaining()) {
        FreeItemMessage(item);
        item->m_nMessageLength = 0;
        if (length > 0) in.Skip((size_t)length);
        return 1;
    }
    int32_t keep = length;
    char text[MESSAGE_LIMIT];
    if (length > MESSAGE_LIMIT) {
        // Cut to the longest run of whole characters that leaves room for the NUL.
        in.Read(text, MESSAGE_LIMIT);
        in.Skip((size_t)(length - MESSAGE_LIMIT));
        int32_t n = 0;
        while (n < MESSAGE_LIMIT - 1) {
            int32_t c = IsSjisLead((unsigned char)text[n]) ? 2 : 1;
            if (n + c > MESSAGE_LIMIT - 1) break;
            n += c;
        }
        keep = n + 1;
    }
    char* stored = ReuseItemMessage(item, keep);
    if (!stored) return 0;
    if (length > MESSAGE_LIMIT)
        memcpy(stored, text, (size_t)keep - 1);
    else
        in.Read(stored, (size_t)length);
    stored[keep - 1] = '\0';
    return 1;
}

int ReadReplayWords(std::vector<int32_t>& words, StageInput& in) {
    int32_t count = in.ReadInt32();
    if (count < 0) count = 0;
    uint64_t present = in.Remaining() / 4;
    size_t total = (size_t)count;
    if ((uint64_t)count > present) total = (size_t)std::max<uint64_t>(present, std::min<int32_t>(count, REPLAY_WORD_LIMIT));
    size_t read = (size_t)std::min<uint64_t>(total, present);
    if (!ResizeZeroed(words, total)) return 0;
    if (read) in.Read(words.data(), read * 4);
    return 1;
}

namespace {

// The twelve slots of a record that names none, from the descriptions: of a player, of any
// other character and of an item.
struct EmptySlots {
    ActionEntry m_Player[SLOT_COUNT], m_Other[SLOT_COUNT], m_Item[SLOT_COUNT];

    EmptySlots() {
        CharacterRecord c{};
        ActionEntry player{}, other{}, item{};
        c.m_nKind = CHARKIND_PLAYER;
        MakeEmptySlot(&player, EDITSTATE_CHARPAGE, &c);
        c.m_nKind = CHARKIND_OTHER;
        MakeEmptySlot(&other, EDITSTATE_CHARPAGE, &c);
        MakeEmptySlot(&item, EDITSTATE_ITEMPAGE, nullptr);
        for (int s = 0; s < SLOT_COUNT; ++s) {
            m_Player[s] = player;
            m_Other[s] = other;
            m_Item[s] = item;
        }
    }
};

const EmptySlots& GetEmptySlots() {
    static const EmptySlots s_slots;
    return s_slots;
}

// One file being read: its stream and its version.
struct StageReader {
    StageInput& m_In;
    int m_nVersion;
    const EmptySlots& m_Empty = GetEmptySlots();

    StageReader(StageInput& in, const char version[4]) : m_In(in), m_nVersion(FileVersionNumber(version)) {}

    // Every slot is written: the empty slots first, then the n named ones from the file.
    void ReadSlots(ActionEntry* slots, int32_t n, const ActionEntry (&empty)[SLOT_COUNT]) {
        constexpr size_t kEntry = 4 + sizeof(ActionEntry);
        memcpy(slots, empty, sizeof empty);
        const uint8_t* p = n > 0 && n <= SLOT_COUNT ? m_In.Take((size_t)n * kEntry) : nullptr;
        if (p) {
            for (int32_t i = 0; i < n; ++i, p += kEntry) {
                int32_t index;
                memcpy(&index, p, 4);
                if (index >= 0 && index < SLOT_COUNT) memcpy(&slots[index], p + 4, sizeof(ActionEntry));
            }
        } else {
            // Many entries, or a file that ends among them: one at a time.
            for (int32_t i = 0; i < n && !m_In.Ended(); ++i) {
                int32_t index = m_In.ReadInt32();
                ActionEntry e;
                if (!m_In.Read(&e, sizeof e)) break;
                if (index >= 0 && index < SLOT_COUNT) slots[index] = e;
            }
        }
    }

    // A record's head and the int32 after it.
    int32_t ReadHead(void* head, size_t size) {
        int32_t n;
        if (const uint8_t* p = m_In.Take(size + 4)) {
            memcpy(head, p, size);
            memcpy(&n, p + size, 4);
            return n;
        }
        m_In.Read(head, size);
        return m_In.ReadInt32();
    }

    void ReadCharacter(CharacterRecord* c) {
        int32_t n = ReadHead(c, CHARACTER_HEAD_SIZE);
        if (m_nVersion < 96) {
            int g = c->m_nGroup;
            c->m_nGroup = (int8_t)(g == 0 ? 0 : g == 1 ? 3 : (g >= 2 && g <= 32) ? g + 4 : (g >= 33 && g <= 63) ? g + 33 : 126);
        }
        ReadSlots(c->m_Actions, n, c->m_nKind == CHARKIND_OTHER ? m_Empty.m_Other : m_Empty.m_Player);
    }

    // 0 only when memory runs out for the text. A text buffer the item has already is used
    // again when it has the size the file asks for.
    int ReadItem(ItemRecord* item) {
        const uint32_t held = item->m_hMessage;
        int32_t length = ReadHead(item, ITEM_HEAD_SIZE);
        item->m_hMessage = held;
        memset(item->m_Reserved2, 0, sizeof item->m_Reserved2);
        if (!ReadItemMessageText(item, length, m_In)) return 0;
        ReadSlots(item->m_Actions, m_In.ReadInt32(), m_Empty.m_Item);
        return 1;
    }

    int ReadPalette(StageCells& palette, PenNames names[3]) {
        for (int t = 0; t < 3; ++t) {
            m_In.Read(names[t], sizeof(PenNames));
            for (int p = 0; p < PEN_COUNT; ++p) names[t][p][NAME_LENGTH - 1] = '\0';
        }
        for (StageCell& pen : palette) m_In.Read(&pen.m_Block, sizeof(BlockRecord));
        for (StageCell& pen : palette) ReadCharacter(&pen.m_Character);
        for (StageCell& pen : palette)
            if (!ReadItem(&pen.m_Item)) return 0;
        return 1;
    }
};

// The part of a file read before its header is accepted: nothing of the caller's changes yet.
struct StageFileHead {
    char m_szVersion[4] = {};
    StageCells m_Palette;
    PenNames m_szNames[3] = {};

    ~StageFileHead() { FreeItemMessages(m_Palette, true); }
};

// Refuses a header whose size or background cannot be used and brings the other fields into
// their ranges.
bool AcceptHeader(StageHeader* h) {
    int shift = StageWidthShift(h->m_nWidth);
    if (shift < 0 || h->m_nWidthShift != shift) return false;
    if (h->m_nHeight < 15 || h->m_nHeight > 512) return false;
    if (h->m_nBackground < 0 || h->m_nBackground >= BACKGROUND_COUNT) return false;
    h->m_nPixelWidth = h->m_nWidth * CELL_PIXELS;
    h->m_nPixelHeight = h->m_nHeight * CELL_PIXELS;
    h->m_szBgm[sizeof h->m_szBgm - 1] = '\0';
    if (h->m_nFrameRate < 30) h->m_nFrameRate = 30;
    if (h->m_nFrameRate > 120) h->m_nFrameRate = 120;
    bool rederive = false;
    if (h->m_nHitCheckLevel < 1 || h->m_nHitCheckLevel > 19) {
        h->m_nHitCheckLevel = h->m_nHitCheckLevel < 1 ? 1 : 19;
        rederive = true;
    }
    double g = h->m_dblGravity;
    double fixed = !std::isfinite(g) ? 0.4 : g < 0.1 ? 0.1 : g > 0.8 ? 0.8 : g;
    if (fixed != g || !std::isfinite(g)) {
        h->m_dblGravity = fixed;
        rederive = true;
    }
    if (rederive) SetHitCheckLevel(h, h->m_nHitCheckLevel);
    auto limit = [](int32_t* v, int top) {
        if (*v < -1) *v = -1;
        if (*v > top) *v = top;
    };
    limit(&h->m_nScrollMinX, h->m_nWidth - 20);
    limit(&h->m_nScrollMaxX, h->m_nWidth - 20);
    limit(&h->m_nScrollMinY, h->m_nHeight - 15);
    limit(&h->m_nScrollMaxY, h->m_nHeight - 15);
    return true;
}

// Storage a grid needs for count cells beyond what it holds. Storage more than twice the need
// is given back instead of kept, unless it is small enough to keep for the next stage anyway.
constexpr size_t kStorageAlwaysKept = (32u << 20) / sizeof(StageCell);
size_t StorageToAdd(StageCells& cells, size_t count) {
    if (cells.capacity() > 2 * count + 1024 && cells.capacity() > kStorageAlwaysKept) {
        FreeItemMessages(cells, true);
        StageCells().swap(cells);
    }
    return count > cells.capacity() ? count * sizeof(StageCell) : 0;
}

// Makes cells count cells long, reusing its storage; the cells are zero from first on, those
// before it keep what they held, their texts too when keepTexts is set (every other text is
// freed). False when memory runs out.
bool PrepareGrid(StageCells& cells, size_t count, size_t* first, bool keepTexts) {
    if (!keepTexts || count > cells.capacity()) {
        FreeItemMessages(cells, false);
    } else {
        for (size_t i = count; i < cells.size(); ++i) FreeCellMessage(&cells[i]);
    }
    if (count > cells.capacity()) StageCells().swap(cells);   // no copy of the old cells
    *first = std::min(cells.size(), count);
    try {
        cells.resize(count);   // new cells are zero
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void EmptyGrids(StageCells& grid, StageCells& undo) {
    FreeItemMessages(grid, true);
    FreeItemMessages(undo, true);
}

// Reads a whole stage or replay file into the caller's records; see ReadStageStream.
int ParseStageFile(StageInput& in, StageHeader* header, StageCells& grid, StageCells& palette, PenNames blockNames,
                   PenNames characterNames, PenNames itemNames, Replay* replay, StageCells& undo, bool editor) {
    StageFileHead head;
    in.Read(head.m_szVersion, 4);
    head.m_szVersion[3] = '\0';
    StageReader r(in, head.m_szVersion);
    if (!ResizeZeroed(head.m_Palette, PEN_COUNT)) {
        StageReadFailedForMemory();
        return 0;
    }
    if (!r.ReadPalette(head.m_Palette, head.m_szNames)) return 0;
    StageHeader h;
    in.Read(&h, sizeof h);
    if (!AcceptHeader(&h)) return 0;

    // The memory check comes before any storage is asked for: a short file may name the
    // largest grid.
    const size_t cells = (size_t)h.m_nWidth * (size_t)h.m_nHeight;
    uint64_t need = StorageToAdd(grid, cells) + (editor ? StorageToAdd(undo, cells) : 0);
    size_t dirtyGrid = 0, dirtyUndo = 0;
    if ((need && GetStageFreeMemory() < need) || !PrepareGrid(grid, cells, &dirtyGrid, true) ||
        (editor && !PrepareGrid(undo, cells, &dirtyUndo, false))) {
        EmptyGrids(grid, undo);
        StageReadFailedForMemory();
        return 0;
    }
    if (editor) {
        memset((void*)undo.data(), 0, dirtyUndo * sizeof(StageCell));
    } else {
        FreeItemMessages(undo, true);
        StageCells().swap(undo);   // the game has no use for its storage
    }

    *header = h;
    palette.swap(head.m_Palette);   // the old pens are freed with head
    memcpy(blockNames, head.m_szNames[0], sizeof(PenNames));
    memcpy(characterNames, head.m_szNames[1], sizeof(PenNames));
    memcpy(itemNames, head.m_szNames[2], sizeof(PenNames));
    memcpy(g_szFileVersion, head.m_szVersion, 4);

    // Row-major file order is the grid's order (the width is 1 << width shift). A cell that
    // held an earlier stage has its part zeroed when the list passes it by, so a part the
    // list fills is written once; lists out of order still land where they name.
    StageCell* cell = grid.data();
    size_t blocks = 0;
    while (blocks < cells && in.Read(&cell[blocks].m_Block, sizeof(BlockRecord))) ++blocks;
    if (blocks < cells) {
        // The file ends among the blocks: every count and record after it reads as zero, so the
        // cells from here on are empty and the others keep only their blocks.
        const size_t dirty = std::min(dirtyGrid, blocks);
        for (size_t i = 0; i < dirtyGrid; ++i)
            if (cell[i].m_Item.m_hMessage) FreeItemMessage(&cell[i].m_Item);
        for (size_t i = 0; i < dirty; ++i)
            memset((void*)&cell[i].m_Character, 0, sizeof(StageCell) - offsetof(StageCell, m_Character));
        if (dirtyGrid > dirty) memset((void*)&cell[dirty], 0, (dirtyGrid - dirty) * sizeof(StageCell));
        dirtyGrid = 0;
    }
    auto clear = [&](int part, size_t from, size_t to) {
        for (size_t i = from; i < to && i < dirtyGrid; ++i) {
            if (part == 0) {
                memset(&cell[i].m_Character, 0, sizeof(CharacterRecord));
                memset(cell[i].m_Reserved, 0, sizeof cell[i].m_Reserved);
            } else {
                FreeItemMessage(&cell[i].m_Item);
                memset(&cell[i].m_Item, 0, sizeof(ItemRecord));
            }
        }
    };
    for (int part = 0; part < 2; ++part) {
        int32_t count = in.ReadInt32();
        if ((uint64_t)count > cells) count = count < 0 ? 0 : (int32_t)cells;
        size_t passed = 0;   // cells before this are zeroed or filled
        for (int32_t i = 0; i < count; ++i) {
            uint16_t place[2];
            if (!in.Read(place, sizeof place)) break;
            // An entry off the grid lands on cell 0, as CheckedCellAt has it.
            const bool inside = place[0] < h.m_nWidth && place[1] < h.m_nHeight;
            const size_t index = inside ? (size_t)CellIndex(&h, place[0], place[1]) : 0;
            if (!inside) TraceOutOfArray();
            // Lists usually go cell by cell: ask for the part of a cell ahead.
            if (index + 4 < cells) {
                const char* ahead = part == 0 ? (const char*)&cell[index + 4].m_Character : (const char*)&cell[index + 4].m_Item;
                for (size_t line = 0; line < sizeof(ItemRecord); line += 64) __builtin_prefetch(ahead + line, 1);
            }
            if (index >= passed) {
                clear(part, passed, index);
                if (part == 0) memset(cell[index].m_Reserved, 0, sizeof cell[index].m_Reserved);
                passed = index + 1;
            }
            if (part == 0) {
                r.ReadCharacter(&cell[index].m_Character);
            } else if (!r.ReadItem(&cell[index].m_Item)) {
                EmptyGrids(grid, undo);
                return 0;
            }
        }
        clear(part, passed, cells);
    }
    if (replay && !ReadReplayWords(replay->m_Input, in)) {
        EmptyGrids(grid, undo);
        StageReadFailedForMemory();
        return 0;
    }
    return 1;
}

}  // namespace

int ReadStageStream(FILE* fp, StageHeader* header, StageCells& grid, StageCells& palette, PenNames blockNames,
                    PenNames characterNames, PenNames itemNames, Replay* replay, StageCells& undo, bool editor) {
    StageInput* in = new (std::nothrow) StageInput(fp);
    if (!in) {
        StageReadFailedForMemory();
        return 0;
    }
    int ok = ParseStageFile(*in, header, grid, palette, blockNames, characterNames, itemNames, replay, undo, editor);
    delete in;
    return ok;
}

int ReadStageFile(StageHeader* header, StageCells& grid, StageCells& palette, PenNames blockNames,
                  PenNames characterNames, PenNames itemNames, Replay* replay, const char* path,
                  StageCells& undo, bool editor) {
    if (IsLegacyStagePath(path))
        return ImportLegacyStageFile(header, grid, palette, blockNames, characterNames, itemNames, replay, path,
                                     undo, editor);
    FILE* fp = PFile_OpenRegular(path);
    if (!fp) return 0;
    int ok = ReadStageStream(fp, header, grid, palette, blockNames, characterNames, itemNames, replay, undo, editor);
    fclose(fp);
    return ok;
}

int ReadPaletteStream(FILE* fp, StageCells& palette, PenNames blockNames, PenNames characterNames,
                      PenNames itemNames) {
    StageFileHead* d = new (std::nothrow) StageFileHead;
    StageInput* in = d ? new (std::nothrow) StageInput(fp) : nullptr;
    int ok = 0;
    if (!in) {
        StageReadFailedForMemory();
    } else {
        in->Read(d->m_szVersion, 4);
        d->m_szVersion[3] = '\0';
        StageReader r(*in, d->m_szVersion);
        ok = ResizeZeroed(d->m_Palette, PEN_COUNT) && r.ReadPalette(d->m_Palette, d->m_szNames);
        if (ok) {
            palette.swap(d->m_Palette);
            memcpy(blockNames, d->m_szNames[0], sizeof(PenNames));
            memcpy(characterNames, d->m_szNames[1], sizeof(PenNames));
            memcpy(itemNames, d->m_szNames[2], sizeof(PenNames));
            memcpy(g_szFileVersion, d->m_szVersion, 4);
        }
    }
    delete in;
    delete d;
    return ok;
}

int ReadPaletteFile(StageCells& palette, PenNames blockNames, PenNames characterNames, PenNames itemNames,
                    const char* path) {
    FILE* fp = PFile_OpenRegular(path);
    if (!fp) return 0;
    int ok = ReadPaletteStream(fp, palette, blockNames, characterNames, itemNames);
    fclose(fp);
    return ok;
}

int ReadCharacterRecord(CharacterRecord* character, StageInput& in) {
    StageReader r(in, g_szFileVersion);
    r.ReadCharacter(character);
    return 1;
}

int ReadItemRecord(ItemRecord* item, StageInput& in) {
    StageReader r(in, g_szFileVersion);
    return r.ReadItem(item);
}
