/*
 * Keeps a run's input as a list of words with a cursor, and runs the dialogs that save and load
 * such lists. RecordInput and ReadInput move the same cursor, so a list just recorded must have it
 * set back before it can be read. SaveReplayOnKey picks one of the two global replays, gets a path
 * from ChooseReplaySaveFile and writes the replay together with the stage data. ChooseReplayFile
 * only yields a path and leaves the loading to its caller.
 */
#include "scenes/replay.h"
#include "scenes/scenes.h"
#include "shell/scene_manager.h"
#include "shell/sysinfo.h"
#include "shell/trace.h"
#include "scenes/play_globals.h"
#include "shell/app.h"
#include "shell/paths.h"
#include "graphics/dd.h"
#include "sound/ds.h"
#include "stage/stage.h"
#include "stage/stage_file.h"
#include "platform/p_file.h"
#include "platform/p_input.h"
#include "platform/p_video.h"
#include <cstdio>
#include <cstring>

Replay g_ReplayCurrent;
Replay g_ReplayPrevious;

void Replay::Clear() {
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<int32_t>().swap(m_Input);
    m_nCursor = 0;
}

// Every step that runs is recorded, whatever the measured frame rate: a step missing from the
// record would replay differently.
void Replay::RecordInput(const int32_t* input) {
    if (m_nCursor < 0) m_nCursor = 0;
    // Drops whatever lay beyond the cursor: with 100 words stored and the cursor at 40, the list
    // shrinks to 41.
    m_Input.resize((size_t)m_nCursor + 1);
    m_Input[(size_t)m_nCursor] = *input;
    ++m_nCursor;
}

// Returns 0 when a word was read, and 1 at the end of the list with *input left as it was.
int Replay::ReadInput(int32_t* input) {
    if (m_nCursor < 0 || (size_t)m_nCursor >= m_Input.size()) return 1;
    *input = m_Input[(size_t)m_nCursor];
    ++m_nCursor;
    return 0;
}

void Replay::Slide(const Replay& current) {
    long long need = 0;
    // Only growth counts, at 4 bytes a word: going from 400 words to 1000 needs 2400 bytes.
    if (current.m_Input.size() > m_Input.size()) need = 4LL * (long long)(current.m_Input.size() - m_Input.size());
    if ((long long)GetRemainMemory() < need) {
        DebugMesBoxF("メモリ不足により、リプレイのスライドに失敗！\nGetRemainMemory() = %d nNeed = %d",
                     (int)GetRemainMemory(), (int)need);
        Clear();
        return;
    }
    m_Input = current.m_Input;
    m_nCursor = current.m_nCursor;
}

namespace {
const char kReplayFolder[] = "user_data\\rpl3\\";
const char kOtherDrive[] = "ロカテラ本体が存在するドライブとは異なるドライブからはファイルをロードできません！";
}

int ChooseReplaySaveFile(char* path, const char* stagePath) {
    char ext[32];
    snprintf(ext, sizeof ext, "rpl3k%s", "450");
    path[0] = 0;
    char name[MAX_PATH] = "";
    if (stagePath && stagePath[0]) {
        ChangeExtension(name, stagePath, ext);
        StripDirectory(name);
    }
    // A name too long for the folder gets no proposal.
    if (name[0] && strlen(kReplayFolder) + strlen(name) < MAX_PATH) {
        char base[MAX_PATH], candidate[MAX_PATH];
        memcpy(base, kReplayFolder, strlen(kReplayFolder));
        memcpy(base + strlen(kReplayFolder), name, strlen(name) + 1);
        bool found = false;
        // Tries up to 81 numbered names and stops at the first that no file has.
        for (int i = 0; i <= 8 && !found; ++i)
            for (int j = 0; j <= 8 && !found; ++j) {
                MakeNumberedFileName(candidate, base, i, j);
                found = !PFile_Exists(candidate);
            }
        StripDirectory(candidate);
        snprintf(path, MAX_PATH, "%s", candidate);
    }
    // Description and pattern, each ended by a NUL, then the empty text that ends the list.
    char filter[128] = {};
    int n = snprintf(filter, sizeof filter, "ReplayFile ( *.%s )", ext);
    // The first text is 25 characters long, so the pattern starts at index 26, just past its NUL;
    // the zeroed buffer supplies the closing empty text.
    snprintf(filter + n + 1, sizeof filter - (size_t)n - 2, "*.%s", ext);
    DDSetDialogMode(1);
    int chosen = SaveFileDialog(g_hWndMain, path, kReplayFolder, "保存先のファイルの選択", filter, ext, true);
    DDSetDialogMode(0);
    return chosen;
}

int SaveReplayOnKey() {
    // The keys act on their press; a key still held from the last press does nothing.
    static int s_bF1Held = 0, s_bF2Held = 0;
    const int f1 = PKey_IsDown(VK_F1), f2 = PKey_IsDown(VK_F1 + 1);
    const int f1Pressed = f1 && !s_bF1Held, f2Pressed = f2 && !s_bF2Held;
    // Updated before the replay-mode return, so a key held through that mode does not count as a
    // new press afterwards.
    s_bF1Held = f1;
    s_bF2Held = f2;
    if (g_nPlayMode == PLAYMODE_REPLAY) return 0;
    Replay* replay = nullptr;
    if (f1Pressed) replay = &g_ReplayCurrent;
    else if (f2Pressed) replay = &g_ReplayPrevious;
    if (!replay) return 0;
    if (replay->m_Input.empty()) {
        DSPlay(SE_ERROR);
        return 1;
    }
    DSPlay(SE_DECIDE);
    char path[MAX_PATH];
    if (ChooseReplaySaveFile(path, g_szPlayFile))
        WriteStageFile(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames,
                       g_szItemNames, replay, path);
    // The keys released while the dialog had the focus never reached the game.
    PKey_ClearAll();
    s_bF1Held = s_bF2Held = 0;
    return 1;
}

int ChooseReplayFile(char* path) {
    DDSetDialogMode(1);
    if (!OpenFileDialog(g_hWndMain, path, "user_data\\rpl3", "読み込むファイルの選択",
                        "ReplayFile ( *.rpl3k*;*.rpl3_* )\0*.rpl3k*;*.rpl3_*\0", nullptr)) {
        DDSetDialogMode(0);
        return 0;
    }
    if (!GetRelativePath(path)) {
        ErrMesBoxF("%s", kOtherDrive);
        while (PVid_ShowCursor(0) >= 0) {}
        DDSetDialogMode(0);
        return 0;
    }
    DDSetDialogMode(0);
    return 1;
}
