// The character part of the player and the stage characters: set-up from the record, gravity,
// jump speed, landing and ceiling snaps, hit points and their gauge, knock-back, the action
// counters and moves, and the recent-contact history.
#include "objects/character.h"
#include "objects/player.h"
#include "objects/shot.h"
#include "scenes/game_scene.h"
#include "shell/app.h"
#include "shell/bitmap_list.h"
#include "shell/scene_manager.h"
#include "shell/trace.h"
#include "graphics/dd.h"
#include "sound/ds.h"
#include "platform/p_window.h"
#include <cmath>
#include <cstring>
#include <new>

// Turns a stage record into running state and supplies the rules of motion, hit points and actions
// that Enemy builds on. SetupFromRecord copies the record and converts its bytes to step units;
// gravity, knock-back, Push and AccelerateTo then change velocity or acceleration, which the
// overridden ApplyVelocityX and ApplyVelocityY turn into movement. Code that sets a position calls
// AfterMoveX or AfterMoveY afterwards, because the hit boxes are derived from the position and go
// stale otherwise. Upward speeds are negative throughout, and a stage cell is 32 pixels wide and
// high.
const int g_ShotSoundTable[27] = {
    SE_SHOT, SE_SHOT, SE_FIRE, SE_LIGHT, SE_WIND, SE_FIRE,  SE_LIGHT, SE_WIND, SE_FIRE,
    SE_LIGHT, SE_WIND, SE_THUNDER, SE_WIND, SE_WIND, SE_FIRE, SE_LIGHT, SE_DARK, SE_DARK,
    SE_DARK, SE_DARK, SE_SHOT, SE_LIGHT, SE_JUMP, SE_JUMP, SE_JUMP, SE_JUMP, -1,
};

namespace {
// Rounds towards zero, so -0.5 becomes 0 and not -1; the cell arithmetic below relies on
// coordinates that are not negative.
int Trunc(double v) { return (int)v; }
// Speeds closer to zero than this count as having no direction when a knock-back is compared with
// the present motion.
const double kEpsilon = 1e-8;
}

double ToStepSpeed(int value) { return value / g_StageHeader.m_dblSteps; }
// The record counts accelerations in hundredths: 50 stands for 0.5 before the division by
// m_dblSteps2.
double ToStepAccel(int value) { return value * 0.01 / g_StageHeader.m_dblSteps2; }

// Jump speeds are negative, so -jumpSpeed / g is the number of steps until gravity has used up the
// rise. With 2 steps, speed -5 and gravity 0.5 the limit is 2 + 10 = 12.
int JumpHoldLimit(double jumpSpeed) {
    const double g = g_StageHeader.m_dblStepGravity;
    // Without gravity the rise never ends and the division below would fail, so the limit is one
    // frame's steps.
    if (g <= 0) return g_StageHeader.m_nSteps;
    return Trunc(g_StageHeader.m_dblSteps - jumpSpeed / g);
}

Character::Character()
    : m_bDead(0), m_bAirborne(0), m_bRising(0), m_bHitLeft(0), m_bHitRight(0), m_bHitTop(0), m_bHitBottom(0),
      m_bHitHistoryUsed(0), m_lpHitHistory(nullptr), m_dKnockVX(0), m_dKnockVY(0), m_bKnockBack(0),
      m_dLastKnockVY(0), m_bFalling(0), m_bCeilingLatch(0), m_nAirSteps(0), m_lpFootCell(nullptr), m_nVanishCount(0),
      m_bTurnRequest(0), m_bRiding(0), m_nRideSerial(0), m_nHp(0), m_nHpBarTime(0), m_dHpBarChange(0),
      m_dHpBarStep(0), m_nHpBarLength(0), m_bTransparent(0), m_bHidden(0), m_BodyOffset{}, m_BaseBodyOffset{}, m_DamageOffset{}, m_BaseDamageOffset{} {
    memset(&m_Record, 0, sizeof m_Record);
}

