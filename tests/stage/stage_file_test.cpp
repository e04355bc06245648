// Stage, replay and palette files: round trips, the used-slot rule, older group numbers, the
// reader's refusals, and hostile files.
#include "stage_fixture.h"
#include "scenes/replay.h"
#include "platform/p_dialog.h"
#include "platform/p_test.h"
#include <cmath>
#include <cstring>
#include <filesystem>

using namespace stagetest;

namespace {

// Both constants name one file: the backslash form goes to the stage code, the slash form to the
// helpers that read and write raw bytes.
const char* kFile = "user_data\\s.stg3k450";
const char* kFileNative = "user_data/s.stg3k450";

// A stage with a bit of everything: blocks, characters with slots, items with texts.
void FillSampleStage() {
    // This has to come first: it supplies the player's character at (1, 13), which is only
    // modified below and which later tests expect as the second entry of the character list.
    NewDefaultStage();
    StageCell& enemy = Cell(5, 5);
    CopyStageCell(&enemy, &g_PaletteCells[3]);
    enemy.m_Character.m_Actions[2].m_nKind = ACTION_SHOT;
    enemy.m_Character.m_Actions[2].m_nSpeed = 9;
    StageCell& player = Cell(1, 13);
    player.m_Character.m_Actions[4].m_nKey = -2;   // kind 0 but used
    CopyItemRecord(&Cell(9, 2).m_Item, &g_PaletteCells[7].m_Item);
    SetItemMessage(&Cell(9, 2).m_Item, "line one\r\nline two");
    SetItemMessage(&g_PaletteCells[4].m_Item, "pen text");
    strcpy(g_szItemNames[4], "name");
    Cell(20, 3).m_Block.m_nGraphic = 12;
    Cell(20, 3).m_Block.m_Reserved[1] = 0x5A;   // reserved bytes travel unchanged
}

// Where the palette part's records lie in a file's bytes.
struct PaletteLayout {
    size_t m_nItems[65];   // the item record of each pen
    size_t m_nEnd;          // the header
};

// Walks the variable-length palette records to find fixed points for the byte checks. It trusts
// every count it meets, so call it on bytes fresh from the writer, never on a cut or patched file.
PaletteLayout Layout(const std::string& bytes) {
    PaletteLayout l{};
    // The records are packed, so a count can start at any byte offset; memcpy reads it without an
    // unaligned access.
    auto i32 = [&](size_t at) { int32_t v; memcpy(&v, bytes.data() + at, 4); return v; };
    // The fixed part takes 4 bytes of version, three tables of 65 names at 32 bytes, and 65 block
    // records at 16: 4 + 6240 + 1040 = 7284.
    size_t p = 4 + 3 * 65 * 32 + 65 * 16;
    // A character is a 33-byte head, a slot count and 34 bytes for each stored slot, so one with
    // two slots takes 33 + 4 + 68 = 105 bytes.
    for (int pen = 0; pen < 65; ++pen) p += 33 + 4 + 34 * (size_t)i32(p + 33);
    for (int pen = 0; pen < 65; ++pen) {
        l.m_nItems[pen] = p;
        // An item's text sits between its length and its slot count, so the slot count can only be
        // found after stepping over the text. "pen text" with no slots takes 34 + 4 + 9 + 4 = 51
        // bytes.
        p += 34 + 4 + (size_t)i32(p + 34);
        p += 4 + 34 * (size_t)i32(p);
    }
    l.m_nEnd = p;
    return l;
}

size_t PaletteEnd(const std::string& bytes) { return Layout(bytes).m_nEnd; }

}  // namespace

