// The older-format reader on arbitrary bytes, at any width: each file reads or is refused, an
// accepted one is consistent with its header, and no text outlives the run. Its storage lives on
// from input to input. Form byte: see OpenStageBytes; bit 1 reads the replay words too.
#include "stage/legacy.h"
#include "stage/stage.h"
#include "stage/stage_file.h"
#include "tests/fuzz/stage_prefix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> s_prefix = EmptyLegacyPalettePrefix();
    static bool s_bReady = (AnswerBoxesHeadless(), true);
    (void)s_bReady;
    static LegacyStageData s_data;
    const bool replay = size && (data[0] & 2);
    size_t before = GetMessageCount();
    FILE* fp = OpenStageBytes(data, size, s_prefix);
    if (!fp) return 0;
    s_data.m_bReplay = false;
    int ok = ReadLegacyStageStream(fp, &s_data, replay);
    fclose(fp);
    if (ok) {
        const LegacyStageHeader& h = s_data.m_Header;
        if (h.m_nWidth < 1 || h.m_nWidth > 512 || (h.m_nWidth >= 32 && StageWidthShift(h.m_nWidth) < 0) ||
            s_data.m_Grid.size() != (size_t)h.m_nWidth * LEGACY_HEIGHT ||
            s_data.m_Palette.size() != PEN_COUNT || s_data.m_bReplay != replay)
            __builtin_trap();
    }
    FreeLegacyItemMessages(s_data.m_Grid);
    FreeLegacyItemMessages(s_data.m_Palette);
    if (GetMessageCount() != before) __builtin_trap();
    DropPendingMessages();
    return 0;
}
