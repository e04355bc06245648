/*
 * Draws fills, picture copies and triangles straight into 32-bit ARGB arrays on the CPU. A copy
 * first picks one pixel operation from its blend, modulate, scale and clipping state, then clips
 * to the destination, builds source index maps if it is stretched or mirrored, and runs a row loop
 * compiled for that operation. Fills and triangles clip and loop by themselves, and the triangle
 * shares the modulating and blending pixel helpers with the copy. The only state kept between
 * calls is the pair of index maps, which each stretched or mirrored copy overwrites, so such
 * copies must not run at the same time.
 */
#include "platform/p_device_raster.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Source column (or row) of each destination one: an enlargement or reduction samples the
// source at the centres of the destination's pixels in 16.16 fixed point.
void MakeMap(std::vector<int>& map, int from, int count, int dcount, bool flip) {
    if (map.size() < (size_t)dcount) map.resize((size_t)dcount);   // grows once, reused after
    // The step is source pixels per destination pixel in 16.16, and starting at half a step
    // samples at centres. Reducing 4 to 2 gives a step of 2.0 and picks 1 and 3; enlarging 2 to 4
    // gives 0.5 and picks 0, 0, 1, 1. The caller has already turned away a dcount of 0, which
    // would divide by zero here.
    const uint32_t inc = ((uint32_t)count << 16) / (uint32_t)dcount;
    for (int i = 0; i < dcount; ++i) {
        int s = (int)((inc / 2 + (uint32_t)i * inc) >> 16);
        if (s >= count) s = count - 1;
        // Mirroring only reverses where the entries are stored, so a mirrored copy samples the
        // same source pixels as a plain one. Entries are absolute source positions, with from
        // already added.
        map[(size_t)(flip ? dcount - 1 - i : i)] = from + s;
    }
}

inline uint32_t Div255(uint32_t v) { return v / 255; }

// Blend of a pixel with alpha 0 or 255 kept exact, the others mixed by eighths of a byte.
inline uint32_t BlendPixel(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    if (a == 255) return s;
    if (a == 0) return d;
    // The products are shifted by 8 rather than divided by 255, so mixed pixels come out slightly
    // dark: white at alpha 128 over opaque white gives 127 + 126 = 253. This is why the exact
    // cases 255 and 0 return before this point.
    const uint32_t ia = 255 - a;
    const uint32_t r = ((((s >> 16) & 255) * a) >> 8) + ((((d >> 16) & 255) * ia) >> 8);
    const uint32_t g = ((((s >> 8) & 255) * a) >> 8) + ((((d >> 8) & 255) * ia) >> 8);
    const uint32_t b = (((s & 255) * a) >> 8) + (((d & 255) * ia) >> 8);
    const uint32_t al = ((a * 255) >> 8) + (((d >> 24) * ia) >> 8);
    return al << 24 | r << 16 | g << 8 | b;
}

// A multiplier colour split once per draw. The two flags let Apply skip the divisions where the
// factor is 255, which would return the channel unchanged anyway.
struct Modulate {
    bool bColor, bAlpha;
    uint32_t r, g, b, a;
    explicit Modulate(uint32_t m)
        : bColor((m & 0xFFFFFFu) != 0xFFFFFFu), bAlpha((m >> 24) != 255), r((m >> 16) & 255), g((m >> 8) & 255),
          b(m & 255), a(m >> 24) {}
    bool Any() const { return bColor || bAlpha; }
    void Apply(uint32_t& sr, uint32_t& sg, uint32_t& sb, uint32_t& sa) const {
        if (bColor) {
            sr = Div255(sr * r);
            sg = Div255(sg * g);
            sb = Div255(sb * b);
        }
        if (bAlpha) sa = Div255(sa * a);
    }
};

inline uint32_t ModulatePixel(uint32_t s, const Modulate& m) {
    uint32_t sr = (s >> 16) & 255, sg = (s >> 8) & 255, sb = s & 255, sa = s >> 24;
    m.Apply(sr, sg, sb, sa);
    return sa << 24 | sr << 16 | sg << 8 | sb;
}