TEST(StageFile, NewStageWrittenReadAndWrittenAgainIsIdentical) {
    FillSampleStage();
    ASSERT_TRUE(WriteGlobalStage(kFile));
    std::string first = Bytes(kFileNative);
    StageHeader savedHeader = g_StageHeader;
    size_t texts = GetMessageCount();

    // Read into a changed stage: everything comes from the file.
    SetStageHeight(&g_StageHeader, g_StageCells, 15, nullptr);
    g_StageHeader.m_nTime = 5;
    ASSERT_TRUE(ReadGlobalStage(kFile, nullptr, true));
    // A byte comparison of the whole header: the changed height and time must both be undone by
    // the read, along with any field derived from them.
    EXPECT_EQ(memcmp(&savedHeader, &g_StageHeader, sizeof savedHeader), 0);
    // The count stays equal only if the read releases the texts of the stage it replaces;
    // otherwise each load would add to it.
    EXPECT_EQ(GetMessageCount(), texts);
    EXPECT_STREQ(GetItemMessage(&Cell(9, 2).m_Item), "line one\r\nline two");
    // The length includes the line break and the terminator: 8 + 2 + 8 + 1 = 19.
    EXPECT_EQ(Cell(9, 2).m_Item.m_nMessageLength, 19);
    EXPECT_STREQ(GetItemMessage(&g_PaletteCells[4].m_Item), "pen text");
    EXPECT_STREQ(g_szItemNames[4], "name");
    EXPECT_EQ(Cell(5, 5).m_Character.m_Actions[2].m_nSpeed, 9);
    EXPECT_EQ(Cell(20, 3).m_Block.m_Reserved[1], 0x5A);
    // The third argument asks for an editor read, which also brings the undo grid to the size of
    // the stage; the changed height above did not pass that grid along.
    EXPECT_EQ(g_UndoCells.size(), g_StageCells.size());
    EXPECT_STREQ(g_szFileVersion, "450");

    ASSERT_TRUE(WriteGlobalStage(kFile));
    EXPECT_EQ(Bytes(kFileNative), first);
    // The text handle bytes of an item head are written as 0, the length and text follow.
    size_t pen4 = Layout(first).m_nItems[4];
    // The handle is live in memory but means nothing in another run, so storing it would make
    // equal stages differ on disk. In the item record it lies at byte 20, the text length at 34
    // and the text at 38.
    EXPECT_NE(g_PaletteCells[4].m_Item.m_hMessage, 0u);
    EXPECT_EQ(first.substr(pen4 + 20, 4), std::string(4, '\0'));
    EXPECT_EQ(first.substr(pen4 + 34, 4), std::string("\x09\0\0\0", 4));
    EXPECT_EQ(first.substr(pen4 + 38, 9), std::string("pen text\0", 9));
}

TEST(StageFile, OnlyUsedSlotsAreWrittenAndOthersReadAsDefaults) {
    FillSampleStage();
    StageCell& player = Cell(1, 13);
    // A condition by itself does not make a slot used, whereas the key of -2 in slot 4 does, even
    // with kind 0. The stray 5 must therefore be gone after the round trip.
    player.m_Character.m_Actions[7].m_nCondition = 5;   // unused slot with a stray value: not stored
    ASSERT_TRUE(WriteGlobalStage(kFile));
    std::string bytes = Bytes(kFileNative);
    ASSERT_TRUE(ReadGlobalStage(kFile));
    const CharacterRecord& p = Cell(1, 13).m_Character;
    EXPECT_EQ(p.m_Actions[4].m_nKey, -2);
    EXPECT_EQ(p.m_Actions[7].m_nCondition, 0);
    EXPECT_EQ(p.m_Actions[7].m_nKey, 0);
    const CharacterRecord& e = Cell(5, 5).m_Character;
    // Defaults are not simply zero bytes: the key of this unused slot reads as -1, while the
    // player's unused slot 7 above reads as 0.
    EXPECT_EQ(e.m_Actions[0].m_nKey, -1);
    EXPECT_EQ(e.m_Actions[2].m_nKind, ACTION_SHOT);

    // In the file the player's character entry names exactly one slot, index 4.
    size_t at = PaletteEnd(bytes) + 456 + 32 * 15 * 16;
    int32_t count;
    memcpy(&count, bytes.data() + at, 4);
    EXPECT_EQ(count, 2);   // the player (row 13) comes after the enemy (row 5)
    // An entry is column and row at 2 bytes each, the 33-byte head, a 4-byte slot count, then 34
    // bytes per slot beginning with the slot's index. The enemy's single slot makes its entry 4 +
    // 33 + 4 + 34 = 75 bytes, which is where the player's begins.
    size_t enemyEntry = at + 4;
    int32_t enemySlots;
    memcpy(&enemySlots, bytes.data() + enemyEntry + 4 + 33, 4);
    EXPECT_EQ(enemySlots, 1);
    size_t playerEntry = enemyEntry + 4 + 33 + 4 + 34;
    uint16_t column, row;
    memcpy(&column, bytes.data() + playerEntry, 2);
    memcpy(&row, bytes.data() + playerEntry + 2, 2);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 13);
    int32_t playerSlots, index;
    memcpy(&playerSlots, bytes.data() + playerEntry + 4 + 33, 4);
    memcpy(&index, bytes.data() + playerEntry + 4 + 33 + 4, 4);
    EXPECT_EQ(playerSlots, 1);
    EXPECT_EQ(index, 4);
}

