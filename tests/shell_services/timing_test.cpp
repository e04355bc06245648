// Frame pacing, the frame counters and the animation stepper on the virtual clock.
#include "shell/timing.h"
#include "graphics/dd.h"
#include "platform/p_system.h"
#include "platform/p_test.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace {

void StartClock() { PSys_SetVirtualClock(1); }

// Moves the virtual clock so that the millisecond clock reads ms.
void SetClockTo(uint32_t ms) { PSys_AdvanceClock(ms - PSys_TimeMs()); }

// A steady 60 frames per second: frame k at k * 1000 / 60 ms, in whole milliseconds.
void SteadyFrame(int k, uint32_t base) { SetClockTo(base + (uint32_t)((long long)k * 1000 / 60)); }

TEST(FrameCounter, CountsOnceEveryCountCalls) {
    CountFrame(0, 60);
    EXPECT_EQ(1, CountFrame(2, 60));
    for (int i = 1; i <= 59; ++i) EXPECT_EQ(0, CountFrame(1, 60)) << i;
    EXPECT_EQ(0, CountFrame(2, 60));
    EXPECT_EQ(1, CountFrame(1, 60));
    EXPECT_EQ(1, CountFrame(2, 60));
    EXPECT_EQ(0, CountFrame(0, 60));
}

// The first call opens the first window and is counted in it; every later window loses the
// call that closes its predecessor. Until the first window closes the target rate stands.
TEST(FrameCounter, FpsShowsTheTargetForTheFirstSecondThenFiftyNineForASteady60) {
    StartClock();
    const uint32_t base = PSys_TimeMs();
    std::vector<int> shown;
    for (int k = 0; k < 200; ++k) {
        SteadyFrame(k, base);
        shown.push_back(CountFPS(1));
    }
    for (int k = 0; k < 60; ++k) EXPECT_EQ(60, shown[k]) << k;
    for (int k = 60; k < 120; ++k) EXPECT_EQ(60, shown[k]) << k;
    for (int k = 120; k < 200; ++k) EXPECT_EQ(59, shown[k]) << k;
    EXPECT_EQ(59, CountFPS(0));
}

// A wait (a dialog, a load) is no slow second: the measurement starts anew with the target
// rate standing, whether the frame loop notices the gap or the wait is announced. A steady
// slow rate is still measured as it is.
TEST(FrameCounter, FpsStartsAnewAfterAWaitAndStillMeasuresSlowFrames) {
    struct Case { const char* name; bool announce; uint32_t pauseMs; };
    const Case cases[] = {{"noticed 3 s", false, 3000}, {"noticed 300 ms", false, 300}, {"announced 100 ms", true, 100}};
    for (const Case& c : cases) {
        StartClock();
        uint32_t base = PSys_TimeMs();
        for (int k = 0; k < 150; ++k) SteadyFrame(k, base), CountFPS(1);
        ASSERT_EQ(59, CountFPS(0)) << c.name;
        // Half a window of frames, then the wait inside the window.
        base = PSys_TimeMs();
        for (int k = 1; k <= 30; ++k) SteadyFrame(k, base), CountFPS(1);
        PSys_AdvanceClock(c.pauseMs);
        if (c.announce) RestartFrameTiming();
        base = PSys_TimeMs();
        std::vector<int> shown;
        for (int k = 0; k < 130; ++k) SteadyFrame(k, base), shown.push_back(CountFPS(1));
        for (int k = 0; k < 60; ++k) EXPECT_EQ(60, shown[k]) << c.name << " frame " << k;
        EXPECT_EQ(59, shown[129]) << c.name;
    }
    StartClock();
    uint32_t base = PSys_TimeMs();
    int last = 0;
    for (int k = 0; k < 20; ++k) SetClockTo(base + (uint32_t)k * 300), last = CountFPS(1);
    EXPECT_EQ(3, last);   // 3 frames counted in each window of 300 ms frames
}

TEST(FrameCounter, FpsWindowCrossesTheClockWrap) {
    StartClock();
    const uint32_t base = 0xFFFFFFFFu - 500;
    SetClockTo(base);
    int last = -1;
    for (int k = 0; k < 130; ++k) {
        SteadyFrame(k, base);
        last = CountFPS(1);
    }
    EXPECT_EQ(59, last);
}

TEST(FramePacing, NextDeadlineCountsFromThePassingCall) {
    StartClock();
    EXPECT_TRUE(IsFrameTime(0));
    const uint32_t t0 = PSys_TimeMs();
    EXPECT_TRUE(IsFrameTime(60));
    struct Step { uint32_t at; bool due; };
    // 1000 / 60 = 16 ms after the pass; a late pass at 40 moves the next deadline to 56, so
    // lost time is never made up.
    const Step steps[] = {{1, false}, {15, false}, {16, true}, {17, false}, {31, false},
                          {40, true}, {55, false}, {56, true}};
    for (const Step& s : steps) {
        SetClockTo(t0 + s.at);
        EXPECT_EQ(s.due, IsFrameTime(60)) << "at " << s.at;
    }
    EXPECT_TRUE(IsFrameTime(0));
}

TEST(FramePacing, NextDeadlineSurvivesTheClockWrap) {
    StartClock();
    const uint32_t t0 = 0xFFFFFFFFu - 5;
    SetClockTo(t0);
    EXPECT_TRUE(IsFrameTime(60));
    SetClockTo(t0 + 8);   // past the wrap, 8 ms after the pass
    EXPECT_FALSE(IsFrameTime(60));
    SetClockTo(t0 + 16);
    EXPECT_TRUE(IsFrameTime(60));
}

