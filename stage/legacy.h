// Stage and replay files of the older format, imported into the current model.
#pragma once
#include "stage/stage.h"

struct Replay;

// Reads an older stage or replay file into the current records; 1 on success, 0 with the
// records unchanged when the file cannot be opened or is refused.
int ImportLegacyStageFile(StageHeader* header, StageCells& grid, StageCells& palette, PenNames blockNames,
                          PenNames characterNames, PenNames itemNames, Replay* replay, const char* path,
                          StageCells& undo, bool editor);
