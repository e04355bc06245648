// The editor's tools and buttons on the live scene: the fill against the recursion it stands
// for, the right-drag rectangle, character placement in a full stage, the pen and action page
// buttons, the copy buffers, undo, the Ctrl pen, the switch marks and safe drawing of odd records.
#include "tests/editor/editor_driver.h"
#include "graphics/dd.h"
#include "shell/bitmap_list.h"
#include "shell/input.h"
#include "sound/wave_table.h"
#include "stage/records.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <vector>

using namespace editor_test;

namespace {

StageCell& Cell(int column, int row) { return CheckedCellAt(g_StageCells, CellIndex(&g_StageHeader, column, row)); }

// The mouse away from every area of the page, so the frames between the steps read no clicks.
Script& Park(Script& s) { return s.Move(636, 476).Wait(1); }

// A mouse state for a handler called directly: one press edge of the button.
void Press(unsigned button) {
    MouseState& m = g_PenBuffer.m_Mouse;
    m.m_bLeft = m.m_bLeftPush = button == PMOUSE_LEFT;
    m.m_bRight = m.m_bRightPush = button == PMOUSE_RIGHT;
    m.m_bLeftRelease = m.m_bRightRelease = 0;
}

void Resize(int width, int height) {
    ASSERT_EQ(1, SetStageWidth(&g_StageHeader, g_StageCells, width, &g_UndoCells));
    ASSERT_EQ(1, SetStageHeight(&g_StageHeader, g_StageCells, height, &g_UndoCells));
}

void ClearBlocks() {
    for (StageCell& c : g_StageCells) memset(&c.m_Block, 0, sizeof c.m_Block);
}

// The fill as the recursion it stands for, on the block graphics.
struct ReferenceFill {
    std::vector<int8_t> g;
    std::vector<uint8_t> visited;
    int w, h, sw, sh;
    int depth = 0, cut = 0;   // calls returned at the depth limit
    int8_t target = 0;
    int8_t stamp[STAMP_CELLS] = {};

