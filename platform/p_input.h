// Keyboard state by virtual-key code, fed from SDL scancodes so that a binding keeps its key
// position on any keyboard layout (the codes are the ones the key-binding file stores); the
// joysticks 0 to 7 and the mouse, on SDL2.
#pragma once
#include <cstdint>

enum : int {
    VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04,
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
    VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
    VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
    VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    VK_INSERT = 0x2D, VK_DELETE = 0x2E,
    VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F12 = 0x7B,
    VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
    VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3,
    VK_LMENU = 0xA4, VK_RMENU = 0xA5,
    VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD,
    VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB,
    VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE, VK_OEM_102 = 0xE2,
};
// Letters and digits use their upper-case ASCII codes ('A'..'Z', '0'..'9').

// 1 while the key is held (state of the last event pump).
int PKey_IsDown(int vk);
// The virtual-key code of an SDL scancode, 0 when it has none.
int PKey_FromScancode(int scancode);
// The SDL scancode of a virtual-key code, 0 when it has none (tests use it to inject keys).
int PKey_ToScancode(int vk);
// Called by the event pump.
void PKey_Set(int vk, int down);
void PKey_ClearAll(void);

// ---- joysticks (joyGetPosEx stand-in) ----
struct PJoyState {
    uint32_t dwX, dwY;        // axes 0..65535, centre 32768
    uint32_t dwButtons;       // bit i = button i + 1
};
// Polls joystick id (0 to 7): 1 with its state; 0 when no device has that id. A device plugged
// in while the game runs is found at the next poll.
int PJoy_Poll(int id, PJoyState* state);

// ---- mouse (GetCursorPos and the button states) ----
enum { PMOUSE_LEFT = 1, PMOUSE_RIGHT = 2, PMOUSE_MIDDLE = 4 };
// The pointer in picture coordinates, whatever the window or full-screen scale: 0..639 x 0..479
// over the picture, beyond that range beside it; 0 until the pointer has been over the window.
int PMouse_GetPos(int* x, int* y);
// The buttons (PMOUSE_ bits) held now or pressed since the previous sample, so that a click
// shorter than a frame is still seen once. Call once per frame.
unsigned PMouse_SampleButtons(void);