TEST(StageFile, ReplayWordsFollowTheStage) {
    FillSampleStage();
    Replay replay;
    ASSERT_TRUE(WriteGlobalStage("user_data\\r.rpl3k450", &replay));
    std::string empty = Bytes("user_data/r.rpl3k450");
    ASSERT_TRUE(WriteGlobalStage(kFile));
    // A replay file is the stage file followed by a word count and the words, so an empty replay
    // adds just four zero bytes.
    EXPECT_EQ(empty, Bytes(kFileNative) + std::string(4, '\0'));
    // With no replay to fill, the reader must accept the extra bytes at the end rather than refuse
    // the file.
    ASSERT_TRUE(ReadGlobalStage("user_data\\r.rpl3k450"));

    replay.m_Input = {1, 2, 0x00080002};
    ASSERT_TRUE(WriteGlobalStage("user_data\\r.rpl3k450", &replay));
    Replay back;
    // More words than the file holds, so a read that appended or left a tail would fail. The
    // cursor is not part of the file and has to keep its 3.
    back.m_Input = {9, 9, 9, 9, 9};
    back.m_nCursor = 3;
    ASSERT_TRUE(ReadGlobalStage("user_data\\r.rpl3k450", &back));
    EXPECT_EQ(back.m_Input, replay.m_Input);
    EXPECT_EQ(back.m_nCursor, 3);
}

TEST(StageFile, OlderVersionsRenumberGroups) {
    // For "095" the cases show 1 becoming 3, 10 to 32 moving up by 4 (10 to 14), 33 to 63 moving
    // up by 33 (40 to 73), and values outside 0 to 63 becoming 126. From "096" on, the group is
    // kept as stored.
    struct Case { const char* version; int group, expected; } cases[] = {
        {"095", 0, 0}, {"095", 1, 3}, {"095", 10, 14}, {"095", 32, 36}, {"095", 33, 66}, {"095", 40, 73},
        {"095", 63, 96}, {"095", 70, 126}, {"095", -3, 126}, {"096", 40, 40}, {"450", 70, 70},
    };
    for (const Case& c : cases) {
        FillSampleStage();
        Cell(5, 5).m_Character.m_nGroup = (int8_t)c.group;
        ASSERT_TRUE(WriteGlobalStage(kFile));
        std::string bytes = Bytes(kFileNative);
        // Only the three version digits are changed. The rest is in the current layout, so the
        // test covers the renumbering and nothing else about older files.
        memcpy(&bytes[0], c.version, 3);
        harness::WriteFile(kFileNative, bytes);
        ASSERT_TRUE(ReadGlobalStage(kFile));
        EXPECT_EQ(Cell(5, 5).m_Character.m_nGroup, c.expected) << c.version << " " << c.group;
        // The global keeps the version found in the file, not the one the writer would use.
        EXPECT_STREQ(g_szFileVersion, c.version);
    }
}

