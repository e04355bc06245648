// The older-format reader and its conversion on arbitrary bytes: each file reads or is refused,
// an accepted one converts into a consistent stage, and no text outlives the run.
#include "scenes/replay.h"
#include "stage/legacy.h"
#include "stage/stage.h"
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t before = GetMessageCount();
    {
        FILE* fp = fmemopen((void*)data, size ? size : 1, "rb");
        if (!fp) return 0;
        if (!size) fseek(fp, 1, SEEK_SET);
        LegacyStageData d;
        int ok = ReadLegacyStageStream(fp, &d, true);
        fclose(fp);
        if (ok) {
            StageHeader header{};
            StageCells grid, palette, undo;
            PenNames names[3] = {};
            Replay replay;
            BuildDefaultPalette(palette, names[0], names[1], names[2]);
            NewStage(&header, grid, undo);
            if (ConvertLegacyStage(d, &header, grid, palette, names[0], names[1], names[2], &replay, undo, true)) {
                if (grid.size() != (size_t)header.m_nWidth * header.m_nHeight || undo.size() != grid.size()) __builtin_trap();
                for (const StageCell& c : grid)
                    if (c.m_Character.m_Actions[0].m_nKind < 0 || c.m_Character.m_Actions[0].m_nKind > 13) __builtin_trap();
            }
            for (StageCells* cells : {&grid, &palette, &undo}) FreeItemMessages(*cells, true);
        }
    }
    if (GetMessageCount() != before) __builtin_trap();
    return 0;
}
