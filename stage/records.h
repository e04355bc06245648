// The small record files: the editor configuration, the play record of the built-in modes, the
// best score of a user stage series, and the names of the files in use.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int RECORD_SLOTS = 100;

struct PlayRecord {
    int32_t m_nWorldBest[RECORD_SLOTS];
    int32_t m_nStageBest[RECORD_SLOTS];
    int32_t m_nWorldOpen;
    int32_t m_nStageOpen;
    int32_t m_bWorldClear[RECORD_SLOTS];
    int32_t m_bStageClear[RECORD_SLOTS];
};
static_assert(sizeof(PlayRecord) == 1608);
static_assert(__builtin_offsetof(PlayRecord, m_nWorldOpen) == 800 && __builtin_offsetof(PlayRecord, m_bWorldClear) == 808);
static_assert(__builtin_offsetof(PlayRecord, m_bStageClear) == 1208);

struct EditConfig {
    char m_szDefaultPalette[260];
    uint8_t m_Reserved[32];
};
static_assert(sizeof(EditConfig) == 292);

struct FileState {
    char m_szStageFile[260];
    char m_szPaletteFile[260];
    char m_szSeriesFile[260];
    int32_t m_nSeriesBest;
    int32_t m_bSeries;
};

extern PlayRecord g_PlayRecord;
extern EditConfig g_EditConfig;
extern FileState g_FileState;

#define EDIT_CONFIG_FILE "user_data\\EditConfig.edt3k"
#define PLAY_RECORD_FILE "user_data\\Record.rec"
#define DEFAULT_PALETTE_FILE "user_data\\plt3\\default.plt3k"

// 1 when read; 0 when the file is missing or short (the record keeps its values).
int ReadEditConfig(EditConfig* config, const char* path);
// 1 when written; a failure shows an error box and keeps the old file.
int WriteEditConfig(const EditConfig* config, const char* path);
// "user_data\Record.rec". Reading keeps the open counts within 0..100.
int ReadPlayRecord(PlayRecord* record);
// Skipped silently (0) when the file cannot be written.
int WritePlayRecord(const PlayRecord* record);

// Turns m_szSeriesFile into the series base (ending in ".") and sets m_bSeries when the file
// name has a hyphen followed by "1".
void MakeSeriesRecordPath(FileState* state);
// The series best score beside the base ("erc"); reading a missing file returns 0 and keeps
// m_nSeriesBest, a file that cannot be written is skipped (0).
int ReadSeriesRecord(FileState* state);
int WriteSeriesRecord(const FileState* state);
// The readers above on a stream open at the file's start (the caller closes it).
int ReadEditConfigStream(FILE* fp, EditConfig* config);
int ReadPlayRecordStream(FILE* fp, PlayRecord* record);
int ReadSeriesRecordStream(FILE* fp, FileState* state);
// Play record open counts as indexes into its arrays: within 0..100.
int ClampRecordCount(int count);
// out := in with its extension (after the last ".") replaced by ext, bounded by size; 0 with a
// plain copy when in has no ".".
int ChangeStageExtension(char* out, int size, const char* in, const char* ext);
