/*
 * Keeps one drawing device with textures, vertex buffers, render targets and textured quads on top
 * of the window's SDL renderer. PDev_Create opens the renderer and decides between two paths: an
 * accelerated renderer draws into SDL textures, otherwise the device rasterises into its own ARGB
 * pixels. Program-format pixels are converted on their way to and from the drawable copies by
 * Upload and ReadBack. Quads pass through the stage evaluation in PDev_DrawQuads, land on the
 * current target, and PDev_Present shows the back buffer. The state is file-wide, so there is one
 * device at a time, and a simulated lost state makes drawing calls succeed without effect.
 */
#include "platform/p_device.h"
#include "platform/p_bitmap.h"
#include "platform/p_device_raster.h"
#include "platform/p_test.h"
#include "platform/p_video.h"
#include "platform/p_window.h"
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// A reference-counted picture with up to two forms of its pixels: a drawable copy (lpTex or argb,
// depending on the path) and the bytes in pixels that the program locks. Upload carries changes
// from the bytes to the drawable copy.
struct PTexture {
    int nRefs = 1;
    int nWidth = 0, nHeight = 0, nFormat = PFMT_ARGB8888, nPool = PPOOL_MANAGED, nUsage = 0;
    bool bBackBuffer = false;
    bool bLocked = false;
    bool bDrawable = false;           // default and managed pools: drawn by the device
    SDL_Texture* lpTex = nullptr;     // drawable copy on a hardware renderer
    std::vector<uint32_t> argb;       // drawable copy where the device draws by itself
    bool bBinaryAlpha = true;         // every alpha of argb is 0 or 255 (keyed pictures)
    std::vector<uint8_t> pixels;      // program-format pixels (managed and system pools, locks)
};

// Plain memory holding vertices; bLocked keeps PDev_DrawVertexBuffer from reading it while the
// program writes.
struct PVertexBuffer {
    std::vector<uint8_t> data;
    bool bLocked = false;
};

