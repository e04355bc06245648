#include "platform/p_system.h"
#include "platform/p_test.h"
#include <atomic>
#include <chrono>
#include <thread>

namespace {
const auto s_start = std::chrono::steady_clock::now();
std::atomic<int> s_virtual{0};
std::atomic<uint64_t> s_virtualUs{0};
std::atomic<int> s_periods{0};

uint64_t RealMicros() {
    return (uint64_t)std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now() - s_start).count();
}
uint64_t NowMicros() { return s_virtual.load() ? s_virtualUs.load() : RealMicros(); }
}

uint32_t PSys_TimeMs(void) { return (uint32_t)(NowMicros() / 1000); }

void PSys_Sleep(uint32_t ms) {
    if (s_virtual.load()) {
        s_virtualUs.fetch_add((uint64_t)ms * 1000);
        // Let other threads run so a worker makes progress while the clock is stepped.
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void PSys_SleepUntilMicros(uint64_t target) {
    if (s_virtual.load()) {
        uint64_t now = s_virtualUs.load();
        while (now < target && !s_virtualUs.compare_exchange_weak(now, target)) {}
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        return;
    }
    const uint64_t now = RealMicros();
    if (target > now) std::this_thread::sleep_for(std::chrono::microseconds(target - now));
}

uint64_t PSys_PerfCounter(void) { return NowMicros(); }
uint64_t PSys_PerfFrequency(void) { return 1000000; }
void PSys_BeginPeriod(uint32_t) { s_periods.fetch_add(1); }
void PSys_EndPeriod(uint32_t) { s_periods.fetch_sub(1); }

void PSys_SetVirtualClock(int on) {
    if (on && !s_virtual.load()) s_virtualUs.store(RealMicros());
    s_virtual.store(on ? 1 : 0);
}
int PSys_IsVirtualClock(void) { return s_virtual.load(); }
void PSys_AdvanceClock(uint32_t ms) { s_virtualUs.fetch_add((uint64_t)ms * 1000); }
