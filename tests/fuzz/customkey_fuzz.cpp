// Key-binding records of any content through the binding reader.
#include "shell/input.h"
#include "platform/p_test.h"
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The file's bytes over the defaults, as the loader reads them.
    SetDefaultCustomKey(&g_CustomKey);
    memcpy(&g_CustomKey, data, size < sizeof g_CustomKey ? size : sizeof g_CustomKey);
    g_CustomKey.m_bCustom = 1;
    memset(g_CustomJoy, 0, sizeof g_CustomJoy);
    for (int j = 0; j < 8; ++j) PJoyTest_Set(j, j & 1, (uint32_t)j * 9000, 65535 - (uint32_t)j * 9000, 0xA5A5u << j);
    PadState pad;
    memset(&pad, 0, sizeof pad);
    ReadCustomPad(&pad, 1);
    if (pad.m_wDir & ~0xF || pad.m_wButton & ~0xF || pad.m_nNumDir < 1 || pad.m_nNumDir > 9) __builtin_trap();
    return 0;
}