// The history pointer has to be null before CopyCharacter runs, since that clears whatever list it
// finds there. The list is owned, and sharing it would give it back to the pool twice.
Character::Character(const Character& from) : GameObject(from), m_bHitHistoryUsed(0), m_lpHitHistory(nullptr) {
    CopyCharacter(from);
}

Character::~Character() {
    ListPool<HitHistory>::Give(m_lpHitHistory);
    m_lpHitHistory = nullptr;
}

void Character::CopyCharacter(const Character& from) {
    if (this == &from) return;
    CopyBase(from);
    m_dKnockVX = from.m_dKnockVX;
    m_dKnockVY = from.m_dKnockVY;
    m_bKnockBack = from.m_bKnockBack;
    m_dLastKnockVY = from.m_dLastKnockVY;
    m_bAirborne = from.m_bAirborne;
    m_bFalling = from.m_bFalling;
    m_bRising = from.m_bRising;
    m_bCeilingLatch = from.m_bCeilingLatch;
    m_nAirSteps = from.m_nAirSteps;
    // Points into the map and is not owned, so both characters may refer to the same cell.
    m_lpFootCell = from.m_lpFootCell;
    m_bDead = from.m_bDead;
    m_nVanishCount = from.m_nVanishCount;
    m_bHitLeft = from.m_bHitLeft;
    m_bHitRight = from.m_bHitRight;
    m_bHitTop = from.m_bHitTop;
    m_bHitBottom = from.m_bHitBottom;
    m_bTurnRequest = from.m_bTurnRequest;
    m_bRiding = from.m_bRiding;
    m_nRideSerial = from.m_nRideSerial;
    m_RideRect = from.m_RideRect;
    m_PrevRect = from.m_PrevRect;
    memcpy(&m_Record, &from.m_Record, sizeof m_Record);
    m_nHp = from.m_nHp;
    m_nHpBarTime = from.m_nHpBarTime;
    m_dHpBarChange = from.m_dHpBarChange;
    m_dHpBarStep = from.m_dHpBarStep;
    m_nHpBarLength = from.m_nHpBarLength;
    // Contacts belong to the original and are not carried over. An existing list is kept but
    // emptied; a used flag still at 1 is put right by the next AgeHitHistory.
    if (m_lpHitHistory) m_lpHitHistory->clear();
    m_bTransparent = from.m_bTransparent;
    m_bHidden = from.m_bHidden;
    m_BodyBox = from.m_BodyBox;
    m_BodyOffset = from.m_BodyOffset;
    m_BaseBodyOffset = from.m_BaseBodyOffset;
    m_DamageBox = from.m_DamageBox;
    m_DamageOffset = from.m_DamageOffset;
    m_BaseDamageOffset = from.m_BaseDamageOffset;
}

Item* Character::GetDefeatItem() { return nullptr; }
// The movement slots do nothing at this level. Enemy overrides these four to correct the edges,
// refresh the hit boxes and carry out the velocity.
int Character::AfterMoveX() { return 0; }
int Character::AfterMoveY() { return 0; }
int Character::ApplyVelocityX() { return 0; }
int Character::ApplyVelocityY() { return 0; }
void Character::ReservedHook(int, int, int) {}
int Character::ReservedQuery(int, int, int) { return 0; }

