// The real program, headless, played by scripted keys to the clears: world 1 from its first
// card to its end with the clear screens' percentages and the cards read from the picture and the
// play record as the world list shows it; a single stage; a user series from its first file to
// its last with the series' best score read back by the next play.
#include "tests/game/clear_scripts.h"
#include "scenes/play_globals.h"
#include "stage/records.h"
#include "platform/p_bitmap.h"
#include "platform/p_filedialog.h"
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace harness;
using namespace gametest;

namespace {

struct Sheets {
    PDib* items = PDib_Load("bmp\\Item.bmp");
    PDib* fontsp = PDib_Load("bmp\\FontSP.bmp");
    PDib* font32 = PDib_Load("bmp\\Font32.bmp");
    PDib* window = PDib_Load("bmp\\Window.bmp");
    PDib* palette = PDib_Load("bmp\\Palette.bmp");
    ~Sheets() {
        PDib_Free(items);
        PDib_Free(fontsp);
        PDib_Free(font32);
        PDib_Free(window);
        PDib_Free(palette);
    }
};

// The number drawn in cells 32 pixels wide from (x, y) with the digits 0 to 9 of a sheet side by
// side from (sx, sy): each cell is the digit all of whose pixels are on the screen (the fullest
// one when several are), a blank cell none; -1 when no cell holds a digit.
int ReadNumber(const std::vector<uint32_t>& s, const Sheets& p, const PDib* sheet, int x, int y, int cells, int sx,
               int sy) {
    const uint32_t key = PDib_Pixel(p.palette, 0, 0);
    int value = -1;
    for (int c = 0; c < cells; ++c) {
        int best = -1, bestInk = 0;
        for (int d = 0; d < 10; ++d) {
            int ink = 0, miss = 0;
            for (int j = 0; j < 32; ++j)
                for (int i = 0; i < 32; ++i) {
                    const uint32_t g = PDib_Pixel(sheet, sx + 32 * d + i, sy + j);
                    if (g == key) continue;
                    ++ink;
                    miss += s[(size_t)(y + j) * 640 + x + 32 * c + i] != g;
                }
            if (miss == 0 && ink > bestInk) best = d, bestInk = ink;
        }
        if (best >= 0) value = (value < 0 ? 0 : value * 10) + best;
    }
    return value;
}

// 1 when the 32 x 32 cell of a sheet at (sx, sy) is on the screen at (x, y): every pixel of it but
// the transparent colour.
bool Shows(const std::vector<uint32_t>& s, const Sheets& p, const PDib* sheet, int sx, int sy, int x, int y) {
    const uint32_t key = PDib_Pixel(p.palette, 0, 0);
    int ink = 0;
    for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 32; ++i) {
            const uint32_t g = PDib_Pixel(sheet, sx + i, sy + j);
            if (g == key || x + i < 0 || y + j < 0 || x + i >= 640 || y + j >= 480) continue;
            if (s[(size_t)(y + j) * 640 + x + i] != g) return false;
            ++ink;
        }
    return ink > 0;
}

// Pixels of a screen rectangle unlike the menu's window picture drawn at (1, 1): its lettering.
int Ink(const std::vector<uint32_t>& s, const Sheets& p, int x, int y, int w, int h) {
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) n += s[(size_t)j * 640 + i] != PDib_Pixel(p.window, i - 1, j - 1);
    return n;
}

// A stage of a user series: the flat stage with a coin and the goal flag of the default palette
// a few cells ahead of the player.
void WriteSeriesStage(const char* path) {
    WriteFlatStage(path, TIME_UNLIMITED, 6);
    StageHeader h;
    StageCells grid, undo, palette, pens;
    PenNames b, c, i, pb, pc, pi;
    ASSERT_EQ(1, ReadStageFile(&h, grid, palette, b, c, i, nullptr, path, undo, false));
    ASSERT_EQ(1, ReadPaletteFile(pens, pb, pc, pi, DEFAULT_PALETTE_FILE));
    const int row = h.m_nHeight - 2;
    ASSERT_EQ(1, CopyItemRecord(&CheckedCellAt(grid, CellIndex(&h, 4, row)).m_Item, &pens[1].m_Item));
    ASSERT_EQ(12, pens[12].m_Item.m_nGraphic);
    ASSERT_EQ(0, pens[12].m_Item.m_nStageClear);
    ASSERT_EQ(1, CopyItemRecord(&CheckedCellAt(grid, CellIndex(&h, 8, row)).m_Item, &pens[12].m_Item));
    ASSERT_EQ(1, WriteStageFile(&h, grid, palette, b, c, i, nullptr, path));
    for (StageCells* cells : {&grid, &undo, &palette, &pens}) FreeItemMessages(*cells, true);
}

// What a clear run saw of each stage.
struct Seen {
    int card = -1;      // the stage number on the card
    int percent = -1;   // on the clear screen
    int lives = -1;     // then
    std::string message;
    int scriptLeft = -1;
};