TEST(StageFile, RefusedHeadersLeaveTheStageAsItWas) {
    // Each case spoils one rule of an otherwise good header. The shift must fit the width, 1 <<
    // shift cells to a row, so width 64 with shift 5 is wrong although each value is allowed on
    // its own.
    struct Case { const char* what; int width, shift, height, background; } cases[] = {
        {"width 48", 48, 5, 15, 0}, {"width 64 with shift 5", 64, 5, 15, 0}, {"height 14", 32, 5, 14, 0},
        {"height 513", 32, 5, 513, 0}, {"background 10", 32, 5, 15, 10}, {"background -1", 32, 5, 15, -1},
    };
    FillSampleStage();
    ASSERT_TRUE(WriteGlobalStage(kFile));
    std::string good = Bytes(kFileNative);
    size_t header = PaletteEnd(good);
    for (const Case& c : cases) {
        std::string bytes = good;
        // The header opens with these six 4-byte fields. The pixel sizes are kept in step at 32
        // pixels a cell, so a refusal comes from the value under test and not from a mismatch.
        int32_t fields[6] = {c.background, c.width * 32, c.width, c.shift, c.height * 32, c.height};
        memcpy(&bytes[header], fields, sizeof fields);
        harness::WriteFile(kFileNative, bytes);
        NewDefaultStage();
        // The marks are set after the new stage is made. The names and palette precede the header
        // in the file, so a reader that stored them as it went would already have overwritten
        // "kept" when it met the bad header.
        SetItemMessage(&Cell(3, 3).m_Item, "mine");
        strcpy(g_szBlockNames[2], "kept");
        StageHeader before = g_StageHeader;
        harness::WriteFile(kFileNative, bytes);
        EXPECT_FALSE(ReadGlobalStage(kFile, nullptr, true)) << c.what;
        EXPECT_EQ(memcmp(&before, &g_StageHeader, sizeof before), 0) << c.what;
        EXPECT_STREQ(GetItemMessage(&Cell(3, 3).m_Item), "mine") << c.what;
        EXPECT_STREQ(g_szBlockNames[2], "kept") << c.what;
        EXPECT_EQ(g_PaletteCells.size(), 65u);
        EXPECT_EQ(g_UndoCells.size(), 480u);
    }
    EXPECT_FALSE(ReadGlobalStage("user_data\\missing.stg3k450"));
    EXPECT_EQ(g_StageCells.size(), 480u);
}

TEST(StageFile, HeaderFieldsAreBroughtIntoRange) {
    FillSampleStage();
    g_StageHeader.m_nHitCheckLevel = 40;
    g_StageHeader.m_nFrameRate = 1000;
    // NaN fails every ordered comparison, so a pair of lower and upper limit tests alone would let
    // it through; it has to end as the default 0.4.
    g_StageHeader.m_dblGravity = NAN;
    g_StageHeader.m_nScrollMaxX = 500;
    g_StageHeader.m_nScrollMinY = -7;
    g_StageHeader.m_nPixelWidth = 3;
    memset(g_StageHeader.m_szBgm, 'm', sizeof g_StageHeader.m_szBgm);
    ASSERT_TRUE(WriteGlobalStage(kFile));
    ASSERT_TRUE(ReadGlobalStage(kFile));
    const StageHeader& h = g_StageHeader;
    EXPECT_EQ(h.m_nHitCheckLevel, 19);
    EXPECT_EQ(h.m_nSteps, 9);
    EXPECT_EQ(h.m_nFrameRate, 120);
    EXPECT_DOUBLE_EQ(h.m_dblGravity, 0.4);
    // The gravity per step is derived, not stored as given: with 9 steps it is the gravity over 9
    // squared, 0.4 / 81.
    EXPECT_DOUBLE_EQ(h.m_dblStepGravity, 0.4 / 81);
    EXPECT_EQ(h.m_nScrollMaxX, 12);
    EXPECT_EQ(h.m_nScrollMinY, -1);
    // The stored 3 is ignored and the pixel width worked out again from the cells: 32 * 32 = 1024.
    EXPECT_EQ(h.m_nPixelWidth, 1024);
    // The name was filled with no terminator, and it must come back cut to 259 characters so that
    // string calls stop inside the field.
    EXPECT_EQ(strlen(h.m_szBgm), 259u);
}

