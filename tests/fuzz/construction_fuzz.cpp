// The construction settings file of any content through its reader, over the record as the
// start-up finds it (zero).
#include "shell/settings.h"
#include "tests/fuzz/fuzz_input.h"
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* fp = OpenBytes(data, size);
    if (!fp) return 0;
    Construction c;
    memset(&c, 0, sizeof c);
    int ok = LoadConstructionStream(fp, &c);
    fclose(fp);
    if (ok != 1 || c.m_nFrameRate == 0) __builtin_trap();
    return 0;
}
