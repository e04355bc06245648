// The DD drawing interface: one set of free functions over two back ends chosen at start-up,
// the accelerated device (lpDTCon set) and the software display (lpDDCon set).
#pragma once
#include "platform/p_device.h"
#include "platform/p_surface.h"
#include "platform/p_types.h"
#include <cstdint>
#include <string>
#include <vector>

// Declares the surface record, the record of each back end, and the calls that create surfaces,
// draw on them and bring the result to the screen. An SD has a part for either back end, lpDT or
// lpDDSurf, so callers pass the same record whichever one runs. The batch calls work as a bracket:
// sprites or rectangles added between Begin and End are only queued, and the End call draws them.
// Much of the state is global, and the colour settings in lpDTCon carry over from one drawing call
// to the next until something changes them.
struct BitmapInfo;
struct PDib;

enum { RENDERER_DIRECTDRAW = 0, RENDERER_DIRECT3D = 1 };
enum { DDMEMORYTYPE_VIDEO = 0, DDMEMORYTYPE_SYSTEM = 1 };
// Value 1 is system memory in both memory lists, but 2 exists only in this one. DDCreateSurface
// therefore takes ddMemory and dtMemory as separate arguments, and the two must not be swapped.
enum { DTMEMORYTYPE_VIDEO_RT = 0, DTMEMORYTYPE_SYSTEM = 1, DTMEMORYTYPE_VIDEO_NORT = 2 };
// In a sprite batch, BLT_COPY from a source with bTransmit set first clears the destination
// rectangle to the destination's transparent value; BLT_TRANSMIT leaves there what was drawn
// before.
enum { BLT_COPY = 0, BLT_TRANSMIT = 1 };
// Start-up and picture error codes.
enum {
    CREATEEX_ERR = 1, SETCOOPLEVEL_ERR = 2, SETDISPLAYMODE_ERR = 3, CREATESURFACE_ERR = 4,
    GETATTACHEDSURFACE_ERR = 5, CREATEPALETTE_ERR = 6, SETPALETTE_ERR = 7, LOADIMAGE_ERR = 8,
    SETCOLORKEY_ERR = 9, CLIPPER_ERR = 10, SETHWND_ERR = 11, SETCLIPPER_ERR = 12,
};
// Palette entry flags.
enum { PC_RESERVED = 1, PC_EXPLICIT = 2 };

struct RGBTRIPLE {
    uint8_t rgbtBlue, rgbtGreen, rgbtRed;
};
// Pixel loops can step through a row as an array only while there is no padding: pixel 5 then
// starts at byte 15.
static_assert(sizeof(RGBTRIPLE) == 3);

// Red comes first here and blue first in RGBTRIPLE, so colours must be carried between the two
// field by field, not as raw bytes.
struct PaletteEntry {
    uint8_t peRed, peGreen, peBlue, peFlags;
};
static_assert(sizeof(PaletteEntry) == 4);

// The accelerated part of a surface record.
struct DT {
    int nID;
    PTexture* lpSurface;
    PTexture* lpSystemSurface;
    PVertexBuffer* lpVB;
    // The texture a sprite batch draws from. A source whose SD has no DT part is drawn with a null
    // texture.
    PTexture* lpTexture;
    PTexDesc desc;
    int nMemoryType;
    // Read by the sprite batch to decide whether a BLT_COPY needs its destination cleared first.
    int bTransmit;
    int bRenderTarget;
    unsigned char* lpPalIndex;
};

// The software part of a surface record.
struct DDSurf {
    PSurface* lpDDSurface;
    unsigned char* lpPalIndex;
};

// The surface record every drawing call takes.
struct SD {
    DT* lpDT;
    DDSurf* lpDDSurf;
    char szSurfaceType[260];
    int nWidth, nHeight;
    // Size of the texture, which can differ from the picture size above. Sprite coordinates are
    // divided by these two, so they must be set and nonzero before the surface is used as a
    // source. With a texture 1024 wide, source column 320 becomes 320 / 1024 = 0.3125, whatever
    // nWidth is.
    int nTexWidth, nTexHeight;
    char szFileName[260];
    int nMemoryType;
    int nMirrorWidth, nMirrorHeight;
    SD* lpAlias;
    int bLost;

