// Grid operations: the new stage, resizing, the hit-check physics, the player's start and the
// default palette.
#include "stage_fixture.h"
#include "platform/p_dialog.h"
#include "platform/p_test.h"
#include <cstring>

using namespace stagetest;

TEST(Grid, NewStageHasDefaultHeaderBorderAndPlayer) {
    NewDefaultStage();
    const StageHeader& h = g_StageHeader;
    EXPECT_EQ(h.m_nWidth, 32);
    EXPECT_EQ(h.m_nPixelWidth, 1024);
    // The shift is the base 2 logarithm of the width: 1 << 5 = 32.
    EXPECT_EQ(h.m_nWidthShift, 5);
    EXPECT_EQ(h.m_nHeight, 15);
    EXPECT_EQ(h.m_nPixelHeight, 480);
    EXPECT_EQ(h.m_nTime, TIME_UNLIMITED);
    EXPECT_EQ(h.m_nFrameRate, 60);
    EXPECT_EQ(h.m_nHitCheckLevel, 10);
    EXPECT_DOUBLE_EQ(h.m_dblGravity, 0.4);
    EXPECT_EQ(h.m_nScrollMinX, -1);
    EXPECT_EQ(h.m_nScrollMaxY, -1);
    // 32 * 15 cells, with an undo grid of the same size. The assertion stops the test here because
    // the checks below index into the grid.
    ASSERT_EQ(g_StageCells.size(), 480u);
    ASSERT_EQ(g_UndoCells.size(), 480u);

    int column, row;
    FindPlayerStart(&h, g_StageCells, &column, &row);
    // Column 1, row 13 is the inner bottom left corner: right of the wall in column 0 and on top
    // of the floor in row 14.
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 13);
    EXPECT_EQ(Cell(1, 13).m_Character.m_bFlip, 1);
    EXPECT_EQ(Cell(1, 13).m_Character.m_nGraphic, 1);
    // The border is made of pen 1's block, compared as a whole 16-byte record rather than by its
    // graphic alone. The floor and both side walls are checked.
    const BlockRecord& border = g_PaletteCells[1].m_Block;
    for (int c = 0; c < 32; ++c) EXPECT_EQ(memcmp(&Cell(c, 14).m_Block, &border, 16), 0) << c;
    for (int r = 0; r < 15; ++r) {
        EXPECT_EQ(memcmp(&Cell(0, r).m_Block, &border, 16), 0) << r;
        EXPECT_EQ(memcmp(&Cell(31, r).m_Block, &border, 16), 0) << r;
    }
    EXPECT_EQ(Cell(5, 5).m_Block.m_nGraphic, 0);
}

TEST(Grid, HitCheckLevelDerivesThePhysics) {
    // Up to level 10 the level is the number of steps and the limit grows by 6 per level, so a
    // step never exceeds 6. In the cases above 10 the steps are the level minus 10 and the limit
    // stays 60: level 15 has 5 steps of at most 60 / 5 = 12.
    struct Case { int level, steps; double limit, stepLimit; } cases[] = {
        {1, 1, 6.0, 6.0}, {5, 5, 30.0, 6.0}, {10, 10, 60.0, 6.0}, {11, 1, 60.0, 60.0}, {15, 5, 60.0, 12.0},
    };
    for (const Case& c : cases) {
        StageHeader h{};
        // Gravity has to be set before the call, since the gravity per step is derived from it.
        h.m_dblGravity = 0.4;
        SetHitCheckLevel(&h, c.level);
        EXPECT_EQ(h.m_nSteps, c.steps) << c.level;
        EXPECT_DOUBLE_EQ(h.m_dblSteps2, (double)c.steps * c.steps);
        EXPECT_DOUBLE_EQ(h.m_dblSpeedLimit, c.limit) << c.level;
        EXPECT_DOUBLE_EQ(h.m_dblStepSpeedLimit, c.stepLimit) << c.level;
        // Gravity is an acceleration, so splitting a frame into steps divides it by the square of
        // their number: at 5 steps 0.4 becomes 0.016.
        EXPECT_DOUBLE_EQ(h.m_dblStepGravity, 0.4 / (c.steps * c.steps)) << c.level;
        EXPECT_EQ(h.m_nSteps6, 6 * c.steps);
        EXPECT_EQ(h.m_nSteps30, 30 * c.steps);
    }
}

