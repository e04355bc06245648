// The real program started from the generated game folder: no file is reported missing and the
// title picture is shown.
#include "tests/harness/harness.h"
#include "platform/p_input.h"

#include <gtest/gtest.h>
#include <set>

using namespace harness;

TEST(GameFolderStart, TheProgramStartsWithoutAMissingFileMessageAndShowsTheTitle) {
    EnterGameDir();
    WriteWindowedSystemIni();
    std::vector<uint32_t> shot;
    int rc = RunGame([&](int f) {
        if (f == 60) shot = Screen();
        if (f == 61) KeyDown(VK_ESCAPE);
    });
    EXPECT_EQ(0, rc);
    for (const std::string& box : Boxes()) ADD_FAILURE() << "box shown: " << Utf8(box);
    ASSERT_EQ(640u * 480u, shot.size());
    std::set<uint32_t> colours(shot.begin(), shot.end());
    EXPECT_GT(colours.size(), 16u) << "the title picture is on the screen";
}
