// Surfaces, bitmap files, the palette and the transparent colour.
#include "graphics/dd.h"
#include "graphics/dd_internal.h"
#include "shell/app.h"
#include "shell/bitmap_list.h"
#include "shell/trace.h"
#include "platform/p_bitmap.h"
#include "platform/p_window.h"
#include <algorithm>
#include <cstring>

namespace {
// Creates, fills, reloads and releases the SD records that the layer draws with. When lpDTCon is
// set a record works through the textures in lpDT, otherwise through the software surface in
// lpDDSurf. DDCreateSurfaceFromBitmapList sends blank entries to DDCreateSurface and pictures to
// DDCreateSurfaceFromFile, whose software path fills the surface with CopyBitmap. Loads, fills and
// clears share the transparent colour set by DDSetTransmit, and palette numbers are looked up in
// g_BasePalette, so both have to be in place before pictures that depend on them are loaded.
void SetName(char* dst, const char* src) { snprintf(dst, 260, "%s", src ? src : ""); }

// Releases a texture reference and clears the pointer.
void ReleaseTex(PTexture*& t) {
    if (t) PTex_Release(t);
    t = nullptr;
}

// Reads the id through lpDT, so it has to run before the released record loses its lpDT.
void RemoveFromTextureList(int id) {
    g_TextureList.erase(std::remove_if(g_TextureList.begin(), g_TextureList.end(),
                                       [id](SD* s) { return s->lpDT && s->lpDT->nID == id; }),
                        g_TextureList.end());
}

void ShowTextureHint() {
    if (lpDTCon && !lpDTCon->strTextureErr.empty()) ErrMesBoxF("%s", lpDTCon->strTextureErr.c_str());
}

// Widens a channel of 0 to max to 0 to 255: 16 of 31 becomes 16 * 255 / 31 = 131. A missing
// channel (max 0) gives 0 instead of a division by zero.
uint32_t Expand(uint32_t v, int max) { return max > 0 ? v * 255 / (uint32_t)max : 0; }
}

// Repeats the top three bits of a channel below it, so that 31 becomes exactly 255 and 16 becomes
// 128 + 4 = 132. Bit 15 turns into alpha 255 or 0.
uint32_t DDArgbFrom1555(uint16_t v) {
    auto e = [](uint32_t c) { return (c << 3) | (c >> 2); };
    return ((v & 0x8000) ? 0xFF000000u : 0) | e((v >> 10) & 31) << 16 | e((v >> 5) & 31) << 8 | e(v & 31);
}

uint32_t DDTransparentClearValue(const SD* dst) {
    if (!lpDTCon) return 0;
    const bool back = dst == &g_BackBuffer;
    if (g_nDDBpp == 16) return DDArgbFrom1555(back ? lpDTCon->wTransmit_16 : lpDTCon->wTransmitClear_16);
    if (g_nDDBpp == 32) return back ? lpDTCon->dwTransmit_32 : lpDTCon->dwTransmitClear_32;
    return 0;
}

