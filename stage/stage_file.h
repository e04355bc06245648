// Stage, replay and palette files of the current format, with their writers and readers.
#pragma once
#include "stage/file_io.h"
#include "stage/stage.h"
#include <cstdio>

struct Replay;

// Writes a stage file, or a replay file when replay is given; 1 on success. A file that cannot
// be written shows an error box, returns 0 and leaves any old file in place.
int WriteStageFile(const StageHeader* header, const StageCells& grid, const StageCells& palette,
                   const PenNames blockNames, const PenNames characterNames, const PenNames itemNames,
                   const Replay* replay, const char* path);
// Reads a stage or replay file (an older-format extension is imported); 1 on success. The
// records change only when the whole file was accepted; with the editor flag the undo grid is
// sized like the stage grid and zeroed, otherwise emptied. The replay's cursor is left alone.
int ReadStageFile(StageHeader* header, StageCells& grid, StageCells& palette, PenNames blockNames,
                  PenNames characterNames, PenNames itemNames, Replay* replay, const char* path,
                  StageCells& undo, bool editor);
// The same from an open stream positioned at the version text.
int ReadStageStream(FILE* fp, StageHeader* header, StageCells& grid, StageCells& palette, PenNames blockNames,
                    PenNames characterNames, PenNames itemNames, Replay* replay, StageCells& undo, bool editor);

int WritePaletteFile(const StageCells& palette, const PenNames blockNames, const PenNames characterNames,
                     const PenNames itemNames, const char* path);
int ReadPaletteFile(StageCells& palette, PenNames blockNames, PenNames characterNames, PenNames itemNames,
                    const char* path);
int ReadPaletteStream(FILE* fp, StageCells& palette, PenNames blockNames, PenNames characterNames,
                      PenNames itemNames);

// The palette part and the file forms of one character or item record.
void WritePaletteData(StageOutput& out, const StageCells& palette, const PenNames blockNames,
                      const PenNames characterNames, const PenNames itemNames);
void WriteCharacterRecord(const CharacterRecord* character, StageOutput& out);
void WriteItemRecord(const ItemRecord* item, StageOutput& out);
// Read one record's file form (groups renumbered by g_szFileVersion); 0 when the stream holds
// a record that cannot be accepted.
int ReadCharacterRecord(CharacterRecord* character, StageInput& in);
int ReadItemRecord(ItemRecord* item, StageInput& in);

// Longest message text a file may hold, NUL included.
constexpr int MESSAGE_LIMIT = 2048;
// 1 when the extension of path begins with "stg3_" or "rpl3_".
int IsLegacyStagePath(const char* path);
// Width shift of a stage width 32..512, -1 for any other width.
int StageWidthShift(int width);
