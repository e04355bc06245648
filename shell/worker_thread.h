// The handle of one piece of work running on a thread of its own (the stage loader's).
#pragma once
#include <cstdint>

struct PThread;

struct WorkerThread {
    uint32_t m_dwThreadId;
    PThread* m_hThread;

    bool Start(void (*routine)(void));
    bool Resume();
    void Stop();
    // The owner's own close after its wait has ended.
    void Close();
    bool IsFinished() const;
};

// How long Stop waits for a worker before it lets the thread go (ms).
constexpr uint32_t WORKER_STOP_LIMIT_MS = 30000;
