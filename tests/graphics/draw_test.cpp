// Drawing on both back ends, read back from the presented picture.
#include "tests/graphics/gfx_fixture.h"
#include "platform/p_device.h"
#include "platform/p_surface.h"
#include "platform/p_test.h"

using namespace gfx;

namespace {

const Mode kModes[] = {
    {RENDERER_DIRECT3D, 32, 1, "D3D32Window"}, {RENDERER_DIRECT3D, 16, 0, "D3D16Full"},
    {RENDERER_DIRECT3D, 16, 1, "D3D16Window"}, {RENDERER_DIRECTDRAW, 8, 0, "DD8Full"},
    {RENDERER_DIRECTDRAW, 16, 0, "DD16Full"},  {RENDERER_DIRECTDRAW, 32, 0, "DD32Full"},
    {RENDERER_DIRECTDRAW, 32, 1, "DDWindow"},
};

class Draw : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        StartLayer(GetParam());
        ASSERT_EQ(0, DDCreateSurfaceFromFile(&m_Sheet, "bmp\\Sheet.bmp", 1, g_nDDBpp, 0, 0, 0, 0, 0, 0, 0));
        DDFillRectPal(&g_BackBuffer, 0, 0, 640, 480, 3);
    }
    void TearDown() override {
        DDReleaseSurface(&m_Sheet);
        DDReleaseSurface(&m_Other);
        StopLayer();
    }
    static uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px.at((size_t)y * 640 + x); }
    bool D3D() const { return GetParam().renderer != RENDERER_DIRECTDRAW; }
    SD m_Sheet, m_Other;
};

TEST_P(Draw, KeyedDrawSkipsExactlyTheTransparentColourAndCopyShowsIt) {
    DDBltFast(&g_BackBuffer, 100, 100, 32, 32, &m_Sheet, 0, 0, BLT_TRANSMIT);
    DDBltFast(&g_BackBuffer, 200, 100, 32, 32, &m_Sheet, 0, 0, BLT_COPY);
    auto px = Shown();
    ASSERT_FALSE(px.empty());
    EXPECT_TRUE(Near(kBlue, At(px, 105, 105)));    // hole: background stays
    EXPECT_TRUE(Near(kRed, At(px, 110, 110)));
    EXPECT_TRUE(Near(kWhite, At(px, 100, 100)));
    EXPECT_TRUE(Near(kBlue, At(px, 132, 110)));    // nothing past the rectangle
    EXPECT_TRUE(Near(kKey, At(px, 205, 105)));     // a copy shows the transparent colour
    EXPECT_TRUE(Near(kRed, At(px, 210, 110)));
}

TEST_P(Draw, TrueColourPictureKeysOnlyTheTransparentColour) {
    if (g_nDDBpp == 8 && !D3D()) GTEST_SKIP() << "a palette display takes 8-bit pictures";
    harness::WriteFile("bmp/True.bmp", MakeBmp(24, 8, 8, {}, [](int x, int) { return x < 4 ? kKey : x < 6 ? 0u : 0xFF01FFu; }));
    ASSERT_EQ(0, DDCreateSurfaceFromFile(&m_Other, "bmp\\True.bmp", 1, g_nDDBpp, 0, 0, 0, 0, 0, 0, 0));
    DDBltFast(&g_BackBuffer, 300, 300, 8, 8, &m_Other, 0, 0, BLT_TRANSMIT);
    auto px = Shown();
    ASSERT_FALSE(px.empty());
    EXPECT_TRUE(Near(kBlue, At(px, 301, 301)));    // the transparent colour is skipped
    EXPECT_TRUE(Near(0, At(px, 305, 301)));        // black is drawn
    EXPECT_FALSE(Near(kBlue, At(px, 307, 301)));   // a colour next to the key stays visible
}

// A stage background tries its Japanese file name first and the ASCII one into the same
// record: the failed try leaves nothing of its own behind.
TEST_P(Draw, PictureThatCannotBeReadLeavesTheRecordToTheNextFile) {
    EXPECT_EQ(LOADIMAGE_ERR, DDCreateSurfaceFromFile(&m_Other, "bmp\\Missing.bmp", 1, g_nDDBpp, 0, 0, 0, 0, 0, 0, 0));
    if (D3D()) EXPECT_EQ(nullptr, m_Other.lpDT->lpVB);
    ASSERT_EQ(0, DDCreateSurfaceFromFile(&m_Other, "bmp\\Sheet.bmp", 1, g_nDDBpp, 0, 0, 0, 0, 0, 0, 0));
    DDBltFast(&g_BackBuffer, 100, 100, 32, 32, &m_Other, 0, 0, BLT_TRANSMIT);
    auto px = Shown();
    ASSERT_FALSE(px.empty());
    EXPECT_TRUE(Near(kRed, At(px, 110, 110)));
}