// With restore set, the record keeps its names, id and vertex buffer, and just the lost textures
// are made again. With share set, it gets a size but no texture or vertex buffer of its own.
bool DDCreateSurface(SD* lpSD, int width, int height, int transmit, int ddMemory, int dtMemory, int share,
                     int restore) {
    if (!lpSD) return false;
    lpSD->AllocParts();
    if (!lpDTCon) {
        if (!lpSD->lpDDSurf) return false;
        PSurface*& surf = lpSD->lpDDSurf->lpDDSurface;
        int used = ddMemory;
        // A nonzero result is a failure. Video memory gets a second try in system memory, and
        // nMemoryType later records where the surface really went.
        if (PDDraw_CreateSurface(width, height, ddMemory == DDMEMORYTYPE_SYSTEM, &surf)) {
            if (ddMemory == DDMEMORYTYPE_SYSTEM) {
                WriteReportTrace("%s", "CreateSurface System Err");
                return false;
            }
            used = DDMEMORYTYPE_SYSTEM;
            if (PDDraw_CreateSurface(width, height, 1, &surf)) {
                WriteReportTrace("%s", "CreateSurface Video -> System Err");
                return false;
            }
        }
        // A failed colour key is reported, but the surface is still used.
        if (transmit == 1 && PSurf_SetColorKey(surf, g_dwTransmit)) WriteReportTrace("%s", "SetColorKey Err");
        // The size is known before the fill so that the whole new surface gets palette number 0.
        lpSD->nWidth = lpSD->nTexWidth = width;
        lpSD->nHeight = lpSD->nTexHeight = height;
        lpSD->nMemoryType = used;
        DDFillRectPal(lpSD, 0, 0, width, height, 0);
        return true;
    }

    DT* dt = lpSD->lpDT;
    if (!restore) {
        SetName(lpSD->szSurfaceType, "OffScreen");
        SetName(lpSD->szFileName, "E");
        dt->nMemoryType = dtMemory;
        // The old pointers are dropped without a release, so a record that still holds textures
        // must go through DDReleaseSurface first, as DDCreateSurfaceFromBitmapList does.
        dt->lpSurface = dt->lpSystemSurface = dt->lpTexture = nullptr;
        dt->bTransmit = transmit == 1;
        if (!share) {
            dt->nID = lpDTCon->nNextDTID++;
            if (PDev_CreateVertexBuffer(4 * (int)sizeof(PVertex), &dt->lpVB)) {
                WriteReportTrace("%s", "CreateVertexBuffer Err");
                return false;
            }
        }
    }
    if (share) {
        lpSD->nWidth = lpSD->nTexWidth = width;
        lpSD->nHeight = lpSD->nTexHeight = height;
        lpSD->nMemoryType = ddMemory;
        return true;
    }
    // The texture may come out larger than asked for, so the record keeps two sizes: nWidth and
    // nHeight as requested, nTexWidth and nTexHeight as the device made it.
    int tw = width, th = height;
    DDAdjustTextureSize(tw, th);
    if (!DDCheckTextureSize(tw, th)) WriteReportTrace("%s", "上記の理由でテクスチャの描画が失敗する可能性があります。(空)");

    // A blank surface in video memory is always made as a render target, so it can be cleared and
    // drawn into.
    if (dt->nMemoryType == DTMEMORYTYPE_VIDEO_NORT) dt->nMemoryType = DTMEMORYTYPE_VIDEO_RT;
    if (dt->nMemoryType == DTMEMORYTYPE_VIDEO_RT) {
        dt->bRenderTarget = 1;
        const uint32_t hr = PDev_CreateTexture(tw, th, PUSAGE_RENDERTARGET, lpDTCon->fmtTexture, PPOOL_DEFAULT,
                                               &dt->lpTexture);
        // Running out of video memory is not final: changing the memory type lets the next block
        // make the texture in system memory. Other errors end the call.
        if (hr == PERR_OUTOFVIDEOMEMORY) {
            WriteReportTrace("%s", "VRAM不足のためシステムメモリにテクスチャを作成します。(空)");
            dt->nMemoryType = DTMEMORYTYPE_SYSTEM;
        } else if (hr) {
            return false;
        }
    }
    // DDRestoreSurface leaves system memory textures alone, so on a restore an existing one is
    // kept with its pixels.
    if (dt->nMemoryType == DTMEMORYTYPE_SYSTEM && !(restore && dt->lpTexture)) {
        dt->bRenderTarget = 0;
        ReleaseTex(dt->lpSystemSurface);
        const uint32_t hr = PDev_CreateTexture(tw, th, PUSAGE_DYNAMIC, lpDTCon->fmtTexture, PPOOL_SYSTEM, &dt->lpTexture);
        if (hr) {
            WriteReportTrace("D3DXCreateTexture Err hr = %x", hr);
            ShowTextureHint();
            PMsg_Post(g_hWndMain, WM_CLOSE, 0, 0);
            return false;
        }
    }
    // lpSurface and lpTexture point to the same object but are released separately, so the second
    // pointer needs its own reference.
    if (!dt->lpSurface) {
        dt->lpSurface = dt->lpTexture;
        PTex_AddRef(dt->lpSurface);
    }
    PTex_GetDesc(dt->lpSurface, &dt->desc);
    // The system copy takes size and format from the texture actually made. DDRestoreSurface does
    // not release it, so a restore finds it still there and skips this step.
    if (dt->nMemoryType == DTMEMORYTYPE_VIDEO_RT && !dt->lpSystemSurface) {
        if (const uint32_t hr = PDev_CreatePlainSurface(dt->desc.nWidth, dt->desc.nHeight, dt->desc.nFormat,
                                                        &dt->lpSystemSurface)) {
            WriteReportTrace("CreateOffscreenPlainSurface Err hr = %x", hr);
            ShowTextureHint();
            PMsg_Post(g_hWndMain, WM_CLOSE, 0, 0);
            return false;
        }
    }
    lpSD->nWidth = width;
    lpSD->nHeight = height;
    lpSD->nTexWidth = dt->desc.nWidth;
    lpSD->nTexHeight = dt->desc.nHeight;
    // New textures have undefined contents, so one that can be a render target starts out filled
    // with the transparent colour. The usual target is then put back for later drawing.
    if (DDSetRenderTarget(lpSD)) {
        PDev_Clear(nullptr, lpDTCon->dwTransmit_32);
        DDSetRenderTarget(lpDTCon->lpRenderTarget);
    }
    // On a restore the record is in the list already, and DDRestoreSurface is walking that list.
    if (!restore) g_TextureList.push_back(lpSD);
    return true;
}

