// The three small record files and the series name rule on arbitrary bytes.
#include "stage/records.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static void EnterScratchFolder() {
    static bool s_bDone = false;
    if (s_bDone) return;
    s_bDone = true;
    char dir[] = "/tmp/records_fuzz_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) abort();
    mkdir("user_data", 0755);
}

static void Put(const char* path, const uint8_t* data, size_t size) {
    FILE* fp = fopen(path, "wb");
    if (!fp) abort();
    fwrite(data, 1, size, fp);
    fclose(fp);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnterScratchFolder();
    FileState state{};
    memcpy(state.m_szSeriesFile, data, size < 259 ? size : 259);
    MakeSeriesRecordPath(&state);
    size_t len = strnlen(state.m_szSeriesFile, sizeof state.m_szSeriesFile);
    if (len == 0 || len >= sizeof state.m_szSeriesFile || state.m_szSeriesFile[len - 1] != '.') __builtin_trap();

    Put("user_data/Record.rec", data, size);
    Put("user_data/EditConfig.edt3k", data, size);
    Put("series.erc", data, size);
    PlayRecord record{};
    if (ReadPlayRecord(&record) && (record.m_nWorldOpen < 0 || record.m_nWorldOpen > 100 ||
                                    record.m_nStageOpen < 0 || record.m_nStageOpen > 100))
        __builtin_trap();
    EditConfig config{};
    if (ReadEditConfig(&config, EDIT_CONFIG_FILE) && strnlen(config.m_szDefaultPalette, 260) >= 260) __builtin_trap();
    FileState series{};
    strcpy(series.m_szSeriesFile, "series.");
    ReadSeriesRecord(&series);
    return 0;
}
