// The stage, replay and palette readers on arbitrary bytes: each reads or refuses, frees every
// text it made, and an accepted stage is consistent with its header. The records live on from
// input to input, as the program's own do.
#include "scenes/replay.h"
#include "stage/stage.h"
#include "stage/stage_file.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// The version text and a palette part of 65 empty pens.
std::vector<uint8_t> EmptyPalettePrefix() {
    std::vector<uint8_t> p;
    PutText(p, "450", 4);
    PutZeros(p, 3 * sizeof(PenNames) + PEN_COUNT * sizeof(BlockRecord));
    PutZeros(p, PEN_COUNT * (CHARACTER_HEAD_SIZE + 4));
    PutZeros(p, PEN_COUNT * (ITEM_HEAD_SIZE + 4 + 4));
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
    for (int pass = 0; pass < 3; ++pass) {
        FILE* fp = OpenStageBytes(data, size, s_prefix);
        if (!fp) return 0;
        int ok = pass == 2 ? ReadPaletteStream(fp, s_palette, s_names[0], s_names[1], s_names[2])
                           : ReadStageStream(fp, &s_header, s_grid, s_palette, s_names[0], s_names[1], s_names[2],
                                             pass == 1 ? &s_replay : nullptr, s_undo, pass == 1);
        fclose(fp);
        if (ok && pass < 2) {
            if (s_grid.size() != (size_t)s_header.m_nWidth * s_header.m_nHeight || s_palette.size() != PEN_COUNT)
                __builtin_trap();
            if (pass == 1 && s_undo.size() != s_grid.size()) __builtin_trap();
        }
        for (StageCells* cells : {&s_grid, &s_palette, &s_undo}) FreeItemMessages(*cells, false);
    }
    if (GetMessageCount() != before) __builtin_trap();
    return 0;
}
