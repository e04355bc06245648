// Push-out against solid characters (moving blocks, lifts) and the carry of their riders.
#include "scenes/game_scene.h"

// Not built yet: no character is solid.

int GameScene::IsSolidFor(const Character* object, const Enemy* character) const { return 0; }
int GameScene::OverlapsSolid(const Character* object, int excludedSerial) const { return 0; }
int GameScene::OverlapsSolidInList(const Character* object, EnemyList* list) const { return 0; }
int GameScene::StandsOnRidden(const Character* object) const { return 0; }
int GameScene::StandsOnSolid(const Character* object) const { return 0; }
int GameScene::IsCrushed(const Character* object, const RectD& entryBox) const { return 0; }
void GameScene::PushAxis(Character* object, EnemyList* list, int vertical) {}
int GameScene::PushOutOfBlocks(Character* object, EnemyList* list) { return 0; }
int GameScene::CarryRider(Character* object, EnemyList* list) { return 0; }
