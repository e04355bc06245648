// The text font: extents, a drawn Japanese line, the grid layout and the glyph caches.
#include "tests/graphics/gfx_fixture.h"
#include "graphics/font.h"

using namespace gfx;

namespace {

class FontTest : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        StartLayer(GetParam());
        DDFillRectPal(&g_BackBuffer, 0, 0, 640, 480, 3);
    }
    void TearDown() override {
        m_Font.Release();
        StopLayer();
    }
    void Make(int cellWidth, int cache) {
        m_Font.Create("ＭＳ ゴシック", 0, 16, cellWidth, 16, 255, 27, 1, 255, nullptr, cache);
    }
    static int CountColour(const std::vector<uint32_t>& px, int x0, int y0, int w, int h, uint32_t c) {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) n += px[(size_t)y * 640 + x] == c;
        return n;
    }
    // Text pixels over the blue background, antialiased ones included.
    static int CountInk(const std::vector<uint32_t>& px, int x0, int y0, int w, int h) {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) n += ((px[(size_t)y * 640 + x] >> 16) & 255) >= 0x40;
        return n;
    }
    Font m_Font;
};

TEST_P(FontTest, ExtentsOfOneTwoAndThreeLines) {
    Make(0, 0);
    int w1, h1, w2, h2, w3, h3, we, he;
    m_Font.GetTextExtent("あいう", &w1, &h1);
    m_Font.GetTextExtent("あ\nあいうえお", &w2, &h2);
    m_Font.GetTextExtent("a\n\nab", &w3, &h3);
    m_Font.GetTextExtent("\n\n", &we, &he);
    EXPECT_EQ(16, h1);
    EXPECT_EQ(48, w1);                  // full-width characters are one em each
    EXPECT_EQ(32, h2);
    EXPECT_EQ(80, w2);                  // the widest line
    EXPECT_EQ(48, h3);
    EXPECT_EQ(0, we);
    EXPECT_EQ(48, he);
}

// The font's whole extent fits its 16-pixel line: the underscore and the descender of "y" are
// drawn inside the line, not cut off below it.
TEST_P(FontTest, UnderscoreAndDescenderFitTheLine) {
    Make(0, 0);
    m_Font.Draw(&g_BackBuffer, 200, 100, "y", 0);
    m_Font.Draw(&g_BackBuffer, 100, 100, "_", 0);
    m_Font.Draw(&g_BackBuffer, 300, 100, "y", 0);
    m_Font.Draw(&g_BackBuffer, 300, 100 + 16, "A", 0);   // the next line must not cover it
    auto px = Shown();
    ASSERT_FALSE(px.empty());
    EXPECT_GT(CountInk(px, 100, 100, 16, 16), 3);
    EXPECT_EQ(0, CountInk(px, 100, 100, 16, 8));    // an underscore lies low
    EXPECT_EQ(0, CountInk(px, 100, 116, 16, 8));    // and inside the line
    // The descender reaches the lowest quarter of the line.
    EXPECT_GT(CountInk(px, 200, 112, 16, 4), 0);
    EXPECT_EQ(0, CountInk(px, 200, 116, 16, 8));
}

TEST_P(FontTest, DrawnJapaneseLineShowsInTheTextColourAndStrayLeadByteLosesOnlyItself) {
    Make(0, 0);
    m_Font.Draw(&g_BackBuffer, 100, 100, "日本語のテキスト", 0);
    m_Font.Draw(&g_BackBuffer, 100, 200, "\x82", 0);   // a lead byte without its trail byte
    m_Font.Draw(&g_BackBuffer, 100, 300, "A\nB", 0);
    auto px = Shown();
    ASSERT_FALSE(px.empty());
    EXPECT_GT(CountColour(px, 100, 100, 128, 16, kWhite), 60);
    EXPECT_EQ(0, CountColour(px, 100, 116, 128, 16, kWhite));
    EXPECT_EQ(0, CountColour(px, 90, 190, 40, 40, kWhite));
    EXPECT_GT(CountColour(px, 100, 316, 16, 16, kWhite), 5);   // the second line 16 pixels lower
    EXPECT_EQ(0, CountColour(px, 0, 0, 90, 90, kWhite));
}

TEST_P(FontTest, GridLayoutAndCaches) {
    Make(16, 1);
    int w, h;
    m_Font.GetFixedExtent("あいうab\nx", &w, &h);
    EXPECT_EQ(5 * 16, w);
    EXPECT_EQ(32, h);
    ASSERT_TRUE(m_Font.HasDoubleByteCache());
    EXPECT_EQ(256, m_Font.DoubleByteCacheCount());       // the seed list
    const int capacity = m_Font.m_lpFastFont_FullAdd->m_nCapacity;
    EXPECT_EQ(lpDTCon ? 1024 : 960, capacity);
    // Characters outside the seed join the cache on first use until it is full.
    std::string text;
    for (int lead = 0x88; lead <= 0x9F && (int)text.size() / 2 < capacity; ++lead)
        for (int trail = 0x40; trail <= 0xFC && (int)text.size() / 2 < capacity; ++trail)
            if (trail != 0x7F) text += {(char)lead, (char)trail};
    m_Font.Draw(&g_BackBuffer, 0, 0, text.substr(0, 2 * 40).c_str(), 0);
    EXPECT_EQ(256 + 40, m_Font.DoubleByteCacheCount());
    m_Font.Draw(&g_BackBuffer, 0, 0, text.c_str(), 0);
    EXPECT_EQ(capacity, m_Font.DoubleByteCacheCount());   // full: the rest is drawn directly
    const FastFontEntry* first = m_Font.m_lpFastFont_FullAdd->Find("０");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(0, first->x);
    // A half-width katakana byte comes from row 11, column 1 of the single-byte cache.
    DDFillRectPal(&g_BackBuffer, 0, 0, 640, 480, 3);
    m_Font.m_lpFastFont_Half->DrawHalf(&g_BackBuffer, 300, 300, 0xB1, BLT_COPY);
    SD* half = &m_Font.m_lpFastFont_Half->m_CacheSD;
    DDBltFast(&g_BackBuffer, 400, 300, 16, 16, half, 16, 11 * 16, BLT_COPY);
    auto px = Shown();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(px[(size_t)(300 + y) * 640 + 300 + x], px[(size_t)(300 + y) * 640 + 400 + x]);
    EXPECT_GT(CountColour(px, 300, 300, 16, 16, kWhite), 3);
}

TEST_P(FontTest, GlyphJoiningTheCacheLeavesNoTraceInOtherCells) {
    Make(16, 1);
    ASSERT_TRUE(m_Font.HasDoubleByteCache());
    m_Font.Draw(&g_BackBuffer, 100, 100, " 漢", 0);   // a space, then a character outside the seed
    EXPECT_EQ(257, m_Font.DoubleByteCacheCount());
    auto px = Shown();
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(0, CountColour(px, 100, 100, 16, 16, kWhite));
    EXPECT_GT(CountColour(px, 116, 100, 16, 16, kWhite), 10);
}

INSTANTIATE_TEST_SUITE_P(Modes, FontTest,
                         ::testing::Values(Mode{RENDERER_DIRECT3D, 32, 1, "D3D"}, Mode{RENDERER_DIRECTDRAW, 8, 0, "DD8"},
                                           Mode{RENDERER_DIRECTDRAW, 32, 1, "DD32"}),
                         [](const ::testing::TestParamInfo<Mode>& i) { return std::string(i.param.name); });

}  // namespace
