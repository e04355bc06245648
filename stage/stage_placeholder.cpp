/*
 * Defines the shared cell lists, stage loader and play record, with functions that empty the
 * lists; ReadPlayRecord leaves its argument untouched and returns 0.
 */
#include "stage/loader.h"
#include "stage/records.h"
#include "stage/stage.h"

std::vector<StageCell> g_StageCells;
std::vector<StageCell> g_UndoCells;
std::vector<StageCell> g_PaletteCells;
StageLoader g_StageLoader;
PlayRecord g_PlayRecord;

StageLoader::~StageLoader() { m_Thread.Stop(); }
void FreeItemMessages(std::vector<StageCell>& cells, bool clear) { if (clear) cells.clear(); }
void ReleaseStageGrids() {
    // The swap hands the old storage to a temporary that frees it, where clear() would keep the
    // capacity.
    std::vector<StageCell>().swap(g_StageCells);
    std::vector<StageCell>().swap(g_UndoCells);
}
void ReleasePaletteCells() { std::vector<StageCell>().swap(g_PaletteCells); }
int ReadPlayRecord(PlayRecord*) { return 0; }
