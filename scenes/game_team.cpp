// Team interaction: shots against characters, contact between characters of different teams,
// shots against shots, and the defeat of a character.
#include "scenes/game_scene.h"

// Not built yet: teams do not meet.

int GameScene::InteractTeams() { return EVENT_NONE; }
int GameScene::DefeatObject(Character* character) { return EVENT_NONE; }