// These two replace the memory query, so whether a resize is granted does not depend on the
// machine running the test.
static unsigned PlentyOfMemory() { return 0xFFFFFFFFu; }
static unsigned NoMemory() { return 0; }

TEST(Grid, WideningKeepsCellsAndNarrowingMovesThePlayerInside) {
    NewDefaultStage();
    SetStageMemoryProbe(PlentyOfMemory);
    // A marker whose column and row must survive both the widening and the narrowing, although the
    // length of a row changes each time.
    Cell(7, 3).m_Block.m_nGraphic = 9;
    ASSERT_TRUE(SetStageWidth(&g_StageHeader, g_StageCells, 64, &g_UndoCells));
    EXPECT_EQ(g_StageHeader.m_nWidthShift, 6);
    EXPECT_EQ(g_StageHeader.m_nPixelWidth, 2048);
    ASSERT_EQ(g_StageCells.size(), 64u * 15);
    EXPECT_EQ(g_UndoCells.size(), 64u * 15);
    EXPECT_EQ(Cell(7, 3).m_Block.m_nGraphic, 9);
    EXPECT_EQ(Cell(1, 13).m_Character.m_nKind, CHARKIND_PLAYER);
    for (int r = 0; r < 15; ++r)
        for (int c = 32; c < 64; ++c) ASSERT_EQ(Cell(c, r).m_Block.m_nGraphic, 0) << c << "," << r;

    // The player at column 40 and items with texts beyond column 31.
    size_t before = GetMessageCount();
    // The original player is removed so that the one player left stands in a column that the
    // narrowing cuts off.
    memset(&Cell(1, 13).m_Character, 0, sizeof(CharacterRecord));
    Cell(40, 5).m_Character.m_nKind = CHARKIND_PLAYER;
    // Graphic 7 differs from the default player's 1, which lets the check after the narrowing tell
    // a fresh player from a moved one.
    Cell(40, 5).m_Character.m_nGraphic = 7;
    SetItemMessage(&Cell(33, 2).m_Item, "gone");
    SetItemMessage(&Cell(63, 14).m_Item, "gone too");
    SetItemMessage(&Cell(3, 2).m_Item, "kept");
    g_StageHeader.m_nScrollMaxX = 40;
    ASSERT_TRUE(SetStageWidth(&g_StageHeader, g_StageCells, 32, &g_UndoCells));
    EXPECT_EQ(g_StageCells.size(), 32u * 15);
    // Three texts were added and two stood in the columns cut off, so one remains. A higher count
    // would mean that the resize leaks the texts of dropped cells.
    EXPECT_EQ(GetMessageCount(), before + 1);
    EXPECT_STREQ(GetItemMessage(&Cell(3, 2).m_Item), "kept");
    // With its player cut off, the stage gets a default one in the top left cell; graphic 1 shows
    // that the record from column 40 was not carried over.
    EXPECT_EQ(g_StageCells[0].m_Character.m_nKind, CHARKIND_PLAYER);
    EXPECT_EQ(g_StageCells[0].m_Character.m_nGraphic, 1);
    EXPECT_EQ(Cell(7, 3).m_Block.m_nGraphic, 9);
    // The limit of 40 lies outside the new width and is pulled back to 12, which is 20 less than
    // the 32 columns. The -1 on the other side is left as it is.
    EXPECT_EQ(g_StageHeader.m_nScrollMaxX, 12);
    EXPECT_EQ(g_StageHeader.m_nScrollMinX, -1);
}