namespace {
// Non-null exactly while a device exists, so the entry points test it to refuse calls without one.
SDL_Renderer* s_renderer = nullptr;
PWND s_hwnd = nullptr;
bool s_hardware = false;
// Without a hardware renderer the device draws into its own ARGB pixels (p_device_raster.cpp),
// which is many times cheaper than the renderer's software rasteriser for keyed copies, and
// shows the back buffer through the window's streaming frame.
bool s_own = false;
bool s_inScene = false;
PTexture* s_backBuffer = nullptr;
// Holds no reference of its own; PTex_Release moves it elsewhere when the target dies.
PTexture* s_target = nullptr;
// Textures alive, the back buffer included. The next counter covers the default pool alone and
// blocks PDev_Reset while above 0.
int s_live = 0;
int s_liveDefault = 0;

// From here on, settings made by the PDevTest_ functions. They are not cleared by PDev_Destroy.
int s_driverVersion = 0;
int s_capPow2 = 0, s_capSquare = 0, s_capMaxW = 0, s_capMaxH = 0;
int s_failHardware = 0, s_failSoftware = 0;
uint32_t s_failTexResult = 0;
int s_failTexCount = 0, s_failTexSystem = 0;
int s_failVB = 0;
// 0 is normal, 1 is lost and not yet resettable, 2 is lost but ready for PDev_Reset.
int s_lost = 0;

int BytesOf(int format) { return (format == PFMT_RGB565 || format == PFMT_ARGB1555) ? 2 : 4; }

// Repeats the top bits in the low ones so that full scale stays full: 31 gives 248 | 7 = 255, and
// 16 gives 128 | 4 = 132.
uint32_t Expand5(uint32_t c) { return (c << 3) | (c >> 2); }
uint32_t Expand6(uint32_t c) { return (c << 2) | (c >> 4); }

// One program-format pixel as 0xAARRGGBB.
uint32_t ToArgb(int format, const uint8_t* p) {
    switch (format) {
    case PFMT_ARGB1555: {
        uint16_t v;
        // Copied bytewise, since pixel pointers into a byte buffer carry no alignment promise.
        memcpy(&v, p, 2);
        return ((v & 0x8000) ? 0xFF000000u : 0) | Expand5((v >> 10) & 31) << 16 | Expand5((v >> 5) & 31) << 8 |
               Expand5(v & 31);
    }
    case PFMT_RGB565: {
        uint16_t v;
        memcpy(&v, p, 2);
        return 0xFF000000u | Expand5((v >> 11) & 31) << 16 | Expand6((v >> 5) & 63) << 8 | Expand5(v & 31);
    }
    case PFMT_XRGB8888: {
        uint32_t v;
        memcpy(&v, p, 4);
        // The unused byte may hold anything, so the alpha is forced to opaque here.
        return v | 0xFF000000u;
    }
    default: {
        uint32_t v;
        memcpy(&v, p, 4);
        return v;
    }
    }
}

// Reverse of ToArgb, cutting off the low bits. ARGB1555 keeps one alpha bit, set from 128 upwards;
// RGB565 loses the alpha altogether. The 32-bit formats are stored unchanged, and ToArgb ignores
// the top byte of XRGB8888 when reading back.
void FromArgb(int format, uint32_t argb, uint8_t* p) {
    const uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
    switch (format) {
    case PFMT_ARGB1555: {
        uint16_t v = (uint16_t)((a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
        memcpy(p, &v, 2);
        break;
    }
    case PFMT_RGB565: {
        uint16_t v = (uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
        memcpy(p, &v, 2);
        break;
    }
    default: memcpy(p, &argb, 4); break;
    }
}

bool TakeTextureFailure(int pool, uint32_t* hr) {
    if (s_failTexCount <= 0) return false;
    // A nonzero s_failTexSystem aims the failures at the system pool, 0 at the other pools.
    // Creations of the other kind pass without using up the count.
    if ((pool == PPOOL_SYSTEM) != (s_failTexSystem != 0)) return false;
    --s_failTexCount;
    *hr = s_failTexResult;
    return true;
}

// Makes the renderer draw on the device's render target (a hardware renderer only).
void BindTarget() {
    // A null target makes SDL draw to the window itself. The own path needs no binding, because it
    // reads s_target on each draw.
    if (!s_own) SDL_SetRenderTarget(s_renderer, s_target ? s_target->lpTex : nullptr);
}

bool IsBinary(uint32_t argb) { return (argb >> 24) == 0 || (argb >> 24) == 255; }

// A view on the texture's pixels, not a copy; it must not outlive a resize of argb.
PRasterImage Image(PTexture* t) { return PRasterImage{t->argb.data(), t->nWidth, t->nHeight}; }

// Uploads the program-format pixels of a texture to its drawable copy.
void Upload(PTexture* t, const uint8_t* src) {
    // System-pool textures have no drawable copy, so callers may upload without checking the pool.
    if (!t->bDrawable) return;
    // Scratch for the hardware path, kept between calls to save allocations. The own path converts
    // straight into the texture's argb.
    static std::vector<uint32_t> s_argb;
    std::vector<uint32_t>& argb = s_own ? t->argb : s_argb;
    argb.resize((size_t)t->nWidth * t->nHeight);
    const int bpp = BytesOf(t->nFormat);
    for (size_t i = 0; i < argb.size(); ++i) argb[i] = ToArgb(t->nFormat, src + i * bpp);
    // The whole picture was replaced, so the flag is computed afresh and can become true again.
    if (s_own) t->bBinaryAlpha = PRaster_IsBinaryAlpha(argb.data(), argb.size()) != 0;
    if (!s_own) SDL_UpdateTexture(t->lpTex, nullptr, argb.data(), t->nWidth * 4);
}

// Reads the drawable copy of a render target into program-format pixels.
bool ReadBack(PTexture* t, uint8_t* dst) {
    if (!t->bDrawable) return false;
    const int bpp = BytesOf(t->nFormat);
    if (s_own) {
        for (size_t i = 0; i < t->argb.size(); ++i) FromArgb(t->nFormat, t->argb[i], dst + i * bpp);
        return true;
    }
    static std::vector<uint32_t> argb;
    argb.resize((size_t)t->nWidth * t->nHeight);
    // SDL reads from the bound target, so the texture is bound for the read and BindTarget puts
    // the device's target back, also after a failed read.
    SDL_SetRenderTarget(s_renderer, t->lpTex);
    const int rc = SDL_RenderReadPixels(s_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), t->nWidth * 4);
    BindTarget();
    if (rc != 0) return false;
    for (size_t i = 0; i < argb.size(); ++i) FromArgb(t->nFormat, argb[i], dst + i * bpp);
    return true;
}

// Only fills in the description and counts the texture; storage comes later. A texture made here
// must be given up through PTex_Release, or the live counters drift.
PTexture* NewTexture(int w, int h, int format, int pool, int usage) {
    auto* t = new (std::nothrow) PTexture;
    if (!t) return nullptr;
    t->nWidth = w;
    t->nHeight = h;
    t->nFormat = format;
    t->nPool = pool;
    t->nUsage = usage;
    ++s_live;
    if (pool == PPOOL_DEFAULT) ++s_liveDefault;
    return t;
}

// Gives the texture its drawable copy. On failure bDrawable stays false, and the caller releases
// the texture.
bool MakeDrawable(PTexture* t, bool target) {
    if (s_own) {
        t->argb.assign((size_t)t->nWidth * t->nHeight, 0);
        t->bBinaryAlpha = true;
        t->bDrawable = true;
        return true;
    }
    // SDL lets only textures with target access be bound for drawing; the others are written by
    // Upload alone.
    t->lpTex = SDL_CreateTexture(s_renderer, SDL_PIXELFORMAT_ARGB8888,
                                 target ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STATIC, t->nWidth, t->nHeight);
    if (!t->lpTex) return false;
    SDL_SetTextureBlendMode(t->lpTex, SDL_BLENDMODE_BLEND);
    t->bDrawable = true;
    return true;
}

void ClearTexture(PTexture* t, uint32_t argb) {
    if (!t->bDrawable) return;
    if (s_own) {
        std::fill(t->argb.begin(), t->argb.end(), argb);
        t->bBinaryAlpha = IsBinary(argb);
        return;
    }
    SDL_SetRenderTarget(s_renderer, t->lpTex);
    // Without blending the colour replaces the old pixels, alpha included; a blended clear to 0
    // would change nothing.
    SDL_SetRenderDrawBlendMode(s_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(s_renderer, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24);
    SDL_RenderClear(s_renderer);
    BindTarget();
}

bool ValidSize(int w, int h) { return w > 0 && h > 0 && w <= 16384 && h <= 16384; }

// The parts of one stage operation: does it read the texture, and its constant factor.
struct StageTerm {
    bool bTexture = false;
    uint32_t value = 0xFFFFFFFFu;
};
// Multiplies two colours channel by channel as fractions of 255, rounded. A factor of 255 leaves a
// channel unchanged, and 128 times 128 gives (16384 + 127) / 255 = 64.
uint32_t Mul8(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) out |= ((((a >> s) & 255) * ((b >> s) & 255) + 127) / 255) << s;
    return out;
}
void AddArg(StageTerm& t, int arg, uint32_t diffuse, uint32_t factor) {
    // The texel is not known yet, so the texture is only noted; the draw multiplies it with the
    // constant value afterwards. That is why value starts as all ones.
    if (arg == PTA_TEXTURE) t.bTexture = true;
    else t.value = Mul8(t.value, arg == PTA_TFACTOR ? factor : diffuse);
}
// Reduces one stage operation to "texture or not" times a constant. A modulate of texture and
// diffuse 0xFF808080 yields bTexture with value 0xFF808080. Operations not listed use the diffuse
// colour alone.
StageTerm Term(int op, int a1, int a2, uint32_t diffuse, uint32_t factor) {
    StageTerm t;
    switch (op) {
    case PTOP_SELECTARG1: AddArg(t, a1, diffuse, factor); break;
    case PTOP_SELECTARG2: AddArg(t, a2, diffuse, factor); break;
    case PTOP_MODULATE: AddArg(t, a1, diffuse, factor); AddArg(t, a2, diffuse, factor); break;
    default: AddArg(t, PTA_DIFFUSE, diffuse, factor); break;
    }
    return t;
}
// Two triangles sharing the edge between corners 1 and 2. Corners run top-left, bottom-left,
// top-right, bottom-right for an upright quad.
const int kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

// An axis-aligned quad of one colour is drawn as a rectangle copy (flipped for reversed texture
// coordinates), which places every pixel exactly; false for any other quad.
bool DrawAlignedQuad(const SDL_Vertex* c, SDL_Texture* t, const PTexture* tex) {
    // Corners 0 and 1 must share the left x, 2 and 3 the right x; the next test does the same for
    // the upper and lower y.
    if (c[0].position.x != c[1].position.x || c[2].position.x != c[3].position.x) return false;
    if (c[0].position.y != c[2].position.y || c[1].position.y != c[3].position.y) return false;
    for (int i = 1; i < 4; ++i)
        if (memcmp(&c[i].color, &c[0].color, sizeof c[0].color) != 0) return false;
    float x0 = c[0].position.x, x1 = c[3].position.x, y0 = c[0].position.y, y1 = c[3].position.y;
    // Mirrored positions are left to the triangle path; only mirrored texture coordinates are
    // handled here as flips.
    if (x1 < x0 || y1 < y0) return false;
    const SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
    // Tests t rather than tex: the caller passes tex even when the stage does not use it. The
    // blend mode of the fill was set by the caller.
    if (!t) {
        SDL_SetRenderDrawColor(s_renderer, c[0].color.r, c[0].color.g, c[0].color.b, c[0].color.a);
        SDL_RenderFillRectF(s_renderer, &dst);
        return true;
    }
    const float tw = (float)tex->nWidth, th = (float)tex->nHeight;
    // Corners 0 and 3 alone fix the source rectangle. On a texture 64 wide, u from 1.0 to 0.0
    // gives u0 = 64 and u1 = 0, thus columns 0 to 63 flipped horizontally.
    const int u0 = (int)lroundf(c[0].tex_coord.x * tw), u1 = (int)lroundf(c[3].tex_coord.x * tw);
    const int v0 = (int)lroundf(c[0].tex_coord.y * th), v1 = (int)lroundf(c[3].tex_coord.y * th);
    int flip = SDL_FLIP_NONE;
    if (u1 < u0) flip |= SDL_FLIP_HORIZONTAL;
    if (v1 < v0) flip |= SDL_FLIP_VERTICAL;
    const SDL_Rect src{u0 < u1 ? u0 : u1, v0 < v1 ? v0 : v1, abs(u1 - u0), abs(v1 - v0)};
    // Nothing to copy, yet the quad counts as handled; false would send it to the triangle path.
    if (src.w == 0 || src.h == 0) return true;
    SDL_SetTextureColorMod(t, c[0].color.r, c[0].color.g, c[0].color.b);
    SDL_SetTextureAlphaMod(t, c[0].color.a);
    SDL_RenderCopyExF(s_renderer, t, &src, &dst, 0.0, nullptr, (SDL_RendererFlip)flip);
    // SDL keeps these factors in the texture, so they are put back to neutral for later copies.
    SDL_SetTextureColorMod(t, 255, 255, 255);
    SDL_SetTextureAlphaMod(t, 255);
    return true;
}

// The same quads drawn by the device itself on its render target.
bool DrawOwnAlignedQuad(const SDL_Vertex* c, const PTexture* tex, bool blend) {
    // Same corner conditions as DrawAlignedQuad, so both paths treat the same quads as rectangles.
    if (c[0].position.x != c[1].position.x || c[2].position.x != c[3].position.x) return false;
    if (c[0].position.y != c[2].position.y || c[1].position.y != c[3].position.y) return false;
    for (int i = 1; i < 4; ++i)
        if (memcmp(&c[i].color, &c[0].color, sizeof c[0].color) != 0) return false;
    const float x0 = c[0].position.x, x1 = c[3].position.x, y0 = c[0].position.y, y1 = c[3].position.y;
    if (x1 < x0 || y1 < y0) return false;
    const PRasterImage target = Image(s_target);
    const SDL_Color& k = c[0].color;
    const uint32_t argb = (uint32_t)k.a << 24 | (uint32_t)k.r << 16 | (uint32_t)k.g << 8 | k.b;
    // Whole pixels, as the renderer takes them; a fill is never thinner than one pixel.
    const int dx = (int)x0, dy = (int)y0, dw = (int)(x1 - x0), dh = (int)(y1 - y0);
    // A quad wholly outside the target is reported as drawn, which keeps it from being tried again
    // as triangles.
    if (x1 < 0 || y1 < 0 || x0 > (float)target.nWidth || y0 > (float)target.nHeight) return true;
    if (!tex) {
        PRaster_Fill(target, dx, dy, std::max(dw, 1), std::max(dh, 1), argb, blend);
        // A fill may cover only part of the target, so the flag can be lost here but never
        // regained.
        s_target->bBinaryAlpha = s_target->bBinaryAlpha && IsBinary(argb);
        return true;
    }
    const float tw = (float)tex->nWidth, th = (float)tex->nHeight;
    const int u0 = (int)lroundf(c[0].tex_coord.x * tw), u1 = (int)lroundf(c[3].tex_coord.x * tw);
    const int v0 = (int)lroundf(c[0].tex_coord.y * th), v1 = (int)lroundf(c[3].tex_coord.y * th);
    // The source rectangle is cut to the texture so that it names only existing pixels. A range
    // entirely outside ends with a size of 0 or less and draws nothing.
    const int sx = std::max(std::min(u0, u1), 0), sy = std::max(std::min(v0, v1), 0);
    const int sw = std::min(std::max(u0, u1), tex->nWidth) - sx, sh = std::min(std::max(v0, v1), tex->nHeight) - sy;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return true;
    PRaster_Copy(target, PRasterImage{const_cast<uint32_t*>(tex->argb.data()), tex->nWidth, tex->nHeight}, sx, sy, sw,
                 sh, dx, dy, dw, dh, u1 < u0, v1 < v0, argb, blend, tex->bBinaryAlpha);
    // The target stays binary only if the texture is binary too and the vertex alpha is 255; an
    // alpha of 128 would bring in values between.
    s_target->bBinaryAlpha = s_target->bBinaryAlpha && tex->bBinaryAlpha && (argb >> 24) == 255;
    return true;
}

void DrawOwnTriangles(const SDL_Vertex* c, const PTexture* tex, bool blend) {
    const PRasterImage target = Image(s_target);
    // Vertex colours and texels can mix to any alpha here, so the flag is dropped without looking
    // at the pixels.
    s_target->bBinaryAlpha = false;
    PRasterImage src{};
    if (tex) src = PRasterImage{const_cast<uint32_t*>(tex->argb.data()), tex->nWidth, tex->nHeight};
    // Each pass takes three entries of kQuadIndices: corners 0, 1, 2 first, then 2, 1, 3.
    for (int t = 0; t < 2; ++t) {
        PRasterVertex v[3];
        for (int k = 0; k < 3; ++k) {
            const SDL_Vertex& s = c[kQuadIndices[t * 3 + k]];
            v[k] = {s.position.x, s.position.y,
                    (uint32_t)s.color.a << 24 | (uint32_t)s.color.r << 16 | (uint32_t)s.color.g << 8 | s.color.b,
                    s.tex_coord.x, s.tex_coord.y};
        }
        PRaster_Triangle(target, tex ? &src : nullptr, v, blend);
    }
}
}

// 0 means no test setting, and then version 9 is reported.
int PDev_DriverVersion(void) { return s_driverVersion ? s_driverVersion : 9; }

void PDev_GetCaps(PDevCaps* caps) {
    memset(caps, 0, sizeof *caps);
    int maxW = 0, maxH = 0;
    // Takes the largest limits over the available render drivers, whichever of them gets opened
    // later. Drivers reporting no limit leave 16384, the same bound ValidSize applies.
    for (int i = 0, n = SDL_GetNumRenderDrivers(); i < n; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) != 0) continue;
        if (info.max_texture_width > maxW) maxW = info.max_texture_width;
        if (info.max_texture_height > maxH) maxH = info.max_texture_height;
    }
    caps->nMaxTextureWidth = s_capMaxW ? s_capMaxW : (maxW ? maxW : 16384);
    caps->nMaxTextureHeight = s_capMaxH ? s_capMaxH : (maxH ? maxH : 16384);
    caps->bPow2 = s_capPow2;
    caps->bSquareOnly = s_capSquare;
    caps->bDynamicTextures = 1;
    caps->bFlipOrDiscard = 1;
    caps->nMaxTextureBlendStages = 1;
    caps->nMaxSimultaneousTextures = 1;
}

