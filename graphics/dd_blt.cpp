// Drawing primitives: scene bracket, render target, clipping, mirrored aliases and the copies.
#include "graphics/dd.h"
#include "graphics/dd_internal.h"
#include "shell/trace.h"
#include <algorithm>
#include <cstring>

// Copies and draws pictures, as textured quads when lpDTCon is set and as DirectDraw surface
// copies otherwise. DDBlt mirrors the source, resolves aliases and redirects the back buffer, then
// either clips and queues a sprite, clips and draws a quad, or copies pixel by pixel through
// SDLock. Quads pass through DDDrawRecordQuad, which opens the scene on demand. The flag bInScene
// is shared state: an open scene is left alone, so draws may ask for it repeatedly, and DDEndScene
// closes it before presentation.
bool DDBeginScene() {
    if (!lpDevice || !lpDTCon) return false;
    if (lpDTCon->bInScene) return true;
    if (const uint32_t hr = PDev_BeginScene()) {
        WriteReportTrace("BeginScene Err %x", hr);
        return false;
    }
    lpDTCon->bInScene = 1;
    return true;
}

void DDEndScene() {
    if (lpDevice && lpDTCon && lpDTCon->bInScene) {
        PDev_EndScene();
        lpDTCon->bInScene = 0;
    }
}

// Accepts just records flagged bRenderTarget, so a plain texture is refused before the device sees
// it. A false result leaves the caller without the wanted target, and it must not draw.
bool DDSetRenderTarget(SD* lpSD) {
    if (!lpSD || !lpSD->lpDT || !lpSD->lpDT->bRenderTarget) return false;
    if (const uint32_t hr = PDev_SetRenderTarget(lpSD->lpDT->lpSurface)) {
        WriteReportTrace("SetRenderTarget Err %x (%s)", hr, lpSD->szFileName);
        return false;
    }
    return true;
}

// Turns a source rectangle given in an alias into the flipped rectangle of the picture it stands
// for; a negative size means reading backwards. With a mirror width of 32, sx 40 and sw 8 become
// 40 + 32 - 2 * 8 = 56 and -8, which covers columns 48 to 55, the reflection of 40 to 47 within
// the cell 32 to 63. Rectangles larger than the cell stay unchanged.
void DDMirrorSource(SD* src, int& sx, int& sy, int& sw, int& sh) {
    if (!lpDTCon || !src || !src->lpAlias) return;
    const int u = src->nMirrorWidth;
    if (u != 0) {
        if (sw == u) {
            sx += sw;
            sw = -sw;
        } else if (sw < u) {
            sx = sx + u - 2 * (sx % u);
            sw = -sw;
        }
    }
    const int v = src->nMirrorHeight;
    if (v != 0) {
        if (sh == v) {
            sy += sh;
            sh = -sh;
        } else if (sh < v) {
            sy = sy + v - 2 * (sy % v);
            sh = -sh;
        }
    }
}

namespace {
// The software display clips a stretched axis against the destination; false when nothing is left.
bool ClipAxisToDestination(int& d, int& dsize, int& s, int& ssize, int limit) {
    if (d < 0) {
        if (d + dsize < 0 || dsize == 0) return false;
        // The source loses the same fraction as the destination. With d -10, dsize 40, s 0 and
        // ssize 80, a quarter is hidden, so s becomes 20, ssize 60 and dsize 30.
        const int ns = (int)(-(double)d / dsize * ssize + s);
        ssize += s - ns;
        s = ns;
        dsize += d;
        d = 0;
    }
    if (d + dsize > limit) {
        if (d >= limit || dsize == 0) return false;
        ssize = (int)((double)(limit - d) / dsize * ssize);
        dsize = limit - d;
    }
    return true;
}
}

