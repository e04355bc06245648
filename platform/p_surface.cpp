/*
 * Draws in software on pixel buffers held in ordinary memory and shows the result through p_video.
 * PDDraw_Create must succeed before surfaces and palettes can be made, and PDDraw_SetDisplayMode
 * sets the depth that later surfaces take. The copy and fill calls check state with Usable and
 * rectangles with Inside, then pick a row template by pixel size; PSurf_DrawDib clips instead.
 * PSurf_Show converts a surface to 32-bit pixels and presents them. The list s_surfaces lets a
 * release clear pointers held by other surfaces, and s_live counts surfaces and palettes together.
 */
#include "platform/p_surface.h"
#include "platform/p_test.h"
#include "platform/p_bitmap.h"
#include "platform/p_video.h"
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// PSurf_Show reads the first three bytes of an entry as red, green and blue; the fourth is stored
// but plays no part in the picture.
struct PPalette {
    uint8_t entries[256][4];
};

// Rows lie top to bottom without padding, so 640 pixels at 16 bits give a pitch of 1280 bytes. The
// palette is only borrowed, while an attached back buffer is released together with its primary.
struct PSurface {
    int nWidth = 0, nHeight = 0, nBpp = 8;
    bool bSystem = false, bLost = false, bLocked = false, bPrimary = false;
    bool bKeyed = false;
    // Has a meaning only while bKeyed is set, as 0 is itself a usable key.
    uint32_t dwKey = 0;
    PPalette* lpPalette = nullptr;
    PSurface* lpBack = nullptr;       // attached back buffer of a flipping primary
    std::vector<uint8_t> pixels;
    int Pitch() const { return nWidth * (nBpp / 8); }
};

namespace {
PWND s_hwnd = nullptr;
bool s_exists = false;
int s_bpp = 32;
int s_live = 0;
std::vector<PSurface*> s_surfaces;
int s_failStep = 0, s_failNth = 0;

// Counts down the failure armed by PDDrawTest_Fail. With step 3 and nth 2 the first call for step
// 3 lowers the count to 1 and passes, the second reaches 0, disarms the test and fails.
bool Fail(int step) {
    if (s_failStep != step) return false;
    if (--s_failNth > 0) return false;
    s_failStep = 0;
    return true;
}

// The depth is taken from s_bpp at this moment and stays with the surface, so surfaces made before
// and after a mode change may differ and cannot be copied to each other. The size limit keeps the
// largest buffer at 16384 x 16384 x 4 bytes, which is 1 GiB.
PSurface* NewSurface(int w, int h, bool system) {
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return nullptr;
    auto* s = new (std::nothrow) PSurface;
    if (!s) return nullptr;
    s->nWidth = w;
    s->nHeight = h;
    s->nBpp = s_bpp;
    s->bSystem = system;
    s->pixels.assign((size_t)w * h * (s_bpp / 8), 0);
    s_surfaces.push_back(s);
    ++s_live;
    return s;
}

// Does no clipping: the caller must have checked x and y. Only the low 8 or 16 bits of v are
// stored at those depths.
void Put(PSurface* s, int x, int y, uint32_t v) {
    uint8_t* p = &s->pixels[(size_t)y * s->Pitch() + (size_t)x * (s->nBpp / 8)];
    switch (s->nBpp) {
    case 8: *p = (uint8_t)v; break;
    case 16: { uint16_t w = (uint16_t)v; memcpy(p, &w, 2); break; }
    default: memcpy(p, &v, 4); break;
    }
}

// right and bottom are exclusive, so a rectangle may end exactly at the width or height. Empty and
// reversed rectangles are refused, which also keeps zero sizes away from the divisions in the
// stretch code.
bool Inside(const PSurface* s, const PRect& r) {
    return r.left >= 0 && r.top >= 0 && r.right <= s->nWidth && r.bottom <= s->nHeight && r.left < r.right &&
           r.top < r.bottom;
}

// Returns 0 when the surface may be used, so callers pass any other value straight on. A surface
// both lost and locked reports the loss.
uint32_t Usable(const PSurface* s) {
    if (!s) return PDDERR_INVALIDPARAMS;
    if (s->bLost) return PDDERR_SURFACELOST;
    if (s->bLocked) return PDDERR_GENERIC;
    return 0;
}

// At 16 bits the low bits of each channel are dropped: 0xFF8040 becomes 31, 32 and 8, packed as
// 0xFC08.
uint32_t FromRgb(int bpp, uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    if (bpp == 16) return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    return rgb & 0xFFFFFF;
}
}

