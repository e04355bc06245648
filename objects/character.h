// The common part of the player and the stage characters: the stage record, hit points and
// their gauge, jump and landing state, knock-back, riding, contact flags, the body and damage
// boxes and the recent-contact history.
#pragma once
#include "objects/active_action.h"
#include "objects/game_object.h"
#include "stage/stage.h"
#include <vector>

class Item;
class Player;
class Shot;

// A recent contact: no contact damage between the pair until it runs out.
struct HitRecord {
    int m_nSerial;
    int m_nSteps;
};
typedef std::vector<HitRecord> HitHistory;

// Effect of shot graphics 0..26 (-1 plays nothing).
extern const int g_ShotSoundTable[27];

class Character : public GameObject {
public:
    ~Character() override;
    // Slots 2 to 9.
    virtual void CopyCharacter(const Character& from);
    virtual Item* GetDefeatItem();
    virtual int AfterMoveX();
    virtual int AfterMoveY();
    virtual int ApplyVelocityX();
    virtual int ApplyVelocityY();
    virtual void ReservedHook(int a, int b, int c);
    virtual int ReservedQuery(int a, int b, int c);

    // What the walks over all characters read comes first (two cache lines with the record's
    // first bytes).
    int m_bDead;
    int m_bAirborne;
    int m_bRising;
    int m_bHitLeft, m_bHitRight, m_bHitTop, m_bHitBottom;
    // 0 while the hit history is surely empty, so that ageing it need not read it.
    int m_bHitHistoryUsed;
    // Owned; none until CreateHitHistory. A copy never shares it.
    HitHistory* m_lpHitHistory;
    RectD m_PrevRect;
    CharacterRecord m_Record;
    double m_dKnockVX, m_dKnockVY;
    int m_bKnockBack;
    double m_dLastKnockVY;
    int m_bFalling;
    int m_bCeilingLatch;
    int m_nAirSteps;
    BlockRecord* m_lpFootCell;
    int m_nVanishCount;
    int m_bTurnRequest;
    int m_bRiding;
    int m_nRideSerial;
    RectD m_RideRect;
    int m_nHp;
    int m_nHpBarTime;
    double m_dHpBarChange;
    double m_dHpBarStep;
    int m_nHpBarLength;
    int m_bTransparent;
    int m_bHidden;
    RectD m_BodyBox;
    BoxOffset m_BodyOffset, m_BaseBodyOffset;
    RectD m_DamageBox;
    BoxOffset m_DamageOffset, m_BaseDamageOffset;

    Character();
    Character(const Character& from);
    Character& operator=(const Character&) = delete;

    void SetupFromRecord(const CharacterRecord* record);
    void CreateHitHistory();
    void AgeHitHistory();
    int HasHitHistory(int serial) const;
    void AddHitHistory(int serial, int steps);

    double JumpSpeed(int power) const;
    void ApplyGravityFree();
    int IsOnFloor() const;
    void LandOnCell();
    void BumpCeilingCell();
    void LeaveBlock(int turn);
    void StartJump(double speed);
    void ClearContactFlags();
    void SavePreviousRect();
    void RestorePreviousRect();
    // Left and right of both hit boxes from the position; UpdateHitBoxes does top and bottom.
    void UpdateHitBoxesX();
    void UpdateHitBoxes();
    // Places the box on a stage cell of the run-time map (stage characters).
    void PlaceAtCell(int column, int row);

    int ChangeHp(int delta);
    void DrawHpBar(SD* target);
    void PlayShotSound(int graphic) const;

    void ApplyKnockBack(int power, double dx, double dy);
    void KnockBackFrom(const Character* other);
    void KnockBackFromShot(const Shot* shot);
    void ApplyKnockBackY();
    void DecayKnockBackX();
    void DecayKnockBackY();

    void PrepareAction(ActiveAction* action, const ActionEntry* entry) const;
    void Push(const ActiveAction* action);
    void AccelerateTo(const ActiveAction* action);
    int Warp(const ActiveAction* action, const Player* player);

    void HashInto(WorldHash& h) const;
};

// Unit conversions from record bytes per frame to logic steps.
double ToStepSpeed(int value);
double ToStepAccel(int value);
// Steps after which holding the jump key no longer matters.
int JumpHoldLimit(double jumpSpeed);
