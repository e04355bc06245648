// The small record files: play record, editor configuration, series names and scores.
#include "stage_fixture.h"
#include "stage/records.h"
#include "platform/p_dialog.h"
#include "platform/p_test.h"
#include <cstring>

using namespace stagetest;

TEST(Records, SeriesBaseAndFlagFromTheFileName) {
    // In these cases the text after the last dash decides: "x-12" gives the base "x." and flag 1,
    // "x-2" keeps its name with flag 0, and "a-1-1" loses one "-1" only. The extension shrinks to
    // a bare dot, and a name without one gains the dot, even when its folder has a dot of its own.
    struct Case { const char* path; const char* base; int series; } cases[] = {
        {"user_data\\stg3\\cave-1.stg3k450", "user_data\\stg3\\cave.", 1},
        {"x-12.stg3k450", "x.", 1},
        {"x-2.stg3k450", "x-2.", 0},
        {"set-1\\a.stg3k450", "set-1\\a.", 0},
        {"a-1-1.stg3k450", "a-1.", 1},
        {"noext", "noext.", 0},
        {"dir.d\\plain", "dir.d\\plain.", 0},
        // "予", "ソ" and "表" end in 0x5C, the byte of "\\": none of them ends a folder.
        {"user_data\\stg3\\洞窟-1予.stg3k450", "user_data\\stg3\\洞窟.", 1},
        {"ソ\\表-1ソ.stg3k450", "ソ\\表.", 1},
        {"表-2\\予ソ.stg3k450", "表-2\\予ソ.", 0},
    };
    for (const Case& c : cases) {
        FileState s{};
        strcpy(s.m_szSeriesFile, c.path);
        MakeSeriesRecordPath(&s);
        EXPECT_STREQ(s.m_szSeriesFile, c.base) << c.path;
        EXPECT_EQ(s.m_bSeries, c.series) << c.path;
    }
    FileState full{};
    // The field is filled to its last byte with no terminator, so the call has to bound its own
    // scan and still leave a terminated string.
    memset(full.m_szSeriesFile, 'a', sizeof full.m_szSeriesFile);
    MakeSeriesRecordPath(&full);
    EXPECT_EQ(strlen(full.m_szSeriesFile), 259u);
}

TEST(Records, SeriesScoreBesideTheBase) {
    harness::EnterGameDir(false);
    FileState s{};
    strcpy(s.m_szSeriesFile, "user_data\\cave-1.stg3k450");
    MakeSeriesRecordPath(&s);
    s.m_nSeriesBest = 77;
    EXPECT_EQ(ReadSeriesRecord(&s), 0);
    // No score file exists yet, and a failed read must not touch the best score already in memory.
    EXPECT_EQ(s.m_nSeriesBest, 77);
    s.m_nSeriesBest = 1234;
    ASSERT_TRUE(WriteSeriesRecord(&s));
    // The base's dot is followed by "erc", and the file holds the score alone, low byte first:
    // 1234 is 0x04D2, hence D2 04 00 00.
    EXPECT_EQ(Bytes("user_data/cave.erc"), std::string("\xD2\x04\0\0", 4));
    s.m_nSeriesBest = 0;
    ASSERT_TRUE(ReadSeriesRecord(&s));
    EXPECT_EQ(s.m_nSeriesBest, 1234);
    strcpy(s.m_szSeriesFile, "no_such_folder\\x.");
    EXPECT_EQ(WriteSeriesRecord(&s), 0);
    // A series score that cannot be written is told by the return value alone, with no message
    // box.
    EXPECT_EQ(PDlg_RecordCount(), 0);
}

TEST(Records, PlayRecordKeepsItsCountsInRange) {
    harness::EnterGameDir(false);
    PlayRecord r{};
    r.m_nWorldOpen = 3;
    EXPECT_EQ(ReadPlayRecord(&r), 0);
    EXPECT_EQ(r.m_nWorldOpen, 3);
    r.m_nWorldBest[7] = 900;
    r.m_nWorldOpen = 500;
    r.m_nStageOpen = -4;
    ASSERT_TRUE(WritePlayRecord(&r));
    std::string bytes = Bytes("user_data/Record.rec");
    ASSERT_EQ(bytes.size(), 1612u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("450\0", 4));
    PlayRecord back{};
    ASSERT_TRUE(ReadPlayRecord(&back));
    EXPECT_EQ(back.m_nWorldBest[7], 900);
    // 500 comes back as 100 and -4 as 0. The round trip does not tell whether the writer or the
    // reader does the limiting.
    EXPECT_EQ(back.m_nWorldOpen, 100);
    EXPECT_EQ(back.m_nStageOpen, 0);
    harness::WriteFile("user_data/Record.rec", bytes.substr(0, 1000));
    // The marker differs from the 900 in the file, so a reader that filled the record before
    // noticing the short file would show here.
    back.m_nWorldBest[7] = 1;
    EXPECT_EQ(ReadPlayRecord(&back), 0);
    EXPECT_EQ(back.m_nWorldBest[7], 1);
}

TEST(Records, EditConfigAndTheEditModeSetUp) {
    harness::EnterGameDir(false);
    EditConfig c{};
    EXPECT_EQ(ReadEditConfig(&c, EDIT_CONFIG_FILE), 0);
    // Entering the edit mode without a configuration writes one and builds the default palette.
    InitStageDataNoBackground();
    EXPECT_STREQ(g_EditConfig.m_szDefaultPalette, DEFAULT_PALETTE_FILE);
    ASSERT_TRUE(ReadEditConfig(&c, EDIT_CONFIG_FILE));
    EXPECT_STREQ(c.m_szDefaultPalette, DEFAULT_PALETTE_FILE);
    ASSERT_EQ(PDlg_RecordCount(), 1);
    EXPECT_EQ(PDlg_Record(0)->text, "デフォルトパレット「user_data\\plt3\\default.plt3k」が見つかりませんでした！");
    EXPECT_EQ(g_PaletteCells.size(), 65u);
    EXPECT_EQ(g_StageCells.size(), 480u);
    // A configuration naming a palette that exists loads it.
    strcpy(g_szBlockNames[9], "mine");
    ASSERT_TRUE(WritePaletteFile(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames, "user_data\\p.plt3k"));
    strcpy(c.m_szDefaultPalette, "user_data\\p.plt3k");
    ASSERT_TRUE(WriteEditConfig(&c, EDIT_CONFIG_FILE));
    // With the name cleared in memory, "mine" can only come back through the palette file that the
    // configuration names.
    strcpy(g_szBlockNames[9], "");
    InitStageDataNoBackground();
    EXPECT_STREQ(g_szBlockNames[9], "mine");
    EXPECT_EQ(PDlg_RecordCount(), 1);
    EXPECT_FALSE(WriteEditConfig(&c, "no_such_folder\\EditConfig.edt3k"));
    EXPECT_EQ(PDlg_RecordCount(), 2);
}
