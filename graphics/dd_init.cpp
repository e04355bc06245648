// Graphics records, start-up of both back ends, presentation and release.
#include "graphics/dd.h"
#include "shell/sysinfo.h"
#include "graphics/dd_internal.h"
#include "shell/app.h"
#include "shell/bitmap_list.h"
#include "shell/timing.h"
#include "shell/trace.h"
#include "platform/p_dialog.h"
#include "platform/p_system.h"
#include "platform/p_video.h"
#include "platform/p_window.h"
#include <cstring>

// Owns the display state shared by the drawing code and runs it from start to release. DDInit
// stores the settings, then starts Direct3D or DirectDraw; the record it creates, lpDTCon or
// lpDDCon, is what other functions test to choose their path. Under Direct3D, drawing may go to a
// virtual back buffer that DDPresentD3D copies to the real one before showing it. SDLock gives
// pixel access on both paths, and DDReleaseAll frees surfaces before the device or DirectDraw
// object they belong to.
struct D3DObject { int nAdapterCount; };
struct DDObject { int nDisplayBpp; };
struct Device { int bHardware; };

Device* lpDevice = nullptr;
D3DObject* g_lpD3D = nullptr;
DDObject* g_lpDD = nullptr;
// Non-null means Direct3D is the active path. Drawing, locking and texture sizing branch on this
// pointer and not on g_nRenderer.
DTCon* lpDTCon = nullptr;
DDCon* lpDDCon = nullptr;
int g_nRenderer = 0;
PWND g_hDDWnd = nullptr;
int g_nScreenWidth = 0, g_nScreenHeight = 0;
int g_nDDBpp = 0;
int g_nDDBytesPerPixel = 0;
int g_bDDWindow = 1;
int g_nBackBufferCount = 0;
int g_bVSync = 0;
int g_nRefreshRate = 0;
int g_bUseRefreshRate = 0;
SD* g_lpSDList = nullptr;
BitmapInfo* g_lpBitmapList = nullptr;
int g_nBitmapCount = 0;
int g_bDDInit = 0;
// Unlike g_bDDInit this is not cleared by DDReleaseAll; it tells DDInit that an earlier display
// may need releasing.
int g_bDDInitOnce = 0;
uint32_t g_dwTransmit = 0;
int g_nDesktopBpp = 0;
PPalette* g_lpDDPalette = nullptr;
PaletteEntry g_Palette[256];
PaletteEntry g_BasePalette[256];
// Both mask tables hold four shifts for red, green, blue and alpha, then four value masks in the
// same order, so channel c of pixel p is (p >> m[c]) & m[4 + c]. This one describes the real back
// buffer and is filled for 16-bit Direct3D; g_TexMask describes textures and DirectDraw surfaces.
int g_BackMask[8];
int g_TexMask[8];
SD g_BackBuffer;
SD g_VirBackBuffer;
SD g_WorkSD;
SD g_SystemSD;
SD g_PrimarySD;
std::vector<SD*> g_TextureList;

// Clears the record as raw bytes, so SD may hold plain data and pointers but no member with a
// constructor of its own, such as a string.
SD::SD() { memset(this, 0, sizeof *this); }

// Gives the record the part that fits the renderer, so g_nRenderer must be set first. An existing
// part is kept, which makes repeated calls harmless.
void SD::AllocParts() {
    if (g_nRenderer != RENDERER_DIRECTDRAW) {
        if (!lpDT) {
            lpDT = new DT;
            // The same raw clearing applies here, so DT must stay plain data as well.
            memset(lpDT, 0, sizeof *lpDT);
        }
    } else if (!lpDDSurf) {
        lpDDSurf = new DDSurf;
        lpDDSurf->lpDDSurface = nullptr;
        lpDDSurf->lpPalIndex = nullptr;
    }
}

// The modulate colour starts as opaque white, which leaves texture colours unchanged when
// multiplied. nAlphaOp starts at 4, but DDInitD3D resets it to 2 before the first draw.
DTCon::DTCon()
    : fmtBackBuffer(0), fmtTexture(0), d3dpp{}, nAdapter(0), nDeviceType(0), fmtDisplay(0), d3dCaps{}, bPow2(0),
      bSquareOnly(0), bDynamicTextures(0), bVirBackBuffer(0), lpRenderTarget(nullptr), bVirCopy(0),
      rgbTransmit{}, rgbTransmitSrc{}, dwTransmitClear_32(0), dwTransmit_32(0), wTransmitClear_16(0),
      wTransmit_16(0), bInScene(0), dwModulate(0xFFFFFFFFu), nColorOp(4), nAlphaOp(4), nNextDTID(0),
      nNextFontID(0), strTextureErr() {}

