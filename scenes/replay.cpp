#include "scenes/replay.h"

Replay g_ReplayCurrent;
Replay g_ReplayPrevious;

void Replay::Clear() {
    m_Input.clear();
    m_nCursor = 0;
}