    SD();
    void AllocParts();
};

// The accelerated device record.
struct DTCon {
    int fmtBackBuffer;
    int fmtTexture;
    PPresentParams d3dpp;
    int nAdapter;
    int nDeviceType;
    int fmtDisplay;
    PDevCaps d3dCaps;
    int bPow2, bSquareOnly, bDynamicTextures;
    int bVirBackBuffer;
    // The target the batches select again after each group they draw, so that a group for another
    // surface does not redirect the drawing that follows.
    SD* lpRenderTarget;
    int bVirCopy;
    RGBTRIPLE rgbTransmit;
    RGBTRIPLE rgbTransmitSrc;
    uint32_t dwTransmitClear_32;
    uint32_t dwTransmit_32;
    uint16_t wTransmitClear_16;
    uint16_t wTransmit_16;
    int bInScene;
    // Becomes the vertex colour of a sprite. DDAddSprite copies it at the moment of adding, so a
    // change affects the sprites added afterwards and not those already queued.
    uint32_t dwModulate;
    // This and nAlphaOp are the texture stage operations; they are captured for each sprite in the
    // same way as dwModulate.
    int nColorOp;
    int nAlphaOp;
    int nNextDTID;
    int nNextFontID;
    std::string strTextureErr;

    DTCon();
};

// The software display record.
struct DDCon {
    RGBTRIPLE rgbTransmit;
    RGBTRIPLE rgbTransmitSrc;
    int nNextFontID;

    DDCon();
};

// Lock guard of a pixel loop: the whole record, pitch in pixels.
class SDLock {
public:
    SD* m_lpSD;
    void* m_lpBits;
    // Counts pixels, whereas DDLock reports its pitch in bytes. Row y starts y * m_nPitch *
    // m_nBytesPerPixel bytes after m_lpBits: with a pitch of 640 and 2 bytes per pixel, row 3
    // starts at byte 3840.
    int m_nPitch;
    int m_nDepth;
    int m_nBytesPerPixel;

    SDLock();
    ~SDLock();
    // m_lpBits may be used only after this has returned true, and no longer once Unlock has run.
    bool Lock(SD* lpSD);
    void Unlock();

private:
    PTexture* m_lpLocked;
    int m_bReadBack;
    int m_bBackBuffer;
};

// Opaque markers of the created objects of the two back ends.
struct D3DObject;
struct DDObject;
struct Device;

extern Device* lpDevice;
extern D3DObject* g_lpD3D;
extern DDObject* g_lpDD;
// The batch functions tell the back end by this pointer alone and do not look at g_nRenderer.
// While it is null their Begin and End calls return at once.
extern DTCon* lpDTCon;
extern DDCon* lpDDCon;
extern int g_nRenderer;
extern PWND g_hDDWnd;
extern int g_nScreenWidth, g_nScreenHeight;
extern int g_nDDBpp;
extern int g_nDDBytesPerPixel;
extern int g_bDDWindow;
extern int g_nBackBufferCount;
extern int g_bVSync;
extern int g_nRefreshRate;
extern int g_bUseRefreshRate;
extern SD* g_lpSDList;
extern BitmapInfo* g_lpBitmapList;
extern int g_nBitmapCount;
extern int g_bDDInit;
extern int g_bDDInitOnce;
extern uint32_t g_dwTransmit;
extern int g_nDesktopBpp;
extern PPalette* g_lpDDPalette;
extern PaletteEntry g_Palette[256];
extern PaletteEntry g_BasePalette[256];
extern int g_BackMask[8];
extern int g_TexMask[8];
extern SD g_BackBuffer;
extern SD g_VirBackBuffer;
extern SD g_WorkSD;
extern SD g_SystemSD;
extern SD g_PrimarySD;
extern std::vector<SD*> g_TextureList;

// Start-up, presentation and release.
bool DDInit(int nRenderer, PWND hwnd, int width, int height, int bpp, int vsync, int window,
            int backBufferCount, int refreshRate, int useRefreshRate, SD* sdList,
            BitmapInfo* bitmapList, int count);