// Returns 0 on success, otherwise one of the error constants, the device's own error code, or 1
// when the mirrored copy fails; callers should test for nonzero, as DDCheckLoadError does.
int DDCreateSurfaceFromFile(SD* lpSD, const char* file, int transmit, int bpp, int ddMemory, int dtMemory, int share,
                            int indexMap, int mirrorWidth, int mirrorHeight, int restore) {
    if (!lpSD || !file) return LOADIMAGE_ERR;
    lpSD->AllocParts();
    if (!lpDTCon) {
        PDib* dib = PDib_Load(file);
        if (!dib) {
            TraceLog(file);
            return LOADIMAGE_ERR;
        }
        // This first load serves just to learn the size for the surface; CopyBitmap opens the file
        // again for the pixels.
        const int w = dib->nWidth, h = dib->nHeight;
        PDib_Free(dib);
        if (!DDCreateSurface(lpSD, w, h, transmit, ddMemory, 0, 0, 0)) return CREATESURFACE_ERR;
        if (!CopyBitmap(lpSD, file, bpp, indexMap, mirrorWidth, mirrorHeight)) return LOADIMAGE_ERR;
        lpSD->nWidth = lpSD->nTexWidth = w;
        lpSD->nHeight = lpSD->nTexHeight = h;
        lpSD->nMirrorWidth = mirrorWidth;
        lpSD->nMirrorHeight = mirrorHeight;
        SetName(lpSD->szFileName, file);
        lpSD->nMemoryType = ddMemory;
        return 0;
    }

    DT* dt = lpSD->lpDT;
    if (!restore) {
        SetName(lpSD->szSurfaceType, "OffScreenFromFile");
        SetName(lpSD->szFileName, file);
        dt->nMemoryType = dtMemory;
        dt->lpSurface = dt->lpSystemSurface = dt->lpTexture = nullptr;
        dt->bTransmit = transmit == 1;
        if (!share) {
            dt->nID = lpDTCon->nNextDTID++;
            if (const uint32_t hr = PDev_CreateVertexBuffer(4 * (int)sizeof(PVertex), &dt->lpVB)) {
                WriteReportTrace("CreateVertexBuffer Err %x", hr);
                return CREATESURFACE_ERR;
            }
        }
    }
    // A failure gives back the vertex buffer made above: the caller may try another file into
    // the same record (a stage background does).
    auto dropNewBuffer = [&] {
        // A restored record keeps its earlier buffer and a shared one made none, so neither has
        // anything to give back.
        if (!restore && !share && dt->lpVB) {
            PVB_Release(dt->lpVB);
            dt->lpVB = nullptr;
        }
    };
    PDib* dib = PDib_Load(file);
    if (!dib) {
        // An empty name still fails, but without a line in the report.
        if (file[0]) WriteReportTrace("LoadImage Err %s", file);
        dropNewBuffer();
        return LOADIMAGE_ERR;
    }
    const int pw = dib->nWidth, ph = dib->nHeight;
    // A shared record takes the picture's size and leaves the texture to the record it shares
    // with.
    if (share) {
        PDib_Free(dib);
        lpSD->nWidth = lpSD->nTexWidth = pw;
        lpSD->nHeight = lpSD->nTexHeight = ph;
    } else {
        int tw = pw, th = ph;
        DDAdjustTextureSize(tw, th);
        if (!DDCheckTextureSize(tw, th))
            WriteReportTrace("上記の理由でテクスチャの描画が失敗する可能性があります。(%s)", file);
        // At 16 bits the file form of DDSetTransmit leaves narrow channel values in rgbTransmit,
        // which would not match the picture's 8-bit colours, so the source colour is used there.
        // The key needs full alpha to match opaque pixels.
        const RGBTRIPLE& k = g_nDDBpp == 16 ? lpDTCon->rgbTransmitSrc : lpDTCon->rgbTransmit;
        const uint32_t key = 0xFF000000u | (uint32_t)k.rgbtRed << 16 | (uint32_t)k.rgbtGreen << 8 | k.rgbtBlue;
        if (dt->nMemoryType == DTMEMORYTYPE_VIDEO_NORT) {
            TraceLog("DDCreateSurfaceFromFile Err DTMEMORYTYPE_VIDEO_NORTの指定は未対応です。DTMEMORYTYPE_VIDEO_RTでテクスチャを作成します。");
            dt->nMemoryType = DTMEMORYTYPE_VIDEO_RT;
        }
        // Despite the memory type, a picture becomes a managed texture and no render target, so
        // DDFillRect writes into it through a lock.
        if (dt->nMemoryType == DTMEMORYTYPE_VIDEO_RT) {
            dt->bRenderTarget = 0;
            const uint32_t hr = PDev_CreateTextureFromDib(dib, tw, th, 0, lpDTCon->fmtTexture, PPOOL_MANAGED, key,
                                                          &dt->lpTexture);
            // As for blank surfaces, a lack of video memory falls through to the system memory
            // block below.
            if (hr == PERR_OUTOFVIDEOMEMORY) {
                WriteReportTrace("VRAM不足のためシステムメモリにテクスチャを作成します。(%s)", file);
                dt->nMemoryType = DTMEMORYTYPE_SYSTEM;
            } else if (hr) {
                WriteReportTrace("テクスチャの作成に失敗。(%s)", file);
                PDib_Free(dib);
                dropNewBuffer();
                return (int)hr;
            }
        }
        // A system memory texture outlives the device reset with its picture, so a restore does
        // not load it again.
        if (dt->nMemoryType == DTMEMORYTYPE_SYSTEM && !(restore && dt->lpTexture)) {
            dt->bRenderTarget = 0;
            const uint32_t hr = PDev_CreateTextureFromDib(dib, tw, th, PUSAGE_DYNAMIC, lpDTCon->fmtTexture,
                                                          PPOOL_SYSTEM, key, &dt->lpTexture);
            if (hr) {
                WriteReportTrace("D3DXCreateTextureFromFileEx Err %x %s", hr, file);
                ShowTextureHint();
                PMsg_Post(g_hWndMain, WM_CLOSE, 0, 0);
                PDib_Free(dib);
                dropNewBuffer();
                return (int)hr;
            }
        }
        PDib_Free(dib);
        if (!dt->lpSurface) {
            dt->lpSurface = dt->lpTexture;
            PTex_AddRef(dt->lpSurface);
        }
        PTex_GetDesc(dt->lpSurface, &dt->desc);
        lpSD->nWidth = pw;
        lpSD->nHeight = ph;
        lpSD->nTexWidth = dt->desc.nWidth;
        lpSD->nTexHeight = dt->desc.nHeight;
        // The mirror is drawn from a second, unmirrored load of the same file; passing 0, 0 as the
        // mirror size ends the recursion there. The temporary record joins the end of
        // g_TextureList and leaves it through DDReleaseSurface, which the index loop of
        // DDRestoreSurface tolerates.
        if (mirrorWidth || mirrorHeight) {
            SD temp;
            const int rc = DDCreateSurfaceFromFile(&temp, file, transmit, bpp, ddMemory, dtMemory, 0, indexMap, 0, 0, 0);
            const bool ok = rc == 0 && CreateMirror(lpSD, &temp, mirrorWidth, mirrorHeight);
            DDReleaseSurface(&temp);
            if (!ok) {
                TraceLog("CreateMirror Err");
                return 1;
            }
        }
    }
    if (!restore && !share) g_TextureList.push_back(lpSD);
    lpSD->nMirrorWidth = mirrorWidth;
    lpSD->nMirrorHeight = mirrorHeight;
    lpSD->nMemoryType = ddMemory;
    // At 8 bits the pixels are palette numbers themselves, so a separate index map is made only at
    // other depths.
    if (indexMap && bpp != 8 && !share) {
        DDMakePalIndex(&dt->lpPalIndex, lpSD);
    } else {
        delete[] dt->lpPalIndex;
        dt->lpPalIndex = nullptr;
    }
    return 0;
}

