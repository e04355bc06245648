// The editor's file operations on the live editor with scripted file choosers: quick save and
// the status line, the names proposed, save -> load -> save, a saved stage played from the
// mode menu, failed loads and saves, palettes, the music and the default palette.
#include "tests/editor/editor_driver.h"
#include "editor/edit_dialogs.h"
#include "scenes/game_scene.h"
#include "scenes/mode_menu_scene.h"
#include "shell/input.h"
#include "stage/records.h"
#include "stage/stage_file.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace editor_test;

namespace {

StageCell& Cell(int column, int row) { return CheckedCellAt(g_StageCells, CellIndex(&g_StageHeader, column, row)); }

std::string StatusLine() {
    char text[128];
    Editor()->FormatStatusLine(text, sizeof text);
    return text;
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The first byte where two byte texts differ, -1 when they are equal (a test prints this
// rather than the texts).
long FirstDifference(const std::string& a, const std::string& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return (long)i;
    return a.size() == b.size() ? -1 : (long)std::min(a.size(), b.size());
}

const PFileDlgRecord* LastChooser() { return PFileDlg_Record(PFileDlg_RecordCount() - 1); }

// Everything of the stage in memory that a stage file holds, as bytes: the header and every
// cell with its message (a character or an item without a graphic is no part of the file).
std::string StageBytes() {
    std::string out((const char*)&g_StageHeader, sizeof g_StageHeader);
    for (const StageCell& c : g_StageCells) {
        StageCell copy;
        memcpy((void*)&copy, &c, sizeof copy);
        if (!HasCharacter(c)) memset(&copy.m_Character, 0, sizeof copy.m_Character);
        if (!HasItem(c)) memset(&copy.m_Item, 0, sizeof copy.m_Item);
        copy.m_Item.m_hMessage = 0;
        out.append((const char*)&copy, sizeof copy);
        if (const char* m = GetItemMessage(&c.m_Item)) out += m;
    }
    return out;
}

// A stage with something in every layer: blocks, a character with an action slot, an item
// with a message, a name, and settings off their defaults.
void FillStage() {
    Editor()->PlaceCharacter(3, 5, Editor()->GetPenCharacter(1));
    for (int c = 0; c < 32; ++c) Cell(c, 14).m_Block = Editor()->GetPenBlock(2);
    CharacterRecord other = Editor()->GetPenCharacter(6);
    other.m_Actions[4].m_nKind = ACTION_SHOT;
    other.m_Actions[4].m_nSpeed = 9;
    Editor()->PlaceCharacter(10, 12, other);
    CopyItemRecord(&Cell(7, 12).m_Item, &CheckedCellAt(g_PaletteCells, 4).m_Item);
    SetItemMessage(&Cell(7, 12).m_Item, "とれた！\r\n次へ");
    snprintf(g_szItemNames[4], NAME_LENGTH, "%s", "ほうせき");
    g_StageHeader.m_nTime = 300;
    g_StageHeader.m_dblGravity = 0.6;
}

TEST(EditorFiles, QuickSaveAsksOnceThenWritesAndTheStatusLineFollows) {
    StartInEditor();
    Script s;
    s.WaitState(EDITSTATE_MENU).Do([] {
        EXPECT_NE(std::string::npos, StatusLine().find("^ﾌｧｲﾙ@ ----"));
        // A new stage: the dialog with an empty name.
        PFileDlg_ScriptAnswer("first", 1);
        EXPECT_EQ(0, Editor()->SaveStage(true));
        EXPECT_EQ("", LastChooser()->proposed);
        EXPECT_EQ("user_data\\stg3\\", LastChooser()->folder);
        EXPECT_TRUE(harness::FileExists("user_data/stg3/first.stg3k450")) << "the default extension is added";
        EXPECT_TRUE(EndsWith(g_FileState.m_szStageFile, "\\user_data\\stg3\\first.stg3k450"));
        EXPECT_EQ(std::string::npos, StatusLine().find("^ﾌｧｲﾙ@"));
        // The second quick save writes without a dialog.
        const int choosers = PFileDlg_RecordCount();
        const std::string before = harness::ReadFile("user_data/stg3/first.stg3k450");
        g_StageHeader.m_nTime = 120;
        EXPECT_EQ(1, Editor()->SaveStage(true));
        EXPECT_EQ(choosers, PFileDlg_RecordCount());
        EXPECT_NE(before, harness::ReadFile("user_data/stg3/first.stg3k450"));
        // Save as of a current-format file proposes an empty name; a cancelled dialog keeps
        // the file name.
        PFileDlg_ScriptAnswer(nullptr, 0);
        Editor()->SaveStage(false);
        EXPECT_EQ("", LastChooser()->proposed);
        EXPECT_TRUE(EndsWith(g_FileState.m_szStageFile, "first.stg3k450"));
        // A stage from an older file: both saves propose its name with the current extension.
        snprintf(g_FileState.m_szStageFile, sizeof g_FileState.m_szStageFile, "%s", "user_data\\stg3\\old.stg3_120");
        for (bool quick : {true, false}) {
            PFileDlg_ScriptAnswer(nullptr, 0);
            EXPECT_EQ(0, Editor()->SaveStage(quick));
            EXPECT_EQ("user_data\\stg3\\old.stg3k450", LastChooser()->proposed);
        }
        EXPECT_STREQ("user_data\\stg3\\old.stg3_120", g_FileState.m_szStageFile);
        snprintf(g_FileState.m_szStageFile, sizeof g_FileState.m_szStageFile, "%s", "");
    });
    // The menu's quick save over a named file shows its notice until button 1.
    s.Do([] {
         PFileDlg_ScriptAnswer("second", 1);
         Editor()->SaveStage(false);
         g_Cursor.m_nY = EDITSTATE_SAVELOAD - 2;
     })
        .Key('Z')
        .WaitState(EDITSTATE_SAVELOAD)
        .Key(VK_UP)
        .Key(VK_UP)
        .Key(VK_UP)
        .Key(VK_UP)
        .Key(VK_UP)
        .Key(VK_UP)
        .Do([] { EXPECT_EQ(1, g_Cursor.m_nY); })
        .Key('Z')
        .Do([] { EXPECT_EQ(3, Editor()->m_nStep) << "the notice"; })
        .Key(VK_DOWN)
        .Do([] { EXPECT_EQ(3, Editor()->m_nStep) << "only button 1 ends the notice"; })
        .Key('Z')
        .Do([] { EXPECT_EQ(1, Editor()->m_nStep); })
        .Key('X')
        .WaitState(EDITSTATE_MENU)
        .Do([] { EXPECT_EQ(16, g_Cursor.m_nY); })
        .Close();
    s.Run();
}

TEST(EditorFiles, SaveLoadSaveGivesTheSameBytes) {
    StartInEditor();
    static std::string inMemory;
    Script s;
    s.WaitState(EDITSTATE_MENU).Do([] {
        FillStage();
        inMemory = StageBytes();
        PFileDlg_ScriptAnswer("a.stg3k450", 1);
        Editor()->SaveStage(false);
        // Another stage in between, then the saved one back.
        Editor()->MakeNewStage();
        ASSERT_EQ(1, SetStageWidth(&g_StageHeader, g_StageCells, 128, &g_UndoCells));
        Editor()->m_nUndoPage = 1;
        PFileDlg_ScriptAnswer("a.stg3k450", 0);
        EXPECT_EQ(1, Editor()->LoadStage());
        EXPECT_TRUE(EndsWith(g_FileState.m_szStageFile, "\\a.stg3k450"));
        EXPECT_EQ(-1, FirstDifference(inMemory, StageBytes()));
        EXPECT_STREQ("ほうせき", g_szItemNames[4]);
        EXPECT_EQ(g_StageCells.size(), g_UndoCells.size());
        EXPECT_EQ(0, Editor()->m_nUndoPage) << "nothing to undo in a loaded stage";
        // The view stands around the player at (3, 5), and so will the placement pages' cursor.
        EXPECT_EQ(0, Editor()->m_nViewX);
        EXPECT_EQ(3, g_Cursor.m_nSavedX);
        EXPECT_EQ(5, g_Cursor.m_nSavedY);
        PFileDlg_ScriptAnswer("b.stg3k450", 1);
        Editor()->SaveStage(false);
        const std::string a = harness::ReadFile("user_data/stg3/a.stg3k450");
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(-1, FirstDifference(a, harness::ReadFile("user_data/stg3/b.stg3k450"))) << "save, load, save";
    });
    s.Close();
    s.Run();
}

// The stage saved by the editor is played from the mode menu's "play" row.
TEST(EditorFiles, SavedStagePlaysFromTheModeMenu) {
    StartInEditor();
    static StageHeader saved;
    Script s;
    s.WaitState(EDITSTATE_MENU).Do([] {
        FillStage();
        g_StageHeader.m_nTime = TIME_UNLIMITED;
        saved = g_StageHeader;
        PFileDlg_ScriptAnswer("play.stg3k450", 1);
        Editor()->SaveStage(false);
        g_Cursor.m_nY = EDITSTATE_BACK - 2;
        // As the mode menu's edit row left it.
        g_SceneManager.m_nEditMenuCursor = 1;
    });
    s.Key('Z')
        .WaitState(EDITSTATE_BACK)
        .Key(VK_UP)
        .Key('Z')
        .Then([] { return g_SceneManager.m_lpModeMenu && g_SceneManager.m_lpModeMenu->m_nState == 1; })
        .Do([] { PFileDlg_ScriptAnswer("play.stg3k450", 0); })
        .Key(VK_UP)
        .Key('Z')
        .Then([] { return g_SceneManager.m_lpGame && g_SceneManager.m_lpGame->m_nState == GAMESTATE_PLAY; })
        .Do([] {
            EXPECT_EQ(0, g_bTestPlay);
            EXPECT_TRUE(EndsWith(g_szPlayFile, "play.stg3k450"));
            EXPECT_EQ(saved.m_nWidth, g_StageHeader.m_nWidth);
            EXPECT_EQ(saved.m_dblGravity, g_StageHeader.m_dblGravity);
            EXPECT_EQ(CHARKIND_PLAYER, Cell(3, 5).m_Character.m_nKind);
            EXPECT_STREQ("とれた！\r\n次へ", GetItemMessage(&Cell(7, 12).m_Item));
        })
        .Close();
    s.Run(3000);
}

// A file that cannot be read leaves the stage, the undo grid and the file name as they were and
// says so; a file that cannot be written likewise.
TEST(EditorFiles, FailedLoadAndSaveChangeNothing) {
    StartInEditor();
    harness::WriteFile("user_data/stg3/bad.stg3k450", std::string("450\0garbage", 11));
    harness::WriteFile("user_data/stg3/afile", "x");
    Script s;
    s.WaitState(EDITSTATE_MENU).Do([] {
        FillStage();
        PFileDlg_ScriptAnswer("good.stg3k450", 1);
        Editor()->SaveStage(false);
        const std::string stage = StageBytes(), name = g_FileState.m_szStageFile;
        const size_t undo = g_UndoCells.size();
        const int boxes = (int)harness::Boxes().size();
        PFileDlg_ScriptAnswer("bad.stg3k450", 0);
        EXPECT_EQ(0, Editor()->LoadStage());
        EXPECT_EQ(-1, FirstDifference(stage, StageBytes()));
        EXPECT_EQ(undo, g_UndoCells.size());
        EXPECT_EQ(name, g_FileState.m_szStageFile);
        ASSERT_EQ(boxes + 1, (int)harness::Boxes().size());
        EXPECT_NE(std::string::npos, harness::Boxes().back().find("の読み込みに失敗しました！"));
        // A folder that is a file: nothing can be written there.
        PFileDlg_ScriptAnswer("afile\\x.stg3k450", 1);
        Editor()->SaveStage(false);
        EXPECT_EQ(name, g_FileState.m_szStageFile);
        EXPECT_EQ(-1, FirstDifference(stage, StageBytes()));
        EXPECT_EQ(boxes + 2, (int)harness::Boxes().size());
        // A cancelled load changes nothing and says nothing.
        PFileDlg_ScriptAnswer(nullptr, 0);
        EXPECT_EQ(1, Editor()->LoadStage());
        EXPECT_EQ(-1, FirstDifference(stage, StageBytes()));
        EXPECT_EQ(boxes + 2, (int)harness::Boxes().size());
    });
    s.Close();
    s.Run();
}

TEST(EditorFiles, PaletteMusicAndDefaultPaletteRoundTrip) {
    StartInEditor();
    Script s;
    s.WaitState(EDITSTATE_MENU).Do([] {
        StageCell& pen = CheckedCellAt(g_PaletteCells, 3);
        pen.m_Block.m_nGraphic = 40;
        SetItemMessage(&pen.m_Item, "ペン");
        snprintf(g_szBlockNames[3], NAME_LENGTH, "%s", "いわ");
        PFileDlg_ScriptAnswer("mine", 1);
        EXPECT_EQ(0, Editor()->SavePalette());
        EXPECT_EQ("", LastChooser()->proposed);
        EXPECT_TRUE(harness::FileExists("user_data/plt3/mine.plt3k"));
        EXPECT_TRUE(EndsWith(g_FileState.m_szPaletteFile, "\\user_data\\plt3\\mine.plt3k"));
        g_FileState.m_szPaletteFile[0] = '\0';
        pen.m_Block.m_nGraphic = 1;
        SetItemMessage(&pen.m_Item, nullptr);
        snprintf(g_szBlockNames[3], NAME_LENGTH, "%s", "");
        PFileDlg_ScriptAnswer("mine.plt3k", 0);
        EXPECT_EQ(1, Editor()->LoadPalette());
        StageCell& back = CheckedCellAt(g_PaletteCells, 3);
        EXPECT_EQ(40, back.m_Block.m_nGraphic);
        EXPECT_STREQ("ペン", GetItemMessage(&back.m_Item));
        EXPECT_STREQ("いわ", g_szBlockNames[3]);
        EXPECT_TRUE(EndsWith(g_FileState.m_szPaletteFile, "mine.plt3k"));

        // The music: a file in the folder midi is kept as midi\name.
        PFileDlg_ScriptAnswer("Edit.mid", 0);
        Editor()->ChooseBgmFile();
        EXPECT_EQ("midi", LastChooser()->folder);
        EXPECT_STREQ("midi\\Edit.mid", g_StageHeader.m_szBgm);
        PFileDlg_ScriptAnswer(nullptr, 0);
        Editor()->ChooseBgmFile();
        EXPECT_STREQ("midi\\Edit.mid", g_StageHeader.m_szBgm);

        // The default palette: kept relative and written to the editor configuration.
        PFileDlg_ScriptAnswer("mine.plt3k", 0);
        EXPECT_EQ(1, Editor()->ChooseDefaultPalette());
        EXPECT_STREQ("user_data\\plt3\\mine.plt3k", g_EditConfig.m_szDefaultPalette);
        EditConfig config{};
        EXPECT_EQ(1, ReadEditConfig(&config, EDIT_CONFIG_FILE));
        EXPECT_STREQ("user_data\\plt3\\mine.plt3k", config.m_szDefaultPalette);
        // A new stage starts from it.
        Editor()->MakeNewStage();
        EXPECT_EQ(40, CheckedCellAt(g_PaletteCells, 3).m_Block.m_nGraphic);
        EXPECT_STREQ("", g_FileState.m_szStageFile);
        EXPECT_STREQ("", g_FileState.m_szPaletteFile);
    });
    s.Close();
    s.Run();
}

}  // namespace