TEST(FramePacing, ScheduledPacingIsAlwaysDueWithoutTheAcceleratedBackEnd) {
    StartClock();
    lpDTCon = nullptr;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(IsFrameDue(60));
}

TEST(FramePacing, ScheduledPacingRunsFramesAtTheirTimesAndTheNextRunASecondLater) {
    StartClock();
    lpDTCon = reinterpret_cast<DTCon*>(&lpDTCon);   // only tested for null
    const uint32_t start = 0xFFFFFFFFu - 300;       // the run crosses the clock wrap
    SetClockTo(start);
    EXPECT_TRUE(IsFrameDue(0));
    int shown = 0;
    for (uint32_t ms = 0; ms <= 1000 && shown < 60; ++ms) {
        SetClockTo(start + ms);
        while (shown < 60 && IsFrameDue(60)) {
            // Frame n is due at n * (1000.0 / 60) ms, the first whole ms not before it.
            EXPECT_EQ((uint32_t)std::ceil(shown * (1000.0 / 60)), ms) << "frame " << shown;
            ++shown;
        }
    }
    ASSERT_EQ(60, shown);
    // The 60th frame passed at 984 ms; the next run's first frame is due a second after the
    // first run's start, so 60 frames take a second.
    SetClockTo(start + 999);
    EXPECT_FALSE(IsFrameDue(60));
    SetClockTo(start + 1000);
    EXPECT_TRUE(IsFrameDue(60));
    EXPECT_FALSE(IsFrameDue(60));
    lpDTCon = nullptr;
}

// A pause of 3 seconds (or a slow stretch of more than a frame) starts a new run: its frames
// follow at the frame rate instead of a burst of the missed ones.
TEST(FramePacing, ScheduledPacingStartsANewRunAfterAPauseInsteadOfABurst) {
    StartClock();
    lpDTCon = reinterpret_cast<DTCon*>(&lpDTCon);
    auto shownAt = [](uint32_t from, uint32_t to) {
        std::vector<uint32_t> at;
        for (uint32_t ms = from; ms <= to; ++ms) {
            SetClockTo(ms);
            if (IsFrameDue(60)) at.push_back(ms);
        }
        return at;
    };
    const uint32_t t0 = PSys_TimeMs() + 1;
    shownAt(t0, t0 + 500);
    const std::vector<uint32_t> after = shownAt(t0 + 3500, t0 + 4000);
    ASSERT_GE(after.size(), 29u);
    EXPECT_EQ(t0 + 3500, after[0]);
    for (size_t i = 1; i < after.size(); ++i) {
        EXPECT_GE(after[i] - after[i - 1], 16u) << "frame " << i;
        EXPECT_LE(after[i] - after[i - 1], 17u) << "frame " << i;
    }
    lpDTCon = nullptr;
}

// Patterns as the objects hold them.
AnimFrame kBlink[] = {{1, 16, 1}, {0, 16, 1}, {ANIM_RESTART, 0, 1}};
AnimFrame kOnce[] = {{2, 14, 0}, {3, 7, 0}, {ANIM_SWITCH, 0, 0}};
AnimFrame kStay[] = {{5, 10, 0}, {ANIM_STAY, 0, 0}};
AnimFrame* kPatterns[] = {kBlink, kOnce, kStay};

TEST(AnimStepper, ControlValuesRestartSwitchAndStay) {
    struct Case { int pattern; std::vector<std::pair<int, int>> runs; int endPattern; };
    // Each run: (value shown after the tick, number of ticks in a row).
    const Case cases[] = {
        {0, {{1, 15}, {0, 16}, {1, 16}, {0, 16}, {1, 16}}, 0},
        {1, {{2, 13}, {3, 7}, {1, 16}, {0, 16}}, 0},
        {2, {{5, 200}}, 2},
    };
    for (const Case& c : cases) {
        AnimCounter a{};
        a.m_lpPattern = kPatterns;
        SetAnimPattern(&a, c.pattern);
        EXPECT_EQ(kPatterns[c.pattern][0].m_nValue, GetAnimValue(&a));
        int tick = 0;
        for (auto [value, ticks] : c.runs)
            for (int i = 0; i < ticks; ++i, ++tick) ASSERT_EQ(value, StepAnim(&a)) << "pattern " << c.pattern << " tick " << tick;
        EXPECT_EQ(c.endPattern, GetAnimPattern(&a));
    }
}

TEST(AnimStepper, PeekShowsTheNextEntryOnTheLastTickAndChangesNothing) {
    AnimCounter a{};
    a.m_lpPattern = kPatterns;
    SetAnimPattern(&a, 1);
    for (int i = 0; i < 13; ++i) StepAnim(&a);
    EXPECT_EQ(3, PeekAnimValue(&a));
    EXPECT_EQ(3, PeekAnimValue(&a));
    EXPECT_EQ(2, GetAnimValue(&a));
    StepAnim(&a);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(3, PeekAnimValue(&a));
    for (int i = 0; i < 6; ++i) StepAnim(&a);
    // Last tick of the last real entry: the control value that follows.
    EXPECT_EQ(ANIM_SWITCH, PeekAnimValue(&a));
    SetAnimPattern(&a, 2);
    for (int i = 0; i < 9; ++i) StepAnim(&a);
    EXPECT_EQ(ANIM_STAY, PeekAnimValue(&a));
}

}  // namespace