// Codes outside the three constants, such as a device error, also count as failure but leave no
// trace line.
bool DDCheckLoadError(int code) {
    if (code == 0) return true;
    if (code == CREATESURFACE_ERR) TraceLog("CREATESURFACE_ERR");
    else if (code == LOADIMAGE_ERR) TraceLog("LOADIMAGE_ERR");
    else if (code == SETCOLORKEY_ERR) TraceLog("SETCOLORKEY_ERR");
    return false;
}

// The values in indices select the same position in sdList and g_lpBitmapList; those out of range
// are skipped. A failure ends the run unless the entry is optional, and the records loaded before
// it stay loaded.
bool DDCreateSurfaceFromBitmapList(SD* sdList, const int* indices, int count) {
    if (!sdList || !indices || !g_lpBitmapList) return false;
    for (int k = 0; k < count; ++k) {
        const int i = indices[k];
        if (i < 0 || i >= g_nBitmapCount) continue;
        const BitmapInfo& b = g_lpBitmapList[i];
        // Releasing first lets the same entry be loaded again, because the create functions
        // overwrite the record's pointers.
        DDReleaseSurface(&sdList[i]);
        if (strcmp(b.m_szFileName, "E") == 0) {
            if (!DDCreateSurface(&sdList[i], b.m_nWidth, b.m_nHeight, b.m_bTransmit, b.m_nDDMemory, b.m_nDTMemoryType,
                                 b.m_bShare, 0)) {
                if (b.m_bOptional) continue;
                MemErrMesBox();
                return false;
            }
        } else {
            const int rc = DDCreateSurfaceFromFile(&sdList[i], b.m_szFileName, b.m_bTransmit, g_nDDBpp, b.m_nDDMemory,
                                                   b.m_nDTMemoryType, b.m_bShare, b.m_lpIndexMap, b.m_nMirrorX,
                                                   b.m_nMirrorY, 0);
            if (!DDCheckLoadError(rc)) {
                if (b.m_bOptional) continue;
                ErrMesBoxF("%s の読み込みに失敗！", b.m_szFileName);
                return false;
            }
        }
    }
    return true;
}

void DDReleaseSurface(SD* lpSD) {
    if (!lpSD) return;
    if (DT* dt = lpSD->lpDT) {
        // An alias borrows the textures of another record, so only its own DT is deleted; the
        // owner releases the rest.
        if (!lpSD->lpAlias) {
            ReleaseTex(dt->lpTexture);
            if (dt->lpVB) PVB_Release(dt->lpVB);
            dt->lpVB = nullptr;
            ReleaseTex(dt->lpSystemSurface);
            ReleaseTex(dt->lpSurface);
            // Has to come before dt is deleted, because the list search compares ids through it.
            RemoveFromTextureList(dt->nID);
            delete[] dt->lpPalIndex;
        }
        delete dt;
        // With the pointer cleared, a second release of the same record does nothing.
        lpSD->lpDT = nullptr;
    }
    if (DDSurf* dd = lpSD->lpDDSurf) {
        if (dd->lpDDSurface) PSurf_Release(dd->lpDDSurface);
        delete[] dd->lpPalIndex;
        delete dd;
        lpSD->lpDDSurf = nullptr;
    }
}

bool DDReloadSurface(SD* lpSD, int bpp) {
    if (lpDTCon) return true;
    // An existing map shows that the record was loaded with one, so the reload rebuilds it.
    const bool map = lpSD->lpDDSurf && lpSD->lpDDSurf->lpPalIndex;
    return CopyBitmap(lpSD, lpSD->szFileName, bpp, map, lpSD->nMirrorWidth, lpSD->nMirrorHeight);
}

