// Team interaction: shots against characters, contact between characters of different teams,
// shots against shots, and the defeat of a character.
#include "scenes/game_scene.h"

int GameScene::InteractTeams() {
    int message = 0;
    int result = InteractShotsWithCharacters(message);
    if (result == EVENT_NEXTSTAGE || result == EVENT_DEATH) return result;
    result = InteractCharacters(message);
    if (result == EVENT_NEXTSTAGE || result == EVENT_DEATH) return result;
    InteractShotsWithShots();
    return message ? EVENT_MESSAGE : EVENT_NONE;
}

// ---- shots against characters, shots against shots ----

int GameScene::InteractShotsWithCharacters(int& message) { return EVENT_NONE; }
void GameScene::InteractShotsWithShots() {}

// ---- contact between characters, defeat ----

// Not built yet: characters of different teams do not hurt each other.
int GameScene::InteractCharacters(int& message) { return EVENT_NONE; }
int GameScene::DefeatObject(Character* character) { return EVENT_NONE; }
