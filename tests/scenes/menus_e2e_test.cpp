// The real program, headless, on the generated data: title, mode menu, a built-in world played
// and left through the pause menu, a user stage through the edit menu, and the exit row.
#include "tests/harness/harness.h"
#include "scenes/play_globals.h"
#include "scenes/scenes.h"
#include "shell/input.h"
#include "shell/scene_manager.h"
#include "stage/stage.h"
#include "stage/loader.h"
#include "stage/records.h"
#include "stage/stage_file.h"
#include "platform/p_bitmap.h"
#include "platform/p_filedialog.h"
#include "platform/p_input.h"
#include "platform/p_test.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

using namespace harness;

namespace {

// Pictures of the data set the screens are checked against.
struct Pictures {
    PDib* title = PDib_Load("bmp\\Title.bmp");
    PDib* window = PDib_Load("bmp\\Window.bmp");
    PDib* palette = PDib_Load("bmp\\Palette.bmp");
    ~Pictures() {
        PDib_Free(title);
        PDib_Free(window);
        PDib_Free(palette);
    }
};

// Pixels of a screen rectangle that differ from the window picture drawn at (1, 1): the
// lettering drawn over it.
int Lettering(const std::vector<uint32_t>& s, const PDib* window, int x, int y, int w, int h) {
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (s[(size_t)j * 640 + i] != PDib_Pixel(window, i - 1, j - 1)) ++n;
    return n;
}

enum Page { UNKNOWN, TITLE, WORLD_LIST, EDIT_MENU, PLAY };

// Tells the screens apart by places only one of them draws, once its fade-in has ended.
Page Classify(const std::vector<uint32_t>& s, const Pictures& p) {
    if (s.empty()) return UNKNOWN;
    if (g_lpGameScene && g_lpGameScene->m_nState == GAMESTATE_PLAY) return PLAY;
    // Places of the title picture that neither its lettering nor its menu covers.
    static const int kTitlePoints[][2] = {{20, 100}, {600, 100}, {100, 200}, {550, 250},
                                          {20, 460}, {620, 460}, {150, 300}, {500, 300}};
    bool titleDone = true;
    for (const auto& pt : kTitlePoints)
        if (s[(size_t)pt[1] * 640 + pt[0]] != PDib_Pixel(p.title, pt[0], pt[1])) titleDone = false;
    if (titleDone) return TITLE;
    // The window picture is drawn with its one-pixel outline of palette colour 31.
    if (s[0] != PDib_TableColor(p.palette, 31) || s[640 * 300 + 600] != PDib_Pixel(p.window, 599, 299)) return UNKNOWN;
    const bool highScore = Lettering(s, p.window, 352, 96, 160, 32) > 0;      // "ﾊｲｽｺｱ"
    const bool longHeading = Lettering(s, p.window, 352, 32, 64, 32) > 0;     // the list's heading
    const bool backRow = Lettering(s, p.window, 64, 192, 96, 32) > 0;         // "ﾓﾄﾞﾙ"
    if (highScore && longHeading) return WORLD_LIST;
    if (!highScore && backRow) return EDIT_MENU;
    return UNKNOWN;
}

// A small user stage for the edit mode's "play" row.
void WriteUserStage(const char* path) {
    StageHeader header;
    StageCells grid, undo, palette;
    PenNames blocks, characters, items;
    BuildDefaultPalette(palette, blocks, characters, items);
    NewStage(&header, grid, undo);
    ASSERT_EQ(1, WriteStageFile(&header, grid, palette, blocks, characters, items, nullptr, path));
}

void WritePlayRecord(int worldsOpen, int bestOfWorld1) {
    std::string bytes(4 + 1608, '\0');
    memcpy(&bytes[0], "450", 4);
    memcpy(&bytes[4], &bestOfWorld1, 4);
    memcpy(&bytes[4 + 800], &worldsOpen, 4);
    WriteFile("user_data/Record.rec", bytes);
}

// One step of a scripted session: wait for a screen, check it, then press keys.
struct Step {
    Page wait;
    std::function<void(const std::vector<uint32_t>&)> check;
    std::vector<int> keys;
};

// Runs the program through the steps, one key a frame, each released the next frame.
void RunSteps(const std::vector<Step>& steps, const Pictures& pic, int maxFrames) {
    size_t step = 0;
    std::vector<int> pending;
    int releaseAt = -1, releaseKey = 0;
    int rc = RunGame(
        [&](int frame) {
            if (releaseAt == frame) KeyUp(releaseKey);
            if (releaseAt >= frame) return;
            if (g_StageLoader.IsBusy()) return;   // the loader's wait, not a frame of the menu
            if (!pending.empty()) {
                releaseKey = pending.front();
                pending.erase(pending.begin());
                KeyDown(releaseKey);
                releaseAt = frame + 1;
                return;
            }
            if (step >= steps.size()) return;
            std::vector<uint32_t> s = Screen();
            if (Classify(s, pic) != steps[step].wait) return;
            if (steps[step].check) steps[step].check(s);
            pending = steps[step].keys;
            ++step;
        },
        maxFrames);
    EXPECT_EQ(0, rc);
    EXPECT_EQ(steps.size(), step) << "stopped waiting at step " << step;
}

TEST(Menus, TitleWorldListStageEditPlayAndExit) {
    EnterGameDir();
    WriteWindowedSystemIni();
    ASSERT_TRUE(FileExists("bmp/Title.bmp")) << "the generated data set is missing";
    ASSERT_TRUE(FileExists("data/通常1-1.stg3k450") || FileExists("data")) << "no built-in stages";
    WritePlayRecord(1, 37);
    WriteUserStage("user_data\\stg3\\mine-1.stg3k450");
    PFileDlg_ScriptAnswer("mine-1.stg3k450", 0);
    PTest_SetNotes(1);
    Pictures pic;
    ASSERT_TRUE(pic.title && pic.window && pic.palette);

    std::vector<Step> steps = {
        {TITLE, nullptr, {'Z'}},
        {WORLD_LIST,
         [&](const std::vector<uint32_t>& s) {
             // World 1's row with its best score " 37 P": two digits right-aligned in three places.
             EXPECT_GT(Lettering(s, pic.window, 64, 128, 192, 32), 0);
             EXPECT_EQ(0, Lettering(s, pic.window, 352, 128, 32, 32));
             EXPECT_GT(Lettering(s, pic.window, 384, 128, 64, 32), 0);
             // Only one world is open: no second row, and no "#" since it is not cleared.
             EXPECT_EQ(0, Lettering(s, pic.window, 64, 160, 192, 32));
             EXPECT_EQ(0, Lettering(s, pic.window, 544, 128, 32, 32));
         },
         {'Z'}},
        // The pause menu's cursor starts on its last row ("continue"); the first row leads home.
        {PLAY, [&](const std::vector<uint32_t>&) { EXPECT_STREQ("data\\通常1-1.stg3k", g_szPlayFile); },
         {VK_SPACE, VK_UP, 'Z'}},
        {TITLE, nullptr, {VK_DOWN, VK_DOWN, 'Z'}},
        {EDIT_MENU, nullptr, {'Z'}},
        {PLAY, [&](const std::vector<uint32_t>&) { EXPECT_STREQ(".\\user_data\\stg3\\mine-1.stg3k450", g_szPlayFile); },
         {VK_SPACE, VK_UP, VK_UP, 'Z'}},
        {TITLE, nullptr, {VK_DOWN, VK_DOWN, 'Z'}},
    };

    RunSteps(steps, pic, 2000);

    std::vector<std::string> notes;
    for (int i = 0; i < PTest_NoteCount(); ++i) notes.push_back(PTest_NoteAt(i));
    // Music: the title's tune once for title and menu, the stage's, the title's again; effects in
    // the order of the choices (0 cursor, 1 decide).
    const std::vector<std::string> expected = {
        "MUSIC 0 midi\\Title.mid", "SE 1", "SE 1", "MUSIC 2 ", "SE 1", "SE 0", "SE 1", "MUSIC 0 midi\\Title.mid",
        "SE 0", "SE 0", "SE 1", "SE 1", "MUSIC 2 ", "SE 1", "SE 0", "SE 0", "SE 1", "MUSIC 0 midi\\Title.mid",
        "SE 0", "SE 0", "SE 1",
    };
    ASSERT_EQ(expected.size(), notes.size()) << testing::PrintToString(notes);
    for (size_t i = 0; i < notes.size(); ++i) {
        if (expected[i] == "MUSIC 2 ") EXPECT_EQ(0u, notes[i].find("MUSIC 2 ")) << i;
        else EXPECT_EQ(expected[i], notes[i]) << i;
    }
}

// Names a user may choose under "ｱｿﾌﾞ": one Shift-JIS cannot hold and a folder are refused by
// the chooser, a FIFO and a broken file by the loader with a box while the menu stays, and a
// name with 0x5C trail bytes plays as the first of its series.
TEST(Menus, UserStageNamesThroughTheChooserAndTheLoader) {
    EnterGameDir();
    WriteWindowedSystemIni();
    WriteUserStage("user_data\\stg3\\mine.stg3k450");
    const std::string good = ReadFile("user_data/stg3/mine.stg3k450");
    // "café" in UTF-8, the form this system's file names take.
    WriteFile("user_data/stg3/caf\xC3\xA9.stg3k450", good);
    WriteFile(Utf8("user_data/stg3/洞窟-1予.stg3k450"), good);
    WriteFile("user_data/stg3/bad.stg3k450", "450");
    ASSERT_EQ(0, mkfifo("user_data/stg3/pipe.stg3k450", 0600));
    std::filesystem::create_directories("user_data/stg3/dir.stg3k450");
    PFileDlg_ScriptAnswerUtf8("caf\xC3\xA9.stg3k450", 0);
    PFileDlg_ScriptAnswer("dir.stg3k450", 0);
    PFileDlg_ScriptAnswer("pipe.stg3k450", 0);
    PFileDlg_ScriptAnswer("bad.stg3k450", 0);
    PFileDlg_ScriptAnswer("洞窟-1予.stg3k450", 0);
    PTest_SetNotes(1);
    Pictures pic;
    ASSERT_TRUE(pic.title && pic.window && pic.palette);

    const std::vector<Step> steps = {
        {TITLE, nullptr, {VK_DOWN, VK_DOWN, 'Z'}},
        {EDIT_MENU, nullptr, {'Z'}},   // café and the folder refused, the FIFO chosen
        {EDIT_MENU, nullptr, {'Z'}},   // the broken file
        {EDIT_MENU, nullptr, {'Z'}},
        {PLAY,
         [&](const std::vector<uint32_t>&) {
             EXPECT_STREQ(".\\user_data\\stg3\\洞窟-1予.stg3k450", g_szPlayFile);
             EXPECT_STREQ(".\\user_data\\stg3\\洞窟.", g_FileState.m_szSeriesFile);
             EXPECT_EQ(1, g_FileState.m_bSeries);
         },
         {VK_ESCAPE}},
    };
    RunSteps(steps, pic, 2000);

    ASSERT_EQ(3, PFileDlg_RecordCount());
    EXPECT_EQ(2, PFileDlg_Record(0)->refused);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ("エラー|「.\\user_data\\stg3\\pipe.stg3k450」の読み込みに失敗しました！", boxes[0]);
    EXPECT_EQ("エラー|「.\\user_data\\stg3\\bad.stg3k450」の読み込みに失敗しました！", boxes[1]);
    std::vector<std::string> effects;
    for (int i = 0; i < PTest_NoteCount(); ++i)
        if (std::string(PTest_NoteAt(i)).rfind("SE ", 0) == 0) effects.push_back(PTest_NoteAt(i));
    // Down, down, choose; then choose and the error sound twice; choose.
    const std::vector<std::string> expected = {"SE 0", "SE 0", "SE 1", "SE 1", "SE 3", "SE 1", "SE 3", "SE 1"};
    EXPECT_EQ(expected, effects);
}

// Without a play record (a new folder, a deleted file) world 1 and single stage 1 are listed:
// the lists never stand empty while their first row plays.
TEST(Menus, ListsShowTheirFirstRowWithoutARecord) {
    EnterGameDir();
    WriteWindowedSystemIni();
    std::remove("user_data/Record.rec");
    Pictures pic;
    ASSERT_TRUE(pic.title && pic.window && pic.palette);
    auto firstRowOnly = [&](const std::vector<uint32_t>& s) {
        EXPECT_GT(Lettering(s, pic.window, 64, 128, 192, 32), 0);
        EXPECT_EQ(0, Lettering(s, pic.window, 64, 160, 192, 32));
    };
    RunSteps({{TITLE, nullptr, {'Z'}},
              {WORLD_LIST, firstRowOnly, {'X'}},
              {TITLE, nullptr, {VK_DOWN, 'Z'}},
              {WORLD_LIST, firstRowOnly, {VK_ESCAPE}}},
             pic, 1500);
}

TEST(Menus, WorldListPagesTwelveWorlds) {
    EnterGameDir();
    WriteWindowedSystemIni();
    WritePlayRecord(12, 0);
    Pictures pic;
    ASSERT_TRUE(pic.title && pic.window && pic.palette);
    // After each key: the cursor's world index and the list's top row.
    struct Expect { int key, row, top; };
    const Expect moves[] = {{VK_RIGHT, 9, 2}, {VK_RIGHT, 11, 2}, {VK_LEFT, 2, 0}, {VK_UP, 1, 0}};
    size_t next = 0;
    bool inList = false, shownTen = false;
    int releaseAt = -1, key = 0;
    int rc = RunGame(
        [&](int frame) {
            if (releaseAt == frame) {
                KeyUp(key);
                if (next > 0 && next <= std::size(moves) && key != VK_ESCAPE) {
                    EXPECT_EQ(moves[next - 1].row, g_Cursor.m_nY) << "after key " << next;
                    ASSERT_NE(nullptr, g_SceneManager.m_lpModeMenu);
                    EXPECT_EQ(moves[next - 1].top, g_SceneManager.m_lpModeMenu->m_nTop) << "after key " << next;
                }
            }
            if (releaseAt >= frame) return;
            auto press = [&](int k) {
                key = k;
                KeyDown(k);
                releaseAt = frame + 1;
            };
            std::vector<uint32_t> s = Screen();
            Page now = Classify(s, pic);
            if (!inList) {
                if (now == TITLE) press('Z');
                if (now == WORLD_LIST) {
                    inList = true;
                    // Worlds 1 to 10 show: row ten (y = 416) holds a label, nothing below it.
                    shownTen = Lettering(s, pic.window, 64, 416, 192, 32) > 0 &&
                               Lettering(s, pic.window, 64, 448, 192, 30) == 0;
                }
                return;
            }
            if (next < std::size(moves)) press(moves[next++].key);
            else press(VK_ESCAPE);
        },
        600);
    EXPECT_EQ(0, rc);
    EXPECT_TRUE(shownTen);
    EXPECT_EQ(std::size(moves), next);
}

}  // namespace
