// The built-in stages by file name (without ".stg3k450"), in the menus' order, with short
// labels for printed tables; shared by the replay check and the benches, with the
// benches' run over a stage.
#pragma once
#include "shell/input.h"
#include <cstdint>

namespace builtin {

inline const char* const kStages[] = {
    "通常1-1", "通常1-2", "通常1-3", "通常2-1", "通常2-2", "通常3-1", "通常3-2", "通常3-3", "通常4-1",
    "通常4-2", "地獄1",   "地獄2",   "地獄3",   "地獄4",   "地獄5",   "地獄6",   "地獄7",   "地獄8",
};
inline const char* const kLabels[] = {"w1-1", "w1-2", "w1-3", "w2-1", "w2-2", "w3-1", "w3-2", "w3-3", "w4-1",
                                      "w4-2", "h1",   "h2",   "h3",   "h4",   "h5",   "h6",   "h7",   "h8"};
constexpr int kStageCount = sizeof kStages / sizeof kStages[0];
static_assert(sizeof kLabels / sizeof kLabels[0] == kStageCount);

// The benches' input word for a play frame: right with jumps, back left, a swing and a shot.
inline int32_t RunWord(long frame) {
    const long t = frame % 150;
    int32_t word = 0;
    if (t < 100) word |= PAD_RIGHT;
    else if (t < 120) word |= PAD_LEFT;
    if (t % 30 < 12) word |= PAD_BUTTON1 << 16;
    if (t == 125) word |= PAD_BUTTON2 << 16;
    if (t == 135) word |= PAD_BUTTON3 << 16;
    return word;
}

}  // namespace builtin