// With a null record only the running state is reset: m_Record stays as it is, hit points end at
// 0, and friction and top speed are worked out from the record already held.
void Character::SetupFromRecord(const CharacterRecord* record) {
    m_dKnockVX = m_dKnockVY = 0;
    m_bKnockBack = 0;
    m_dLastKnockVY = 0;
    m_bFalling = m_bRising = m_bCeilingLatch = 0;
    m_nAirSteps = 0;
    m_bRiding = 0;
    m_nRideSerial = 0;
    m_RideRect = RectD();
    ClearContactFlags();
    m_bTurnRequest = 0;
    m_lpFootCell = nullptr;
    m_bDead = 0;
    m_nVanishCount = 0;
    // Starts in the air; LandOnCell clears this at the first landing.
    m_bAirborne = 1;
    m_nHp = 0;
    m_nHpBarTime = 0;
    m_dHpBarChange = 0;
    m_dHpBarStep = 0;
    m_nHpBarLength = 0;
    if (record) {
        memcpy(&m_Record, record, sizeof m_Record);
        m_nHp = m_Record.m_nHP;
        m_bTransparent = m_Record.m_nTransparent != 0;
    }
    m_bHidden = 0;
    m_dFriction = ToStepAccel(m_Record.m_nFriction);
    m_dMaxSpeed = ToStepSpeed(m_Record.m_nMaxSpeed);
}

// A second call keeps the first list. If the pool has none to give, the pointer stays null, which
// ageing, lookup and adding all treat as no history.
void Character::CreateHitHistory() {
    if (m_lpHitHistory) return;
    m_lpHitHistory = ListPool<HitHistory>::Take();
    if (!m_lpHitHistory) {
        MemErrMesBox();
    }
}

// Counts every contact down by one and closes the gaps in place. Steps of 1, 3 and 2 become 2 and
// 1. The write index n never passes the entry being read, so no unread entry is overwritten.
void Character::AgeHitHistory() {
    if (!m_lpHitHistory || !m_bHitHistoryUsed) return;
    size_t n = 0;
    for (HitRecord& r : *m_lpHitHistory) {
        --r.m_nSteps;
        if (r.m_nSteps > 0) (*m_lpHitHistory)[n++] = r;
    }
    m_lpHitHistory->resize(n);
    if (n == 0) m_bHitHistoryUsed = 0;
}

int Character::HasHitHistory(int serial) const {
    if (!m_lpHitHistory) return 0;
    for (const HitRecord& r : *m_lpHitHistory)
        if (r.m_nSerial == serial) return 1;
    return 0;
}

// Does not look for an entry with the same serial; with duplicates, HasHitHistory answers 1 until
// the longest has run out.
void Character::AddHitHistory(int serial, int steps) {
    if (!m_lpHitHistory) return;
    m_lpHitHistory->push_back({serial, steps});
    m_bHitHistoryUsed = 1;
}

// Finds the take-off speed for a rise of about 16 pixels per power, given that gravity is taken
// off before each step's move. It solves s * (s - g) / (2 * g) = 16 * power for s and returns -s.
// With g 1 and power 2 the root is of 257, giving about -8.5, and the steps 7.5, 6.5 and so on
// down to 0.5 add up to about 32.
double Character::JumpSpeed(int power) const {
    const double g = g_StageHeader.m_dblStepGravity;
    // A negative power would take the root of a negative number: it jumps as power 0.
    double root = g * (16 * power * 8 + g);
    if (!(root > 0)) root = 0;
    double v = (-g - sqrt(root)) * 0.5;
    // The player jumps a little weaker, and more so under strong gravity: m_dblGravity 2 gives a
    // factor of 0.94.
    if (m_nOwnerKind == OBJKIND_PLAYER) v *= (0.99 - g_StageHeader.m_dblGravity * 0.025);
    return v;
}

void Character::ApplyGravityFree() {
    // An upward knock-back suspends gravity until it has decayed to 0.
    if (m_bFlying || m_bRiding || m_dKnockVY < 0) return;
    m_dVY += g_StageHeader.m_dblStepGravity;
}

// The foot cell counts only if it is solid for this character's team; riding a block counts as
// floor without any cell.
int Character::IsOnFloor() const {
    if (m_lpFootCell && GetCellCollision(m_lpFootCell, m_nTeam) != 0) return 1;
    return m_bRiding ? 1 : 0;
}

