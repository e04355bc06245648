// The stage loader: stage and replay files read on a worker thread while the UI thread keeps
// the window alive, with a ten-second limit.
#pragma once
#include "stage/stage.h"
#include "shell/worker_thread.h"
#include <atomic>
#include <cstdint>

struct Replay;

typedef int (*StageReadProc)(StageHeader* header, StageCells& grid, StageCells& palette, PenNames blockNames,
                             PenNames characterNames, PenNames itemNames, Replay* replay, const char* path,
                             StageCells& undo, bool editor);

constexpr uint32_t STAGE_LOAD_LIMIT_MS = 10000;

struct StageLoader {
    WorkerThread m_Thread;
    int m_nResult;
    // The ten arguments of the load, owned by the worker while it runs.
    StageHeader* m_lpHeader;
    StageCells* m_lpGrid;
    StageCells* m_lpPalette;
    char (*m_lpBlockNames)[NAME_LENGTH];
    char (*m_lpCharacterNames)[NAME_LENGTH];
    char (*m_lpItemNames)[NAME_LENGTH];
    Replay* m_lpReplay;
    char m_szPath[260];
    StageCells* m_lpUndo;
    bool m_bEditor;
    // Set while the worker runs; cleared just after m_nResult is written.
    std::atomic<int> m_bRunning;
    // 1 when the last load ran into the time limit (the program is then closing).
    int m_bTimedOut;

    // Reads the file on the loader thread; 1 when the read succeeded. The editor flag shows
    // the loading notice first. No load starts while a worker of an earlier load still runs.
    int Load(StageHeader* header, StageCells& grid, StageCells& palette, PenNames blockNames,
             PenNames characterNames, PenNames itemNames, Replay* replay, const char* path, StageCells& undo,
             bool editor);
    ~StageLoader();
};

extern StageLoader g_StageLoader;

void StageLoaderThreadProc(void);
// Loads the newest of name's numbered stage files (current format 999..000, then the older
// format 299..000) into the global stage; 1 when one was loaded.
int LoadStageByBaseName(const char* name);
// The reader the worker runs (tests make it slow); null restores ReadStageFile.
void SetStageLoaderReader(StageReadProc proc);
// Draws the editor's loading notice and presents it.
void ShowStageLoadingNotice(void);
