// Start-up of the layer inside the real program, with fixture pictures.
#include "tests/graphics/gfx_fixture.h"
#include "platform/p_device.h"
#include "platform/p_test.h"

using namespace gfx;

namespace {

// The path is relative, so EnterGameDir must already have changed into the temporary folder, and
// RunGame has to come later for the program to start with these values.
[[maybe_unused]] void WriteIni(int d3d, int window, int bpp) {
    harness::WriteFile("System.ini", "Direct3D=" + std::to_string(d3d) + "\nWindow=" + std::to_string(window) +
                                         "\nBpp=" + std::to_string(bpp) +
                                         "\nVSync=0\nReserve=0\nFPS=1\nActionOffsetMode=0\nMidiDevice=1\n");
}

// EnterGameDir(false) links no game data, so the two pictures written here are all that bmp holds.
// It has to run first because both paths are relative to the folder it enters.
void EnterWithPictures() {
    harness::EnterGameDir(false);
    harness::WriteFile("bmp/Palette.bmp", PaletteBmp());
    // The frame-rate font: every cell white.
    harness::WriteFile("bmp/Debug.bmp", MakeBmp(8, 128, 256, Table(), [](int, int) { return 4u; }));
}

// The start-up's sequence: a refused accelerated start is undone and the software one runs
// with the same values.
void StartWithFallback() {
    ASSERT_TRUE(PWin_Init());
    g_hWndMain = g_hWnd = PWin_Create("Game", 640, 480, PMsg_DefProc);
    CreateReport("Report.txt");
    if (!DDInit(RENDERER_DIRECT3D, g_hWnd, 640, 480, 32, 0, 1, 1, 60, 0, g_SD, g_BitmapList, 33)) {
        DDReleaseAll();
        // Shown picks the back end by this pointer, so one left over from the refused start would
        // send software drawing down the accelerated path.
        EXPECT_EQ(nullptr, lpDTCon);
        ASSERT_TRUE(DDInit(RENDERER_DIRECTDRAW, g_hWnd, 640, 480, 32, 0, 1, 1, 60, 0, g_SD, g_BitmapList, 33));
    }
}

TEST(Startup, AcceleratedBackEndReportsItsDevice) {
    EnterWithPictures();
    StartWithFallback();
    EXPECT_NE(nullptr, lpDTCon);
    const std::string report = harness::ReadFile("Report.txt");
    // Both lines are searched as one string, so the format must follow directly after the device
    // name.
    EXPECT_NE(std::string::npos, report.find("Device HAL-SOFT\nX8R8G8B8\n"));
    DDRelease();
    // Counted after DDRelease, so a texture still alive here is one the layer did not give back.
    EXPECT_EQ(0, PDev_LiveTextures());
    PWin_Quit();
}

TEST(Startup, FailedDeviceFallsBackToTheSoftwareBackEnd) {
    EnterWithPictures();
    // Set before the start, because the first DDInit inside StartWithFallback is the call that has
    // to fail.
    PDevTest_FailCreate(1, 1);
    StartWithFallback();
    EXPECT_EQ(nullptr, lpDTCon);
    EXPECT_NE(nullptr, lpDDCon);
    EXPECT_TRUE(DDLoadPaletteFromFile(g_BasePalette, "bmp\\Palette.bmp", 0));
    EXPECT_EQ(1, DDSetTransmit("bmp\\Palette.bmp"));
    // The key comes from the picture: its top-left pixel is entry 0, which the fixture table sets
    // to 0xFF00FF, and at 32 bits the value is kept as it is.
    EXPECT_EQ(0xFF00FFu, g_dwTransmit);
    DDRelease();
    PWin_Quit();
}

TEST(Startup, OldDriverRefusesTheDeviceBeforeMakingIt) {
    EnterWithPictures();
    PDevTest_SetDriverVersion(8);
    StartWithFallback();
    EXPECT_NE(nullptr, lpDDCon);
    // The software start makes no device, so one found here would come from the refused
    // accelerated start.
    EXPECT_EQ(0, PDev_Exists());
    EXPECT_NE(std::string::npos,
              harness::ReadFile("Report.txt").find("ビデオカードのドライバがDirectX9をサポートしていません！ 8"));
    DDRelease();
    PWin_Quit();
}

TEST(Startup, MissingPalettePictureEndsTheStart) {
    harness::EnterGameDir(false);
    WriteIni(0, 1, 32);
    int frames = 0;
    // The callback gets the frame number counted from 1, so a 0 afterwards means the program
    // returned before its first frame.
    harness::RunGame([&](int f) { frames = f; });
    EXPECT_EQ(0, frames);
    EXPECT_EQ(0, g_bDDInit);
}

TEST(Layer, DepthOtherThan16Or32RefusesTheDevice) {
    harness::EnterGameDir(false);
    ASSERT_TRUE(PWin_Init());
    g_hWndMain = g_hWnd = PWin_Create("Game", 640, 480, PMsg_DefProc);
    CreateReport("Report.txt");
    EXPECT_FALSE(DDInit(RENDERER_DIRECT3D, g_hWnd, 640, 480, 24, 0, 1, 1, 60, 0, g_SD, g_BitmapList, 33));
    DDReleaseAll();
    EXPECT_EQ(nullptr, lpDTCon);
    EXPECT_TRUE(DDInit(RENDERER_DIRECTDRAW, g_hWnd, 640, 480, 32, 0, 1, 1, 60, 0, g_SD, g_BitmapList, 33));
    EXPECT_NE(nullptr, lpDDCon);
    EXPECT_TRUE(DDPresentD3D(60));   // nothing to do under the software back end
    DDRelease();
    PWin_Quit();
}

TEST(Layer, TextureSizeRules) {
    StartLayer({RENDERER_DIRECT3D, 32, 1, "D3D"});
    // With pow2 each side grows to the next power of two, so 640 x 480 gives 1024 x 512; square
    // then takes the larger side for both, giving 1024 x 1024. A side that already fits stays
    // (64), 0 stays 0, and square alone turns 20 x 50 into 50 x 50.
    struct Case { int pow2, square, w, h, ew, eh; } cases[] = {
        {1, 1, 640, 480, 1024, 1024}, {1, 0, 640, 480, 1024, 512}, {0, 0, 640, 480, 640, 480},
        {1, 0, 33, 100, 64, 128},     {1, 0, 64, 0, 64, 0},        {0, 1, 20, 50, 50, 50},
    };
    for (const Case& c : cases) {
        // The flags are overwritten in the live context, so each case sees its own device rules
        // whatever the real device reports.
        lpDTCon->bPow2 = c.pow2;
        lpDTCon->bSquareOnly = c.square;
        int w = c.w, h = c.h;
        DDAdjustTextureSize(w, h);
        EXPECT_EQ(c.ew, w) << c.w << "x" << c.h;
        EXPECT_EQ(c.eh, h) << c.w << "x" << c.h;
    }
    // A 640 x 480 picture on a device that needs square powers of two: drawing uses its part only.
    lpDTCon->bPow2 = lpDTCon->bSquareOnly = 1;
    harness::WriteFile("bmp/Big.bmp", MakeBmp(8, 640, 480, Table(), [](int, int) { return 2u; }));
    SD big;
    ASSERT_EQ(0, DDCreateSurfaceFromFile(&big, "bmp\\Big.bmp", 0, 32, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(1024, big.nTexWidth);
    EXPECT_EQ(640, big.nWidth);
    DDBltFast(&g_BackBuffer, 0, 0, 640, 480, &big, 0, 0, BLT_COPY);
    // The far corner is the telling pixel: the picture ends at 640 of 1024 texels, so a draw that
    // stretched the whole texture over the screen would read outside the picture here.
    EXPECT_EQ(kGreen, Shown()[(size_t)479 * 640 + 639]);
    // Lowered only after the big surface exists, since its 1024-wide texture would break this
    // limit. Both sides are too large, and the report must name each one.
    lpDTCon->d3dCaps.nMaxTextureWidth = lpDTCon->d3dCaps.nMaxTextureHeight = 512;
    EXPECT_FALSE(DDCheckTextureSize(1024, 1024));
    const std::string report = harness::ReadFile("Report.txt");
    EXPECT_NE(std::string::npos, report.find("横幅512を超える"));
    EXPECT_NE(std::string::npos, report.find("縦幅512を超える"));
    DDReleaseSurface(&big);
    StopLayer();
}

TEST(Layer, ClipTable) {
    StartLayer({RENDERER_DIRECTDRAW, 32, 1, "DD"});
    // Clipping needs only the sizes, so neither surface gets any pixels.
    SD dst, src;
    dst.nWidth = 640; dst.nHeight = 480; src.nWidth = 64; src.nHeight = 32;
    // Cuts on one side are scaled to the other. In the third row the source runs 52 + 16 = 68, 4
    // past the width of 64, so 12 remain and at a stretch of 2 the destination shrinks to 24. In
    // the fourth row 8 destination pixels are lost, which moves the source by 4. In the second row
    // the source starts at 0 after the cut while dx stays put.
    struct Case { int d3d, dx, dy, dw, dh, sx, sy, sw, sh, ok, edx, edw, esx, esw; } cases[] = {
        {0, -10, 0, 32, 32, 0, 0, 32, 32, 1, 0, 22, 10, 22},        // same size: left edge
        {0, 0, 0, 32, 32, -5, 0, 32, 32, 1, 0, 27, 0, 27},          // source left of 0
        {0, 100, 0, 32, 32, 52, 0, 16, 16, 1, 100, 24, 52, 12},     // stretch past the source
        {0, -8, 0, 32, 32, 0, 0, 16, 16, 1, 0, 24, 4, 12},          // stretch left of the target
        {0, 0, 0, 0, 32, 0, 0, 16, 16, 0, 0, 0, 0, 0},              // empty destination
        {0, 0, 0, 32, 32, 0, 0, -32, 32, 1, 0, 32, 0, -32},          // kept; the blit refuses it
        {1, 0, 0, 32, 32, 64, 0, -32, 32, 1, 0, 32, 64, -32},       // mirrored, accelerated
    };
    // Stands in for the accelerated context: the pointer being non-null is what selects the
    // mirrored rule in the last row.
    DTCon fake;
    for (const Case& c : cases) {
        lpDTCon = c.d3d ? &fake : nullptr;
        int dx = c.dx, dy = c.dy, dw = c.dw, dh = c.dh, sx = c.sx, sy = c.sy, sw = c.sw, sh = c.sh;
        const bool ok = DDClipBlt(&dst, dx, dy, dw, dh, &src, sx, sy, sw, sh);
        // Reset straight after the call, because the layer was started with the software back end
        // and StopLayer must not release this local object.
        lpDTCon = nullptr;
        EXPECT_EQ(c.ok, ok) << c.dx << "," << c.sx << "," << c.sw;
        // After a refusal the coordinates have no meaning, so they are not compared.
        if (!c.ok) continue;
        EXPECT_EQ(c.edx, dx);
        EXPECT_EQ(c.edw, dw);
        EXPECT_EQ(c.esx, sx);
        EXPECT_EQ(c.esw, sw);
    }
    StopLayer();
}

}  // namespace
