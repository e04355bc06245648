// "System.ini" of any content through its reader.
#include "shell/settings.h"
#include "tests/fuzz/fuzz_input.h"

// Reads the bytes over default settings and traps unless the reader returns 1; a null stream ends
// the run early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* fp = OpenBytes(data, size);
    if (!fp) return 0;
    SystemIni ini;
    SetDefaultSystemIni(&ini);
    int ok = LoadSystemIniStream(fp, &ini);
    fclose(fp);
    if (ok != 1) __builtin_trap();
    return 0;
}