uint32_t PDDraw_Create(PWND hwnd) {
    if (s_exists) return PDDERR_GENERIC;
    if (Fail(1)) return PDDERR_GENERIC;
    // A refused first try is repeated with 0 as the second argument; creation fails only when both
    // are refused.
    if (!PVid_Open(hwnd, 1, 0) && !PVid_Open(hwnd, 0, 0)) return PDDERR_GENERIC;
    s_hwnd = hwnd;
    s_exists = true;
    s_bpp = 32;
    return 0;
}

// Surfaces and palettes still alive are counted, not freed. Their pointers stay valid and the
// caller can still release them.
int PDDraw_Destroy(void) {
    if (!s_exists) return 0;
    const int left = s_live;
    PVid_Close();
    s_exists = false;
    s_hwnd = nullptr;
    return left;
}

int PDDraw_Exists(void) { return s_exists; }

uint32_t PDDraw_SetCooperativeLevel(int) { return s_exists ? 0 : PDDERR_GENERIC; }

// Only the depth is kept; width and height are just checked to be positive. A refresh rate of 0
// accepts whatever is in use, while another value must equal the current rate.
uint32_t PDDraw_SetDisplayMode(int width, int height, int bpp, int refreshRate) {
    if (!s_exists) return PDDERR_GENERIC;
    if (Fail(2)) return PDDERR_UNSUPPORTEDMODE;
    if (width <= 0 || height <= 0 || (bpp != 8 && bpp != 16 && bpp != 32)) return PDDERR_UNSUPPORTEDMODE;
    if (refreshRate != 0 && (unsigned)refreshRate != PVid_RefreshRate()) return PDDERR_UNSUPPORTEDMODE;
    s_bpp = bpp;
    return 0;
}

void PDDraw_RestoreDisplayMode(void) { s_bpp = 32; }
int PDDraw_DisplayBpp(void) { return s_bpp; }

uint32_t PDDraw_CreatePrimary(int width, int height, int backBuffers, PSurface** out) {
    *out = nullptr;
    // One call counts once towards an armed failure, however many surfaces it makes, and step 3 is
    // shared with PDDraw_CreateSurface.
    if (!s_exists || Fail(3)) return PDDERR_OUTOFMEMORY;
    PSurface* p = NewSurface(width, height, false);
    if (!p) return PDDERR_OUTOFMEMORY;
    p->bPrimary = true;
    if (backBuffers > 0) {
        p->lpBack = NewSurface(width, height, false);
        if (!p->lpBack) {
            // The primary is already listed and counted, so it has to go through PSurf_Release and
            // not a plain delete.
            PSurf_Release(p);
            return PDDERR_OUTOFMEMORY;
        }
    }
    *out = p;
    return 0;
}

uint32_t PDDraw_GetAttachedBackBuffer(PSurface* primary, PSurface** out) {
    *out = primary ? primary->lpBack : nullptr;
    return *out ? 0 : PDDERR_GENERIC;
}

uint32_t PDDraw_CreateSurface(int width, int height, int system, PSurface** out) {
    *out = nullptr;
    if (!s_exists || Fail(3)) return PDDERR_OUTOFMEMORY;
    *out = NewSurface(width, height, system != 0);
    return *out ? 0 : PDDERR_OUTOFMEMORY;
}