void Character::LandOnCell() {
    m_dVY = m_dAY = 0;
    m_bHitBottom = 1;
    m_nAirSteps = 0;
    m_bAirborne = m_bRising = m_bFalling = m_bKnockBack = 0;
    // Graphic 1 keeps its latch on landing, so StartJump goes on refusing it.
    if (m_nGraphic != 1) m_bCeilingLatch = 0;
    // Lifts the character until its bottom is on the last pixel row above the cell. A bottom of
    // 325.7 is 5 rows into its cell, so Y drops by 6 and the bottom becomes 319.7.
    m_dY -= (Trunc(m_dBottom) % 32) + 1;
    AfterMoveY();
}

void Character::BumpCeilingCell() {
    m_bFalling = m_bRising = m_bHitTop = m_bCeilingLatch = 1;
    m_dVY = m_dAY = 0;
    // Moves the top to the first row of the cell below. A top at 325.7 moves by 32 - 5 = 27 to
    // 352.7; one exactly at 320 moves a whole cell to 352.
    m_dY += 32 - (Trunc(m_dY) % 32);
    AfterMoveY();
}

void Character::LeaveBlock(int turn) {
    m_bRiding = 0;
    // A vertical knock-back under way keeps its speed; otherwise the character leaves the block
    // with none.
    if (m_dKnockVY == 0) m_dVY = 0;
    if (m_Record.m_nMovePattern == 1 && turn) m_bTurnRequest = 1;
}

void Character::StartJump(double speed) {
    // A bumped ceiling blocks new jumps until LandOnCell clears the latch, and a knock-back blocks
    // them until its flag is cleared.
    if (m_bAirborne || m_bCeilingLatch || m_bKnockBack) return;
    m_dVY = speed;
    m_bRising = m_bFalling = 1;
    // Riding has to end here, or ApplyGravityFree would skip the character and the jump would
    // never slow down.
    m_bRiding = 0;
}

// Both run for every character every step: what is already so is not written again, so that the
// cache lines of the characters that did not move stay clean.
void Character::ClearContactFlags() {
    if (m_bHitLeft | m_bHitRight | m_bHitTop | m_bHitBottom) m_bHitLeft = m_bHitRight = m_bHitTop = m_bHitBottom = 0;
}

void Character::SavePreviousRect() {
    const RectD now(m_dX, m_dY, m_dRight, m_dBottom);
    if (memcmp(&m_PrevRect, &now, sizeof now) != 0) m_PrevRect = now;
}

// Puts back the four edges only. The hit boxes still belong to the abandoned position until both
// update methods have run.
void Character::RestorePreviousRect() {
    m_dX = m_PrevRect.m_dLeft;
    m_dY = m_PrevRect.m_dTop;
    m_dRight = m_PrevRect.m_dRight;
    m_dBottom = m_PrevRect.m_dBottom;
}

void Character::UpdateHitBoxesX() {
    // Boxes lie on whole pixels and their right and bottom edges are inclusive, hence the - 1. At
    // X 100.7, offset 2 and width 12 cover 102 to 113.
    m_BodyBox.m_dLeft = Trunc(m_dX) + m_BodyOffset.m_nX;
    m_BodyBox.m_dRight = m_BodyBox.m_dLeft + m_BodyOffset.m_nWidth - 1;
    m_DamageBox.m_dLeft = Trunc(m_dX) + m_DamageOffset.m_nX;
    m_DamageBox.m_dRight = m_DamageBox.m_dLeft + m_DamageOffset.m_nWidth - 1;
}

void Character::UpdateHitBoxes() {
    m_BodyBox.m_dTop = Trunc(m_dY) + m_BodyOffset.m_nY;
    m_BodyBox.m_dBottom = m_BodyBox.m_dTop + m_BodyOffset.m_nHeight - 1;
    m_DamageBox.m_dTop = Trunc(m_dY) + m_DamageOffset.m_nY;
    m_DamageBox.m_dBottom = m_DamageBox.m_dTop + m_DamageOffset.m_nHeight - 1;
}