DDCon::DDCon() : rgbTransmit{}, rgbTransmitSrc{}, nNextFontID(0) {}

namespace {
// The two records are deleted at exit if a run ends without DDRelease.
struct ExitRelease {
    ~ExitRelease() {
        // DDReleaseAll sets both pointers to null, so after a normal end these deletes do nothing.
        delete lpDTCon;
        lpDTCon = nullptr;
        delete lpDDCon;
        lpDDCon = nullptr;
    }
} s_exitRelease;

void SetMask(int* mask, int rs, int gs, int bs, int as, int rm, int gm, int bm, int am) {
    const int m[8] = {rs, gs, bs, as, rm, gm, bm, am};
    memcpy(mask, m, sizeof m);
}

void HideCursor() {
    // The platform counts shows and hides, so one call may not be enough; the loop ends when the
    // count says hidden.
    while (PVid_ShowCursor(0) >= 0) {}
}

void ShowCursorNow() {
    while (PVid_ShowCursor(1) < 0) {}
}

// Fills a red and green ramp, to be replaced by real colours later. In a window the first and last
// ten entries are marked PC_EXPLICIT, which makes the first byte an index into the hardware
// palette and so keeps the system colours; the others are reserved for changes by the program.
void FillPlaceholderPalette(uint8_t (*entries)[4], bool window) {
    for (int i = 0; i < 256; ++i) {
        const bool system = window && (i < 10 || i >= 246);
        entries[i][0] = (uint8_t)i;
        entries[i][1] = system ? 0 : (uint8_t)i;
        entries[i][2] = 0;
        entries[i][3] = system ? PC_EXPLICIT : PC_RESERVED;
    }
    if (!window) entries[0][2] = 255;
}
}

// Starts the chosen renderer. A failed start returns false before g_bDDInit is set.
bool DDInit(int nRenderer, PWND hwnd, int width, int height, int bpp, int vsync, int window, int backBufferCount,
            int refreshRate, int useRefreshRate, SD* sdList, BitmapInfo* bitmapList, int count) {
    g_lpWriteDisplayBackEnd = DDWriteDisplayReport;
    // The settings go into the globals first because the functions called below read the window
    // flag, refresh rate and vertical sync from there. The surface list is replaced here too, so a
    // release of the previous display walks the list passed in now.
    g_nRenderer = nRenderer;
    g_hDDWnd = hwnd;
    g_nScreenWidth = width;
    g_nScreenHeight = height;
    g_nDDBpp = bpp;
    g_nDDBytesPerPixel = bpp / 8;
    g_bVSync = vsync;
    g_bDDWindow = window;
    g_nBackBufferCount = backBufferCount;
    g_nRefreshRate = refreshRate;
    g_bUseRefreshRate = useRefreshRate;
    g_lpSDList = sdList;
    g_lpBitmapList = bitmapList;
    g_nBitmapCount = count;

    if (nRenderer != RENDERER_DIRECTDRAW) {
        if (!DDInitD3D(hwnd, width, height, bpp)) return false;
    } else if (window == 0) {
        if (g_bDDInitOnce) DDReleaseAll();
        // The record is created after the release, since DDReleaseAll deletes lpDDCon.
        lpDDCon = new DDCon;
        if (!DDCheckInitError(DDInitFullScreen(hwnd, width, height, bpp, backBufferCount))) return false;
    } else {
        // The display mode can be restored just while the DirectDraw object exists, so this comes
        // before the release.
        if (g_lpDD) PDDraw_RestoreDisplayMode();
        if (g_bDDInitOnce) DDReleaseAll();
        lpDDCon = new DDCon;
        if (!DDCheckInitError(DDInitWindow(hwnd))) return false;
    }
    g_bDDInit = 1;
    g_bDDInitOnce = 1;
    return true;
}