// Modulated (or stretched) blend: the source is weighted by its alpha, the destination by the rest.
inline uint32_t ModulateBlendPixel(uint32_t s, uint32_t d, const Modulate& m) {
    uint32_t sr = (s >> 16) & 255, sg = (s >> 8) & 255, sb = s & 255, sa = s >> 24;
    m.Apply(sr, sg, sb, sa);
    if (sa < 255) {
        sr = Div255(sr * sa);
        sg = Div255(sg * sa);
        sb = Div255(sb * sa);
    }
    // Both weights add up to 255 and each division rounds down, so a sum cannot pass 255 and carry
    // into the next channel. White at alpha 128 over white gives 128 + 127 = 255, where BlendPixel
    // gives 253; the two are not interchangeable.
    const uint32_t ia = 255 - sa;
    const uint32_t r = sr + Div255(ia * ((d >> 16) & 255));
    const uint32_t g = sg + Div255(ia * ((d >> 8) & 255));
    const uint32_t b = sb + Div255(ia * (d & 255));
    const uint32_t a = sa + Div255(ia * (d >> 24));
    return a << 24 | r << 16 | g << 8 | b;
}

enum Op { kOpCopy, kOpKeyed, kOpBlend, kOpModulate, kOpModulateBlend };

// The operation is a template argument, so the choice is made at compile time and the row loops
// carry no test for it per pixel.
template <Op op> inline uint32_t Pixel(uint32_t s, uint32_t d, const Modulate& m) {
    if constexpr (op == kOpCopy) return s;
    else if constexpr (op == kOpKeyed) {
        // Alpha 255 or 0 only: the top bit chooses, without a branch.
        const uint32_t k = (uint32_t)((int32_t)s >> 31);
        return (s & k) | (d & ~k);
    }
    else if constexpr (op == kOpBlend) return BlendPixel(s, d);
    else if constexpr (op == kOpModulate) return ModulatePixel(s, m);
    else return ModulateBlendPixel(s, d, m);
}

// Rows one to one: source column sx lands on destination column dx.
template <Op op>
void CopyDirect(const PRasterImage& dst, const PRasterImage& src, int x0, int x1, int y0, int y1, int dx, int dy,
                int sx, int sy, const Modulate& m) {
    const int n = x1 - x0;
    for (int y = y0; y < y1; ++y) {
        uint32_t* __restrict d = dst.lpPixels + (size_t)y * dst.nWidth + x0;
        // When clipping moved x0 to the right of dx, the source start moves by the same amount:
        // with dx = -3 and x0 = 0 the row starts at sx + 3. The __restrict pointers and memcpy
        // require that source and destination rows do not overlap.
        const uint32_t* __restrict s = src.lpPixels + (size_t)(sy + y - dy) * src.nWidth + sx + (x0 - dx);
        int x = 0;
        if constexpr (op == kOpCopy) {
            memcpy(d, s, (size_t)n * 4);
            continue;
        }
#if defined(__SSE2__)
        if constexpr (op == kOpKeyed) {
            for (; x + 4 <= n; x += 4) {
                const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
                const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
                // The arithmetic shift spreads the top alpha bit over the whole pixel, the same
                // mask as in Pixel, for four pixels at once. A row of 10 takes two such steps, and
                // the plain loop below finishes the last 2 from where x stopped.
                const __m128i k = _mm_srai_epi32(sv, 31);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_or_si128(_mm_and_si128(sv, k), _mm_andnot_si128(k, dv)));
            }
        }
#endif
        for (; x < n; ++x) d[x] = Pixel<op>(s[x], d[x], m);
    }
}

template <Op op>
void CopyMapped(const PRasterImage& dst, const PRasterImage& src, int x0, int x1, int y0, int y1, int dx, int dy,
                const int* xmap, const int* ymap, const Modulate& m) {
    for (int y = y0; y < y1; ++y) {
        uint32_t* d = dst.lpPixels + (size_t)y * dst.nWidth;
        // The maps are indexed from the unclipped corner dx, dy, so a picture cut by the target's
        // edge shows the same pixels there as it would uncut.
        const uint32_t* s = src.lpPixels + (size_t)ymap[y - dy] * src.nWidth;
        for (int x = x0; x < x1; ++x) d[x] = Pixel<op>(s[xmap[x - dx]], d[x], m);
    }
}

