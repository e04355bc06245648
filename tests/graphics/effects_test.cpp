// Fades, palette effects, bitmap-font cells and the composite draws.
#include "tests/graphics/gfx_fixture.h"
#include <cmath>
#include <cstring>

using namespace gfx;

namespace {

const Mode kD3D{RENDERER_DIRECT3D, 32, 1, "D3D"}, kDD8{RENDERER_DIRECTDRAW, 8, 0, "DD8"},
    kDD32{RENDERER_DIRECTDRAW, 32, 0, "DD32"};

uint32_t Pixel(const std::vector<uint32_t>& px, int x, int y) { return px.at((size_t)y * 640 + x); }

// 16 calls per fade; the picture at each call follows sin of the angle.
TEST(Fade, AcceleratedOverlayCallByCall) {
    StartLayer(kD3D);
    std::vector<bool> results;
    std::vector<uint32_t> shades;
    for (int call = 1; call <= 17; ++call) {
        DDFillRectPal(&g_BackBuffer, 0, 0, 640, 480, 4);
        results.push_back(DDFadeOut(g_Palette, 0, 255, 0, 0, 0, 6.0, g_BasePalette, false));
        shades.push_back(Pixel(Shown(), 10, 10) & 255);
    }
    for (int i = 0; i < 15; ++i) EXPECT_FALSE(results[(size_t)i]) << i;
    EXPECT_TRUE(results[15]);
    EXPECT_FALSE(results[16]);              // a new fade starts at 90
    EXPECT_EQ(255u, shades[0]);             // first call: the full picture
    EXPECT_EQ(0u, shades[15]);              // last call: black
    EXPECT_EQ(255u, shades[16]);
    for (int i = 1; i < 16; ++i) EXPECT_LE(shades[(size_t)i], shades[(size_t)i - 1]);
    // Fade-in with reset draws the full picture and ends at once.
    DDFillRectPal(&g_BackBuffer, 0, 0, 640, 480, 4);
    EXPECT_TRUE(DDFadeIn(g_Palette, 0, 255, 0, 0, 0, 6.0, g_BasePalette, true));
    EXPECT_EQ(kWhite, Pixel(Shown(), 10, 10));
    StopLayer();
}

TEST(Fade, PaletteFactorAt8Bits) {
    StartLayer(kDD8);
    for (int call = 1; call <= 16; ++call) {
        const bool done = DDFadeOut(g_Palette, 0, 255, 0, 0, 0, 6.0, g_BasePalette, false);
        const double angle = std::max(0.0, 90.0 - 6.0 * (call - 1));
        const int f = (int)(std::sin(angle * M_PI / 180.0) * 256);
        EXPECT_EQ((uint8_t)((255 * f) >> 8), g_Palette[4].peRed) << call;
        EXPECT_EQ(call == 16, done);
    }
    StopLayer();
}

TEST(Fade, FrozenScreenBlendsAt32Bits) {
    StartLayer(kDD32);
    DDFillRectPal(&g_BackBuffer, 0, 0, 640, 480, 4);
    EXPECT_FALSE(DDFadeOut(g_Palette, 0, 255, 0, 0, 0, 6.0, g_BasePalette, false));
    DDFillRectPal(&g_BackBuffer, 0, 0, 640, 480, 1);   // later drawing does not show: the copy was frozen
    for (int i = 0; i < 7; ++i) DDFadeOut(g_Palette, 0, 255, 0, 0, 0, 6.0, g_BasePalette, false);
    const int f = (int)(std::sin(48.0 * M_PI / 180.0) * 256);   // the eighth call
    const uint32_t c = (uint32_t)((255 * f) >> 8);
    EXPECT_EQ(c << 16 | c << 8 | c, Pixel(Shown(), 5, 5));
    StopLayer();
}

TEST(Palette, BlendAndRotate) {
    PaletteEntry src[256], dst[256];
    for (int i = 0; i < 256; ++i) src[i] = {(uint8_t)i, (uint8_t)(255 - i), 101, 0};
    DDBlendPalette(dst, 10, 20, 128, 0, 0, 0, src);
    EXPECT_EQ(7, dst[15].peRed);
    EXPECT_EQ(120, dst[15].peGreen);
    EXPECT_EQ(50, dst[15].peBlue);
    EXPECT_EQ(1, dst[15].peFlags);
    g_nDDBpp = 8;
    DDRotatePalette(dst, 192, 199, 1, 0, src);
    EXPECT_EQ(199, dst[192].peRed);
    EXPECT_EQ(192, dst[193].peRed);
    EXPECT_EQ(200, dst[200].peRed);
    DDRotatePalette(dst, 192, 199, 2, 1, src);
    EXPECT_EQ(194, dst[192].peRed);
    EXPECT_EQ(192, dst[198].peRed);
    g_nDDBpp = 24;
    memset(dst, 0, sizeof dst);
    DDRotatePalette(dst, 192, 199, 1, 0, src);   // not at this depth
    EXPECT_EQ(0, dst[192].peRed);
}

// A sheet whose cell (c, r) is grey level r * 16 + c, so a read pixel names its cell.
class Text : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        StartLayer(GetParam());
        harness::WriteFile("bmp/Cells.bmp", MakeBmp(24, 64, 64, {}, [](int x, int y) {
                               const uint32_t v = (uint32_t)(y / 4 * 16 + x / 4);
                               return v == 0xFF || v == 0 ? 0x010101u : v * 0x010101u;
                           }));
        ASSERT_EQ(0, DDCreateSurfaceFromFile(&m_Sheet, "bmp\\Cells.bmp", 1, g_nDDBpp, 0, 0, 0, 0, 0, 0, 0));
        DDFillRectPal(&g_BackBuffer, 0, 0, 640, 480, 3);
    }
    void TearDown() override {
        DDReleaseSurface(&m_Sheet);
        StopLayer();
    }
    // The cell drawn at (x, y), from its grey level; -1 for the background.
    static int Cell(const std::vector<uint32_t>& px, int x, int y) {
        const uint32_t c = Pixel(px, x + 1, y + 1);
        return c == kBlue ? -1 : (int)(c & 255);
    }
    SD m_Sheet;
};

