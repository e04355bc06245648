/*
 * Turns SDL keyboard, mouse and joystick input into state that callers poll, under Windows
 * virtual-key codes. Keys arrive through PKey_Set and sit in s_keys, where PKey_IsDown reads them.
 * Mouse events reach OnEvent, which is registered with the event pump at static initialisation and
 * updates the pointer, the button masks and the mouse-button entries of s_keys. Joysticks are read
 * from SDL directly on each PJoy_Poll, unless a test state is set for the id. The mouse test
 * functions push SDL events, so they take the same path as real input.
 */
#include "platform/p_input.h"
#include "platform/p_test.h"
#include "platform/p_events.h"
#include "platform/p_window.h"
#include <SDL.h>
#include <atomic>

namespace {
// One flag per virtual-key code, 1 while down. The entries are atomic, so a reader on another
// thread needs no lock.
std::atomic<uint8_t> s_keys[256];

struct Pair { int scancode; int vk; };
// Searched from the top in both directions, so order matters where a code appears twice: VK_RETURN
// maps back to the main Return key because that pair stands before the keypad Enter pair.
const Pair kMap[] = {
    {SDL_SCANCODE_BACKSPACE, VK_BACK}, {SDL_SCANCODE_TAB, VK_TAB}, {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN}, {SDL_SCANCODE_PAUSE, VK_PAUSE}, {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE}, {SDL_SCANCODE_SPACE, VK_SPACE}, {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT}, {SDL_SCANCODE_END, VK_END}, {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_LEFT, VK_LEFT}, {SDL_SCANCODE_UP, VK_UP}, {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_DOWN, VK_DOWN}, {SDL_SCANCODE_INSERT, VK_INSERT}, {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY}, {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT}, {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE}, {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL}, {SDL_SCANCODE_LSHIFT, VK_LSHIFT}, {SDL_SCANCODE_RSHIFT, VK_RSHIFT},
    {SDL_SCANCODE_LCTRL, VK_LCONTROL}, {SDL_SCANCODE_RCTRL, VK_RCONTROL}, {SDL_SCANCODE_LALT, VK_LMENU},
    {SDL_SCANCODE_RALT, VK_RMENU}, {SDL_SCANCODE_SEMICOLON, VK_OEM_1}, {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA}, {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD}, {SDL_SCANCODE_SLASH, VK_OEM_2}, {SDL_SCANCODE_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4}, {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6}, {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
};

// The generic codes follow their left/right variants.
void UpdateGeneric() {
    // These entries are derived, so each call overwrites a value stored straight into VK_SHIFT,
    // VK_CONTROL or VK_MENU. With both Shift keys down, releasing the left one leaves VK_SHIFT at
    // 1 through the right one.
    s_keys[VK_SHIFT] = s_keys[VK_LSHIFT] | s_keys[VK_RSHIFT];
    s_keys[VK_CONTROL] = s_keys[VK_LCONTROL] | s_keys[VK_RCONTROL];
    s_keys[VK_MENU] = s_keys[VK_LMENU] | s_keys[VK_RMENU];
}
}

int PKey_FromScancode(int sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    // SDL numbers the digit row 1 to 9 and then 0, while the key codes start at 0, so 0 needs its
    // own test; the keypad below has the same split. Keypad 3 gives VK_NUMPAD0 + 1 + 2 = 0x63.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    if (sc == SDL_SCANCODE_0) return '0';
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
    if (sc == SDL_SCANCODE_KP_0) return VK_NUMPAD0;
    for (const Pair& p : kMap)
        if (p.scancode == sc) return p.vk;
    return 0;
}

int PKey_ToScancode(int vk) {
    if (vk >= 'A' && vk <= 'Z') return SDL_SCANCODE_A + (vk - 'A');
    if (vk >= '1' && vk <= '9') return SDL_SCANCODE_1 + (vk - '1');
    if (vk == '0') return SDL_SCANCODE_0;
    if (vk >= VK_F1 && vk <= VK_F12) return SDL_SCANCODE_F1 + (vk - VK_F1);
    if (vk == VK_SHIFT) return SDL_SCANCODE_LSHIFT;
    if (vk == VK_CONTROL) return SDL_SCANCODE_LCTRL;
    if (vk == VK_MENU) return SDL_SCANCODE_LALT;
    for (const Pair& p : kMap)
        if (p.vk == vk) return p.scancode;
    return 0;
}

int PKey_IsDown(int vk) { return vk >= 0 && vk < 256 && s_keys[vk].load(); }

void PKey_Set(int vk, int down) {
    // Code 0 is what PKey_FromScancode returns for an unmapped key, so its result can be passed on
    // unchecked.
    if (vk <= 0 || vk >= 256) return;
    s_keys[vk] = down ? 1 : 0;
    UpdateGeneric();
}

void PKey_ClearAll(void) {
    for (auto& k : s_keys) k = 0;
}

// ---- joysticks ----

namespace {
constexpr int kJoyMax = 8;
SDL_Joystick* s_joy[kJoyMax] = {};
bool s_joyTried = false, s_joyUp = false;
struct TestJoy { bool present; PJoyState state; };
TestJoy s_testJoy[kJoyMax] = {};

bool JoyUp() {
    if (!s_joyTried) {
        // Set before the attempt, so a failed start is remembered and not repeated at each poll.
        s_joyTried = true;
        // Like the original call, the state is read whether or not the window has the focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        s_joyUp = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    }
    return s_joyUp;
}

uint32_t Axis(SDL_Joystick* j, int axis) {
    // A missing axis reads as centred. Otherwise SDL's -32768..32767 shifts to 0..65535, so 0
    // becomes 32768.
    if (axis >= SDL_JoystickNumAxes(j)) return 32768;
    return (uint32_t)((int)SDL_JoystickGetAxis(j, axis) + 32768);
}
}

int PJoy_Poll(int id, PJoyState* state) {
    if (id < 0 || id >= kJoyMax || !state) return 0;
    // A test state takes precedence and is returned before SDL is touched, so no joystick
    // subsystem is needed.
    if (s_testJoy[id].present) {
        *state = s_testJoy[id].state;
        return 1;
    }
    if (!JoyUp()) return 0;
    SDL_JoystickUpdate();
    SDL_Joystick*& j = s_joy[id];
    if (j && !SDL_JoystickGetAttached(j)) {
        SDL_JoystickClose(j);
        j = nullptr;
    }
    if (!j) {
        // Device indices follow the devices plugged in now, so a new device is found here.
        if (id >= SDL_NumJoysticks()) return 0;
        j = SDL_JoystickOpen(id);
        if (!j) return 0;
    }
    state->dwX = Axis(j, 0);
    state->dwY = Axis(j, 1);
    state->dwButtons = 0;
    int buttons = SDL_JoystickNumButtons(j);
    for (int i = 0; i < buttons && i < 32; ++i)
        if (SDL_JoystickGetButton(j, i)) state->dwButtons |= 1u << i;
    return 1;
}

void PJoyTest_Set(int id, int present, uint32_t x, uint32_t y, uint32_t buttons) {
    if (id < 0 || id >= kJoyMax) return;
    s_testJoy[id].present = present != 0;
    s_testJoy[id].state = {x > 65535 ? 65535 : x, y > 65535 ? 65535 : y, buttons};
}

// ---- mouse ----

namespace {
std::atomic<int> s_mouseX{0}, s_mouseY{0}, s_mouseSeen{0};
// s_mouseDown follows press and release; s_mouseLatch collects presses until PMouse_SampleButtons
// takes them.
std::atomic<unsigned> s_mouseDown{0}, s_mouseLatch{0};

unsigned ButtonBit(int sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return PMOUSE_LEFT;
    case SDL_BUTTON_RIGHT: return PMOUSE_RIGHT;
    case SDL_BUTTON_MIDDLE: return PMOUSE_MIDDLE;
    default: return 0;
    }
}

int Bound(int v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }

// The renderer's logical size has already turned event coordinates into picture coordinates.
// A pointer beside the picture (the bars of a full-screen scale, or outside a window while a
// button holds the capture) keeps its place there, so that it hits nothing on the picture.
void SetPos(int x, int y) {
    s_mouseX = Bound(x);
    s_mouseY = Bound(y);
    s_mouseSeen = 1;
}

void OnEvent(const SDL_Event* e) {
    switch (e->type) {
    case SDL_MOUSEMOTION:
        SetPos(e->motion.x, e->motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        unsigned bit = ButtonBit(e->button.button);
        SetPos(e->button.x, e->button.y);
        // Buttons without a PMOUSE_ bit still move the pointer but leave the masks and keys alone.
        if (!bit) break;
        const bool down = e->type == SDL_MOUSEBUTTONDOWN;
        if (down) {
            s_mouseDown |= bit;
            s_mouseLatch |= bit;
        } else {
            s_mouseDown &= ~bit;
        }
        PKey_Set(bit == PMOUSE_LEFT ? VK_LBUTTON : bit == PMOUSE_RIGHT ? VK_RBUTTON : VK_MBUTTON, down);
        break;
    }
    case SDL_JOYDEVICEREMOVED:
        // Removal events carry the instance id, not a device index, so the open handles are
        // compared by it.
        for (SDL_Joystick*& j : s_joy)
            if (j && SDL_JoystickInstanceID(j) == e->jdevice.which) {
                SDL_JoystickClose(j);
                j = nullptr;
            }
        break;
    default:
        break;
    }
}

struct Register {
    // Runs during static initialisation, so PEvent_AddHandler must already work at that point.
    Register() { PEvent_AddHandler(OnEvent); }
} s_register;

Uint32 MainWindowId() {
    PWND w = PWin_Main();
    SDL_Window* sw = w ? (SDL_Window*)PWin_NativeHandle(w) : nullptr;
    return sw ? SDL_GetWindowID(sw) : 0;
}
}

int PMouse_GetPos(int* x, int* y) {
    if (x) *x = s_mouseX;
    if (y) *y = s_mouseY;
    return s_mouseSeen.load();
}

// A press and release between two samples leave s_mouseDown at 0 but the latch set: this call
// returns the bit and the next one does not. The exchange reads and empties the latch in one step,
// so a press arriving meanwhile is not lost.
unsigned PMouse_SampleButtons(void) { return s_mouseDown.load() | s_mouseLatch.exchange(0); }

namespace { int s_testX = 0, s_testY = 0; }   // where the pushed events put the pointer

void PMouseTest_Move(int x, int y) {
    // Remembered because button events carry a position too: PMouseTest_Button then clicks where
    // the last move went.
    s_testX = x;
    s_testY = y;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = MainWindowId();
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void PMouseTest_Button(unsigned button, int down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = MainWindowId();
    e.button.button = button == PMOUSE_RIGHT ? SDL_BUTTON_RIGHT : button == PMOUSE_MIDDLE ? SDL_BUTTON_MIDDLE : SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = s_testX;
    e.button.y = s_testY;
    SDL_PushEvent(&e);
}