// Follows the current depth, not that of a surface made earlier. The 16-bit masks match the
// packing in FromRgb.
void PDDraw_GetPixelMasks(uint32_t* red, uint32_t* green, uint32_t* blue) {
    if (s_bpp == 16) { *red = 0xF800; *green = 0x07E0; *blue = 0x001F; }
    else if (s_bpp == 32) { *red = 0xFF0000; *green = 0xFF00; *blue = 0xFF; }
    else { *red = *green = *blue = 0; }
}

uint32_t PDDraw_GetAvailableVidMem(uint32_t* total, uint32_t* free) {
    // Every surface lives in the program's memory: there is no video memory to tell of.
    *total = 0;
    *free = 0;
    return s_exists ? 0 : PDDERR_GENERIC;
}

unsigned PDDraw_GetMonitorFrequency(void) { return PVid_RefreshRate(); }
uint32_t PDDraw_FlipToGDISurface(void) { return s_exists ? 0 : PDDERR_GENERIC; }

uint32_t PDDraw_CreatePalette(const uint8_t entries[256][4], PPalette** out) {
    *out = nullptr;
    if (!s_exists || Fail(4)) return PDDERR_GENERIC;
    auto* p = new (std::nothrow) PPalette;
    if (!p) return PDDERR_OUTOFMEMORY;
    // The entries are copied, so later changes to the caller's array have no effect;
    // PPal_SetEntries is the way to change them.
    memcpy(p->entries, entries, sizeof p->entries);
    ++s_live;
    *out = p;
    return 0;
}

// Surfaces hold a pointer to the palette, so new entries show in the colours at the next
// PSurf_Show without touching a pixel.
uint32_t PPal_SetEntries(PPalette* pal, int first, int count, const uint8_t (*entries)[4]) {
    if (!pal || first < 0 || count < 0 || first + count > 256) return PDDERR_INVALIDPARAMS;
    memcpy(pal->entries[first], entries, (size_t)count * 4);
    return 0;
}

void PPal_Release(PPalette* pal) {
    if (!pal) return;
    // Detaches the palette everywhere first, or PSurf_Show could read it after the delete.
    for (PSurface* s : s_surfaces)
        if (s->lpPalette == pal) s->lpPalette = nullptr;
    delete pal;
    --s_live;
}

uint32_t PSurf_SetPalette(PSurface* surf, PPalette* pal) {
    if (!surf) return PDDERR_INVALIDPARAMS;
    // A null pal detaches the current one. The old palette is not released.
    surf->lpPalette = pal;
    return 0;
}

void PSurf_Release(PSurface* surf) {
    if (!surf) return;
    // This inner call also sets surf->lpBack to null, because surf is still in the list at that
    // point.
    if (surf->lpBack) PSurf_Release(surf->lpBack);
    for (size_t i = 0; i < s_surfaces.size(); ++i) {
        if (s_surfaces[i] == surf) {
            s_surfaces.erase(s_surfaces.begin() + (long)i);
            break;
        }
    }
    // Matters when a back buffer is released on its own: its primary forgets it and will not
    // release it a second time.
    for (PSurface* s : s_surfaces)
        if (s->lpBack == surf) s->lpBack = nullptr;
    delete surf;
    --s_live;
}

void PSurf_GetSize(const PSurface* surf, int* width, int* height, int* bpp) {
    *width = surf->nWidth;
    *height = surf->nHeight;
    *bpp = surf->nBpp;
}

int PSurf_IsLost(const PSurface* surf) { return surf && surf->bLost; }
int PSurf_IsSystemMemory(const PSurface* surf) { return surf && surf->bSystem; }

uint32_t PSurf_Restore(PSurface* surf) {
    if (!surf) return PDDERR_INVALIDPARAMS;
    // Only the flag changes. The pixels were zeroed when the surface was lost, so the caller has
    // to draw them again.
    surf->bLost = false;
    return 0;
}

// The key is in the surface's own pixel format: an index at 8 bits, a packed 5-6-5 value at 16. At
// 32 bits all four bytes are compared, so key 0x0000FF does not match a pixel 0xFF0000FF.
uint32_t PSurf_SetColorKey(PSurface* surf, uint32_t key) {
    if (!surf) return PDDERR_INVALIDPARAMS;
    surf->bKeyed = true;
    surf->dwKey = key;
    return 0;
}