// Does nothing and reports success on the accelerated back end or for an empty name. Pixels are
// converted by hand for an 8-bit display and for true-colour pictures at 16 bits; PSurf_DrawDib
// handles the other cases.
bool CopyBitmap(SD* lpSD, const char* file, int bpp, int indexMap, int mirrorWidth, int mirrorHeight) {
    if (lpDTCon || !file || !file[0]) return true;
    if (!lpSD || !lpSD->lpDDSurf || !lpSD->lpDDSurf->lpDDSurface) return false;
    PDib* dib = PDib_Load(file);
    if (!dib) return false;
    const int pw = dib->nWidth, ph = dib->nHeight;
    const int u = mirrorWidth, v = mirrorHeight;
    // Reverses the order inside each cell of u pixels and leaves the cells where they are: with u
    // = 4, x = 0 goes to 3 and x = 5 goes to 4 * 2 - 1 - 1 = 6. A size of 0 turns the mirror off.
    auto mapX = [u](int x) { return u > 0 ? u * (x / u + 1) - x % u - 1 : x; };
    auto mapY = [v](int y) { return v > 0 ? v * (y / v + 1) - y % v - 1 : y; };
    const bool truecolor = dib->nBitCount == 24 || dib->nBitCount == 32;
    if (bpp == 8 || (bpp == 16 && truecolor)) {
        SDLock lock;
        if (lock.Lock(lpSD)) {
            // Palette numbers are copied only when picture and surface agree in size; the 16-bit
            // conversion copies the common area instead.
            if (bpp == 8 && (pw != lpSD->nWidth || ph != lpSD->nHeight)) {
                TraceLogF("CopyBitmap Err %s Surface(%d,%d) Bmp(%d,%d)", file, lpSD->nWidth, lpSD->nHeight, pw, ph);
            } else {
                const int sw = std::min(pw, lpSD->nWidth), sh = std::min(ph, lpSD->nHeight);
                const RGBTRIPLE key = lpDDCon->rgbTransmitSrc;
                const uint32_t keyRgb = (uint32_t)key.rgbtRed << 16 | (uint32_t)key.rgbtGreen << 8 | key.rgbtBlue;
                bool stop = false;
                for (int y = 0; y < sh && !stop; ++y) {
                    const int ty = mapY(y);
                    if (ty < 0 || ty >= sh) break;
                    for (int x = 0; x < sw; ++x) {
                        const int tx = mapX(x);
                        // In a cell cut off by the edge, the mirrored place can lie outside: with
                        // 10 columns and u = 4, x = 8 maps to 11, so the row ends there.
                        if (tx < 0 || tx >= sw) break;
                        if (bpp == 8) {
                            const uint8_t idx = dib->lpIndex ? dib->lpIndex[(size_t)y * pw + x]
                                                             : (uint8_t)dib->lpRgb[(size_t)y * pw + x];
                            static_cast<uint8_t*>(lock.m_lpBits)[(size_t)ty * lock.m_nPitch + tx] = idx;
                        } else {
                            const uint32_t rgb = dib->lpRgb[(size_t)y * pw + x];
                            uint32_t px;
                            // The key is compared in the picture's own 8-bit colours, before
                            // narrowing could make a neighbouring shade look equal to it.
                            if (rgb == keyRgb) {
                                px = g_dwTransmit;
                            } else {
                                // Scales to the channel's largest value, so 255 becomes full
                                // intensity and 200 with a maximum of 31 becomes 24.
                                const uint32_t r = ((rgb >> 16) & 255) * (uint32_t)g_TexMask[4] / 255;
                                const uint32_t g = ((rgb >> 8) & 255) * (uint32_t)g_TexMask[5] / 255;
                                const uint32_t b = (rgb & 255) * (uint32_t)g_TexMask[6] / 255;
                                px = r << g_TexMask[0] | g << g_TexMask[1] | b << g_TexMask[2];
                                // An ordinary colour that narrows to the key value would turn
                                // transparent, so it moves by one. With blue in the low bits, full
                                // blue goes down because adding one would carry into green: 0xF81F
                                // becomes 0xF81E.
                                if (px == g_dwTransmit) px = (b == (uint32_t)g_TexMask[6]) ? px - 1 : px + 1;
                            }
                            // m_nPitch counts pixels here, not bytes, since it indexes a typed
                            // pointer.
                            static_cast<uint16_t*>(lock.m_lpBits)[(size_t)ty * lock.m_nPitch + tx] = (uint16_t)px;
                        }
                    }
                }
            }
            lock.Unlock();
        }
    } else {
        PSurface* s = lpSD->lpDDSurf->lpDDSurface;
        // Mirrored pictures are drawn one cell at a time, whole cells only: a width of 100 with u
        // = 32 gives three cells, and the last 4 columns are not drawn.
        if (u > 0 && v > 0) {
            for (int cy = 0; cy < ph / v; ++cy)
                for (int cx = 0; cx < pw / u; ++cx)
                    PSurf_DrawDib(s, cx * u, cy * v, u, v, dib, cx * u, cy * v, u, v, 1, 1);
        } else if (u > 0) {
            for (int cx = 0; cx < pw / u; ++cx) PSurf_DrawDib(s, cx * u, 0, u, ph, dib, cx * u, 0, u, ph, 1, 0);
        } else if (v > 0) {
            for (int cy = 0; cy < ph / v; ++cy) PSurf_DrawDib(s, 0, cy * v, pw, v, dib, 0, cy * v, pw, v, 0, 1);
        } else {
            PSurf_DrawDib(s, 0, 0, pw, ph, dib, 0, 0, pw, ph, 0, 0);
        }
    }
    PDib_Free(dib);
    // The size has to be stored before the index map is made, because DDMakePalIndex loops over
    // nWidth and nHeight.
    lpSD->nWidth = pw;
    lpSD->nHeight = ph;
    lpSD->nMirrorWidth = mirrorWidth;
    lpSD->nMirrorHeight = mirrorHeight;
    SetName(lpSD->szFileName, file);
    if (indexMap && bpp != 8) {
        if (!DDMakePalIndex(&lpSD->lpDDSurf->lpPalIndex, lpSD)) return false;
    } else {
        delete[] lpSD->lpDDSurf->lpPalIndex;
        lpSD->lpDDSurf->lpPalIndex = nullptr;
    }
    return true;
}

bool CreateMirror(SD* dst, SD* src, int cellWidth, int cellHeight) {
    // Only a mirror across the width is drawn here; a cell height, or the software back end,
    // returns true with nothing done.
    if (!lpDTCon || cellWidth == 0 || cellHeight != 0) return true;
    if (DDSetRenderTarget(dst)) {
        PDev_Clear(nullptr, lpDTCon->dwTransmitClear_32);
        DDSetRenderTarget(lpDTCon->lpRenderTarget);
    }
    // A negative source width starting at the cell's right edge flips the cell: with cells of 32,
    // the one at x = 64 is read from 96 backwards. A narrower rest at the right stays clear.
    for (int x = 0; x + cellWidth <= src->nWidth; x += cellWidth)
        DDBlt(dst, x, 0, cellWidth, src->nHeight, src, x + cellWidth, 0, -cellWidth, src->nHeight, BLT_COPY);
    return true;
}

