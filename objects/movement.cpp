// The twelve movement patterns of the stage characters, their set-up, the look-ahead probes,
// steering towards a target and the boss's screen-edge keeping.
#include "objects/enemy.h"
#include "objects/player.h"
#include "scenes/game_scene.h"
#include "shell/scene_manager.h"
#include <cmath>
#include <cstdlib>

namespace {
// The cast drops the fraction towards zero, so -0.5 gives 0 where a floor would give -1.
int Trunc(double v) { return (int)v; }
GameScene& Scene() { return *g_lpGameScene; }
double Steps() { return g_StageHeader.m_dblSteps; }

void Turn(Enemy* e) { e->m_bFacingRight = !e->m_bFacingRight; }
bool Blocking(Enemy* e, long long index) { return GetCellCollision(Scene().MapCell(index), e->m_nTeam) != 0; }

// The patrol counter of the A patrols: runs to the limit, then restarts and turns.
void CountPatrol(Enemy* e) {
    // The limit itself still counts as part of the leg: with a limit of 60, calls 1 to 60 keep the
    // heading and call 61 resets the counter and turns.
    if (++e->m_nPatternCount > e->m_nPatternLimit) {
        e->m_nPatternCount = 0;
        Turn(e);
    }
}

double ClampSpeed(double v) {
    const double limit = g_StageHeader.m_dblStepSpeedLimit;
    if (v > limit) return limit;
    if (v < -limit) return -limit;
    return v;
}

// The map mode of the fix-up on one axis (the probes run it twice, as a move and its after-move
// slot do).
void FixIntoMap(double& pos, int size, int mapPixels) {
    for (int k = 0; k < 2; ++k) {
        // Edges are inclusive, hence the -1: a 32 pixel box at 610 in a 640 pixel map would end at
        // 641, so it goes back to 608 and ends on pixel 639.
        if (pos < 0) pos = 0;
        else if (pos + size - 1 >= mapPixels) pos = mapPixels - size;
    }
}
}

namespace {
// The rest of a velocity slot's move on one axis: the speed limit, the move, the fix-up.
ProbeStep FinishProbe(double pos, double v, int size, int mapPixels) {
    // The limit comes before the move, so the velocity handed back is the one really applied. From
    // 100 at speed 4, a 32 pixel box reaches 104 to 135, which is cells 3 and 4.
    v = ClampSpeed(v);
    pos += v;
    FixIntoMap(pos, size, mapPixels);
    const double end = pos + size - 1;
    return ProbeStep{pos, end, v, Trunc(pos) >> 5, Trunc(end) >> 5};
}
}

ProbeStep ProbeMoveX(const Enemy& e, double vx) {
    double v = vx;
    // A horizontal knock replaces the walking speed and shuts out acceleration. The enemy is const
    // here, so friction works on a local copy of the acceleration.
    if (e.m_dKnockVX != 0) {
        v = e.m_dKnockVX;
    } else if (e.m_dAX != 0) {
        double a = e.m_dAX;
        e.ApplyFriction(a);
        v += a;
    }
    return FinishProbe(e.m_dX, v, e.m_nBoxWidth, Scene().m_ScrollX.m_nMapPixels);
}

ProbeStep ProbeMoveY(const Enemy& e, double vy) {
    double v = vy, knock = e.m_dKnockVY;
    // A flying enemy adds the knock to its speed. On solid ground or riding, a downward knock is
    // dropped. Otherwise the new knock takes the place of the last one already in the speed: speed
    // 5, last 3, new 2 gives 4.
    if (knock != 0) {
        if (e.m_bFlying) v += knock;
        else if (knock > 0 && ((e.m_lpFootCell && GetCellCollision(e.m_lpFootCell, e.m_nTeam) != 0) || e.m_bRiding))
            knock = 0;
        else v = v - e.m_dLastKnockVY + knock;
    }
    if (knock == 0 && e.m_bFlying && e.m_dAY != 0) {
        double a = e.m_dAY;
        e.ApplyFriction(a);
        v += a;
    }
    return FinishProbe(e.m_dY, v, e.m_nBoxHeight, Scene().m_ScrollY.m_nMapPixels);
}

