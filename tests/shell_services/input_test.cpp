// Pad readers, key bindings, menu helpers and the mouse.
#include "shell/input.h"
#include "tests/harness/harness.h"
#include "platform/p_input.h"
#include "platform/p_events.h"
#include "platform/p_video.h"
#include "platform/p_window.h"
#include "platform/p_test.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

PadState FreshPad() {
    PadState p;
    memset(&p, 0, sizeof p);
    SetDefaultJoyButton(p.m_wJoyButton);
    return p;
}

void Keys(std::initializer_list<int> down) {
    PKey_ClearAll();
    for (int vk : down) PKey_Set(vk, 1);
}

TEST(MenuInput, KeyRepeatPassesAtOnceThenAt24AndEvery8) {
    PadState p = FreshPad();
    std::vector<int> passedH, passedV;
    for (int f = 0; f < 60; ++f) {
        p.m_wDir = PAD_RIGHT | (f >= 10 ? PAD_DOWN : 0);
        ApplyKeyRepeat(&p);
        if (p.m_wDir & PAD_RIGHT) passedH.push_back(f);
        if (p.m_wDir & PAD_DOWN) passedV.push_back(f - 10);
    }
    EXPECT_EQ((std::vector<int>{0, 24, 32, 40, 48, 56}), passedH);
    EXPECT_EQ((std::vector<int>{0, 24, 32, 40, 48}), passedV);   // the axes repeat apart
    // Releasing counts as a change: the next press passes at once.
    p.m_wDir = 0;
    ApplyKeyRepeat(&p);
    p.m_wDir = PAD_RIGHT;
    ApplyKeyRepeat(&p);
    EXPECT_EQ(PAD_RIGHT, p.m_wDir);
    // Turning from right to left is a change too.
    p.m_wDir = PAD_LEFT;
    ApplyKeyRepeat(&p);
    EXPECT_EQ(PAD_LEFT, p.m_wDir);
}