// Stores for each matching pixel the number of its g_BasePalette colour. The array replaces the
// one in *map and belongs to the record, whose release deletes it.
bool DDMakePalIndex(unsigned char** map, SD* lpSD) {
    SDLock lock;
    if (!lock.Lock(lpSD)) {
        MemErrMesBox();
        return false;
    }
    delete[] *map;
    // The map uses the surface's pitch as its row length, so map and pixels share one index; a
    // reader must step by pitch, not by nWidth.
    const size_t size = (size_t)lock.m_nPitch * (size_t)std::max(lpSD->nHeight, 0);
    *map = new unsigned char[size ? size : 1];
    const bool keyed = lpDTCon && lpSD->lpDT && lpSD->lpDT->bTransmit;
    for (int y = 0; y < lpSD->nHeight; ++y) {
        for (int x = 0; x < lpSD->nWidth && x < lock.m_nPitch; ++x) {
            const size_t at = (size_t)y * lock.m_nPitch + x;
            uint32_t p;
            if (lock.m_nBytesPerPixel == 2) p = static_cast<uint16_t*>(lock.m_lpBits)[at];
            else if (lock.m_nBytesPerPixel == 4) p = static_cast<uint32_t*>(lock.m_lpBits)[at];
            else continue;
            int found = -1;
            // On a keyed 16-bit texture the value 0 is clear black, which stands for transparent
            // and therefore gets number 0 without a colour search.
            if (lpDTCon && g_nDDBpp == 16 && keyed && p == 0) found = 0;
            // The search stops at the first match, so a colour that occurs twice in the palette
            // gets the lower number.
            for (int i = 0; i < 256 && found < 0; ++i) {
                const PaletteEntry& e = g_BasePalette[i];
                bool same;
                // Accelerated 16-bit pixels are widened and must equal the palette exactly: a red
                // of 16 out of 31 matches just peRed 131. The software back end instead packs the
                // palette entry and compares whole pixels.
                if (lpDTCon && g_nDDBpp == 16) {
                    same = Expand((p >> g_TexMask[0]) & g_TexMask[4], g_TexMask[4]) == e.peRed &&
                           Expand((p >> g_TexMask[1]) & g_TexMask[5], g_TexMask[5]) == e.peGreen &&
                           Expand((p >> g_TexMask[2]) & g_TexMask[6], g_TexMask[6]) == e.peBlue;
                } else if (!lpDTCon && g_nDDBpp == 16) {
                    same = p == DDPalToRGB16(e);
                } else {
                    same = ((p >> 16) & 255) == e.peRed && ((p >> 8) & 255) == e.peGreen && (p & 255) == e.peBlue;
                }
                if (same) found = i;
            }
            if (found >= 0) (*map)[at] = (unsigned char)found;
        }
    }
    return true;
}

// Takes the colours from the file's colour table where it can, and otherwise from the pixels of
// the picture, through a temporary surface and DDSetPalette_UnPal.
bool DDLoadPaletteFromFile(PaletteEntry* palette, const char* file, int) {
    PDib* dib = PDib_Load(file);
    if (!dib) return false;
    bool taken = false;
    if (dib->nBitCount == 8) {
        if (lpDTCon) {
            for (int i = 0; i < 256; ++i) {
                const uint32_t c = PDib_TableColor(dib, i);
                palette[i] = {(uint8_t)(c >> 16), (uint8_t)(c >> 8), (uint8_t)c, 255};
            }
            taken = true;
        } else if (g_nDDBpp == 8 || dib->nHeight < 16) {
            for (int i = 0; i < 256; ++i) {
                const uint32_t c = PDib_TableColor(dib, i);
                // Windows keeps its static colours in the first and last ten places, 0 to 9 and
                // 246 to 255; those are marked explicit and the ones between reserved.
                const uint8_t flags = (i < 10 || i >= 246) ? PC_EXPLICIT : PC_RESERVED;
                palette[i] = {(uint8_t)(c >> 16), (uint8_t)(c >> 8), (uint8_t)c, flags};
            }
            taken = true;
        }
    }
    PDib_Free(dib);
    if (!lpDTCon && g_nDDBpp == 8 && g_lpDDPalette) {
        uint8_t entries[256][4];
        memcpy(entries, palette, sizeof entries);
        PPal_SetEntries(g_lpDDPalette, 0, 256, entries);
    }
    // Reached when the picture is not 8-bit, or when the software back end runs above 8 bits and
    // the picture has 16 rows or more.
    if (!taken && (g_nDDBpp == 16 || g_nDDBpp == 24 || g_nDDBpp == 32)) {
        SD temp;
        if (DDCreateSurfaceFromFile(&temp, file, 0, g_nDDBpp, DDMEMORYTYPE_SYSTEM, DTMEMORYTYPE_SYSTEM, 0, 0, 0, 0, 0) ==
            0)
            DDSetPalette_UnPal(palette, &temp);
        DDReleaseSurface(&temp);
    }
    return true;
}

