// Palette arithmetic, the fades of both back ends and the pixel-format conversions.
#include "graphics/dd.h"
#include "graphics/dd_internal.h"
#include "shell/trace.h"
#include <cmath>
#include <cstring>

namespace {
// Runs the screen fades, blends and rotates palettes, and works out how colours pack into pixels.
// A fade is driven by repeated calls to DDFadeOut or DDFadeIn, which draw one step each and return
// true on the last. Progress lives in these four angles in degrees, one per direction and back
// end, so two fades of one direction cannot overlap. The sine of the angle is the share of the
// picture still shown: 90 is the full picture, 0 the plain colour.
double s_dFadeOutD3D = 90.0;
double s_dFadeOutDD = 90.0;
double s_dFadeInD3D = 0.0;
double s_dFadeInDD = 0.0;

// The black overlay of the accelerated fades; false when the scene or target cannot be set.
bool DrawOverlay(uint8_t alpha) {
    SD* screen = &g_BackBuffer;
    DDRedirectBackBuffer(&screen);
    if (!screen->lpDT) return false;
    PVertex v[4];
    DDMakeQuad(v, -0.5f, -0.5f, screen->nWidth - 0.5f, screen->nHeight - 0.5f, (uint32_t)alpha << 24, 0, 0, 0, 0);
    PVertexBuffer* vb = screen->lpDT->lpVB;
    void* data = nullptr;
    const bool filled = vb && PVB_Lock(vb, &data) == 0;
    if (filled) {
        memcpy(data, v, sizeof v);
        PVB_Unlock(vb);
    }
    if (!DDBeginScene() || !DDSetRenderTarget(screen)) return false;
    const PTexStage stage{PTOP_SELECTARG2, PTA_TEXTURE, PTA_DIFFUSE, PTOP_SELECTARG2, PTA_TEXTURE, PTA_DIFFUSE, 0};
    if (filled) PDev_DrawVertexBuffer(vb, 0, 1, nullptr, &stage);
    return DDSetRenderTarget(lpDTCon->lpRenderTarget);
}

void Freeze() {
    DDBltFast(&g_SystemSD, 0, 0, g_SystemSD.nWidth, g_SystemSD.nHeight, &g_BackBuffer, 0, 0, BLT_COPY);
}

// One step of the software fades at angle a.
void SoftwareFadeStep(double angle, PaletteEntry* palette, int first, int last, uint8_t r, uint8_t g, uint8_t b,
                      const PaletteEntry* base) {
    // Runs from 0 to 256, not 255, so that the later shift by 8 divides exactly; 60 degrees give
    // 221.
    const int f = (int)(std::sin(angle * M_PI / 180.0) * 256);
    if (g_nDDBpp == 8) {
        DDBlendPalette(palette, first, last, f, r, g, b, base);
        // The upload reads g_Palette, so the blend reaches the display only when the palette
        // argument points there.
        DDSetPaletteEntries(first, last - first + 1);
    } else if (g_nDDBpp == 16 || g_nDDBpp == 24 || g_nDDBpp == 32) {
        DDFade_UnPal(&g_BackBuffer, f, r, g, b, &g_SystemSD);
    }
}
}

// Mixes src with the given colour in 256ths: a red of 200 at factor 128 towards 0 gives 200 * 128
// >> 8 = 100, and factor 256 returns the colours of src exactly. dst may be src, as a channel is
// read before it is written.
void DDBlendPalette(PaletteEntry* dst, int first, int last, int factor, uint8_t red, uint8_t green, uint8_t blue,
                    const PaletteEntry* src) {
    if (first < 0) first = 0;
    if (last > 255) last = 255;
    for (int i = first; i <= last; ++i) dst[i] = src[i];
    for (int i = first; i <= last; ++i) {
        dst[i].peRed = (uint8_t)((src[i].peRed * factor + red * (256 - factor)) >> 8);
        dst[i].peGreen = (uint8_t)((src[i].peGreen * factor + green * (256 - factor)) >> 8);
        dst[i].peBlue = (uint8_t)((src[i].peBlue * factor + blue * (256 - factor)) >> 8);
        dst[i].peFlags = 1;
    }
}

