#include "sound/ds.h"
#include "sound/music.h"
#include "platform/p_window.h"
#include "shell/app.h"
#include "tests/harness/harness.h"
#include <gtest/gtest.h>
#include <filesystem>

// The real program headless with the dummy sound driver: effects loaded, title music through
// the outside MIDI library, everything released at the end.
TEST(GameSound, ProgramStartsEffectsAndTitleMusic) {
    namespace fs = std::filesystem;
    if (!fs::exists(fs::path(GAME_DIR_PATH) / "wave") || !fs::exists(fs::path(GAME_DIR_PATH) / "midi" / "Title.mid"))
        GTEST_SKIP() << "game sounds not built";
    harness::EnterGameDir();
    harness::WriteWindowedSystemIni();
    int slot = -2, ggs4 = -1;
    bool effects = true;
    harness::RunGame(
        [&](int frame) {
            // The music message as a scene's request sends it.
            if (frame == 3) PMsg_Send(g_hWnd, WM_USER_MUSIC, MUSIC_TITLE, 0);
            if (frame != 10) return;
            slot = g_Music.m_nCurrentSlot;
            ggs4 = g_Music.m_bGgs4;
            for (const BufferGroup& g : g_BufferGroups) effects = effects && g.lpBuffers;
            harness::PressClose();
        },
        60);
    EXPECT_EQ(slot, MUSIC_TITLE);
    EXPECT_EQ(ggs4, 1);
    EXPECT_TRUE(effects);
    EXPECT_EQ(g_Music.m_bInit, 0);
    EXPECT_EQ(g_lpDS, nullptr);
    EXPECT_EQ(PAudio_IsDeviceOpen(), 0);
}