    void From(int x, int y, int i, int j) {
        const size_t at = (size_t)y * w + x;
        if (visited[at] || g[at] != target) return;
        if (depth >= FILL_DEPTH_LIMIT) {
            ++cut;
            return;
        }
        g[at] = stamp[i + STAMP_MAX_W * j];
        visited[at] = 1;
        ++depth;
        if (x > 0) From(x - 1, y, i == 0 ? sw - 1 : i - 1, j);
        if (x < w - 1) From(x + 1, y, i == sw - 1 ? 0 : i + 1, j);
        if (y > 0) From(x, y - 1, i, j == 0 ? sh - 1 : j - 1);
        if (y < h - 1) From(x, y + 1, i, j == sh - 1 ? 0 : j + 1);
        --depth;
    }
};

std::vector<int8_t> Graphics() {
    std::vector<int8_t> out;
    for (int r = 0; r < g_StageHeader.m_nHeight; ++r)
        for (int c = 0; c < g_StageHeader.m_nWidth; ++c) out.push_back(Cell(c, r).m_Block.m_nGraphic);
    return out;
}

// Runs the fill tool at a stage cell with the view at the top-left corner of the stage.
void FillAt(int column, int row) {
    EditorScene* e = Editor();
    e->m_nViewX = column - 10 < 0 ? 0 : column - 10;
    e->m_nViewY = row - 7 < 0 ? 0 : row - 7;
    g_Cursor.m_nX = column - e->m_nViewX;
    g_Cursor.m_nY = row - e->m_nViewY;
    Press(PMOUSE_LEFT);
    e->ToolFill(&g_BackBuffer);
}

TEST(EditorTools, FillVisitsTheCellsTheRecursionWould) {
    StartInEditor();
    Script s;
    EnterPage(s, 0);
    Park(s).Do([] {
        Resize(256, 64);
        // Walls on a fixed pseudo-random sixteenth of the cells leave long winding paths, so the
        // depth limit cuts some of them and other paths reach those cells later.
        auto walls = [] {
            ClearBlocks();
            uint32_t seed = 12345;
            for (StageCell& c : g_StageCells) {
                seed = seed * 1103515245u + 12345u;
                if ((seed >> 16) % 16 == 0) c.m_Block.m_nGraphic = 9;
            }
        };
        struct Case { int sw, sh, column, row; };
        for (const Case& k : {Case{3, 2, 100, 30}, Case{1, 1, 3, 3}, Case{20, 15, 255, 63}}) {
            walls();
            g_PenBuffer.m_nStampW = k.sw;
            g_PenBuffer.m_nStampH = k.sh;
            ReferenceFill ref{Graphics(), std::vector<uint8_t>(256 * 64), 256, 64, k.sw, k.sh};
            for (int e = 0; e < STAMP_CELLS; ++e) {
                ref.stamp[e] = (int8_t)(20 + e % 40);
                memset(&g_PenBuffer.m_Blocks[e], 0, sizeof(BlockRecord));
                g_PenBuffer.m_Blocks[e].m_nGraphic = ref.stamp[e];
            }
            ref.target = Cell(k.column, k.row).m_Block.m_nGraphic;
            if (ref.target == 9) Cell(k.column, k.row).m_Block.m_nGraphic = ref.target = 0;
            ref.g[(size_t)k.row * 256 + k.column] = ref.target;
            ref.From(k.column, k.row, 0, 0);
            FillAt(k.column, k.row);
            EXPECT_TRUE(ref.g == Graphics()) << "stamp " << k.sw << "x" << k.sh;
            EXPECT_GT(ref.cut, 0) << "the case does not reach the depth limit";
            EXPECT_EQ(0, Editor()->m_nFillDepth);
            EXPECT_EQ(nullptr, Editor()->m_lpFillVisited);
        }
    });
    s.Close();
    s.Run();
}

TEST(EditorTools, FillStopsAtTheDepthLimitOfALongPath) {
    StartInEditor();
    Script s;
    EnterPage(s, 0);
    Park(s).Do([] {
        Resize(512, 30);
        // A path of 15 rows of 512 cells joined at alternate ends: more than 7000 cells in one line.
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < 512; ++c) {
                const bool open = r % 2 == 0 || (r % 4 == 1 ? c == 511 : c == 0);
                memset(&Cell(c, r).m_Block, 0, sizeof(BlockRecord));
                if (!open) Cell(c, r).m_Block.m_nGraphic = 9;
            }
        g_PenBuffer.m_nStampW = g_PenBuffer.m_nStampH = 1;
        memset(&g_PenBuffer.m_Blocks[0], 0, sizeof(BlockRecord));
        g_PenBuffer.m_Blocks[0].m_nGraphic = 3;
        FillAt(0, 0);
        // The path's cells in order: the first 5000 are filled (depths 0 to 4999), no other cell.
        std::vector<std::pair<int, int>> path;
        for (int r = 0; r < 30; r += 2) {
            for (int k = 0; k < 512; ++k) path.push_back({r % 4 == 0 ? k : 511 - k, r});
            if (r + 1 < 30) path.push_back({r % 4 == 0 ? 511 : 0, r + 1});
        }
        int filled = 0, wrong = 0;
        for (const StageCell& c : g_StageCells) filled += c.m_Block.m_nGraphic == 3;
        for (size_t p = 0; p < path.size(); ++p)
            wrong += (Cell(path[p].first, path[p].second).m_Block.m_nGraphic == 3) != (p < (size_t)FILL_DEPTH_LIMIT);
        EXPECT_EQ(FILL_DEPTH_LIMIT, filled);
        EXPECT_EQ(0, wrong);
    });
    s.Close();
    s.Run();
}