void Enemy::SetupMovement() {
    const double steps = Steps();
    m_dStepSpeed = ClampSpeed(m_Record.m_nSpeed / steps);
    m_dStepSubSpeed = ClampSpeed(m_Record.m_nSubSpeed / steps);
    // F is the speed before the division by the step rate, but taken after the clamp, so the
    // patrol limits below match the speed the enemy really moves at.
    const double S = m_dStepSpeed, F = S * steps;
    DecodeCondition(m_Record.m_nCondition, &m_nStartRange, &m_nStartCond);
    const int R = m_Record.m_nMoveRange, h = g_StageHeader.m_nSteps;
    switch (m_Record.m_nMovePattern) {
    case MOVE_HPATROL_A:
    case MOVE_VPATROL_A:
        // Zero speed would divide by zero, so the limit is then left alone. With range 4 and F 64
        // the leg is 128 / 64 + 1 = 3, times h steps.
        if (S != 0 && R != 0) m_nPatternLimit = (std::abs(Trunc(R * 32 / F)) + 1) * h;
        break;
    case MOVE_HPATROL_B:
    case MOVE_VPATROL_B:
        // Here the limit is no step count: the B patrols hand it to OscillationVelocity as the
        // amplitude.
        if (R != 0) m_nPatternLimit = R * 32 * h;
        break;
    case MOVE_CIRCLE:
        if (R != 0) {
            const int r = R * 32;
            // The placed position is the centre of the circle, so the box first shifts by the
            // radius, down when facing right and up otherwise, and both phases start at the
            // matching half of the turn.
            if (m_bFacingRight) {
                m_dY += r;
                m_nPhase = m_nPatternCount = 0;
            } else {
                m_dY -= r;
                m_nPhase = m_nPatternCount = 180 * h;
            }
            // Only the horizontal sign follows the speed's sign, which reverses the sense of
            // rotation; MoveCircle itself works with the absolute speed.
            m_nCircleSignX = S < 0 ? -1 : 1;
            m_nCircleSignY = 1;
            AfterMoveY();
            m_nPatternLimit = r * h;
        }
        break;
    case MOVE_BOSS:
        // The 1 is added before truncation: range 3 and F 64 give 1.5 + 1, cut to 2, times h steps
        // between vertical reversals.
        if (S != 0 && R != 0) m_nPatternLimit = Trunc(R * 32 / F + 1.0) * h;
        break;
    default: break;
    }
}

void DoNothing(Enemy*, Player*) {}

void MoveWalkTurn(Enemy* e, Player* p) {
    // During a knock on either axis the look-ahead is skipped, so the enemy does not turn at walls
    // or ledges while being pushed.
    if (e->m_dKnockVX == 0 && e->m_dKnockVY == 0) e->ProbeAheadX(e->m_dStepSpeed, 0, p);
    else e->m_dVX = e->FacingSign() * e->m_dStepSpeed;
}

void MoveHorizontal(Enemy* e, Player*) {
    e->m_dVX = e->FacingSign() * e->m_dStepSpeed;
    if (e->m_bFlying) e->m_dVY = e->m_dStepSubSpeed;
}

void MoveHPatrolA(Enemy* e, Player* p) {
    // Range -1 means no counted leg: the enemy turns at walls only, and the second argument
    // switches the ledge test off.
    if (e->m_Record.m_nMoveRange == -1) {
        e->ProbeAheadX(e->m_dStepSpeed, 1, p);
    } else if (e->m_nPatternLimit != 0) {
        CountPatrol(e);
        e->m_dVX = e->FacingSign() * e->m_dStepSpeed;
    }
    if (e->m_bFlying) e->m_dVY = e->m_dStepSubSpeed;
}

