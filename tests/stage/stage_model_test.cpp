// The stage records in memory: checked access, the used-slot rule and message ownership.
#include "stage_fixture.h"
#include <cstring>

using namespace stagetest;

TEST(StageModel, RecordsHaveTheirStoredSizes) {
    EXPECT_EQ(sizeof(StageHeader), 456u);
    EXPECT_EQ(sizeof(StageCell), 808u);
    EXPECT_EQ(sizeof(BlockRecord), 16u);
    EXPECT_EQ(sizeof(CharacterRecord), 393u);
    EXPECT_EQ(sizeof(ItemRecord), 396u);
    EXPECT_EQ(sizeof(ActionEntry), 30u);
}

TEST(StageModel, CheckedAccessOutsideTheGridGivesElementZero) {
    StageCells cells(5);
    for (long long index : {-1LL, 5LL, 1LL << 40}) EXPECT_EQ(&CheckedCellAt(cells, index), &cells[0]) << index;
    EXPECT_EQ(&CheckedCellAt(cells, 4), &cells[4]);
    EXPECT_EQ(GetCellCount(cells), 5);
    // An empty vector is not indexed at all.
    StageCells none;
    StageCell& dummy = CheckedCellAt(none, 0);
    EXPECT_EQ(dummy.m_Block.m_nGraphic, 0);
}

TEST(StageModel, SlotIsUsedWhenItsKindOrItsKeyIsSet) {
    struct Case { int kind, key; bool used; } cases[] = {
        {0, -2, true}, {0, -1, false}, {0, 0, false}, {0, 3, true}, {1, 0, true}, {1, -1, true},
    };
    for (const Case& c : cases) {
        ActionEntry a{};
        a.m_nKind = (int8_t)c.kind;
        a.m_nKey = (int8_t)c.key;
        EXPECT_EQ(IsSlotUsed(a), c.used) << c.kind << " " << c.key;
    }
    StageCell cell{};
    cell.m_Character.m_nKind = CHARKIND_OTHER;
    EXPECT_FALSE(HasCharacter(cell));
}

TEST(StageModel, EveryMessageHasExactlyOneOwner) {
    size_t before = GetMessageCount();
    ItemRecord item{};
    ASSERT_TRUE(SetItemMessage(&item, "eleven char"));
    EXPECT_EQ(item.m_nMessageLength, 12);
    ItemRecord* buffer = nullptr;
    ASSERT_TRUE(CopyItemToBuffer(&buffer, &item));
    ASSERT_TRUE(CopyItemToBuffer(&buffer, &item));
    EXPECT_EQ(GetMessageCount(), before + 2);
    EXPECT_STREQ(GetItemMessage(buffer), "eleven char");
    EXPECT_NE(GetItemMessage(buffer), GetItemMessage(&item));

    // A byte copy that shares the handle is not a second owner: copying over it keeps the text.
    ItemRecord alias = item;
    ASSERT_TRUE(CopyItemRecord(&alias, &item));
    EXPECT_STREQ(GetItemMessage(&item), "eleven char");
    EXPECT_EQ(GetMessageCount(), before + 3);

    // A text freed by its owner is no longer found through a stale copy of the handle.
    ItemRecord stale = alias;
    FreeItemMessage(&alias);
    EXPECT_EQ(GetItemMessage(&stale), nullptr);

    // A record with a text but no length copies without a message.
    ItemRecord noLength = item;
    noLength.m_nMessageLength = 0;
    ItemRecord target{};
    ASSERT_TRUE(CopyItemRecord(&target, &noLength));
    EXPECT_EQ(GetItemMessage(&target), nullptr);

    FreeCopyBuffer(&buffer);
    FreeItemMessage(&item);
    EXPECT_EQ(GetMessageCount(), before);
}

TEST(StageModel, GridCopiesAreDeepAndFreeingEmpties) {
    size_t before = GetMessageCount();
    StageCells grid(4), copy;
    SetItemMessage(&grid[2].m_Item, "a\r\nb");
    grid[2].m_Item.m_nGraphic = 3;
    ASSERT_TRUE(CopyStageCells(copy, grid));
    ASSERT_EQ(copy.size(), 4u);
    EXPECT_STREQ(GetItemMessage(&copy[2].m_Item), "a\r\nb");
    FreeItemMessages(grid, true);
    EXPECT_TRUE(grid.empty());
    EXPECT_STREQ(GetItemMessage(&copy[2].m_Item), "a\r\nb");
    FreeItemMessages(copy, false);
    EXPECT_EQ(copy.size(), 4u);
    EXPECT_EQ(GetMessageCount(), before);
}
