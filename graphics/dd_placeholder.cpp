// Least drawing layer: opens the renderer on the window and presents a plain frame.
#include "graphics/dd.h"
#include "graphics/font.h"
#include "platform/p_dialog.h"
#include "platform/p_video.h"
#include "platform/p_window.h"
#include <vector>

struct DDCon { int dummy; };
DTCon* lpDTCon = nullptr;
DDCon* lpDDCon = nullptr;
int g_bDDInit = 0;
int g_bDDWindow = 1;
int g_nDDBpp = 0;
SD g_BackBuffer;
PaletteEntry g_Palette[256];
PaletteEntry g_BasePalette[256];

namespace {
DDCon s_dd;
std::vector<uint32_t> s_frame(640 * 480, 0x203040);
}

bool DDInit(int, PWND hwnd, int, int, int bpp, int vsync, int window, int, int, int, SD*, BitmapInfo*, int) {
    if (!PVid_Open(hwnd, 0, vsync)) return false;
    lpDDCon = &s_dd;
    g_bDDInit = 1;
    g_bDDWindow = window;
    g_nDDBpp = bpp;
    return true;
}
void DDRelease() { DDReleaseAll(); }
void DDReleaseAll() {
    PVid_Close();
    lpDDCon = nullptr;
    g_bDDInit = 0;
}
bool DDPresentD3D(int) { return true; }
bool DDRestore() { return true; }
int DDRestoreSurface() { return 1; }
bool DDLoadPaletteFromFile(PaletteEntry*, const char*, int) { return true; }
int DDSetTransmit(const char*) { return 1; }
bool DDCreateSurfaceFromBitmapList(SD*, const int*, int) { return true; }
void DDDrawTextF(SD*, int, int, int, int, SD*, const char*, ...) {}
int DDMesBox(const char* text, const char* caption, unsigned type) { PDlg_MessageBox(nullptr, text, caption, type); return 1; }
void DDSetTextureErrorText(const char*) {}
bool DDHasPalette() { return false; }
unsigned DDGetMonitorFrequency() { return 60; }
void DDSelectPalette() {}
void DDWaitForVerticalBlank() {}
void DDBltPrimaryToClient(const PRect*) { PVid_PresentPixels(s_frame.data(), 640, 480, 640); }
void DDFlipPrimary() { PVid_PresentPixels(s_frame.data(), 640, 480, 640); }
void DDCopyBackToPrimary() { PVid_PresentPixels(s_frame.data(), 640, 480, 640); }

Font::Font() {}
Font::~Font() {}
bool Font::Create(FontInfo*) { return true; }
void Font::Release() {}
bool Font::HasDoubleByteCache() const { return false; }
int Font::DoubleByteCacheCount() const { return 0; }
bool CreateFonts(Font* fonts, FontInfo* infos, int count) {
    for (int i = 0; i < count; ++i) fonts[i].Create(&infos[i]);
    return true;
}