// Plays the stage of every card with its script and confirms the clear screens: fills seen by
// g_nStage. onMenu runs once the run is back in a menu.
struct ClearRun {
    Keys keys;
    std::map<int, Seen> seen;
    std::unique_ptr<ScriptPlayer> player;
    int clears = 0;
    // The script of a stage number of the run.
    std::function<const char*(int)> script;

    void Frame(const Sheets& p) {
        const int state = GameState();
        if (state == GAMESTATE_INTRO) {
            if (g_lpGameScene->m_nCounter == 40) {
                const int x = g_nPlayMode == PLAYMODE_EDIT ? 402 : 384;
                seen[g_nStage].card = ReadNumber(Screen(), p, p.fontsp, x, 224, 1, 192, 288);
                player = std::make_unique<ScriptPlayer>(script(g_nStage));
            }
            return;
        }
        if (player && (state == GAMESTATE_PLAY || state == GAMESTATE_MESSAGE)) {
            player->Next(keys, state);
            return;
        }
        if (state == GAMESTATE_CLEAR && g_lpGameScene->m_nCounter == CLEAR_ACCEPT_FRAMES && keys.Idle()) {
            Seen& s = seen[g_nStage];
            s.percent = ReadNumber(Screen(), p, p.fontsp, 368, 256, 3, 192, 320);
            s.lives = g_nLives;
            s.message = g_lpGameScene->m_szMessage;
            s.scriptLeft = player ? (int)(player->m_Frames.size() - player->m_nNext) : -1;
            player.reset();
            keys.ReleaseAll();
            keys.Tap('Z');
            ++clears;
        }
    }
};

}  // namespace

TEST(Progress, WorldOnePlayedToItsEnd) {
    EnterGameDir();
    WriteWindowedSystemIni();
    Sheets pic;
    ASSERT_TRUE(pic.items && pic.fontsp && pic.font32 && pic.window && pic.palette);
    ClearRun run;
    run.script = [](int stage) {
        const ClearScript* s = FindClearScript(("通常1-" + std::to_string(stage)).c_str());
        return s ? s->keys : "";
    };
    int phase = 0, livesAtStart = -1, itemsShown = 0, itemsOnScreen = 0;
    std::vector<int> scores;
    std::vector<uint32_t> menu;
    int rc = RunGame(
        [&](int) {
            run.keys.Pump();
            switch (phase) {
            case 0:
                if (TitleMenu() && run.keys.Idle()) run.keys.Tap('Z'), phase = 1;
                break;
            case 1:
                if (ModeMenu() && run.keys.Idle()) run.keys.Tap('Z'), phase = 2;
                break;
            case 2:
                if (livesAtStart < 0 && GameState() == GAMESTATE_PLAY) {
                    livesAtStart = g_nLives;
                    // The items of the card's last picture, each from its cell of the item sheet:
                    // graphic g in column pair g / 13 (a column a frame), row g % 13.
                    const std::vector<uint32_t> s = Screen();
                    for (const Item& item : g_Items) {
                        const int g = item.m_Record.m_nGraphic, x = item.m_ScreenRect.m_nLeft, y = item.m_ScreenRect.m_nTop;
                        if (x < 0 || y < 32 || x > 608 || y > 448) continue;
                        ++itemsOnScreen;
                        for (int f = 0; f < 2; ++f)
                            if (Shows(s, pic, pic.items, (2 * (g / 13) + f) * 32, (g % 13) * 32, x, y)) {
                                ++itemsShown;
                                break;
                            }
                    }
                }
                if (GameState() == GAMESTATE_CLEAR && g_lpGameScene->m_nCounter == 1) scores.push_back(g_nScore);
                run.Frame(pic);
                if (run.clears == 3 && ModeMenu()) {
                    menu = Screen();
                    run.keys.Tap(VK_ESCAPE);
                    phase = 3;
                }
                break;
            }
        },
        6000);
    EXPECT_EQ(0, rc);
    ASSERT_EQ(3, phase) << "cleared " << run.clears << " stages";
    EXPECT_GE(itemsOnScreen, 3);
    EXPECT_EQ(itemsOnScreen, itemsShown);
    // Cards 1, 2, 3; the percentages of the scripts' collectibles (0 of 6, 2 of 24, 24 of 30).
    const int percents[] = {0, 8, 80};
    for (int stage = 1; stage <= 3; ++stage) {
        SCOPED_TRACE(stage);
        EXPECT_EQ(stage, run.seen[stage].card);
        EXPECT_EQ(percents[stage - 1], run.seen[stage].percent);
        EXPECT_EQ(0, run.seen[stage].scriptLeft) << "the clear came with the script's last frame";
    }
    EXPECT_EQ((std::vector<int>{0, 8, 88}), scores) << "the score carries over";
    EXPECT_EQ(livesAtStart, g_nLives);
    // The world is cleared, world 2 opens, the best score is kept, on file and on the list.
    const std::string bytes = ReadFile("user_data/Record.rec");
    ASSERT_EQ(4 + sizeof(PlayRecord), bytes.size());
    PlayRecord file;
    memcpy(&file, bytes.data() + 4, sizeof file);
    EXPECT_EQ(88, file.m_nWorldBest[0]);
    EXPECT_EQ(1, file.m_bWorldClear[0]);
    EXPECT_EQ(2, file.m_nWorldOpen);
    ASSERT_FALSE(menu.empty());
    EXPECT_GT(Ink(menu, pic, 544, 128, 32, 32), 0) << "world 1's cleared mark";
    EXPECT_GT(Ink(menu, pic, 64, 160, 192, 32), 0) << "world 2's row";
    EXPECT_EQ(88, ReadNumber(menu, pic, pic.font32, 352, 128, 3, 0, 96)) << "world 1's best score";
}