// Starts the device in a fixed order: capabilities and pixel formats, full screen, the device
// itself, default draw settings, the back buffer record, and last the two extra surfaces that need
// a working device. It supports 16 and 32 bits; other depths return false.
bool DDInitD3D(PWND hwnd, int width, int height, int bpp) {
    const int ddi = PDev_DriverVersion();
    if (ddi < 9) {
        WriteReportTrace("ビデオカードのドライバがDirectX9をサポートしていません！ %d", ddi);
        return false;
    }
    g_lpD3D = new D3DObject{1};
    // From here on lpDTCon is set, so the functions called below take their Direct3D branches.
    lpDTCon = new DTCon;
    DTCon& con = *lpDTCon;

    con.d3dpp.bVSync = g_bVSync;
    con.d3dpp.bWindowed = g_bDDWindow;
    con.d3dpp.nWidth = width;
    con.d3dpp.nHeight = height;

    con.nAdapter = 0;
    con.nDeviceType = 1;
    PDev_GetCaps(&con.d3dCaps);
    // DDAdjustTextureSize reads these limits, so they are copied before any surface is created.
    con.bPow2 = con.d3dCaps.bPow2;
    con.bSquareOnly = con.d3dCaps.bSquareOnly;
    con.bDynamicTextures = con.d3dCaps.bDynamicTextures;

    if (bpp == 32) {
        con.fmtBackBuffer = PFMT_XRGB8888;
        con.fmtTexture = PFMT_ARGB8888;
        SetMask(g_TexMask, 16, 8, 0, 24, 255, 255, 255, 255);
    } else if (bpp == 16) {
        con.fmtTexture = PFMT_ARGB1555;
        SetMask(g_TexMask, 10, 5, 0, 15, 31, 31, 31, 1);
        // In a window the 16-bit back buffer shares the texture format. In full screen it is
        // RGB565, so LockedBlt has to convert pixels written to it.
        if (g_bDDWindow) {
            con.fmtBackBuffer = PFMT_ARGB1555;
            SetMask(g_BackMask, 10, 5, 0, 15, 31, 31, 31, 1);
        } else {
            con.fmtBackBuffer = PFMT_RGB565;
            SetMask(g_BackMask, 11, 5, 0, 16, 31, 63, 31, 0);
        }
    } else {
        return false;
    }
    con.d3dpp.nFormat = con.fmtBackBuffer;

    if (!g_bDDWindow) PWin_SetFullscreen(hwnd, 1);
    bool hardware = true;
    // Tries hardware first and falls back to software; just the failure of both stops the start.
    if (PDev_Create(hwnd, 1, &con.d3dpp) != 0) {
        hardware = false;
        if (PDev_Create(hwnd, 0, &con.d3dpp) != 0) {
            TraceLog("CreateDevice Err");
            return false;
        }
    }
    lpDevice = new Device{hardware ? 1 : 0};
    WriteReport("%s", hardware ? "Device HAL-HARD" : "Device HAL-SOFT");
    WriteReport("%s", con.fmtBackBuffer == PFMT_XRGB8888 ? "X8R8G8B8"
                      : con.fmtBackBuffer == PFMT_RGB565  ? "R5G6B5"
                                                          : "A1R5G5B5");
    con.fmtDisplay = con.fmtBackBuffer;

    DDSetRenderStates();
    DDResetModulate();
    DDResetColorOp();
    DDResetAlphaOp();

    // The device already owns this buffer, so its record is filled in by hand and not through
    // DDCreateSurface.
    SD& bb = g_BackBuffer;
    bb.AllocParts();
    bb.nWidth = bb.nTexWidth = width;
    bb.nHeight = bb.nTexHeight = height;
    bb.nMemoryType = 0;
    bb.lpDT->nMemoryType = 0;
    bb.lpDT->lpTexture = nullptr;
    bb.lpDT->bTransmit = 0;
    bb.lpDT->bRenderTarget = 1;
    snprintf(bb.szSurfaceType, sizeof bb.szSurfaceType, "%s", "BackBuffer");
    // Room for the four corners of one quad, the amount DDDrawRecordQuad copies.
    if (const uint32_t hr = PDev_CreateVertexBuffer(4 * (int)sizeof(PVertex), &bb.lpDT->lpVB)) {
        WriteReportTrace("Back CreateVertexBuffer Err %x", hr);
        return false;
    }
    PDev_GetBackBuffer(&bb.lpDT->lpSurface);
    if (bb.lpDT->lpSurface) PTex_GetDesc(bb.lpDT->lpSurface, &bb.lpDT->desc);
    bb.lpDT->nID = 0;
    // Number 0 belongs to the back buffer, so the counter continues from 1.
    con.nNextDTID = 1;
    con.nNextFontID = 0;
    con.lpRenderTarget = &g_BackBuffer;

    g_VirBackBuffer.AllocParts();
    // The flag is still 0 and the virtual surface may not exist yet, so this call copies nothing
    // and just makes the real back buffer the target.
    DDSetVirBackBuffer(0);
    con.bVirCopy = 0;
    DDCreateSurface(&g_VirBackBuffer, width, height, 0, 0, 0, 0, 0);
    snprintf(g_VirBackBuffer.szSurfaceType, sizeof g_VirBackBuffer.szSurfaceType, "%s", "VirBackBuffer");
    g_WorkSD.AllocParts();
    DDCreateSurface(&g_WorkSD, width, height, 0, 0, 0, 0, 0);
    snprintf(g_WorkSD.szSurfaceType, sizeof g_WorkSD.szSurfaceType, "%s", "WorkSD");

    if (!g_bDDWindow) HideCursor();
    return true;
}

