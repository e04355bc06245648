// Stage characters other than the player: creatures, followers, moving blocks and lifts. Built
// from their records at stage set-up or by summons, woken by visibility and group, moved by one
// of twelve movement patterns and paced by their triggered actions.
#pragma once
#include "objects/character.h"
#include "objects/item.h"
#include "objects/object_lists.h"
#include <vector>

class Player;

// Decoded condition kinds (start condition and action conditions).
enum {
    COND_ALWAYS = 0, COND_RIDDEN = 1, COND_RIDDEN_LATCH = 2, COND_NEAR = 3, COND_NEAR_LATCH = 4,
    COND_FRONT = 5, COND_FRONT_LATCH = 6,
};
enum { ACTIVATE_WHILE_SEEN = 0, ACTIVATE_ONCE_SEEN = 1, ACTIVATE_ALWAYS = 2 };
enum {
    MOVE_STATIONARY = 0, MOVE_WALK_TURN, MOVE_HORIZONTAL, MOVE_HPATROL_A, MOVE_HPATROL_B, MOVE_VERTICAL,
    MOVE_VPATROL_A, MOVE_VPATROL_B, MOVE_CIRCLE, MOVE_CHARGE, MOVE_HOMING, MOVE_BOSS, MOVE_COUNT,
};
// Enemy animation patterns.
enum { ENEMYANIM_FLY = 0, ENEMYANIM_WALK = 1, ENEMYANIM_ATTACK = 2 };

typedef std::vector<ActiveAction> ActionList;

class Enemy : public Character {
public:
    ~Enemy() override;
    Item* GetDefeatItem() override;
    int AfterMoveX() override;
    int AfterMoveY() override;
    int ApplyVelocityX() override;
    int ApplyVelocityY() override;

    // What the walks over all characters read comes first, in one cache line.
    uint32_t m_dwSwitchMask;
    uint32_t m_dwGroupBit;
    int m_nActivateRule;
    int m_bSkipViewX;
    int m_bSkipViewY;
    int m_bSeen;
    int m_bActivatedOnce;
    int m_nPatternFlag;
    Item m_DefeatItem;
    double m_dStepSpeed;
    double m_dStepSubSpeed;
    int m_nPatternCount;
    int m_nStartLatch;
    int m_nStartRange;
    int m_nStartCond;
    int m_nPatternLimit;
    int m_nCircleSignX;
    int m_nCircleSignY;
    double m_dChargeVX;
    double m_dChargeVY;
    int m_bJumpedOnce;
    // Owned; none until BuildActionList. A copy starts without one.
    ActionList* m_lpActions;

    Enemy();
    // Everything but the action list (which the copy does not get) and the hit history.
    Enemy(const Enemy& from);
    Enemy& operator=(const Enemy&) = delete;
    // Every Enemy member but the defeat item and the action list.
    void CopyEnemyFields(const Enemy& from);

    void Init(int serial, CharacterRecord* record, const Item* item);
    void SetSize(int newSize, int oldSize);
    void SetupMovement();
    void BuildActionList();

    int CheckVisibleActivation(uint32_t& groupMask);
    int IsActive(uint32_t groupMask);
    // Whether IsActive would take it with these groups active, without marking it activated.
    bool MayWake(uint32_t groupMask) const {
        return m_bSeen || (m_dwGroupBit & groupMask) != 0 ||
               (!m_bFlying && (m_bRising || (m_bActivatedOnce && m_bAirborne)));
    }
    int Update(Player* player, ShotList* enemyShots);
    // The triggered actions of one step, in list order: 1 when an HP cost emptied the HP.
    int RunActions(Player* player, ShotList* enemyShots);
    int TestCondition(const Player* player, int& latch, int range, int kind);
    int TestActionCondition(const Player* player, ActiveAction* action);
    void StartActionAnimation(const ActiveAction* action);
    void PlayFireSound(const Player* player, int graphic, int mode);

    void ProbeAheadX(double speed, int wallsOnly, Player* player);
    int ProbeAheadY(double vy, Player* player);
    static void MoveBoss(Enemy* boss, Player* player, double h);
    static void CopyState(Enemy* copy, const Enemy* source);

    void Draw(SD* target, int paused);
    int DrawVanish(SD* target, int paused);

    void HashInto(WorldHash& h) const;
};

// Condition code -> range and kind; codes -128..-3 leave both as they were.
void DecodeCondition(int code, int* range, int* kind);

// Where one step of the velocity slot would put a copy of the enemy on one axis, the enemy left
// as it is: the box's first and last pixel (x and right, or y and bottom), the velocity after
// knock-back, acceleration and the speed limit, and the cells of both ends. The look-ahead
// probes use it in place of a full copy; it moves exactly as the copy would.
struct ProbeStep {
    double m_dPos, m_dEnd, m_dV;
    int m_nCellLow, m_nCellHigh;
};
ProbeStep ProbeMoveX(const Enemy& enemy, double vx);
ProbeStep ProbeMoveY(const Enemy& enemy, double vy);

typedef void (*MovementFn)(Enemy* enemy, Player* player);
extern const MovementFn g_MovementTable[MOVE_COUNT];
void DoNothing(Enemy* enemy, Player* player);
void MoveWalkTurn(Enemy* enemy, Player* player);
void MoveHorizontal(Enemy* enemy, Player* player);
void MoveHPatrolA(Enemy* enemy, Player* player);
void MoveHPatrolB(Enemy* enemy, Player* player);
void MoveVertical(Enemy* enemy, Player* player);
void MoveVPatrolA(Enemy* enemy, Player* player);
void MoveVPatrolB(Enemy* enemy, Player* player);
void MoveCircle(Enemy* enemy, Player* player);
void MoveCharge(Enemy* enemy, Player* player);
void MoveHoming(Enemy* enemy, Player* player);
void MoveBoss(Enemy* enemy, Player* player);

int SteerTowards(GameObject* object, GameObject* target, double v, int scroll, int exact, int drawBox);
void HeadTowardsX(GameObject* object, GameObject* target, double v);

// Handlers by action kind (12 entries; kinds 12, 13 and any other byte do nothing).
enum { ENEMY_ACTION_COUNT = 12 };
typedef int (*EnemyActionFn)(Enemy* enemy, ActiveAction* action, Player* player, ShotList* enemyShots);
extern const EnemyActionFn g_EnemyActionTable[ENEMY_ACTION_COUNT];
int EnemyActNone(Enemy* enemy, ActiveAction* action, Player* player, ShotList* enemyShots);
int EnemyActShot(Enemy* enemy, ActiveAction* action, Player* player, ShotList* enemyShots);
int EnemyActJump(Enemy* enemy, ActiveAction* action, Player* player, ShotList* enemyShots);
int EnemyActSummonCharacter(Enemy* enemy, ActiveAction* action, Player* player, ShotList* enemyShots);
int EnemyActSummonItem(Enemy* enemy, ActiveAction* action, Player* player, ShotList* enemyShots);
int EnemyActMove(Enemy* enemy, ActiveAction* action, Player* player, ShotList* enemyShots);
int EnemyActAccelMove(Enemy* enemy, ActiveAction* action, Player* player, ShotList* enemyShots);
int EnemyActWarp(Enemy* enemy, ActiveAction* action, Player* player, ShotList* enemyShots);
int EnemyActTransparent(Enemy* enemy, ActiveAction* action, Player* player, ShotList* enemyShots);
int EnemyActTurn(Enemy* enemy, ActiveAction* action, Player* player, ShotList* enemyShots);
