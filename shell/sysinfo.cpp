/*
 * Gathers facts about the system, processor, memory and disk through the PSysInfo layer and writes
 * them to the report. WriteSystemInfo runs the probes in turn and sends their results through
 * WriteReport, so CreateReport has to come first. WriteDisplayInfo adds the display mode and
 * depth, then hands over to a callback if one is installed. Version tests get a fixed answer from
 * GetOSName, while the report text carries what the system says of itself.
 */
#include "shell/sysinfo.h"
#include "shell/trace.h"
#include "graphics/dd.h"
#include "platform/p_file.h"
#include "platform/p_sysinfo.h"
#include "platform/p_test.h"
#include <cstdio>
#include <cstring>

DisplayBackEndWriter g_lpWriteDisplayBackEnd = nullptr;

namespace {
// The version this platform answers the program's version tests with: a system of the
// newest family the program knows, so every choice made for recent systems applies.
constexpr int kCompatMajor = 10, kCompatMinor = 0;
// A double, so that dividing the integer byte counts by it keeps the fraction.
constexpr double kMB = 1048576.0;

void Copy(char* out, size_t size, const char* in) { snprintf(out, size, "%s", in); }
}

// The version numbers are set before the test for a null text, which lets IsOSVersion ask for them
// alone. A non-null text must have room for OSNAME_SIZE bytes, as no size is passed.
void GetOSName(char* text, int* major, int* minor) {
    if (major) *major = kCompatMajor;
    if (minor) *minor = kCompatMinor;
    if (!text) return;
    char name[200], detail[200];
    int kMajor = 0, kMinor = 0, kPatch = 0;
    PSysInfo_OS(name, sizeof name, detail, sizeof detail, &kMajor, &kMinor, &kPatch);
    // The system's texts are UTF-8; the report is Shift-JIS like every text of the program.
    char sjisName[200], sjisDetail[200];
    PText_Utf8ToSjisShown(name, sjisName, sizeof sjisName);
    PText_Utf8ToSjisShown(detail, sjisDetail, sizeof sjisDetail);
    snprintf(text, OSNAME_SIZE, "%s %s PID %d Build %d", sjisName, sjisDetail, 2, kPatch);
}

// Compares with the fixed 10.0: (6, 0) passes on the major number alone, (10, 1) fails because the
// minor 0 is below 1.
bool IsOSVersion(int major, int minor) {
    int m = 0, n = 0;
    GetOSName(nullptr, &m, &n);
    return m > major || (m == major && n >= minor);
}

int GetDDIVersion(void) { return IsOSVersion(6, 0) ? 9 : 99999; }

// A failed probe leaves everything but dwLength at zero. The page file fields are not filled and
// stay zero in either case.
void GetMemoryStatus(MemoryStatus* st) {
    memset(st, 0, sizeof *st);
    st->dwLength = sizeof *st;
    PMemoryStatus p;
    if (!PSysInfo_Memory(&p)) return;
    st->dwMemoryLoad = p.dwMemoryLoad;
    st->dwTotalPhys = p.qwTotalPhys;
    st->dwAvailPhys = p.qwAvailPhys;
    st->dwTotalVirtual = p.qwTotalVirtual;
    st->dwAvailVirtual = p.qwAvailVirtual;
}

unsigned GetRemainMemory(void) {
    MemoryStatus st;
    GetMemoryStatus(&st);
    // Clamped rather than cast: 6 GB free would otherwise wrap to 2 GB in 32 bits.
    return st.dwAvailPhys > 0xFFFFFFFFu ? 0xFFFFFFFFu : (unsigned)st.dwAvailPhys;
}

double GetCPUClock(void) {
    // A second of busy waiting by design; the tests' switch shortens it to a few milliseconds.
    const uint32_t wait = PTest_QuickProbes() ? 5 : 1000;
    // Two reads back to back measure what one counter read costs; that cost is taken off the
    // measured interval below.
    const uint64_t q1 = PSysInfo_RealCounter();
    const uint64_t q2 = PSysInfo_RealCounter();
    const uint64_t t1 = PSysInfo_TimeStamp();
    const uint32_t start = PSysInfo_RealTickMs();
    // The unsigned difference stays right when the millisecond counter wraps during the wait.
    while (PSysInfo_RealTickMs() - start < wait) {
    }
    const uint64_t q3 = PSysInfo_RealCounter();
    const uint64_t t2 = PSysInfo_TimeStamp();
    // With a 10 MHz counter, q3 - q2 = 10000050 and q2 - q1 = 50 give exactly 1 second, so the
    // time stamp difference is then the clock in Hz.
    const double seconds = ((double)(q3 - q2) - (double)(q2 - q1)) / (double)PSysInfo_RealFrequency();
    if (seconds <= 0) return 0;
    return (double)(t2 - t1) / seconds;
}

