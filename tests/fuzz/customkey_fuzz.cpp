// The key-binding file of any content as the program loads it (over the defaults), then read
// by the binding reader with every joystick answering.
#include "shell/input.h"
#include "platform/p_test.h"
#include "tests/fuzz/fuzz_input.h"
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* fp = OpenBytes(data, size);
    if (!fp) return 0;
    SetDefaultCustomKey(&g_CustomKey);
    int ok = LoadCustomKeyStream(fp, &g_CustomKey);
    fclose(fp);
    if (ok != 1) __builtin_trap();
    memset(g_CustomJoy, 0, sizeof g_CustomJoy);
    for (int j = 0; j < 8; ++j) PJoyTest_Set(j, j & 1, (uint32_t)j * 9000, 65535 - (uint32_t)j * 9000, 0xA5A5u << j);
    PadState pad;
    memset(&pad, 0, sizeof pad);
    SetDefaultJoyButton(pad.m_wJoyButton);
    // Without the file's switch the program reads the fixed bindings instead.
    if (!ReadCustomPad(&pad, 1)) return 0;
    if (pad.m_wDir & ~0xF || pad.m_wButton & ~0xF || pad.m_nNumDir < 1 || pad.m_nNumDir > 9) __builtin_trap();
    return 0;
}
