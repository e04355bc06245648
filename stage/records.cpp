// The editor configuration, the play record and the series record files.
#include "stage/records.h"
#include "stage/file_io.h"
#include "stage/stage.h"
#include "platform/p_file.h"
#include "shell/paths.h"
#include <cstdio>
#include <cstring>

// Loads and saves small fixed-size records as raw memory images, with globals for the ones in use.
// Reads pass from a path wrapper through a stream reader to one shared routine, after which text
// is terminated and counts are clamped. Writes share one routine and succeed only if the commit
// does. The series score file name comes from the base that MakeSeriesRecordPath leaves in the
// state, so that call goes first.
PlayRecord g_PlayRecord;
EditConfig g_EditConfig;
FileState g_FileState;

// Reads the version text and one record of size bytes; 1 only when the whole record is there.
static int ReadVersionedStream(FILE* fp, void* record, size_t size, bool versioned) {
    char version[4] = {};
    // Reading into this buffer first means a short file changes neither the caller's record nor
    // g_szFileVersion. PlayRecord is the largest record read here, and a larger size is refused.
    uint8_t buffer[sizeof(PlayRecord)];
    bool ok = (!versioned || fread(version, 1, 4, fp) == 4) && size <= sizeof buffer && fread(buffer, 1, size, fp) == size;
    if (!ok) return 0;
    if (versioned) {
        version[3] = '\0';
        memcpy(g_szFileVersion, version, 4);
    }
    memcpy(record, buffer, size);
    return 1;
}

// Opens path and reads it with one of the stream readers.
template <typename Record>
static int ReadRecordFile(const char* path, Record* record, int (*read)(FILE*, Record*)) {
    FILE* fp = PFile_Open(path, "rb");
    if (!fp) return 0;
    int ok = read(fp, record);
    fclose(fp);
    return ok;
}

static int WriteVersionedRecord(const char* path, const void* record, size_t size, bool versioned) {
    SafeFileWriter file(path);
    StageOutput* out = file.Stream();
    if (!out) return 0;
    if (versioned) out->Write(g_szCurrentVersion, 4);
    out->Write(record, size);
    return file.Commit();
}

int ReadEditConfigStream(FILE* fp, EditConfig* config) {
    if (!ReadVersionedStream(fp, config, sizeof *config, true)) return 0;
    // The bytes come straight from the file, which may fill all 260 without a NUL.
    config->m_szDefaultPalette[sizeof config->m_szDefaultPalette - 1] = '\0';
    return 1;
}

int ReadEditConfig(EditConfig* config, const char* path) { return ReadRecordFile(path, config, ReadEditConfigStream); }

int WriteEditConfig(const EditConfig* config, const char* path) {
    if (WriteVersionedRecord(path, config, sizeof *config, true)) return 1;
    StageErrMesBoxF("「%s」の書き込みに失敗しました！", path);
    return 0;
}

int ClampRecordCount(int count) { return count < 0 ? 0 : count > RECORD_SLOTS ? RECORD_SLOTS : count; }

int ReadPlayRecordStream(FILE* fp, PlayRecord* record) {
    if (!ReadVersionedStream(fp, record, sizeof *record, true)) return 0;
    record->m_nWorldOpen = ClampRecordCount(record->m_nWorldOpen);
    record->m_nStageOpen = ClampRecordCount(record->m_nStageOpen);
    return 1;
}

int ReadPlayRecord(PlayRecord* record) { return ReadRecordFile(PLAY_RECORD_FILE, record, ReadPlayRecordStream); }

int WritePlayRecord(const PlayRecord* record) {
    return WriteVersionedRecord(PLAY_RECORD_FILE, record, sizeof *record, true);
}

// The last dot decides: "a.b.stg" with "erc" gives "a.b.erc". An empty ext keeps the dot, a null
// ext removes it too. The buffers must not overlap, and size must be at least 1.
int ChangeStageExtension(char* out, int size, const char* in, const char* ext) {
    snprintf(out, (size_t)size, "%s", in);
    char* dot = strrchr(out, '.');
    if (!dot) return 0;
    snprintf(dot + 1, (size_t)(size - (dot + 1 - out)), "%s", ext ? ext : "");
    if (!ext) *dot = '\0';
    return 1;
}

// "dir\set-12.stg" is cut at its hyphen and becomes "dir\set." with m_bSeries 1; "set-2.stg" loses
// only its extension, giving "set-2." with m_bSeries 0.
void MakeSeriesRecordPath(FileState* state) {
    char* path = state->m_szSeriesFile;
    path[sizeof state->m_szSeriesFile - 1] = '\0';
    state->m_bSeries = 0;
    // Only the file name counts: a folder named "set-1" starts no series. The name starts after
    // the last "\" of its own, walked by character (0x5C is also a trail byte).
    char* name = path;
    for (char* p = path; *p; ++p) {
        // Testing p[1] keeps a lead byte at the very end from stepping over the NUL.
        if (IsSjisLead((unsigned char)*p) && p[1]) ++p;
        else if (*p == '\\') name = p + 1;
    }
    size_t len = strlen(path);
    size_t cut = len;
    // Scanning backwards makes the last "-1" win, and p > name keeps p[-1] inside the file name.
    for (char* p = path + len - (len ? 1 : 0); p > name; --p)
        if (p[-1] == '-' && p[0] == '1') {
            cut = (size_t)(p - 1 - path);
            state->m_bSeries = 1;
            break;
        }
    if (!state->m_bSeries) {
        // Searching from name ignores dots in folder names; without a dot the cut stays at the
        // end.
        char* dot = strrchr(name, '.');
        if (dot) cut = (size_t)(dot - path);
    }
    // A cut of at most 258 leaves the last two bytes for the dot and the NUL.
    if (cut > sizeof state->m_szSeriesFile - 2) cut = sizeof state->m_szSeriesFile - 2;
    path[cut] = '.';
    path[cut + 1] = '\0';
}

static void SeriesFileName(const FileState* state, char* out, int size) {
    char base[sizeof state->m_szSeriesFile];
    memcpy(base, state->m_szSeriesFile, sizeof base);
    base[sizeof base - 1] = '\0';
    // A base "set." becomes "set.erc"; the fallback serves a base without any dot.
    if (!ChangeStageExtension(out, size, base, "erc")) snprintf(out, (size_t)size, "%s.erc", base);
}

int ReadSeriesRecordStream(FILE* fp, FileState* state) {
    int32_t best;
    // This file holds the bare score without version text, so g_szFileVersion stays as it was.
    if (!ReadVersionedStream(fp, &best, sizeof best, false)) return 0;
    state->m_nSeriesBest = best;
    return 1;
}

int ReadSeriesRecord(FileState* state) {
    // A full base of 259 characters plus ".erc" and the NUL needs 264 bytes, within these 268.
    char path[sizeof state->m_szSeriesFile + 8];
    SeriesFileName(state, path, sizeof path);
    return ReadRecordFile(path, state, ReadSeriesRecordStream);
}

int WriteSeriesRecord(const FileState* state) {
    char path[sizeof state->m_szSeriesFile + 8];
    SeriesFileName(state, path, sizeof path);
    return WriteVersionedRecord(path, &state->m_nSeriesBest, sizeof state->m_nSeriesBest, false);
}