// The right-drag's rectangle: at most 20 columns, the ones nearest the anchor towards the
// cursor; without an anchor nothing is copied.
TEST(EditorTools, RightDragTakesTheCellsNearestTheAnchor) {
    StartInEditor();
    Script s;
    EnterPage(s, 0);
    Park(s).Do([] {
        Resize(64, 15);
        for (int c = 0; c < 64; ++c) {
            memset(&Cell(c, 5).m_Block, 0, sizeof(BlockRecord));
            Cell(c, 5).m_Block.m_nGraphic = (int8_t)(c + 1);
        }
        struct Case { int anchorX, viewX, cursorX, width, firstColumn; };
        const Case cases[] = {
            {5, 30, 10, 20, 5},     // anchor 5, cursor on stage column 40
            {40, 0, 5, 20, 21},     // anchor 40, cursor on stage column 5
            {12, 10, 5, 4, 12},     // a short drag to the right
            {12, 10, 0, 3, 10},     // a short drag to the left
        };
        for (const Case& k : cases) {
            for (BlockRecord& b : g_PenBuffer.m_Blocks) b.m_nGraphic = -1;
            Editor()->m_nViewX = k.viewX;
            Editor()->m_nViewY = 0;
            g_Cursor.m_nX = k.cursorX;
            g_Cursor.m_nY = 5;
            g_PenBuffer.m_nAnchorX = k.anchorX;
            g_PenBuffer.m_nAnchorY = 5;
            Editor()->CopyDragRect();
            EXPECT_EQ(k.width, g_PenBuffer.m_nStampW) << "anchor " << k.anchorX;
            EXPECT_EQ(1, g_PenBuffer.m_nStampH);
            for (int i = 0; i < k.width; ++i) EXPECT_EQ(k.firstColumn + i + 1, g_PenBuffer.m_Blocks[i].m_nGraphic);
            EXPECT_EQ(-1, g_PenBuffer.m_Blocks[k.width].m_nGraphic) << "outside the rectangle the stamp is kept";
        }
        g_PenBuffer.m_nAnchorX = -1;
        g_PenBuffer.m_nStampW = 7;
        Editor()->CopyDragRect();
        EXPECT_EQ(7, g_PenBuffer.m_nStampW);
    });
    s.Close();
    s.Run();
}

// Every cell of the stage holds a character: a character placed on the player still leaves
// exactly one player, in cell 0, or in cell 1 when the player stood in cell 0.
TEST(EditorTools, PlayerIsNeverLostInAFullStage) {
    StartInEditor();
    Script s;
    EnterPage(s, 1);
    Park(s).Do([] {
        struct Case { int playerCell, target, expectedPlayer; };
        for (const Case& k : {Case{0, 0, 1}, Case{37, 37, 0}, Case{37, 5, 37}}) {
            const CharacterRecord other = Editor()->GetPenCharacter(5);
            for (StageCell& c : g_StageCells) c.m_Character = other;
            g_StageCells[(size_t)k.playerCell].m_Character = Editor()->GetPenCharacter(1);
            const int x = k.target % g_StageHeader.m_nWidth, y = k.target / g_StageHeader.m_nWidth;
            Editor()->PlaceCharacter(x, y, other);
            EXPECT_EQ(1, CountPlayers()) << "player in " << k.playerCell;
            EXPECT_EQ(CHARKIND_PLAYER, g_StageCells[(size_t)k.expectedPlayer].m_Character.m_nKind);
        }
        // Placing the player removes the one already there.
        Editor()->PlaceCharacter(9, 9, Editor()->GetPenCharacter(1));
        EXPECT_EQ(1, CountPlayers());
        EXPECT_EQ(CHARKIND_PLAYER, Cell(9, 9).m_Character.m_nKind);
    });
    s.Close();
    s.Run();
}

TEST(EditorTools, EditedPenAndActionPageButtonsWrapFromTheEnds) {
    StartInEditor();
    Script s;
    EnterPage(s, 1);
    Park(s).Do([] {
        EditorScene* e = Editor();
        e->m_nSubMode = EDITMODE_PENPARAM;
        struct Case { int from; bool up; unsigned button; int to; };
        const Case cases[] = {
            {5, false, PMOUSE_RIGHT, 1}, {1, false, PMOUSE_RIGHT, 64}, {60, true, PMOUSE_RIGHT, 64},
            {64, true, PMOUSE_RIGHT, 1}, {64, true, PMOUSE_LEFT, 1},   {30, false, PMOUSE_LEFT, 29},
        };
        for (const Case& k : cases) {
            e->m_nEditPen = k.from;
            Press(k.button);
            if (k.up) e->ButtonEditPenUp(&g_BackBuffer);
            else e->ButtonEditPenDown(&g_BackBuffer);
            EXPECT_EQ(k.to, e->m_nEditPen) << "from " << k.from;
            EXPECT_EQ(&CheckedCellAt(g_PaletteCells, k.to).m_Character, e->m_lpEditCharacter);
        }
        e->m_nActionPage = 0;
        Press(PMOUSE_LEFT);
        e->ButtonActionPageDown(&g_BackBuffer);
        EXPECT_EQ(12, e->m_nActionPage);
        EXPECT_EQ(11, e->m_nActionSlot);
        e->ButtonActionPageUp(&g_BackBuffer);
        EXPECT_EQ(0, e->m_nActionPage);
        e->m_nActionPage = 0;
        e->m_nSubMode = EDITMODE_PLACE;
    });
    s.Close();
    s.Run();
}

