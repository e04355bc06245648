/*
 * Checks the loaders of two settings files against files written into a fresh game folder. The
 * text one, System.ini, is read by position: the n-th value fills the n-th field whatever its key
 * says. The binary one is copied field by field as far as the file reaches. Both loaders return 1
 * once the file could be read, even if it is short, and 0 if it is missing.
 */
#include "shell/settings.h"
#include "tests/harness/harness.h"
#include <gtest/gtest.h>

namespace {

struct IniCase {
    const char* name;
    std::string text;
    SystemIni expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// IniCase; failures then show the case's name.
void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }

class SystemIniTest : public ::testing::TestWithParam<IniCase> {};

TEST_P(SystemIniTest, ReadsValuesByPosition) {
    harness::EnterGameDir(false);
    const IniCase& c = GetParam();
    harness::WriteFile("System.ini", c.text);
    // Starts zeroed, so a nonzero value expected for an entry the text lacks, such as VSync 2
    // after only three lines, has to come from the loader.
    SystemIni ini{};
    ASSERT_EQ(1, LoadSystemIni("System.ini", &ini));
    EXPECT_EQ(c.expected.m_nDirect3D, ini.m_nDirect3D);
    EXPECT_EQ(c.expected.m_bWindow, ini.m_bWindow);
    EXPECT_EQ(c.expected.m_nBpp, ini.m_nBpp);
    EXPECT_EQ(c.expected.m_nVSync, ini.m_nVSync);
    EXPECT_EQ(c.expected.m_nReserve, ini.m_nReserve);
    EXPECT_EQ(c.expected.m_bFPS, ini.m_bFPS);
    EXPECT_EQ(c.expected.m_nActionOffsetMode, ini.m_nActionOffsetMode);
    EXPECT_EQ(c.expected.m_nMidiDevice, ini.m_nMidiDevice);
}

const std::string kFull = "Direct3D=1\nWindow=1\nBpp=32\nVSync=0\nReserve=5\nFPS=2\nActionOffsetMode=1\nMidiDevice=3\n";

// Each expected list follows the order of the lines. An equals sign inside a comment counts as an
// entry: "// a=b" reads as 0 and becomes Window, which pushes Window's 1 into Bpp and 32 into
// VSync. A value of 5000 digits stops at the largest int32 and the next lines still land in their
// own fields.
INSTANTIATE_TEST_SUITE_P(
    Texts, SystemIniTest,
    ::testing::Values(
        IniCase{"plain", kFull, {1, 1, 32, 0, 5, 2, 1, 3}},
        IniCase{"comment_after_value",
                "Direct3D=1 // use it\nWindow=1\nBpp=16\nVSync=1\nReserve=0\nFPS=1\nA=0\nM=1\n",
                {1, 1, 16, 1, 0, 1, 0, 1}},
        IniCase{"blanks_and_tabs", "Direct3D =\t 1\nWindow = 1\nBpp= \t16\nVSync=2\nR=0\nF=1\nA=0\nM=1\n",
                {1, 1, 16, 2, 0, 1, 0, 1}},
        IniCase{"slash_ends_value", "Direct3D=0\nWindow=0\nBpp=16/32\nVSync=2\nR=0\nF=1\nA=0\nM=1\n",
                {0, 0, 16, 2, 0, 1, 0, 1}},
        IniCase{"crlf", "Direct3D=1\r\nWindow=1\r\nBpp=32\r\nVSync=0\r\nR=0\r\nF=0\r\nA=1\r\nM=2\r\n",
                {1, 1, 32, 0, 0, 0, 1, 2}},
        IniCase{"comment_with_equals_shifts",
                "Direct3D=1\n// a=b\nWindow=1\nBpp=32\nVSync=0\nR=0\nF=1\nA=0\n",
                {1, 0, 1, 32, 0, 0, 1, 0}},
        IniCase{"fewer_than_eight_keeps_read_values", "Direct3D=1\nWindow=1\nBpp=16",
                {1, 1, 16, 2, 0, 1, 0, 1}},
        IniCase{"empty_value_is_zero", "Direct3D=\nWindow=x\nBpp=32\nVSync=0\nR=0\nF=1\nA=0\nM=1\n",
                {0, 0, 32, 0, 0, 1, 0, 1}},
        IniCase{"overlong_value", "Direct3D=" + std::string(5000, '7') + "\nWindow=1\nBpp=32\nVSync=0\nR=0\nF=1\nA=0\nM=1\n",
                {2147483647, 1, 32, 0, 0, 1, 0, 1}}),
    [](const ::testing::TestParamInfo<IniCase>& i) { return std::string(i.param.name); });

TEST(SystemIni, MissingFileFails) {
    harness::EnterGameDir(false);
    SystemIni ini{};
    EXPECT_EQ(0, LoadSystemIni("System.ini", &ini));
}

// Lays the fields out as 32-bit values from offset 4, the first four bytes staying zero. Fields
// that would cross the size are dropped.
std::string ConstructionBytes(std::initializer_list<int32_t> fields, size_t size = 104) {
    std::string b(size, '\0');
    size_t off = 4;
    for (int32_t v : fields) {
        if (off + 4 > size) break;
        memcpy(&b[off], &v, 4);
        off += 4;
    }
    return b;
}

TEST(Construction, FullFileAndFrameRateZero) {
    harness::EnterGameDir(false);
    harness::WriteFile("c.cnst3k", ConstructionBytes({0, 1, 0, 1, 6, 12, 5, 4, 3, 1, 1, 0, 1, 0}));
    Construction c{};
    ASSERT_EQ(1, LoadConstruction("c.cnst3k", &c));
    EXPECT_EQ(0, c.m_bMusic);
    EXPECT_EQ(1, c.m_bMode[0]);
    EXPECT_EQ(0, c.m_bMode[1]);
    EXPECT_EQ(6, c.m_nWorldMax);
    EXPECT_EQ(12, c.m_nStageMax);
    EXPECT_EQ(4, c.m_nLife[1]);
    EXPECT_EQ(1, c.m_bPauseHide);
    EXPECT_EQ(1, c.m_bFrameRate);
    EXPECT_EQ(60, c.m_nFrameRate);  // 0 in the file
}

TEST(Construction, ShortFileFillsOnlyWhatItCovers) {
    harness::EnterGameDir(false);
    // 24 bytes hold the four leading bytes and five fields, so the 9 is the last value covered;
    // m_nStageMax, next in line, must keep its 0x11 fill.
    harness::WriteFile("c.cnst3k", ConstructionBytes({1, 1, 1, 1, 9}, 24));
    Construction c;
    memset(&c, 0x11, sizeof c);
    ASSERT_EQ(1, LoadConstruction("c.cnst3k", &c));
    EXPECT_EQ(9, c.m_nWorldMax);
    EXPECT_EQ(0x11111111, c.m_nStageMax);
}

TEST(Construction, MissingFileLeavesRecord) {
    harness::EnterGameDir(false);
    Construction c;
    SetDefaultConstruction(&c);
    EXPECT_EQ(0, LoadConstruction("user_data\\Construction.cnst3k", &c));
    EXPECT_EQ(4, c.m_nWorldMax);
    EXPECT_EQ(8, c.m_nStageMax);
    EXPECT_EQ(60, c.m_nFrameRate);
}

}  // namespace