// Blocks its caller for about a second, because it ends with GetCPUClock. Fields the processor
// does not report stay zero or empty.
void GetCPUInfo(CPUInfo* info) {
    memset(info, 0, sizeof *info);
    uint32_t r[4];
    if (PSysInfo_Cpuid(0, r) && r[0] > 0) {
        char vendor[13];
        // CPUID leaf 0 spreads the vendor text over EBX, EDX and ECX in that order, hence r[1],
        // r[3], r[2].
        memcpy(vendor, &r[1], 4);
        memcpy(vendor + 4, &r[3], 4);
        memcpy(vendor + 8, &r[2], 4);
        vendor[12] = 0;
        Copy(info->vendor, sizeof info->vendor, vendor);
        if (PSysInfo_Cpuid(1, r)) {
            info->bMMX = (r[3] >> 23) & 1;
            info->bSSE = (r[3] >> 25) & 1;
            info->bSSE2 = (r[3] >> 26) & 1;
        }
        uint32_t ext[4];
        // Extended leaves have their own upper limit, returned in ext[0], which is checked before
        // a higher leaf is asked for.
        if (PSysInfo_Cpuid(0x80000000u, ext)) {
            if (ext[0] >= 0x80000001u && PSysInfo_Cpuid(0x80000001u, r)) {
                info->b3DNow = (r[3] >> 31) & 1;
                info->b3DNowExt = (r[3] >> 30) & 1;
            }
            if (ext[0] >= 0x80000004u) {
                char brand[49];
                // Three leaves of 16 bytes each fill brand[0] to brand[47]; the terminator goes
                // into the 49th byte.
                for (uint32_t i = 0; i < 3; ++i) {
                    PSysInfo_Cpuid(0x80000002u + i, r);
                    memcpy(brand + 16 * i, r, 16);
                }
                brand[48] = 0;
                Copy(info->brand, sizeof info->brand, brand);
            }
        }
    }
    info->clock = GetCPUClock();
}

// Returns 0 when the probe fails, the same as for a full disk.
int GetDiskFree(const char* root) {
    uint64_t bytes = 0;
    if (!PSysInfo_DiskFree(root, &bytes)) return 0;
    return bytes > 2147483647u ? 2147483647 : (int)bytes;
}

int WriteSystemInfo(void) {
    char os[OSNAME_SIZE];
    GetOSName(os, nullptr, nullptr);
    // The first line doubles as the test for a usable report, so a failure returns before the slow
    // clock measurement.
    if (!WriteReport("OS : %s", os)) return 0;
    CPUInfo cpu;
    GetCPUInfo(&cpu);
    const double mhz = cpu.clock * 0.000001;
    // Converting a double outside the int range is undefined, so such a value, or a failed
    // measurement, prints as 0.
    WriteReport("CPU : %s %s %d", cpu.vendor, cpu.brand, mhz > 0 && mhz < 2147483647.0 ? (int)mhz : 0);
    MemoryStatus mem;
    GetMemoryStatus(&mem);
    WriteReport("Mem Total : %.3fMB", mem.dwTotalPhys / kMB);
    WriteReport("Mem Free : %3.fMB", mem.dwAvailPhys / kMB);
    WriteReport("Vir Total : %.3fMB", mem.dwTotalVirtual / kMB);
    WriteReport("Vir Free : %3.fMB", mem.dwAvailVirtual / kMB);
    WriteReport("HD Free : %3.fMB", GetDiskFree(nullptr) / kMB);
    return 1;
}

int WriteDisplayInfo(int withGrid) {
    if (!WriteReport("%s", g_bDDWindow ? "Mode : Window" : "Mode : Fullscreen")) return 0;
    WriteReport("Bpp : %d", g_nDDBpp);
    if (g_lpWriteDisplayBackEnd) g_lpWriteDisplayBackEnd(withGrid);
    return 1;
}
