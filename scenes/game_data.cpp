// Shutdown release of the game's run-time data. The game scene's records are not built yet,
// so there is nothing to free.
#include "scenes/game_data.h"

void ReleaseItems() {}
void ReleaseMapCells() {}
void ReleasePlayer() {}
void ReleaseEnemyList() {}
void ReleaseReplayWords() {}
