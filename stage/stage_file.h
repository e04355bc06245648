// Stage, replay and palette files of the current format, with their writers and readers.
#pragma once
#include "stage/file_io.h"
#include "stage/stage.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

struct Replay;

// Sizes v to count elements, every one zero (plain records only); growing past its storage
// does not copy the old elements first. False when memory runs out.
template <class T>
bool ResizeZeroed(std::vector<T>& v, size_t count) {
    try {
        if (count > v.capacity()) std::vector<T>().swap(v);
        const size_t held = std::min(v.size(), count);   // the elements a resize leaves as they are
        v.resize(count);
        if (held) memset((void*)v.data(), 0, held * sizeof(T));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Writes a stage file, or a replay file when replay is given; 1 on success. A file that cannot
// be written shows an error box, returns 0 and leaves any old file in place.
int WriteStageFile(const StageHeader* header, const StageCells& grid, const StageCells& palette,
                   const PenNames blockNames, const PenNames characterNames, const PenNames itemNames,
                   const Replay* replay, const char* path);
// Reads a stage or replay file (an older-format extension is imported); 1 on success. Only a
// regular file is read. A file that cannot be opened or whose header is refused leaves every
// record as it was; once the header is accepted the file is read into the records' storage,
// and a file that ends early reads with the counts and records it could not hold as zero.
// Running out of memory shows the box, posts WM_CLOSE and leaves both grids empty. With the
// editor flag the undo grid is sized like the stage grid and zeroed, otherwise emptied. The
// replay's cursor is left alone.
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

// Longest message text kept from a file, NUL included.
constexpr int MESSAGE_LIMIT = 2048;
// Most input words a replay is given when its count runs past the end of its file: an hour of
// the fastest stage (120 frames of 10 logic steps a second).
constexpr int32_t REPLAY_WORD_LIMIT = 120 * 10 * 3600;
// The message text of an item's file form, length bytes at the stream: no text for a length of
// 0 or below or one past the end of the file; a longer text than MESSAGE_LIMIT is cut on a
// character boundary. The text's buffer is allocated with the length kept. 0 when memory runs out.
int ReadItemMessageText(ItemRecord* item, int32_t length, StageInput& in);
// The input words at the end of a replay file: the count, the words the file holds and zero
// words for the rest of the count, up to REPLAY_WORD_LIMIT words. 0 when memory runs out.
int ReadReplayWords(std::vector<int32_t>& words, StageInput& in);
// 1 when the extension of path begins with "stg3_" or "rpl3_".
int IsLegacyStagePath(const char* path);
// Width shift of a stage width 32..512, -1 for any other width.
int StageWidthShift(int width);
