// A start-up that cannot finish ends with a non-zero exit code and a report line that names
// what failed.
#include "tests/harness/harness.h"
#include "platform/p_file.h"
#include <gtest/gtest.h>
#include <filesystem>

using namespace harness;
namespace fs = std::filesystem;

namespace {

// The built game's folder sub, linked file by file, with the file name replaced by bytes, or
// left out when bytes is null.
void LinkFolderWith(const char* sub, const fs::path& name, const std::string* bytes) {
    fs::create_directories(sub);
    for (const auto& entry : fs::directory_iterator(fs::path(GAME_DIR_PATH) / sub))
        if (entry.path().filename() != name) fs::create_symlink(entry.path(), fs::path(sub) / entry.path().filename());
    if (bytes) WriteFile((fs::path(sub) / name).string(), *bytes);
}

struct FailureCase {
    const char* name;
    const char* file;         // the program's path of the file that is cut short or left out
    bool bTruncate;
    const char* step;         // the step the report line names
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StartupFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartupFailure, EndsWithANonZeroCodeAndNamesTheStep) {
    const FailureCase& c = GetParam();
    EnterGameDir(false);
    WriteWindowedSystemIni();
    char native[512];
    ASSERT_GT(PFile_NativePath(c.file, native, sizeof native), 0);
    const fs::path file(native);
    for (const char* sub : {"bmp", "wave", "midi", "data"}) {
        if (!fs::exists(fs::path(GAME_DIR_PATH) / sub)) GTEST_SKIP() << "game data not built";
        if (file.parent_path() == sub) {
            std::string cut = ReadFile(std::string(GAME_DIR_PATH) + "/" + native).substr(0, 40);
            LinkFolderWith(sub, file.filename(), c.bTruncate ? &cut : nullptr);
        } else {
            fs::create_directory_symlink(fs::path(GAME_DIR_PATH) / sub, sub);
        }
    }
    int frames = 0;
    EXPECT_EQ(1, RunGame([&](int f) { frames = f; }));
    EXPECT_EQ(0, frames);
    const std::string line = std::string("起動に失敗しました : ") + c.step + " " + c.file + "\n";
    EXPECT_NE(std::string::npos, ReadFile("Report.txt").find(line)) << Utf8(ReadFile("Report.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StartupFailure,
    ::testing::Values(
        FailureCase{"truncated_palette", "bmp\\Palette.bmp", true, "DDLoadPaletteFromFile"},
        FailureCase{"missing_debug_picture", "bmp\\Debug.bmp", false, "DDCreateSurfaceFromBitmapList"},
        FailureCase{"truncated_wave", "wave\\決定.wav", true, "DSCreateBufferGroup"}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

}  // namespace