void MoveHPatrolB(Enemy* e, Player*) {
    e->m_dVX = e->FacingSign() * OscillationVelocity(e->m_nPatternLimit, 2, e->m_nPhase, e->m_Record.m_nSpeed, 0) *
               e->m_dStepSpeed;
    if (e->m_bFlying) e->m_dVY = e->m_dStepSubSpeed;
}

void MoveVertical(Enemy* e, Player*) {
    e->m_dVX = e->m_dStepSubSpeed;
    // Facing doubles as the vertical direction in the vertical patterns, so a Turn swaps up and
    // down.
    if (e->m_bFlying) e->m_dVY = e->FacingSign() * e->m_dStepSpeed;
}

void MoveVPatrolA(Enemy* e, Player* p) {
    e->m_dVX = e->m_dStepSubSpeed;
    if (!e->m_bFlying) return;
    if (e->m_Record.m_nMoveRange == -1) {
        e->m_dVY = e->FacingSign() * e->m_dStepSpeed;
        // ProbeAheadY only reports the obstacle. The turn made here leaves this step's velocity as
        // it is and takes effect on the next call.
        if (e->ProbeAheadY(e->m_dVY, p)) Turn(e);
    } else if (e->m_nPatternLimit != 0) {
        CountPatrol(e);
        e->m_dVY = e->FacingSign() * e->m_dStepSpeed;
    }
}

void MoveVPatrolB(Enemy* e, Player*) {
    e->m_dVX = e->m_dStepSubSpeed;
    if (e->m_bFlying)
        e->m_dVY = e->FacingSign() *
                   OscillationVelocity(e->m_nPatternLimit, 2, e->m_nPhase, e->m_Record.m_nSpeed, 0) * e->m_dStepSpeed;
}

void MoveCircle(Enemy* e, Player*) {
    if (e->m_nPatternLimit != 0) {
        const double s = std::fabs(e->m_dStepSpeed);
        // The oscillation takes a whole-number step, so the undivided speed is rounded to the
        // nearest integer.
        const int k = Trunc(Steps() * s + 0.5);
        // The axes keep separate phases, m_nPhase for x and m_nPatternCount for y, with y offset
        // by 90 to make a circle. The pattern counter is therefore not a step count in this
        // pattern.
        e->m_dVX = OscillationVelocity(e->m_nPatternLimit, 1, e->m_nPhase, k, 0) * e->m_nCircleSignX * s;
        if (e->m_bFlying)
            e->m_dVY = OscillationVelocity(e->m_nPatternLimit, 1, e->m_nPatternCount, k, 90) * e->m_nCircleSignY * s;
    }
    if (e->m_dStepSubSpeed != 0) e->m_dVX += e->m_dStepSubSpeed;
}

void MoveCharge(Enemy* e, Player* p) {
    const double S = e->m_dStepSpeed;
    // The first call aims at the player and stores the result; later calls replay that velocity,
    // so the charge does not follow a player who moves away.
    if (e->m_nPatternFlag == 0) {
        if (S != 0) {
            if (e->m_bFlying) {
                SteerTowards(e, p, S, 0, 0, 0);
                e->m_dChargeVX = e->m_dVX;
                e->m_dChargeVY = e->m_dVY;
            } else {
                HeadTowardsX(e, p, S);
                e->m_dChargeVX = e->m_dVX;
                e->m_dChargeVY = 0;
            }
        }
        e->m_nPatternFlag = 1;
        return;
    }
    e->m_dVX = e->m_dChargeVX;
    if (e->m_bFlying) e->m_dVY = e->m_dChargeVY;
}

void MoveHoming(Enemy* e, Player* p) {
    if (p->m_bDead) {
        e->m_dVX = e->m_dVY = 0;
        return;
    }
    const double S = e->m_dStepSpeed;
    if (S == 0) return;
    // An enemy that deals no damage and has a positive speed aims by the draw boxes, and so also
    // takes over the player's facing once it is close.
    if (e->m_bFlying) SteerTowards(e, p, S, 1, 0, e->m_Record.m_nDamage == 0 && S > 0);
    else HeadTowardsX(e, p, S);
}