// The device draws with fixed states: no culling, no depth buffer, source-alpha blending,
// colour from the vertices, point sampling with wrapped coordinates.
void DDSetRenderStates() {}

// Returns 0 or an error code for DDCheckInitError. The display mode must be set before the primary
// surface is created, and the back buffer is then taken from the primary's chain instead of being
// created separately.
int DDInitFullScreen(PWND hwnd, int width, int height, int bpp, int backBufferCount) {
    g_PrimarySD.nWidth = g_BackBuffer.nWidth = g_SystemSD.nWidth = width;
    g_PrimarySD.nHeight = g_BackBuffer.nHeight = g_SystemSD.nHeight = height;
    g_PrimarySD.nMemoryType = g_BackBuffer.nMemoryType = 0;
    g_SystemSD.nMemoryType = 1;

    if (PDDraw_Create(hwnd) != 0) {
        WriteReportTrace("%s", "DirectDrawCreateEx Err");
        return CREATEEX_ERR;
    }
    // Created as soon as DirectDraw exists, because DDReleaseAll uses g_lpDD to decide whether
    // there is anything to tear down after a later failure.
    g_lpDD = new DDObject{bpp};
    if (PDDraw_SetCooperativeLevel(1) != 0) {
        WriteReportTrace("%s", "SetCooperativeLevel Err");
        return SETCOOPLEVEL_ERR;
    }
    uint32_t hr;
    if (g_bUseRefreshRate) {
        hr = PDDraw_SetDisplayMode(width, height, bpp, g_nRefreshRate);
        // A display may refuse the requested rate, so the mode is tried again with 0, which leaves
        // the rate to the driver.
        if (hr) hr = PDDraw_SetDisplayMode(width, height, bpp, 0);
    } else {
        hr = PDDraw_SetDisplayMode(width, height, bpp, 0);
    }
    if (hr) {
        WriteReportTrace("%s", "SetDisplayMode Err");
        return SETDISPLAYMODE_ERR;
    }
    g_PrimarySD.AllocParts();
    // Any count other than 1 asks for two back buffers.
    if (PDDraw_CreatePrimary(width, height, backBufferCount == 1 ? 1 : 2, &g_PrimarySD.lpDDSurf->lpDDSurface)) {
        WriteReportTrace("%s", "Primary CreateSurface Err");
        return CREATESURFACE_ERR;
    }
    g_BackBuffer.AllocParts();
    if (PDDraw_GetAttachedBackBuffer(g_PrimarySD.lpDDSurf->lpDDSurface, &g_BackBuffer.lpDDSurf->lpDDSurface)) {
        WriteReportTrace("%s", "GetAttachedSurface Err");
        return GETATTACHEDSURFACE_ERR;
    }
    if (!DDCreateSurface(&g_SystemSD, width, height, 0, DDMEMORYTYPE_SYSTEM, 0, 0, 0)) return CREATESURFACE_ERR;
    uint8_t entries[256][4];
    FillPlaceholderPalette(entries, false);
    if (PDDraw_CreatePalette(entries, &g_lpDDPalette)) {
        WriteReportTrace("%s", "CreatePalette Err");
        return CREATEPALETTE_ERR;
    }
    // Deeper modes store colours in the pixels and need the channel masks; in 8 bits the palette
    // is attached to the primary surface.
    if (bpp > 8) {
        DDGetPixelMasks(g_TexMask);
    } else if (PSurf_SetPalette(g_PrimarySD.lpDDSurf->lpDDSurface, g_lpDDPalette)) {
        WriteReportTrace("%s", "SetPalette Err");
        return SETPALETTE_ERR;
    }
    HideCursor();
    return 0;
}

