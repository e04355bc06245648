// System probes for the report: the system's name and version, the processor, memory and disk.
// Stand-ins for the version, memory-status, disk-space and processor-identification calls.
#pragma once
#include <cstddef>
#include <cstdint>

// The system's name ("Linux 6.1.0-18-amd64"), a detail text (the distribution, else the kernel
// build) and the kernel's version numbers. Any output may be null. 0 when nothing is known
// (texts empty, numbers 0).
int PSysInfo_OS(char* name, size_t nameSize, char* detail, size_t detailSize, int* major,
                int* minor, int* patch);

// CPUID: 1 with EAX, EBX, ECX, EDX of leaf (subleaf 0) in regs; 0 when the processor has no
// such leaf or no CPUID at all (regs zero). Extended leaves start at 0x80000000.
int PSysInfo_Cpuid(uint32_t leaf, uint32_t regs[4]);
// The time-stamp counter; 0 where the processor has none.
uint64_t PSysInfo_TimeStamp(void);
// A real monotonic counter and its ticks per second (never the tests' virtual clock), and
// real milliseconds: what a busy wait of the probe must read.
uint64_t PSysInfo_RealCounter(void);
uint64_t PSysInfo_RealFrequency(void);
uint32_t PSysInfo_RealTickMs(void);

// Memory in bytes: physical from sysinfo and /proc/meminfo (available = MemAvailable), virtual
// as the process's address space (its limit, and that limit less what the process maps).
// 0 on failure (all zero).
struct PMemoryStatus {
    uint64_t qwTotalPhys, qwAvailPhys;
    uint64_t qwTotalVirtual, qwAvailVirtual;
    uint32_t dwMemoryLoad;   // percent of physical memory in use
};
int PSysInfo_Memory(PMemoryStatus* status);

// Bytes free for this user on the file system holding sjisPath (Shift-JIS, "\"; null: the
// current directory). 0 when it cannot be asked.
int PSysInfo_DiskFree(const char* sjisPath, uint64_t* bytes);