// Makes the top left pixel of the file the transparent colour. Loading it into a temporary surface
// first yields the value in the format that drawn pixels have. Returns 1, or 0 when the file or
// the lock fails.
int DDSetTransmit(const char* file) {
    SD temp;
    if (DDCreateSurfaceFromFile(&temp, file, 0, g_nDDBpp, DDMEMORYTYPE_SYSTEM, DTMEMORYTYPE_SYSTEM, 0, 0, 0, 0, 0) != 0) {
        TraceLogF("%s 作成失敗！", file);
        DDReleaseSurface(&temp);
        return 0;
    }
    SDLock lock;
    if (!lock.Lock(&temp)) {
        TraceLogF("%s", "Lock 失敗！");
        DDReleaseSurface(&temp);
        return 0;
    }
    if (lpDTCon && g_nDDBpp == 16) {
        const uint16_t p = *static_cast<uint16_t*>(lock.m_lpBits);
        g_dwTransmit = p;
        PDib* dib = PDib_Load(file);
        if (!dib) {
            lock.Unlock();
            DDReleaseSurface(&temp);
            return 0;
        }
        // An 8-bit file gives its source key from colour table entry 0, not from the pixel read
        // above; for other files rgbTransmitSrc stays as it was.
        if (dib->nBitCount == 8) {
            const uint32_t c = PDib_TableColor(dib, 0);
            // RGBTRIPLE holds blue first, while the table colour has red in bits 16 to 23, so the
            // low byte goes in first.
            lpDTCon->rgbTransmitSrc = {(uint8_t)c, (uint8_t)(c >> 8), (uint8_t)(c >> 16)};
        }
        PDib_Free(dib);
        // Passes the channels at the texture's own width, so 0x7C1F in 1-5-5-5 arrives as 31, 0,
        // 31. The other overload packs them again with the same masks.
        DDSetTransmit((uint8_t)((p >> g_TexMask[0]) & g_TexMask[4]), (uint8_t)((p >> g_TexMask[1]) & g_TexMask[5]),
                      (uint8_t)((p >> g_TexMask[2]) & g_TexMask[6]));
        TraceLogF("SetTrans(filename) lpDTCon->wTransmit_16 = (%x)", lpDTCon->wTransmit_16);
    } else if (lpDTCon && g_nDDBpp == 32) {
        const uint32_t p = *static_cast<uint32_t*>(lock.m_lpBits);
        DDSetTransmit((uint8_t)(p >> 16), (uint8_t)(p >> 8), (uint8_t)p);
    } else if (lpDDCon) {
        // The 8-bit colour of the key pixel, which the true-colour picture conversion compares with.
        if (PDib* dib = PDib_Load(file)) {
            const uint32_t c = PDib_Pixel(dib, 0, 0);
            lpDDCon->rgbTransmitSrc = {(uint8_t)c, (uint8_t)(c >> 8), (uint8_t)(c >> 16)};
            PDib_Free(dib);
        }
        // The software key is the raw pixel at the surface's depth: a palette number at 8 bits, a
        // packed colour otherwise.
        if (g_nDDBpp == 8) g_dwTransmit = *static_cast<uint8_t*>(lock.m_lpBits);
        else if (g_nDDBpp == 16) g_dwTransmit = *static_cast<uint16_t*>(lock.m_lpBits);
        else if (g_nDDBpp == 32) {
            g_dwTransmit = *static_cast<uint32_t*>(lock.m_lpBits);
            lpDDCon->rgbTransmit = {(uint8_t)g_dwTransmit, (uint8_t)(g_dwTransmit >> 8), (uint8_t)(g_dwTransmit >> 16)};
        }
    }
    lock.Unlock();
    DDReleaseSurface(&temp);
    return 1;
}

// Derives the key forms that the accelerated back end uses for clears and comparisons; the
// software back end ignores the call.
void DDSetTransmit(uint8_t cbRed, uint8_t cbGreen, uint8_t cbBlue) {
    if (!lpDTCon) return;
    DTCon& c = *lpDTCon;
    c.rgbTransmit = {cbBlue, cbGreen, cbRed};
    TraceLogF("SetTrans lpDTCon->rgbTransmit.rgbtRed = %d,lpDTCon->rgbTransmit.rgbtGreen = %d,lpDTCon->rgbTransmit.rgbtBlue = %d",
              cbRed, cbGreen, cbBlue);
    if (g_nDDBpp == 32) {
        c.dwTransmitClear_32 = 0;
        // The drawn key is opaque, so 255, 0, 255 gives 0xFFFF00FF, while the clear form above is
        // black with alpha 0.
        c.dwTransmit_32 = 0xFF000000u + ((uint32_t)cbRed << 16) + ((uint32_t)cbGreen << 8) + cbBlue;
        c.wTransmitClear_16 = 0;
        c.wTransmit_16 = 0;
        g_dwTransmit = 0;
    } else if (g_nDDBpp == 16) {
        c.dwTransmitClear_32 = 0;
        c.wTransmitClear_16 = 0;
        // The masks keep the low bits, so channels are expected at texture width. In 1-5-5-5, 31,
        // 0, 31 with the alpha bit gives 0xFC1F, which widens below to 0xFFFF00FF.
        c.wTransmit_16 = (uint16_t)(((cbBlue & g_TexMask[6]) << g_TexMask[2]) + ((cbGreen & g_TexMask[5]) << g_TexMask[1]) +
                                    ((cbRed & g_TexMask[4]) << g_TexMask[0]) + ((g_TexMask[7] & 1) << g_TexMask[3]));
        // The channels are 5-bit here: the ARGB form carries them widened to 8 bits.
        c.dwTransmit_32 = DDArgbFrom1555(c.wTransmit_16) | 0xFF000000u;
    }
}

uint32_t PalNumToRGB(uint32_t dwPalNum) {
    if (dwPalNum > 255) {
        TraceLogF("PalNumToRGB(DWORD dwPalNum) Err dwPalNum = %d", (int)dwPalNum);
        dwPalNum = 0;
    }
    if (g_nDDBpp == 16 || g_nDDBpp == 32) {
        // Number 0 means transparent, not the colour of palette entry 0; the other numbers come
        // back opaque. At 8 bits the number itself is the result.
        if (dwPalNum == 0) return lpDTCon ? lpDTCon->dwTransmitClear_32 : 0;
        const PaletteEntry& e = g_BasePalette[dwPalNum];
        return 0xFF000000u + ((uint32_t)e.peRed << 16) + ((uint32_t)e.peGreen << 8) + e.peBlue;
    }
    return dwPalNum;
}

namespace {
// Cuts a rectangle to the record's area, with right and bottom exclusive: x = -5 and w = 20 leave
// 0 to 15. An empty or negative rest returns false, and the callers then draw nothing.
bool ClipToRecord(const SD* lpSD, int x, int y, int w, int h, PRect* r) {
    r->left = std::max(x, 0);
    r->top = std::max(y, 0);
    r->right = std::min(x + w, lpSD->nWidth);
    r->bottom = std::min(y + h, lpSD->nHeight);
    return r->left < r->right && r->top < r->bottom;
}
}

