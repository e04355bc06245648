// The stage characters' triggered actions: the action list built from the record's slots,
// their conditions and counters, and the handlers by kind (the emitting ones, shots and
// summons, are in enemy_fire.cpp).
#include "objects/enemy.h"
#include "objects/player.h"
#include "shell/settings.h"
#include "shell/trace.h"
#include "sound/ds.h"
#include <new>

namespace {
bool Emits(int kind) { return kind == ACTION_SHOT || kind == ACTION_SUMMON_CHARACTER || kind == ACTION_SUMMON_ITEM; }
// Directions a walking character cannot push or accelerate in.
bool Vertical(int direction) { return direction == DIR_UP || direction == DIR_DOWN; }
}

// Rebuilding hands the old list back to the pool, so the counters of uses in progress are lost. If
// no new list can be had, m_lpActions stays null and RunActions does nothing.
void Enemy::BuildActionList() {
    ListPool<ActionList>::Give(m_lpActions);
    m_lpActions = ListPool<ActionList>::Take();
    if (!m_lpActions) {
        TraceLog("err");
        MemErrMesBox();
        return;
    }
    const int steps = g_StageHeader.m_nSteps;
    for (const ActionEntry& entry : m_Record.m_Actions) {
        if (entry.m_nKind == ACTION_NONE) continue;
        ActiveAction a{};
        a.m_Entry = entry;
        PrepareAction(&a, &a.m_Entry);
        DecodeCondition(entry.m_nCondition, &a.m_nCondRange, &a.m_nCondKind);
        a.m_nList = 0;
        if (Emits(entry.m_nKind)) {
            // The first use comes 30 frames early.
            const int T = 30 * steps, K = a.m_nCoolDown, I = a.m_nIntervalSteps, D = a.m_nDurationSteps;
            // A use winds up for up to 30 frames before its first volley, so the cool-down is cut
            // by as much: at 1 step a frame K 50 becomes 20, and a full wind-up brings the volley
            // back to about step 50.
            if (K - T >= 0) {
                a.m_nCoolDown = K - T;
            } else if (g_SystemIni.m_nActionOffsetMode == 0) {
                // The cool-down is shorter than the wind-up, so the character starts inside a use:
                // K 10 and D 20 give 30 remaining. It still waits for its condition, as
                // m_bCondHeld starts at 0.
                a.m_nRemaining = D + K;
                a.m_nCoolDown = I - T;
                if (I < T && entry.m_nTiming >= entry.m_nInterval) a.m_nStartAdjust = -6 * steps;
            } else {
                // The next use is put off by the same T - K: with T 30, K 10 and I 60, 20 steps
                // remain and the cool-down is 80.
                a.m_nRemaining = T - K;
                a.m_nCoolDown = I + T - K;
                if (a.m_nCoolDown < 0) a.m_nCoolDown = 0;
            }
        }
        if (entry.m_nKind == ACTION_SUMMON_CHARACTER) a.m_Entry.m_nSpeed = 1;
        m_lpActions->push_back(a);
    }
}

int Enemy::TestActionCondition(const Player* player, ActiveAction* a) {
    // A use under way is not tested again, so a player leaving the range does not cut it short.
    // Otherwise the condition must hold anew, and RunActions counts no cool-down until it does.
    if (a->m_nRemaining > 0 && a->m_bCondHeld) return 1;
    if (!TestCondition(player, a->m_nCondLatch, a->m_nCondRange, a->m_nCondKind)) return 0;
    a->m_bCondHeld = 1;
    return 1;
}

