// The software drawing back end: stand-in for the 2D display object, its surfaces, palette and
// blits, and the device-context copies of pictures. Surfaces are pixel buffers of our own at 8
// (palette indices), 16 (5-6-5) or 32 (x-8-8-8) bits per pixel; the primary surface is shown
// on the window through the renderer of p_video (at 8 bits through the palette attached to the
// primary, as it is at the moment of showing). Results are 0 for success or a PDDERR code.
#pragma once
#include "platform/p_types.h"
#include <cstdint>

struct PDib;
struct PSurface;
struct PPalette;

constexpr uint32_t PDDERR_GENERIC = 0x80004005u;
constexpr uint32_t PDDERR_INVALIDRECT = 0x88760096u;
constexpr uint32_t PDDERR_INVALIDPARAMS = 0x80070057u;
constexpr uint32_t PDDERR_OUTOFMEMORY = 0x8007000Eu;
constexpr uint32_t PDDERR_SURFACELOST = 0x887601C2u;
constexpr uint32_t PDDERR_UNSUPPORTEDMODE = 0x8876024Eu;

// The display object. Create binds it to the window; Destroy returns how many surfaces and
// palettes were still alive (a count above 0 is a leak of the caller).
uint32_t PDDraw_Create(PWND hwnd);
int PDDraw_Destroy(void);
int PDDraw_Exists(void);
// Exclusive full screen (8, 16 or 32 bits) or windowed (the desktop's depth).
uint32_t PDDraw_SetCooperativeLevel(int exclusive);
uint32_t PDDraw_SetDisplayMode(int width, int height, int bpp, int refreshRate);
void PDDraw_RestoreDisplayMode(void);
int PDDraw_DisplayBpp(void);
// Primary surface of the display size; with backBuffers > 0 a back buffer is attached.
uint32_t PDDraw_CreatePrimary(int width, int height, int backBuffers, PSurface** out);
uint32_t PDDraw_GetAttachedBackBuffer(PSurface* primary, PSurface** out);
// Off-screen surface at the display depth; system = 1 for system memory (never lost).
uint32_t PDDraw_CreateSurface(int width, int height, int system, PSurface** out);
// Colour masks of the primary's pixel format (0 at 8 bits).
void PDDraw_GetPixelMasks(uint32_t* red, uint32_t* green, uint32_t* blue);
// Video memory: none (0 and 0), every surface lives in the program's own memory.
uint32_t PDDraw_GetAvailableVidMem(uint32_t* total, uint32_t* free);
unsigned PDDraw_GetMonitorFrequency(void);
uint32_t PDDraw_FlipToGDISurface(void);

// Palette of 256 {red, green, blue, flags} entries.
uint32_t PDDraw_CreatePalette(const uint8_t entries[256][4], PPalette** out);
uint32_t PPal_SetEntries(PPalette* pal, int first, int count, const uint8_t (*entries)[4]);
void PPal_Release(PPalette* pal);
uint32_t PSurf_SetPalette(PSurface* surf, PPalette* pal);

void PSurf_Release(PSurface* surf);
void PSurf_GetSize(const PSurface* surf, int* width, int* height, int* bpp);
int PSurf_IsLost(const PSurface* surf);
uint32_t PSurf_Restore(PSurface* surf);      // contents are not brought back
int PSurf_IsSystemMemory(const PSurface* surf);
uint32_t PSurf_SetColorKey(PSurface* surf, uint32_t key);
uint32_t PSurf_Lock(PSurface* surf, void** bits, int* pitchBytes);
uint32_t PSurf_Unlock(PSurface* surf);
// Same-size copy of src rectangle to (x, y); both rectangles must lie inside their surfaces.
uint32_t PSurf_BltFast(PSurface* dst, int x, int y, PSurface* src, const PRect* srcRect, int keyed);
// Stretched copy (nearest pixel); both rectangles must lie inside their surfaces.
uint32_t PSurf_Blt(PSurface* dst, const PRect* dstRect, PSurface* src, const PRect* srcRect, int keyed);
uint32_t PSurf_Fill(PSurface* dst, const PRect* rect, uint32_t value);   // rect null: whole surface
// Copies a picture's rectangle, stretched and optionally mirrored, into the surface (the
// device-context copy); clipped to both. Colours convert to the surface format.
uint32_t PSurf_DrawDib(PSurface* dst, int dx, int dy, int dw, int dh, const PDib* dib, int sx, int sy, int sw,
                       int sh, int mirrorX, int mirrorY);
// Shows a surface on the window (through the primary's palette at 8 bits); 1 when shown.
int PSurf_Show(PSurface* surf);