void MoveBoss(Enemy* e, Player* p) {
    if (e->m_bFlying && e->m_nPatternLimit != 0) {
        // The flag picks up or down and flips each time the counter passes the limit; the
        // horizontal part is left to the static member called below.
        if (++e->m_nPatternCount > e->m_nPatternLimit) {
            e->m_nPatternCount = 0;
            e->m_nPatternFlag = !e->m_nPatternFlag;
        }
        e->m_dVY = e->m_nPatternFlag == 0 ? -e->m_dStepSpeed : e->m_dStepSpeed;
    }
    Enemy::MoveBoss(e, p, e->m_dStepSubSpeed);
}

// Raising MOVE_COUNT without adding a function still compiles and leaves a null pointer at the end
// of the table.
const MovementFn g_MovementTable[MOVE_COUNT] = {
    DoNothing, MoveWalkTurn, MoveHorizontal, MoveHPatrolA, MoveHPatrolB, MoveVertical,
    MoveVPatrolA, MoveVPatrolB, MoveCircle, MoveCharge, MoveHoming, MoveBoss,
};

void HeadTowardsX(GameObject* o, GameObject* target, double v) {
    // Equal centres count as the target being to the left. A negative v moves the object away
    // while it still faces the target.
    if (target->m_dX + target->m_nBoxWidth / 2 > o->m_dX + o->m_nBoxWidth / 2) {
        o->m_dVX = v;
        o->m_bFacingRight = 1;
    } else {
        o->m_dVX = -v;
        o->m_bFacingRight = 0;
    }
}

int SteerTowards(GameObject* o, GameObject* target, double v, int scroll, int exact, int drawBox) {
    const GameScene& s = Scene();
    double ox, oy, tx, ty;
    if (drawBox) {
        // The screen rectangles must be refreshed before they are read below; adding the camera
        // position turns them back into map pixels.
        o->GameObject::UpdateScreenRect();
        target->GameObject::UpdateScreenRect();
        const int camX = Trunc(s.m_ScrollX.m_dPos), camY = Trunc(s.m_ScrollY.m_dPos);
        ox = o->m_ScreenRect.m_nLeft + camX + o->m_nDrawWidth / 2;
        oy = o->m_ScreenRect.m_nTop + camY + o->m_nDrawHeight / 2;
        tx = target->m_ScreenRect.m_nLeft + camX + target->m_nDrawWidth / 2;
        ty = target->m_ScreenRect.m_nTop + camY + target->m_nDrawHeight / 2;
    } else {
        ox = o->m_dX + o->m_nBoxWidth / 2;
        oy = o->m_dY + o->m_nBoxHeight / 2;
        tx = target->m_dX + target->m_nBoxWidth / 2;
        ty = target->m_dY + target->m_nBoxHeight / 2;
    }
    const double dx = ox - tx, dy = oy - ty;
    const double sx = scroll ? s.m_ScrollX.ActiveSpeed() : 0.0, sy = scroll ? s.m_ScrollY.ActiveSpeed() : 0.0;
    // A negative speed flees on a fixed diagonal whatever the angle: v = -2 gives about 1.41 on
    // each axis. Facing is taken before the scroll speed is added, so scrolling cannot flip it.
    if (!exact && v < 0) {
        const double a = std::fabs(v) / std::sqrt(2.0);
        o->m_dVX = ox < tx ? -a : a;
        o->m_dVY = oy < ty ? -a : a;
        o->m_bFacingRight = o->m_dVX > 0 ? 1 : 0;
        o->m_dVX += sx;
        o->m_dVY += sy;
        return 0;
    }
    double d = std::sqrt(dx * dx + dy * dy);
    // With both centres on the same point this avoids a division by zero; both speeds come out as
    // 0 and the facing stays.
    if (d == 0) d = 1;
    // With the target 30 right and 40 below, the distance is 50 and v = 5 gives 3 across and 4
    // down.
    const double vx0 = -dx / d * v, vy0 = -dy / d * v;
    o->m_dVX = vx0;
    o->m_dVY = vy0;
    if (vx0 > 0) o->m_bFacingRight = 1;
    else if (vx0 < 0) o->m_bFacingRight = 0;
    if (sx != 0 && sy != 0 && target->m_bFlying && target->m_nOwnerKind == OBJKIND_PLAYER) {
        o->m_dVX = vx0 + sx;
        o->m_dVY = vy0 + sy;
    } else if (sx != 0) {
        // The horizontal approach is timed to arrive with the vertical one; without a vertical
        // speed there is no such time and the plain approach stands.
        if (std::fabs(dy) < 1 || vy0 == 0) {
            o->m_dVX = vx0 + sx;
        } else {
            // With dy = -40 and a vertical speed of 4 the time is 10 steps, so dx = -30 gives 3
            // plus the scroll speed. The time has no sign, which is why a negative v needs its own
            // case.
            const double t = std::fabs(dy / vy0);
            o->m_dVX = (v < 0 ? dx / t : -dx / t) + sx;
        }
    } else if (sy != 0) {
        if (std::fabs(dx) < 1 || vx0 == 0) {
            o->m_dVY = vy0 + sy;
        } else {
            const double t = std::fabs(dx / vx0);
            o->m_dVY = (v < 0 ? dy / t : -dy / t) + sy;
        }
    }
    // Returns 1 only in draw box mode, with the centres less than 3 pixels apart on both axes.
    if (drawBox && std::fabs(dx) < 3 && std::fabs(dy) < 3) {
        o->m_bFacingRight = target->m_bFacingRight;
        return 1;
    }
    return 0;
}

