// The stage, replay and palette readers on arbitrary bytes: each reads or refuses, frees every
// text it made, and an accepted stage is consistent with its header.
#include "scenes/replay.h"
#include "stage/stage.h"
#include "stage/stage_file.h"
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t before = GetMessageCount();
    for (int pass = 0; pass < 3; ++pass) {
        FILE* fp = fmemopen((void*)data, size ? size : 1, "rb");
        if (!fp) return 0;
        if (!size) fseek(fp, 1, SEEK_SET);
        StageHeader header{};
        StageCells grid, palette, undo;
        PenNames names[3] = {};
        Replay replay;
        int ok = pass == 2 ? ReadPaletteStream(fp, palette, names[0], names[1], names[2])
                           : ReadStageStream(fp, &header, grid, palette, names[0], names[1], names[2],
                                             pass == 1 ? &replay : nullptr, undo, pass == 1);
        fclose(fp);
        if (ok && pass < 2) {
            if (grid.size() != (size_t)header.m_nWidth * header.m_nHeight || palette.size() != PEN_COUNT) __builtin_trap();
            if (replay.m_Input.size() > size / 4) __builtin_trap();
        }
        for (StageCells* cells : {&grid, &palette, &undo}) FreeItemMessages(*cells, true);
    }
    if (GetMessageCount() != before) __builtin_trap();
    return 0;
}