// Opens the window's renderer and sets up a black back buffer as first target. A second call is
// refused until PDev_Destroy has run.
uint32_t PDev_Create(PWND hwnd, int hardware, const PPresentParams* pp) {
    if (s_renderer) return PERR_INVALIDCALL;
    if ((hardware && s_failHardware) || (!hardware && s_failSoftware)) {
        // The simulated failure happens once: the flag is cleared, so the next attempt of the same
        // kind goes ahead.
        if (hardware) s_failHardware = 0;
        else s_failSoftware = 0;
        return PERR_FAIL;
    }
    if (!ValidSize(pp->nWidth, pp->nHeight)) return PERR_INVALIDCALL;
    if (!PVid_Open(hwnd, hardware, pp->bVSync)) return PERR_FAIL;
    s_renderer = (SDL_Renderer*)PVid_NativeRenderer();
    s_hwnd = hwnd;
    // Asks what was really opened instead of trusting the hardware argument, as the drawing path
    // depends on it.
    s_hardware = PVid_IsAccelerated() != 0;
    s_own = !s_hardware;
    // The managed pool keeps the back buffer out of s_liveDefault, which would otherwise make
    // PDev_Reset refuse forever.
    s_backBuffer = NewTexture(pp->nWidth, pp->nHeight, pp->nFormat, PPOOL_MANAGED, PUSAGE_RENDERTARGET);
    if (!s_backBuffer || !MakeDrawable(s_backBuffer, true)) {
        // PDev_Destroy copes with a half-built device, with or without a back buffer.
        PDev_Destroy();
        return PERR_FAIL;
    }
    s_backBuffer->bBackBuffer = true;
    ClearTexture(s_backBuffer, 0xFF000000u);
    s_target = s_backBuffer;
    BindTarget();
    s_lost = 0;
    return 0;
}

