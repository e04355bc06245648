// Threads. Stand-in for thread creation, resume and the wait on a thread's handle.
#pragma once
#include <cstdint>

struct PThread;
typedef void (*PThreadProc)(void);

// Starts fn at once; returns null when no thread could be made. *threadId gets its message id.
PThread* PThread_Start(PThreadProc fn, uint32_t* threadId);
int PThread_IsFinished(PThread* t);    // 1 when fn has returned
// Releases the handle: joins a finished thread, detaches one that still runs.
void PThread_Close(PThread* t);
