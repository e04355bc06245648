#include "platform/p_thread.h"
#include "platform/p_window.h"
#include <atomic>
#include <memory>
#include <thread>

extern void PThread_SetMessageId(uint32_t id);   // p_window.cpp: gives the new thread its id
// p_system.cpp: the virtual clock waits for workers that are running.
extern void PSys_WorkerStarting(void);
extern void PSys_WorkerBegin(void);
extern void PSys_WorkerEnded(void);

struct PThread {
    std::thread th;
    std::shared_ptr<std::atomic<int>> done;
};

namespace { std::atomic<uint32_t> s_nextId{1000}; }

PThread* PThread_Start(PThreadProc fn, uint32_t* threadId) {
    auto* t = new (std::nothrow) PThread;
    if (!t) return nullptr;
    t->done = std::make_shared<std::atomic<int>>(0);
    uint32_t id = s_nextId.fetch_add(1);
    // Counted as running from here, so no virtual sleep slips in before the thread starts.
    PSys_WorkerStarting();
    try {
        auto done = t->done;
        t->th = std::thread([fn, done, id] {
            PThread_SetMessageId(id);
            PSys_WorkerBegin();
            fn();
            PSys_WorkerEnded();
            done->store(1);
        });
    } catch (...) {
        PSys_WorkerEnded();
        delete t;
        return nullptr;
    }
    if (threadId) *threadId = id;
    return t;
}

int PThread_IsFinished(PThread* t) { return t && t->done->load(); }

void PThread_Close(PThread* t) {
    if (!t) return;
    if (t->th.joinable()) {
        if (t->done->load()) t->th.join();
        else t->th.detach();
    }
    delete t;
}