void Character::PlaceAtCell(int column, int row) {
    const GameScene* s = g_lpGameScene;
    // The run-time map has margin cells before the stage's own: column 3 with margin 2 starts at
    // 160, plus the draw offset. The half pixel keeps X away from a whole-pixel edge, where a tiny
    // error would change the truncated value.
    m_dX = (double)((column + s->m_ScrollX.m_nMargin) * 32 + m_nBaseDrawOffsetX) + 0.5;
    m_dY = (double)((row + s->m_ScrollY.m_nMargin) * 32 + m_nBaseDrawOffsetY);
    Recentre(m_Record.m_nSize, 1);
    AfterMoveX();
    AfterMoveY();
}

// Returns 1 when no hit points are left, also for a delta of 0 on a character already at 0. A
// maximum of 255 means invulnerable, and nothing changes.
int Character::ChangeHp(int delta) {
    const int max = m_Record.m_nHP;
    if (max == 255) return 0;
    // Healing is cut to what fits, so that the gauge shows the points really gained.
    if (delta > 0 && delta > max - m_nHp) delta = max - m_nHp;
    m_nHp += delta;
    if (m_nHp > max) m_nHp = max;
    if (m_nHp < 0) m_nHp = 0;
    // Leaving here also protects the divisions below: with a maximum of 0 the hit points are
    // always clamped to 0.
    if (m_nHp <= 0) {
        m_nHp = 0;
        return 1;
    }
    if (delta == 0) return 0;
    m_nHpBarTime = 120;
    // The gauge is 50 pixels long. Losing 4 of 10 points leaves a length of 30 and a change of
    // -20, which shrinks by a third of a pixel per draw.
    m_nHpBarLength = m_nHp * 50 / max;
    m_dHpBarChange = (double)delta * 50 / max;
    m_dHpBarStep = m_dHpBarChange / 60;
    return 0;
}

// Draws the gauge and also advances it, so its time runs in draws and not in logic steps.
void Character::DrawHpBar(SD* target) {
    if (m_nHpBarTime <= 0 || m_bDead) return;
    SD* acc = &g_SD[BMP_ACCESSORY];
    const int x = m_ScreenRect.m_nLeft + m_nDrawWidth / 2 - 25;
    const int y = m_ScreenRect.m_nTop - 3;
    DDBltFast(target, x, y, 50, 2, acc, 0, 64, BLT_TRANSMIT);
    DDBltFast(target, x, y, m_nHpBarLength, 2, acc, 0, m_nHpBarLength <= 16 ? 96 : 80, BLT_TRANSMIT);
    if (m_dHpBarChange < 0) {
        // A loss is drawn to the right of what remains, while a gain covers the right end of the
        // filled part.
        DDBltFast(target, x + m_nHpBarLength, y, Trunc(-m_dHpBarChange), 2, acc, 0, 112, BLT_TRANSMIT);
    } else if (m_dHpBarChange > 0) {
        const int w = Trunc(m_dHpBarChange);
        DDBltFast(target, x + m_nHpBarLength - w, y, w, 2, acc, 0, 128, BLT_TRANSMIT);
    }
    --m_nHpBarTime;
    // The timer goes from 119 to 60 in the first 60 draws, which take off the whole change; the
    // last 60 show the gauge at rest.
    if (m_nHpBarTime >= 60) m_dHpBarChange -= m_dHpBarStep;
    else m_dHpBarChange = 0;
}

void Character::PlayShotSound(int graphic) const {
    if (graphic < 0 || graphic >= 27) return;
    if (g_ShotSoundTable[graphic] >= 0) DSPlay(g_ShotSoundTable[graphic]);
}

