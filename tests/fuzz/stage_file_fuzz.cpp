// The stage, replay and palette readers on arbitrary bytes: each reads or refuses, frees every
// text it made, and an accepted stage is consistent with its header. The records live on from
// input to input, as the program's own do. Form byte: see OpenStageBytes; bits 1 and 2 pick the
// reader.
#include "scenes/replay.h"
#include "stage/stage.h"
#include "stage/stage_file.h"
#include "tests/fuzz/stage_prefix.h"

namespace {

// Memory as the readers see it: enough for a 128 x 128 stage of the game, so that inputs reach
// grids far past 64 x 60 and the refusal for want of memory, without each input clearing the
// hundreds of megabytes of the largest grid.
unsigned FuzzFreeMemory() { return 16u << 20; }

// The records one reader fills, kept from input to input as the program keeps its own.
struct Records {
    StageHeader header{};
    StageCells grid, palette, undo;
    PenNames names[3] = {};
    Replay replay;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> s_prefix = EmptyPalettePrefix();
    // The game reads stages, the editor stages or replays with its undo grid, and palettes;
    // bits 1 and 2 of the form byte choose which of them reads this input.
    static Records s_game, s_editor, s_pens;
    static bool s_bReady = false;
    if (!s_bReady) {
        s_bReady = true;
        SetStageMemoryProbe(FuzzFreeMemory);
        AnswerBoxesHeadless();
    }
    const int reader = size ? (data[0] >> 1) % 3 : 0;
    Records& r = reader == 0 ? s_game : reader == 1 ? s_editor : s_pens;
    size_t before = GetMessageCount();
    FILE* fp = OpenStageBytes(data, size, s_prefix);
    if (!fp) return 0;
    int ok = reader == 2 ? ReadPaletteStream(fp, r.palette, r.names[0], r.names[1], r.names[2])
                         : ReadStageStream(fp, &r.header, r.grid, r.palette, r.names[0], r.names[1], r.names[2],
                                           reader == 1 ? &r.replay : nullptr, r.undo, reader == 1);
    fclose(fp);
    if (ok && reader < 2) {
        if (r.grid.size() != (size_t)r.header.m_nWidth * r.header.m_nHeight || r.palette.size() != PEN_COUNT)
            __builtin_trap();
        if (reader == 1 && r.undo.size() != r.grid.size()) __builtin_trap();
    }
    // Texts made by this input are freed again; with none made, the records hold none.
    if (GetMessageCount() != before)
        for (StageCells* cells : {&r.grid, &r.palette, &r.undo}) FreeItemMessages(*cells, false);
    if (GetMessageCount() != before) __builtin_trap();
    DropPendingMessages();
    return 0;
}