TEST(Progress, SingleStageClearedOpensTheNext) {
    EnterGameDir();
    WriteWindowedSystemIni();
    Sheets pic;
    ASSERT_TRUE(pic.fontsp && pic.font32 && pic.window && pic.palette);
    ClearRun run;
    run.script = [](int stage) { return stage == 1 ? FindClearScript("地獄1")->keys : ""; };
    int phase = 0;
    std::vector<uint32_t> before, after;
    int rc = RunGame(
        [&](int) {
            run.keys.Pump();
            switch (phase) {
            case 0:
                if (TitleMenu() && run.keys.Idle()) run.keys.Taps({VK_DOWN, 'Z'}), phase = 1;
                break;
            case 1:
                if (ModeMenu() && run.keys.Idle()) before = Screen(), run.keys.Tap('Z'), phase = 2;
                break;
            case 2:
                run.Frame(pic);
                if (run.clears == 1 && ModeMenu()) after = Screen(), run.keys.Tap(VK_ESCAPE), phase = 3;
                break;
            }
        },
        3000);
    EXPECT_EQ(0, rc);
    ASSERT_EQ(3, phase);
    EXPECT_EQ(1, run.seen[1].card);
    EXPECT_EQ(100, run.seen[1].percent) << "all 13 points taken";
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(0, ReadNumber(before, pic, pic.font32, 352, 128, 3, 0, 96));
    EXPECT_EQ(0, Ink(before, pic, 64, 160, 192, 32));
    EXPECT_EQ(100, ReadNumber(after, pic, pic.font32, 352, 128, 3, 0, 96)) << "the best percentage";
    EXPECT_GT(Ink(after, pic, 544, 128, 32, 32), 0) << "the cleared mark";
    EXPECT_GT(Ink(after, pic, 64, 160, 192, 32), 0) << "single stage 2 opens";
    EXPECT_EQ(2, g_PlayRecord.m_nStageOpen);
}

TEST(Progress, UserSeriesFromItsFirstFileToItsLast) {
    EnterGameDir();
    WriteWindowedSystemIni();
    WriteSeriesStage("user_data\\stg3\\abc-1.stg3k450");
    WriteSeriesStage("user_data\\stg3\\abc-2.stg3k450");
    PFileDlg_ScriptAnswer("abc-1.stg3k450", 0);
    PFileDlg_ScriptAnswer("abc-1.stg3k450", 0);
    Sheets pic;
    ASSERT_TRUE(pic.fontsp && pic.font32 && pic.window && pic.palette);
    ClearRun run;
    run.script = [](int) { return "R120"; };
    int phase = 0, bestShown = -1;
    int rc = RunGame(
        [&](int) {
            run.keys.Pump();
            switch (phase) {
            case 0:
                if (TitleMenu() && run.keys.Idle()) run.keys.Taps({VK_DOWN, VK_DOWN, 'Z'}), phase = 1;
                break;
            case 1:
                if (ModeMenu() && run.keys.Idle()) run.keys.Tap('Z'), phase = 2;
                break;
            case 2:
                run.Frame(pic);
                if (run.clears == 2 && ModeMenu() && run.keys.Idle()) run.keys.Tap('Z'), phase = 3;
                break;
            case 3:   // the first file again: the best score of the series as the game shows it
                if (GameState() == GAMESTATE_PLAY) bestShown = g_FileState.m_nSeriesBest, run.keys.Tap(VK_ESCAPE), phase = 4;
                break;
            }
        },
        3000);
    EXPECT_EQ(0, rc);
    ASSERT_EQ(4, phase);
    // Each stage: the one coin of one, 100 percent, 100 points and a life.
    for (int stage = 1; stage <= 2; ++stage) {
        SCOPED_TRACE(stage);
        EXPECT_EQ(stage, run.seen[stage].card);
        EXPECT_EQ(100, run.seen[stage].percent);
        EXPECT_EQ(2 + stage, run.seen[stage].lives);
        EXPECT_EQ("1UP!!", run.seen[stage].message);
    }
    EXPECT_EQ(1, g_FileState.m_bSeries);
    const std::string erc = ReadFile("user_data/stg3/abc.erc");
    ASSERT_EQ(4u, erc.size());
    int32_t best;
    memcpy(&best, erc.data(), 4);
    EXPECT_EQ(200, best);
    EXPECT_EQ(200, bestShown);
}
