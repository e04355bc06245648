// The back end's lines of the report's display section.
#include "graphics/dd.h"
#include "shell/trace.h"
#include "platform/p_device.h"
#include "platform/p_file.h"
#include "platform/p_video.h"
#include <cstdio>

namespace {
// The eleven usages of the format grid. The device cannot be asked about them, so each entry
// is written as a check that failed for another reason.
const char* const kGridLabels[11][2] = {
    {"AU-SU", "AU-TE"}, {"DE-SU", "DE-TE"}, {"DM-SU", "DM-TE"}, {"DO-SU", "DO-TE"}, {"DY-SU", "DY-TE"},
    {"NP-SU", "NP-TE"}, {"PO-SU", "PO-TE"}, {"RT-SU", "RT-TE"}, {"RE-SU", "RE-TE"}, {"SO-SU", "SO-TE"},
    {"WR-SU", "WR-TE"},
};

void WriteDeviceSection(int withGrid) {
    PDevCaps caps;
    PDev_GetCaps(&caps);
    WriteReport("TextureMem : %dMB", 0);   // the renderer tells no texture memory
    WriteReport("---デバイス%d", 0);
    char name[256];
    PText_Utf8ToSjis(PVid_RendererName(), name, sizeof name);
    WriteReport("Description : %s", name);
    WriteReport("Driver : %s %d", name, 0);   // nor a driver version
    WriteReport("TextureMaxSize : (%d,%d)", caps.nMaxTextureWidth, caps.nMaxTextureHeight);
    WriteReport("TextureMaxBlend : (%d,%d)", caps.nMaxTextureBlendStages, caps.nMaxSimultaneousTextures);
    if (caps.bFlipOrDiscard) WriteReport("%s", "D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD");
    if (caps.bPow2) WriteReport("%s", "D3DPTEXTURECAPS_POW2");
    if (caps.bSquareOnly) WriteReport("%s", "D3DPTEXTURECAPS_SQUAREONLY");
    if (caps.bDynamicTextures) WriteReport("%s", "D3DCAPS2_DYNAMICTEXTURES");
    if (!withGrid) return;
    for (const auto& line : kGridLabels) WriteReport("%s%s%s%s", line[0], "－ ", line[1], "－ ");
}
}

int DDWriteDisplayReport(int withGrid) {
    if (lpDDCon) {
        uint32_t total = 0, free = 0;
        DDGetAvailableVidMem(&total, &free);
        WriteReport("VRAM Total : %.3fMB", total / 1048576.0);
        WriteReport("VRAM Free : %.3fMB", free / 1048576.0);
        WriteReport("RR : %u", DDGetMonitorFrequency());
    } else if (lpDTCon) {
        WriteDeviceSection(withGrid);
    }
    return 1;
}
