// The real editor driven by scripted mouse and keys: drawing with pens, undo, the right-drag
// copy, the fill with a 2 x 2 stamp, the switch strip, the main menu and the double right-click.
#include "tests/editor/editor_driver.h"
#include "shell/input.h"
#include "stage/records.h"
#include <gtest/gtest.h>
#include "platform/p_window.h"
#include <algorithm>
#include <cmath>
#include <cstring>

using namespace editor_test;

namespace {

// The expected stage after the drawing session, by palette pen: pen 1 is the border, the
// four cells of pens 4..7 at (3, 3) are drawn by hand and every other empty cell is filled
// with their 2 x 2 pattern from (10, 10).
const char* const kDrawnStage[15] = {
    "15454545454545454545454545454541",
    "17676767676767676767676767676761",
    "15454545454545454545454545454541",
    "17645767676767676767676767676761",
    "15467545454545454545454545454541",
    "17676767676767676767676767676761",
    "15454545454545454545454545454541",
    "17676767676767676767676767676761",
    "15454545454545454545454545454541",
    "17676767676767676767676767676761",
    "15454545454545454545454545454541",
    "17676767676767676767676767676761",
    "15454545454545454545454545454541",
    "17676767676767676767676767676761",
    "11111111111111111111111111111111",
};

// Cells whose block differs from the map's pen (as "column,row"), empty when the grid matches.
std::string BlockDifferences(const char* const* map) {
    std::string out;
    for (int r = 0; r < g_StageHeader.m_nHeight; ++r)
        for (int c = 0; c < g_StageHeader.m_nWidth; ++c) {
            const BlockRecord& want = CheckedCellAt(g_PaletteCells, map[r][c] - '0').m_Block;
            const BlockRecord& got = CheckedCellAt(g_StageCells, CellIndex(&g_StageHeader, c, r)).m_Block;
            if (memcmp(&want, &got, sizeof want) != 0) out += std::to_string(c) + "," + std::to_string(r) + " ";
        }
    return out;
}

TEST(EditorSession, DrawUndoCopyFillAndSwitch) {
    StartInEditor();
    Script s;
    s.Do([] { PSys_AdvanceClock(1000); });
    EnterPage(s, 0);
    s.Tap(PenX(4), PenY(4))
        .Click(ViewX(3), ViewY(3))
        .Do([] {
            const BlockRecord& placed = CheckedCellAt(g_StageCells, CellIndex(&g_StageHeader, 3, 3)).m_Block;
            EXPECT_EQ(0, memcmp(&placed, &CheckedCellAt(g_PaletteCells, 4).m_Block, sizeof placed));
            EXPECT_EQ(1, Editor()->m_nUndoPage);
        })
        .Tap(ButtonX(BTN_UNDO), ButtonY(BTN_UNDO))
        .Do([] {
            EXPECT_EQ(0, CheckedCellAt(g_StageCells, CellIndex(&g_StageHeader, 3, 3)).m_Block.m_nGraphic);
            EXPECT_EQ(0, Editor()->m_nUndoPage);
        })
        .Click(ViewX(3), ViewY(3))
        .Tap(PenX(5), PenY(5))
        .Click(ViewX(4), ViewY(3))
        .Tap(PenX(6), PenY(6))
        .Click(ViewX(3), ViewY(4))
        .Tap(PenX(7), PenY(7))
        .Click(ViewX(4), ViewY(4))
        // Right-drag over the four cells: they become a 2 x 2 stamp.
        .Move(ViewX(3), ViewY(3))
        .Down(PMOUSE_RIGHT)
        .Move(ViewX(4), ViewY(3))
        .Move(ViewX(4), ViewY(4))
        .Up(PMOUSE_RIGHT)
        .Wait(1)
        .Do([] {
            EXPECT_EQ(2, g_PenBuffer.m_nStampW);
            EXPECT_EQ(2, g_PenBuffer.m_nStampH);
            EXPECT_EQ(PENMODE_STAMP, g_PenBuffer.m_nPenMode);
        })
        .Tap(ButtonX(BTN_FILL), ButtonY(BTN_FILL))
        .Tap(ViewX(10), ViewY(10))
        // Switch cells 5 and 31 (x 520..535) of the strip.
        .Tap(24 + 16 * 5 + 8, 32)
        .Tap(535, 39)
        .Do([] {
            EXPECT_EQ("", BlockDifferences(kDrawnStage));
            EXPECT_EQ((1u << 5) | (1u << 31), g_StageHeader.m_dwSwitchFlags);
            EXPECT_EQ(1, CountPlayers());
        })
        .Close();
    s.Run();
}

TEST(EditorSession, MainMenuWrapsAndShowsTheStatusLine) {
    StartInEditor();
    std::vector<uint32_t> before;
    Script s;
    s.WaitState(EDITSTATE_MENU)
        .Wait(2)
        .Do([&] {
            char text[128];
            Editor()->FormatStatusLine(text, sizeof text);
            EXPECT_EQ(harness::Utf8("^ｻｲｽﾞ@ 32,15  ^ﾀｲﾑ@ -  ^ﾌｧｲﾙ@ ----"), harness::Utf8(text));
            // With a stage file and a time limit the file part goes.
            strcpy(g_FileState.m_szStageFile, "user_data\\stg3\\a.stg3k450");
            g_StageHeader.m_nTime = 120;
            Editor()->FormatStatusLine(text, sizeof text);
            EXPECT_EQ(harness::Utf8("^ｻｲｽﾞ@ 32,15  ^ﾀｲﾑ@ 120"), harness::Utf8(text));
            before = harness::Screen();
        })
        .Wait(1)
        .Do([&] {
            // The status window's lettering follows the text: the shorter line leaves its end empty.
            std::vector<uint32_t> after = harness::Screen();
            ASSERT_FALSE(before.empty());
            int changed = 0;
            for (int y = 1; y < 17; ++y)
                for (int x = 200; x < 400; ++x) changed += before[(size_t)y * 640 + x] != after[(size_t)y * 640 + x];
            EXPECT_GT(changed, 0);
        })
        .Key(VK_UP)
        .Do([] {
            EXPECT_EQ(17, g_Cursor.m_nY);
            EXPECT_EQ(48 + 16 * 17, g_Cursor.m_nPosY);
        })
        .Key(VK_DOWN)
        .Do([] { EXPECT_EQ(0, g_Cursor.m_nY); })
        // The item page's button 2 returns to the menu on the item page's row.
        .Key(VK_DOWN)
        .Key(VK_DOWN)
        .Key('Z')
        .WaitState(EDITSTATE_ITEMPAGE)
        .Key('X')
        .WaitState(EDITSTATE_MENU)
        .Do([] { EXPECT_EQ(2, g_Cursor.m_nY); })
        .Close();
    s.Run();
}

TEST(EditorSession, PlacingThePlayerTwiceLeavesOnePlayer) {
    StartInEditor();
    Script s;
    EnterPage(s, 1);
    s.Tap(PenX(1), PenY(1))
        .Click(ViewX(5), ViewY(5))
        .Click(ViewX(8), ViewY(6))
        .Do([] {
            EXPECT_EQ(1, CountPlayers());
            EXPECT_EQ(CHARKIND_PLAYER,
                      CheckedCellAt(g_StageCells, CellIndex(&g_StageHeader, 8, 6)).m_Character.m_nKind);
        })
        // Another character on the player's cell sends the player to the first free cell.
        .Tap(PenX(5), PenY(5))
        .Click(ViewX(8), ViewY(6))
        .Do([] {
            EXPECT_EQ(1, CountPlayers());
            EXPECT_EQ(CHARKIND_PLAYER, CheckedCellAt(g_StageCells, 0).m_Character.m_nKind);
            EXPECT_EQ(CHARKIND_OTHER,
                      CheckedCellAt(g_StageCells, CellIndex(&g_StageHeader, 8, 6)).m_Character.m_nKind);
        })
        .Close();
    s.Run();
}

// Two right presses on a placed cell open its panel when the second comes at most 400 ms
// after the first, and start a new drag 401 ms after it.
TEST(EditorSession, DoubleRightClickAtTheLimit) {
    StartInEditor();
    // The clock between a hook and the editor's reading of it: measured at the first press.
    uint32_t hook = 0, first = 0, delay = 0;
    auto firstPress = [&](Script& s) {
        s.Move(ViewX(0), ViewY(5))
            .Wait(1)
            .Do([&] {
                PSys_AdvanceClock(1000);
                hook = PSys_TimeMs();
                PMouseTest_Button(PMOUSE_RIGHT, 1);
            })
            .Do([&] {
                first = Editor()->m_dwLastRightClick;
                delay = first - hook;
                EXPECT_LT(delay, 50u);
                EXPECT_EQ(0, Editor()->m_bDoubleClickEdit);
                PMouseTest_Button(PMOUSE_RIGHT, 0);
            })
            .Wait(3);
    };
    auto secondPress = [&](Script& s, uint32_t gap) {
        s.Do([&, gap] {
            PSys_AdvanceClock(first + gap - delay - PSys_TimeMs());
            PMouseTest_Button(PMOUSE_RIGHT, 1);
        });
    };
    Script s;
    EnterPage(s, 0);
    firstPress(s);
    secondPress(s, DOUBLE_CLICK_MS);
    s.Do([&] {
         EXPECT_EQ(1, Editor()->m_bDoubleClickEdit);
         EXPECT_EQ(EDITMODE_CELLPARAM, Editor()->m_nSubMode);
         EXPECT_EQ(first, Editor()->m_dwLastRightClick);
         EXPECT_EQ(0, g_PenBuffer.m_nAnchorX);
         EXPECT_EQ(5, g_PenBuffer.m_nAnchorY);
         PMouseTest_Button(PMOUSE_RIGHT, 0);
     })
        // A left release in the view ends the panel.
        .Tap(ViewX(0), ViewY(5))
        .Do([] {
            EXPECT_EQ(0, Editor()->m_bDoubleClickEdit);
            EXPECT_EQ(EDITMODE_PLACE, Editor()->m_nSubMode);
        });
    firstPress(s);
    secondPress(s, DOUBLE_CLICK_MS + 1);
    s.Do([&] {
         EXPECT_EQ(0, Editor()->m_bDoubleClickEdit);
         EXPECT_EQ(EDITMODE_PLACE, Editor()->m_nSubMode);
         EXPECT_EQ(first + DOUBLE_CLICK_MS + 1, Editor()->m_dwLastRightClick);
         EXPECT_EQ(PENMODE_DRAG, g_PenBuffer.m_nPenMode);
         PMouseTest_Button(PMOUSE_RIGHT, 0);
     })
        .Wait(1)
        .Close();
    s.Run();
}

// In full screen the picture fills the desktop as far as 4:3 allows, centred between bars: the
// mouse is read in the picture's coordinates, and a click in a bar hits nothing of the picture.
TEST(EditorSession, MouseInPictureCoordinatesInFullScreen) {
    StartInEditor();
    harness::WriteFile("System.ini",
                       "Direct3D=0\nWindow=0\nBpp=32\nVSync=0\nReserve=0\nFPS=0\nActionOffsetMode=0\nMidiDevice=1\n");
    double scale = 1;
    int left = 0, top = 0;
    // The desktop pixel whose picture position is (x, y).
    auto screenX = [&](int x) { return left + (int)std::ceil(x * scale); };
    auto screenY = [&](int y) { return top + (int)std::ceil(y * scale); };
    Script s;
    s.Do([&] {
        PRect rc;
        PWin_GetDesktopRect(&rc);
        const int w = rc.right - rc.left, h = rc.bottom - rc.top;
        scale = std::min(w / 640.0, h / 480.0);
        left = (int)((w - 640 * scale) / 2);
        top = (int)((h - 480 * scale) / 2);
        EXPECT_GT(scale, 1.0) << "the test wants a desktop larger than the picture";
    });
    EnterPage(s, 0);
    s.Do([] { Editor()->m_nViewX = 5; });
    // A bar beside the view-left button (only on a desktop that is not 4:3): nothing scrolls.
    s.Then([&] {
        if (left > 0) PMouseTest_Move(left / 2, screenY(170));
        return true;
    });
    s.Down(PMOUSE_LEFT).Up(PMOUSE_LEFT).Wait(1).Do([&] {
        EXPECT_EQ(5, Editor()->m_nViewX);
        if (left > 0) {
            EXPECT_LT(g_PenBuffer.m_Mouse.m_ptPos.x, 0);
        }
    });
    // Pen 7 and view cell (2, 3) at their picture positions.
    s.Then([&] {
        PMouseTest_Move(screenX(PenX(7)), screenY(PenY(7)));
        return true;
    });
    s.Down(PMOUSE_LEFT).Up(PMOUSE_LEFT).Wait(1).Do([] {
        EXPECT_EQ(7, g_PenBuffer.m_nSelectedPen);
        EXPECT_NEAR(PenX(7), g_PenBuffer.m_Mouse.m_ptPos.x, 1);
        EXPECT_NEAR(PenY(7), g_PenBuffer.m_Mouse.m_ptPos.y, 1);
    });
    s.Then([&] {
        PMouseTest_Move(screenX(ViewX(2)), screenY(ViewY(3)));
        return true;
    });
    s.Down(PMOUSE_LEFT).Wait(1).Up(PMOUSE_LEFT).Wait(1).Do([] {
        EXPECT_EQ(2, g_Cursor.m_nX);
        EXPECT_EQ(3, g_Cursor.m_nY);
        EXPECT_EQ(CheckedCellAt(g_PaletteCells, 7).m_Block.m_nGraphic,
                  CheckedCellAt(g_StageCells, CellIndex(&g_StageHeader, 7, 3)).m_Block.m_nGraphic);
    });
    s.Close();
    s.Run();
}

}  // namespace