void PDev_Destroy(void) {
    if (s_backBuffer) {
        // Forces the count to 1 so that the release really frees it. Pointers obtained from
        // PDev_GetBackBuffer are dead after this.
        s_backBuffer->nRefs = 1;
        // Done before PVid_Close, while the renderer the texture belongs to still exists.
        PTex_Release(s_backBuffer);
    }
    s_backBuffer = nullptr;
    s_target = nullptr;
    s_inScene = false;
    if (s_renderer) PVid_Close();
    s_renderer = nullptr;
    s_hwnd = nullptr;
    s_own = false;
}

int PDev_Exists(void) { return s_renderer != nullptr; }
int PDev_IsHardware(void) { return s_hardware; }
int PDev_LiveTextures(void) { return s_live; }

// Storage follows the pool and usage: the system pool gets only program-format bytes, a render
// target only a drawable copy, and other textures get both. Contents start as zeros.
uint32_t PDev_CreateTexture(int width, int height, int usage, int format, int pool, PTexture** out) {
    *out = nullptr;
    if (!s_renderer || !ValidSize(width, height)) return PERR_INVALIDCALL;
    uint32_t hr;
    if (TakeTextureFailure(pool, &hr)) return hr;
    PTexture* t = NewTexture(width, height, format, pool, usage);
    if (!t) return PERR_OUTOFVIDEOMEMORY;
    if (pool == PPOOL_SYSTEM) {
        t->pixels.assign((size_t)width * height * BytesOf(format), 0);
    } else {
        const bool target = (usage & PUSAGE_RENDERTARGET) != 0;
        if (!MakeDrawable(t, target)) {
            // Release instead of delete, so the counters raised by NewTexture go down again.
            PTex_Release(t);
            return PERR_OUTOFVIDEOMEMORY;
        }
        if (target) ClearTexture(t, 0);
        else {
            t->pixels.assign((size_t)width * height * BytesOf(format), 0);
            // Runs the zeros through ToArgb, so formats without alpha start as opaque black rather
            // than transparent.
            Upload(t, t->pixels.data());
        }
    }
    *out = t;
    return 0;
}