// Until PSurf_Unlock, copies, fills and a second lock on this surface fail with PDDERR_GENERIC
// through Usable.
uint32_t PSurf_Lock(PSurface* surf, void** bits, int* pitch) {
    if (uint32_t e = Usable(surf)) return e;
    surf->bLocked = true;
    *bits = surf->pixels.data();
    *pitch = surf->Pitch();
    return 0;
}

// Loss is not checked here, so a surface lost while locked can still be unlocked.
uint32_t PSurf_Unlock(PSurface* surf) {
    if (!surf || !surf->bLocked) return PDDERR_GENERIC;
    surf->bLocked = false;
    return 0;
}

namespace {
// The row is found in bytes and x is then added in pixels, so T must have the size given by nBpp.
// Callers make sure of that by switching on it.
template <typename T> T* Row(PSurface* s, int x, int y) {
    return reinterpret_cast<T*>(&s->pixels[(size_t)y * s->Pitch()]) + x;
}

// Rows of a same-size copy; memmove keeps a copy within one surface right whichever way the
// rectangles overlap (rows are walked away from the overlap).
void CopyRows(PSurface* dst, int x, int y, PSurface* src, const PRect& s) {
    const int bytes = src->nBpp / 8, w = s.right - s.left, h = s.bottom - s.top;
    // With rows 0 to 9 moved to y 4, going downwards would overwrite row 4 before it was read.
    // From the bottom, row 4 is copied to 8 long before row 0 lands on it.
    const bool up = dst == src && y > s.top;
    for (int n = 0; n < h; ++n) {
        const int j = up ? h - 1 - n : n;
        memmove(&dst->pixels[(size_t)(y + j) * dst->Pitch() + (size_t)x * bytes],
                &src->pixels[(size_t)(s.top + j) * src->Pitch() + (size_t)s.left * bytes], (size_t)w * bytes);
    }
}

// One keyed row between two surfaces: a pixel other than the key replaces the destination's;
// sixteen bytes at a time where the processor has the vector unit every x86-64 has.
template <typename T> void KeyedRow(T* __restrict out, const T* __restrict in, int w, T key) {
    int i = 0;
#if defined(__SSE2__)
    // Pixels per step: 16, 8 or 4 for 8, 16 or 32 bits.
    constexpr int kLanes = 16 / (int)sizeof(T);
    const __m128i k = sizeof(T) == 1 ? _mm_set1_epi8((char)key)
                      : sizeof(T) == 2 ? _mm_set1_epi16((short)key)
                                       : _mm_set1_epi32((int)key);
    for (; i + kLanes <= w; i += kLanes) {
        // Unaligned loads, since a rectangle may begin at any pixel.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        __m128i eq;
        if constexpr (sizeof(T) == 1) eq = _mm_cmpeq_epi8(v, k);
        else if constexpr (sizeof(T) == 2) eq = _mm_cmpeq_epi16(v, k);
        else eq = _mm_cmpeq_epi32(v, k);
        // eq is all ones where the source equals the key, which keeps the old pixel; elsewhere the
        // source is taken. With key 0, source 0 5 over 7 7 gives 7 5.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_and_si128(eq, o), _mm_andnot_si128(eq, v)));
    }
#endif
    // Finishes what the vector loop left, or does the whole row without SSE2: of 35 one-byte
    // pixels, 32 are done above and 3 here.
    for (; i < w; ++i)
        if (in[i] != key) out[i] = in[i];
}

template <typename T> void KeyedRows(PSurface* dst, int x, int y, PSurface* src, const PRect& s, T key) {
    const int w = s.right - s.left, h = s.bottom - s.top;
    // Within one surface the walk runs from the far end when the copy moves down or right, so
    // source pixels are read before they are overwritten.
    const bool up = dst == src && y > s.top, left = dst == src && x > s.left;
    for (int n = 0; n < h; ++n) {
        const int j = up ? h - 1 - n : n;
        const T* in = Row<T>(src, s.left, s.top + j);
        T* out = Row<T>(dst, x, y + j);
        if (dst != src) {
            KeyedRow(out, in, w, key);
        } else if (left) {
            // Moving right by one from the left end would put pixel 0 over pixel 1 before pixel 1
            // was copied to 2. memmove cannot help here because key pixels must be skipped.
            for (int i = w - 1; i >= 0; --i)
                if (in[i] != key) out[i] = in[i];
        } else {
            for (int i = 0; i < w; ++i)
                if (in[i] != key) out[i] = in[i];
        }
    }
}

// The source column of every destination column of a stretch, made once per call.
int* ColumnMap(int dw, int sw, int left) {
    static std::vector<int> s_map;
    if ((int)s_map.size() < dw) s_map.resize((size_t)dw);
    for (int i = 0; i < dw; ++i) s_map[(size_t)i] = left + (int)((int64_t)i * sw / dw);
    return s_map.data();
}

template <typename T>
void StretchRows(PSurface* dst, const PRect& d, PSurface* src, const PRect& s, bool useKey, T key) {
    const int sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
    const int* map = ColumnMap(dw, sw, s.left);
    // A stretch within one surface reads through a row copy so it never reads what it wrote.
    static std::vector<T> s_row;
    const bool same = dst == src;
    if (same && (int)s_row.size() < src->nWidth) s_row.resize((size_t)src->nWidth);
    for (int j = 0; j < dh; ++j) {
        // The same rounding for rows: 6 rows shrunk to 3 read rows 0, 2 and 4.
        const int sy = s.top + (int)((int64_t)j * sh / dh);
        // Starts at column 0 because the map already includes s.left.
        const T* in = Row<T>(src, 0, sy);
        if (same) {
            // The full width is copied, as the map holds columns counted from the surface's left
            // edge.
            memcpy(s_row.data(), in, (size_t)src->nWidth * sizeof(T));
            in = s_row.data();
        }
        T* out = Row<T>(dst, d.left, d.top + j);
        if (useKey) {
            for (int i = 0; i < dw; ++i) {
                const T v = in[map[i]];
                if (v != key) out[i] = v;
            }
        } else {
            for (int i = 0; i < dw; ++i) out[i] = in[map[i]];
        }
    }
}

template <typename T> void FillRows(PSurface* dst, const PRect& r, T value) {
    for (int y = r.top; y < r.bottom; ++y) std::fill_n(Row<T>(dst, r.left, y), r.right - r.left, value);
}
}

