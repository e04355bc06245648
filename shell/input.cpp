/*
 * Turns joystick, keyboard and mouse into state for the current frame and moves menu cursors with
 * it. g_CustomKey.m_bCustom picks one of two pad readers: ReadPad works while it is 0,
 * ReadCustomPad while it is set, and the other returns 0 without touching the pad. Both fill
 * m_wDir, m_wButton and m_nNumDir, which the history, repeat, latch and cursor functions then use.
 * ApplyKeyRepeat and ApplyButtonOnce clear bits in place, so each needs a fresh read before it
 * runs again, and UpdatePadHistory records raw input only if it runs before them.
 */
#include "shell/input.h"
#include "platform/p_file.h"
#include <cstdio>
#include <cstring>

PadState g_Pad;
CustomKey g_CustomKey;
// Kept between frames because the retry countdown of each joystick spans many calls of
// ReadCustomPad.
JoyPoll g_CustomJoy[CUSTOMKEY_MAX_JOY];
MenuCursor g_Cursor;

int LoadCustomKey(const char* path, CustomKey* key) {
    FILE* fp = PFile_Open(path, "rb");
    if (!fp) return 0;
    int ok = LoadCustomKeyStream(fp, key);
    fclose(fp);
    return ok;
}

int LoadCustomKeyStream(FILE* fp, CustomKey* key) {
    unsigned char bytes[sizeof(CustomKey)];
    size_t n = fread(bytes, 1, sizeof bytes, fp);
    // Only the n bytes read are copied. A file shorter than 76 bytes leaves the later fields of
    // key as the caller had them, and the result is 1 even then.
    memcpy(key, bytes, n);
    return 1;
}

void SetDefaultCustomKey(CustomKey* key) {
    // The order matters: ReadCustomPad takes entries 0 to 3 as left, right, up and down, and entry
    // 4 + k as button bit k.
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
    // Entry i is tested against dwButtons in ReadPad and sets pad button bit i, so these masks map
    // the first four joystick buttons straight through.
    masks[0] = 1;
    masks[1] = 2;
    masks[2] = 4;
    masks[3] = 8;
}

namespace {
// The retry rule of a joystick poll: skip while a failed joystick waits, else ask it.
bool PollJoy(int id, int* bJoyOn, int* nJoyRetry, PJoyState* st) {
    // A zeroed state asks the joystick at once. After a failure the next 120 calls only count
    // down, and the one after them asks again. The countdown runs in calls, not in time.
    if (!*bJoyOn && *nJoyRetry > 0) {
        --*nJoyRetry;
        return false;
    }
    if (!PJoy_Poll(id, st)) {
        *bJoyOn = 0;
        *nJoyRetry = JOY_RETRY_FRAMES;
        return false;
    }
    *bJoyOn = 1;
    return true;
}

bool KeyDown(int vk) { return PKey_IsDown(vk) != 0; }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
}

int ReadPad(PadState* pad, int joyId, int flags) {
    if (g_CustomKey.m_bCustom) return 0;
    bool stickUsed = false, buttonsUsed = false;
    PJoyState st{};
    // The poll stands before the flag test, so the joystick is asked and its retry count moves
    // even when bit 0 is clear.
    if (PollJoy(joyId, &pad->m_bJoyOn, &pad->m_nJoyRetry, &st) && (flags & 1)) {
        pad->m_nNumDir = 5;
        pad->m_wDir = 0;
        // The two limits lie equally far from the ends of a 0 to 65535 axis, as 65535 - 10000 =
        // 55535. Between them the axis counts as centred.
        if (st.dwX <= 10000) { pad->m_nNumDir = 4; pad->m_wDir = PAD_LEFT; }
        else if (st.dwX >= 55535) { pad->m_nNumDir = 6; pad->m_wDir = PAD_RIGHT; }
        // m_nNumDir numbers a 3 by 3 grid row by row from the top, with 5 in the middle: up and
        // left give 4 - 3 = 1, down and right give 6 + 3 = 9.
        if (st.dwY <= 10000) { pad->m_nNumDir -= 3; pad->m_wDir |= PAD_UP; }
        else if (st.dwY >= 55535) { pad->m_nNumDir += 3; pad->m_wDir |= PAD_DOWN; }
        stickUsed = pad->m_nNumDir != 5;
        pad->m_wButton = 0;
        for (int i = 0; i < 4; ++i)
            if (pad->m_wJoyButton[i] & st.dwButtons) pad->m_wButton |= (uint16_t)(1 << i);
        buttonsUsed = pad->m_wButton != 0;
    }
    if (flags & 2) {
        // The keyboard stands in for directions and buttons separately, so a held stick can be
        // combined with the Z key. Resetting here also drops the last frame's values when the
        // joystick did not answer.
        if (!stickUsed) {
            pad->m_nNumDir = 5;
            pad->m_wDir = 0;
            if (KeyDown(VK_LEFT)) { pad->m_wDir |= PAD_LEFT; pad->m_nNumDir -= 1; }
            // With left and right both held, both bits are set while m_nNumDir goes back to 5,
            // because the tests are not exclusive as they are for the stick.
            if (KeyDown(VK_RIGHT)) { pad->m_wDir |= PAD_RIGHT; pad->m_nNumDir += 1; }
            if (KeyDown(VK_UP)) { pad->m_wDir |= PAD_UP; pad->m_nNumDir -= 3; }
            if (KeyDown(VK_DOWN)) { pad->m_wDir |= PAD_DOWN; pad->m_nNumDir += 3; }
        }
        if (!buttonsUsed) {
            pad->m_wButton = 0;
            if (KeyDown('Z')) pad->m_wButton |= PAD_BUTTON1;
            if (KeyDown('X')) pad->m_wButton |= PAD_BUTTON2;
            if (KeyDown('C')) pad->m_wButton |= PAD_BUTTON3;
            if (KeyDown('V')) pad->m_wButton |= PAD_BUTTON4;
        }
    }
    return 1;
}