template <Op op>
void CopyRows(const PRasterImage& dst, const PRasterImage& src, int x0, int x1, int y0, int y1, int dx, int dy,
              int sx, int sy, const int* xmap, const int* ymap, const Modulate& m) {
    // The maps are either both set or both null, so testing one is enough.
    if (!xmap) CopyDirect<op>(dst, src, x0, x1, y0, y1, dx, dy, sx, sy, m);
    else CopyMapped<op>(dst, src, x0, x1, y0, y1, dx, dy, xmap, ymap, m);
}

// Scratch maps kept between copies to avoid allocating each time. They may be longer than the
// current copy needs; entries past its width or height are left over from earlier ones.
std::vector<int> s_xmap, s_ymap;

}  // namespace

int PRaster_IsBinaryAlpha(const uint32_t* pixels, size_t count) {
    uint32_t partial = 0;
    // Adding 1 turns alpha 0 into 1 and 255 into 256, and both vanish under the mask 0xFE; any
    // alpha from 1 to 254 leaves a bit set. An empty array counts as binary.
    for (size_t i = 0; i < count; ++i) partial |= ((pixels[i] >> 24) + 1) & 0xFE;
    return partial == 0;
}

void PRaster_Fill(const PRasterImage& dst, int x, int y, int w, int h, uint32_t argb, int blend) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, dst.nWidth), y1 = std::min(y + h, dst.nHeight);
    if (x0 >= x1 || y0 >= y1) return;
    const uint32_t a = argb >> 24;
    if (!blend) {
        for (int j = y0; j < y1; ++j) std::fill_n(dst.lpPixels + (size_t)j * dst.nWidth + x0, x1 - x0, argb);
        return;
    }
    // The colour weighted by its alpha over the destination weighted by the rest.
    const uint32_t r = Div255(((argb >> 16) & 255) * a), g = Div255(((argb >> 8) & 255) * a), b = Div255((argb & 255) * a);
    const uint32_t ia = 255 - a;
    for (int j = y0; j < y1; ++j) {
        uint32_t* p = dst.lpPixels + (size_t)j * dst.nWidth;
        for (int i = x0; i < x1; ++i) {
            const uint32_t d = p[i];
            p[i] = (Div255(ia * (d >> 24)) + a) << 24 | (Div255(ia * ((d >> 16) & 255)) + r) << 16 |
                   (Div255(ia * ((d >> 8) & 255)) + g) << 8 | (Div255(ia * (d & 255)) + b);
        }
    }
}

void PRaster_Copy(const PRasterImage& dst, const PRasterImage& src, int sx, int sy, int sw, int sh, int dx, int dy,
                  int dw, int dh, int flipX, int flipY, uint32_t modulate, int blend, int binaryAlpha) {
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    // The source rectangle within the source.
    if (sx < 0 || sy < 0 || sx + sw > src.nWidth || sy + sh > src.nHeight) return;
    const Modulate m(modulate);
    const bool scaled = sw != dw || sh != dh;
    // Tested on the unclipped rectangle, because touching the target's edge changes which blend is
    // chosen below, not just how much is drawn.
    const bool inside = dx >= 0 && dy >= 0 && dx + dw <= dst.nWidth && dy + dh <= dst.nHeight;
    const bool flip = flipX || flipY;
    // How a pixel lands follows the software renderer's paths: a stretch inside the target
    // blends while it samples (weighting by 255ths); any other copy (mirrored, crossing the
    // target's edge, or one to one) is stretched plainly first and then blended by 256ths.
    Op op;
    if (!blend) op = m.Any() ? kOpModulate : kOpCopy;
    else op = (m.Any() || (scaled && inside && !flip)) ? kOpModulateBlend : kOpBlend;
    // Both blends keep a pixel of alpha 255 and skip one of alpha 0 exactly.
    if (binaryAlpha && blend && !m.Any()) op = kOpKeyed;
    const int x0 = std::max(dx, 0), y0 = std::max(dy, 0);
    const int x1 = std::min(dx + dw, dst.nWidth), y1 = std::min(dy + dh, dst.nHeight);
    if (x0 >= x1 || y0 >= y1) return;
    const int* xm = nullptr;
    const int* ym = nullptr;
    if (scaled || flip) {
        // Both maps are built for the full destination size even if only one axis is stretched or
        // mirrored; an axis of equal size gets a step of exactly 1.0 and maps one to one.
        MakeMap(s_xmap, sx, sw, dw, flipX != 0);
        MakeMap(s_ymap, sy, sh, dh, flipY != 0);
        xm = s_xmap.data();
        ym = s_ymap.data();
    }
    switch (op) {
    case kOpCopy: CopyRows<kOpCopy>(dst, src, x0, x1, y0, y1, dx, dy, sx, sy, xm, ym, m); break;
    case kOpKeyed: CopyRows<kOpKeyed>(dst, src, x0, x1, y0, y1, dx, dy, sx, sy, xm, ym, m); break;
    case kOpBlend: CopyRows<kOpBlend>(dst, src, x0, x1, y0, y1, dx, dy, sx, sy, xm, ym, m); break;
    case kOpModulate: CopyRows<kOpModulate>(dst, src, x0, x1, y0, y1, dx, dy, sx, sy, xm, ym, m); break;
    case kOpModulateBlend: CopyRows<kOpModulateBlend>(dst, src, x0, x1, y0, y1, dx, dy, sx, sy, xm, ym, m); break;
    }
}