// Clips in place, so the callers must go on with the changed arguments. The destination size must
// be positive; a negative source size asks for mirroring and keeps its sign through the clipping.
bool DDClipBlt(SD* dst, int& dx, int& dy, int& dw, int& dh, SD* src, int& sx, int& sy, int& sw, int& sh) {
    if (dw <= 0 || dh <= 0 || sw == 0 || sh == 0) return false;
    const bool mx = sw < 0, my = sh < 0;
    // Since dw and dh are positive here, equal sizes also mean an unmirrored source, and whole
    // pixels can be cut without scaling.
    if (sw == dw && sh == dh) {
        int right = sx + sw, bottom = sy + sh;
        sx = std::max(sx, 0);
        sy = std::max(sy, 0);
        right = std::min(right, src->nWidth);
        bottom = std::min(bottom, src->nHeight);
        if (dx < 0) {
            sx -= dx;
            dx = 0;
        } else if (dx + (right - sx) > dst->nWidth) {
            right = dst->nWidth - dx + sx;
        }
        if (dy < 0) {
            sy -= dy;
            dy = 0;
        } else if (dy + (bottom - sy) > dst->nHeight) {
            bottom = dst->nHeight - dy + sy;
        }
        sw = dw = right - sx;
        sh = dh = bottom - sy;
    } else {
        const bool d3d = lpDTCon != nullptr;
        int left = sx, right = sx + sw, top = sy, bottom = sy + sh;
        // A mirrored range is put in ascending order for clipping and turned back afterwards. For
        // sx 32, sw -32, dw 64 and a source 24 wide, kx is 24 / -32 = -0.75, so sx becomes 24, sw
        // -24 and dw -48, which is negated to 48.
        if (d3d && mx) std::swap(left, right);
        if (d3d && my) std::swap(top, bottom);
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, src->nWidth);
        bottom = std::min(bottom, src->nHeight);
        const double kx = (double)(right - left) / sw;
        const double ky = (double)(bottom - top) / sh;
        if (d3d && mx) std::swap(left, right);
        if (d3d && my) std::swap(top, bottom);
        sx = left;
        sw = right - left;
        sy = top;
        sh = bottom - top;
        if (d3d) {
            dw = (int)(dw * kx);
            if (mx) dw = -dw;
            dh = (int)(dh * ky);
            if (my) dh = -dh;
        } else {
            dw = (int)(dw * kx);
            dh = (int)(dh * ky);
            if (!ClipAxisToDestination(dx, dw, sx, sw, dst->nWidth)) dw = 0;
            else if (!ClipAxisToDestination(dy, dh, sy, sh, dst->nHeight)) dh = 0;
        }
    }
    // A source wholly outside its picture comes out with the opposite sign: sx 100 and sw 10 in a
    // picture 50 wide give sw -50. Comparing signs rejects that as well as empty rectangles.
    return (mx ? sw < 0 : sw > 0) && (my ? sh < 0 : sh > 0) && dw > 0 && dh > 0;
}

void DDBltFast(SD* dst, int dx, int dy, int w, int h, SD* src, int sx, int sy, int flags) {
    if (lpDTCon) {
        DDBlt(dst, dx, dy, w, h, src, sx, sy, w, h, flags);
        return;
    }
    if (!lpDDCon || !dst || !src || !dst->lpDDSurf || !src->lpDDSurf) return;
    // The copies sw and sh start equal to w and h, which leads DDClipBlt into its unstretched
    // branch; afterwards w and h hold the clipped size.
    int cdx = dx, cdy = dy, sw = w, sh = h;
    if (!DDClipBlt(dst, cdx, cdy, w, h, src, sx, sy, sw, sh)) return;
    const PRect r{sx, sy, sx + w, sy + h};
    PSurf_BltFast(dst->lpDDSurf->lpDDSurface, cdx, cdy, src->lpDDSurf->lpDDSurface, &r, flags == BLT_TRANSMIT);
}