bool TestJoyAxis(const PJoyState* st, unsigned code) {
    switch (code) {
    case JOYAXIS_LEFT: return st->dwX <= 10000;
    case JOYAXIS_RIGHT: return st->dwX >= 55535;
    case JOYAXIS_UP: return st->dwY <= 10000;
    case JOYAXIS_DOWN: return st->dwY >= 55535;
    default: return false;
    }
}

int ReadCustomPad(PadState* pads, int players) {
    const CustomKey& key = g_CustomKey;
    if (!key.m_bCustom) return 0;
    // The file's counts are outside input: at most eight joysticks and eight bindings.
    const int joyCount = Clamp(key.m_nJoyCount, 0, CUSTOMKEY_MAX_JOY);
    // Limits how many buttons are read: a count of 6 gives two buttons, entries 4 and 5, and a
    // count of 4 or less gives none.
    const int bindCount = Clamp(key.m_nBindCount, 0, CUSTOMKEY_MAX_BIND);
    PJoyState st[CUSTOMKEY_MAX_JOY] = {};
    bool answered[CUSTOMKEY_MAX_JOY] = {};
    for (int j = 0; j < joyCount; ++j)
        answered[j] = PollJoy(j, &g_CustomJoy[j].m_bJoyOn, &g_CustomJoy[j].m_nJoyRetry, &st[j]);

    // The four direction bindings are always read; the count only bounds the buttons.
    auto fires = [&](int index, bool direction) {
        if (index >= CUSTOMKEY_MAX_BIND) return false;
        const KeyBind& b = key.m_Bind[index];
        if (b.m_nDevice == KEYDEVICE_KEYBOARD) return KeyDown(b.m_wCode);
        // Device numbers below joyCount are joysticks; the keyboard is 8, just past the highest of
        // them. A joystick that did not answer this frame counts as not pressed, whatever its
        // binding.
        if (b.m_nDevice < 0 || b.m_nDevice >= joyCount || !answered[b.m_nDevice]) return false;
        const PJoyState& s = st[b.m_nDevice];
        if (direction && TestJoyAxis(&s, b.m_wCode)) return true;
        return (s.dwButtons & b.m_wCode) != 0;
    };

    // Every pad is filled from the same eight bindings, so with more than one player all of them
    // get the same input.
    for (int p = 0; p < players; ++p) {
        PadState* pad = &pads[p];
        pad->m_nNumDir = 5;
        pad->m_wDir = 0;
        pad->m_wButton = 0;
        if (fires(0, true)) { pad->m_nNumDir -= 1; pad->m_wDir |= PAD_LEFT; }
        else if (fires(1, true)) { pad->m_nNumDir += 1; pad->m_wDir |= PAD_RIGHT; }
        if (fires(2, true)) { pad->m_nNumDir -= 3; pad->m_wDir |= PAD_UP; }
        else if (fires(3, true)) { pad->m_nNumDir += 3; pad->m_wDir |= PAD_DOWN; }
        for (int k = 0; 4 + k < bindCount; ++k)
            if (fires(4 + k, false)) pad->m_wButton |= (uint16_t)(1 << k);
    }
    return 1;
}

