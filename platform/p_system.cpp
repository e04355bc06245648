#include "platform/p_system.h"
#include "platform/p_test.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <sys/mman.h>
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

// Worker threads (PThread_Start) that are running and not sleeping on the clock. Under the
// virtual clock their work takes no time: another thread's sleep waits for them first.
std::mutex s_workerLock;
std::condition_variable s_workersIdle;
int s_busyWorkers = 0;
thread_local bool t_worker = false;
// A worker that blocks on anything but the clock is waited for this long per sleep at most.
constexpr auto kWorkerWaitLimit = std::chrono::seconds(2);

void SetBusy(int delta) {
    std::lock_guard<std::mutex> g(s_workerLock);
    s_busyWorkers += delta;
    if (s_busyWorkers == 0) s_workersIdle.notify_all();
}

// Before a virtual sleep: a worker stops counting as busy, any other thread waits for the
// busy workers.
void EnterVirtualSleep() {
    if (t_worker) {
        SetBusy(-1);
        return;
    }
    std::unique_lock<std::mutex> g(s_workerLock);
    s_workersIdle.wait_for(g, kWorkerWaitLimit, [] { return s_busyWorkers == 0; });
}

void LeaveVirtualSleep() {
    // Let other threads run so a worker makes progress while the clock is stepped.
    std::this_thread::sleep_for(std::chrono::microseconds(20));
    if (t_worker) SetBusy(1);
}
}

void PSys_WorkerStarting(void) { SetBusy(1); }
void PSys_WorkerBegin(void) { t_worker = true; }
void PSys_WorkerEnded(void) {
    t_worker = false;
    SetBusy(-1);
}

uint32_t PSys_TimeMs(void) { return (uint32_t)(NowMicros() / 1000); }

void PSys_Sleep(uint32_t ms) {
    if (s_virtual.load()) {
        EnterVirtualSleep();
        s_virtualUs.fetch_add((uint64_t)ms * 1000);
        LeaveVirtualSleep();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void PSys_SleepUntilMicros(uint64_t target) {
    if (s_virtual.load()) {
        EnterVirtualSleep();
        uint64_t now = s_virtualUs.load();
        while (now < target && !s_virtualUs.compare_exchange_weak(now, target)) {}
        LeaveVirtualSleep();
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

void* PSys_AllocLarge(size_t bytes) {
    const size_t size = (bytes + PSYS_LARGE_PAGE - 1) & ~(size_t)(PSYS_LARGE_PAGE - 1);
    void* p = ::operator new(size, std::align_val_t(PSYS_LARGE_PAGE), std::nothrow);
    // Only advice: without large pages the memory serves as it is.
    if (p) madvise(p, size, MADV_HUGEPAGE);
    return p;
}

void PSys_FreeLarge(void* p) {
    if (p) ::operator delete(p, std::align_val_t(PSYS_LARGE_PAGE));
}