// Windowed counterpart of DDInitFullScreen. The size comes from the client area and the depth from
// the desktop, not from the width, height and depth given to DDInit.
int DDInitWindow(PWND hwnd) {
    PWin_GetClientScreenRect(hwnd, &g_rcClient);
    const int w = g_rcClient.right - g_rcClient.left, h = g_rcClient.bottom - g_rcClient.top;
    g_PrimarySD.nWidth = g_BackBuffer.nWidth = g_SystemSD.nWidth = w;
    g_PrimarySD.nHeight = g_BackBuffer.nHeight = g_SystemSD.nHeight = h;
    g_PrimarySD.nMemoryType = g_BackBuffer.nMemoryType = 0;
    g_SystemSD.nMemoryType = 1;
    g_nDesktopBpp = PWin_GetDesktopBpp();

    if (PDDraw_Create(hwnd) != 0) {
        WriteReportTrace("%s", "DirectDrawCreateEx Err");
        return CREATEEX_ERR;
    }
    g_lpDD = new DDObject{g_nDesktopBpp};
    if (PDDraw_SetCooperativeLevel(0) != 0 || PDDraw_SetDisplayMode(w, h, g_nDesktopBpp, 0) != 0) {
        WriteReportTrace("%s", "SetCooperativeLevel Err");
        return SETCOOPLEVEL_ERR;
    }
    g_PrimarySD.AllocParts();
    // With no back buffers in the chain, the back buffer below is a surface of its own, and
    // showing a frame means copying it to the primary.
    if (PDDraw_CreatePrimary(w, h, 0, &g_PrimarySD.lpDDSurf->lpDDSurface)) {
        WriteReportTrace("%s", "Primary CreateSurface Err");
        return CREATESURFACE_ERR;
    }
    if (!DDCreateSurface(&g_BackBuffer, w, h, 0, g_BackBuffer.nMemoryType, 0, 0, 0)) return CREATESURFACE_ERR;
    if (!DDCreateSurface(&g_SystemSD, w, h, 0, DDMEMORYTYPE_SYSTEM, 0, 0, 0)) return CREATESURFACE_ERR;
    uint8_t entries[256][4];
    FillPlaceholderPalette(entries, true);
    if (PDDraw_CreatePalette(entries, &g_lpDDPalette)) {
        WriteReportTrace("%s", "CreatePalette Err");
        return CREATEPALETTE_ERR;
    }
    if (g_nDesktopBpp > 8) {
        DDGetPixelMasks(g_TexMask);
    } else if (PSurf_SetPalette(g_PrimarySD.lpDDSurf->lpDDSurface, g_lpDDPalette)) {
        WriteReportTrace("%s", "SetPalette Err");
        return SETPALETTE_ERR;
    }
    // A window needs a visible cursor, even if an earlier full-screen run hid it several times.
    ShowCursorNow();
    return 0;
}

// Turns a start-up code into a result and traces its name. A code that is missing from the table
// counts as success, as 0 does, so a new error code must be added to kNames.
bool DDCheckInitError(int code) {
    static const struct { int code; const char* name; } kNames[] = {
        {CREATEEX_ERR, "CREATEEX_ERR"},         {SETCOOPLEVEL_ERR, "SETCOOPLEVEL_ERR"},
        {SETDISPLAYMODE_ERR, "SETDISPLAYMODE_ERR"}, {CREATESURFACE_ERR, "CREATESURFACE_ERR"},
        {GETATTACHEDSURFACE_ERR, "GETATTACHEDSURFACE_ERR"}, {CREATEPALETTE_ERR, "CREATEPALETTE_ERR"},
        {SETPALETTE_ERR, "SETPALETTE_ERR"},     {CLIPPER_ERR, "CLIPPER_ERR"},
        {SETHWND_ERR, "SETHWND_ERR"},           {SETCLIPPER_ERR, "SETCLIPPER_ERR"},
    };
    for (const auto& n : kNames) {
        if (n.code == code) {
            TraceLog(n.name);
            return false;
        }
    }
    return true;
}

void DDRelease() { DDReleaseAll(); }

// Tears down whichever renderer is active. Surfaces and palette go before the object that made
// them, and the pointers are set to null so that a second call finds nothing left to free.
void DDReleaseAll() {
    if (g_lpDD) {
        for (int i = 0; i < g_nBitmapCount && g_lpSDList; ++i) DDReleaseSurface(&g_lpSDList[i]);
        if (g_lpDDPalette) PPal_Release(g_lpDDPalette);
        g_lpDDPalette = nullptr;
        DDReleaseSurface(&g_BackBuffer);
        DDReleaseSurface(&g_PrimarySD);
        DDReleaseSurface(&g_SystemSD);
        // A positive result means objects are still held after the releases above, and the box
        // reports the leak.
        const int left = PDDraw_Destroy();
        delete g_lpDD;
        g_lpDD = nullptr;
        if (left > 0) PDlg_MessageBox(nullptr, "解放漏れがあります", "DirectDraw", MB_ICONERROR);
    }
    delete lpDDCon;
    lpDDCon = nullptr;
    if (g_lpD3D) {
        // Batches are released while the device still exists.
        DDReleaseBatches();
        for (int i = 0; i < g_nBitmapCount && g_lpSDList; ++i) DDReleaseSurface(&g_lpSDList[i]);
        DDReleaseSurface(&g_WorkSD);
        DDReleaseSurface(&g_VirBackBuffer);
        DDReleaseSurface(&g_BackBuffer);
        PDev_Destroy();
        delete lpDevice;
        lpDevice = nullptr;
        delete g_lpD3D;
        g_lpD3D = nullptr;
    }
    // Deleted after the surfaces and the device, so lpDTCon still marks the Direct3D path during
    // their release.
    delete lpDTCon;
    lpDTCon = nullptr;
    g_TextureList.clear();
    g_bDDInit = 0;
}

