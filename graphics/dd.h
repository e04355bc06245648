// The DD drawing interface. (Least version that opens the window and shows a frame; the two
// drawing back ends replace it.)
#pragma once
#include "platform/p_types.h"
#include <cstdint>

struct DT;
struct DDSurf;
struct DTCon;
struct DDCon;
struct BitmapInfo;

enum { RENDERER_DIRECTDRAW = 0, RENDERER_DIRECT3D = 1 };
enum { DDMEMORYTYPE_VIDEO = 0, DDMEMORYTYPE_SYSTEM = 1 };
enum { DTMEMORYTYPE_VIDEO_RT = 0, DTMEMORYTYPE_SYSTEM = 1, DTMEMORYTYPE_VIDEO_NORT = 2 };

struct SD {
    DT* lpDT;
    DDSurf* lpDDSurf;
    char szSurfaceType[260];
    int nWidth, nHeight;
    int nTexWidth, nTexHeight;
    char szFileName[260];
    int nMemoryType;
    int nMirrorWidth, nMirrorHeight;
    SD* lpAlias;
    int bLost;
};

struct PaletteEntry {
    uint8_t peRed, peGreen, peBlue, peFlags;
};

extern DTCon* lpDTCon;
extern DDCon* lpDDCon;
extern int g_bDDInit;
extern int g_bDDWindow;
extern int g_nDDBpp;
extern SD g_BackBuffer;
extern PaletteEntry g_Palette[256];
extern PaletteEntry g_BasePalette[256];

bool DDInit(int nRenderer, PWND hwnd, int width, int height, int bpp, int vsync, int window,
            int backBufferCount, int refreshRate, int useRefreshRate, SD* sdList,
            BitmapInfo* bitmapList, int count);
void DDRelease();
void DDReleaseAll();
bool DDPresentD3D(int frameRate);
bool DDRestore();
int DDRestoreSurface();
bool DDLoadPaletteFromFile(PaletteEntry* palette, const char* file, int unused);
int DDSetTransmit(const char* file);
bool DDCreateSurfaceFromBitmapList(SD* sdList, const int* indices, int count);
void DDDrawTextF(SD* dest, int x, int y, int cellWidth, int cellHeight, SD* sheet, const char* format, ...)
    __attribute__((format(printf, 7, 8)));
int DDMesBox(const char* text, const char* caption, unsigned type);

// Start-up and present helpers of the two back ends.
void DDSetTextureErrorText(const char* text);
bool DDHasPalette();
unsigned DDGetMonitorFrequency();
void DDSelectPalette();
void DDWaitForVerticalBlank();
void DDBltPrimaryToClient(const PRect* client);
void DDFlipPrimary();
void DDCopyBackToPrimary();