uint32_t PDev_CreateTextureFromDib(const PDib* dib, int width, int height, int usage, int format, int pool,
                                   uint32_t colorKey, PTexture** out) {
    *out = nullptr;
    if (!dib) return PERR_INVALIDCALL;
    // The render-target flag is masked out because such a texture has no pixels buffer for the
    // loop below to fill.
    const uint32_t hr = PDev_CreateTexture(width, height, usage & ~PUSAGE_RENDERTARGET, format, pool, out);
    if (hr) return hr;
    PTexture* t = *out;
    const int bpp = BytesOf(format);
    // The picture is not scaled: a larger one is cut at the right and bottom, and around a smaller
    // one the zeros remain.
    const int w = dib->nWidth < width ? dib->nWidth : width;
    const int h = dib->nHeight < height ? dib->nHeight : height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t c = 0xFF000000u | PDib_Pixel(dib, x, y);
            // c always has alpha 255 here, so a key matches only in the form 0xFFRRGGBB; a key of
            // 0 switches keying off. Matching pixels become transparent black.
            if (c == colorKey) c = 0;
            FromArgb(format, c, &t->pixels[((size_t)y * width + x) * bpp]);
        }
    }
    // Has no effect in the system pool, where the bytes are the texture.
    Upload(t, t->pixels.data());
    return 0;
}

uint32_t PDev_CreatePlainSurface(int width, int height, int format, PTexture** out) {
    return PDev_CreateTexture(width, height, 0, format, PPOOL_SYSTEM, out);
}

uint32_t PDev_GetBackBuffer(PTexture** out) {
    *out = s_backBuffer;
    if (!s_backBuffer) return PERR_INVALIDCALL;
    // The caller owns this reference and must release it; PDev_Reset refuses while one is
    // outstanding.
    PTex_AddRef(s_backBuffer);
    return 0;
}

void PTex_AddRef(PTexture* t) {
    if (t) ++t->nRefs;
}