TEST(Grid, HeightChangesKeepRowsAndARefusedResizeChangesNothing) {
    NewDefaultStage();
    SetStageMemoryProbe(PlentyOfMemory);
    Cell(4, 10).m_Block.m_nGraphic = 5;
    ASSERT_TRUE(SetStageHeight(&g_StageHeader, g_StageCells, 40, &g_UndoCells));
    EXPECT_EQ(g_StageCells.size(), 32u * 40);
    EXPECT_EQ(g_StageHeader.m_nPixelHeight, 40 * 32);
    EXPECT_EQ(Cell(4, 10).m_Block.m_nGraphic, 5);
    EXPECT_EQ(Cell(4, 39).m_Block.m_nGraphic, 0);
    // A limit of 20 cannot hold in a stage of 15 rows, and shrinking must bring it back to 0.
    g_StageHeader.m_nScrollMinY = 20;
    ASSERT_TRUE(SetStageHeight(&g_StageHeader, g_StageCells, 15, &g_UndoCells));
    EXPECT_EQ(g_StageHeader.m_nScrollMinY, 0);
    EXPECT_EQ(Cell(4, 10).m_Block.m_nGraphic, 5);

    SetStageMemoryProbe(NoMemory);
    // The header is compared as a whole afterwards, so a refused resize may not have set even one
    // field before giving up.
    StageHeader saved = g_StageHeader;
    EXPECT_FALSE(SetStageWidth(&g_StageHeader, g_StageCells, 128, &g_UndoCells));
    EXPECT_FALSE(SetStageHeight(&g_StageHeader, g_StageCells, 100, &g_UndoCells));
    EXPECT_EQ(memcmp(&saved, &g_StageHeader, sizeof saved), 0);
    EXPECT_EQ(g_StageCells.size(), 32u * 15);
    // The assertion guards the access to record 0 below.
    ASSERT_GE(PDlg_RecordCount(), 1);
    EXPECT_EQ(PDlg_Record(0)->text, "メモリ不足により、サイズの変更に失敗しました！");
}

TEST(Grid, MemoryCheckFollowsTheCellCounts) {
    StageHeader h{};
    h.m_nWidth = 32;
    h.m_nHeight = 15;
    StageCells grid;
    // The probe reports exactly what 64 by 15 should need: 1616 * (960 - 480) + 1212 * 960 =
    // 1939200. The 480 comes from the header, since the grid passed in is empty.
    SetStageMemoryProbe([]() -> unsigned { return 1616u * (64 * 15 - 480) + 1212u * 64 * 15; });
    // A need equal to the available memory still passes.
    EXPECT_TRUE(CheckMemoryForResize(&h, grid, 64, 15, nullptr, true));
    // One more row makes 1024 cells and a need of 1616 * 544 + 1212 * 1024 = 2120192, more than
    // the probe reports.
    EXPECT_FALSE(CheckMemoryForResize(&h, grid, 64, 16, nullptr, true));
    // 240 cells give 1616 * (240 - 480) + 1212 * 240 = -96960. The comparison has to be signed, as
    // an unsigned one would turn this into a huge need.
    EXPECT_TRUE(CheckMemoryForResize(&h, grid, 16, 15, nullptr, true));   // a negative need passes
    // The 261664 added cells at 1616 each already exceed the probe's figure many times over.
    EXPECT_FALSE(CheckMemoryForResize(&h, grid, 512, 512, nullptr, false));
}

TEST(Grid, PlayerStartIsTheLeftmostOfTheLowestRow) {
    NewDefaultStage();
    EXPECT_TRUE(SetStageHeight(&g_StageHeader, g_StageCells, 15, nullptr));
    ClearStage(&g_StageHeader, g_StageCells);
    // Whatever ClearStage leaves in the first cell, no character remains there for the first
    // search.
    memset(&g_StageCells[0].m_Character, 0, sizeof(CharacterRecord));
    // Starting from -1 shows that both results are written even when there is no player to find;
    // they are then 0, 0.
    int column = -1, row = -1;
    FindPlayerStart(&g_StageHeader, g_StageCells, &column, &row);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
    // Rows count downwards, so the lowest row is the largest number. Row 7 beats row 3, and of the
    // two players in row 7 column 2 beats column 9.
    for (auto [c, r] : {std::pair{5, 3}, {9, 7}, {2, 7}}) Cell(c, r).m_Character.m_nKind = CHARKIND_PLAYER;
    FindPlayerStart(&g_StageHeader, g_StageCells, &column, &row);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(row, 7);
}