void PRaster_Triangle(const PRasterImage& dst, const PRasterImage* src, const PRasterVertex* v, int blend) {
    // Twice the signed area; its sign tells the winding. Dividing by it below makes the weights
    // positive inside for either winding, and a triangle of no area is left out before that
    // division.
    const float area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
    if (area == 0) return;
    const int x0 = std::max(0, (int)std::floor(std::min({v[0].x, v[1].x, v[2].x})));
    const int x1 = std::min(dst.nWidth, (int)std::ceil(std::max({v[0].x, v[1].x, v[2].x})));
    const int y0 = std::max(0, (int)std::floor(std::min({v[0].y, v[1].y, v[2].y})));
    const int y1 = std::min(dst.nHeight, (int)std::ceil(std::max({v[0].y, v[1].y, v[2].y})));
    auto channel = [](uint32_t c, int s) { return (float)((c >> s) & 255); };
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Pixels whose centres lie inside (edges on the left and top belong to the triangle).
            const float px = x + 0.5f, py = y + 0.5f;
            float w[3];
            bool in = true;
            for (int k = 0; k < 3 && in; ++k) {
                const PRasterVertex& a = v[(k + 1) % 3];
                const PRasterVertex& b = v[(k + 2) % 3];
                // The weight of vertex k comes from the edge opposite it: 1 at the vertex, 0 on
                // the edge. A centre exactly on an edge is decided by the edge's direction, so two
                // triangles sharing that edge do not both draw the pixel, which would blend it
                // twice, and leave no gap.
                w[k] = ((b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y)) / area;
                in = w[k] > 0 || (w[k] == 0 && (b.y < a.y || (b.y == a.y && b.x > a.x)) == (area > 0));
            }
            if (!in) continue;
            uint32_t c = 0;
            for (int s = 0; s < 32; s += 8) {
                const float f = w[0] * channel(v[0].argb, s) + w[1] * channel(v[1].argb, s) + w[2] * channel(v[2].argb, s);
                // Rounding errors in the weights can push a channel just outside 0 to 255, so it
                // is clamped before it is packed.
                c |= (uint32_t)std::clamp((int)std::lround(f), 0, 255) << s;
            }
            uint32_t px32 = c;
            if (src) {
                const float u = w[0] * v[0].u + w[1] * v[1].u + w[2] * v[2].u;
                const float t = w[0] * v[0].v + w[1] * v[1].v + w[2] * v[2].v;
                // A coordinate of 1.0 lands one past the last texel and is clamped back: over a
                // width of 64, u = 0.5 reads column 32 and u = 1.0 reads column 63.
                const int tx = std::clamp((int)std::floor(u * src->nWidth), 0, src->nWidth - 1);
                const int ty = std::clamp((int)std::floor(t * src->nHeight), 0, src->nHeight - 1);
                px32 = src->lpPixels[(size_t)ty * src->nWidth + tx];
                px32 = ModulatePixel(px32, Modulate(c));
            }
            uint32_t& d = dst.lpPixels[(size_t)y * dst.nWidth + x];
            // The vertex colour is already multiplied in, so the blend gets an all-255 multiplier
            // that changes nothing.
            d = blend ? ModulateBlendPixel(px32, d, Modulate(0xFFFFFFFFu)) : px32;
        }
    }
}
