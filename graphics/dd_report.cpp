// The back end's lines of the report's display section.
#include "graphics/dd.h"
#include "shell/trace.h"
#include "platform/p_device.h"
#include "platform/p_file.h"
#include "platform/p_video.h"
#include <cstdio>

namespace {
// Which uses a surface and a texture of the display format take on this device: render
// targets and dynamic textures; the fixed-function uses of the old device are not there.
struct GridLine { const char* su; const char* te; int usage; };
const GridLine kGrid[] = {
    {"AU-SU", "AU-TE", 0}, {"DE-SU", "DE-TE", 0}, {"DM-SU", "DM-TE", 0}, {"DO-SU", "DO-TE", 0},
    {"DY-SU", "DY-TE", PUSAGE_DYNAMIC}, {"NP-SU", "NP-TE", 0}, {"PO-SU", "PO-TE", 0}, {"RT-SU", "RT-TE", 0},
    {"RE-SU", "RE-TE", PUSAGE_RENDERTARGET}, {"SO-SU", "SO-TE", 0}, {"WR-SU", "WR-TE", 0},
};

const char* GridMark(int usage, bool texture) {
    if (usage == PUSAGE_RENDERTARGET) return "○ ";
    if (usage == PUSAGE_DYNAMIC) return texture ? "○ " : "× ";
    return "× ";
}

void WriteDeviceSection(int withGrid) {
    PDevCaps caps;
    PDev_GetCaps(&caps);
    WriteReport("TextureMem : %dMB", 0);
    WriteReport("---デバイス%d", 0);
    char name[256];
    PText_Utf8ToSjis(PVid_RendererName(), name, sizeof name);
    WriteReport("Description : %s", name);
    WriteReport("Driver : %s %d", name, PDev_DriverVersion());
    WriteReport("TextureMaxSize : (%d,%d)", caps.nMaxTextureWidth, caps.nMaxTextureHeight);
    WriteReport("TextureMaxBlend : (%d,%d)", caps.nMaxTextureBlendStages, caps.nMaxSimultaneousTextures);
    if (caps.bFlipOrDiscard) WriteReport("%s", "D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD");
    if (caps.bPow2) WriteReport("%s", "D3DPTEXTURECAPS_POW2");
    if (caps.bSquareOnly) WriteReport("%s", "D3DPTEXTURECAPS_SQUAREONLY");
    if (caps.bDynamicTextures) WriteReport("%s", "D3DCAPS2_DYNAMICTEXTURES");
    if (!withGrid) return;
    for (const GridLine& g : kGrid)
        WriteReport("%s%s%s%s", g.su, GridMark(g.usage, false), g.te, GridMark(g.usage, true));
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
