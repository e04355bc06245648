// Stage characters: set-up from the record, activation by visibility and group, the step,
// the movement and velocity slots, drawing and the defeat animation.
#include "objects/enemy.h"
#include "objects/player.h"

// Not built yet: every Enemy operation below does nothing until the stage characters come.

Enemy::Enemy()
    : m_nPatternFlag(0), m_dwSwitchMask(0), m_dwGroupBit(0), m_nActivateRule(0), m_bSkipViewX(0), m_bSkipViewY(0),
      m_bSeen(0), m_dStepSpeed(0), m_dStepSubSpeed(0), m_nPatternCount(0), m_nStartLatch(0), m_nStartRange(0),
      m_nStartCond(0), m_nPatternLimit(0), m_nCircleSignX(1), m_nCircleSignY(1), m_dChargeVX(0), m_dChargeVY(0),
      m_bActivatedOnce(0), m_bJumpedOnce(0), m_lpActions(nullptr) {}

Enemy::Enemy(const Enemy& from) : Character(from), m_DefeatItem(from.m_DefeatItem), m_lpActions(nullptr) {
    CopyEnemyFields(from);
}

void Enemy::CopyEnemyFields(const Enemy& from) {
    m_nPatternFlag = from.m_nPatternFlag;
    m_dwSwitchMask = from.m_dwSwitchMask;
    m_dwGroupBit = from.m_dwGroupBit;
    m_nActivateRule = from.m_nActivateRule;
    m_bSkipViewX = from.m_bSkipViewX;
    m_bSkipViewY = from.m_bSkipViewY;
    m_bSeen = from.m_bSeen;
    m_dStepSpeed = from.m_dStepSpeed;
    m_dStepSubSpeed = from.m_dStepSubSpeed;
    m_nPatternCount = from.m_nPatternCount;
    m_nStartLatch = from.m_nStartLatch;
    m_nStartRange = from.m_nStartRange;
    m_nStartCond = from.m_nStartCond;
    m_nPatternLimit = from.m_nPatternLimit;
    m_nCircleSignX = from.m_nCircleSignX;
    m_nCircleSignY = from.m_nCircleSignY;
    m_dChargeVX = from.m_dChargeVX;
    m_dChargeVY = from.m_dChargeVY;
    m_bActivatedOnce = from.m_bActivatedOnce;
    m_bJumpedOnce = from.m_bJumpedOnce;
}

Enemy::~Enemy() {
    delete m_lpActions;
    m_lpActions = nullptr;
}

Item* Enemy::GetDefeatItem() { return &m_DefeatItem; }
int Enemy::AfterMoveX() { return 0; }
int Enemy::AfterMoveY() { return 0; }
int Enemy::ApplyVelocityX() { return 0; }
int Enemy::ApplyVelocityY() { return 0; }

void Enemy::Init(int serial, CharacterRecord* record, const Item* item) {}
void Enemy::SetSize(int newSize, int oldSize) {}
int Enemy::CheckVisibleActivation(uint32_t& groupMask) { return 0; }
int Enemy::IsActive(uint32_t groupMask) { return 0; }
int Enemy::Update(Player* player, ShotList* enemyShots) { return 0; }
int Enemy::TestCondition(const Player* player, int& latch, int range, int kind) { return 0; }
void Enemy::Draw(SD* target, int paused) {}
int Enemy::DrawVanish(SD* target, int paused) { return 1; }

void DecodeCondition(int code, int* range, int* kind) {}

void Enemy::HashInto(WorldHash& h) const {
    Character::HashInto(h);
    m_DefeatItem.HashInto(h);
    h.Add(m_nPatternFlag);
    h.Add(m_dwSwitchMask);
    h.Add(m_dwGroupBit);
    h.Add(m_nActivateRule);
    h.Add(m_bSkipViewX);
    h.Add(m_bSkipViewY);
    h.Add(m_bSeen);
    h.Add(m_dStepSpeed);
    h.Add(m_dStepSubSpeed);
    h.Add(m_nPatternCount);
    h.Add(m_nStartLatch);
    h.Add(m_nStartRange);
    h.Add(m_nStartCond);
    h.Add(m_nPatternLimit);
    h.Add(m_nCircleSignX);
    h.Add(m_nCircleSignY);
    h.Add(m_dChargeVX);
    h.Add(m_dChargeVY);
    h.Add(m_bActivatedOnce);
    h.Add(m_bJumpedOnce);
    h.Add(m_lpActions ? (int)m_lpActions->size() : -1);
    if (m_lpActions)
        for (const ActiveAction& a : *m_lpActions) a.HashInto(h);
}