bool DDInitD3D(PWND hwnd, int width, int height, int bpp);
int DDInitFullScreen(PWND hwnd, int width, int height, int bpp, int backBufferCount);
int DDInitWindow(PWND hwnd);
bool DDCheckInitError(int code);
void DDSetRenderStates();
void DDRelease();
void DDReleaseAll();
bool DDPresentD3D(int frameRate);
void DDSetVirBackBuffer(int on);
// Takes the address of the caller's pointer, as DDResolveAlias does, so the pointer may name
// another record after the call. Read sizes and parts from it afterwards, not before.
bool DDRedirectBackBuffer(SD** lpSD);
void DDCopyVirBackBuffer(SD* dst, SD* src);
void DDResolveAlias(SD** lpSD);
void DDResetModulate();
void DDResetColorOp();
void DDSetAlphaOp(int n);
void DDResetAlphaOp();
void DDAdjustTextureSize(int& width, int& height);
bool DDCheckTextureSize(int width, int height);

// The shell's present and start-up helpers.
void DDSetTextureErrorText(const char* text);
bool DDHasPalette();
unsigned DDGetMonitorFrequency();
bool DDGetAvailableVidMem(uint32_t* total, uint32_t* free);
// The back end's lines of the report's display section (video memory and refresh rate, or the
// accelerated device with its format grid when withGrid).
int DDWriteDisplayReport(int withGrid);
void DDSelectPalette();
void DDWaitForVerticalBlank();
void DDBltPrimaryToClient(const PRect* client);
void DDFlipPrimary();
void DDCopyBackToPrimary();

// Surfaces, pictures, the palette and the transparent colour.
bool DDCreateSurface(SD* lpSD, int width, int height, int transmit, int ddMemory, int dtMemory, int share,
                     int restore);
int DDCreateSurfaceFromFile(SD* lpSD, const char* file, int transmit, int bpp, int ddMemory, int dtMemory,
                            int share, int indexMap, int mirrorWidth, int mirrorHeight, int restore);
bool DDCheckLoadError(int code);
bool DDCreateSurfaceFromBitmapList(SD* sdList, const int* indices, int count);
void DDReleaseSurface(SD* lpSD);
bool DDReloadSurface(SD* lpSD, int bpp);
bool CopyBitmap(SD* lpSD, const char* file, int bpp, int indexMap, int mirrorWidth, int mirrorHeight);
bool CreateMirror(SD* dst, SD* src, int cellWidth, int cellHeight);
bool DDMakePalIndex(unsigned char** map, SD* lpSD);
bool DDLoadPaletteFromFile(PaletteEntry* palette, const char* file, int unused);
// Chosen by a single string argument; the overload below takes the three colour parts and returns
// nothing.
int DDSetTransmit(const char* file);
void DDSetTransmit(uint8_t cbRed, uint8_t cbGreen, uint8_t cbBlue);
uint32_t PalNumToRGB(uint32_t dwPalNum);
// Takes a palette number where DDFillRect takes a colour. Both are plain uint32_t, so the compiler
// does not notice when one is passed for the other.
void DDFillRectPal(SD* lpSD, int x, int y, int width, int height, uint32_t dwPalNum);
void DDFillSurfacePal(SD* lpSD, uint32_t dwPalNum);
void DDFillRect(SD* lpSD, int x, int y, int width, int height, uint32_t color);

// Drawing primitives.
bool DDBeginScene();
void DDEndScene();
// A false result means the target is not set and nothing may be drawn; the batches skip their
// group then. Code that selects another target for a while should select lpDTCon->lpRenderTarget
// again when done.
bool DDSetRenderTarget(SD* lpSD);
void DDMirrorSource(SD* src, int& sx, int& sy, int& sw, int& sh);
// Both rectangles are passed by reference and may come back changed. A caller that still needs the
// original values must keep its own copies.
bool DDClipBlt(SD* dst, int& dx, int& dy, int& dw, int& dh, SD* src, int& sx, int& sy, int& sw, int& sh);
// One width and height serve both source and destination, so this call cannot scale; DDBlt takes a
// size for each.
void DDBltFast(SD* dst, int dx, int dy, int w, int h, SD* src, int sx, int sy, int flags);
void DDBlt(SD* dst, int dx, int dy, int dw, int dh, SD* src, int sx, int sy, int sw, int sh, int flags);
bool DDIsFullScreenBackBuffer(SD* lpSD);