TEST(StageFile, HostileFilesReadOrAreRefusedSafely) {
    FillSampleStage();
    Replay replay;
    replay.m_Input = {7, 8};
    ASSERT_TRUE(WriteGlobalStage(kFile, &replay));
    std::string good = Bytes(kFileNative);
    size_t header = PaletteEnd(good);
    size_t blocksEnd = header + 456 + 32 * 15 * 16;
    auto put32 = [](std::string& s, size_t at, int32_t v) { memcpy(&s[at], &v, 4); };
    // Every attempt goes through an editor read over whatever the previous one left, so the cases
    // also check that a refused or partial read leaves a state the next can start from.
    auto read = [&](const std::string& bytes, Replay* r = nullptr) {
        harness::WriteFile(kFileNative, bytes);
        return ReadGlobalStage(kFile, r, true);
    };

    // Cut at many points: before the end of the header the file is refused, after it the
    // rest reads as empty.
    for (size_t cut = 0; cut < good.size(); cut += (cut < header ? 997 : 13)) {
        Replay r;
        int ok = read(good.substr(0, cut), &r);
        EXPECT_EQ(ok, cut >= header + 456 ? 1 : 0) << cut;
        EXPECT_LE(r.m_Input.size(), 2u);
    }
    // Many reads have run by now, refused ones among them. The count would climb past this bound
    // if they left their texts behind.
    EXPECT_EQ(GetMessageCount() < 100, true);

    // Counts that do not fit the file: read as far as the file goes (-1: read or refused).
    struct Case { const char* what; size_t at; int32_t value; int ok; } cases[] = {
        {"huge character count", blocksEnd, 0x7FFFFFFF, -1},
        {"negative character count", blocksEnd, -5, -1},
        {"huge slot count of pen 0", 4 + 3 * 65 * 32 + 65 * 16 + 33, 0x40000000, 0},
        {"negative slot count of pen 0", 4 + 3 * 65 * 32 + 65 * 16 + 33, -1, 1},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        put32(bytes, c.at, c.value);
        Replay r;
        int ok = read(bytes, &r);
        if (c.ok >= 0) {
            EXPECT_EQ(ok, c.ok) << c.what;
        }
        EXPECT_LE(r.m_Input.size(), 2u) << c.what;
        EXPECT_LE(g_StageCells.size(), 480u) << c.what;
    }

    // A negative message length is no message; a text past the end of the file leaves the
    // header unread.
    size_t pen0Item = Layout(good).m_nItems[0];
    std::string bytes = good;
    put32(bytes, pen0Item + 34, -9);
    EXPECT_TRUE(read(bytes)) << "a negative length is no message";
    // The file stops right after the length field of pen 0's item, which then claims 1000 bytes
    // that are not there.
    bytes = good.substr(0, pen0Item + 38);
    put32(bytes, pen0Item + 34, 1000);
    EXPECT_FALSE(read(bytes)) << "text past the end";

    // An entry off the grid lands on cell 0.
    bytes = good;
    uint16_t far[2] = {40, 3};
    // The 4 bytes past the count are the column and row of the first entry, the enemy copied from
    // pen 3. Column 40 is outside a grid 32 wide, and used unchecked it would index into the next
    // row.
    memcpy(&bytes[blocksEnd + 4], far, 4);
    ASSERT_TRUE(read(bytes));
    EXPECT_EQ(g_StageCells[0].m_Character.m_nGraphic, g_PaletteCells[3].m_Character.m_nGraphic);
}