int Enemy::RunActions(Player* player, ShotList* enemyShots) {
    if (!m_lpActions) return 0;
    int killed = 0;
    const int steps = g_StageHeader.m_nSteps;
    // By index: a handler may summon characters, which moves no action of this list.
    for (size_t i = 0; i < m_lpActions->size(); ++i) {
        ActiveAction* a = &(*m_lpActions)[i];
        const int kind = a->m_Entry.m_nKind;
        // Kinds without a handler (the player's key locks, bytes outside the table) do nothing.
        if (kind < 0 || kind >= ENEMY_ACTION_COUNT) continue;
        if (!TestActionCondition(player, a)) continue;
        // The count stops once armed. An action armed during its own use waits, and starts again
        // as soon as that use has run out.
        if (!a->m_bArmed && CountDown(a->m_nCoolDown)) a->m_bArmed = 1;
        if (a->m_bArmed && a->m_nRemaining <= 0) {
            a->m_bArmed = 0;
            const int D = a->m_nDurationSteps, I = a->m_nIntervalSteps;
            if (Emits(kind)) {
                // The part above D is the wind-up, since Emit fires only at D or less: at 1 step a
                // frame, D 10 gives 30 for I 20 and 40 for I 60. Emit also charges the HP, at the
                // first volley.
                a->m_nRemaining = D + (I < 30 * steps ? I : 30 * steps);
                a->m_nCoolDown = I;
                if (a->m_nStartAdjust != 0) {
                    a->m_nRemaining += a->m_nStartAdjust;
                    a->m_nStartAdjust = 0;
                }
            } else if (kind == ACTION_JUMP && !m_bJumpedOnce) {
                a->m_nRemaining = D;
                a->m_nCoolDown = I;
            } else {
                // Emptied HP does not end the loop: this handler and the later actions still run,
                // and the caller learns of it from the result.
                if (ChangeHp(-(int)a->m_Entry.m_nCostHP)) killed = 1;
                a->m_nRemaining = D;
                a->m_nCoolDown = I;
            }
        }
        if (g_EnemyActionTable[kind](this, a, player, enemyShots)) killed = 1;
    }
    return killed;
}

int EnemyActNone(Enemy*, ActiveAction*, Player*, ShotList*) { return 0; }

int EnemyActJump(Enemy* e, ActiveAction* a, Player*, ShotList*) {
    // A jump begun in the air keeps its m_nRemaining, which nothing counts down, and takes off on
    // the next floor step. Clearing it gives one take-off per use.
    if (e->m_dVY >= 0 && e->IsOnFloor()) {
        e->m_bCeilingLatch = 0;
        e->m_bJumpedOnce = 1;
        if (a->m_nRemaining > 0) e->StartJump(a->m_dActSpeed);
        a->m_nRemaining = 0;
    }
    return 0;
}

namespace {
// A push or an acceleration over the use; a walker cannot be moved up or down.
int MoveOverUse(Enemy* e, ActiveAction* a, void (Character::*move)(const ActiveAction*)) {
    if (!e->m_bFlying && Vertical(a->m_Entry.m_nDirection)) {
        a->m_nRemaining = 0;
        return 0;
    }
    if (a->m_nRemaining > 0) {
        (e->*move)(a);
        --a->m_nRemaining;
    }
    return 0;
}
}

int EnemyActMove(Enemy* e, ActiveAction* a, Player*, ShotList*) { return MoveOverUse(e, a, &Character::Push); }
int EnemyActAccelMove(Enemy* e, ActiveAction* a, Player*, ShotList*) {
    return MoveOverUse(e, a, &Character::AccelerateTo);
}

int EnemyActWarp(Enemy* e, ActiveAction* a, Player* player, ShotList*) {
    if (a->m_nRemaining > 0) {
        if (e->Warp(a, player)) DSPlay(SE_INVISIBLE);
        a->m_nRemaining = 0;
    }
    return 0;
}

int EnemyActTransparent(Enemy* e, ActiveAction* a, Player*, ShotList*) {
    if (a->m_nRemaining <= 0) return 0;
    // The first step of a use (a use of duration 0 never runs, so it never sounds).
    if (a->m_nRemaining == a->m_nDurationSteps) DSPlay(SE_INVISIBLE);
    e->m_bHidden = 1;
    --a->m_nRemaining;
    return 0;
}

