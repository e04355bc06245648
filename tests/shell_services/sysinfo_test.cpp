// The report's system and display sections and the probes behind them.
#include "shell/sysinfo.h"
#include "shell/trace.h"
#include "tests/harness/harness.h"
#include "graphics/dd.h"
#include "platform/p_test.h"
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the report's system and display sections by writing a real Report.txt in the test's
// folder and reading it back, and calls the probes directly for their limits. CreateReport has to
// come before either section is written. Lines splits the text so that a line can be matched with
// the pattern at the same index. The display section reaches BackEnd through a global pointer, and
// static counters record that call.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(SystemReport, SystemSectionHasEveryLineInOrder) {
    harness::EnterGameDir(false);
    ASSERT_EQ(1, PTest_QuickProbes());   // the harness spares the clock probe's second
    ASSERT_TRUE(CreateReport("Report.txt"));
    ASSERT_EQ(1, WriteSystemInfo());
    const auto lines = Lines(harness::ReadFile("Report.txt"));
    const char* patterns[] = {
        R"(OS : Linux \S+ .* PID 2 Build \d+)",
        R"(CPU : \S* .* \d+)",
        R"(Mem Total : \d+\.\d{3}MB)",
        R"(Mem Free : +\d+MB)",
        R"(Vir Total : \d+\.\d{3}MB)",
        R"(Vir Free : +\d+MB)",
        R"(HD Free : +\d+MB)",
    };
    // Must stop the test on a mismatch: the loop below indexes patterns by line number and would
    // run past the array.
    ASSERT_EQ(std::size(patterns), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i]))) << lines[i];
    // Free disk space is counted in at most 31 bits: 2048 MB at most.
    EXPECT_LE(std::stoi(lines[6].substr(10)), 2048);
}

TEST(SystemReport, ProbesAnswerOrDegrade) {
    harness::EnterGameDir(false);
    // Asks for "at least this version", and the system answers as 10.0: 6.0 passes, 10.1 does not.
    EXPECT_TRUE(IsOSVersion(6, 0));
    EXPECT_TRUE(IsOSVersion(10, 0));
    EXPECT_FALSE(IsOSVersion(10, 1));
    EXPECT_FALSE(IsOSVersion(11, 0));
    EXPECT_EQ(9, GetDDIVersion());
    MemoryStatus m;
    GetMemoryStatus(&m);
    EXPECT_EQ(sizeof m, m.dwLength);
    EXPECT_GT(m.dwTotalPhys, 0u);
    EXPECT_LE(m.dwAvailPhys, m.dwTotalPhys);
    EXPECT_GT(GetRemainMemory(), 0u);
    EXPECT_GT(GetDiskFree(nullptr), 0);
    EXPECT_EQ(0, GetDiskFree("no_such_folder\\x"));
    CPUInfo cpu;
    GetCPUInfo(&cpu);
#if defined(__x86_64__)
    EXPECT_EQ(12u, strlen(cpu.vendor));
    EXPECT_EQ(1, cpu.bSSE2);
    EXPECT_GT(cpu.clock, 0.0);
#endif
}

int s_backEndCalls = 0, s_backEndGrid = -1;
int BackEnd(int withGrid) {
    ++s_backEndCalls;
    s_backEndGrid = withGrid;
    return WriteReport("%s", "RR : 60");
}

TEST(SystemReport, DisplaySectionWritesItsLinesThenTheBackEnds) {
    harness::EnterGameDir(false);
    ASSERT_TRUE(CreateReport("Report.txt"));
    g_bDDWindow = 1;
    g_nDDBpp = 16;
    ASSERT_EQ(1, WriteDisplayInfo(1));   // no back end yet: the common lines only
    g_lpWriteDisplayBackEnd = BackEnd;
    g_bDDWindow = 0;
    ASSERT_EQ(1, WriteDisplayInfo(1));
    // Both calls append to one report. "RR : 60" appears once, at the end, because the first call
    // ran before the back end was set.
    EXPECT_EQ("Mode : Window\nBpp : 16\nMode : Fullscreen\nBpp : 16\nRR : 60\n", harness::ReadFile("Report.txt"));
    EXPECT_EQ(1, s_backEndCalls);
    EXPECT_EQ(1, s_backEndGrid);
    // The pointer outlives the test, so a later display report would still call BackEnd.
    g_lpWriteDisplayBackEnd = nullptr;
}

}  // namespace
