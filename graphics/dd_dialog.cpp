// Locking, dialog mode, message boxes and the palette operations of displays without a palette.
#include "graphics/dd.h"
#include "graphics/dd_internal.h"
#include "shell/timing.h"
#include "shell/trace.h"
#include "platform/p_dialog.h"
#include "platform/p_video.h"
#include <algorithm>

// Gives access to surface pixels, switches the display in and out of dialog mode, and does palette
// work on displays that have none. DDMesBox brackets its box with DDSetDialogMode, and a display
// switched on for a dialog must be switched off again to hide the cursor and restart the frame
// timing. The palette functions reach pixels through SDLock, whose destructor releases the lock on
// the way out, and decode 16-bit pixels with g_TexMask.
bool DDLock(SD* lpSD, int* pitchBytes, void** bits, int bpp) {
    // Nothing is locked under Direct3D, and pitchBytes and bits stay untouched despite the true
    // result. SDLock tests lpDTCon itself and comes here just for DirectDraw.
    if (lpDTCon) {
        TraceLogF("%s", "D3DではDDLockは未対応");
        return true;
    }
    if (!lpSD || !lpSD->lpDDSurf || !lpSD->lpDDSurf->lpDDSurface) return false;
    void* p = nullptr;
    if (PSurf_Lock(lpSD->lpDDSurf->lpDDSurface, &p, pitchBytes)) return false;
    if (bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) *bits = p;
    return true;
}

bool DDSetDialogMode(int on) {
    // The time a dialog or box was open is a wait: the frames go on at their pace from now.
    if (!on) RestartFrameTiming();
    if (g_bDDWindow) return true;
    if (lpDTCon) {
        if (on) {
            // An open scene is closed before the mode changes; the next draw reopens it through
            // DDBeginScene.
            DDEndScene();
            if (PDev_SetDialogBoxMode(1)) {
                TraceLogF("%s", "D3D_OK != lpDevice->SetDialogBoxMode(TRUE)");
                return false;
            }
            PVid_ShowCursor(1);
            return true;
        }
        // PVid_ShowCursor returns a running count, and the cursor is hidden once it falls below
        // zero, however often it was shown before.
        while (PVid_ShowCursor(0) >= 0) {}
        return PDev_SetDialogBoxMode(0) == 0;
    }
    if (on) {
        // A flip chain may be showing a surface that GDI does not draw to, so the GDI surface is
        // brought to the front before a dialog appears.
        if (PDDraw_FlipToGDISurface() || !PVid_SetDialogMode(g_hDDWnd, 1)) return false;
        PVid_ShowCursor(1);
        return true;
    }
    while (PVid_ShowCursor(0) >= 0) {}
    PVid_SetDialogMode(g_hDDWnd, 0);
    return true;
}

// The result tells whether the box could be shown, not which button was pressed.
int DDMesBox(const char* text, const char* caption, unsigned type) {
    if (!DDSetDialogMode(1)) {
        TraceLogF("DDMesBox 失敗! %s, %s", text, caption);
        return 0;
    }
    PDlg_MessageBox(g_hDDWnd, text, caption, type);
    DDSetDialogMode(0);
    return 1;
}

// Reads 256 colours from a 16 by 16 block of pixels that starts at row 8 of the picture; palette
// must have room for them. A failed lock leaves the palette as it was and still returns true.
bool DDSetPalette_UnPal(PaletteEntry* palette, SD* lpSD) {
    SDLock lock;
    if (!lpSD || !lock.Lock(lpSD) || !lock.m_lpBits) {
        TraceLogF("%s", "DDSetPalette_UnPal Lock Err");
        return true;
    }
    const int* m = g_TexMask;
    for (int k = 0; k < 256; ++k) {
        // Entry 37, for example, comes from column 5 of row 10.
        const int x = k % 16, y = 8 + k / 16;
        if (x >= lpSD->nWidth || y >= lpSD->nHeight) continue;   // no pixel outside the picture
        const size_t at = (size_t)y * lock.m_nPitch + x;
        PaletteEntry& e = palette[k];
        if (g_nDDBpp == 16) {
            const uint32_t p = static_cast<const uint16_t*>(lock.m_lpBits)[at];
            if (lpDTCon) {
                // A pixel with zero alpha leaves its palette entry unchanged.
                if (((p >> m[3]) & m[7]) == 0) continue;
                // Scales the channel to 0 to 255, so a five-bit 16 becomes 131 and 31 becomes 255.
                e.peRed = (uint8_t)(((p >> m[0]) & m[4]) * 255 / m[4]);
                e.peGreen = (uint8_t)(((p >> m[1]) & m[5]) * 255 / m[5]);
                e.peBlue = (uint8_t)(((p >> m[2]) & m[6]) * 255 / m[6]);
            } else {
                e.peRed = (uint8_t)((p >> m[0]) & m[4]);
                e.peGreen = (uint8_t)((p >> m[1]) & m[5]);
                e.peBlue = (uint8_t)((p >> m[2]) & m[6]);
            }
        } else if (g_nDDBpp == 32) {
            const uint32_t p = static_cast<const uint32_t*>(lock.m_lpBits)[at];
            if (lpDTCon && (p >> 24) == 0) continue;
            e = {(uint8_t)(p >> 16), (uint8_t)(p >> 8), (uint8_t)p, (uint8_t)(p >> 24)};
        }
    }
    return true;
}

// Mixes src with a fixed colour into dst over the area both share. Level 256 gives the source and
// 0 the plain colour; values outside that range make one of the weights negative.
bool DDFade_UnPal(SD* dst, int level, uint8_t red, uint8_t green, uint8_t blue, SD* src) {
    if (lpDTCon) {
        TraceLogF("%s", "D3DではDDFade_UnPalは未対応");
        return true;
    }
    SDLock ld, ls;
    if (!ld.Lock(dst) || !ls.Lock(src)) return false;
    const int k = 256 - level;
    const int* m = g_TexMask;
    const int w = std::min(dst->nWidth, src->nWidth), h = std::min(dst->nHeight, src->nHeight);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t s = (size_t)y * ls.m_nPitch + x, d = (size_t)y * ld.m_nPitch + x;
            if (g_nDDBpp == 16) {
                const uint32_t p = static_cast<const uint16_t*>(ls.m_lpBits)[s];
                const uint8_t colour[3] = {red, green, blue};
                uint32_t out = 0;
                for (int c = 0; c < 3; ++c) {
                    const uint32_t c255 = ((p >> m[c]) & m[4 + c]) * 255 / m[4 + c];
                    // The weights add up to 256, so the shift divides exactly. At level 128,
                    // colour 255 over a source value of 0 gives 32640 >> 8 = 127.
                    const uint16_t mixed = (uint16_t)((colour[c] * k + level * c255) >> 8);
                    out |= ((uint32_t)mixed * m[4 + c] / 255) << m[c];
                }
                static_cast<uint16_t*>(ld.m_lpBits)[d] = (uint16_t)out;
            } else if (g_nDDBpp == 32) {
                const uint32_t p = static_cast<const uint32_t*>(ls.m_lpBits)[s];
                uint32_t& q = static_cast<uint32_t*>(ld.m_lpBits)[d];
                const uint32_t r = (red * k + level * ((p >> 16) & 255)) >> 8;
                const uint32_t g = (green * k + level * ((p >> 8) & 255)) >> 8;
                const uint32_t b = (blue * k + level * (p & 255)) >> 8;
                // The top byte of the destination pixel is kept; just the three colours are
                // replaced.
                q = (q & 0xFF000000u) | r << 16 | g << 8 | b;
            }
        }
    }
    return true;
}