bool DDFadeOut(PaletteEntry* palette, int first, int last, uint8_t red, uint8_t green, uint8_t blue, double step,
               const PaletteEntry* base, bool reset) {
    double& angle = lpDTCon ? s_dFadeOutD3D : s_dFadeOutDD;
    if (lpDTCon) {
        // A reset jumps to the end: the full black overlay is drawn and, if that works, this same
        // call returns true.
        if (reset) angle = 0;
        const uint8_t a = (uint8_t)(255 - (int)(std::sin(angle * M_PI / 180.0) * 255));
        if (!DrawOverlay(a)) return false;
    } else {
        // The picture is kept at the start, since blending the back buffer into itself would
        // compound the earlier steps. At 8 bits only the palette changes, so no copy is needed.
        if (angle == 90.0 && g_nDDBpp != 8) Freeze();
        if (reset) angle = 0;
        SoftwareFadeStep(angle, palette, first, last, red, green, blue, base);
    }
    if (angle > 0) {
        angle -= step;
        // The clamp makes sure that angle 0 is drawn before the fade ends: a step of 40 shows 90,
        // 50, 10 and 0.
        if (angle < 0) angle = 0;
        return false;
    }
    angle = 90.0;
    return true;
}

bool DDFadeIn(PaletteEntry* palette, int first, int last, uint8_t red, uint8_t green, uint8_t blue, double step,
              const PaletteEntry* base, bool reset) {
    double& angle = lpDTCon ? s_dFadeInD3D : s_dFadeInDD;
    if (lpDTCon) {
        if (reset) angle = 90.0;
        const uint8_t a = (uint8_t)(255 - (int)(std::sin(angle * M_PI / 180.0) * 255));
        if (!DrawOverlay(a)) return false;
    } else {
        // A fade in starts from angle 0, so this is where its picture is kept.
        if (angle == 0.0 && g_nDDBpp != 8) Freeze();
        if (reset) angle = 90.0;
        SoftwareFadeStep(angle, palette, first, last, red, green, blue, base);
    }
    if (angle < 90.0) {
        angle += step;
        if (angle > 90.0) angle = 90.0;
        return false;
    }
    angle = 0;
    return true;
}

void DDRotatePalette(PaletteEntry* dst, int first, int last, int n, int direction, const PaletteEntry* src) {
    if (g_nDDBpp != 8 && g_nDDBpp != 16 && g_nDDBpp != 32) return;
    PaletteEntry copy[256];
    memcpy(copy, src, sizeof copy);
    // Going through the copy lets dst and src be the same array; a bad range still leaves dst a
    // plain copy of src.
    memcpy(dst, copy, sizeof copy);
    if (first < 0 || last > 255 || first > last) return;
    const int len = last - first + 1;
    if (n < 0 || n > len) return;
    for (int i = 0; i < len; ++i) {
        // For entries 10 to 13 and n = 1, direction 0 moves 10 to 11 and 13 to 10, while direction
        // 1 moves 10 to 13. Adding len keeps the remainder from going negative.
        if (direction == 0) dst[first + (i + n) % len] = copy[first + i];
        else if (direction == 1) dst[first + (i - n % len + len) % len] = copy[first + i];
    }
}

void DDGetPixelMasks(int* mask) {
    if (lpDTCon) return;
    uint32_t m[3];
    PDDraw_GetPixelMasks(&m[0], &m[1], &m[2]);
    for (int c = 0; c < 3; ++c) {
        int shift = 0;
        uint32_t v = m[c];
        if (v) {
            while (!(v & 1)) {
                v >>= 1;
                ++shift;
            }
        }
        // A red mask of 0xF800 gives shift 11 and leaves 31, the channel's largest value. An empty
        // mask skips the loop, which would not end on it.
        mask[c] = shift;
        mask[4 + c] = (int)v;
    }
    mask[3] = 0;
    mask[7] = 0;
}

uint16_t DDPalToRGB16(const PaletteEntry& e) {
    if (lpDTCon) {
        TraceLogF("%s", "DDPalToRGB16はDirect3Dでは未対応");
        return 0;
    }
    return (uint16_t)(((e.peRed & g_TexMask[4]) << g_TexMask[0]) + ((e.peGreen & g_TexMask[5]) << g_TexMask[1]) +
                      ((e.peBlue & g_TexMask[6]) << g_TexMask[2]));
}

// Entries of the palette in use into the display palette (software back end, 8 bits).
void DDSetPaletteEntries(int first, int count) {
    if (!g_lpDDPalette || first < 0 || count <= 0 || first + count > 256) return;
    uint8_t entries[256][4];
    memcpy(entries, g_Palette, sizeof entries);
    PPal_SetEntries(g_lpDDPalette, first, count, entries + first);
}
