// The stage in memory. (Least version; the stage model replaces it.)
#pragma once
#include <vector>

struct StageCell { char bytes[808]; };

extern std::vector<StageCell> g_StageCells;
extern std::vector<StageCell> g_UndoCells;
extern std::vector<StageCell> g_PaletteCells;

void FreeItemMessages(std::vector<StageCell>& cells, bool clear);
void ReleaseStageGrids();
void ReleasePaletteCells();
