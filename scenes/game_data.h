// Release of the game's run-time data at shutdown.
#pragma once

void ReleaseItems();
void ReleaseMapCells();
void ReleasePlayer();
void ReleaseEnemyList();
void ReleaseReplayWords();