void PTex_Release(PTexture* t) {
    if (!t || --t->nRefs > 0) return;
    // A dying target is replaced by the back buffer, or by none if it is the back buffer itself.
    // This has to come before the SDL texture is destroyed.
    if (s_target == t) {
        s_target = s_backBuffer != t ? s_backBuffer : nullptr;
        if (s_renderer) BindTarget();
    }
    if (t->lpTex) SDL_DestroyTexture(t->lpTex);
    --s_live;
    if (t->nPool == PPOOL_DEFAULT) --s_liveDefault;
    delete t;
}

void PTex_GetDesc(const PTexture* t, PTexDesc* desc) {
    desc->nFormat = t->nFormat;
    desc->nWidth = t->nWidth;
    desc->nHeight = t->nHeight;
    desc->nPool = t->nPool;
    desc->nUsage = t->nUsage;
}

// Hands out the program-format bytes, rows packed without padding. Render targets other than the
// back buffer cannot be locked, as they have no such bytes.
uint32_t PTex_Lock(PTexture* t, void** bits, int* pitch) {
    if (!t || t->bLocked) return PERR_INVALIDCALL;
    if (t->bBackBuffer) {
        // The back buffer keeps no bytes between locks, so they are made here and filled from the
        // drawn picture. While the device is lost the caller gets zeros.
        t->pixels.assign((size_t)t->nWidth * t->nHeight * BytesOf(t->nFormat), 0);
        if (!s_lost && !ReadBack(t, t->pixels.data())) return PERR_FAIL;
    } else if ((t->nUsage & PUSAGE_RENDERTARGET) || t->pixels.empty()) {
        return PERR_INVALIDCALL;
    }
    t->bLocked = true;
    *bits = t->pixels.data();
    *pitch = t->nWidth * BytesOf(t->nFormat);
    return 0;
}

uint32_t PTex_Unlock(PTexture* t) {
    if (!t || !t->bLocked) return PERR_INVALIDCALL;
    t->bLocked = false;
    // The whole texture is converted again, however little was written. While lost, the bytes are
    // kept but not uploaded.
    if (t->nPool != PPOOL_SYSTEM && !s_lost) Upload(t, t->pixels.data());
    // Frees the logical contents until the next lock reads the picture back anew.
    if (t->bBackBuffer) t->pixels.clear();
    return 0;
}

uint32_t PDev_GetRenderTargetData(PTexture* target, PTexture* system) {
    if (!target || !system || !target->bDrawable || system->nPool != PPOOL_SYSTEM) return PERR_INVALIDCALL;
    if (target->nWidth != system->nWidth || target->nHeight != system->nHeight || target->nFormat != system->nFormat)
        return PERR_INVALIDCALL;
    // Comes after the argument checks, so a wrong call reports PERR_INVALIDCALL even on a lost
    // device.
    if (s_lost) return PERR_DEVICELOST;
    return ReadBack(target, system->pixels.data()) ? 0 : PERR_FAIL;
}

// Copies a whole system-pool texture into a drawable one. Size and format must be equal, because
// Upload reads the source using the destination's description. On a lost device it succeeds
// without copying.
uint32_t PDev_UpdateSurface(PTexture* system, PTexture* texture) {
    if (!system || !texture || !texture->bDrawable || system->nPool != PPOOL_SYSTEM) return PERR_INVALIDCALL;
    if (texture->nWidth != system->nWidth || texture->nHeight != system->nHeight || texture->nFormat != system->nFormat)
        return PERR_INVALIDCALL;
    if (!s_lost) Upload(texture, system->pixels.data());
    return 0;
}

// Only the pairing with PDev_EndScene is enforced; drawing and clearing do not look at the flag.
uint32_t PDev_BeginScene(void) {
    if (!s_renderer || s_inScene) return PERR_INVALIDCALL;
    s_inScene = true;
    return 0;
}

uint32_t PDev_EndScene(void) {
    if (!s_renderer || !s_inScene) return PERR_INVALIDCALL;
    s_inScene = false;
    return 0;
}

uint32_t PDev_SetRenderTarget(PTexture* target) {
    if (!s_renderer || !target || !target->bDrawable) return PERR_INVALIDCALL;
    // Only textures created for it may be targets: on a hardware renderer the others lack target
    // access.
    if (!(target->nUsage & PUSAGE_RENDERTARGET)) return PERR_INVALIDCALL;
    if (s_target == target) return 0;
    s_target = target;
    BindTarget();
    return 0;
}