uint32_t PSurf_BltFast(PSurface* dst, int x, int y, PSurface* src, const PRect* srcRect, int keyed) {
    if (uint32_t e = Usable(dst)) return e;
    if (uint32_t e = Usable(src)) return e;
    if (dst->nBpp != src->nBpp) return PDDERR_INVALIDPARAMS;
    const PRect s = srcRect ? *srcRect : PRect{0, 0, src->nWidth, src->nHeight};
    // The destination takes its size from the source rectangle, and nothing is clipped: if either
    // one sticks out, the call fails before a pixel is written.
    const PRect d{x, y, x + (s.right - s.left), y + (s.bottom - s.top)};
    if (!Inside(src, s) || !Inside(dst, d)) return PDDERR_INVALIDRECT;
    // Asking for a keyed copy from a surface that has no key gives a plain copy.
    if (!(keyed && src->bKeyed)) {
        CopyRows(dst, x, y, src, s);
        return 0;
    }
    switch (src->nBpp) {
    // The key is cut to the pixel size here, so its higher bits are ignored at 8 and 16 bits.
    case 8: KeyedRows<uint8_t>(dst, x, y, src, s, (uint8_t)src->dwKey); break;
    case 16: KeyedRows<uint16_t>(dst, x, y, src, s, (uint16_t)src->dwKey); break;
    default: KeyedRows<uint32_t>(dst, x, y, src, s, src->dwKey); break;
    }
    return 0;
}

