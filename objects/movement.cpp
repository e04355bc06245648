// The twelve movement patterns of the stage characters, their set-up, the look-ahead probes,
// steering towards a target and the boss's screen-edge keeping.
#include "objects/enemy.h"
#include "objects/player.h"

// Not built yet: the patterns do nothing until the stage characters come.

void Enemy::SetupMovement() {}

void DoNothing(Enemy* enemy, Player* player) {}
void MoveWalkTurn(Enemy* enemy, Player* player) {}
void MoveHorizontal(Enemy* enemy, Player* player) {}
void MoveHPatrolA(Enemy* enemy, Player* player) {}
void MoveHPatrolB(Enemy* enemy, Player* player) {}
void MoveVertical(Enemy* enemy, Player* player) {}
void MoveVPatrolA(Enemy* enemy, Player* player) {}
void MoveVPatrolB(Enemy* enemy, Player* player) {}
void MoveCircle(Enemy* enemy, Player* player) {}
void MoveCharge(Enemy* enemy, Player* player) {}
void MoveHoming(Enemy* enemy, Player* player) {}
void MoveBoss(Enemy* enemy, Player* player) {}

const MovementFn g_MovementTable[MOVE_COUNT] = {
    DoNothing, MoveWalkTurn, MoveHorizontal, MoveHPatrolA, MoveHPatrolB, MoveVertical,
    MoveVPatrolA, MoveVPatrolB, MoveCircle, MoveCharge, MoveHoming, MoveBoss,
};

void Enemy::ProbeAheadX(double speed, int wallsOnly, Player* player) {}
int Enemy::ProbeAheadY(double vy, Player* player) { return 0; }
int SteerTowards(GameObject* object, GameObject* target, double v, int scroll, int exact, int drawBox) { return 0; }
void HeadTowardsX(GameObject* object, GameObject* target, double v) {}
void Enemy::MoveBoss(Enemy* boss, Player* player, double h) {}
void Enemy::CopyState(Enemy* copy, const Enemy* source) {
    copy->CopyCharacter(*source);
    copy->m_DefeatItem = source->m_DefeatItem;
    copy->CopyEnemyFields(*source);
}