// Works out the grid number from m_wDir alone, for a pad whose bits were set without m_nNumDir.
// Left wins over right and up over down, so opposite bits do not cancel here.
int GetNumPadDir(PadState* pad) {
    int n = 5;
    if (pad->m_wDir & PAD_LEFT) n = 4;
    else if (pad->m_wDir & PAD_RIGHT) n = 6;
    if (pad->m_wDir & PAD_UP) n -= 3;
    else if (pad->m_wDir & PAD_DOWN) n += 3;
    return n;
}

namespace {
// Stores runs instead of frames: an unchanged value lengthens the current entry, a new one starts
// the next entry with a length of 1 and overwrites the oldest. The 32 entries therefore cover 32
// changes, however long each value was held.
void PushRing(PadRingEntry* ring, int* pos, uint16_t value) {
    // Masking keeps any stored position inside the ring and relies on PAD_RING_SIZE being a power
    // of two.
    int p = *pos & (PAD_RING_SIZE - 1);
    if (ring[p].m_wValue == value) {
        if (ring[p].m_nFrame < 2147483647) ++ring[p].m_nFrame;
    } else {
        p = (p + 1) % PAD_RING_SIZE;
        ring[p].m_wValue = value;
        ring[p].m_nFrame = 1;
    }
    *pos = p;
}
}

void UpdatePadHistory(PadState* pad) {
    PushRing(pad->m_DirRing, &pad->m_nDirRingPos, pad->m_wDir);
    PushRing(pad->m_ButtonRing, &pad->m_nButtonRingPos, pad->m_wButton);
}

uint16_t GetPadHistory(PadState* pad, int ring, int n) {
    if (ring != 0 && ring != 1) return 0;
    const PadRingEntry* r = ring == 0 ? pad->m_DirRing : pad->m_ButtonRing;
    int p = (ring == 0 ? pad->m_nDirRingPos : pad->m_nButtonRingPos) & (PAD_RING_SIZE - 1);
    // Counts the current frame as one, in 64 bits so that the largest n does not overflow. If the
    // newest run is 3 frames long, n = 2 gives 3 and stays in it; n = 3 gives 4, leaves 1 after
    // the subtraction and lands in the run before.
    long long remain = (long long)n + 1;
    for (int i = 0; i < PAD_RING_SIZE; ++i) {
        if (remain <= r[p].m_nFrame) break;
        remain -= r[p].m_nFrame;
        p = (p + PAD_RING_SIZE - 1) % PAD_RING_SIZE;
    }
    return r[p].m_wValue;
}

void ClearPadDir(PadState* pad) {
    pad->m_wDir = 0;
    pad->m_nNumDir = 5;
}

void ClearPadButton(PadState* pad) { pad->m_wButton = 0; }

namespace {
// One axis of the key repeat; bits is the axis's mask.
void RepeatAxis(PadState* pad, uint16_t bits, int* counter) {
    // ApplyKeyRepeat has just shifted the log, so the low four bits are this frame and the next
    // four the frame before.
    const uint16_t now = pad->m_wDirLog & bits, before = (pad->m_wDirLog >> 4) & bits;
    // Any change on the axis, a release included, restarts the count and lets the bits through.
    // That is how a new press acts at once.
    if (now != before) {
        *counter = 0;
        return;
    }
    ++*counter;
    // Far from overflow, stepping back by a multiple of 8 keeps the repeat's phase.
    if (*counter >= 0x40000000) *counter -= 0x20000000;
    // Counts 20 to 23 are blocked because they are not multiples of 8, so the first repeat comes
    // at 24, then 32, 40 and so on.
    if (!(*counter >= 20 && *counter % 8 == 0)) pad->m_wDir &= (uint16_t)~bits;
}
}

void ApplyKeyRepeat(PadState* pad) {
    // The log must take m_wDir before RepeatAxis clears bits in it, or a held direction would look
    // released in the next frame and pass as a new press.
    pad->m_wDirLog = (uint16_t)((pad->m_wDirLog << 4) | pad->m_wDir);
    RepeatAxis(pad, PAD_LEFT | PAD_RIGHT, &pad->m_nRepeatH);
    RepeatAxis(pad, PAD_UP | PAD_DOWN, &pad->m_nRepeatV);
}

void ApplyButtonOnce(PadState* pad, int mask) {
    const uint16_t m = mask == 0 ? (PAD_BUTTON1 | PAD_BUTTON2 | PAD_BUTTON3 | PAD_BUTTON4) : (uint16_t)mask;
    if (!pad->m_bButtonLatch) {
        // On the frame of the press the buttons stay set for the caller. From the next frame they
        // are cleared until every button in the mask is up, so a second button pressed while the
        // first is held is not reported.
        if (pad->m_wButton & m) pad->m_bButtonLatch = 1;
        return;
    }
    if (!(pad->m_wButton & m)) pad->m_bButtonLatch = 0;
    pad->m_wButton &= (uint16_t)~m;
}

