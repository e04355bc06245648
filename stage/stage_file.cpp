// Stage, replay and palette files. The reader reads into temporaries and hands them over only
// when the whole file is accepted; every count, length and index read is bounded first.
#include "stage/stage_file.h"
#include "stage/legacy.h"
#include "stage/params.h"
#include "scenes/replay.h"
#include "shell/app.h"
#include "platform/p_file.h"
#include "platform/p_window.h"
#include <cmath>
#include <cstring>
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

static void WriteSlots(const ActionEntry* slots, StageOutput& out) {
    int32_t n = 0;
    for (int s = 0; s < SLOT_COUNT; ++s) n += IsSlotUsed(slots[s]);
    out.WriteInt32(n);
    for (int s = 0; s < SLOT_COUNT; ++s)
        if (IsSlotUsed(slots[s])) {
            out.WriteInt32(s);
            out.Write(&slots[s], sizeof(ActionEntry));
        }
}

void WriteCharacterRecord(const CharacterRecord* character, StageOutput& out) {
    out.Write(character, CHARACTER_HEAD_SIZE);
    WriteSlots(character->m_Actions, out);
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
    WriteSlots(item->m_Actions, out);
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
    int width = header->m_nWidth, height = header->m_nHeight;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            out->Write(&CheckedCellAt(grid, CellIndex(header, c, r)).m_Block, sizeof(BlockRecord));
    for (int part = 0; part < 2; ++part) {
        auto present = [part](const StageCell& cell) { return part == 0 ? HasCharacter(cell) : HasItem(cell); };
        int32_t count = 0;
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) count += present(CheckedCellAt(grid, CellIndex(header, c, r)));
        out->WriteInt32(count);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                const StageCell& cell = CheckedCellAt(grid, CellIndex(header, c, r));
                if (!present(cell)) continue;
                out->WriteUInt16((uint16_t)c);
                out->WriteUInt16((uint16_t)r);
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

namespace {

// One file being read: its stream, its version and the empty slots unnamed slots receive.
struct StageReader {
    StageInput& m_In;
    int m_nVersion;
    ActionEntry m_EmptyPlayerSlot{}, m_EmptyOtherSlot{}, m_EmptyItemSlot{};
    bool m_bRefused = false;

    StageReader(StageInput& in, const char version[4]) : m_In(in), m_nVersion(FileVersionNumber(version)) {
        CharacterRecord c{};
        c.m_nKind = CHARKIND_PLAYER;
        MakeEmptySlot(&m_EmptyPlayerSlot, EDITSTATE_CHARPAGE, &c);
        c.m_nKind = CHARKIND_OTHER;
        MakeEmptySlot(&m_EmptyOtherSlot, EDITSTATE_CHARPAGE, &c);
        MakeEmptySlot(&m_EmptyItemSlot, EDITSTATE_ITEMPAGE, nullptr);
    }

    void ReadSlots(ActionEntry* slots, const ActionEntry& empty) {
        bool named[SLOT_COUNT] = {};
        int32_t n = m_In.ReadInt32();
        for (int32_t i = 0; i < n && !m_In.Ended(); ++i) {
            int32_t index = m_In.ReadInt32();
            ActionEntry e;
            if (!m_In.Read(&e, sizeof e)) break;
            if (index < 0 || index >= SLOT_COUNT) continue;
            slots[index] = e;
            named[index] = true;
        }
        for (int s = 0; s < SLOT_COUNT; ++s)
            if (!named[s]) slots[s] = empty;
    }

    void ReadCharacter(CharacterRecord* c) {
        memset(c, 0, sizeof *c);
        m_In.Read(c, CHARACTER_HEAD_SIZE);
        if (m_nVersion < 96) {
            int g = c->m_nGroup;
            c->m_nGroup = (int8_t)(g == 0 ? 0 : g == 1 ? 3 : (g >= 2 && g <= 32) ? g + 4 : (g >= 33 && g <= 63) ? g + 33 : 126);
        }
        ReadSlots(c->m_Actions, c->m_nKind == CHARKIND_OTHER ? m_EmptyOtherSlot : m_EmptyPlayerSlot);
    }

    // 0 when the record cannot be accepted (a text longer than any message, or no memory).
    int ReadItem(ItemRecord* item) {
        FreeItemMessage(item);
        memset(item, 0, sizeof *item);
        m_In.Read(item, ITEM_HEAD_SIZE);
        item->m_hMessage = 0;
        int32_t length = m_In.ReadInt32();
        item->m_nMessageLength = 0;
        if (length > MESSAGE_LIMIT) {
            m_bRefused = true;
            return 0;
        }
        if (length > 0) {
            if ((uint64_t)length > m_In.Remaining()) {
                m_In.Skip((size_t)length);
                return 1;
            }
            char* text = AllocItemMessage(item, length);
            if (!text) {
                m_bRefused = true;
                return 0;
            }
            m_In.Read(text, (size_t)length);
            text[length - 1] = '\0';
        }
        ReadSlots(item->m_Actions, m_EmptyItemSlot);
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

// Everything one file holds, before it is handed over.
struct StageFileData {
    char m_szVersion[4] = {};
    StageHeader m_Header{};
    StageCells m_Grid, m_Palette, m_Undo;
    PenNames m_szNames[3] = {};
    std::vector<int32_t> m_Replay;

    ~StageFileData() {
        FreeItemMessages(m_Grid, true);
        FreeItemMessages(m_Palette, true);
        FreeItemMessages(m_Undo, true);
    }
};

bool SizeZeroed(StageCells& cells, size_t count) {
    try {
        cells.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (count) memset((void*)cells.data(), 0, count * sizeof(StageCell));
    return true;
}

void ReadFailedForMemory() {
    StageErrMesBox("メモリ不足により、ファイルの読み込みに失敗しました！");
    PMsg_Post(g_hWndMain, WM_CLOSE, 0, 0);
}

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

// Reads a whole stage or replay file into d; 1 when accepted.
int ParseStageFile(StageInput& in, StageFileData& d, bool wantReplay, bool editor) {
    in.Read(d.m_szVersion, 4);
    d.m_szVersion[3] = '\0';
    StageReader r(in, d.m_szVersion);
    if (!SizeZeroed(d.m_Palette, PEN_COUNT)) {
        ReadFailedForMemory();
        return 0;
    }
    if (!r.ReadPalette(d.m_Palette, d.m_szNames)) return 0;
    in.Read(&d.m_Header, sizeof(StageHeader));
    StageHeader* h = &d.m_Header;
    if (!AcceptHeader(h)) return 0;
    uint64_t cells = (uint64_t)h->m_nWidth * (uint64_t)h->m_nHeight;
    // A file too short for its block parts is no stage; this also keeps a few bytes from
    // asking for the memory of the largest grid.
    if (in.Remaining() < cells * sizeof(BlockRecord)) return 0;
    if (!SizeZeroed(d.m_Grid, (size_t)cells) || (editor && !SizeZeroed(d.m_Undo, (size_t)cells))) {
        ReadFailedForMemory();
        return 0;
    }
    for (int row = 0; row < h->m_nHeight; ++row)
        for (int c = 0; c < h->m_nWidth; ++c) in.Read(&d.m_Grid[(size_t)CellIndex(h, c, row)].m_Block, sizeof(BlockRecord));
    for (int part = 0; part < 2; ++part) {
        int32_t count = in.ReadInt32();
        if ((uint64_t)count > cells) count = count < 0 ? 0 : (int32_t)cells;
        for (int32_t i = 0; i < count; ++i) {
            int column = in.ReadUInt16(), row = in.ReadUInt16();
            if (in.Ended()) break;
            long long index = (column < h->m_nWidth && row < h->m_nHeight) ? CellIndex(h, column, row) : -1;
            StageCell& cell = CheckedCellAt(d.m_Grid, index);
            if (part == 0)
                r.ReadCharacter(&cell.m_Character);
            else if (!r.ReadItem(&cell.m_Item))
                return 0;
        }
    }
    if (wantReplay) {
        int32_t words = in.ReadInt32();
        if (words < 0) words = 0;
        if ((uint64_t)words > in.Remaining() / 4) words = (int32_t)(in.Remaining() / 4);
        try {
            d.m_Replay.resize((size_t)words);
        } catch (const std::bad_alloc&) {
            ReadFailedForMemory();
            return 0;
        }
        if (words) in.Read(d.m_Replay.data(), (size_t)words * 4);
    }
    return 1;
}

void HandOverNames(PenNames from[3], PenNames blockNames, PenNames characterNames, PenNames itemNames) {
    memcpy(blockNames, from[0], sizeof(PenNames));
    memcpy(characterNames, from[1], sizeof(PenNames));
    memcpy(itemNames, from[2], sizeof(PenNames));
}

}  // namespace

int ReadStageStream(FILE* fp, StageHeader* header, StageCells& grid, StageCells& palette, PenNames blockNames,
                    PenNames characterNames, PenNames itemNames, Replay* replay, StageCells& undo, bool editor) {
    StageFileData* d = new (std::nothrow) StageFileData;
    if (!d) {
        ReadFailedForMemory();
        return 0;
    }
    int ok;
    {
        StageInput* in = new (std::nothrow) StageInput(fp);
        ok = in && ParseStageFile(*in, *d, replay != nullptr, editor);
        delete in;
    }
    if (ok) {
        // Hand over: the old records end up in d and are freed with it.
        grid.swap(d->m_Grid);
        palette.swap(d->m_Palette);
        undo.swap(d->m_Undo);
        HandOverNames(d->m_szNames, blockNames, characterNames, itemNames);
        *header = d->m_Header;
        memcpy(g_szFileVersion, d->m_szVersion, 4);
        if (replay) replay->m_Input.swap(d->m_Replay);
    }
    delete d;
    return ok;
}

int ReadStageFile(StageHeader* header, StageCells& grid, StageCells& palette, PenNames blockNames,
                  PenNames characterNames, PenNames itemNames, Replay* replay, const char* path,
                  StageCells& undo, bool editor) {
    if (IsLegacyStagePath(path))
        return ImportLegacyStageFile(header, grid, palette, blockNames, characterNames, itemNames, replay, path,
                                     undo, editor);
    FILE* fp = PFile_Open(path, "rb");
    if (!fp) return 0;
    int ok = ReadStageStream(fp, header, grid, palette, blockNames, characterNames, itemNames, replay, undo, editor);
    fclose(fp);
    return ok;
}

int ReadPaletteStream(FILE* fp, StageCells& palette, PenNames blockNames, PenNames characterNames,
                      PenNames itemNames) {
    StageFileData* d = new (std::nothrow) StageFileData;
    StageInput* in = d ? new (std::nothrow) StageInput(fp) : nullptr;
    int ok = 0;
    if (!in) {
        ReadFailedForMemory();
    } else {
        in->Read(d->m_szVersion, 4);
        d->m_szVersion[3] = '\0';
        StageReader r(*in, d->m_szVersion);
        ok = SizeZeroed(d->m_Palette, PEN_COUNT) && r.ReadPalette(d->m_Palette, d->m_szNames);
        if (ok) {
            palette.swap(d->m_Palette);
            HandOverNames(d->m_szNames, blockNames, characterNames, itemNames);
            memcpy(g_szFileVersion, d->m_szVersion, 4);
        }
    }
    delete in;
    delete d;
    return ok;
}

int ReadPaletteFile(StageCells& palette, PenNames blockNames, PenNames characterNames, PenNames itemNames,
                    const char* path) {
    FILE* fp = PFile_Open(path, "rb");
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