void Enemy::ProbeAheadX(double speed, int wallsOnly, Player*) {
    GameScene& s = Scene();
    m_dVX = FacingSign() * speed;
    // Looks one pixel further than the real step, so a wall is noticed before the box touches it;
    // the stored m_dVX does not include that pixel.
    const double pushed = m_dVX < 0 ? m_dVX - 1 : m_dVX + 1;
    const ProbeStep probe = ProbeMoveX(*this, pushed);
    // The side to test follows the probe's velocity, not the facing, since a knock may carry the
    // enemy backwards.
    const int leading = probe.m_dV < 0 ? Trunc(probe.m_dPos) : Trunc(probe.m_dEnd);
    if (Blocking(this, s.ProbeCellLine(this, leading, Trunc(m_dY), leading, Trunc(m_dBottom)))) {
        Turn(this);
        return;
    }
    if (m_bFlying) return;
    if (m_bTurnRequest) {
        Turn(this);
        m_dVX = -m_dVX;
        // The ridden enemy is looked up by serial because it may be gone, in which case only the
        // reversal applies. Its movement since m_RideRect is added, doubled when it runs against
        // the new facing: speed 3 with movement -2 gives -1.
        if (Enemy* ridden = g_lpEnemyList ? g_lpEnemyList->FindSerial(m_nRideSerial) : nullptr) {
            const double moved = ridden->m_dX - m_RideRect.m_dLeft;
            const bool against = (m_bFacingRight && moved < 0) || (!m_bFacingRight && moved > 0);
            m_dVX += against ? 2 * moved : moved;
        }
        m_bTurnRequest = 0;
        return;
    }
    if (wallsOnly) return;
    // The bottom edge is inclusive, so the row under the feet starts a pixel lower: bottom 319
    // gives 320.1 / 32, row 10. The clamp below keeps the index inside the map.
    int row = Trunc(m_dBottom + 1.1) / 32;
    if (row > s.m_ScrollY.m_nMapCells - 1) row = s.m_ScrollY.m_nMapCells - 1;
    if (row < 0) row = 0;
    const bool a = Blocking(this, s.CellIndex(probe.m_nCellLow, row));
    const bool b = Blocking(this, s.CellIndex(probe.m_nCellHigh, row));
    // With ground under one end only, the enemy faces the supported side. With ground under both
    // ends or neither, it keeps its facing.
    if (a && !b) m_bFacingRight = 0;
    else if (!a && b) m_bFacingRight = 1;
}

