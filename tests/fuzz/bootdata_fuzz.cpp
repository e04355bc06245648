// "user_data\Boot.dat" of any content through its reader, over the built-in choice.
#include "shell/app.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* fp = OpenBytes(data, size);
    if (!fp) return 0;
    BootData boot;
    InitBootData(&boot);
    int ok = LoadBootDataStream(fp, &boot);
    fclose(fp);
    // A short file changes only the fields it covers.
    if (ok != 1 || (size < 4 && boot.m_nDirect3D != 1) || (size < 8 && boot.m_bNoDialog != 0)) __builtin_trap();
    return 0;
}
