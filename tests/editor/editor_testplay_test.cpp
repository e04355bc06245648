// Test play from the editor, through the game scene and back: from the toolbar and from the
// main menu, with the stage kept and the view put around the player on the way back.
#include "tests/editor/editor_driver.h"
#include "scenes/game_scene.h"
#include "shell/input.h"
#include <gtest/gtest.h>
#include <cstring>

using namespace editor_test;

namespace {

// In the game scene's play state: space opens the pause menu, whose first row leads back.
Script& PlayAndLeave(Script& s) {
    s.Then([] { return g_SceneManager.m_lpGame && g_SceneManager.m_lpGame->m_nState == GAMESTATE_PLAY; })
        .Do([] {
            EXPECT_EQ(nullptr, Editor());
            EXPECT_EQ(1, g_bTestPlay);
            EXPECT_STREQ("", g_szPlayFile);
        })
        .Key(VK_SPACE)
        .Then([] { return g_SceneManager.m_lpGame->m_nState == GAMESTATE_PAUSE; })
        .Key(VK_UP)
        .Key(VK_UP)
        .Key('Z');
    return s.WaitState(EDITSTATE_MENU);
}

// Back in a fresh editor: the main menu on its first row, the stage as it was, nothing to undo
// and no copy buffers; the block page shows the player near the view's centre.
Script& CheckReturn(Script& s) {
    s.Do([] {
        EXPECT_EQ(SCENE_GAME, g_nPrevScene);
        EXPECT_EQ(nullptr, g_SceneManager.m_lpGame);
        EXPECT_EQ(0, g_Cursor.m_nY);
        EXPECT_EQ(32, g_StageHeader.m_nWidth);
        EXPECT_EQ(15, g_StageHeader.m_nHeight);
        EXPECT_EQ(CheckedCellAt(g_PaletteCells, 4).m_Block.m_nGraphic,
                  CheckedCellAt(g_StageCells, CellIndex(&g_StageHeader, 6, 6)).m_Block.m_nGraphic);
        EXPECT_EQ(CHARKIND_PLAYER, CheckedCellAt(g_StageCells, CellIndex(&g_StageHeader, 19, 10)).m_Character.m_nKind);
        EXPECT_EQ(1, CountPlayers());
        EXPECT_EQ(0, Editor()->m_nUndoPage);
        EXPECT_EQ(nullptr, Editor()->m_lpCopyBlockA);
    });
    s.Key('Z').WaitState(EDITSTATE_BLOCKPAGE).Do([] {
        // Player at stage (19, 10): the view starts at column 9 (row 0 at the stage's top edge).
        EXPECT_EQ(9, Editor()->m_nViewX);
        EXPECT_EQ(0, Editor()->m_nViewY);
        EXPECT_EQ(10, g_Cursor.m_nX);
        EXPECT_EQ(10, g_Cursor.m_nY);
    });
    return s;
}

TEST(EditorTestPlay, FromTheToolbarAndTheMenuAndBack) {
    StartInEditor();
    Script s;
    EnterPage(s, 0);
    s.Tap(PenX(4), PenY(4)).Click(ViewX(6), ViewY(6)).Key('X').WaitState(EDITSTATE_MENU).Key(VK_DOWN).Key('Z');
    s.WaitState(EDITSTATE_CHARPAGE).Tap(PenX(1), PenY(1)).Click(ViewX(19), ViewY(10));
    // The toolbar's test play.
    s.Tap(ButtonX(BTN_TESTPLAY), ButtonY(BTN_TESTPLAY));
    PlayAndLeave(s);
    CheckReturn(s);
    // The main menu's test play row (15): up three rows from the first.
    s.Key('X').WaitState(EDITSTATE_MENU).Key(VK_UP).Key(VK_UP).Key(VK_UP).Do([] { EXPECT_EQ(15, g_Cursor.m_nY); });
    s.Key('Z');
    PlayAndLeave(s);
    CheckReturn(s);
    s.Close();
    s.Run(4000);
}

}  // namespace
