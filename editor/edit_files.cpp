// The editor's file operations: the stage's music, saving and loading the stage, saving and
// loading palettes and choosing the default palette. Every file dialog runs in dialog mode.
#include "editor/editor_scene.h"
#include "graphics/dd.h"
#include "shell/app.h"
#include "shell/input.h"
#include "shell/paths.h"
#include "shell/trace.h"
#include "sound/ds.h"
#include "stage/loader.h"
#include "stage/records.h"
#include "stage/stage_file.h"
#include <cstdio>
#include <cstring>

namespace {

// The current stage file extension: the kind and the version text.
constexpr char kStageExtension[] = "stg3k450";
const char kMusicFilter[] = "MidiFile ( *.mid )\0*.mid\0";
const char kStageSaveFilter[] = "StageFile ( *.stg3k450 )\0*.stg3k450\0";
const char kStageLoadFilter[] = "StageFile ( *.stg3k*;*.stg3_* )\0*.stg3k*;*.stg3_*\0";
const char kPaletteFilter[] = "PaletteFile ( *.plt3k )\0*.plt3k\0";
const char kOpenTitle[] = "読み込むファイルの選択";
const char kSaveTitle[] = "保存先のファイルの選択";

// Dialog mode for the length of one operation, off again on every way out.
struct DialogMode {
    DialogMode() { DDSetDialogMode(1); }
    ~DialogMode() { DDSetDialogMode(0); }
};

// A chosen file as a path relative to the current directory, without a leading ".\" (so a
// file in the folder midi is stored as midi\name); false when it has no relative form or
// does not fit size bytes.
bool RelativeForm(const char* chosen, char* out, size_t size) {
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s", chosen);
    if (!GetRelativePath(path)) return false;
    const char* rel = strncmp(path, ".\\", 2) == 0 ? path + 2 : path;
    if (strlen(rel) + 1 > size) return false;
    memcpy(out, rel, strlen(rel) + 1);
    return true;
}

void Copy(char* out, size_t size, const char* in) { snprintf(out, size, "%s", in); }

// A file the user chose that could not be read: said so, the editor goes on as it was.
void ReadFailed(const char* path) {
    DSPlay(SE_ERROR);
    ErrMesBoxF("「%s」の読み込みに失敗しました！", path);
}

}  // namespace

void EditorScene::ChooseBgmFile() {
    DialogMode mode;
    char file[MAX_PATH] = "";
    if (!OpenFileDialog(g_hWndMain, file, "midi", kOpenTitle, kMusicFilter, "mid")) return;
    char rel[sizeof g_StageHeader.m_szBgm];
    if (RelativeForm(file, rel, sizeof rel)) Copy(g_StageHeader.m_szBgm, sizeof g_StageHeader.m_szBgm, rel);
}

int EditorScene::SaveStage(bool quick) {
    FileState& fs = g_FileState;
    char ext[MAX_PATH];
    GetExtension(ext, fs.m_szStageFile, sizeof ext);
    const bool named = fs.m_szStageFile[0] != '\0';
    // The edited stage with its palette and pen names, without a replay.
    auto write = [](const char* path) {
        return WriteStageFile(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames,
                              g_szItemNames, nullptr, path) != 0;
    };
    if (quick && named && strcmp(ext, kStageExtension) == 0) return write(fs.m_szStageFile) ? 1 : 0;
    // An older file, or a quick save of a file of another version: the same name with the
    // current extension is proposed.
    char file[MAX_PATH] = "";
    if ((strlen(ext) >= 5 && strncmp(ext, "stg3_", 5) == 0) || (quick && named))
        ChangeExtension(file, fs.m_szStageFile, kStageExtension, sizeof file);
    DialogMode mode;
    if (SaveFileDialog(g_hWndMain, file, "user_data\\stg3\\", kSaveTitle, kStageSaveFilter, kStageExtension, true) &&
        write(file))
        Copy(fs.m_szStageFile, sizeof fs.m_szStageFile, file);
    return 0;
}

