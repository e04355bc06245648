// The stage characters' emitting actions: shots and summons, with the attack animation of the
// wind-up and the fire sound.
#include "objects/enemy.h"
#include "objects/player.h"

// Not built yet: stage characters neither fire nor summon.

void Enemy::StartActionAnimation(const ActiveAction* action) {}
void Enemy::PlayFireSound(const Player* player, int graphic, int mode) {}

int EnemyActShot(Enemy*, ActiveAction*, Player*, ShotList*) { return 0; }
int EnemyActSummonCharacter(Enemy*, ActiveAction*, Player*, ShotList*) { return 0; }
int EnemyActSummonItem(Enemy*, ActiveAction*, Player*, ShotList*) { return 0; }
