#include "scenes/replay.h"
#include "scenes/scenes.h"
#include "shell/scene_manager.h"
#include "shell/sysinfo.h"
#include "shell/trace.h"

Replay g_ReplayCurrent;
Replay g_ReplayPrevious;

void Replay::Clear() {
    std::vector<int32_t>().swap(m_Input);
    m_nCursor = 0;
}

// Steps recorded while the game runs at 5 frames a second or less are dropped.
void Replay::RecordInput(const int32_t* input) {
    if (g_lpGameScene && g_lpGameScene->m_nFps <= 5) return;
    if (m_nCursor < 0) m_nCursor = 0;
    m_Input.resize((size_t)m_nCursor + 1);
    m_Input[(size_t)m_nCursor] = *input;
    ++m_nCursor;
}

int Replay::ReadInput(int32_t* input) {
    if (m_nCursor < 0 || (size_t)m_nCursor >= m_Input.size()) return 1;
    *input = m_Input[(size_t)m_nCursor];
    ++m_nCursor;
    return 0;
}

void Replay::Slide(const Replay& current) {
    long long need = 0;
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