int EditorScene::LoadStage() {
    char file[MAX_PATH] = "";
    bool loaded;
    {
        DialogMode mode;
        if (!OpenFileDialog(g_hWndMain, file, "user_data\\stg3", kOpenTitle, kStageLoadFilter, "stg3k*;stg3_*"))
            return 1;
        loaded = g_StageLoader.Load(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames,
                                    g_szItemNames, nullptr, file, g_UndoCells, true) != 0;
    }
    if (!loaded) {
        // Past the time limit or out of memory the program is closing; the reader may still
        // hold the stage.
        if (g_StageLoader.m_bClosing) return 0;
        // A reader that gave up half way leaves grids that do not fit the header: a new
        // stage keeps the drawing and the tools safe.
        const size_t cells = (size_t)g_StageHeader.m_nWidth * (size_t)g_StageHeader.m_nHeight;
        if (g_StageCells.size() != cells || g_UndoCells.size() != cells) {
            NewStage(&g_StageHeader, g_StageCells, g_UndoCells);
            m_nViewX = m_nViewY = 0;
            m_nUndoPage = 0;
            RebuildStageBackground();
            RecountSwitchMarks();
        }
        ReadFailed(file);
        return 0;
    }
    Copy(g_FileState.m_szStageFile, sizeof g_FileState.m_szStageFile, file);
    // The grids and the palette are new: nothing points into the old ones, nothing to undo.
    m_nUndoPage = 0;
    m_nSubMode = EDITMODE_PLACE;
    m_lpEditBlock = nullptr;
    m_lpEditCharacter = nullptr;
    m_lpEditItem = nullptr;
    g_PenBuffer.m_nAnchorX = g_PenBuffer.m_nAnchorY = -1;
    RebuildStageBackground();
    CentreViewOnPlayer(&g_Cursor.m_nSavedX, &g_Cursor.m_nSavedY);
    g_Cursor.m_nSavedPosX = (g_Cursor.m_nSavedX + 2) * 16;
    g_Cursor.m_nSavedPosY = (g_Cursor.m_nSavedY + 7) * 16;
    RecountSwitchMarks();
    return 1;
}

int EditorScene::SavePalette() {
    DialogMode mode;
    char file[MAX_PATH] = "";
    if (SaveFileDialog(g_hWndMain, file, "user_data\\plt3", kSaveTitle, kPaletteFilter, "plt3k", false) &&
        WritePaletteFile(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames, file))
        Copy(g_FileState.m_szPaletteFile, sizeof g_FileState.m_szPaletteFile, file);
    return 0;
}

int EditorScene::LoadPalette() {
    char file[MAX_PATH] = "";
    bool loaded;
    {
        DialogMode mode;
        if (!OpenFileDialog(g_hWndMain, file, "user_data\\plt3", kOpenTitle, kPaletteFilter, "plt3k")) return 1;
        loaded = ReadPaletteFile(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames, file) != 0;
    }
    if (!loaded) {
        ReadFailed(file);
        return 1;
    }
    Copy(g_FileState.m_szPaletteFile, sizeof g_FileState.m_szPaletteFile, file);
    // The pens are new records: a pen's panel must not point into the old ones.
    if (m_nSubMode == EDITMODE_PENPARAM) m_nSubMode = EDITMODE_PLACE;
    m_lpEditBlock = nullptr;
    m_lpEditCharacter = nullptr;
    m_lpEditItem = nullptr;
    return 1;
}

int EditorScene::ChooseDefaultPalette() {
    DialogMode mode;
    char file[MAX_PATH] = "";
    if (!OpenFileDialog(g_hWndMain, file, "user_data\\plt3", "デフォルトパレットの選択", kPaletteFilter, "plt3k"))
        return 1;
    EditConfig config = g_EditConfig;
    if (!RelativeForm(file, config.m_szDefaultPalette, sizeof config.m_szDefaultPalette)) return 1;
    // The configuration in memory follows the file: a write that fails keeps the old choice.
    if (WriteEditConfig(&config, EDIT_CONFIG_FILE)) g_EditConfig = config;
    return 1;
}