int Enemy::ProbeAheadY(double vy, Player*) {
    if (!m_bFlying || vy == 0) return 0;
    GameScene& s = Scene();
    // The velocity is stored even when the way is blocked; turning is up to the caller.
    m_dVY = vy;
    const ProbeStep probe = ProbeMoveY(*this, vy);
    const int line = probe.m_dV < 0 ? Trunc(probe.m_dPos) : Trunc(probe.m_dEnd);
    return Blocking(this, s.ProbeCellLine(this, Trunc(m_dX), line, Trunc(m_dRight), line)) ? 1 : 0;
}

void Enemy::MoveBoss(Enemy* boss, Player* player, double h) {
    GameScene& s = Scene();
    const ScrollAxis& ax = s.m_ScrollX;
    boss->GameObject::UpdateScreenRect();
    player->UpdateScreenRect();
    const ScreenRect& b = boss->m_ScreenRect;
    const ScreenRect& p = player->m_ScreenRect;
    const double sx = ax.ActiveSpeed();
    const double camX = ax.m_dPos, maxX = ax.m_nMaxPos - ax.m_nView;
    // The probe's screen edges after one horizontal step.
    auto probeLeft = [boss, &ax](ProbeStep step) {
        return Trunc(step.m_dPos - boss->m_nDrawOffsetX - Trunc(ax.m_dPos));
    };
    if (sx == 0) {
        // Without scrolling, a boss facing left holds its left edge near the right side of the
        // view. Below 608 it backs off, beyond 624 it returns if the player is further left, and
        // in between its velocity is left alone.
        if (!boss->m_bFacingRight) {
            if (b.m_nLeft < 608) boss->m_dVX = h;
            else if (p.m_nLeft < b.m_nLeft && b.m_nLeft > 624) boss->m_dVX = -h;
        } else {
            if (b.m_nRight > 32) boss->m_dVX = -h;
            else if (p.m_nRight > b.m_nRight && b.m_nRight < 16) boss->m_dVX = h;
        }
        return;
    }
    // The scroll speed moves the holding lines inwards: at speed 2 the margin is 3, giving 605 on
    // the right and 35 on the left.
    const double w = std::fabs(sx + 1);
    if (!boss->m_bFacingRight) {
        const double line = 608 - w;
        if (b.m_nLeft < line) {
            boss->m_dVX = h;
            const ProbeStep step = ProbeMoveX(*boss, boss->m_dVX);
            // If the step would carry the boss over the line faster than the screen scrolls, it
            // takes the scroll speed instead and so stands still on screen, provided the camera
            // still has room to move.
            if (probeLeft(step) > line && step.m_dV > sx && camX > 0 && maxX >= sx + camX) boss->m_dVX = sx;
        } else if (p.m_nLeft < b.m_nLeft && b.m_nLeft > line && camX > 0 && maxX >= sx + camX) {
            boss->m_dVX = sx - h;
        }
    } else {
        // The mirrored case holds the right edge of the draw box near the left side of the view,
        // so the width is added to the probed left edge.
        const double line = 32 + w;
        if (b.m_nRight > line) {
            boss->m_dVX = -h;
            const ProbeStep step = ProbeMoveX(*boss, boss->m_dVX);
            const int right = probeLeft(step) + boss->m_nDrawWidth - 1;
            if (right < line && step.m_dV < sx && sx + camX > 0 && maxX > camX) boss->m_dVX = sx;
        } else if (p.m_nRight > b.m_nRight && b.m_nRight < line && sx + camX > 0 && maxX > camX) {
            boss->m_dVX = sx + h;
        }
    }
}

void Enemy::CopyState(Enemy* copy, const Enemy* source) {
    // The copy is built from three parts; a member that none of them covers keeps the value it had
    // in the target.
    copy->CopyCharacter(*source);
    copy->m_DefeatItem = source->m_DefeatItem;
    copy->CopyEnemyFields(*source);
}