uint32_t PDev_Clear(const PRect* rect, uint32_t argb) {
    if (!s_renderer || !s_target) return PERR_INVALIDCALL;
    if (s_lost) return 0;
    if (s_own) {
        // A clear may be limited to a rectangle, so older pixels can remain and the flag cannot
        // become true here.
        s_target->bBinaryAlpha = s_target->bBinaryAlpha && IsBinary(argb);
        if (!rect) PRaster_Fill(Image(s_target), 0, 0, s_target->nWidth, s_target->nHeight, argb, 0);
        else PRaster_Fill(Image(s_target), rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, argb, 0);
        return 0;
    }
    // Clearing must overwrite, alpha included, whatever blend mode the last draw left set.
    SDL_SetRenderDrawBlendMode(s_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(s_renderer, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24);
    if (!rect) return SDL_RenderFillRect(s_renderer, nullptr) == 0 ? 0 : PERR_FAIL;
    SDL_Rect r{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
    // An empty or reversed rectangle is a successful clear of nothing.
    if (r.w <= 0 || r.h <= 0) return 0;
    return SDL_RenderFillRect(s_renderer, &r) == 0 ? 0 : PERR_FAIL;
}

// Evaluates the stage for each vertex, then draws quad after quad, as a rectangle where possible
// and as two triangles otherwise. The vertices hold four corners per quad in the order
// kQuadIndices expects.
uint32_t PDev_DrawQuads(const PVertex* v, int quads, PTexture* tex, const PTexStage* st) {
    if (!s_renderer || !s_target || quads < 0 || !st) return PERR_INVALIDCALL;
    if (tex && !tex->bDrawable) return PERR_INVALIDCALL;   // system-memory textures are not drawn
    if (s_lost || quads == 0) return 0;
    static std::vector<SDL_Vertex> s_sv;   // reused: a draw allocates nothing once it has grown
    if (s_sv.size() < (size_t)quads * 4) s_sv.resize((size_t)quads * 4);
    SDL_Vertex* sv = s_sv.data();
    bool useTexture = false, textureAlpha = false, opaque = true;
    for (int i = 0; i < quads * 4; ++i) {
        // Colour and alpha have separate operations; the vertex colour sent on takes its red,
        // green and blue from c and its alpha from a.
        const StageTerm c = Term(st->nColorOp, st->nColorArg1, st->nColorArg2, v[i].diffuse, st->dwTextureFactor);
        const StageTerm a = Term(st->nAlphaOp, st->nAlphaArg1, st->nAlphaArg2, v[i].diffuse, st->dwTextureFactor);
        useTexture = useTexture || c.bTexture || a.bTexture;
        textureAlpha = textureAlpha || a.bTexture;
        const Uint8 alpha = (Uint8)(a.value >> 24);
        // Judged over the whole batch: one vertex with alpha 254 makes all quads of the call
        // blend.
        if (alpha != 255) opaque = false;
        // Moves whole coordinates to pixel centres: 10 becomes 10.5, which the own path cuts back
        // to pixel 10.
        sv[i].position = {v[i].x + 0.5f, v[i].y + 0.5f};
        sv[i].color = {(Uint8)(c.value >> 16), (Uint8)(c.value >> 8), (Uint8)c.value, alpha};
        sv[i].tex_coord = {v[i].u, v[i].v};
    }
    // A bound texture that neither operation reads is ignored, and the quads are drawn in plain
    // colour.
    const PTexture* drawn = (tex && useTexture) ? tex : nullptr;
    // An alpha taken only from the vertices ignores the texture's own alpha: opaque copies.
    const bool blend = !(drawn && !textureAlpha && opaque);
    if (s_own) {
        for (int q = 0; q < quads; ++q) {
            const SDL_Vertex* c = &sv[(size_t)q * 4];
            if (!DrawOwnAlignedQuad(c, drawn, blend)) DrawOwnTriangles(c, drawn, blend);
        }
        return 0;
    }
    SDL_Texture* t = drawn ? tex->lpTex : nullptr;
    const SDL_BlendMode mode = blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
    // SDL takes the mode from the texture when there is one, and from the renderer for plain fills
    // and geometry.
    if (t) SDL_SetTextureBlendMode(t, mode);
    else SDL_SetRenderDrawBlendMode(s_renderer, mode);
    int rc = 0;
    // Stops at the first failing quad; those before it stay drawn.
    for (int q = 0; q < quads && rc == 0; ++q) {
        const SDL_Vertex* c = &sv[(size_t)q * 4];
        if (!DrawAlignedQuad(c, t, tex)) rc = SDL_RenderGeometry(s_renderer, t, c, 4, kQuadIndices, 6);
    }
    // Back to the mode MakeDrawable gave the texture.
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return rc == 0 ? 0 : PERR_FAIL;
}

uint32_t PDev_CreateVertexBuffer(int bytes, PVertexBuffer** out) {
    *out = nullptr;
    if (!s_renderer || bytes <= 0 || bytes > (1 << 24)) return PERR_INVALIDCALL;
    // Each simulated failure uses up one of the count set by PDevTest_FailVertexBuffers.
    if (s_failVB > 0) {
        --s_failVB;
        return PERR_OUTOFVIDEOMEMORY;
    }
    auto* vb = new (std::nothrow) PVertexBuffer;
    if (!vb) return PERR_OUTOFVIDEOMEMORY;
    vb->data.assign((size_t)bytes, 0);
    *out = vb;
    return 0;
}

uint32_t PVB_Lock(PVertexBuffer* vb, void** data) {
    if (!vb || vb->bLocked) return PERR_INVALIDCALL;
    // Stays set until PVB_Unlock; a second lock or a draw from the buffer is refused meanwhile.
    vb->bLocked = true;
    *data = vb->data.data();
    return 0;
}

uint32_t PVB_Unlock(PVertexBuffer* vb) {
    if (!vb || !vb->bLocked) return PERR_INVALIDCALL;
    vb->bLocked = false;
    return 0;
}

void PVB_Release(PVertexBuffer* vb) { delete vb; }

uint32_t PDev_DrawVertexBuffer(PVertexBuffer* vb, int firstQuad, int quads, PTexture* tex, const PTexStage* st) {
    if (!vb || vb->bLocked || firstQuad < 0 || quads < 0) return PERR_INVALIDCALL;
    // The range must lie wholly in the buffer: firstQuad 2 with 3 quads needs room for 20
    // vertices.
    if ((size_t)(firstQuad + quads) * 4 * sizeof(PVertex) > vb->data.size()) return PERR_INVALIDCALL;
    static std::vector<PVertex> s_v;
    if (s_v.size() < (size_t)quads * 4) s_v.resize((size_t)quads * 4);
    // The bytes are copied into real PVertex objects, held in a buffer that is reused and only
    // grows.
    if (quads) memcpy(s_v.data(), vb->data.data() + (size_t)firstQuad * 4 * sizeof(PVertex), (size_t)quads * 4 * sizeof(PVertex));
    return PDev_DrawQuads(s_v.data(), quads, tex, st);
}

uint32_t PDev_Present(void) {
    if (!s_renderer || !s_backBuffer) return PERR_INVALIDCALL;
    if (s_lost) {
        // The frame hook runs for a lost frame as well, although nothing is shown.
        PTest_CallFrameHook();
        return PERR_DEVICELOST;
    }
    if (s_own) {
        // The streaming frame shows the pixels; it also hands them to the test read-back.
        PVid_PresentPixels(s_backBuffer->argb.data(), s_backBuffer->nWidth, s_backBuffer->nHeight, s_backBuffer->nWidth);
        return 0;
    }
    if (PTest_ReadBackOn()) {
        static std::vector<uint32_t> s_readBack;
        s_readBack.resize((size_t)s_backBuffer->nWidth * s_backBuffer->nHeight);
        // The picture is read from the back buffer itself, before presenting, even if the program
        // has another target set.
        SDL_SetRenderTarget(s_renderer, s_backBuffer->lpTex);
        if (SDL_RenderReadPixels(s_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s_readBack.data(),
                                 s_backBuffer->nWidth * 4) == 0)
            PTest_StoreScreen(s_readBack.data(), s_backBuffer->nWidth, s_backBuffer->nHeight, s_backBuffer->nWidth);
    }
    PVid_PresentTexture(s_backBuffer->lpTex, s_backBuffer->nWidth, s_backBuffer->nHeight);
    // Restores the program's target, since the read-back above bound the back buffer.
    BindTarget();
    PTest_CallFrameHook();
    return 0;
}

uint32_t PDev_TestCooperativeLevel(void) {
    if (!s_renderer) return PERR_INVALIDCALL;
    if (s_lost == 1) return PERR_DEVICELOST;
    if (s_lost == 2) return PERR_DEVICENOTRESET;
    return 0;
}

uint32_t PDev_Reset(const PPresentParams* pp) {
    if (!s_renderer || !pp) return PERR_INVALIDCALL;
    if (s_lost == 1) return PERR_DEVICELOST;
    // Textures of the default pool and extra back buffer references must be released first;
    // managed and system textures may stay.
    if (s_liveDefault > 0 || (s_backBuffer && s_backBuffer->nRefs > 1)) return PERR_INVALIDCALL;
    s_lost = 0;
    // After a successful reset the device starts as after creation: black back buffer, set as
    // target, and no open scene.
    ClearTexture(s_backBuffer, 0xFF000000u);
    s_target = s_backBuffer;
    BindTarget();
    s_inScene = false;
    return 0;
}

uint32_t PDev_SetDialogBoxMode(int on) {
    if (!s_renderer) return PERR_INVALIDCALL;
    return PVid_SetDialogMode(s_hwnd, on) ? 0 : PERR_FAIL;
}

int PDev_DrawsItself(void) { return s_renderer && s_own; }

// Draws caller-owned pixels onto the target at their own size, blended and with modulate as the
// colour factor. Works only where the device rasterises by itself, which PDev_DrawsItself tells.
uint32_t PDev_DrawPixels(const uint32_t* argb, int w, int h, int x, int y, uint32_t modulate) {
    if (!s_own || !s_target || !argb || w <= 0 || h <= 0) return PERR_INVALIDCALL;
    if (s_lost) return 0;
    PRaster_Copy(Image(s_target), PRasterImage{const_cast<uint32_t*>(argb), w, h}, 0, 0, w, h, x, y, w, h, 0, 0,
                 modulate, 1, 0);
    // The pixels were not examined for in-between alphas, so the target no longer counts as
    // binary.
    s_target->bBinaryAlpha = false;
    return 0;
}

void PDevTest_SetDriverVersion(int version) { s_driverVersion = version; }
// A width or height of 0 brings back the limit found from the drivers.
void PDevTest_SetTextureCaps(int pow2, int squareOnly, int maxWidth, int maxHeight) {
    s_capPow2 = pow2;
    s_capSquare = squareOnly;
    s_capMaxW = maxWidth;
    s_capMaxH = maxHeight;
}
// A nonzero value fails the next PDev_Create of that kind, once.
void PDevTest_FailCreate(int hardware, int software) {
    s_failHardware = hardware;
    s_failSoftware = software;
}
// The next count creations in the chosen kind of pool return result; a count of 0 ends it.
void PDevTest_FailTextures(uint32_t result, int count, int systemPool) {
    s_failTexResult = result;
    s_failTexCount = count;
    s_failTexSystem = systemPool;
}
void PDevTest_FailVertexBuffers(int count) { s_failVB = count; }
// Takes effect at once. State 2 allows PDev_Reset, which returns it to 0; state 1 has to be
// changed here or by creating the device anew.
void PDevTest_SetLost(int state) { s_lost = state; }
