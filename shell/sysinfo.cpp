// Short system section; the full probes come with the report's system part.
#include "shell/sysinfo.h"
#include "shell/trace.h"
#include "graphics/dd.h"

int WriteSystemInfo(void) { return WriteReport("OS : %s", "Linux"); }

int WriteDisplayInfo(int) {
    WriteReport("%s", g_bDDWindow ? "Mode : Window" : "Mode : Fullscreen");
    return WriteReport("Bpp : %d", g_nDDBpp);
}

bool IsOSVersion(int major, int) { return major <= 6; }
unsigned GetRemainMemory(void) { return 0; }
