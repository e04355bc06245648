// The stage characters of a cell with their clones, and characters summoned during play.
#include "scenes/game_scene.h"

// Not built yet: stages hold no characters but the player.

void GameScene::CreateCellCharacters(EnemyList* characters, int column, int row, int* serial,
                                     const CharacterRecord* record, const Item* carried) {}
void GameScene::SpawnCharacter(EnemyList* characters, double x, double y, int pen, int flip, int direction,
                               int flipToggle, int* serial) {}
