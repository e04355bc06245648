#include "shell/worker_thread.h"
#include "shell/trace.h"
#include "platform/p_system.h"
#include "platform/p_thread.h"
#include "platform/p_window.h"

bool WorkerThread::Start(void (*routine)(void)) {
    uint32_t id = 0;
    PThread* t = PThread_Start(routine, &id);
    if (!t) return false;
    m_hThread = t;
    m_dwThreadId = id;
    return true;
}

// Threads here are never suspended, so resuming always succeeds.
bool WorkerThread::Resume() { return true; }

bool WorkerThread::IsFinished() const { return !m_hThread || PThread_IsFinished(m_hThread); }

void WorkerThread::Stop() {
    if (!m_hThread) return;
    Resume();
    TraceLogF("Exit A");
    PMsg_PostThread(m_dwThreadId, WM_QUIT, 0, 0);
    TraceLogF("Exit B");
    TraceLogF("Exit C");
    // Bounded wait on the real clock: a worker that never ends is let go rather than
    // holding the UI thread for ever.
    uint32_t waited = 0;
    while (!PThread_IsFinished(m_hThread) && waited < WORKER_STOP_LIMIT_MS) {
        PSys_Sleep(1);
        ++waited;
    }
    TraceLogF("Exit D");
    Close();
    TraceLogF("Exit E");
}

void WorkerThread::Close() {
    if (!m_hThread) return;
    PThread_Close(m_hThread);
    m_hThread = nullptr;
}