// Buffer A pastes only onto a record of the kind it came from: a player's head onto the
// player, an item's action slot onto the player's slots and onto items.
TEST(EditorTools, CopyBufferAPastesOnlyOntoItsKind) {
    StartInEditor();
    PTest_SetNotes(1);
    Script s;
    EnterPage(s, 1);
    Park(s).Do([] {
        EditorScene* e = Editor();
        CharacterRecord player = e->GetPenCharacter(1), other = e->GetPenCharacter(5);
        ItemRecord item{};
        e->m_nSubMode = EDITMODE_CELLPARAM;
        auto press = [&](void (EditorScene::*button)(SD*)) {
            Press(PMOUSE_LEFT);
            (e->*button)(&g_BackBuffer);
            return Sounds().back();
        };
        // The player's head onto another character: refused.
        e->m_lpEditCharacter = &player;
        e->m_nActionPage = 0;
        press(&EditorScene::ButtonCopyA);
        e->m_lpEditCharacter = &other;
        const CharacterRecord before = other;
        EXPECT_EQ(SE_ERROR, press(&EditorScene::ButtonPasteA));
        EXPECT_EQ(0, memcmp(&before, &other, sizeof other));
        // An item's slot 3: onto the player's slot and another item's slot, not onto another character.
        item.m_Actions[2].m_nKind = ACTION_SHOT;
        item.m_Actions[2].m_nSpeed = 7;
        e->m_nState = EDITSTATE_ITEMPAGE;
        e->m_lpEditItem = &item;
        e->m_nActionPage = 3;
        e->m_nActionSlot = 2;
        press(&EditorScene::ButtonCopyA);
        ItemRecord target{};
        e->m_lpEditItem = &target;
        EXPECT_EQ(SE_DECIDE, press(&EditorScene::ButtonPasteA));
        EXPECT_EQ(7, target.m_Actions[2].m_nSpeed);
        e->m_nState = EDITSTATE_CHARPAGE;
        e->m_lpEditCharacter = &other;
        EXPECT_EQ(SE_ERROR, press(&EditorScene::ButtonPasteA));
        e->m_lpEditCharacter = &player;
        EXPECT_EQ(SE_DECIDE, press(&EditorScene::ButtonPasteA));
        EXPECT_EQ(7, player.m_Actions[2].m_nSpeed);
        e->m_lpEditCharacter = nullptr;
        e->m_lpEditItem = nullptr;
        e->m_nSubMode = EDITMODE_PLACE;
        e->m_nActionPage = 0;
    });
    s.Close();
    s.Run();
}

// The pen with Ctrl held writes all three layers even on the item page; the undo of it works
// once, and a second undo is refused with the error sound.
TEST(EditorTools, CtrlPenWritesEveryLayerAndUndoWorksOnce) {
    StartInEditor();
    PTest_SetNotes(1);
    Script s;
    EnterPage(s, 2);
    s.Do([] {
         g_PenBuffer.m_Blocks[0] = Editor()->GetPenBlock(4);
         g_PenBuffer.m_Characters[0] = Editor()->GetPenCharacter(5);
         CopyItemRecord(&g_PenBuffer.m_Items[0], &CheckedCellAt(g_PaletteCells, 6).m_Item);
     })
        .KeyDown(VK_CONTROL)
        .Click(ViewX(6), ViewY(6))
        .KeyUp(VK_CONTROL)
        .Do([] {
            const StageCell& c = Cell(6, 6);
            EXPECT_EQ(CheckedCellAt(g_PaletteCells, 4).m_Block.m_nGraphic, c.m_Block.m_nGraphic);
            EXPECT_EQ(CheckedCellAt(g_PaletteCells, 5).m_Character.m_nGraphic, c.m_Character.m_nGraphic);
            EXPECT_EQ(CheckedCellAt(g_PaletteCells, 6).m_Item.m_nGraphic, c.m_Item.m_nGraphic);
            EXPECT_EQ(3, Editor()->m_nUndoPage);
        })
        .Tap(ButtonX(BTN_UNDO), ButtonY(BTN_UNDO))
        .Do([] {
            EXPECT_EQ(0, Cell(6, 6).m_Block.m_nGraphic);
            EXPECT_EQ(0, Cell(6, 6).m_Item.m_nGraphic);
            EXPECT_EQ(SE_DECIDE, Sounds().back());
        })
        .Tap(ButtonX(BTN_UNDO), ButtonY(BTN_UNDO))
        .Do([] { EXPECT_EQ(SE_ERROR, Sounds().back()); })
        // A right click on pen 0 opens nothing.
        .Tap(PenX(0), PenY(0), PMOUSE_RIGHT)
        .Do([] {
            EXPECT_EQ(SE_ERROR, Sounds().back());
            EXPECT_EQ(EDITMODE_PLACE, Editor()->m_nSubMode);
        })
        .Close();
    s.Run();
}