// The reader's rules for files that end early, over-long texts and replays that claim more
// words than they hold.
TEST(StageFile, EdgeRulesKeepTheStage) {
    FillSampleStage();
    std::string longText(2046, 'a');
    longText += "ソ";   // its second byte would be the 2048th: the cut falls before it
    longText += std::string(60, 'b');
    SetItemMessage(&Cell(9, 2).m_Item, longText.c_str());
    Replay replay;
    replay.m_Input = {7, 8};
    ASSERT_TRUE(WriteGlobalStage(kFile, &replay));
    std::string good = Bytes(kFileNative);
    const size_t header = PaletteEnd(good);
    auto put32 = [](std::string& s, size_t at, int32_t v) { memcpy(&s[at], &v, 4); };

    // A file that ends inside its block part: the blocks it holds, zero cells and no lists after.
    NewStage(&g_StageHeader, g_StageCells, g_UndoCells);
    // Forty whole blocks and 5 bytes of the next one. Cell (20, 3) has index 3 * 32 + 20 = 116 and
    // lies past the cut, while cell (0, 0) lies before it.
    harness::WriteFile(kFileNative, good.substr(0, header + 456 + 16 * 40 + 5));
    ASSERT_TRUE(ReadGlobalStage(kFile));
    EXPECT_EQ(g_StageCells.size(), 480u);
    EXPECT_EQ(Cell(20, 3).m_Block.m_nGraphic, 0);
    EXPECT_NE(Cell(0, 0).m_Block.m_nGraphic, 0);
    for (const StageCell& c : g_StageCells) EXPECT_FALSE(HasCharacter(c) || HasItem(c));
    EXPECT_EQ(GetMessageCount(), 1u);   // pen 4's text

    // The over-long text is cut on a character boundary and the rest of the file still reads.
    harness::WriteFile(kFileNative, good);
    ASSERT_TRUE(ReadGlobalStage(kFile));
    // The size counts the terminator: 2046 letters and the zero. Keeping the first byte of the
    // two-byte character would leave half a character at the end.
    EXPECT_EQ(GetItemMessageSize(&Cell(9, 2).m_Item), 2047);
    EXPECT_EQ(Cell(9, 2).m_Item.m_nMessageLength, 2047);
    EXPECT_EQ(std::string(GetItemMessage(&Cell(9, 2).m_Item)), longText.substr(0, 2046));
    EXPECT_EQ(Cell(1, 13).m_Character.m_Actions[4].m_nKey, -2);

    // Replay words: those present, then zero words up to the count, bounded.
    struct Case { int32_t count; size_t size; } cases[] = {{2, 2}, {5, 5}, {0x7FFFFFFF, (size_t)REPLAY_WORD_LIMIT}, {-4, 0}};
    for (const Case& c : cases) {
        std::string bytes = good;
        // The file ends with the word count and two words, 12 bytes, so this offset is the count.
        put32(bytes, bytes.size() - 12, c.count);
        harness::WriteFile(kFileNative, bytes);
        Replay r;
        ASSERT_TRUE(ReadGlobalStage(kFile, &r)) << c.count;
        ASSERT_EQ(r.m_Input.size(), c.size) << c.count;
        for (size_t i = 0; i < c.size; ++i) EXPECT_EQ(r.m_Input[i], i < 2 ? 7 + (int)i : 0) << c.count << " " << i;
    }

    // The memory check comes before the grid is sized: a short file naming a larger grid than
    // memory holds is refused with the box, without asking for the storage.
    std::string big = good.substr(0, header + 456);
    // A grid of 128 x 64 cells, with shift 7 because 1 << 7 = 128.
    int32_t size[6] = {0, 128 * 32, 128, 7, 64 * 32, 64};
    memcpy(&big[header], size, sizeof size);
    harness::WriteFile(kFileNative, big);
    // Swapping with an empty temporary gives the storage back, which clear() would not promise.
    // The capacity check below needs to start from zero to show that nothing was reserved.
    StageCells().swap(g_StageCells);
    SetStageMemoryProbe([]() -> unsigned { return 1u << 20; });
    PDlg_ClearRecords();
    EXPECT_FALSE(ReadGlobalStage(kFile));
    ASSERT_EQ(PDlg_RecordCount(), 1);
    EXPECT_EQ(PDlg_Record(0)->text, "メモリ不足により、ファイルの読み込みに失敗しました！");
    EXPECT_EQ(g_StageCells.capacity(), 0u);
    SetStageMemoryProbe([]() -> unsigned { return 0xFFFFFFFFu; });
    // The same bytes now pass: a file may stop right after its header, and the grid still gets its
    // full size.
    ASSERT_TRUE(ReadGlobalStage(kFile, nullptr, true));
    EXPECT_EQ(g_StageCells.size(), 128u * 64);
    EXPECT_EQ(g_UndoCells.size(), 128u * 64);
    SetStageMemoryProbe(nullptr);
}