void Character::ApplyKnockBack(int power, double dx, double dy) {
    // Power 0 leaves even a running knock-back untouched.
    if (power == 0) return;
    SpeedForDistance(m_dKnockVX, m_dKnockVY, power, dx, dy);
    // True only for clearly opposite signs: 2 against -3, but not 2 against 0.
    auto opposes = [](double a, double b) { return (a > kEpsilon && b < -kEpsilon) || (a < -kEpsilon && b > kEpsilon); };
    if (m_dAX != 0 && opposes(m_dAX, m_dKnockVX)) m_dAX = 0;
    if (m_dAY != 0 && opposes(m_dAY, m_dKnockVY)) m_dAY = 0;
    // There is no such test for m_dVX, which Enemy::ApplyVelocityX replaces by the knock-back
    // speed anyway.
    if (opposes(m_dVY, m_dKnockVY)) m_dVY = 0;
    m_bKnockBack = 1;
}

void Character::KnockBackFrom(const Character* other) {
    ApplyKnockBack(other->m_Record.m_nImpact, other->m_dVX, other->m_dVY);
}

void Character::KnockBackFromShot(const Shot* shot) {
    // A shot with m_bNormal set throws along its flight; others throw sideways only, by their
    // facing.
    if (shot->m_bNormal) ApplyKnockBack(shot->m_Def.m_nImpact, shot->m_dVX, shot->m_dVY);
    else ApplyKnockBack(shot->m_Def.m_nImpact, shot->FacingSign(), 0);
}

void Character::ApplyKnockBackY() {
    if (m_dKnockVY != 0) {
        if (m_bFlying) {
            m_dVY += m_dKnockVY;
        } else if (m_dKnockVY > 0 && ((m_lpFootCell && GetCellCollision(m_lpFootCell, m_nTeam) != 0) || m_bRiding)) {
            m_dKnockVY = 0;
        } else {
            // Vertical speed lasts from step to step here, so the previous share is taken out
            // before the new one goes in. From speed 1, a knock-back of -3 gives -2; when it has
            // decayed to -2.5 the result is -2 + 3 - 2.5 = -1.5, again 1 plus the present share.
            m_dVY = m_dVY - m_dLastKnockVY + m_dKnockVY;
        }
    }
    m_dLastKnockVY = m_dKnockVY;
}

namespace {
void Decay(double& v) {
    if (v == 0) return;
    const double d = 1 / g_StageHeader.m_dblSteps;
    if (v > 0) {
        v -= d;
        if (v < 0) v = 0;
    } else {
        v += d;
        if (v > 0) v = 0;
    }
}
}

void Character::DecayKnockBackX() { Decay(m_dKnockVX); }
void Character::DecayKnockBackY() { Decay(m_dKnockVY); }

// Times are first worked out in units of 6 and multiplied by the steps per frame at the end. At 2
// steps, interval 10 and timing 4 give an interval of 120 and a first cool-down of 72.
void Character::PrepareAction(ActiveAction* a, const ActionEntry* e) const {
    const int h = g_StageHeader.m_nSteps;
    a->m_nIntervalSteps = e->m_nInterval * 6;
    a->m_nCoolDown = (e->m_nInterval - e->m_nTiming) * 6;
    // A timing longer than the interval would start below zero; it starts ready instead.
    if (a->m_nCoolDown < 0) a->m_nCoolDown = 0;
    a->m_nDurationSteps = e->m_nDuration * 6;
    if (e->m_nDuration != 0) a->m_nPeriod = (e->m_nDuration * 6) / e->m_nDuration;
    a->m_dActSpeed = ToStepSpeed(e->m_nSpeed);
    a->m_dActMaxSpeed = e->m_nMaxSpeed / g_StageHeader.m_dblSteps;
    switch (e->m_nKind) {
    case ACTION_JUMP: a->m_dActSpeed = JumpSpeed(e->m_nDuration); break;
    case ACTION_MOVE_A:
        // A move of duration 0 never runs; it gets no speed rather than a division by 0.
        a->m_dActSpeed = e->m_nDuration != 0
                             ? (double)(e->m_nImpact * 16) / (e->m_nDuration * 6) / g_StageHeader.m_dblSteps
                             : 0.0;
        break;
    case ACTION_ACCEL_MOVE: a->m_dActSpeed = a->m_dActSpeed / g_StageHeader.m_dblSteps / 60; break;
    case ACTION_WARP: a->m_dWarpDistance = e->m_nDuration * 16; break;
    default: break;
    }
    a->m_nIntervalSteps *= h;
    a->m_nCoolDown *= h;
    a->m_nDurationSteps *= h;
    a->m_nPeriod *= h;
}