void DDMakeQuad(PVertex* v, float left, float top, float right, float bottom, uint32_t diffuse, float u0, float v0,
                float u1, float v1) {
    // The corners zigzag from left to right, so the first three and the last three form two
    // triangles that cover the rectangle.
    v[0] = {left, top, 0, 1, diffuse, u0, v0};
    v[1] = {left, bottom, 0, 1, diffuse, u0, v1};
    v[2] = {right, top, 0, 1, diffuse, u1, v0};
    v[3] = {right, bottom, 0, 1, diffuse, u1, v1};
}

// Draws four vertices through the vertex buffer of vbOwner, which must have room for them. The
// buffer is unlocked before the draw, and the usual render target is put back afterwards so that
// later draws do not land in dst.
bool DDDrawRecordQuad(SD* vbOwner, SD* dst, PTexture* tex, const PVertex* v, const PTexStage& stage,
                      const PRect* clear, uint32_t clearValue) {
    PVertexBuffer* vb = vbOwner->lpDT ? vbOwner->lpDT->lpVB : nullptr;
    void* data = nullptr;
    if (!vb || PVB_Lock(vb, &data)) return false;
    memcpy(data, v, 4 * sizeof(PVertex));
    PVB_Unlock(vb);
    if (!DDBeginScene() || !DDSetRenderTarget(dst)) return false;
    if (clear) PDev_Clear(clear, clearValue);
    PDev_DrawVertexBuffer(vb, 0, 1, tex, &stage);
    DDSetRenderTarget(lpDTCon->lpRenderTarget);
    return true;
}

bool DDIsFullScreenBackBuffer(SD* lpSD) { return lpSD == &g_BackBuffer && g_bDDWindow == 0; }

namespace {
void LockedBlt(SD* dst, int dx, int dy, int dw, int dh, SD* src, int sx, int sy, int sw, int sh, int flags) {
    SDLock ld, ls;
    if (!ld.Lock(dst)) return;
    // When source and destination are the same record, one lock serves both.
    if (src != dst && !ls.Lock(src)) return;
    const SDLock& srcLock = src == dst ? ld : ls;
    const bool keyed = flags == BLT_TRANSMIT;
    const bool convert = g_nDDBpp == 16 && DDIsFullScreenBackBuffer(dst);
    auto put = [&](int X, int Y, int SX, int SY) {
        // The rectangles arrive here unclipped, so these tests keep the accesses inside both
        // pictures.
        if (X < 0 || Y < 0 || X >= dst->nWidth || Y >= dst->nHeight) return;
        if (SX < 0 || SY < 0 || SX >= src->nWidth || SY >= src->nHeight) return;
        const size_t s = (size_t)SY * srcLock.m_nPitch + SX, d = (size_t)Y * ld.m_nPitch + X;
        if (g_nDDBpp == 16) {
            uint16_t p = static_cast<const uint16_t*>(srcLock.m_lpBits)[s];
            if (keyed && (p & 0xA000) == 0) return;
            if (convert) {
                const int* t = g_TexMask;
                const int* b = g_BackMask;
                const uint32_t r = ((p >> t[0]) & t[4]) << b[0];
                // The full-screen 16-bit back buffer has six green bits against five in textures,
                // hence the extra shift. White 0x7FFF becomes 0xFFDF.
                const uint32_t g = (((p >> t[1]) & t[5]) << 1) << b[1];
                const uint32_t bl = ((p >> t[2]) & t[6]) << b[2];
                p = (uint16_t)(r | g | bl);
            }
            static_cast<uint16_t*>(ld.m_lpBits)[d] = p;
        } else if (g_nDDBpp == 32) {
            const uint32_t p = static_cast<const uint32_t*>(srcLock.m_lpBits)[s];
            if (keyed && (p >> 24) == 0) return;
            static_cast<uint32_t*>(ld.m_lpBits)[d] = p;
        }
    };
    if (g_nDDBpp != 16 && g_nDDBpp != 32) return;
    if (dw == sw && dh == sh) {
        for (int j = 0; j < dh; ++j)
            for (int i = 0; i < dw; ++i) put(dx + i, dy + j, sx + i, sy + j);
        return;
    }
    if (dw == 0 || dh == 0) return;
    const float rx = (float)sw / (float)dw, ry = (float)sh / (float)dh;
    for (int j = 0; j < dh; ++j) {
        const int row = sy + (int)(j * ry);
        for (int i = 0; i < dw; ++i) {
            const int t = (int)(i * rx);
            if (sw >= 0) {
                if (t >= 0 && t < sw) put(dx + i, dy + j, sx + t, row);
            } else if (sw < t && t <= 0) {
                // A mirrored range excludes its start: with sx 32, sw -32 and dw 32 the first
                // column read is 31 and the last is 0.
                put(dx + i, dy + j, sx + t - 1, row);
            }
        }
    }
}
}

