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

const char* kFile = "user_data\\s.stg3k450";
const char* kFileNative = "user_data/s.stg3k450";

// A stage with a bit of everything: blocks, characters with slots, items with texts.
void FillSampleStage() {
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

PaletteLayout Layout(const std::string& bytes) {
    PaletteLayout l{};
    auto i32 = [&](size_t at) { int32_t v; memcpy(&v, bytes.data() + at, 4); return v; };
    size_t p = 4 + 3 * 65 * 32 + 65 * 16;
    for (int pen = 0; pen < 65; ++pen) p += 33 + 4 + 34 * (size_t)i32(p + 33);
    for (int pen = 0; pen < 65; ++pen) {
        l.m_nItems[pen] = p;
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
    EXPECT_EQ(memcmp(&savedHeader, &g_StageHeader, sizeof savedHeader), 0);
    EXPECT_EQ(GetMessageCount(), texts);
    EXPECT_STREQ(GetItemMessage(&Cell(9, 2).m_Item), "line one\r\nline two");
    EXPECT_EQ(Cell(9, 2).m_Item.m_nMessageLength, 19);
    EXPECT_STREQ(GetItemMessage(&g_PaletteCells[4].m_Item), "pen text");
    EXPECT_STREQ(g_szItemNames[4], "name");
    EXPECT_EQ(Cell(5, 5).m_Character.m_Actions[2].m_nSpeed, 9);
    EXPECT_EQ(Cell(20, 3).m_Block.m_Reserved[1], 0x5A);
    EXPECT_EQ(g_UndoCells.size(), g_StageCells.size());
    EXPECT_STREQ(g_szFileVersion, "450");

    ASSERT_TRUE(WriteGlobalStage(kFile));
    EXPECT_EQ(Bytes(kFileNative), first);
    // The text handle bytes of an item head are written as 0, the length and text follow.
    size_t pen4 = Layout(first).m_nItems[4];
    EXPECT_NE(g_PaletteCells[4].m_Item.m_hMessage, 0u);
    EXPECT_EQ(first.substr(pen4 + 20, 4), std::string(4, '\0'));
    EXPECT_EQ(first.substr(pen4 + 34, 4), std::string("\x09\0\0\0", 4));
    EXPECT_EQ(first.substr(pen4 + 38, 9), std::string("pen text\0", 9));
}

TEST(StageFile, OnlyUsedSlotsAreWrittenAndOthersReadAsDefaults) {
    FillSampleStage();
    StageCell& player = Cell(1, 13);
    player.m_Character.m_Actions[7].m_nCondition = 5;   // unused slot with a stray value: not stored
    ASSERT_TRUE(WriteGlobalStage(kFile));
    std::string bytes = Bytes(kFileNative);
    ASSERT_TRUE(ReadGlobalStage(kFile));
    const CharacterRecord& p = Cell(1, 13).m_Character;
    EXPECT_EQ(p.m_Actions[4].m_nKey, -2);
    EXPECT_EQ(p.m_Actions[7].m_nCondition, 0);
    EXPECT_EQ(p.m_Actions[7].m_nKey, 0);
    const CharacterRecord& e = Cell(5, 5).m_Character;
    EXPECT_EQ(e.m_Actions[0].m_nKey, -1);
    EXPECT_EQ(e.m_Actions[2].m_nKind, ACTION_SHOT);

    // In the file the player's character entry names exactly one slot, index 4.
    size_t at = PaletteEnd(bytes) + 456 + 32 * 15 * 16;
    int32_t count;
    memcpy(&count, bytes.data() + at, 4);
    EXPECT_EQ(count, 2);   // the player (row 13) comes after the enemy (row 5)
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
    EXPECT_EQ(empty, Bytes(kFileNative) + std::string(4, '\0'));
    ASSERT_TRUE(ReadGlobalStage("user_data\\r.rpl3k450"));

    replay.m_Input = {1, 2, 0x00080002};
    ASSERT_TRUE(WriteGlobalStage("user_data\\r.rpl3k450", &replay));
    Replay back;
    back.m_Input = {9, 9, 9, 9, 9};
    back.m_nCursor = 3;
    ASSERT_TRUE(ReadGlobalStage("user_data\\r.rpl3k450", &back));
    EXPECT_EQ(back.m_Input, replay.m_Input);
    EXPECT_EQ(back.m_nCursor, 3);
}

TEST(StageFile, OlderVersionsRenumberGroups) {
    struct Case { const char* version; int group, expected; } cases[] = {
        {"095", 0, 0}, {"095", 1, 3}, {"095", 10, 14}, {"095", 32, 36}, {"095", 33, 66}, {"095", 40, 73},
        {"095", 63, 96}, {"095", 70, 126}, {"095", -3, 126}, {"096", 40, 40}, {"450", 70, 70},
    };
    for (const Case& c : cases) {
        FillSampleStage();
        Cell(5, 5).m_Character.m_nGroup = (int8_t)c.group;
        ASSERT_TRUE(WriteGlobalStage(kFile));
        std::string bytes = Bytes(kFileNative);
        memcpy(&bytes[0], c.version, 3);
        harness::WriteFile(kFileNative, bytes);
        ASSERT_TRUE(ReadGlobalStage(kFile));
        EXPECT_EQ(Cell(5, 5).m_Character.m_nGroup, c.expected) << c.version << " " << c.group;
        EXPECT_STREQ(g_szFileVersion, c.version);
    }
}

TEST(StageFile, RefusedHeadersLeaveTheStageAsItWas) {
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
        int32_t fields[6] = {c.background, c.width * 32, c.width, c.shift, c.height * 32, c.height};
        memcpy(&bytes[header], fields, sizeof fields);
        harness::WriteFile(kFileNative, bytes);
        NewDefaultStage();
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
    EXPECT_DOUBLE_EQ(h.m_dblStepGravity, 0.4 / 81);
    EXPECT_EQ(h.m_nScrollMaxX, 12);
    EXPECT_EQ(h.m_nScrollMinY, -1);
    EXPECT_EQ(h.m_nPixelWidth, 1024);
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
    auto read = [&](const std::string& bytes, Replay* r = nullptr) {
        harness::WriteFile(kFileNative, bytes);
        return ReadGlobalStage(kFile, r, true);
    };

    // Cut at every section boundary and at many points between: before the end of the block
    // parts the file is refused, after it the rest reads as empty.
    for (size_t cut = 0; cut < good.size(); cut += (cut < blocksEnd ? 997 : 13)) {
        Replay r;
        int ok = read(good.substr(0, cut), &r);
        EXPECT_EQ(ok, cut >= blocksEnd ? 1 : 0) << cut;
        EXPECT_LE(r.m_Input.size(), 2u);
    }
    EXPECT_EQ(GetMessageCount() < 100, true);

    // Counts that do not fit the file: read as far as the file goes (-1: read or refused).
    struct Case { const char* what; size_t at; int32_t value; int ok; } cases[] = {
        {"huge character count", blocksEnd, 0x7FFFFFFF, -1},
        {"negative character count", blocksEnd, -5, -1},
        {"huge slot count of pen 0", 4 + 3 * 65 * 32 + 65 * 16 + 33, 0x40000000, 0},
        {"negative slot count of pen 0", 4 + 3 * 65 * 32 + 65 * 16 + 33, -1, 1},
        {"replay count beyond the file", good.size() - 12, 0x7FFFFFFF, 1},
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

    // A message length above any message is refused; past the end of the file it reads empty.
    size_t pen0Item = Layout(good).m_nItems[0];
    std::string bytes = good;
    put32(bytes, pen0Item + 34, 2049);
    EXPECT_FALSE(read(bytes)) << "long message";
    put32(bytes, pen0Item + 34, -9);
    EXPECT_TRUE(read(bytes)) << "a negative length is no message";
    bytes = good.substr(0, pen0Item + 38);
    put32(bytes, pen0Item + 34, 1000);
    EXPECT_FALSE(read(bytes)) << "text past the end";

    // An entry off the grid lands on cell 0.
    bytes = good;
    uint16_t far[2] = {40, 3};
    memcpy(&bytes[blocksEnd + 4], far, 4);
    ASSERT_TRUE(read(bytes));
    EXPECT_EQ(g_StageCells[0].m_Character.m_nGraphic, g_PaletteCells[3].m_Character.m_nGraphic);
}

TEST(StageFile, PaletteFilesRoundTrip) {
    FillSampleStage();
    ASSERT_TRUE(WritePaletteFile(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames, "user_data\\p.plt3k"));
    std::string first = Bytes("user_data/p.plt3k");
    BuildDefaultPalette(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames);
    ASSERT_TRUE(ReadPaletteFile(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames, "user_data\\p.plt3k"));
    EXPECT_STREQ(GetItemMessage(&g_PaletteCells[4].m_Item), "pen text");
    EXPECT_STREQ(g_szItemNames[4], "name");
    ASSERT_TRUE(WritePaletteFile(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames, "user_data\\p.plt3k"));
    EXPECT_EQ(Bytes("user_data/p.plt3k"), first);
    EXPECT_FALSE(ReadPaletteFile(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames, "user_data\\no.plt3k"));
    EXPECT_STREQ(GetItemMessage(&g_PaletteCells[4].m_Item), "pen text");
}

TEST(StageFile, AWriterThatCannotFinishKeepsTheOldFileAndSays) {
    FillSampleStage();
    // The target is a folder: the temporary file is written but cannot take its place.
    std::filesystem::create_directories("user_data/taken.stg3k450/inside");
    PDlg_ClearRecords();
    EXPECT_FALSE(WriteGlobalStage("user_data\\taken.stg3k450"));
    EXPECT_TRUE(std::filesystem::is_directory("user_data/taken.stg3k450/inside"));
    EXPECT_FALSE(std::filesystem::exists("user_data/taken.stg3k450~"));
    EXPECT_FALSE(WriteGlobalStage("no_such_folder\\x.stg3k450"));
    ASSERT_EQ(PDlg_RecordCount(), 2);
    EXPECT_EQ(PDlg_Record(1)->text, "「no_such_folder\\x.stg3k450」の書き込みに失敗しました！");
}
