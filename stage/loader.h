// The stage loader: stage and replay files read on a worker thread while the UI thread keeps
// the window alive, with a ten-second limit.
#pragma once
#include "stage/stage.h"
#include "shell/worker_thread.h"
#include <cstdint>

struct Replay;

typedef int (*StageReadProc)(StageHeader* header, StageCells& grid, StageCells& palette, PenNames blockNames,
                             PenNames characterNames, PenNames itemNames, Replay* replay, const char* path,
                             StageCells& undo, bool editor);

constexpr uint32_t STAGE_LOAD_LIMIT_MS = 10000;

struct StageLoadJob;

struct StageLoader {
    WorkerThread m_Thread;
    int m_nResult;
    // The ten arguments of the load. Their records are handed to the worker's own job for the
    // read and come back when the worker has ended.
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
    // The records the worker reads into; kept by the worker until it ends, also when the wait
    // lets it go, so nothing it writes is freed under it.
    StageLoadJob* m_lpJob;
    // 1 when the last load ran into the time limit (the program is then closing).
    int m_bTimedOut;
    // 1 when the last load ended in a way that closes the program (the time limit, no memory).
    int m_bClosing;

    // Reads the file on the loader thread; 1 when the read succeeded. Only a regular file is
    // handed to the worker. The editor flag shows the loading notice first. No load starts
    // while a worker of an earlier load still runs.
    int Load(StageHeader* header, StageCells& grid, StageCells& palette, PenNames blockNames,
             PenNames characterNames, PenNames itemNames, Replay* replay, const char* path, StageCells& undo,
             bool editor);
    // 1 while the worker of the last load has not ended.
    int IsBusy() const;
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
