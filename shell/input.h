// Pad input, key bindings, mouse and menu cursors.
#pragma once
#include "platform/p_input.h"
#include "platform/p_types.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>

enum { PAD_LEFT = 1, PAD_RIGHT = 2, PAD_UP = 4, PAD_DOWN = 8 };
enum { PAD_BUTTON1 = 1, PAD_BUTTON2 = 2, PAD_BUTTON3 = 4, PAD_BUTTON4 = 8 };
enum { KEYDEVICE_KEYBOARD = 8 };
// Joystick codes of a direction binding.
enum { JOYAXIS_LEFT = 256, JOYAXIS_RIGHT = 512, JOYAXIS_UP = 1024, JOYAXIS_DOWN = 2048 };
enum { PAD_RING_SIZE = 32, CUSTOMKEY_MAX_BIND = 8, CUSTOMKEY_MAX_JOY = 8, JOY_RETRY_FRAMES = 120 };

struct PadRingEntry {
    uint16_t m_wValue;
    int32_t m_nFrame;
};

struct PadState {
    uint16_t m_wDir;
    uint16_t m_wButton;
    uint16_t m_wDirLog;
    PadRingEntry m_DirRing[PAD_RING_SIZE];
    PadRingEntry m_ButtonRing[PAD_RING_SIZE];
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
// The replay stores m_wDir and m_wButton as one 32-bit word.
static_assert(offsetof(PadState, m_wButton) == offsetof(PadState, m_wDir) + 2);

struct KeyBind {
    int32_t m_nDevice;
    uint16_t m_wCode;
    uint8_t m_bySpare[2];
};
static_assert(sizeof(KeyBind) == 8);

// "user_data\CustomKey.dat", byte for byte.
struct CustomKey {
    KeyBind m_Bind[8];
    int32_t m_nBindCount;
    int32_t m_nJoyCount;
    int32_t m_bCustom;
};
static_assert(sizeof(CustomKey) == 76);
static_assert(offsetof(CustomKey, m_nBindCount) == 64 && offsetof(CustomKey, m_nJoyCount) == 68 &&
              offsetof(CustomKey, m_bCustom) == 72);

// The poll state of one joystick that the binding reader asks.
struct JoyPoll {
    int m_bJoyOn;
    int m_nJoyRetry;
};

struct MenuCursor {
    int m_nX, m_nY;
    int m_nPosX, m_nPosY;
    int m_nSavedX, m_nSavedY;
    int m_nSavedPosX, m_nSavedPosY;
};

struct POINT {
    int32_t x, y;
};

struct MouseState {
    POINT m_ptPos;
    int m_bLeft, m_bRight;
    int m_bLeftPush, m_bRightPush;
    int m_bLeftRelease, m_bRightRelease;
};

extern PadState g_Pad;
extern CustomKey g_CustomKey;
extern JoyPoll g_CustomJoy[CUSTOMKEY_MAX_JOY];
extern MenuCursor g_Cursor;

int LoadCustomKey(const char* path, CustomKey* key);
// The same on a stream open at the file's start; the caller closes it.
int LoadCustomKeyStream(FILE* fp, CustomKey* key);
void SetDefaultCustomKey(CustomKey* key);
void SetDefaultJoyButton(uint16_t masks[4]);
// The default reader: flags bit 0 joystick, bit 1 keyboard; 0 when the bindings are on.
int ReadPad(PadState* pad, int joyId, int flags);
// The binding reader; 0 when the bindings are off.
int ReadCustomPad(PadState* pads, int players);
bool TestJoyAxis(const PJoyState* state, unsigned code);
int GetNumPadDir(PadState* pad);
void UpdatePadHistory(PadState* pad);
// ring 0 directions, 1 buttons: the value current n frames ago.
uint16_t GetPadHistory(PadState* pad, int ring, int n);
void ClearPadDir(PadState* pad);
void ClearPadButton(PadState* pad);
// Menu key repeat: a direction passes at once, again 24 frames later, then every 8.
void ApplyKeyRepeat(PadState* pad);
// One report per press of the buttons in mask (0: all four).
void ApplyButtonOnce(PadState* pad, int mask);
void MoveGridCursor(PadState* pad, MenuCursor* cursor, int stepX, int stepY, int originX, int originY,
                    int maxX, int maxY);
void MoveListCursor(PadState* pad, MenuCursor* cursor, int* top, int step, int originY, int x, int visible,
                    int count, bool paging);
void ClearCursor(MenuCursor* cursor);
void SaveCursor(MenuCursor* cursor);
void RestoreCursor(MenuCursor* cursor);
// Position in picture coordinates (0..639 x 0..479 over the picture in a window and in full
// screen alike, outside that range beside it; client is only kept for the callers) and, by
// flags, held buttons (1), press edges (2) and release edges (4).
int ReadMouse(MouseState* mouse, int flags, bool client);
