// Shots: every projectile and the player's sword (a shot held in front of its owner). They live
// by value in the player's shot list and the game scene's character-shot list and are
// registered by team in the scene's shot team lists.
#pragma once
#include "objects/game_object.h"
#include "stage/stage.h"
#include <cstddef>
#include <vector>

class Character;

enum {
    SHOTMOVE_STRAIGHT = 0, SHOTMOVE_AIMED = 1, SHOTMOVE_WAVE_UP = 2, SHOTMOVE_WAVE_DOWN = 3, SHOTMOVE_FALL = 4,
    SHOTMOVE_COUNT = 5,
};
// Shot animation patterns: the sword's swing (ending in SHOTANIM_END) and a projectile's loop.
enum { SHOTANIM_SWORD = 0, SHOTANIM_PROJECTILE = 1, SHOTANIM_END = -4 };

// Bytes 10..29 of the action entry that fired the shot.
struct ShotDefinition {
    int8_t m_nGraphic;
    int8_t m_nSize;
    uint8_t m_nDamage;
    int8_t m_nImpact;
    int8_t m_nMoveType;
    int8_t m_nPenetration;
    int8_t m_nSpeed;
    int8_t m_nCount;
    int8_t m_nFormation;
    int8_t m_nFormationParam;
    int8_t m_nDirection;
    int8_t m_nCloneCount;
    int8_t m_nCloneSpeed;
    uint8_t m_Reserved2[2];
    int8_t m_nMaxSpeed;
    int8_t m_nTeam;
    int8_t m_nDropItem;
    int8_t m_nPierceCharacters;
    int8_t m_nRange;
};
static_assert(sizeof(ShotDefinition) == 20);
static_assert(offsetof(ShotDefinition, m_nTeam) == offsetof(ActionEntry, m_nTeam) - 10);
static_assert(offsetof(ShotDefinition, m_nRange) == offsetof(ActionEntry, m_nRange) - 10);
// The definition part of an entry.
ShotDefinition* EntryShotDefinition(ActionEntry* entry);
// A size factor byte of a record: 0 is 1, and the factor stays in 1..10.
int ClampSizeFactor(int size);
// Refreshes the screen rectangle by the object's own rule (the player's follows the camera).
void RefreshScreenRect(GameObject* object);
// The shot animation table (the sword's swing, a projectile's loop).
extern AnimFrame* g_ShotAnimTable[2];

// Serial ids of the characters a shot has hit.
typedef std::vector<int> ShotHitList;

class Shot : public GameObject {
public:
    ~Shot() override;

    // What the shot's pass reads comes first.
    int m_bNormal;
    int m_nLifetime;
    int m_bPierce;
    int m_bEnemyShot;
    int m_nMoveState;
    ShotDefinition m_Def;
    int m_bCancelShots;
    // Owned; a copy starts without one (PushShot hands the list to the stored copy).
    ShotHitList* m_lpHitList;

    Shot();
    Shot(const Shot& from);
    Shot& operator=(const Shot&) = delete;

    void Init(int serial, Character* shooter, int kind, ShotDefinition* def, double x, double y, double vx,
              double vy);
    void CreateHitList();
    int HasHit(int serial) const;
    void AddHit(int serial);
    int Move(GameObject* target);
    int ApplyVelocityX();
    int ApplyVelocityY();
    int FixX();
    int IsOutOfRange() const;
    int HitsMap() const;
    void Draw(SD* target, int paused);

    void HashInto(WorldHash& h) const;
};

// The movements (entries 6..11 of the shot table).
void ShotMoveSword(Shot* sword, GameObject* holder);
void DoNothing(Shot* shot, GameObject* target);
void ShotMoveAimed(Shot* shot, GameObject* target);
void ShotMoveWaveUp(Shot* shot, GameObject* target);
void ShotMoveWaveDown(Shot* shot, GameObject* target);
void ShotMoveFall(Shot* shot, GameObject* target);
