// The stage loader thread. (Least version; the loader replaces it.)
#pragma once
#include "shell/worker_thread.h"

struct StageLoader {
    WorkerThread m_Thread;
    ~StageLoader();
};

extern StageLoader g_StageLoader;