// Device loss and restore.
int DDRestoreSurface();
bool DDRestore();

// Locking, dialog mode and the palette operations of displays without a palette.
bool DDLock(SD* lpSD, int* pitchBytes, void** bits, int bpp);
int DDMesBox(const char* text, const char* caption, unsigned type);
bool DDSetDialogMode(int on);
bool DDSetPalette_UnPal(PaletteEntry* palette, SD* lpSD);
bool DDFade_UnPal(SD* dst, int level, uint8_t red, uint8_t green, uint8_t blue, SD* src);

// Palette effects and fades.
void DDBlendPalette(PaletteEntry* dst, int first, int last, int factor, uint8_t red, uint8_t green, uint8_t blue,
                    const PaletteEntry* src);
bool DDFadeOut(PaletteEntry* palette, int first, int last, uint8_t red, uint8_t green, uint8_t blue, double step,
               const PaletteEntry* base, bool reset);
bool DDFadeIn(PaletteEntry* palette, int first, int last, uint8_t red, uint8_t green, uint8_t blue, double step,
              const PaletteEntry* base, bool reset);
void DDRotatePalette(PaletteEntry* dst, int first, int last, int n, int direction, const PaletteEntry* src);
void DDGetPixelMasks(int* mask);
uint16_t DDPalToRGB16(const PaletteEntry& entry);
void DDSetPaletteEntries(int first, int count);

// Draw batches.
void DDBeginSpriteBatch(int bSort);
void DDEndSpriteBatch();
void DDBeginRectBatch();
void DDEndRectBatch();
bool DDSpriteBatchOpen();
bool DDRectBatchOpen();
// Keeps the dst and src pointers, not copies of the records, so both surfaces must stay alive and
// unchanged until DDEndSpriteBatch has drawn them. Call it only while DDSpriteBatchOpen() is true,
// since it reads lpDTCon without testing it.
void DDAddSprite(SD* dst, int dx, int dy, int dw, int dh, SD* src, int sx, int sy, int sw, int sh, int flags);
void DDAddRect(SD* dst, int x, int y, int w, int h, uint32_t color);

// Bitmap-font text.
void DDDrawText(SD* dst, int x, int y, int cellWidth, int cellHeight, SD* sheet, const char* text);
// The numbers in the attribute count parameters from 1: format is the 7th and its values start at
// the 8th. A parameter added before format means raising both, or the compiler checks the wrong
// arguments.
void DDDrawTextF(SD* dst, int x, int y, int cellWidth, int cellHeight, SD* sheet, const char* format, ...)
    __attribute__((format(printf, 7, 8)));

// Composite draws.
void DDDrawFrame(SD* dst, int x, int y, int w, int h, int t, uint32_t pal);
void DDDrawWindow(SD* dst, int x, int y, int w, int h, SD* src, int t, uint32_t pal);
void DDDrawWindowText(SD* dst, int x, int y, int w, int h, SD* src, int t, uint32_t pal, SD* sheet, int cellWidth,
                      int cellHeight, const char* text, int margin);
void DDDrawNumber(SD* dst, int x, int y, int cellWidth, int cellHeight, SD* src, int sx, int sy, int flags,
                  int value, int minDigits, int centre);
// The single size sw by sh applies to both pictures, so the parts taken from srcA and srcB must be
// equally large.
void DDDrawFlip(SD* dst, int x, int y, int w, int h, SD* srcA, int ax, int ay, SD* srcB, int bx, int by, int sw,
                int sh, int flags, int counter, int axis);
void DDDrawSplit(SD* dst, int x, int y, int w, int h, SD* src, int sx, int sy, int gap, int flags);
void DDBltCircle(SD* dst, int cx, int cy, int halfWidth, int halfHeight, int radius, int rowStep, SD* src, int scx,
                 int scy, int flags);
