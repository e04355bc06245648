// An older file imported as a whole on arbitrary bytes: read or refused, an accepted one converts
// into a consistent stage, and no text outlives the run. The conversion's work per cell bounds
// this target's speed; the reader alone has a target of its own. Form byte: see OpenStageBytes;
// bits 1 and 2 choose how the file is imported.
#include "scenes/replay.h"
#include "stage/legacy.h"
#include "stage/stage.h"
#include "tests/fuzz/stage_prefix.h"
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> s_prefix = EmptyLegacyPalettePrefix();
    static StageHeader s_header;
    static StageCells s_grid, s_palette, s_undo;
    static PenNames s_names[3];
    static Replay s_replay;
    // The default palette and a new stage's header are made once and copied in for every
    // import (the conversion empties the grids of the new stage before it sizes them).
    static StageCells s_defaultPalette;
    static PenNames s_defaultNames[3];
    static StageHeader s_newHeader;
    if (s_defaultPalette.empty()) {
        AnswerBoxesHeadless();
        BuildDefaultPalette(s_defaultPalette, s_defaultNames[0], s_defaultNames[1], s_defaultNames[2]);
        NewStage(&s_newHeader, s_grid, s_undo);
        for (const StageCell& c : s_defaultPalette)
            if (c.m_Item.m_hMessage) __builtin_trap();
    }
    // Form byte bit 1: imported by the editor (with its undo grid) or by the game; bit 2: read
    // as a replay, with its input words.
    const bool editor = size && (data[0] & 2), replay = size && (data[0] & 4);
    size_t before = GetMessageCount();
    {
        FILE* fp = OpenStageBytes(data, size, s_prefix);
        if (!fp) return 0;
        static LegacyStageData d;   // its storage too lives on from input to input
        d.m_bReplay = false;
        int ok = ReadLegacyStageStream(fp, &d, replay);
        fclose(fp);
        // The conversion walks every cell the same way at any width: converting up to 64
        // columns (the reader's own target takes every width) keeps each input within a few
        // milliseconds.
        if (ok && d.m_Header.m_nWidth <= 64) {
            // The edit data as an import finds it: the default palette and a new stage. The
            // default palette holds no texts, so a byte copy is its copy.
            s_palette.resize(s_defaultPalette.size());
            memcpy((void*)s_palette.data(), s_defaultPalette.data(), s_palette.size() * sizeof(StageCell));
            memcpy(s_names, s_defaultNames, sizeof s_names);
            s_header = s_newHeader;
            if (ConvertLegacyStage(d, &s_header, s_grid, s_palette, s_names[0], s_names[1], s_names[2],
                                   replay ? &s_replay : nullptr, s_undo, editor)) {
                if (s_grid.size() != (size_t)s_header.m_nWidth * s_header.m_nHeight ||
                    s_undo.size() != (editor ? s_grid.size() : 0))
                    __builtin_trap();
                for (const StageCell& c : s_grid)
                    if (c.m_Character.m_Actions[0].m_nKind < 0 || c.m_Character.m_Actions[0].m_nKind > 13) __builtin_trap();
            }
            // The grids are emptied as well: the next import then has none to walk again.
            FreeItemMessages(s_grid, true);
            FreeItemMessages(s_undo, true);
            FreeItemMessages(s_palette, false);
        }
        FreeLegacyItemMessages(d.m_Grid);
        FreeLegacyItemMessages(d.m_Palette);
    }
    if (GetMessageCount() != before) __builtin_trap();
    DropPendingMessages();
    return 0;
}