TEST_P(Draw, ClippingRules) {
    DDBltFast(&g_BackBuffer, -10, 0, 32, 32, &m_Sheet, 0, 0, BLT_COPY);          // left of the target
    DDBltFast(&g_BackBuffer, 630, 40, 32, 32, &m_Sheet, 0, 0, BLT_COPY);         // past the right edge
    DDBltFast(&g_BackBuffer, 300, 40, 32, 32, &m_Sheet, -5, 0, BLT_COPY);        // source starts left of 0
    DDBlt(&g_BackBuffer, 100, 200, 32, 32, &m_Sheet, 52, 0, 16, 16, BLT_COPY);   // stretch past the source
    auto px = Shown();
    ASSERT_FALSE(px.empty());
    // A same-size draw starting left of the target shows source columns 10 to 31 at x 0 to 21.
    EXPECT_TRUE(Near(kRed, At(px, 0, 20)));
    EXPECT_TRUE(Near(kRed, At(px, 21, 20)));
    EXPECT_TRUE(Near(kBlue, At(px, 22, 20)));
    EXPECT_TRUE(Near(kWhite, At(px, 630, 50)));
    EXPECT_TRUE(Near(kRed, At(px, 639, 50)));
    EXPECT_TRUE(Near(kWhite, At(px, 300, 50)));    // column 0 lands at x, the rectangle shrinks by 5
    EXPECT_TRUE(Near(kBlue, At(px, 327, 50)));
    EXPECT_TRUE(Near(kRed, At(px, 326, 50)));
    // 12 source columns remain: trunc(32 * 12 / 16) = 24 destination columns.
    EXPECT_TRUE(Near(kGreen, At(px, 123, 210)));
    EXPECT_TRUE(Near(kBlue, At(px, 124, 210)));
}

TEST_P(Draw, MirroredSheets) {
    // A mirrored copy in 32-pixel cells: every cell flipped in place, cell order kept.
    ASSERT_EQ(0, DDCreateSurfaceFromFile(&m_Other, "bmp\\Sheet.bmp", 1, g_nDDBpp, 0, 0, 0, 0, 32, 0, 0));
    DDBltFast(&g_BackBuffer, 0, 300, 64, 32, &m_Other, 0, 0, BLT_TRANSMIT);
    // A negative source width mirrors under the accelerated back end only.
    DDBlt(&g_BackBuffer, 100, 300, 32, 32, &m_Sheet, 32, 0, -32, 32, BLT_TRANSMIT);
    auto px = Shown();
    ASSERT_FALSE(px.empty());
    EXPECT_TRUE(Near(kWhite, At(px, 31, 310)));
    EXPECT_TRUE(Near(kWhite, At(px, 63, 310)));
    EXPECT_TRUE(Near(kRed, At(px, 0, 310)));
    EXPECT_TRUE(Near(kBlue, At(px, 26, 305)));     // hole mirrored: columns 24..27
    EXPECT_TRUE(Near(D3D() ? kWhite : kBlue, At(px, 131, 310)));
    EXPECT_TRUE(Near(D3D() ? kRed : kBlue, At(px, 100, 310)));
}

TEST_P(Draw, SharedRecordDrawsMirroredFromItsSource) {
    if (!D3D()) GTEST_SKIP() << "shared records draw through their source under the accelerated back end";
    ASSERT_EQ(0, DDCreateSurfaceFromFile(&m_Other, "bmp\\Sheet.bmp", 1, g_nDDBpp, 0, 0, 1, 0, 32, 0, 0));
    m_Other.lpAlias = &m_Sheet;
    DDBltFast(&g_BackBuffer, 50, 50, 32, 32, &m_Other, 32, 0, BLT_TRANSMIT);   // cell 1 read right to left
    DDBltFast(&g_BackBuffer, 100, 50, 16, 32, &m_Other, 0, 0, BLT_TRANSMIT);   // half a cell: offset mirrored
    auto px = Shown();
    EXPECT_TRUE(Near(kWhite, At(px, 81, 60)));
    EXPECT_TRUE(Near(kGreen, At(px, 50, 60)));
    EXPECT_TRUE(Near(kRed, At(px, 100, 60)));      // columns 31..16 of cell 0
    EXPECT_TRUE(Near(kBlue, At(px, 116, 60)));
    m_Other.lpAlias = nullptr;
}