void MoveGridCursor(PadState* pad, MenuCursor* c, int stepX, int stepY, int originX, int originY, int maxX,
                    int maxY) {
    if (maxX < 0 || maxY < 0) return;
    if (pad->m_wDir & PAD_LEFT) --c->m_nX;
    else if (pad->m_wDir & PAD_RIGHT) ++c->m_nX;
    if (pad->m_wDir & PAD_UP) --c->m_nY;
    else if (pad->m_wDir & PAD_DOWN) ++c->m_nY;
    // maxX and maxY are the last valid cells, not counts, and stepping past either edge wraps to
    // the opposite one.
    if (c->m_nY < 0) c->m_nY = maxY;
    else if (c->m_nY > maxY) c->m_nY = 0;
    if (c->m_nX < 0) c->m_nX = maxX;
    else if (c->m_nX > maxX) c->m_nX = 0;
    c->m_nPosX = c->m_nX * stepX + originX;
    c->m_nPosY = c->m_nY * stepY + originY;
}

void MoveListCursor(PadState* pad, MenuCursor* c, int* top, int step, int originY, int x, int visible, int count,
                    bool paging) {
    int& row = c->m_nY;
    if (pad->m_wDir & PAD_UP) {
        // row counts from the start of the list and *top is the first visible row. The window
        // scrolls only when the cursor already stands on its edge row.
        if (row - *top <= 0) --*top;
        --row;
    } else if (pad->m_wDir & PAD_DOWN) {
        if (row - *top >= visible - 1) ++*top;
        ++row;
    }
    if (paging) {
        if (pad->m_wDir & PAD_RIGHT) {
            if (*top == count - visible) row = count - 1;
            else { *top += visible - 1; row += visible - 1; }
        } else if (pad->m_wDir & PAD_LEFT) {
            if (*top == 0) row = 0;
            else { *top -= visible - 1; row -= visible - 1; }
        }
    }
    if (row > count - 1) row = count - 1;
    // Clamping to zero comes last, so an empty list ends on row 0 instead of -1.
    if (row < 0) row = 0;
    const int maxTop = count - visible > 0 ? count - visible : 0;
    if (*top > maxTop) *top = maxTop;
    if (*top < 0) *top = 0;
    c->m_nPosY = (row - *top) * step + originY;
    c->m_nPosX = x;
}

void ClearCursor(MenuCursor* c) { memset(c, 0, sizeof *c); }

void SaveCursor(MenuCursor* c) {
    c->m_nSavedX = c->m_nX;
    c->m_nSavedY = c->m_nY;
    c->m_nSavedPosX = c->m_nPosX;
    c->m_nSavedPosY = c->m_nPosY;
}

void RestoreCursor(MenuCursor* c) {
    c->m_nX = c->m_nSavedX;
    c->m_nY = c->m_nSavedY;
    c->m_nPosX = c->m_nSavedPosX;
    c->m_nPosY = c->m_nSavedPosY;
}

int ReadMouse(MouseState* m, int flags, bool) {
    // These are shared by every MouseState, so a press edge goes to whichever call with flag 2
    // comes first.
    static int s_bLeftWas = 0, s_bRightWas = 0;
    int x = 0, y = 0;
    if (!PMouse_GetPos(&x, &y)) return 0;
    m->m_ptPos.x = x;
    m->m_ptPos.y = y;
    // Taken before flag 1 overwrites the held state. A release is found by comparing the two, so
    // flag 4 reports one only in a call that also has flag 1.
    const int prevLeft = m->m_bLeft, prevRight = m->m_bRight;
    const unsigned buttons = PMouse_SampleButtons();
    const int left = (buttons & PMOUSE_LEFT) ? 1 : 0, right = (buttons & PMOUSE_RIGHT) ? 1 : 0;
    if (flags & 1) {
        m->m_bLeft = left;
        m->m_bRight = right;
    }
    if (flags & 2) {
        m->m_bLeftPush = left && !s_bLeftWas;
        m->m_bRightPush = right && !s_bRightWas;
        s_bLeftWas = left;
        s_bRightWas = right;
    }
    if (flags & 4) {
        m->m_bLeftRelease = prevLeft == 1 && m->m_bLeft == 0;
        m->m_bRightRelease = prevRight == 1 && m->m_bRight == 0;
    }
    return 1;
}