TEST(MenuInput, ButtonOnceReportsEachPressOnce) {
    struct Case { const char* what; int mask; std::vector<uint16_t> held, reported; };
    const Case cases[] = {
        {"two pressed together", 0, {3, 3, 3, 0, 3}, {3, 0, 0, 0, 3}},
        {"second while holding the first", 0, {1, 3, 2, 0, 2}, {1, 0, 0, 0, 2}},
        {"outside the mask untouched", 1, {1, 3, 2, 2, 0}, {1, 2, 2, 2, 0}},
        {"latch waits for all released", PAD_BUTTON1 | PAD_BUTTON2, {2, 1, 1, 0, 1}, {2, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        PadState p = FreshPad();
        for (size_t f = 0; f < c.held.size(); ++f) {
            p.m_wButton = c.held[f];
            ApplyButtonOnce(&p, c.mask);
            EXPECT_EQ(c.reported[f], p.m_wButton) << c.what << ", frame " << f;
        }
    }
}

TEST(MenuInput, GridCursorWrapsAndListCursorPagesWithoutWrapping) {
    PadState p = FreshPad();
    MenuCursor c{};
    p.m_wDir = PAD_UP;
    MoveGridCursor(&p, &c, 100, 20, 50, 300, 2, 3);
    EXPECT_EQ(3, c.m_nY);
    EXPECT_EQ(360, c.m_nPosY);
    p.m_wDir = PAD_DOWN | PAD_LEFT;
    MoveGridCursor(&p, &c, 100, 20, 50, 300, 2, 3);
    EXPECT_EQ(0, c.m_nY);
    EXPECT_EQ(2, c.m_nX);
    EXPECT_EQ(250, c.m_nPosX);
    MenuCursor before = c;
    MoveGridCursor(&p, &c, 100, 20, 50, 300, -1, 3);   // no grid: nothing moves
    EXPECT_EQ(0, memcmp(&before, &c, sizeof c));

    struct Step { uint16_t dir; int row, top; };
    struct Case { int visible, count; std::vector<Step> steps; };
    const Case cases[] = {
        // 4 items, 10 rows: right jumps to the last item, left to the first; no wrap at the ends.
        {10, 4, {{PAD_RIGHT, 3, 0}, {PAD_DOWN, 3, 0}, {PAD_LEFT, 0, 0}, {PAD_UP, 0, 0}}},
        // 20 items, 5 rows: moving past the bottom scrolls, paging moves by 4 rows.
        {5, 20, {{PAD_DOWN, 1, 0}, {PAD_DOWN, 2, 0}, {PAD_DOWN, 3, 0}, {PAD_DOWN, 4, 0}, {PAD_DOWN, 5, 1},
                 {PAD_RIGHT, 9, 5}, {PAD_RIGHT, 13, 9}, {PAD_RIGHT, 17, 13}, {PAD_RIGHT, 19, 15},
                 {PAD_RIGHT, 19, 15}, {PAD_LEFT, 15, 11}, {PAD_UP, 14, 11}}},
    };
    for (const Case& k : cases) {
        MenuCursor lc{};
        int top = 0;
        for (const Step& s : k.steps) {
            p.m_wDir = s.dir;
            MoveListCursor(&p, &lc, &top, 16, 100, 40, k.visible, k.count, true);
            EXPECT_EQ(s.row, lc.m_nY) << k.count << " items, dir " << s.dir;
            EXPECT_EQ(s.top, top) << k.count << " items, dir " << s.dir;
            EXPECT_EQ((lc.m_nY - top) * 16 + 100, lc.m_nPosY);
            EXPECT_EQ(40, lc.m_nPosX);
        }
    }
}

TEST(MenuInput, SavedCursorComesBack) {
    MenuCursor c{1, 2, 3, 4, 0, 0, 0, 0};
    SaveCursor(&c);
    c.m_nX = c.m_nY = c.m_nPosX = c.m_nPosY = 9;
    RestoreCursor(&c);
    EXPECT_EQ(1, c.m_nX);
    EXPECT_EQ(4, c.m_nPosY);
    ClearCursor(&c);
    EXPECT_EQ(0, c.m_nSavedPosY);
}

TEST(PadReaders, LeftAndRightHeldTogetherThroughBothReaders) {
    PJoyTest_Set(0, 1, 32768, 32768, 0);
    PadState p = FreshPad();
    SetDefaultCustomKey(&g_CustomKey);
    Keys({VK_LEFT, VK_RIGHT, 'Z'});
    ASSERT_EQ(1, ReadPad(&p, 0, 3));
    EXPECT_EQ(PAD_LEFT | PAD_RIGHT, p.m_wDir);
    EXPECT_EQ(5, p.m_nNumDir);
    EXPECT_EQ(PAD_BUTTON1, p.m_wButton);
    uint32_t word;
    memcpy(&word, &p.m_wDir, 4);   // the replay's input word
    EXPECT_EQ(0x00010003u, word);
    EXPECT_EQ(0, ReadCustomPad(&p, 1));   // bindings off: no effect

    g_CustomKey.m_bCustom = 1;
    EXPECT_EQ(0, ReadPad(&p, 0, 3));
    ASSERT_EQ(1, ReadCustomPad(&p, 1));
    EXPECT_EQ(PAD_LEFT, p.m_wDir);
    EXPECT_EQ(4, p.m_nNumDir);
    EXPECT_EQ(PAD_BUTTON1, p.m_wButton);
    PKey_ClearAll();
}

TEST(PadReaders, JoystickWinsOverTheKeyboardWhenUsed) {
    SetDefaultCustomKey(&g_CustomKey);
    struct Case { uint32_t x, y, buttons; std::initializer_list<int> keys; uint16_t dir, button; int num; };
    const Case cases[] = {
        {0, 32768, 0, {VK_RIGHT}, PAD_LEFT, 0, 4},               // stick left beats the right key
        {65535, 0, 0, {VK_DOWN, 'X'}, PAD_RIGHT | PAD_UP, PAD_BUTTON2, 3},
        {32768, 32768, 4, {VK_DOWN, 'X'}, PAD_DOWN, PAD_BUTTON3, 8},   // centred: keys; buttons: stick
        {32768, 65535, 0, {}, PAD_DOWN, 0, 8},
    };
    for (const Case& c : cases) {
        PJoyTest_Set(0, 1, c.x, c.y, c.buttons);
        PadState p = FreshPad();
        Keys(c.keys);
        ReadPad(&p, 0, 3);
        EXPECT_EQ(c.dir, p.m_wDir) << c.x << "," << c.y;
        EXPECT_EQ(c.button, p.m_wButton) << c.x << "," << c.y;
        EXPECT_EQ(c.num, p.m_nNumDir) << c.x << "," << c.y;
    }
    PKey_ClearAll();
}

TEST(PadReaders, AMissingJoystickIsAskedAgainAfter120FramesAndThenFound) {
    SetDefaultCustomKey(&g_CustomKey);
    PJoyTest_Set(5, 0, 0, 0, 0);
    PadState p = FreshPad();
    Keys({});
    ReadPad(&p, 5, 3);
    EXPECT_EQ(0, p.m_bJoyOn);
    EXPECT_EQ(120, p.m_nJoyRetry);
    PJoyTest_Set(5, 1, 0, 32768, 0);   // plugged in while the game runs
    for (int f = 0; f < 120; ++f) {
        ReadPad(&p, 5, 3);
        ASSERT_EQ(0, p.m_wDir) << f;   // not asked while waiting; the keyboard serves
    }
    ReadPad(&p, 5, 3);
    EXPECT_EQ(1, p.m_bJoyOn);
    EXPECT_EQ(PAD_LEFT, p.m_wDir);
    PJoyTest_Set(5, 0, 0, 0, 0);
}

TEST(PadReaders, BindingsFireFromKeysStickOrButtons) {
    SetDefaultCustomKey(&g_CustomKey);
    g_CustomKey.m_bCustom = 1;
    g_CustomKey.m_Bind[0] = {0, JOYAXIS_LEFT, {}};   // left: stick left, or joystick button 9
    g_CustomKey.m_Bind[4] = {0, 2, {}};              // button 1: joystick button 2
    g_CustomKey.m_Bind[5] = {7, 1, {}};              // joystick 7 is never polled: never fires
    struct Case { uint32_t x, buttons; std::initializer_list<int> keys; uint16_t dir, button; };
    const Case cases[] = {
        {0, 0, {}, PAD_LEFT, 0},
        {32768, 1u << 8, {}, PAD_LEFT, 0},
        {32768, 2, {VK_RIGHT}, PAD_RIGHT, PAD_BUTTON1},
        {32768, 0, {VK_UP, VK_DOWN, 'C', 'V'}, PAD_UP, PAD_BUTTON3 | PAD_BUTTON4},
    };
    PJoyTest_Set(7, 1, 0, 0, 1);
    for (const Case& c : cases) {
        PJoyTest_Set(0, 1, c.x, 32768, c.buttons);
        PadState p = FreshPad();
        Keys(c.keys);
        ReadCustomPad(&p, 1);
        EXPECT_EQ(c.dir, p.m_wDir) << c.x << " " << c.buttons;
        EXPECT_EQ(c.button, p.m_wButton) << c.x << " " << c.buttons;
    }
    PKey_ClearAll();
}

TEST(PadReaders, OutOfRangeCountsAndDevicesTouchNothingOutside) {
    harness::EnterGameDir(false);
    CustomKey file;
    SetDefaultCustomKey(&file);
    file.m_nBindCount = 1000;
    file.m_nJoyCount = 1000;
    file.m_bCustom = 1;
    file.m_Bind[1].m_nDevice = -5;
    file.m_Bind[2].m_nDevice = 0x7FFFFFFF;
    harness::WriteFile("user_data/CustomKey.dat", std::string(reinterpret_cast<char*>(&file), sizeof file));
    ASSERT_EQ(1, LoadCustomKey("user_data\\CustomKey.dat", &g_CustomKey));
    for (int j = 0; j < 8; ++j) PJoyTest_Set(j, 1, 32768, 32768, 0xFFFF);
    PadState pad = FreshPad();
    Keys({VK_RIGHT, VK_UP, 'Z', 'X', 'C', 'V'});
    ASSERT_EQ(1, ReadCustomPad(&pad, 1));
    EXPECT_EQ(0, pad.m_wDir);          // both bindings name no device
    EXPECT_EQ(0xF, pad.m_wButton);     // four button bindings fit in eight
    EXPECT_EQ(1, g_CustomJoy[7].m_bJoyOn);   // eight joysticks were polled, each with its own state

    // A count below the directions leaves them working and gives no buttons.
    for (int count : {0, -3, 2}) {
        SetDefaultCustomKey(&g_CustomKey);
        g_CustomKey.m_bCustom = 1;
        g_CustomKey.m_nBindCount = count;
        Keys({VK_LEFT, VK_DOWN, 'Z'});
        pad = FreshPad();
        ASSERT_EQ(1, ReadCustomPad(&pad, 1));
        EXPECT_EQ(PAD_LEFT | PAD_DOWN, pad.m_wDir) << count;
        EXPECT_EQ(0, pad.m_wButton) << count;
    }
    PKey_ClearAll();
}

TEST(PadReaders, CustomKeyFileShortOrMissing) {
    harness::EnterGameDir(false);
    CustomKey key;
    SetDefaultCustomKey(&key);
    EXPECT_EQ(0, LoadCustomKey("user_data\\CustomKey.dat", &key));
    EXPECT_EQ(8, key.m_nBindCount);
    const int32_t head[3] = {3, 0x41, 0x7E};   // binding 0 only partly
    harness::WriteFile("user_data/CustomKey.dat", std::string(reinterpret_cast<const char*>(head), 10));
    ASSERT_EQ(1, LoadCustomKey("user_data\\CustomKey.dat", &key));
    EXPECT_EQ(3, key.m_Bind[0].m_nDevice);
    EXPECT_EQ(0x41, key.m_Bind[0].m_wCode);
    EXPECT_EQ(0x7E, key.m_Bind[1].m_nDevice);   // two bytes of it from the file
    EXPECT_EQ(VK_RIGHT, key.m_Bind[1].m_wCode);  // beyond the file: unchanged
    EXPECT_EQ(1, key.m_nJoyCount);
}

TEST(PadHistory, RingsKeepRunsAndAnswerFramesAgo) {
    PadState p = FreshPad();
    const uint16_t dirs[] = {0, 0, 1, 1, 1, 4, 8, 8};
    for (uint16_t d : dirs) {
        p.m_wDir = d;
        p.m_wButton = (uint16_t)(d ? 1 : 0);
        UpdatePadHistory(&p);
    }
    const uint16_t expected[] = {8, 8, 4, 1, 1, 1, 0, 0};   // n frames ago
    for (int n = 0; n < 8; ++n) EXPECT_EQ(expected[n], GetPadHistory(&p, 0, n)) << n;
    EXPECT_EQ(1, GetPadHistory(&p, 1, 5));
    EXPECT_EQ(0, GetPadHistory(&p, 1, 6));   // n = the current run's length: the value before
    EXPECT_EQ(0, GetPadHistory(&p, 7, 0));
    // 40 changes overwrite the ring without leaving it.
    for (int i = 0; i < 40; ++i) {
        p.m_wDir = (uint16_t)(i & 1 ? 2 : 1);
        UpdatePadHistory(&p);
    }
    EXPECT_EQ(2, GetPadHistory(&p, 0, 0));
    EXPECT_EQ(1, GetPadHistory(&p, 0, 1));
    p.m_wDir = PAD_LEFT | PAD_RIGHT | PAD_DOWN;
    EXPECT_EQ(7, GetNumPadDir(&p));
}

// Pumps the window's events, as a frame's message loop does.
void Pump() {
    PMsg m;
    while (PMsg_Peek(&m, 1)) {
    }
}

TEST(Mouse, PositionInPictureCoordinatesAndButtonEdges) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    PTest_AllowHeadless(1);
    ASSERT_EQ(1, PWin_Init());
    // A window twice the picture's size: the picture is scaled by 2.
    PWND w = PWin_Create("t", 1280, 960, [](PWND, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
    ASSERT_NE(nullptr, w);
    ASSERT_EQ(1, PVid_Open(w, 0, 0));
    MouseState m{};
    EXPECT_EQ(0, ReadMouse(&m, 7, true));   // the pointer was never over the window

    PMouseTest_Move(200, 400);
    Pump();
    ASSERT_EQ(1, ReadMouse(&m, 7, true));
    EXPECT_EQ(100, m.m_ptPos.x);
    EXPECT_EQ(200, m.m_ptPos.y);
    PMouseTest_Move(5000, -30);   // beside the picture: outside its range, so it hits nothing
    Pump();
    ReadMouse(&m, 7, false);
    EXPECT_EQ(2500, m.m_ptPos.x);
    EXPECT_EQ(-15, m.m_ptPos.y);

    struct Frame { std::vector<std::pair<unsigned, int>> events; int left, push, release, right, rpush, vkL; };
    const Frame frames[] = {
        {{{PMOUSE_LEFT, 1}}, 1, 1, 0, 0, 0, 1},
        {{}, 1, 0, 0, 0, 0, 1},
        {{{PMOUSE_LEFT, 0}, {PMOUSE_RIGHT, 1}}, 0, 0, 1, 1, 1, 0},
        {{{PMOUSE_LEFT, 1}, {PMOUSE_LEFT, 0}}, 1, 1, 0, 1, 0, 0},   // a click within one frame
        {{{PMOUSE_RIGHT, 0}}, 0, 0, 1, 0, 0, 0},
    };
    for (size_t i = 0; i < sizeof frames / sizeof frames[0]; ++i) {
        const Frame& f = frames[i];
        for (auto [b, down] : f.events) PMouseTest_Button(b, down);
        Pump();
        ReadMouse(&m, 7, true);
        EXPECT_EQ(f.left, m.m_bLeft) << i;
        EXPECT_EQ(f.push, m.m_bLeftPush) << i;
        EXPECT_EQ(f.release, m.m_bLeftRelease) << i;
        EXPECT_EQ(f.right, m.m_bRight) << i;
        EXPECT_EQ(f.rpush, m.m_bRightPush) << i;
        EXPECT_EQ(f.vkL, PKey_IsDown(VK_LBUTTON)) << i;
    }
    EXPECT_EQ(0, PKey_IsDown(VK_RBUTTON));
    PVid_Close();
    PWin_Quit();
}

// While our dialog is up the main window takes no input (a press of Esc on it would close the
// program once the dialog is gone); a release still counts, so no key stays held.
TEST(ModalInput, PressesOnTheMainWindowWhileADialogIsUpAreDropped) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    PTest_AllowHeadless(1);
    ASSERT_EQ(1, PWin_Init());
    PWND w = PWin_Create("t", 640, 480, [](PWND, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
    ASSERT_NE(nullptr, w);
    ASSERT_EQ(1, PVid_Open(w, 0, 0));
    PWin_Show(w, 1);
    auto keyDowns = [] {
        std::vector<int> vks;
        PMsg m;
        while (PMsg_Peek(&m, 1))
            if (m.message == WM_KEYDOWN) vks.push_back((int)m.wParam);
        return vks;
    };
    PTest_PushKey(VK_RIGHT, 1);
    EXPECT_EQ(std::vector<int>{VK_RIGHT}, keyDowns());

    PWin_SetModal(1);
    PTest_PushKey(VK_ESCAPE, 1);
    PTest_PushKey(VK_ESCAPE, 0);
    PTest_PushKey(VK_RIGHT, 0);
    PMouseTest_Move(100, 100);
    PMouseTest_Button(PMOUSE_LEFT, 1);
    PWin_SetModal(0);
    EXPECT_EQ(std::vector<int>{}, keyDowns());
    EXPECT_EQ(0, PKey_IsDown(VK_RIGHT));
    MouseState m{};
    ReadMouse(&m, 7, true);
    EXPECT_EQ(0, m.m_bLeftPush);
    EXPECT_EQ(0, PKey_IsDown(VK_LBUTTON));

    // Once the dialog is gone, input counts again.
    PTest_PushKey(VK_ESCAPE, 1);
    EXPECT_EQ(std::vector<int>{VK_ESCAPE}, keyDowns());
    PMouseTest_Button(PMOUSE_LEFT, 1);
    keyDowns();
    ReadMouse(&m, 7, true);
    EXPECT_EQ(1, m.m_bLeftPush);
    PVid_Close();
    PWin_Quit();
}

}  // namespace