// A read keeps the records' storage and texts where it can: over any earlier stage it must give
// exactly what a read into empty records gives, lists out of order included.
TEST(StageFile, ReadingOverAnEarlierStageGivesWhatAFreshReadGives) {
    // Gives every cell a character, an item and a text, so anything a later read fails to reset is
    // bound to show somewhere.
    auto fullStage = [](int width, int height, const char* text) {
        NewStage(&g_StageHeader, g_StageCells, g_UndoCells);
        SetStageWidth(&g_StageHeader, g_StageCells, width, &g_UndoCells);
        SetStageHeight(&g_StageHeader, g_StageCells, height, &g_UndoCells);
        for (StageCell& c : g_StageCells) {
            CopyStageCell(&c, &g_PaletteCells[3]);
            c.m_Item.m_nGraphic = 4;
            SetItemMessage(&c.m_Item, text);
        }
    };
    FillSampleStage();
    SetStageMemoryProbe([]() -> unsigned { return 0xFFFFFFFFu; });
    ASSERT_TRUE(WriteGlobalStage(kFile));
    // The sample with its second character entry moved before the first: (1, 13) -> (2, 1).
    std::string sample = Bytes(kFileNative);
    size_t list = PaletteEnd(sample) + 456 + 32 * 15 * 16;
    uint16_t before[2] = {2, 1};
    // Skips the count and the enemy's 75-byte entry to reach the player's position. Row 1 comes
    // before the enemy's row 5, yet the entry stays second, so the list no longer runs in grid
    // order.
    memcpy(&sample[list + 4 + 4 + 33 + 4 + 34], before, 4);
    harness::WriteFile("user_data/sample.stg3k450", sample);
    fullStage(64, 20, "wide");
    ASSERT_TRUE(WriteGlobalStage("user_data\\wide.stg3k450"));
    fullStage(32, 15, "same size");
    ASSERT_TRUE(WriteGlobalStage("user_data\\full.stg3k450"));

    // The pairs cover a smaller grid after a larger one, a larger after a smaller, and equal sizes
    // going from full to sparse, sparse to full and full to full.
    struct Case { const char* first; const char* second; } cases[] = {
        {"wide", "sample"}, {"full", "sample"}, {"sample", "full"}, {"sample", "wide"}, {"full", "full"},
    };
    for (const Case& c : cases) {
        for (bool editor : {false, true}) {
            std::string first = std::string("user_data\\") + c.first + ".stg3k450";
            std::string second = std::string("user_data\\") + c.second + ".stg3k450";
            ASSERT_TRUE(ReadGlobalStage(first.c_str(), nullptr, editor));
            ASSERT_TRUE(ReadGlobalStage(second.c_str(), nullptr, editor));
            StageHeader h;
            StageCells grid, palette, undo;
            PenNames names[3];
            // The reference read fills empty local containers, so nothing from an earlier stage
            // can reach it.
            ASSERT_TRUE(ReadStageFile(&h, grid, palette, names[0], names[1], names[2], nullptr, second.c_str(), undo, editor));
            std::string what = std::string(c.first) + " then " + c.second + (editor ? " (editor)" : "");
            ASSERT_EQ(g_StageCells.size(), grid.size()) << what;
            EXPECT_EQ(g_UndoCells.size(), undo.size()) << what;
            for (size_t i = 0; i < grid.size(); ++i) {
                StageCell a, b;
                memcpy((void*)&a, &g_StageCells[i], sizeof a);
                memcpy((void*)&b, &grid[i], sizeof b);
                // The two reads hold separate texts under different handles, so the handles are
                // blanked in the copies and the texts are compared by content below. The stage's
                // own cells must keep theirs.
                a.m_Item.m_hMessage = b.m_Item.m_hMessage = 0;
                ASSERT_EQ(memcmp(&a, &b, sizeof a), 0) << what << " cell " << i;
                const char* ta = GetItemMessage(&g_StageCells[i].m_Item);
                const char* tb = GetItemMessage(&grid[i].m_Item);
                ASSERT_EQ(ta == nullptr, tb == nullptr) << what << " cell " << i;
                if (ta) {
                    EXPECT_STREQ(ta, tb) << what << " cell " << i;
                }
            }
            for (const StageCell& u : g_UndoCells) {
                ASSERT_TRUE(!HasBlock(u) && !u.m_Item.m_hMessage) << what;
            }
            // The reference texts live in the shared store and have to be released by hand;
            // otherwise the count check below would include them.
            for (StageCells* cells : {&grid, &palette, &undo}) FreeItemMessages(*cells, true);
            size_t texts = 0;
            for (const StageCell& cell : g_StageCells) texts += cell.m_Item.m_hMessage != 0;
            for (const StageCell& cell : g_PaletteCells) texts += cell.m_Item.m_hMessage != 0;
            // One stored text for each handle in the grid and palette: a higher count means a
            // leaked text, a lower one a text that was released or shared while still in use.
            EXPECT_EQ(GetMessageCount(), texts) << what;
        }
    }
    EXPECT_EQ(CheckedCellAt(g_StageCells, 0).m_Item.m_nGraphic, 4);
    SetStageMemoryProbe(nullptr);
}