namespace {
// Front and back against the facing; other directions as they are.
int ResolveDirection(int dir, int facingRight) {
    if (dir == DIR_FRONT) return facingRight ? DIR_RIGHT : DIR_LEFT;
    if (dir == DIR_BACK) return facingRight ? DIR_LEFT : DIR_RIGHT;
    return dir;
}
}

// Adds to the velocity already there, so several pushes in one step combine. Speed 0 is a full
// stop that also drops the acceleration; directions relative to the player do nothing.
void Character::Push(const ActiveAction* a) {
    const double v = a->m_dActSpeed;
    if (v == 0) {
        m_dVX = m_dVY = m_dAX = m_dAY = 0;
        return;
    }
    switch (ResolveDirection(a->m_Entry.m_nDirection, m_bFacingRight)) {
    case DIR_LEFT: m_dVX -= v; break;
    case DIR_RIGHT: m_dVX += v; break;
    case DIR_UP: m_dVY -= v; break;
    case DIR_DOWN: m_dVY += v; break;
    default: break;
    }
}

// Speed 0 drops the acceleration but, unlike Push, leaves the velocity alone.
void Character::AccelerateTo(const ActiveAction* a) {
    const double v = a->m_dActSpeed, max = a->m_dActMaxSpeed;
    if (v == 0) {
        m_dAX = m_dAY = 0;
        return;
    }
    switch (ResolveDirection(a->m_Entry.m_nDirection, m_bFacingRight)) {
    case DIR_LEFT:
        // Only an acceleration still inside the limit is changed. With a limit of 3 and speed 1,
        // -2.5 becomes -3, while -4 stays as it is.
        if (m_dAX > -max) {
            m_dAX -= v;
            if (m_dAX < -max) m_dAX = -max;
        }
        break;
    case DIR_RIGHT:
        if (m_dAX < max) {
            m_dAX += v;
            if (m_dAX > max) m_dAX = max;
        }
        break;
    case DIR_UP:
        if (m_dAY > -max) {
            m_dAY -= v;
            if (m_dAY < -max) m_dAY = -max;
        }
        break;
    case DIR_DOWN:
        if (m_dAY < max) {
            m_dAY += v;
            if (m_dAY > max) m_dAY = max;
        }
        break;
    default: break;
    }
}

