// The accelerated device's own drawing on ARGB8888 pixels, used where the machine has no hardware
// renderer. Each operation gives the pixels the renderer's software path gives for the same
// draw (its blends, roundings and nearest-pixel steps), so a picture is the same either way.
// Internal to platform/.
#pragma once
#include <cstddef>
#include <cstdint>

struct PRasterImage {
    uint32_t* lpPixels;
    int nWidth, nHeight;   // pitch = width
};

// Fills x, y, w, h (clipped) with argb: copied when blend is 0, else blended by its alpha.
void PRaster_Fill(const PRasterImage& dst, int x, int y, int w, int h, uint32_t argb, int blend);

// Copies the source rectangle sx, sy, sw, sh onto dx, dy, dw, dh (clipped), enlarged or reduced
// with nearest pixels and mirrored by flipX and flipY; the source's colour and alpha are
// multiplied by modulate (0xAARRGGBB), then copied (blend 0) or blended by their alpha.
// binaryAlpha: every source alpha is 0 or 255 (a keyed picture), which takes a faster path.
void PRaster_Copy(const PRasterImage& dst, const PRasterImage& src, int sx, int sy, int sw, int sh, int dx, int dy,
                  int dw, int dh, int flipX, int flipY, uint32_t modulate, int blend, int binaryAlpha);
// 1 when every alpha of the pixels is 0 or 255.
int PRaster_IsBinaryAlpha(const uint32_t* pixels, size_t count);

// One vertex of a triangle in pixel coordinates (pixel centres at .5), its colour and its
// texture coordinates (0..1 over the source).
struct PRasterVertex {
    float x, y;
    uint32_t argb;
    float u, v;
};

// Draws a triangle (src null: its colours only), sampling the source at the nearest texel.
void PRaster_Triangle(const PRasterImage& dst, const PRasterImage* src, const PRasterVertex* v, int blend);
