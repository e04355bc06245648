// Shutdown release of the game's run-time data. The game scene's own records (items, map,
// player, enemies) are not built yet, so only the replays hold anything.
#include "scenes/game_data.h"
#include "scenes/replay.h"

void ReleaseItems() {}
void ReleaseMapCells() {}
void ReleasePlayer() {}
void ReleaseEnemyList() {}

void ReleaseReplayWords() {
    g_ReplayCurrent.Clear();
    g_ReplayPrevious.Clear();
}