// Moves first, then checks the new place, and returns 0 with the old position restored if it is
// outside the stage or blocked.
int Character::Warp(const ActiveAction* a, const Player* p) {
    int dir = ResolveDirection(a->m_Entry.m_nDirection, m_bFacingRight);
    // The player's front and back follow the player's facing, not that of the character that
    // warps.
    if (dir == DIR_PLAYER_FRONT) dir = p->m_bFacingRight ? DIR_PLAYER_RIGHT : DIR_PLAYER_LEFT;
    else if (dir == DIR_PLAYER_BACK) dir = p->m_bFacingRight ? DIR_PLAYER_LEFT : DIR_PLAYER_RIGHT;
    const double d = a->m_dWarpDistance;
    const RectD saved(m_dX, m_dY, m_dRight, m_dBottom);
    switch (dir) {
    case DIR_LEFT: m_dX -= d; AfterMoveX(); break;
    case DIR_RIGHT: m_dX += d; AfterMoveX(); break;
    case DIR_UP: m_dY -= d; AfterMoveY(); break;
    case DIR_DOWN: m_dY += d; AfterMoveY(); break;
    case DIR_PLAYER_LEFT:
    case DIR_PLAYER_RIGHT:
    case DIR_PLAYER_ABOVE:
    case DIR_PLAYER_BELOW: {
        // The distance is measured between centres: a player at 100 with width 16 has centre 108,
        // so a warp of 48 to the right puts a character 16 wide at 148.
        const double centre = p->m_dX + p->m_nBoxWidth / 2;
        if (dir == DIR_PLAYER_LEFT) m_dX = centre - d - m_nBoxWidth / 2;
        else if (dir == DIR_PLAYER_RIGHT) m_dX = centre + d - m_nBoxWidth / 2;
        else m_dX = centre - m_nBoxWidth / 2;
        // Flyers line up with the middle of the player. Others get the player's bottom edge, which
        // is inclusive, hence the height less 1.
        double y = m_bFlying ? p->m_dY + p->m_nBoxHeight / 2 - m_nBoxHeight / 2 : p->m_dBottom - (m_nBoxHeight - 1);
        if (dir == DIR_PLAYER_ABOVE) y -= d;
        else if (dir == DIR_PLAYER_BELOW) y += d;
        m_dY = y;
        AfterMoveX();
        AfterMoveY();
        break;
    }
    default: break;
    }
    if (IsInStage(1) && !g_lpGameScene->IsPlaceBlocked(this)) return 1;
    m_dX = saved.m_dLeft;
    m_dY = saved.m_dTop;
    m_dRight = saved.m_dRight;
    m_dBottom = saved.m_dBottom;
    // The slots run again because the hit boxes were already moved to the rejected place.
    AfterMoveY();
    AfterMoveX();
    return 0;
}

void Character::HashInto(WorldHash& h) const {
    GameObject::HashInto(h);
    h.Add(m_dKnockVX);
    h.Add(m_dKnockVY);
    h.Add(m_bKnockBack);
    h.Add(m_dLastKnockVY);
    h.Add(m_bAirborne);
    h.Add(m_bFalling);
    h.Add(m_bRising);
    h.Add(m_bCeilingLatch);
    h.Add(m_nAirSteps);
    // Hashed as an index, since the address of the map can differ between runs with the same
    // state.
    h.Add(m_lpFootCell && !g_MapCells.empty() ? (int64_t)(m_lpFootCell - g_MapCells.data()) : (int64_t)-1);
    h.Add(m_bDead);
    h.Add(m_nVanishCount);
    h.Add(m_bHitLeft);
    h.Add(m_bHitRight);
    h.Add(m_bHitTop);
    h.Add(m_bHitBottom);
    h.Add(m_bTurnRequest);
    h.Add(m_bRiding);
    h.Add(m_nRideSerial);
    for (const RectD* r : {&m_RideRect, &m_PrevRect, &m_BodyBox, &m_DamageBox}) {
        h.Add(r->m_dLeft);
        h.Add(r->m_dTop);
        h.Add(r->m_dRight);
        h.Add(r->m_dBottom);
    }
    h.AddBytes(&m_Record, sizeof m_Record);
    h.Add(m_nHp);
    // The gauge's time and change are left out: DrawHpBar alters them, so the hash would depend on
    // the number of draws.
    h.Add(m_nHpBarLength);
    h.Add(m_bTransparent);
    h.Add(m_bHidden);
    h.AddBytes(&m_BodyOffset, sizeof m_BodyOffset);
    h.AddBytes(&m_DamageOffset, sizeof m_DamageOffset);
    h.Add(m_lpHitHistory ? (int)m_lpHitHistory->size() : -1);
    if (m_lpHitHistory)
        for (const HitRecord& r : *m_lpHitHistory) {
            h.Add(r.m_nSerial);
            h.Add(r.m_nSteps);
        }
}
