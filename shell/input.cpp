// Least reader that lets the frame loop run: keyboard arrows and Z/X/C/V only.
#include "shell/input.h"
#include "platform/p_file.h"
#include "platform/p_input.h"
#include <cstdio>

PadState g_Pad;
CustomKey g_CustomKey;

int LoadCustomKey(const char* path, CustomKey* key) {
    FILE* fp = PFile_Open(path, "rb");
    if (!fp) return 0;
    unsigned char bytes[sizeof(CustomKey)];
    size_t n = fread(bytes, 1, sizeof bytes, fp);
    for (size_t i = 0; i < n; ++i) reinterpret_cast<unsigned char*>(key)[i] = bytes[i];
    fclose(fp);
    return 1;
}

void SetDefaultCustomKey(CustomKey* key) {
    const uint16_t codes[8] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, 'Z', 'X', 'C', 'V'};
    for (int i = 0; i < 8; ++i) {
        key->m_Bind[i].m_nDevice = KEYDEVICE_KEYBOARD;
        key->m_Bind[i].m_wCode = codes[i];
    }
    key->m_nBindCount = 8;
    key->m_nJoyCount = 1;
    key->m_bCustom = 0;
}

void SetDefaultJoyButton(uint16_t masks[4]) {
    masks[0] = 1;
    masks[1] = 2;
    masks[2] = 4;
    masks[3] = 8;
}

int ReadPad(PadState* pad, int, int flags) {
    if (g_CustomKey.m_bCustom) return 0;
    pad->m_wDir = 0;
    pad->m_wButton = 0;
    if (flags & 2) {
        if (PKey_IsDown(VK_LEFT)) pad->m_wDir |= PAD_LEFT;
        if (PKey_IsDown(VK_RIGHT)) pad->m_wDir |= PAD_RIGHT;
        if (PKey_IsDown(VK_UP)) pad->m_wDir |= PAD_UP;
        if (PKey_IsDown(VK_DOWN)) pad->m_wDir |= PAD_DOWN;
        if (PKey_IsDown('Z')) pad->m_wButton |= PAD_BUTTON1;
        if (PKey_IsDown('X')) pad->m_wButton |= PAD_BUTTON2;
        if (PKey_IsDown('C')) pad->m_wButton |= PAD_BUTTON3;
        if (PKey_IsDown('V')) pad->m_wButton |= PAD_BUTTON4;
    }
    return 1;
}

int ReadCustomPad(PadState*, int) { return g_CustomKey.m_bCustom ? 1 : 0; }