namespace {
// Mirrors a phase about the given value and wraps it into one turn.
int WrapPhase(int phase) {
    const int full = 360 * g_StageHeader.m_nSteps;
    // The remainder keeps the sign of the phase, so a negative one needs a turn added: at 1 step a
    // frame, -30 becomes 330.
    phase %= full;
    return phase < 0 ? phase + full : phase;
}

// Reverses the movement pattern in place, so that it goes on from the mirrored point.
void ReversePattern(Enemy* e) {
    // Expects m_bFacingRight to be flipped already, since the patrols take the sign of their new
    // velocity from FacingSign().
    const int s = g_StageHeader.m_nSteps;
    int& P = e->m_nPhase;
    int& Q = e->m_nPatternCount;
    switch (e->m_Record.m_nMovePattern) {
    case MOVE_HPATROL_A:
        Q = e->m_nPatternLimit - Q + 1;
        e->m_dVX = e->FacingSign() * e->m_dStepSpeed;
        break;
    case MOVE_VPATROL_A:
        Q = e->m_nPatternLimit - Q + 1;
        e->m_dVY = e->FacingSign() * e->m_dStepSpeed;
        break;
    case MOVE_HPATROL_B:
    case MOVE_VPATROL_B: {
        const int speed = e->m_Record.m_nSpeed;
        // At 1 step a frame, speed 3 and phase 40 give 326. The velocity is taken there with step
        // 0, and the phase then moves on to 329.
        P = WrapPhase(2 * speed + 360 * s - P);
        const double v = e->FacingSign() * OscillationVelocity(e->m_nPatternLimit, 2, P, 0, 0) * e->m_dStepSpeed;
        if (e->m_Record.m_nMovePattern == MOVE_HPATROL_B) e->m_dVX = v;
        else e->m_dVY = v;
        P = WrapPhase(P + speed);
        break;
    }
    case MOVE_CIRCLE:
        // The quarter of the turn decides the mirror line and the signs to flip: at 1 step a
        // frame, phase 30 becomes 330 and both flip, phase 120 becomes 60 and only Y flips.
        if (P < 90 * s) {
            P = 360 * s - P;
            Q = 180 * s - Q;
            e->m_nCircleSignX = -e->m_nCircleSignX;
            e->m_nCircleSignY = -e->m_nCircleSignY;
        } else if (P < 180 * s) {
            P = 180 * s - P;
            Q = 180 * s - Q;
            e->m_nCircleSignY = -e->m_nCircleSignY;
        } else if (P < 270 * s) {
            P = 360 * s - P;
            Q = 360 * s - Q;
            e->m_nCircleSignX = -e->m_nCircleSignX;
        } else {
            P = 360 * s - P;
            Q = 180 * s - Q;
            e->m_nCircleSignX = -e->m_nCircleSignX;
            e->m_nCircleSignY = -e->m_nCircleSignY;
        }
        e->m_dStepSpeed = -e->m_dStepSpeed;
        break;
    default: break;
    }
}
}

int EnemyActTurn(Enemy* e, ActiveAction* a, Player*, ShotList*) {
    if (a->m_nRemaining <= 0) return 0;
    // Duration 30 and period 10 turn at 30, 20 and 10 remaining. The test for a positive period
    // also keeps the remainder from dividing by zero.
    if (a->m_nPeriod > 0 && a->m_nRemaining % a->m_nPeriod == 0) {
        e->m_bFacingRight = !e->m_bFacingRight;
        ReversePattern(e);
    }
    --a->m_nRemaining;
    return 0;
}

// Indexed by action kind, so the order must follow the ACTION_ values. RunActions checks the range
// before the lookup.
const EnemyActionFn g_EnemyActionTable[ENEMY_ACTION_COUNT] = {
    EnemyActNone, EnemyActShot, EnemyActJump, EnemyActSummonCharacter, EnemyActSummonItem, EnemyActMove,
    EnemyActMove, EnemyActAccelMove, EnemyActWarp, EnemyActTransparent, EnemyActTurn, EnemyActNone,
};