TEST(Grid, DefaultPaletteAndParameterDefaults) {
    harness::EnterGameDir(false);
    BuildDefaultPalette(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames);
    ASSERT_EQ(g_PaletteCells.size(), (size_t)PEN_COUNT);
    const StageCell& empty = g_PaletteCells[0];
    StageCell zero{};
    // Pen 0 is the empty cell and must be zero in each byte, not just in its graphics.
    EXPECT_EQ(memcmp(&empty, &zero, sizeof zero), 0);
    for (int p : {1, 2, 50, 51, 64}) {
        // Pens up to 50 show the graphic of their own number; the later ones share graphic 51, so
        // pen 64 has 51 as well.
        int g = p < 51 ? p : 51;
        EXPECT_EQ(g_PaletteCells[p].m_Block.m_nGraphic, g);
        EXPECT_EQ(g_PaletteCells[p].m_Character.m_nGraphic, g);
        EXPECT_EQ(g_PaletteCells[p].m_Item.m_nGraphic, g);
    }
    const StageCell& player = g_PaletteCells[1];
    const StageCell& other = g_PaletteCells[2];
    EXPECT_EQ(player.m_Character.m_nKind, CHARKIND_PLAYER);
    EXPECT_EQ(player.m_Character.m_nTeam, 1);
    EXPECT_EQ(player.m_Character.m_nSpeed, 4);
    EXPECT_EQ(player.m_Character.m_nMaxSpeed, 0);   // not applicable while the inertia is 0
    EXPECT_EQ(other.m_Character.m_nKind, CHARKIND_OTHER);
    EXPECT_EQ(other.m_Character.m_nTeam, 2);
    EXPECT_EQ(other.m_Character.m_nDamage, 4);
    EXPECT_EQ(other.m_Character.m_nMoveRange, 0);   // not applicable for a stationary character
    EXPECT_EQ(other.m_Block.m_nHitType, BLOCKHIT_SOLID);
    EXPECT_EQ(other.m_Block.m_nPassTeam, -1);
    EXPECT_EQ(other.m_Item.m_nStageClear, -1);
    EXPECT_EQ(other.m_Item.m_nSize, PARAM_KEEP);
    EXPECT_EQ(other.m_Item.m_nScrollSpeedY, PARAM_KEEP);
    // The key of an untouched slot depends on its owner: 0 for the player and for items, -1 for
    // other characters.
    for (int s = 0; s < SLOT_COUNT; ++s) {
        EXPECT_EQ(player.m_Character.m_Actions[s].m_nKey, 0);
        EXPECT_EQ(other.m_Character.m_Actions[s].m_nKey, -1);
        EXPECT_EQ(other.m_Item.m_Actions[s].m_nKey, 0);
        EXPECT_FALSE(IsSlotUsed(other.m_Character.m_Actions[s]));
    }
}

namespace {

// The defaults as the whole descriptions give them, row by row in the panel's order: what a
// filled cell must hold whatever it held before.
void FillByDescriptions(StageCell* cell, bool onlyPresent) {
    ParamDesc d;
    // The description is asked for with the cell as filled so far, so a default stored by an
    // earlier row can change what a later row gets. The rows must therefore run in order.
    auto rows = [&](int count, int page, auto access) {
        for (int row = 0; row < count; ++row) {
            // The text row is left out because its value is a message, not a number that can be
            // stored in a field.
            if (page == EDITSTATE_ITEMPAGE && row == ITEM_MESSAGE_ROW) continue;
            GetParamDesc(&d, row, 0, page, &cell->m_Block, &cell->m_Character, &cell->m_Item, nullptr);
            void* field = nullptr;
            int type = access(&field, row);
            // A row without a field of its own leaves the pointer null and is passed over.
            if (field) StoreParameterValue(field, d.m_nDefault, type);
        }
    };
    auto slots = [&](ActionEntry* a, int page, const CharacterRecord* character) {
        for (int s = 0; s < SLOT_COUNT; ++s, ++a) {
            // The kind is cleared first so that the slot's old kind cannot influence the
            // descriptions of the first rows.
            a->m_nKind = 0;
            // Kind and key come before the rest because the other rows' defaults may depend on
            // them; then rows 0 to 22 follow in order.
            for (int row : {(int)ACTION_KIND_ROW, (int)ACTION_KEY_ROW, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                            15, 16, 17, 18, 19, 20, 21, 22}) {
                // Item slots have no owning character and pass null here.
                GetParamDesc(&d, row, 1, page, nullptr, character, nullptr, a);
                void* field;
                int type = GetActionParameter(&field, a, row);
                StoreParameterValue(field, d.m_nDefault, type);
            }
        }
    };
    rows(BLOCK_PARAM_ROWS, EDITSTATE_BLOCKPAGE, [&](void** f, int r) { return GetBlockParameter(f, &cell->m_Block, r); });
    // With onlyPresent set, an absent character or item keeps its old bytes, whereas the block is
    // filled in either case.
    if (!onlyPresent || HasCharacter(*cell)) {
        rows(CHARACTER_PARAM_ROWS, EDITSTATE_CHARPAGE,
             [&](void** f, int r) { return GetCharacterParameter(f, &cell->m_Character, r); });
        slots(cell->m_Character.m_Actions, EDITSTATE_CHARPAGE, &cell->m_Character);
    }
    if (!onlyPresent || HasItem(*cell)) {
        rows(ITEM_PARAM_ROWS, EDITSTATE_ITEMPAGE, [&](void** f, int r) { return GetItemParameter(f, &cell->m_Item, r); });
        slots(cell->m_Item.m_Actions, EDITSTATE_ITEMPAGE, nullptr);
    }
}

}  // namespace

