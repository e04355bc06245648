/*
 * Checks a replay's input log, in which recording and reading move one shared cursor. A write in
 * the middle drops the words after it, a read at the end returns 1, and a slide takes over the
 * other run whole.
 */
#include "scenes/replay.h"
#include <gtest/gtest.h>

namespace {

TEST(Replay, RecordingAfterMovingTheCursorBackCutsTheRest) {
    Replay r;
    for (int32_t w = 0; w < 10; ++w) r.RecordInput(&w);
    r.m_nCursor = 3;
    const int32_t word = 77;
    r.RecordInput(&word);
    ASSERT_EQ(4u, r.m_Input.size());
    EXPECT_EQ(77, r.m_Input[3]);
    EXPECT_EQ(4, r.m_nCursor);
}

TEST(Replay, ReadingStopsAtTheEnd) {
    Replay r;
    // No recorded word is -5, so finding it again shows that a read at the end leaves the output
    // alone.
    int32_t out = -5;
    EXPECT_EQ(1, r.ReadInput(&out));
    EXPECT_EQ(-5, out);
    const int32_t a = 1, b = 2;
    r.RecordInput(&a);
    r.RecordInput(&b);
    r.m_nCursor = 0;
    EXPECT_EQ(0, r.ReadInput(&out));
    EXPECT_EQ(1, out);
    EXPECT_EQ(0, r.ReadInput(&out));
    EXPECT_EQ(2, out);
    EXPECT_EQ(1, r.ReadInput(&out));
}

TEST(Replay, SlideCopiesTheCurrentRun) {
    Replay current, previous;
    for (int32_t w = 0; w < 1000; ++w) current.RecordInput(&w);
    for (int32_t w = 0; w < 200; ++w) previous.RecordInput(&w);
    previous.Slide(current);
    EXPECT_EQ(current.m_Input, previous.m_Input);
    EXPECT_EQ(1000, previous.m_nCursor);
}

}  // namespace