TEST(StageFile, PaletteFilesRoundTrip) {
    FillSampleStage();
    ASSERT_TRUE(WritePaletteFile(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames, "user_data\\p.plt3k"));
    std::string first = Bytes("user_data/p.plt3k");
    // Replaces the sample palette before the read, so the text and name checked next have to come
    // from the file.
    BuildDefaultPalette(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames);
    ASSERT_TRUE(ReadPaletteFile(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames, "user_data\\p.plt3k"));
    EXPECT_STREQ(GetItemMessage(&g_PaletteCells[4].m_Item), "pen text");
    EXPECT_STREQ(g_szItemNames[4], "name");
    ASSERT_TRUE(WritePaletteFile(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames, "user_data\\p.plt3k"));
    EXPECT_EQ(Bytes("user_data/p.plt3k"), first);
    EXPECT_FALSE(ReadPaletteFile(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames, "user_data\\no.plt3k"));
    // The failed read must leave the palette loaded just before it, texts included.
    EXPECT_STREQ(GetItemMessage(&g_PaletteCells[4].m_Item), "pen text");
}

TEST(StageFile, AWriterThatCannotFinishKeepsTheOldFileAndSays) {
    FillSampleStage();
    // The target is a folder: the temporary file is written but cannot take its place.
    std::filesystem::create_directories("user_data/taken.stg3k450/inside");
    PDlg_ClearRecords();
    EXPECT_FALSE(WriteGlobalStage("user_data\\taken.stg3k450"));
    EXPECT_TRUE(std::filesystem::is_directory("user_data/taken.stg3k450/inside"));
    // The writer works in the target name plus "~" and must remove that file when it cannot be
    // moved into place.
    EXPECT_FALSE(std::filesystem::exists("user_data/taken.stg3k450~"));
    EXPECT_FALSE(WriteGlobalStage("no_such_folder\\x.stg3k450"));
    // One box for each failed write, so record 1 belongs to the missing folder.
    ASSERT_EQ(PDlg_RecordCount(), 2);
    EXPECT_EQ(PDlg_Record(1)->text, "「no_such_folder\\x.stg3k450」の書き込みに失敗しました！");
}