namespace {
// The vertical blank paces the frames only where the display really shows at the frame rate
// (within 1 %); elsewhere (a 120 or 144 Hz display, or one that reports 60 and shows at 62.5)
// the renderer stops waiting for it and the frame timer paces instead.
bool VSyncPaces(int rate) {
    if (!g_bVSync || rate <= 0) return false;
    const long real = (long)PVid_RealRefreshMilliHz();
    // Both sides are in thousandths of a hertz, so rate * 10 is one percent. At rate 60, a real
    // 59940 differs by 60 and passes the limit of 600, while 62500 differs by 2500 and fails. An
    // unknown rate of 0 never matches.
    const bool match = real > 0 && labs(real - rate * 1000L) <= rate * 10L;
    PVid_SetVSync(match);
    return match;
}
}

// Shows one frame and waits for its time if needed. False means the device was lost and the caller
// has to recover it; other errors from the presentation still return true.
bool DDPresentD3D(int rate) {
    if (!lpDTCon) return true;
    // This copy is itself a draw, so it must happen before the scene is closed.
    if (lpDTCon->bVirBackBuffer) DDCopyVirBackBuffer(&g_BackBuffer, &g_VirBackBuffer);
    // Without a matching vertical blank the frame timer decides, with short sleeps so that the
    // wait does not occupy the processor.
    if (!VSyncPaces(rate)) {
        while (!IsFrameDue((unsigned)rate)) PSys_Sleep(1);
    }
    // Direct3D 9 refuses to present inside an open scene.
    DDEndScene();
    const uint32_t hr = PDev_Present();
    if (hr == PERR_DEVICELOST) {
        if (!g_bDDWindow) PWin_Minimize(g_hDDWnd);
        return false;
    }
    return true;
}

// Switches between drawing straight to the back buffer and drawing to the virtual one.
void DDSetVirBackBuffer(int on) {
    if (!lpDTCon) return;
    // On switching off, what was drawn so far is carried over to the real back buffer; otherwise
    // the next frame would lose it. The surface test covers the call made during start-up.
    if (lpDTCon->bVirBackBuffer && !on && g_VirBackBuffer.lpDT && g_VirBackBuffer.lpDT->lpSurface)
        DDCopyVirBackBuffer(&g_BackBuffer, &g_VirBackBuffer);
    lpDTCon->bVirBackBuffer = on;
    // The stored target stays the real back buffer in both modes; DDRedirectBackBuffer swaps in
    // the virtual one for each copy.
    lpDTCon->lpRenderTarget = &g_BackBuffer;
    SD* target = lpDTCon->lpRenderTarget;
    if (target->lpDT && target->lpDT->lpSurface) DDSetRenderTarget(target);
}

// Compares addresses, so just the global g_BackBuffer record is replaced, and a copy of that
// record would not be. The result tells whether a swap took place.
bool DDRedirectBackBuffer(SD** lpSD) {
    if (lpDTCon && lpDTCon->bVirBackBuffer && *lpSD == &g_BackBuffer) {
        *lpSD = &g_VirBackBuffer;
        return true;
    }
    return false;
}

void DDCopyVirBackBuffer(SD* dst, SD* src) {
    // The flag makes DDBlt use the two real records. It must be cleared afterwards, or later
    // copies would ignore their own source and destination.
    lpDTCon->bVirCopy = 1;
    DDSetAlphaOp(1);
    DDBltFast(dst, 0, 0, src->nWidth, src->nHeight, src, 0, 0, BLT_COPY);
    // Returns to the default of 2, not to the value in force before the call, so a caller with its
    // own alpha setting must set it again.
    DDResetAlphaOp();
    lpDTCon->bVirCopy = 0;
}

// Follows a single step, so an alias must point directly at the record that holds the picture.
void DDResolveAlias(SD** lpSD) {
    if (lpDTCon && *lpSD && (*lpSD)->lpAlias) *lpSD = (*lpSD)->lpAlias;
}

