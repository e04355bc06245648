/*
 * Answers questions about the machine by asking the kernel, /proc and the processor anew on each
 * call; nothing is cached and no state is shared, so the calls may come in any order. Probes with
 * outputs clear them before the first step that can fail, so a 0 return leaves zeros and empty
 * texts behind. Small helpers read the text files and fill the caller's buffers.
 */
#include "platform/p_sysinfo.h"
#include "platform/p_file.h"
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace {
// Cuts s to size - 1 characters and terminates it; a null or zero-sized buffer is skipped, which
// makes the text outputs optional.
void Put(char* out, size_t size, const std::string& s) {
    if (!out || size == 0) return;
    snprintf(out, size, "%s", s.c_str());
}

// PRETTY_NAME of /etc/os-release, without its quotes.
std::string Distribution() {
    FILE* fp = fopen("/etc/os-release", "r");
    if (!fp) return {};
    char line[512];
    std::string out;
    while (fgets(line, sizeof line, fp)) {
        if (strncmp(line, "PRETTY_NAME=", 12) != 0) continue;
        // 12 is the length of the key with its "=". From PRETTY_NAME="Some Linux 1" the newline
        // and closing quote go first, then the opening quote, leaving Some Linux 1.
        out = line + 12;
        while (!out.empty() && (out.back() == '\n' || out.back() == '"')) out.pop_back();
        if (!out.empty() && out.front() == '"') out.erase(0, 1);
        break;
    }
    fclose(fp);
    return out;
}

// A "Name:   value kB" line of a /proc file in bytes; 0 when missing.
uint64_t ProcKb(const char* file, const char* key) {
    FILE* fp = fopen(file, "r");
    if (!fp) return 0;
    char line[256];
    uint64_t v = 0;
    size_t n = strlen(key);
    while (fgets(line, sizeof line, fp)) {
        // The colon must follow directly, so a key that is only the start of a longer name does
        // not match. The number's parse skips the padding and stops before "kB": 2048 kB gives
        // 2097152.
        if (strncmp(line, key, n) == 0 && line[n] == ':') {
            v = strtoull(line + n + 1, nullptr, 10) * 1024;
            break;
        }
    }
    fclose(fp);
    return v;
}
}

int PSysInfo_OS(char* name, size_t nameSize, char* detail, size_t detailSize, int* major, int* minor,
                int* patch) {
    Put(name, nameSize, "");
    Put(detail, detailSize, "");
    if (major) *major = 0;
    if (minor) *minor = 0;
    if (patch) *patch = 0;
    struct utsname u;
    if (uname(&u) != 0) return 0;
    Put(name, nameSize, std::string(u.sysname) + " " + u.release);
    std::string dist = Distribution();
    Put(detail, detailSize, dist.empty() ? std::string(u.version) : dist);
    int a = 0, b = 0, c = 0;
    // Parsing stops at the first mismatch: "6.1.0-18-amd64" gives 6, 1, 0, and numbers not reached
    // stay 0.
    sscanf(u.release, "%d.%d.%d", &a, &b, &c);
    if (major) *major = a;
    if (minor) *minor = b;
    if (patch) *patch = c;
    return 1;
}

int PSysInfo_Cpuid(uint32_t leaf, uint32_t regs[4]) {
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
#if defined(__x86_64__) || defined(__i386__)
    // Basic and extended leaves have separate maxima, so the top bit of leaf selects which one to
    // ask for. A leaf past its maximum must be refused here, as the instruction may answer it with
    // another leaf's data.
    unsigned max = __get_cpuid_max(leaf & 0x80000000u, nullptr);
    if (max == 0 || leaf > max) return 0;
    unsigned a, b, c, d;
    __cpuid_count(leaf, 0, a, b, c, d);
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
    return 1;
#else
    (void)leaf;
    return 0;
#endif
}

uint64_t PSysInfo_TimeStamp(void) {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return 0;
#endif
}

uint64_t PSysInfo_RealCounter(void) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widened before multiplying, so the nanoseconds are computed in 64 bits: 2 s and 5 ns give
    // 2000000005.
    return (uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec;
}

uint64_t PSysInfo_RealFrequency(void) { return 1000000000u; }

// Wraps after about 49.7 days; unsigned differences between two readings stay right across one
// wrap.
uint32_t PSysInfo_RealTickMs(void) { return (uint32_t)(PSysInfo_RealCounter() / 1000000u); }

int PSysInfo_Memory(PMemoryStatus* st) {
    if (!st) return 0;
    *st = {};
    struct sysinfo si;
    if (sysinfo(&si) != 0) return 0;
    // The kernel counts memory in blocks of mem_unit bytes; 0 is taken as single bytes.
    const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    st->qwTotalPhys = (uint64_t)si.totalram * unit;
    st->qwAvailPhys = ProcKb("/proc/meminfo", "MemAvailable");
    // Fallback without MemAvailable: free memory plus buffers.
    if (st->qwAvailPhys == 0) st->qwAvailPhys = ((uint64_t)si.freeram + si.bufferram) * unit;
    // Keeps the unsigned subtraction for the load from wrapping. With 8 GiB in total and 6
    // available the load is 25.
    if (st->qwAvailPhys > st->qwTotalPhys) st->qwAvailPhys = st->qwTotalPhys;
    if (st->qwTotalPhys)
        st->dwMemoryLoad = (uint32_t)((st->qwTotalPhys - st->qwAvailPhys) * 100 / st->qwTotalPhys);
    // The address space: the process's limit, else the user half of a 48-bit address space.
    uint64_t space = sizeof(void*) >= 8 ? (1ull << 47) : (1ull << 31);
    struct rlimit rl;
    if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && (uint64_t)rl.rlim_cur < space)
        space = rl.rlim_cur;
    uint64_t used = ProcKb("/proc/self/status", "VmSize");
    st->qwTotalVirtual = space;
    st->qwAvailVirtual = used < space ? space - used : 0;
    return 1;
}

int PSysInfo_DiskFree(const char* sjisPath, uint64_t* bytes) {
    if (bytes) *bytes = 0;
    char native[4096] = ".";
    // A null or empty path skips the conversion and keeps ".".
    if (sjisPath && *sjisPath && PFile_NativePath(sjisPath, native, sizeof native) < 0) return 0;
    struct statvfs sv;
    if (statvfs(native, &sv) != 0) return 0;
    // f_bavail counts fragments, leaving out blocks reserved for the superuser: 1000 of 4096 bytes
    // give 4096000.
    if (bytes) *bytes = (uint64_t)sv.f_bavail * (uint64_t)(sv.f_frsize ? sv.f_frsize : sv.f_bsize);
    return 1;
}
