// Device loss and restore of both back ends.
#include "graphics/dd.h"
#include "graphics/dd_internal.h"
#include "graphics/font.h"
#include "shell/trace.h"
#include "platform/p_window.h"
#include <cstring>

namespace {
// Brings drawing back after the device or its surfaces are lost. DDRestoreSurface serves the
// accelerated back end: it lets go of the device textures, resets the device and rebuilds the
// records of g_TextureList in place. DDRestore serves the software back end and restores surfaces
// one by one, but only once the primary surface is lost. In both, bLost marks a record whose
// pixels have no picture file (name empty or "E") to come back from.
bool HasFile(const SD* s) { return s->szFileName[0] != 0 && strcmp(s->szFileName, "E") != 0; }
}

int DDRestoreSurface() {
    TraceLog("Restore In");
    if (!lpDTCon) {
        TraceLog("DDではDDRestoreSurfaceは未対応");
        return 1;
    }
    for (SD* s : g_TextureList) {
        DT* dt = s->lpDT;
        if (!dt || dt->nMemoryType == DTMEMORYTYPE_SYSTEM) continue;
        // Direct3D refuses a reset while default-pool resources are held; system memory textures
        // survive it and stay. Nulling the pointers lets a later attempt skip what is already
        // released.
        if (dt->lpTexture) PTex_Release(dt->lpTexture);
        if (dt->lpSurface) PTex_Release(dt->lpSurface);
        dt->lpTexture = dt->lpSurface = nullptr;
    }
    for (size_t i = 0; i < g_FontList.size(); ++i) {
        TraceLogF("Font i = %d", (int)i);
        g_FontList[i]->OnLostDevice();
    }
    if (g_BackBuffer.lpDT && g_BackBuffer.lpDT->lpSurface) {
        PTex_Release(g_BackBuffer.lpDT->lpSurface);
        g_BackBuffer.lpDT->lpSurface = nullptr;
    }
    TraceLog("a-");
    if (PDev_TestCooperativeLevel() != PERR_DEVICENOTRESET) {
        TraceLog("復旧失敗…リセット可能な状態ではありません…");
        return 0;
    }
    TraceLog("a");
    if (PDev_Reset(&lpDTCon->d3dpp) != 0) return 0;
    // A reset ends an open scene and drops the render states, so both are set up afresh.
    lpDTCon->bInScene = 0;
    DDSetRenderStates();
    if (g_BackBuffer.lpDT) PDev_GetBackBuffer(&g_BackBuffer.lpDT->lpSurface);
    for (Font* f : g_FontList) f->OnResetDevice();
    for (size_t i = 0; i < g_TextureList.size(); ++i) {
        SD* s = g_TextureList[i];
        TraceLogF("i = %d lpSD->szSurfaceType = %s lpSD->szFileName = %s Size = (%d,%d)", (int)i, s->szSurfaceType,
                  s->szFileName, s->nWidth, s->nHeight);
        DT* dt = s->lpDT;
        if (!dt) continue;
        if (HasFile(s)) {
            char file[260];
            snprintf(file, sizeof file, "%s", s->szFileName);
            // With restore = 1 the record keeps its id and vertex buffer and is not added again to
            // the list being walked.
            if (DDCreateSurfaceFromFile(s, file, dt->bTransmit, g_nDDBpp, s->nMemoryType, dt->nMemoryType,
                                        s->lpAlias != nullptr, 0, s->nMirrorWidth, s->nMirrorHeight, 1) != 0)
                TraceLog("Err");
        } else {
            if (!DDCreateSurface(s, s->nWidth, s->nHeight, dt->bTransmit, s->nMemoryType, dt->nMemoryType,
                                 s->lpAlias != nullptr, 1))
                TraceLog("Err");
            s->bLost = 1;
        }
    }
    for (Font* f : g_FontList) f->Refresh();
    if (!g_bDDWindow) PWin_Show(g_hDDWnd, 1);
    TraceLog("Restore Out");
    return 1;
}

bool DDRestore() {
    if (lpDTCon) {
        TraceLog("D3DではDDRestoreは未対応");
        return true;
    }
    if (!g_PrimarySD.lpDDSurf || !PSurf_IsLost(g_PrimarySD.lpDDSurf->lpDDSurface)) return true;
    PSurf_Restore(g_PrimarySD.lpDDSurf->lpDDSurface);
    if (g_BackBuffer.lpDDSurf && PSurf_IsLost(g_BackBuffer.lpDDSurf->lpDDSurface))
        PSurf_Restore(g_BackBuffer.lpDDSurf->lpDDSurface);
    for (int i = 0; i < g_nBitmapCount && g_lpSDList; ++i) {
        SD* s = &g_lpSDList[i];
        if (!s->lpDDSurf || !s->lpDDSurf->lpDDSurface || !PSurf_IsLost(s->lpDDSurf->lpDDSurface)) continue;
        PSurf_Restore(s->lpDDSurf->lpDDSurface);
        // Only video memory surfaces are refilled or marked here; system memory ones are just
        // restored.
        if (s->nMemoryType == DDMEMORYTYPE_VIDEO) {
            if (HasFile(s)) DDReloadSurface(s, g_nDDBpp);
            else s->bLost = 1;
        }
    }
    if (g_nDDBpp == 8) DDSetPaletteEntries(0, 256);
    for (Font* f : g_FontList) f->Refresh();
    return true;
}
