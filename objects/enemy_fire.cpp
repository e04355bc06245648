// The stage characters' emitting actions: shots and summons, with the attack animation of the
// wind-up and the fire sound.
#include "objects/enemy.h"
#include "objects/player.h"
#include "objects/shot_emit.h"
#include "stage/stage.h"

void Enemy::StartActionAnimation(const ActiveAction* action) {
    if (GetAnimPattern(&m_Anim) == ENEMYANIM_ATTACK) return;
    SetAnimPattern(&m_Anim, ENEMYANIM_ATTACK);
    // The frames of the wind-up already past.
    const int steps = g_StageHeader.m_nSteps;
    m_Anim.m_nCount += (30 * steps - action->m_nRemaining + action->m_nDurationSteps) / steps;
}

void Enemy::PlayFireSound(const Player* player, int graphic, int mode) {
    if (mode == 0) {
        PlayShotSound(graphic);
        return;
    }
    if (mode != 1) return;
    // Off screen only a player up to 1280 pixels ahead hears it.
    if (m_bOnScreen || (m_bFacingRight ? IsInRange(player, 0, 1280, COND_FRONT) : IsInRange(player, 1280, 0, COND_FRONT)))
        PlayShotSound(graphic);
}

namespace {
// A use winds up with the attack animation, then emits one volley every period of its
// duration; the first volley pays the HP cost (1: it killed the character).
int Emit(Enemy* e, ActiveAction* a, Player* player, ShotList* shots) {
    if (a->m_nRemaining <= 0) return 0;
    e->StartActionAnimation(a);
    const int d = a->m_nDurationSteps;
    if (a->m_nRemaining <= d && a->m_nPeriod > 0 && a->m_nRemaining % a->m_nPeriod == 0) {
        switch (a->m_Entry.m_nKind) {
        case ACTION_SHOT:
            e->PlayFireSound(player, a->m_Entry.m_nGraphic, 1);
            FireShots(shots, e, &a->m_Entry, player);
            break;
        case ACTION_SUMMON_CHARACTER:
            e->PlayFireSound(player, 0, 1);
            SummonCharacters(e, &a->m_Entry, player);
            break;
        case ACTION_SUMMON_ITEM:
            e->PlayFireSound(player, 0, 1);
            SummonItems(e, &a->m_Entry, player);
            break;
        default: break;
        }
    }
    if (a->m_nRemaining == d && e->ChangeHp(-(int)a->m_Entry.m_nCostHP)) return 1;
    --a->m_nRemaining;
    return 0;
}
}

int EnemyActShot(Enemy* e, ActiveAction* a, Player* player, ShotList* shots) { return Emit(e, a, player, shots); }
int EnemyActSummonCharacter(Enemy* e, ActiveAction* a, Player* player, ShotList* shots) {
    return Emit(e, a, player, shots);
}
int EnemyActSummonItem(Enemy* e, ActiveAction* a, Player* player, ShotList* shots) { return Emit(e, a, player, shots); }
