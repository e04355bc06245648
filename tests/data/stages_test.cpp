// The built-in stages, the music, the sound effects and the first user files, each read back
// through the program's own readers; and the build's promise never to overwrite a user file.
#include "platform/p_file.h"
#include "sound/ds.h"
#include "sound/smf.h"
#include "sound/wave_table.h"
#include "stage/records.h"
#include "stage/stage.h"
#include "stage/stage_file.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Enters the built game folder before each test, because the paths used below are relative to it.
class GameFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, chdir(GAME_DIR_PATH)); }
};

// What one stage file yielded. The counters start at zero, so a file that gives no cells fails the
// minimums in ExpectPlayable.
struct StageCheck {
    bool bRead = false;
    int nPlayers = 0, nClearing = 0, nCharacters = 0, nScoring = 0;
    StageHeader header{};
};

StageCheck ReadBuiltInStage(const char* path) {
    StageCheck r;
    // Static tables shared by successive calls; the names read into them are not part of the
    // result.
    static PenNames blocks, chars, items;
    StageCells grid, palette, undo;
    r.bRead = ReadStageFile(&r.header, grid, palette, blocks, chars, items, nullptr, path, undo, false) == 1;
    for (const StageCell& c : grid) {
        if (HasCharacter(c) && c.m_Character.m_nKind == CHARKIND_PLAYER) r.nPlayers++;
        if (HasCharacter(c) && c.m_Character.m_nKind == CHARKIND_OTHER) r.nCharacters++;
        // The value -1 means the item does not clear the stage; any other value, 0 included,
        // counts as clearing.
        if (HasItem(c) && c.m_Item.m_nStageClear != -1) r.nClearing++;
        if (HasItem(c) && c.m_Item.m_nScore > 0) r.nScoring++;
    }
    // The counts are complete by now, which matters because this call empties the grid.
    FreeItemMessages(grid, true);
    FreeItemMessages(palette, true);
    return r;
}

void ExpectPlayable(const char* path) {
    SCOPED_TRACE(path);
    StageCheck s = ReadBuiltInStage(path);
    // Stops before the counts are judged, so an unreadable file gives one failure and not a series
    // of misleading ones.
    ASSERT_TRUE(s.bRead);
    EXPECT_EQ(1, s.nPlayers);
    EXPECT_GE(s.nClearing, 1);
    EXPECT_GE(s.nCharacters, 2);
    EXPECT_GE(s.nScoring, 1);
    // The music it names is in the game folder.
    ASSERT_NE('\0', s.header.m_szBgm[0]);
    EXPECT_TRUE(PFile_Exists(s.header.m_szBgm)) << s.header.m_szBgm;
}

TEST_F(GameFolder, EveryBuiltInStageReadsBackWithAPlayerAndAClearingItem) {
    char path[260];
    for (int world = 1; world <= 4; world++) {
        int stages = 0;
        for (int stage = 1;; stage++) {
            std::snprintf(path, sizeof path, "data\\通常%d-%d.stg3k450", world, stage);
            // The first missing number ends the world. The minimum of two after the loop keeps a
            // world with no files from passing unnoticed.
            if (!PFile_Exists(path)) break;
            ExpectPlayable(path);
            stages++;
        }
        EXPECT_GE(stages, 2) << "world " << world;
    }
    for (int stage = 1; stage <= 8; stage++) {
        // The number of these stages is fixed, so there is no existence check: a missing file
        // fails in ExpectPlayable.
        std::snprintf(path, sizeof path, "data\\地獄%d.stg3k450", stage);
        ExpectPlayable(path);
    }
}

TEST_F(GameFolder, MusicAndEffectsLoadThroughTheProgramsReaders) {
    for (const char* name : {"midi\\Title.mid", "midi\\Edit.mid", "midi\\Stage.mid", "midi\\Forest.mid",
                             "midi\\Cave.mid", "midi\\Castle.mid", "midi\\Hell.mid"}) {
        SmfData smf(name);
        EXPECT_NE(nullptr, smf.Image()) << name;
        EXPECT_GT(smf.ImageSize(), 22u) << name;
    }
    // For this music file just the presence is checked; it is not opened by a reader.
    EXPECT_TRUE(PFile_Exists("midi\\Sky.ogg"));
    for (const WaveEntry& w : g_WaveTable) {
        // Cleared first because the EXPECT lets the loop go on after a failed read, and
        // DSFreeWaveData is then still called on it.
        WaveData wave{};
        EXPECT_TRUE(DSReadWaveFile(w.szFileName, &wave)) << w.szFileName;
        DSFreeWaveData(&wave);
    }
}

