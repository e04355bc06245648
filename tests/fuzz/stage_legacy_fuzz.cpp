// The older-format reader and its conversion on arbitrary bytes: each file reads or is refused,
// an accepted one converts into a consistent stage, and no text outlives the run.
#include "scenes/replay.h"
#include "stage/legacy.h"
#include "stage/stage.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// The version text and a palette part of 65 empty older pens.
std::vector<uint8_t> EmptyPalettePrefix() {
    std::vector<uint8_t> p;
    PutText(p, "210", 4);
    PutZeros(p, 3 * sizeof(PenNames) + PEN_COUNT * sizeof(BlockRecord));
    PutZeros(p, PEN_COUNT * (sizeof(LegacyStageCell::m_Character) + 4));
    PutZeros(p, PEN_COUNT * (sizeof(LegacyStageCell::m_Item) + 4 + 4));
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> s_prefix = EmptyPalettePrefix();
    static StageHeader s_header;
    static StageCells s_grid, s_palette, s_undo;
    static PenNames s_names[3];
    static Replay s_replay;
    size_t before = GetMessageCount();
    {
        FILE* fp = OpenStageBytes(data, size, s_prefix);
        if (!fp) return 0;
        LegacyStageData d;
        int ok = ReadLegacyStageStream(fp, &d, true);
        fclose(fp);
        if (ok) {
            BuildDefaultPalette(s_palette, s_names[0], s_names[1], s_names[2]);
            NewStage(&s_header, s_grid, s_undo);
            if (ConvertLegacyStage(d, &s_header, s_grid, s_palette, s_names[0], s_names[1], s_names[2], &s_replay,
                                   s_undo, true)) {
                if (s_grid.size() != (size_t)s_header.m_nWidth * s_header.m_nHeight || s_undo.size() != s_grid.size())
                    __builtin_trap();
                for (const StageCell& c : s_grid)
                    if (c.m_Character.m_Actions[0].m_nKind < 0 || c.m_Character.m_Actions[0].m_nKind > 13) __builtin_trap();
            }
            for (StageCells* cells : {&s_grid, &s_palette, &s_undo}) FreeItemMessages(*cells, false);
        }
    }
    if (GetMessageCount() != before) __builtin_trap();
    return 0;
}