// A click whose press and release both come before the next frame (a touchpad tap) still
// stamps the pen, once, with its undo snapshot.
TEST(EditorTools, PenStampsOnAClickShorterThanAFrame) {
    StartInEditor();
    Script s;
    EnterPage(s, 0);
    s.Do([] { g_PenBuffer.m_Blocks[0] = Editor()->GetPenBlock(4); })
        .Move(ViewX(6), ViewY(6))
        .Wait(1)
        .Do([] {
            PMouseTest_Button(PMOUSE_LEFT, 1);
            PMouseTest_Button(PMOUSE_LEFT, 0);
        })
        .Wait(2)
        .Do([] {
            EXPECT_EQ(CheckedCellAt(g_PaletteCells, 4).m_Block.m_nGraphic, Cell(6, 6).m_Block.m_nGraphic);
            EXPECT_EQ(1, Editor()->m_nUndoPage);
        })
        .Tap(ButtonX(BTN_UNDO), ButtonY(BTN_UNDO))
        .Do([] { EXPECT_EQ(0, Cell(6, 6).m_Block.m_nGraphic); })
        .Close();
    s.Run();
}

// The strip's marks follow every change of the grid: placing, stamping over, undo.
TEST(EditorTools, SwitchMarksFollowTheGrid) {
    StartInEditor();
    Script s;
    EnterPage(s, 2);
    auto item = [](int op, int flag) {
        ItemRecord& it = g_PenBuffer.m_Items[0];
        FreeItemMessage(&it);
        it = ItemRecord{};
        it.m_nGraphic = 3;
        it.m_nFlagOp = (int8_t)op;
        it.m_nFlag = (int8_t)flag;
    };
    auto sameAsRecount = [] {
        const SwitchMarks kept = Editor()->m_SwitchMarks;
        Editor()->RecountSwitchMarks();
        EXPECT_EQ(0, memcmp(&kept, &Editor()->m_SwitchMarks, sizeof kept));
    };
    s.Do([&] { item(1, 1); })
        .Click(ViewX(2), ViewY(2))
        .Do([&] { item(2, 32); })
        .Click(ViewX(3), ViewY(2))
        .Do([&] { item(3, 5); })   // an operation that turns nothing on
        .Click(ViewX(4), ViewY(2))
        .Do([&] {
            const SwitchMarks& m = Editor()->m_SwitchMarks;
            EXPECT_EQ(1, m.m_anFlag[0]);
            EXPECT_EQ(1, m.m_anFlag[31]);
            EXPECT_EQ(0, m.m_anFlag[4]);
            sameAsRecount();
        })
        // Stamping over the first item takes its mark away.
        .Do([&] { item(0, 0); })
        .Click(ViewX(2), ViewY(2))
        .Do([&] {
            EXPECT_EQ(0, Editor()->m_SwitchMarks.m_anFlag[0]);
            sameAsRecount();
        })
        .Tap(ButtonX(BTN_UNDO), ButtonY(BTN_UNDO))
        .Do([&] {
            EXPECT_EQ(1, Editor()->m_SwitchMarks.m_anFlag[0]);
            // Character groups: 6 and 66 share the second row's first entry, 5 and 126 mark nothing.
            StageCell c{};
            for (int g : {6, 66, 5, 126, 125}) {
                c.m_Character.m_nGroup = (int8_t)g;
                Editor()->CountSwitchMarks(c, 1);
            }
            EXPECT_EQ(2, Editor()->m_SwitchMarks.m_anGroup[0]);
            EXPECT_EQ(1, Editor()->m_SwitchMarks.m_anGroup[19]);
            Editor()->RecountSwitchMarks();
        })
        .Close();
    s.Run();
}