uint32_t PSurf_Blt(PSurface* dst, const PRect* dstRect, PSurface* src, const PRect* srcRect, int keyed) {
    if (uint32_t e = Usable(dst)) return e;
    if (uint32_t e = Usable(src)) return e;
    if (dst->nBpp != src->nBpp) return PDDERR_INVALIDPARAMS;
    const PRect s = srcRect ? *srcRect : PRect{0, 0, src->nWidth, src->nHeight};
    const PRect d = dstRect ? *dstRect : PRect{0, 0, dst->nWidth, dst->nHeight};
    if (!Inside(src, s) || !Inside(dst, d)) return PDDERR_INVALIDRECT;
    const bool useKey = keyed && src->bKeyed;
    // Equal sizes need no scaling and go to PSurf_BltFast, whose row order also handles overlap
    // within one surface.
    if (s.right - s.left == d.right - d.left && s.bottom - s.top == d.bottom - d.top)
        return PSurf_BltFast(dst, d.left, d.top, src, &s, useKey);
    switch (src->nBpp) {
    case 8: StretchRows<uint8_t>(dst, d, src, s, useKey, (uint8_t)src->dwKey); break;
    case 16: StretchRows<uint16_t>(dst, d, src, s, useKey, (uint16_t)src->dwKey); break;
    default: StretchRows<uint32_t>(dst, d, src, s, useKey, src->dwKey); break;
    }
    return 0;
}

// value is in the surface's own format and is cut to the pixel size: 0x12345 at 16 bits fills with
// 0x2345.
uint32_t PSurf_Fill(PSurface* dst, const PRect* rect, uint32_t value) {
    if (uint32_t e = Usable(dst)) return e;
    const PRect r = rect ? *rect : PRect{0, 0, dst->nWidth, dst->nHeight};
    if (!Inside(dst, r)) return PDDERR_INVALIDRECT;
    switch (dst->nBpp) {
    case 8: FillRows<uint8_t>(dst, r, (uint8_t)value); break;
    case 16: FillRows<uint16_t>(dst, r, (uint16_t)value); break;
    default: FillRows<uint32_t>(dst, r, value); break;
    }
    return 0;
}

