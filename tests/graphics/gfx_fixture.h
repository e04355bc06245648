// Small bitmap fixtures and a headless window for the drawing tests.
#pragma once
#include "graphics/dd.h"
#include "shell/app.h"
#include "shell/bitmap_list.h"
#include "shell/trace.h"
#include "platform/p_system.h"
#include "platform/p_test.h"
#include "platform/p_window.h"
#include "tests/harness/harness.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gfx {

// A Windows bitmap file: bits 1, 4, 8 (indexed with the table) or 24, 32 (pixel = 0xRRGGBB).
inline std::string MakeBmp(int bits, int w, int h, const std::vector<uint32_t>& table,
                           const std::function<uint32_t(int, int)>& pixel, bool topDown = false) {
    const int stride = ((w * bits + 31) / 32) * 4;
    const int colors = bits <= 8 ? (int)table.size() : 0;
    const uint32_t off = 14 + 40 + colors * 4;
    std::string f(off + (size_t)stride * h, '\0');
    auto put16 = [&](size_t at, uint32_t v) { f[at] = (char)v; f[at + 1] = (char)(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) f[at + i] = (char)(v >> (8 * i)); };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, (uint32_t)f.size());
    put32(10, off);
    put32(14, 40);
    put32(18, (uint32_t)w);
    put32(22, (uint32_t)(topDown ? -h : h));
    put16(26, 1);
    put16(28, (uint32_t)bits);
    put32(46, (uint32_t)colors);
    for (int i = 0; i < colors; ++i) {
        const uint32_t c = table[(size_t)i];
        f[54 + i * 4] = (char)(c & 255);
        f[55 + i * 4] = (char)((c >> 8) & 255);
        f[56 + i * 4] = (char)((c >> 16) & 255);
    }
    for (int y = 0; y < h; ++y) {
        const size_t row = off + (size_t)stride * (topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = pixel(x, y);
            switch (bits) {
            case 1: f[row + x / 8] = (char)(f[row + x / 8] | (v & 1) << (7 - x % 8)); break;
            case 4: f[row + x / 2] = (char)(f[row + x / 2] | (v & 15) << (x % 2 ? 0 : 4)); break;
            case 8: f[row + x] = (char)v; break;
            default: {
                const size_t at = row + (size_t)x * (bits / 8);
                f[at] = (char)(v & 255);
                f[at + 1] = (char)((v >> 8) & 255);
                f[at + 2] = (char)((v >> 16) & 255);
            }
            }
        }
    }
    return f;
}

// Palette of the fixtures: 0 the transparent magenta, 1 red, 2 green, 3 blue, 4 white, others grey.
inline std::vector<uint32_t> Table() {
    std::vector<uint32_t> t(256);
    for (int i = 0; i < 256; ++i) t[(size_t)i] = (uint32_t)i * 0x010101u;
    t[0] = 0xFF00FF;
    t[1] = 0xFF0000;
    t[2] = 0x00FF00;
    t[3] = 0x0000FF;
    t[4] = 0xFFFFFF;
    return t;
}
constexpr uint32_t kKey = 0xFF00FF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// The palette picture: top-left pixel is entry 0, the swatch of every entry from row 8.
inline std::string PaletteBmp() {
    return MakeBmp(8, 16, 24, Table(), [](int x, int y) { return y < 8 ? (y == 0 && x == 0 ? 0u : 4u) : (uint32_t)((y - 8) * 16 + x); });
}

// A 64 x 32 sheet: columns 0..31 red with a transparent 4 x 4 hole at (4, 4), columns 32..63 green;
// column 0 and 32 white so mirroring shows.
inline std::string SheetBmp() {
    return MakeBmp(8, 64, 32, Table(), [](int x, int y) -> uint32_t {
        if (x == 0 || x == 32) return 4;
        if (x >= 4 && x < 8 && y >= 4 && y < 8) return 0;
        return x < 32 ? 1 : 2;
    });
}

struct Mode {
    int renderer, bpp, window;
    const char* name;
};
inline void PrintTo(const Mode& m, std::ostream* os) { *os << m.name; }

// Brings the layer up headless with the fixtures' palette and transparent colour.
inline void StartLayer(const Mode& m) {
    harness::EnterGameDir(false);
    PSys_SetVirtualClock(1);
    harness::WriteFile("bmp/Palette.bmp", PaletteBmp());
    harness::WriteFile("bmp/Sheet.bmp", SheetBmp());
    ASSERT_TRUE(PWin_Init());
    g_hWndMain = g_hWnd = PWin_Create("Game", 640, 480, PMsg_DefProc);
    ASSERT_NE(nullptr, g_hWnd);
    CreateReport("Report.txt");
    ASSERT_TRUE(DDInit(m.renderer, g_hWnd, 640, 480, m.bpp, 0, m.window, 1, 60, 0, g_SD, g_BitmapList, 33));
    if (lpDTCon) LinkSharedSurfaces();
    ASSERT_TRUE(DDLoadPaletteFromFile(g_BasePalette, "bmp\\Palette.bmp", 0));
    for (int i = 0; i < 256; ++i) g_Palette[i] = g_BasePalette[i];
    ASSERT_EQ(1, DDSetTransmit("bmp\\Palette.bmp"));
}

inline void StopLayer() {
    DDRelease();
    PWin_Quit();
}

// Presents the back buffer and reads the picture shown.
inline std::vector<uint32_t> Shown() {
    if (lpDTCon) DDPresentD3D(60);
    else DDCopyBackToPrimary();
    return harness::Screen();
}

// Nearest colour of the fixtures' table within a 16-bit rounding.
inline bool Near(uint32_t a, uint32_t b) {
    for (int s = 0; s < 24; s += 8) {
        const int d = (int)((a >> s) & 255) - (int)((b >> s) & 255);
        if (d > 8 || d < -8) return false;
    }
    return true;
}

}  // namespace gfx