// Record bytes outside their ranges (graphic numbers, facing) and a background picture that
// is missing are drawn as nothing instead of reading outside the tables and sheets.
TEST(EditorTools, OddRecordsAndAMissingBackgroundDrawSafely) {
    StartInEditor();
    Script s;
    EnterPage(s, 0);
    Park(s).Do([] {
             Cell(3, 3).m_Block.m_nGraphic = 100;
             Cell(4, 3).m_Block.m_nGraphic = -3;
             Cell(5, 3).m_Character.m_nGraphic = 60;
             Cell(5, 3).m_Character.m_bFlip = 7;
             Cell(6, 3).m_Character.m_nGraphic = -1;
             Cell(7, 3).m_Item.m_nGraphic = -2;
             // The panel of the block with graphic 100 shows no name.
             g_Cursor.m_nX = 3;
             g_Cursor.m_nY = 3;
             Editor()->Pen_Parameter_In();
             EXPECT_EQ(EDITMODE_CELLPARAM, Editor()->m_nSubMode);
             DDReleaseSurface(&g_SD[BMP_BACKGROUND]);
             g_SD[BMP_BACKGROUND].nWidth = g_SD[BMP_BACKGROUND].nHeight = 0;
         })
        .Wait(3)
        .Do([] {
            Editor()->m_nState = EDITSTATE_CHARPAGE;
            g_Cursor.m_nX = 5;
            Editor()->Pen_Parameter_In();
        })
        .Wait(3)
        .Close();
    s.Run();
}

// Leaving the editor for the mode menu (not for a test play) leaves no stage behind.
TEST(EditorTools, BackToTheModeMenuReleasesTheStage) {
    StartInEditor();
    Script s;
    s.WaitState(EDITSTATE_MENU)
        .Key(VK_UP)
        .Key('Z')
        .WaitState(EDITSTATE_BACK)
        .Key(VK_UP)
        .Key('Z')
        .Then([] { return g_SceneManager.m_lpModeMenu != nullptr; })
        .Do([] {
            EXPECT_EQ(nullptr, Editor());
            EXPECT_EQ(0, g_StageHeader.m_nWidth);
            EXPECT_EQ(0, g_StageHeader.m_nHeight);
            EXPECT_TRUE(g_StageCells.empty());
            EXPECT_TRUE(g_UndoCells.empty());
        })
        .Close();
    s.Run();
}

// Scrolling by keys: one cell, or a page with Ctrl, never past the stage's edges.
TEST(EditorTools, KeysScrollTheViewWithinTheStage) {
    StartInEditor();
    Script s;
    EnterPage(s, 0);
    s.Do([] { Resize(64, 40); });
    struct Case { bool ctrl; int key; int viewX, viewY; };
    const Case cases[] = {
        {true, VK_RIGHT, 20, 0}, {true, VK_RIGHT, 40, 0}, {true, VK_RIGHT, 44, 0}, {false, VK_RIGHT, 44, 0},
        {true, VK_DOWN, 44, 15}, {true, VK_DOWN, 44, 25}, {false, VK_DOWN, 44, 25}, {false, VK_LEFT, 43, 25},
        {true, VK_UP, 43, 10},   {true, VK_LEFT, 23, 10},  {false, VK_UP, 23, 9},
    };
    for (const Case& k : cases) {
        if (k.ctrl) s.KeyDown(VK_CONTROL);
        s.Key(k.key);
        if (k.ctrl) s.KeyUp(VK_CONTROL);
        s.Do([k] {
            EXPECT_EQ(k.viewX, Editor()->m_nViewX) << "key " << k.key;
            EXPECT_EQ(k.viewY, Editor()->m_nViewY) << "key " << k.key;
        });
    }
    s.Close();
    s.Run();
}

}  // namespace
