// Clock, sleep and performance counter. Stand-in for the multimedia timer and the kernel's counters.
#pragma once
#include <cstddef>
#include <cstdint>

// Milliseconds since the process started (wraps after 49 days like the original clock).
uint32_t PSys_TimeMs(void);
// Sleeps at least ms milliseconds; under the virtual clock it advances the clock instead.
void PSys_Sleep(uint32_t ms);
// Sleeps until the performance counter reads target (microseconds); at once when it has passed.
void PSys_SleepUntilMicros(uint64_t target);
// High-resolution counter and its ticks per second.
uint64_t PSys_PerfCounter(void);
uint64_t PSys_PerfFrequency(void);
// Timer resolution requests: accepted and counted, Linux sleeps are already fine-grained.
void PSys_BeginPeriod(uint32_t ms);
void PSys_EndPeriod(uint32_t ms);

// The large page of the address space: memory for big arrays of objects, aligned to it and
// marked for it (where the system lets a process ask), so that walks over many objects miss
// fewer address translations. PSys_AllocLarge gives null when there is no memory.
enum { PSYS_LARGE_PAGE = 2 << 20 };
void* PSys_AllocLarge(size_t bytes);
void PSys_FreeLarge(void* p);