TEST_F(GameFolder, TheFirstUserFilesOpenWorldOneAndStageOneAndGiveTheEditorAPalette) {
    static PlayRecord record;
    ASSERT_EQ(1, ReadPlayRecord(&record));
    EXPECT_EQ(1, record.m_nWorldOpen);
    EXPECT_EQ(1, record.m_nStageOpen);
    static PenNames blocks, chars, items;
    StageCells palette;
    ASSERT_EQ(1, ReadPaletteFile(palette, blocks, chars, items, DEFAULT_PALETTE_FILE));
    // Makes sure the list has its full length before pen 1 is indexed below.
    ASSERT_EQ(PEN_COUNT, GetCellCount(palette));
    // A reference into the palette list, so it must not be used after FreeItemMessages has emptied
    // that list.
    const CharacterRecord& player = palette[1].m_Character;
    EXPECT_EQ(CHARKIND_PLAYER, player.m_nKind);
    EXPECT_EQ(1, player.m_nGraphic);
    bool jumps = false;
    // The jump may stand in any action slot; what matters is that one entry has both the jump kind
    // and key 1.
    for (const ActionEntry& a : player.m_Actions) jumps = jumps || (a.m_nKind == ACTION_JUMP && a.m_nKey == 1);
    EXPECT_TRUE(jumps) << "the player's first key jumps";
    EXPECT_NE('\0', blocks[1][0]);
    FreeItemMessages(palette, true);
    for (const char* dir : {"user_data\\stg3", "user_data\\rpl3", "user_data\\plt3"}) EXPECT_TRUE(PFile_IsDirectory(dir)) << dir;
}

// Running the stage compiler into a folder whose user files exist leaves them as they were,
// and makes them when they are missing.
TEST(StageCompiler, MakesUserFilesOnlyWhenMissing) {
    // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters in
    // place.
    char tmpl[] = "/tmp/datatest-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    std::string root = tmpl;
    fs::create_directories(root + "/user_data/plt3");
    const std::string record = root + "/user_data/Record.rec", palette = root + "/user_data/plt3/default.plt3k";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // compiler runs.
    std::ofstream(record, std::ios::binary) << "mine";
    // Runs the compiler through the shell with dummy video and audio drivers, so it needs no
    // display or sound device. The single quotes keep paths with spaces whole. A result of 0 means
    // success.
    auto run = [&] {
        std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + MAKE_STAGES_PATH + "' '" + root +
                          "' '" STAGE_SOURCE_DIR "/palette.txt' '" STAGE_SOURCE_DIR "/w1-1.txt'";
        return std::system(cmd.c_str());
    };
    ASSERT_EQ(0, run());
    std::ifstream in(record, std::ios::binary);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ("mine", kept.str());
    // The palette did not exist before this run, so one run shows both halves of the rule: the
    // record kept and the palette made.
    EXPECT_TRUE(fs::exists(palette));
    char stage[260];
    // Turns the program's path into the name used on disk, which is then looked for below the
    // temporary folder.
    ASSERT_GT(PFile_NativePath("data\\通常1-1.stg3k450", stage, sizeof stage), 0);
    EXPECT_TRUE(fs::exists(root + "/" + stage));
    // The second run swaps the roles: now the record is missing and the palette belongs to the
    // user.
    fs::remove(record);
    std::ofstream(palette, std::ios::binary | std::ios::trunc) << "my palette";
    ASSERT_EQ(0, run());
    // A newly made record file is four bytes longer than the structure it holds.
    EXPECT_EQ(4 + (uintmax_t)sizeof(PlayRecord), fs::file_size(record));
    // "my palette" is 10 bytes long, so this size shows that the user's file was not replaced.
    EXPECT_EQ(10u, fs::file_size(palette));
    fs::remove_all(root);
}

}  // namespace
