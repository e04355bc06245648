// Shutdown release of the game's run-time data: items, the run-time map, the player's lists,
// the character list and the replays' input words.
#include "scenes/game_data.h"
#include "scenes/game_scene.h"
#include "scenes/replay.h"

void ReleaseItems() { ItemVector().swap(g_Items); }

void ReleaseMapCells() { std::vector<BlockRecord>().swap(g_MapCells); }

void ReleasePlayer() {
    delete g_Player.m_lpHitHistory;
    g_Player.m_lpHitHistory = nullptr;
    g_Player.m_lpShotList.reset();
    g_Player.m_lpTouchedItems.reset();
    g_Player.m_lpActionLists.reset();
}

void ReleaseEnemyList() {
    delete g_lpEnemyList;
    g_lpEnemyList = nullptr;
}

void ReleaseReplayWords() {
    g_ReplayCurrent.Clear();
    g_ReplayPrevious.Clear();
}