TEST(Grid, FilledDefaultsMatchTheDescriptionsOverAnyEarlierCell) {
    // Earlier cells of random bytes whose selector fields (block action, character kind,
    // movement pattern, inertia, slot kind, key, formation) mostly hold values that choose a
    // variant, with each part present or not.
    uint64_t seed = 0x5EED;
    // A linear congruential generator with a fixed seed, so a failing cell number means the same
    // cell in each run. The upper 31 bits are returned because the low bits of such a generator
    // repeat quickly.
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (uint32_t)(seed >> 33);
    };
    // Both ends are included: small(-1, 7) takes a remainder of 0 to 8 and yields -1 to 7.
    auto small = [&](int lo, int hi) { return (int8_t)(lo + (int)(next() % (uint32_t)(hi - lo + 1))); };
    for (int n = 0; n < 3000; ++n) {
        StageCell before;
        for (size_t i = 0; i < sizeof before; ++i) ((uint8_t*)&before)[i] = (uint8_t)next();
        // A random handle could be taken for an existing text, so the item starts without one.
        before.m_Item.m_hMessage = 0;
        // About one cell in four keeps its random selectors, which are then mostly values that
        // name no variant.
        if (next() % 4) {
            before.m_Block.m_nAction = small(-1, 7);
            before.m_Character.m_nKind = small(-1, 3);
            before.m_Character.m_nMovePattern = small(-1, 12);
            before.m_Character.m_nInertia = small(-1, 3);
            for (ActionEntry* a : {before.m_Character.m_Actions, before.m_Item.m_Actions})
                for (int s = 0; s < SLOT_COUNT; ++s) {
                    a[s].m_nKind = small(-1, ACTION_KIND_COUNT);
                    a[s].m_nKey = small(-3, 9);
                    a[s].m_nFormation = small(-1, 6);
                }
        }
        // The divisors 3, 5 and 7 and the 2 of onlyPresent have no common factor, so each
        // combination of them comes up within 210 cells.
        if (n % 3 == 0) before.m_Character.m_nGraphic = 0;
        if (n % 5 == 0) before.m_Item.m_nGraphic = 0;
        if (n % 7 == 0) memset(&before.m_Block, 0, sizeof before.m_Block);
        const bool onlyPresent = n % 2;
        StageCell filled, expected;
        // Copied with memcpy because a plain struct copy need not keep padding bytes, and the
        // comparison below covers them.
        memcpy((void*)&filled, &before, sizeof before);
        memcpy((void*)&expected, &before, sizeof before);
        FillCellDefaults(&filled, onlyPresent);
        FillByDescriptions(&expected, onlyPresent);
        ASSERT_EQ(memcmp(&filled, &expected, sizeof filled), 0) << "cell " << n;
    }
}