void DDResetModulate() {
    if (lpDTCon) lpDTCon->dwModulate = 0xFFFFFFFFu;
}
void DDResetColorOp() {
    if (lpDTCon) lpDTCon->nColorOp = 4;
}
void DDSetAlphaOp(int n) {
    if (lpDTCon) lpDTCon->nAlphaOp = n;
}
void DDResetAlphaOp() {
    if (lpDTCon) lpDTCon->nAlphaOp = 2;
}

// Enlarges a size to what the card can store. A card that needs powers of two and squares turns
// 100 by 60 into 128 by 64 and then 128 by 128. DirectDraw sizes stay as they are.
void DDAdjustTextureSize(int& width, int& height) {
    if (!lpDTCon) return;
    auto pow2 = [](int v) {
        // Powers of two pass unchanged, as do zero and negative sizes.
        if (v <= 0 || (v & (v - 1)) == 0) return v;
        int top = 1;
        while (top <= v / 2) top <<= 1;
        return top * 2;
    };
    if (lpDTCon->bPow2) {
        width = pow2(width);
        height = pow2(height);
    }
    if (lpDTCon->bSquareOnly) {
        if (width < height) width = height;
        else height = width;
    }
}

// Checks both sides even when the first is too large, so that each problem is reported. DirectDraw
// has no limit here.
bool DDCheckTextureSize(int width, int height) {
    if (!lpDTCon) return true;
    bool ok = true;
    if (width > lpDTCon->d3dCaps.nMaxTextureWidth) {
        WriteReportTrace("このビデオカードでは横幅%dを超える画像はサポートされていません！", lpDTCon->d3dCaps.nMaxTextureWidth);
        ok = false;
    }
    if (height > lpDTCon->d3dCaps.nMaxTextureHeight) {
        WriteReportTrace("このビデオカードでは縦幅%dを超える画像はサポートされていません！", lpDTCon->d3dCaps.nMaxTextureHeight);
        ok = false;
    }
    return ok;
}

SDLock::SDLock()
    : m_lpSD(nullptr), m_lpBits(nullptr), m_nPitch(0), m_nDepth(0), m_nBytesPerPixel(0), m_lpLocked(nullptr),
      m_bReadBack(0), m_bBackBuffer(0) {}

SDLock::~SDLock() { Unlock(); }

// Any surface still held is released first, so one SDLock can be used for several surfaces in
// turn. The pixels stay accessible until Unlock or the destructor runs.
bool SDLock::Lock(SD* lpSD) {
    Unlock();
    if (!lpSD) return false;
    m_nDepth = g_nDDBpp;
    m_nBytesPerPixel = g_nDDBpp / 8;
    // A depth below 8 would lead to a division by zero at the pitch.
    if (m_nBytesPerPixel <= 0) return false;
    int pitch = 0;
    if (lpDTCon) {
        DDResolveAlias(&lpSD);
        DDRedirectBackBuffer(&lpSD);
        DT* dt = lpSD->lpDT;
        if (!dt) return false;
        // Direct3D 9 cannot lock a render target texture, so its pixels are fetched into a system
        // surface and that one is locked. The real back buffer is locked directly.
        if (dt->bRenderTarget && lpSD != &g_BackBuffer) {
            if (!dt->lpSurface || !dt->lpSystemSurface ||
                PDev_GetRenderTargetData(dt->lpSurface, dt->lpSystemSurface)) {
                TraceLogF("%s", "FAILED( lpDevice->GetRenderTargetData(lpSD->lpDT->lpSurface,lpSD->lpDT->lpSystemSurface) )");
                return false;
            }
            if (PTex_Lock(dt->lpSystemSurface, &m_lpBits, &pitch)) {
                TraceLogF("%s", "FAILED( lpSD->lpDT->lpSystemSurface->LockRect(&lock, NULL, 0) )");
                return false;
            }
            m_lpLocked = dt->lpSystemSurface;
            m_bReadBack = 1;
        } else {
            if (!dt->lpSurface || PTex_Lock(dt->lpSurface, &m_lpBits, &pitch)) {
                DebugMesBoxF("%s", "FAILED( lpSD->lpDT->lpSurface->LockRect(&(lock), NULL, 0) )");
                return false;
            }
            m_lpLocked = dt->lpSurface;
            m_bReadBack = 0;
        }
        m_bBackBuffer = lpSD == &g_BackBuffer;
    } else if (lpDDCon) {
        if (!DDLock(lpSD, &pitch, &m_lpBits, g_nDDBpp)) return false;
    } else {
        return false;
    }
    // Set only after success, and to the resolved record, so Unlock does nothing after a failed
    // Lock and otherwise finds the surface really locked.
    m_lpSD = lpSD;
    // Callers index pixels, not bytes: 2560 bytes per row at 32 bits become 640.
    m_nPitch = pitch / m_nBytesPerPixel;
    return true;
}

