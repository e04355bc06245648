// Shared set-up of the stage tests: a fresh folder, the default palette and a new stage.
#pragma once
#include "stage/params.h"
#include "stage/stage.h"
#include "stage/stage_file.h"
#include "tests/harness/harness.h"
#include <gtest/gtest.h>
#include <string>

namespace stagetest {

// A fresh current folder with the default palette and a new 32 x 15 stage in the globals.
inline void NewDefaultStage() {
    harness::EnterGameDir(false);
    BuildDefaultPalette(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames);
    NewStage(&g_StageHeader, g_StageCells, g_UndoCells);
}

inline StageCell& Cell(int column, int row) { return CheckedCellAt(g_StageCells, CellIndex(&g_StageHeader, column, row)); }

inline int WriteGlobalStage(const char* path, const Replay* replay = nullptr) {
    return WriteStageFile(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames,
                          g_szItemNames, replay, path);
}

inline int ReadGlobalStage(const char* path, Replay* replay = nullptr, bool editor = false) {
    return ReadStageFile(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames,
                         g_szItemNames, replay, path, g_UndoCells, editor);
}

// Files are named here with "/" (the program's "\" paths map to the same files).
inline std::string Bytes(const std::string& path) { return harness::ReadFile(path); }

}  // namespace stagetest