TEST_P(Text, CellsKanaModesAndLineBreaks) {
    DDDrawText(&g_BackBuffer, 0, 0, 4, 4, &m_Sheet, "\xB1^\xB1@$\xDD\xDE");
    DDDrawText(&g_BackBuffer, 100, 100, 4, 4, &m_Sheet, "12:34\n5");
    auto px = Shown();
    EXPECT_EQ(0x11, Cell(px, 0, 0));    // hiragana: row 1
    EXPECT_EQ(0xB1, Cell(px, 4, 0));    // katakana: its own cell
    EXPECT_EQ(0x9D, Cell(px, 8, 0));    // back to hiragana, "$" takes no room
    EXPECT_EQ(0xDE, Cell(px, 12, 0));   // voicing mark shared by both modes
    EXPECT_EQ(-1, Cell(px, 16, 0));
    EXPECT_EQ(0x31, Cell(px, 100, 100));
    EXPECT_EQ(0x32, Cell(px, 104, 100));
    EXPECT_EQ(0x33, Cell(px, 100, 104));   // ":" ends the line
    EXPECT_EQ(0x35, Cell(px, 100, 108));
}

TEST_P(Text, LineWrapsAtTheScreenWidthAndFormattedTextIsCut) {
    std::string longText(300, '1');
    DDDrawTextF(&g_BackBuffer, 0, 200, 16, 4, &m_Sheet, "%s", longText.c_str());
    auto px = Shown();
    EXPECT_NE(-1, Cell(px, 624, 200));   // the 40th cell ends the line
    EXPECT_NE(-1, Cell(px, 0, 204));
    // 255 cells: six full lines of 40 and 15 on the seventh.
    EXPECT_NE(-1, Cell(px, 14 * 16, 224));
    EXPECT_EQ(-1, Cell(px, 15 * 16, 224));
}

TEST_P(Text, NumbersAndFlips) {
    DDDrawNumber(&g_BackBuffer, 0, 300, 4, 4, &m_Sheet, 0, 12, BLT_COPY, 0, 1, 0);
    DDDrawNumber(&g_BackBuffer, 0, 310, 4, 4, &m_Sheet, 0, 12, BLT_COPY, 345, 6, 0);
    DDDrawNumber(&g_BackBuffer, 0, 320, 4, 4, &m_Sheet, 0, 12, BLT_COPY, 345, 6, 1);
    auto px = Shown();
    EXPECT_EQ(0x30, Cell(px, 0, 300));
    EXPECT_EQ(-1, Cell(px, 4, 300));
    EXPECT_EQ(-1, Cell(px, 8, 310));
    EXPECT_EQ(0x33, Cell(px, 12, 310));    // three cells right of x
    EXPECT_EQ(0x35, Cell(px, 20, 310));
    EXPECT_EQ(0x33, Cell(px, 6, 320));     // centred: one and a half cells
    EXPECT_EQ(-1, Cell(px, 4, 320));
    // The card flip: full width at r = 0, a two-pixel sliver at r = u - 1, the second picture at r = u.
    struct Case { int r, left, right, cell; } cases[] = {{0, 400, 415, 0x11}, {7, 407, 408, 0x11}, {8, 407, 408, 0x22}};
    for (const Case& c : cases) {
        DDFillRectPal(&g_BackBuffer, 0, 0, 640, 480, 3);
        DDDrawFlip(&g_BackBuffer, 400, 400, 16, 4, &m_Sheet, 4, 4, &m_Sheet, 8, 8, 4, 4, BLT_COPY, c.r, 0);
        auto p = Shown();
        EXPECT_EQ(c.cell, (int)(Pixel(p, c.left, 401) & 255)) << c.r;
        EXPECT_EQ(c.cell, (int)(Pixel(p, c.right, 401) & 255)) << c.r;
        EXPECT_EQ(kBlue, Pixel(p, c.left - 1, 401)) << c.r;
        EXPECT_EQ(kBlue, Pixel(p, c.right + 1, 401)) << c.r;
    }
}

TEST_P(Text, WindowAndFrame) {
    DDDrawWindow(&g_BackBuffer, 50, 50, 8, 8, &m_Sheet, 2, 4);
    DDDrawWindow(&g_BackBuffer, 150, 50, 8, 8, &m_Sheet, 0, 4);
    auto px = Shown();
    EXPECT_EQ(kWhite, Pixel(px, 48, 48));
    EXPECT_EQ(kWhite, Pixel(px, 59, 59));
    EXPECT_EQ(kBlue, Pixel(px, 60, 60));
    EXPECT_EQ(0x01u, Pixel(px, 51, 51) & 255);   // the block (0, 0) of the pattern
    EXPECT_EQ(kBlue, Pixel(px, 149, 50));        // no outline with t = 0
}

INSTANTIATE_TEST_SUITE_P(Modes, Text, ::testing::Values(kD3D, kDD32),
                         [](const ::testing::TestParamInfo<Mode>& i) { return std::string(i.param.name); });

}  // namespace