void SDLock::Unlock() {
    if (!m_lpSD) return;
    if (lpDTCon && m_lpLocked) {
        DT* dt = m_lpSD->lpDT;
        if (m_bReadBack) {
            if (PTex_Unlock(m_lpLocked)) {
                TraceLogF("%s", "D3D_OK != m_lpSD->lpDT->lpSystemSurface->UnlockRect();");
            } else if (dt && PDev_UpdateSurface(m_lpLocked, dt->lpSurface)) {
                DebugMesBoxF("%s", "FAILED( lpDevice->UpdateSurface(m_lpSD->lpDT->lpSystemSurface, NULL, m_lpSD->lpDT->lpSurface, NULL)");
            }
        } else if (PTex_Unlock(m_lpLocked)) {
            TraceLogF("%s", m_bBackBuffer ? "Back :: D3D_OK != m_lpSD->lpDT->lpSurface->UnlockRect();"
                                          : "D3D_OK != m_lpSD->lpDT->lpSurface->UnlockRect();");
        }
    } else if (m_lpSD->lpDDSurf && m_lpSD->lpDDSurf->lpDDSurface) {
        PSurf_Unlock(m_lpSD->lpDDSurf->lpDDSurface);
    }
    // Clearing the record makes a second Unlock, such as the one from the destructor, do nothing.
    m_lpSD = nullptr;
    m_lpLocked = nullptr;
    m_lpBits = nullptr;
}

// The shell's helpers.
void DDSetTextureErrorText(const char* text) {
    if (lpDTCon) lpDTCon->strTextureErr = text ? text : "";
}

bool DDHasPalette() { return g_lpDDPalette != nullptr; }

unsigned DDGetMonitorFrequency() { return g_lpDD ? PDDraw_GetMonitorFrequency() : PVid_RefreshRate(); }

// Without a DirectDraw object the result is false and both outputs keep their old values.
bool DDGetAvailableVidMem(uint32_t* total, uint32_t* free) {
    return g_lpDD && PDDraw_GetAvailableVidMem(total, free) == 0;
}

void DDSelectPalette() {
    if (g_lpDDPalette && g_PrimarySD.lpDDSurf && g_PrimarySD.lpDDSurf->lpDDSurface && g_nDDBpp == 8)
        PSurf_SetPalette(g_PrimarySD.lpDDSurf->lpDDSurface, g_lpDDPalette);
}

void DDWaitForVerticalBlank() { PVid_WaitVerticalBlank(); }

// Stretches the whole back buffer to the client size. Just the size of client is used, not its
// position, and null means the size of the back buffer.
void DDBltPrimaryToClient(const PRect* client) {
    if (!g_lpDD || !g_PrimarySD.lpDDSurf || !g_BackBuffer.lpDDSurf) return;
    PSurface* primary = g_PrimarySD.lpDDSurf->lpDDSurface;
    PSurface* back = g_BackBuffer.lpDDSurf->lpDDSurface;
    int w = client ? client->right - client->left : g_BackBuffer.nWidth;
    int h = client ? client->bottom - client->top : g_BackBuffer.nHeight;
    // The target area must not reach beyond the primary surface.
    if (w > g_PrimarySD.nWidth) w = g_PrimarySD.nWidth;
    if (h > g_PrimarySD.nHeight) h = g_PrimarySD.nHeight;
    if (w > 0 && h > 0) {
        const PRect d{0, 0, w, h};
        const PRect s{0, 0, g_BackBuffer.nWidth, g_BackBuffer.nHeight};
        PSurf_Blt(primary, &d, back, &s, 0);
    }
    PSurf_Show(primary);
}

// A flip waits for the vertical blank and shows the back buffer; its contents stay for the
// next frame.
void DDFlipPrimary() {
    DDWaitForVerticalBlank();
    DDCopyBackToPrimary();
}

void DDCopyBackToPrimary() {
    if (!g_lpDD || !g_PrimarySD.lpDDSurf) return;
    DDBltFast(&g_PrimarySD, 0, 0, g_BackBuffer.nWidth, g_BackBuffer.nHeight, &g_BackBuffer, 0, 0, BLT_COPY);
    // The copy changes just the primary's pixels; this call puts them on the screen.
    PSurf_Show(g_PrimarySD.lpDDSurf->lpDDSurface);
}