void DDBlt(SD* dst, int dx, int dy, int dw, int dh, SD* src, int sx, int sy, int sw, int sh, int flags) {
    if (!dst || !src) return;
    // Mirroring needs the alias's own cell size, so it must come before DDResolveAlias replaces
    // the pointer.
    DDMirrorSource(src, sx, sy, sw, sh);
    if (!lpDTCon) {
        if (!lpDDCon || !dst->lpDDSurf || !src->lpDDSurf) return;
        if (!DDClipBlt(dst, dx, dy, dw, dh, src, sx, sy, sw, sh)) return;
        const PRect s{sx, sy, sx + sw, sy + sh};
        const PRect d{dx, dy, dx + dw, dy + dh};
        PSurf_Blt(dst->lpDDSurf->lpDDSurface, &d, src->lpDDSurf->lpDDSurface, &s, flags == BLT_TRANSMIT);
        return;
    }
    if (!dst->lpDT || !src->lpDT) return;
    DDResolveAlias(&dst);
    DDResolveAlias(&src);
    // While the virtual back buffer is copied, both ends are fixed here; the redirection below
    // would turn the real back buffer into the source itself.
    if (lpDTCon->bVirCopy) {
        dst = &g_BackBuffer;
        src = &g_VirBackBuffer;
    } else {
        DDRedirectBackBuffer(&dst);
        DDRedirectBackBuffer(&src);
    }
    DT* d = dst->lpDT;
    DT* s = src->lpDT;
    if (!d || !s) return;
    if (d->bRenderTarget && s->nMemoryType != DTMEMORYTYPE_SYSTEM) {
        if (!DDClipBlt(dst, dx, dy, dw, dh, src, sx, sy, sw, sh)) return;
        if (DDSpriteBatchOpen()) {
            DDAddSprite(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, flags);
            return;
        }
        PVertex v[4];
        const float tw = (float)src->nTexWidth, th = (float)src->nTexHeight;
        // Direct3D 9 puts pixel centres on whole coordinates, so the half-pixel shift lines texels
        // up with pixels: dx 10 and dw 4 span 9.5 to 13.5 and cover pixels 10 to 13. Texture
        // coordinates divide by the texture size, which may exceed the picture size.
        DDMakeQuad(v, dx - 0.5f, dy - 0.5f, dx + dw - 0.5f, dy + dh - 0.5f, lpDTCon->dwModulate, sx / tw, sy / th,
                   (sx + sw) / tw, (sy + sh) / th);
        const PTexStage stage{lpDTCon->nColorOp, PTA_TEXTURE, PTA_DIFFUSE, lpDTCon->nAlphaOp, PTA_TEXTURE, PTA_DIFFUSE, 0};
        const PRect clear{dx, dy, dx + dw, dy + dh};
        // Blending would let old pixels show through the transparent parts of the source, so a
        // plain copy clears the rectangle first.
        const bool clearFirst = flags == BLT_COPY && s->bTransmit && (g_nDDBpp == 16 || g_nDDBpp == 32);
        DDDrawRecordQuad(src, dst, s->lpTexture, v, stage, clearFirst ? &clear : nullptr, DDTransparentClearValue(dst));
        return;
    }
    LockedBlt(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, flags);
}