// Unlike the blits, this walks destination pixels and skips those that fall outside the surface or
// whose source falls outside the picture, so rectangles may hang over any edge. Skipped pixels
// keep their old value.
uint32_t PSurf_DrawDib(PSurface* dst, int dx, int dy, int dw, int dh, const PDib* dib, int sx, int sy, int sw,
                       int sh, int mirrorX, int mirrorY) {
    if (uint32_t e = Usable(dst)) return e;
    if (!dib || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return PDDERR_INVALIDPARAMS;
    for (int j = 0; j < dh; ++j) {
        const int y = dy + j;
        if (y < 0 || y >= dst->nHeight) continue;
        // Mirroring turns the offset round before scaling, so the destination rectangle stays
        // where it is.
        const int jj = mirrorY ? dh - 1 - j : j;
        const int py = sy + (int)((int64_t)jj * sh / dh);
        if (py < 0 || py >= dib->nHeight) continue;
        for (int i = 0; i < dw; ++i) {
            const int x = dx + i;
            if (x < 0 || x >= dst->nWidth) continue;
            const int ii = mirrorX ? dw - 1 - i : i;
            // Mirrored from 2 columns to 4 with sx 0, i 0 gives ii 3 and column 1, while i 3 gives
            // ii 0 and column 0.
            const int px = sx + (int)((int64_t)ii * sw / dw);
            if (px < 0 || px >= dib->nWidth) continue;
            // At 8 bits the picture's indices are copied as they are, with no matching of colours
            // to the palette. A picture without indices writes 0.
            if (dst->nBpp == 8) Put(dst, x, y, dib->lpIndex ? dib->lpIndex[(size_t)py * dib->nWidth + px] : 0);
            else Put(dst, x, y, FromRgb(dst->nBpp, PDib_Pixel(dib, px, py)));
        }
    }
    return 0;
}

int PSurf_Show(PSurface* surf) {
    if (!surf) return 0;
    // One picture buffer for every frame; converted row by row through a colour table.
    static std::vector<uint32_t> s_xrgb;
    // The buffer is kept between calls, so frames of one size do not allocate again.
    s_xrgb.resize((size_t)surf->nWidth * surf->nHeight);
    uint32_t* out = s_xrgb.data();
    const int w = surf->nWidth, h = surf->nHeight;
    if (surf->nBpp == 8) {
        const PPalette* pal = nullptr;
        // The palette comes from a primary, even when surf is another surface with its own. If
        // several primaries have one, the last in the list wins.
        for (PSurface* s : s_surfaces)
            if (s->bPrimary && s->lpPalette) pal = s->lpPalette;
        uint32_t table[256];
        // Without a palette the index becomes a grey level, for example 0x80 gives 0x808080.
        for (int i = 0; i < 256; ++i)
            table[i] = pal ? (uint32_t)pal->entries[i][0] << 16 | (uint32_t)pal->entries[i][1] << 8 | pal->entries[i][2]
                           : (uint32_t)i * 0x010101u;
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = Row<uint8_t>(surf, 0, y);
            for (int x = 0; x < w; ++x) *out++ = table[in[x]];
        }
    } else if (surf->nBpp == 16) {
        for (int y = 0; y < h; ++y) {
            const uint16_t* in = Row<uint16_t>(surf, 0, y);
            int x = 0;
#if defined(__SSE2__)
            // Eight pixels at a time: each 5- or 6-bit channel widened to 8 bits by repeating its top bits.
            const __m128i m5 = _mm_set1_epi16(31), m6 = _mm_set1_epi16(63);
            for (; x + 8 <= w; x += 8, out += 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
                // The shift fills with zeros, so red needs no mask.
                const __m128i r = _mm_srli_epi16(v, 11);
                const __m128i g = _mm_and_si128(_mm_srli_epi16(v, 5), m6);
                const __m128i b = _mm_and_si128(v, m5);
                // Makes full intensity come out full: 31 gives 248 | 7 = 255, and 16 gives 128 | 4
                // = 132.
                const __m128i r8 = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
                const __m128i g8 = _mm_or_si128(_mm_slli_epi16(g, 2), _mm_srli_epi16(g, 4));
                const __m128i b8 = _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
                const __m128i gb = _mm_or_si128(_mm_slli_epi16(g8, 8), b8);
                // Interleaving puts gb in the low half and r8 in the high half of each 32-bit
                // pixel, giving 0x00RRGGBB; the low four pixels go first, then the high four.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(gb, r8));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(gb, r8));
            }
#endif
            // Does the pixels left over from the groups of eight with the same widening, so both
            // paths give equal colours.
            for (; x < w; ++x) {
                const uint32_t v = in[x];
                const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
                *out++ = ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
            }
        }
    } else {
        for (int y = 0; y < h; ++y) {
            const uint32_t* in = Row<uint32_t>(surf, 0, y);
            // Clears the unused top byte, which a caller may have written through PSurf_Lock.
            for (int x = 0; x < w; ++x) *out++ = in[x] & 0xFFFFFF;
        }
    }
    return PVid_PresentPixels(s_xrgb.data(), w, h, w);
}

// Acts out a loss of video memory: the primary and its back buffer are hit too, and system
// surfaces are spared. Use then fails with PDDERR_SURFACELOST until PSurf_Restore.
void PDDrawTest_LoseSurfaces(void) {
    for (PSurface* s : s_surfaces) {
        if (s->bSystem) continue;
        s->bLost = true;
        std::fill(s->pixels.begin(), s->pixels.end(), 0);
    }
}

// Steps are 1 for PDDraw_Create, 2 for the display mode, 3 for surfaces and 4 for palettes; 0
// disarms. Only one failure is armed at a time, and nth 0 or 1 means the next call.
void PDDrawTest_Fail(int step, int nth) {
    s_failStep = step;
    s_failNth = nth;
}