TEST_P(Draw, FillsWithPaletteEntriesAndClearOfKeyedSurface) {
    DDFillRectPal(&g_BackBuffer, 10, 10, 20, 20, 2);
    DDFillRectPal(&g_BackBuffer, -5, 40, 10, 10, 1);     // starts left of the target
    DDFillRect(&g_BackBuffer, 50, 10, 5, 5, D3D() ? 0xFFFFFFFFu : (g_nDDBpp == 8 ? 4u : g_nDDBpp == 16 ? 0xFFFFu : 0xFFFFFFu));
    // An empty keyed surface filled green, then palette number 0 makes a transparent hole.
    ASSERT_TRUE(DDCreateSurface(&m_Other, 32, 32, 1, 0, 0, 0, 0));
    DDFillSurfacePal(&m_Other, 2);
    DDFillRectPal(&m_Other, 8, 8, 8, 8, 0);
    DDBltFast(&g_BackBuffer, 400, 400, 32, 32, &m_Other, 0, 0, BLT_TRANSMIT);
    auto px = Shown();
    EXPECT_TRUE(Near(kGreen, At(px, 15, 15)));
    EXPECT_TRUE(Near(kBlue, At(px, 30, 30)));
    EXPECT_TRUE(Near(kRed, At(px, 0, 45)));
    EXPECT_TRUE(Near(kRed, At(px, 4, 45)));
    EXPECT_TRUE(Near(kBlue, At(px, 5, 45)));
    EXPECT_TRUE(Near(kWhite, At(px, 52, 12)));
    EXPECT_TRUE(Near(kGreen, At(px, 402, 402)));
    EXPECT_TRUE(Near(kBlue, At(px, 410, 410)));
}

TEST_P(Draw, HalfTransparentPixelsOfAKeyedSurfaceMixWhenItIsCopied) {
    if (!D3D()) GTEST_SKIP() << "colours with alpha are the accelerated back end's";
    // A keyed surface holds opaque and half-transparent pixels; a keyed copy of it shows the
    // opaque ones as they are, mixes the others with the background and skips the holes.
    ASSERT_TRUE(DDCreateSurface(&m_Other, 32, 32, 1, 0, 0, 0, 0));
    DDFillSurfacePal(&m_Other, 0);
    DDBltFast(&m_Other, 0, 0, 16, 16, &m_Sheet, 16, 0, BLT_TRANSMIT);
    DDFillRect(&m_Other, 16, 0, 16, 16, 0x80FF0000u);
    DDBltFast(&g_BackBuffer, 200, 200, 32, 32, &m_Other, 0, 0, BLT_TRANSMIT);
    auto px = Shown();
    EXPECT_TRUE(Near(kRed, At(px, 205, 205)));
    EXPECT_TRUE(Near(kBlue, At(px, 205, 225)));
    const uint32_t mixed = At(px, 220, 205);
    EXPECT_GE(mixed >> 16, 0x20u);
    EXPECT_LE(mixed >> 16, 0xA0u);
    EXPECT_GE(mixed & 255, 0x40u);
    EXPECT_LE(mixed & 255, 0xC0u);
}

TEST_P(Draw, DeviceLossRebuildsEveryTexture) {
    ASSERT_TRUE(DDCreateSurface(&m_Other, 16, 16, 1, 0, 0, 0, 0));
    if (D3D()) {
        PDevTest_SetLost(1);
        EXPECT_FALSE(DDPresentD3D(60));
        EXPECT_EQ(0, DDRestoreSurface());             // not resettable yet: textures released
        EXPECT_EQ(nullptr, m_Sheet.lpDT->lpTexture);
        PDevTest_SetLost(2);
        EXPECT_EQ(1, DDRestoreSurface());
        ASSERT_NE(nullptr, m_Sheet.lpDT->lpTexture);
        EXPECT_EQ(0, m_Sheet.bLost);
        EXPECT_EQ(1, m_Other.bLost);                  // made again empty: its owner draws it again
        EXPECT_EQ(0, PDev_TestCooperativeLevel());
    } else {
        g_SD[5] = SD();
        ASSERT_EQ(0, DDCreateSurfaceFromFile(&g_SD[5], "bmp\\Sheet.bmp", 1, g_nDDBpp, 0, 0, 0, 0, 0, 0, 0));
        PDDrawTest_LoseSurfaces();
        EXPECT_TRUE(DDRestore());
        DDReleaseSurface(&m_Sheet);
        m_Sheet = g_SD[5];
        g_SD[5] = SD();
    }
    DDFillRectPal(&g_BackBuffer, 0, 0, 640, 480, 3);
    DDBltFast(&g_BackBuffer, 100, 100, 32, 32, &m_Sheet, 0, 0, BLT_TRANSMIT);
    auto px = Shown();
    ASSERT_FALSE(px.empty());
    EXPECT_TRUE(Near(kBlue, At(px, 105, 105)));
    EXPECT_TRUE(Near(kRed, At(px, 110, 110)));
}

INSTANTIATE_TEST_SUITE_P(Modes, Draw, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode>& i) { return std::string(i.param.name); });

}  // namespace
