// The program's icon (resource 103): a 16 x 16 picture of the hero's face, one character a
// pixel, with its colours.
#pragma once
#include <cstdint>

inline constexpr const char* kIcon103[16] = {
    "................",
    ".....RRRRRR.....",
    "...RRRRRRRRRR...",
    "..RRRRRRRRRRRR..",
    "..RRWWRRRRRRRRR.",
    "..KKKKKKKKKKKK..",
    "..KSSSSSSSSSSK..",
    "..KSSKSSSSKSSK..",
    "..KSSKSSSSKSSK..",
    "..KSSSSSSSSSSK..",
    "...KSSSMMSSSK...",
    "....KSSSSSSK....",
    ".....KKKKKK.....",
    "....BBBBBBBB....",
    "...BBBBBBBBBB...",
    "................",
};

// 0xAARRGGBB of each character; '.' is clear.
inline uint32_t Icon103Colour(char c) {
    switch (c) {
    case 'R': return 0xFFD03030;
    case 'W': return 0xFFFFFFFF;
    case 'K': return 0xFF302020;
    case 'S': return 0xFFF8C8A0;
    case 'M': return 0xFFB04040;
    case 'B': return 0xFF3050C0;
    default: return 0x00000000;
    }
}
