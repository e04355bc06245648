// System information for the report and the small probes other code asks.
#pragma once
#include <cstdint>

struct CPUInfo {
    char brand[256];
    char vendor[256];
    int bMMX, bSSE, bSSE2, b3DNow, b3DNowExt;
    double clock;   // Hz
};

// The memory status record (sizes in bytes; wide enough for the machines of today).
struct MemoryStatus {
    uint32_t dwLength;
    uint32_t dwMemoryLoad;
    uint64_t dwTotalPhys, dwAvailPhys;
    uint64_t dwTotalPageFile, dwAvailPageFile;
    uint64_t dwTotalVirtual, dwAvailVirtual;
};

// Appends the system section to the report; 0 when the report cannot be opened.
int WriteSystemInfo(void);
// Appends the display section (after DDInit): the mode and depth lines here, the back end's
// lines through g_lpWriteDisplayBackEnd.
int WriteDisplayInfo(int withGrid);
// Set by the graphics layer: writes the back end's lines of the display section (the video
// memory and refresh lines, or the accelerated back end's section with its grid when withGrid).
typedef int (*DisplayBackEndWriter)(int withGrid);
extern DisplayBackEndWriter g_lpWriteDisplayBackEnd;

// The system's name; major and minor are the version the program's version tests go by.
void GetOSName(char* text, int* major, int* minor);
// The size of GetOSName's text buffer.
enum { OSNAME_SIZE = 512 };
bool IsOSVersion(int major, int minor);
// The display driver's interface version: 9 on the systems the program's version tests count as
// 6.0 or later, else 99999 (unknown).
int GetDDIVersion(void);
void GetMemoryStatus(MemoryStatus* status);
// Available physical memory in bytes (0xFFFFFFFF when more).
unsigned GetRemainMemory(void);
void GetCPUInfo(CPUInfo* info);
double GetCPUClock(void);
// Free bytes of the file system holding root (null: the current folder); 2147483647 when more.
int GetDiskFree(const char* root);
