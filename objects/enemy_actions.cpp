// The stage characters' triggered actions: the action list built from the record's slots,
// their conditions and counters, and the handlers by kind (the emitting ones, shots and
// summons, are in enemy_fire.cpp).
#include "objects/enemy.h"
#include "objects/player.h"

// Not built yet: the stage characters' actions do nothing until the stage characters come.

void Enemy::BuildActionList() {}
int Enemy::TestActionCondition(const Player* player, ActiveAction* action) { return 0; }

int EnemyActNone(Enemy*, ActiveAction*, Player*, ShotList*) { return 0; }
int EnemyActJump(Enemy*, ActiveAction*, Player*, ShotList*) { return 0; }
int EnemyActMove(Enemy*, ActiveAction*, Player*, ShotList*) { return 0; }
int EnemyActAccelMove(Enemy*, ActiveAction*, Player*, ShotList*) { return 0; }
int EnemyActWarp(Enemy*, ActiveAction*, Player*, ShotList*) { return 0; }
int EnemyActTransparent(Enemy*, ActiveAction*, Player*, ShotList*) { return 0; }
int EnemyActTurn(Enemy*, ActiveAction*, Player*, ShotList*) { return 0; }

const EnemyActionFn g_EnemyActionTable[ENEMY_ACTION_COUNT] = {
    EnemyActNone, EnemyActShot, EnemyActJump, EnemyActSummonCharacter, EnemyActSummonItem, EnemyActMove,
    EnemyActMove, EnemyActAccelMove, EnemyActWarp, EnemyActTransparent, EnemyActTurn, EnemyActNone,
};
