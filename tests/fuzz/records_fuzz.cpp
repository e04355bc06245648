// The three small record files and the series name rule on arbitrary bytes.
#include "stage/records.h"
#include "tests/fuzz/fuzz_input.h"
#include <cstring>

// Gives the same bytes to the name rule and then to each reader through its own newly opened
// stream, so none starts where another stopped. A broken rule traps; a stream that fails to open
// skips its check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FileState state{};
    memcpy(state.m_szSeriesFile, data, size < 259 ? size : 259);
    MakeSeriesRecordPath(&state);
    size_t len = strnlen(state.m_szSeriesFile, sizeof state.m_szSeriesFile);
    // Even an empty input must yield a terminated, non-empty name ending in a dot.
    if (len == 0 || len >= sizeof state.m_szSeriesFile || state.m_szSeriesFile[len - 1] != '.') __builtin_trap();

    if (FILE* fp = OpenBytes(data, size)) {
        PlayRecord record{};
        if (ReadPlayRecordStream(fp, &record) && (record.m_nWorldOpen < 0 || record.m_nWorldOpen > RECORD_SLOTS ||
                                                  record.m_nStageOpen < 0 || record.m_nStageOpen > RECORD_SLOTS))
            __builtin_trap();
        fclose(fp);
    }
    if (FILE* fp = OpenBytes(data, size)) {
        EditConfig config{};
        // A result of 260 means no terminator within the first 260 bytes.
        if (ReadEditConfigStream(fp, &config) && strnlen(config.m_szDefaultPalette, 260) >= 260) __builtin_trap();
        fclose(fp);
    }
    if (FILE* fp = OpenBytes(data, size)) {
        FileState series{};
        series.m_nSeriesBest = -5;
        // A refused read must leave the preset -5 untouched; an accepted one may store any value.
        if (!ReadSeriesRecordStream(fp, &series) && series.m_nSeriesBest != -5) __builtin_trap();
        fclose(fp);
    }
    return 0;
}