void DDFillRectPal(SD* lpSD, int x, int y, int width, int height, uint32_t dwPalNum) {
    if (!lpSD) return;
    if (lpDTCon) {
        DDFillRect(lpSD, x, y, width, height, PalNumToRGB(dwPalNum));
        return;
    }
    if (!lpDDCon || !lpSD->lpDDSurf || !lpSD->lpDDSurf->lpDDSurface) return;
    if (dwPalNum > 255) {
        TraceLogF("PalNumToRGB(DWORD dwPalNum) Err dwPalNum = %d", (int)dwPalNum);
        dwPalNum = 0;
    }
    PRect r;
    if (!ClipToRecord(lpSD, x, y, width, height, &r)) return;
    // Here number 0 is simply the colour of entry 0; the special case in PalNumToRGB applies to
    // the accelerated path alone.
    const PaletteEntry& e = g_BasePalette[dwPalNum];
    uint32_t value;
    if (g_nDDBpp == 8) value = dwPalNum;
    else if (g_nDDBpp == 16)
        value = ((e.peBlue & g_TexMask[6]) << g_TexMask[2]) | ((e.peGreen & g_TexMask[5]) << g_TexMask[1]) |
                ((e.peRed & g_TexMask[4]) << g_TexMask[0]);
    else value = ((uint32_t)e.peRed << 16) + ((uint32_t)e.peGreen << 8) + e.peBlue;
    PSurf_Fill(lpSD->lpDDSurf->lpDDSurface, &r, value);
}

void DDFillSurfacePal(SD* lpSD, uint32_t dwPalNum) {
    if (lpSD) DDFillRectPal(lpSD, 0, 0, lpSD->nWidth, lpSD->nHeight, dwPalNum);
}

// Fills by one of four routes: a device clear for the transparent colour, the open rectangle
// batch, a quad on a render target, or direct writes for other textures and software surfaces.
void DDFillRect(SD* lpSD, int x, int y, int width, int height, uint32_t color) {
    if (!lpSD) return;
    if (lpDTCon) {
        // The alias is followed first, so that the redirection and the tests after it see the
        // record that owns the texture.
        DDResolveAlias(&lpSD);
        DDRedirectBackBuffer(&lpSD);
        DT* dt = lpSD->lpDT;
        if (!dt) return;
        if (dt->bRenderTarget) {
            const uint32_t transparent = lpSD == &g_BackBuffer ? lpDTCon->dwTransmit_32 : lpDTCon->dwTransmitClear_32;
            // A clear writes the value straight into the target, alpha included, where a drawn
            // quad would go through the pipeline's blending.
            if (dt->bTransmit && (g_nDDBpp == 16 || g_nDDBpp == 32) && color == transparent) {
                if (DDBeginScene() && DDSetRenderTarget(lpSD)) {
                    const PRect r{x, y, x + width, y + height};
                    PDev_Clear(&r, transparent);
                }
                // The usual target is put back even when the clear could not be made.
                DDSetRenderTarget(lpDTCon->lpRenderTarget);
                return;
            }
            // While a batch is open the rectangle is collected instead of being drawn at once.
            if (DDRectBatchOpen()) {
                DDAddRect(lpSD, x, y, width, height, color);
                return;
            }
            PVertex v[4];
            // With pixel centres on whole numbers, as in Direct3D 9, the half-pixel shift puts the
            // edges between pixels: x = 10 and width 20 cover 9.5 to 29.5, which is pixels 10 to
            // 29.
            DDMakeQuad(v, x - 0.5f, y - 0.5f, x + width - 0.5f, y + height - 0.5f, color, 0, 0, 0, 0);
            // Both operations select the texture factor, which carries the colour, so no texture
            // is needed.
            const PTexStage stage{PTOP_SELECTARG2, PTA_TEXTURE, PTA_TFACTOR, PTOP_SELECTARG2, PTA_TEXTURE, PTA_TFACTOR, color};
            DDDrawRecordQuad(lpSD, lpSD, nullptr, v, stage, nullptr, 0);
            return;
        }
        SDLock lock;
        if (!lock.Lock(lpSD)) return;
        PRect r;
        if (ClipToRecord(lpSD, x, y, width, height, &r)) {
            uint32_t px = color;
            if (g_nDDBpp == 16) {
                px = 0;
                // Packs red, green, blue and alpha in the order of g_TexMask, scaling each one:
                // red 200 with a maximum of 31 gives 24. A one-bit alpha is set only for 255, as
                // 254 * 1 / 255 rounds down to 0.
                for (int c = 0; c < 4; ++c) {
                    const uint32_t ch = (color >> (c == 0 ? 16 : c == 1 ? 8 : c == 2 ? 0 : 24)) & 255;
                    px |= (ch * (uint32_t)g_TexMask[4 + c] / 255) << g_TexMask[c];
                }
            }
            for (int yy = r.top; yy < r.bottom; ++yy)
                for (int xx = r.left; xx < r.right; ++xx) {
                    const size_t at = (size_t)yy * lock.m_nPitch + xx;
                    if (g_nDDBpp == 16) static_cast<uint16_t*>(lock.m_lpBits)[at] = (uint16_t)px;
                    else if (g_nDDBpp == 32) static_cast<uint32_t*>(lock.m_lpBits)[at] = px;
                }
        }
        return;
    }
    if (!lpDDCon || !lpSD->lpDDSurf || !lpSD->lpDDSurf->lpDDSurface) return;
    PRect r;
    // On the software back end the colour goes to the surface as it is, so the caller must pass it
    // in the surface's pixel format.
    if (ClipToRecord(lpSD, x, y, width, height, &r)) PSurf_Fill(lpSD->lpDDSurf->lpDDSurface, &r, color);
}
