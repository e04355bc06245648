// The stage settings of the editor's main menu, driven by keys: the value rules of the time,
// auto-scroll, gravity, hit-check level and frame rate, cancel, and the stage size as the
// saved file holds it.
#include "tests/editor/editor_driver.h"
#include "shell/input.h"
#include "stage/records.h"
#include "stage/stage_file.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>

using namespace editor_test;

namespace {

// From the main menu into the state of a menu row.
Script& EnterState(Script& s, int state) {
    // A menu row's number is its state's number minus 2. The cursor is set in a step of its own,
    // after the wait, so it lands on the menu that is then open. The settings tests check the same
    // rule backwards when a state returns to the menu.
    s.WaitState(EDITSTATE_MENU).Do([state] { g_Cursor.m_nY = state - 2; });
    return s.Key('Z').WaitState(state);
}

// The text is formatted anew from the editor's present state, so call it inside a step, after the
// key whose effect it should show.
std::string ValueText() {
    char text[160];
    Editor()->FormatValueText(text, sizeof text);
    return text;
}

// Rounds instead of truncating because tenths have no exact binary form: a gravity a hair under
// 0.3 must still give 3, not 2.
int Tenths(double v) { return (int)std::lround(v * 10.0); }

// The presses of a case form a chain: each starts from the value the one before it left, so an
// inserted or removed press changes what the later ones should expect.
struct Press {
    int key;
    int expected;   // the value after the press (gravity in tenths)
    const char* shown;   // a part of the window's text, or null
};

struct ValueCase {
    int state;
    int start;
    // A member pointer lets one loop serve every integer setting. Gravity is a double and cannot
    // be reached through this type, hence the null.
    int32_t StageHeader::*field;   // null: gravity
    std::vector<Press> presses;
};

TEST(EditorSettings, ValueStatesWrapOnlyFromAnEndAndDecideKeeps) {
    StartInEditor();
    // A step that would pass an end stops there, and only a press made at the end wraps: scroll
    // -115 goes left to -120, then to 121. Time runs 10 to 601, and Left from 601 gives 600, not
    // 501. Gravity does not wrap: Up at 0.8 and Down at 0.1 change nothing, and Left from 0.7 goes
    // straight to 0.1. Hit-check level 15 is shown as 5, so the number in the window is not always
    // the stored one.
    const std::vector<ValueCase> cases = {
        {EDITSTATE_TIME, 600, &StageHeader::m_nTime,
         {{VK_UP, 601, "ﾑｾｲｹﾞﾝ"}, {VK_UP, 10, "   10"}, {VK_LEFT, 601, nullptr}, {VK_LEFT, 600, nullptr},
          {VK_RIGHT, 601, nullptr}, {VK_DOWN, 600, nullptr}}},
        {EDITSTATE_TIME, 10, &StageHeader::m_nTime, {{VK_DOWN, 601, nullptr}, {VK_RIGHT, 10, nullptr}, {VK_RIGHT, 110, nullptr}}},
        {EDITSTATE_SCROLLX, -115, &StageHeader::m_nScrollSpeedX,
         {{VK_LEFT, -120, nullptr}, {VK_LEFT, 121, "ｺﾃｲ"}, {VK_UP, -120, nullptr}}},
        {EDITSTATE_SCROLLY, 115, &StageHeader::m_nScrollSpeedY, {{VK_RIGHT, 121, "ｺﾃｲ"}, {VK_DOWN, 120, "   120"}}},
        {EDITSTATE_GRAVITY, 8, nullptr, {{VK_UP, 8, "0.8"}, {VK_DOWN, 7, nullptr}, {VK_LEFT, 1, "0.1"}, {VK_DOWN, 1, nullptr}}},
        {EDITSTATE_GRAVITY, 3, nullptr, {{VK_RIGHT, 8, nullptr}, {VK_LEFT, 1, nullptr}, {VK_UP, 2, nullptr}, {VK_UP, 3, nullptr},
                                         {VK_UP, 4, "0.4(ｽｲｼｮｳ)"}}},
        {EDITSTATE_GRAVITY, 5, nullptr, {{VK_LEFT, 1, nullptr}}},
        {EDITSTATE_HITLEVEL, 19, &StageHeader::m_nHitCheckLevel,
         {{VK_UP, 1, "   1\n^ｽﾋﾟｰﾄﾞ@ｾｲｹﾞﾝ 6"}, {VK_DOWN, 19, nullptr}, {VK_DOWN, 18, nullptr}, {VK_DOWN, 17, nullptr},
          {VK_DOWN, 16, nullptr}, {VK_DOWN, 15, "   5\n^ｽﾋﾟｰﾄﾞ@ｾｲｹﾞﾝ 60"}, {VK_LEFT, 5, nullptr}, {VK_RIGHT, 15, nullptr}}},
        {EDITSTATE_HITLEVEL, 9, &StageHeader::m_nHitCheckLevel, {{VK_UP, 10, "   10(ｽｲｼｮｳ)\n^ｽﾋﾟｰﾄﾞ@ｾｲｹﾞﾝ 60"}}},
        {EDITSTATE_FRAMERATE, 120, &StageHeader::m_nFrameRate, {{VK_UP, 30, nullptr}, {VK_DOWN, 120, nullptr}, {VK_LEFT, 110, nullptr}}},
        {EDITSTATE_FRAMERATE, 59, &StageHeader::m_nFrameRate, {{VK_UP, 60, "60(ｽｲｼｮｳ)"}, {VK_UP, 61, nullptr}}},
    };
    Script s;
    for (const ValueCase& k : cases) {
        // Reads the header when a step calls it, not when the script is built. The case is
        // captured by value because the steps run later, in Run.
        auto value = [k] { return k.field ? g_StageHeader.*k.field : Tenths(g_StageHeader.m_dblGravity); };
        s.WaitState(EDITSTATE_MENU).Do([k] {
            // The level has derived values in the header, so it is set through its function; a
            // plain write to the field would leave them at the old level.
            if (k.field == &StageHeader::m_nHitCheckLevel) SetHitCheckLevel(&g_StageHeader, k.start);
            else if (k.field) g_StageHeader.*k.field = k.start;
            else g_StageHeader.m_dblGravity = k.start / 10.0;
        });
        EnterState(s, k.state);
        for (const Press& p : k.presses) {
            s.Key(p.key).Do([k, p, value] {
                EXPECT_EQ(p.expected, value()) << "state " << k.state << " from " << k.start << " key " << p.key;
                if (p.shown) EXPECT_NE(std::string::npos, ValueText().find(p.shown)) << ValueText();
            });
        }
        // Decide keeps the value and returns to the state's own row.
        const int last = k.presses.back().expected;
        s.Key('Z').WaitState(EDITSTATE_MENU).Do([k, last, value] {
            EXPECT_EQ(last, value());
            EXPECT_EQ(k.state - 2, g_Cursor.m_nY);
        });
    }
    s.Close();
    s.Run(4000);
}

// Cancel after stepping gives back the header as it was, the hit-check level's derived values
// included.
TEST(EditorSettings, CancelRestoresTheHeader) {
    StartInEditor();
    // Static so that the step taking the snapshot and the later step comparing it share one copy
    // without capturing it. Each round overwrites it once the menu is back.
    static StageHeader before;
    Script s;
    for (int state : {EDITSTATE_HITLEVEL, EDITSTATE_TIME, EDITSTATE_GRAVITY, EDITSTATE_SCROLLY, EDITSTATE_HEIGHT}) {
        s.WaitState(EDITSTATE_MENU).Do([] { before = g_StageHeader; });
        EnterState(s, state).Key(VK_UP).Key(VK_RIGHT).Key(VK_UP).Key('X').WaitState(EDITSTATE_MENU).Do([state] {
            EXPECT_EQ(0, memcmp(&before, &g_StageHeader, sizeof before)) << "state " << state;
            EXPECT_EQ(state - 2, g_Cursor.m_nY);
        });
    }
    s.Close();
    s.Run(3000);
}

// The header part of a saved stage file: it follows the version text and the palette part, which
// a palette file holds alone.
StageHeader SavedHeader(const std::string& stageFile) {
    // The palette file is written only to be measured: its length is the header's offset in the
    // stage file. The palette and the names must therefore be the same as when the stage was
    // saved.
    EXPECT_EQ(1, WritePaletteFile(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames,
                                  "user_data\\plt3\\measure.plt3k"));
    const size_t at = harness::ReadFile("user_data/plt3/measure.plt3k").size();
    const std::string bytes = harness::ReadFile(stageFile);
    // Starts zeroed and is filled only if the file is long enough, since a failed EXPECT does not
    // end the function. A short file then gives a zero header instead of a read past the end.
    StageHeader h{};
    EXPECT_GE(bytes.size(), at + sizeof h);
    if (bytes.size() >= at + sizeof h) memcpy(&h, bytes.data() + at, sizeof h);
    // The header must be followed by at least one block record per cell, 960 of them for a 64 by
    // 15 stage, and 8 bytes more.
    EXPECT_GE(bytes.size(), at + sizeof h + (size_t)h.m_nWidth * h.m_nHeight * sizeof(BlockRecord) + 8);
    return h;
}

void SaveAs(const char* name) {
    // The answer has to be scripted before SaveStage runs, because the save takes its file name
    // from the dialog.
    PFileDlg_ScriptAnswer(name, 1);
    Editor()->SaveStage(false);
}

TEST(EditorSettings, HeightAndWidthReachTheSavedFile) {
    StartInEditor();
    Script s;
    // From 510 the first Right overshoots and stops at 512; the second, made at the end, wraps to
    // 15.
    s.WaitState(EDITSTATE_MENU).Do([] { ASSERT_EQ(1, SetStageHeight(&g_StageHeader, g_StageCells, 510, &g_UndoCells)); });
    EnterState(s, EDITSTATE_HEIGHT)
        .Key(VK_RIGHT)
        .Do([] {
            EXPECT_NE(std::string::npos, ValueText().find("   512"));
            EXPECT_EQ(510, g_StageHeader.m_nHeight) << "the stage changes only on decide";
        })
        .Key(VK_RIGHT)
        .Do([] { EXPECT_NE(std::string::npos, ValueText().find("   15")); })
        .Key('Z')
        .WaitState(EDITSTATE_MENU)
        .Do([] {
            EXPECT_EQ(15, g_StageHeader.m_nHeight);
            // The stage is still 32 columns wide here, so 480 cells remain, and the undo grid must
            // be cut to the same size.
            EXPECT_EQ((size_t)32 * 15, g_StageCells.size());
            EXPECT_EQ(g_StageCells.size(), g_UndoCells.size());
            EXPECT_EQ(0, Editor()->m_nViewY);
            EXPECT_EQ(1, CountPlayers());
        });
    // The width list starts on its back row; four rows up is 64.
    EnterState(s, EDITSTATE_WIDTH).Key(VK_UP).Key(VK_UP).Key(VK_UP).Key(VK_UP).Key('Z').Do([] {
        EXPECT_EQ(64, g_StageHeader.m_nWidth);
        // The shift goes with the width: 1 << 6 is 64. Both have to change together.
        EXPECT_EQ(6, g_StageHeader.m_nWidthShift);
        EXPECT_EQ(EDITSTATE_WIDTH, Editor()->m_nState) << "the list stays open";
        EXPECT_EQ(5, g_Cursor.m_nY) << "on its back row";
    });
    // The cursor is already on the back row, so this press leaves the list instead of choosing a
    // width.
    s.Key('Z').WaitState(EDITSTATE_MENU).Do([] {
        SaveAs("size.stg3k450");
        const StageHeader h = SavedHeader("user_data/stg3/size.stg3k450");
        EXPECT_EQ(64, h.m_nWidth);
        EXPECT_EQ(6, h.m_nWidthShift);
        EXPECT_EQ(64 * 32, h.m_nPixelWidth);
        EXPECT_EQ(15, h.m_nHeight);
        EXPECT_EQ(15 * 32, h.m_nPixelHeight);
    });
    s.Close();
    s.Run(3000);
}

// The scroll range: a limit is edited from the list with the common rules, -1 ("all") lowest.
TEST(EditorSettings, ScrollRangeLimitsRunFromAllToTheStageSize) {
    StartInEditor();
    Script s;
    // All four limits start at -1, so each expected value below follows from the key presses
    // alone.
    s.WaitState(EDITSTATE_MENU).Do([] {
        g_StageHeader.m_nScrollMinX = g_StageHeader.m_nScrollMaxX = -1;
        g_StageHeader.m_nScrollMinY = g_StageHeader.m_nScrollMaxY = -1;
    });
    // The first Down moves the list cursor to row 1, the right-hand limit, and Z starts editing
    // it; from then on Down and Up step the value. With 32 columns the range is -1 to 12, so Down
    // wraps to 12, Up wraps back to -1, and the next Up gives 0.
    EnterState(s, EDITSTATE_SCROLLRANGE)
        .Key(VK_DOWN)
        .Key('Z')
        .Key(VK_DOWN)
        .Do([] { EXPECT_EQ(12, g_StageHeader.m_nScrollMaxX) << "a step down from -1 wraps to width - 20"; })
        .Key(VK_UP)
        .Key(VK_UP)
        .Do([] { EXPECT_EQ(0, g_StageHeader.m_nScrollMaxX); })
        .Key('X')
        .Do([] {
            EXPECT_EQ(-1, g_StageHeader.m_nScrollMaxX) << "cancel gives the limit back";
            EXPECT_EQ(1, g_Cursor.m_nY);
        })
        .Key(VK_DOWN)
        .Key('Z')
        .Key(VK_RIGHT)
        .Key('Z')
        .Do([] { EXPECT_EQ(0, g_StageHeader.m_nScrollMinY) << "15 rows high: -1..0"; })
        .Key('X')
        .WaitState(EDITSTATE_MENU)
        .Do([] { EXPECT_EQ(4, g_Cursor.m_nY); })
        .Close();
    s.Run(2000);
}

}  // namespace
