// Pad input, key bindings, mouse and menu cursors.
#pragma once
#include <cstdint>

enum { PAD_LEFT = 1, PAD_RIGHT = 2, PAD_UP = 4, PAD_DOWN = 8 };
enum { PAD_BUTTON1 = 1, PAD_BUTTON2 = 2, PAD_BUTTON3 = 4, PAD_BUTTON4 = 8 };
enum { KEYDEVICE_KEYBOARD = 8 };

struct PadRingEntry {
    uint16_t m_wValue;
    int32_t m_nFrame;
};

struct PadState {
    uint16_t m_wDir;
    uint16_t m_wButton;
    uint16_t m_wDirLog;
    PadRingEntry m_DirRing[32];
    PadRingEntry m_ButtonRing[32];
    int m_nDirRingPos;
    int m_nButtonRingPos;
    int m_nNumDir;
    int m_nRepeatH;
    int m_nRepeatV;
    int m_bButtonLatch;
    uint16_t m_wJoyButton[4];
    int m_bJoyOn;
    int m_nJoyRetry;
};

struct KeyBind {
    int32_t m_nDevice;
    uint16_t m_wCode;
    uint8_t m_bySpare[2];
};
static_assert(sizeof(KeyBind) == 8);

struct CustomKey {
    KeyBind m_Bind[8];
    int32_t m_nBindCount;
    int32_t m_nJoyCount;
    int32_t m_bCustom;
};
static_assert(sizeof(CustomKey) == 76);

extern PadState g_Pad;
extern CustomKey g_CustomKey;

int LoadCustomKey(const char* path, CustomKey* key);
void SetDefaultCustomKey(CustomKey* key);
void SetDefaultJoyButton(uint16_t masks[4]);
int ReadPad(PadState* pad, int joyId, int flags);
int ReadCustomPad(PadState* pads, int players);
