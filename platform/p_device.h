// The accelerated drawing device: stand-in for the 3D device and its texture helpers, on the
// SDL renderer of p_video. With a hardware renderer, textures live on the renderer; without
// one, the device keeps them as ARGB pixels of its own and draws them itself with the software
// renderer's results (p_device_raster), showing the back buffer through the window's frame.
// Every texture the program may lock also keeps a copy of its pixels in the program's pixel
// format, converted at this boundary.
// Results are 0 for success or one of the PERR codes; failures that callers handle (device
// creation, lack of video memory, lost device, vertex buffers) can be produced by tests.
#pragma once
#include "platform/p_types.h"
#include <cstdint>

struct PDib;
struct PTexture;        // a texture, its level-0 surface, a plain surface or the back buffer
struct PVertexBuffer;   // a small buffer of quad vertices

constexpr uint32_t PERR_FAIL = 0x80004005u;
constexpr uint32_t PERR_OUTOFVIDEOMEMORY = 0x8876017Cu;
constexpr uint32_t PERR_DEVICELOST = 0x88760868u;
constexpr uint32_t PERR_DEVICENOTRESET = 0x88760869u;
constexpr uint32_t PERR_INVALIDCALL = 0x8876086Cu;
// Pixel formats of the program's pixels (the numbers the records keep).
enum { PFMT_ARGB8888 = 21, PFMT_XRGB8888 = 22, PFMT_RGB565 = 23, PFMT_ARGB1555 = 25 };
// Pools: default (render targets; gone after a reset), managed (survive), system memory
// (lockable only, never drawn by the device).
enum { PPOOL_DEFAULT = 0, PPOOL_MANAGED = 1, PPOOL_SYSTEM = 2 };
enum { PUSAGE_RENDERTARGET = 1, PUSAGE_DYNAMIC = 0x200 };
// Texture-stage operations and arguments of a draw.
enum { PTOP_DISABLE = 1, PTOP_SELECTARG1 = 2, PTOP_SELECTARG2 = 3, PTOP_MODULATE = 4 };
enum { PTA_DIFFUSE = 0, PTA_TEXTURE = 2, PTA_TFACTOR = 3 };

// One pre-transformed vertex: pixel centres at whole coordinates (a pixel-exact quad runs from
// x - 0.5 to x + w - 0.5), one diffuse ARGB colour, one texture coordinate pair.
struct PVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
static_assert(sizeof(PVertex) == 28);

struct PTexStage {
    int nColorOp, nColorArg1, nColorArg2;
    int nAlphaOp, nAlphaArg1, nAlphaArg2;
    uint32_t dwTextureFactor;
};

struct PDevCaps {
    int nMaxTextureWidth, nMaxTextureHeight;
    int bPow2, bSquareOnly, bDynamicTextures, bFlipOrDiscard;
    int nMaxTextureBlendStages, nMaxSimultaneousTextures;
};

struct PPresentParams {
    int nWidth, nHeight;        // back-buffer size
    int bWindowed;
    int nFormat;                // PFMT_* of the back buffer
    int bVSync;                 // present waits for the vertical blank
};

struct PTexDesc { int nFormat, nWidth, nHeight, nPool, nUsage; };

// Level of the display driver (9 or more takes the device); tests may lower it.
int PDev_DriverVersion(void);
// Capabilities of the device that PDev_Create would make (without making it).
void PDev_GetCaps(PDevCaps* caps);
// Makes the device on the window: hardware = a hardware renderer only, else the software one.
uint32_t PDev_Create(PWND hwnd, int hardware, const PPresentParams* pp);
void PDev_Destroy(void);
int PDev_Exists(void);
int PDev_IsHardware(void);

// Textures. Render targets are default-pool; a file texture holds the picture unscaled at its
// top-left corner with colour-key texels (0xFFRRGGBB equal to key) as transparent black.
uint32_t PDev_CreateTexture(int width, int height, int usage, int format, int pool, PTexture** out);
uint32_t PDev_CreateTextureFromDib(const PDib* dib, int width, int height, int usage, int format, int pool,
                                   uint32_t colorKey, PTexture** out);
uint32_t PDev_CreatePlainSurface(int width, int height, int format, PTexture** out);   // system memory
uint32_t PDev_GetBackBuffer(PTexture** out);   // one more reference to the back buffer
void PTex_AddRef(PTexture* t);
void PTex_Release(PTexture* t);                // frees on the last reference
void PTex_GetDesc(const PTexture* t, PTexDesc* desc);
// Locks the whole pixels (not render targets other than the back buffer); pitch in bytes.
uint32_t PTex_Lock(PTexture* t, void** bits, int* pitch);
uint32_t PTex_Unlock(PTexture* t);
uint32_t PDev_GetRenderTargetData(PTexture* target, PTexture* system);   // read-back copy
uint32_t PDev_UpdateSurface(PTexture* system, PTexture* texture);        // upload a copy

// Drawing.
uint32_t PDev_BeginScene(void);
uint32_t PDev_EndScene(void);
uint32_t PDev_SetRenderTarget(PTexture* target);      // render targets and the back buffer
uint32_t PDev_Clear(const PRect* rect, uint32_t argb); // rect null: whole target; no blending
// Draws quads of 4 vertices each (strip order left-top, left-bottom, right-top, right-bottom)
// with source-alpha blending; tex may be null for untextured quads.
uint32_t PDev_DrawQuads(const PVertex* vertices, int quads, PTexture* tex, const PTexStage* stage);

uint32_t PDev_CreateVertexBuffer(int bytes, PVertexBuffer** out);
uint32_t PVB_Lock(PVertexBuffer* vb, void** data);
uint32_t PVB_Unlock(PVertexBuffer* vb);
void PVB_Release(PVertexBuffer* vb);
uint32_t PDev_DrawVertexBuffer(PVertexBuffer* vb, int firstQuad, int quads, PTexture* tex, const PTexStage* stage);

// Shows the back buffer (its contents stay); PERR_DEVICELOST while the device is lost.
uint32_t PDev_Present(void);
// 0 when usable, PERR_DEVICELOST while lost, PERR_DEVICENOTRESET when it can be reset.
uint32_t PDev_TestCooperativeLevel(void);
// Resets a lost device; refused while default-pool textures or extra back-buffer references live.
uint32_t PDev_Reset(const PPresentParams* pp);
uint32_t PDev_SetDialogBoxMode(int on);
// For the text font: 1 while the device draws on its own pixels (no hardware renderer); there
// a rendered line of w x h ARGB pixels is drawn at (x, y) of the render target with its colour
// and alpha multiplied by modulate and blended.
int PDev_DrawsItself(void);
uint32_t PDev_DrawPixels(const uint32_t* argb, int w, int h, int x, int y, uint32_t modulate);
int PDev_LiveTextures(void);   // textures not yet released (all pools)

