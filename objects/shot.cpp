// Shots: set-up from an action definition, lifetimes, movements, the sword, map tests and
// drawing.
#include "objects/shot.h"
#include "objects/character.h"
#include "objects/enemy.h"
#include "objects/player.h"
#include "objects/shot_emit.h"
#include "scenes/game_scene.h"
#include "shell/app.h"
#include "shell/bitmap_list.h"
#include "shell/scene_manager.h"
#include "graphics/dd.h"
#include <cmath>

namespace {
// Gives shots their life from firing to drawing. Init copies the definition and turns speed and
// range into a velocity per logic step and a lifetime in steps. Move then picks the movement by
// type and reports the end of that lifetime, while ApplyVelocityX and ApplyVelocityY change the
// position and keep edges and cells in line with it. IsOutOfRange and HitsMap answer whether the
// shot has left the view or met a blocking cell. The sword goes its own way: Move places it beside
// its holder, with no lifetime count.
int Trunc(double v) { return (int)v; }
GameScene& Scene() { return *g_lpGameScene; }

// The sword swings through three frames of 7 ticks and then rests on the end mark, which the
// stepper never walks past; a projectile loops two frames of 8 ticks.
AnimFrame s_SwordAnim[] = {{0, 7, 0}, {1, 7, 0}, {2, 7, 0}, {SHOTANIM_END, ANIM_FOREVER, 0}};
AnimFrame s_ProjectileAnim[] = {{0, 8, 0}, {1, 8, 0}, {ANIM_RESTART, 0, 0}};

enum { SHOT_SIZE = 16, SWORD_WIDTH = 32, SWORD_HEIGHT = 24, SHOT_GRAPHICS = 27 };
}

// Indexed by SHOTANIM_SWORD and SHOTANIM_PROJECTILE, so the order must stay.
AnimFrame* g_ShotAnimTable[2] = {s_SwordAnim, s_ProjectileAnim};

// Returns a view into the entry, not a copy: what Init writes through it changes the action
// itself. The asserts beside ShotDefinition guard the layout this relies on.
ShotDefinition* EntryShotDefinition(ActionEntry* entry) {
    return reinterpret_cast<ShotDefinition*>(&entry->m_nGraphic);
}

int ClampSizeFactor(int size) {
    if (size < 1) return 1;
    return size > 10 ? 10 : size;
}

void RefreshScreenRect(GameObject* object) {
    if (!object) return;
    // The player is recognised by address and called through g_Player, so that Player's own
    // version of the method runs.
    if (object == &g_Player) g_Player.UpdateScreenRect();
    else object->UpdateScreenRect();
}

Shot::Shot()
    : m_bNormal(1), m_nLifetime(0), m_bPierce(0), m_bEnemyShot(0), m_nMoveState(0), m_Def{}, m_bCancelShots(0),
      m_lpHitList(nullptr) {}

// The hit list is left out on purpose: two shots holding one list would both give it back to the
// pool. A new field must be added here by hand.
Shot::Shot(const Shot& from)
    : GameObject(from), m_bNormal(from.m_bNormal), m_nLifetime(from.m_nLifetime), m_bPierce(from.m_bPierce),
      m_bEnemyShot(from.m_bEnemyShot), m_nMoveState(from.m_nMoveState), m_Def(from.m_Def),
      m_bCancelShots(from.m_bCancelShots), m_lpHitList(nullptr) {}

Shot::~Shot() {
    ListPool<ShotHitList>::Give(m_lpHitList);
    m_lpHitList = nullptr;
}

void Shot::Init(int serial, Character* shooter, int kind, ShotDefinition* def, double x, double y, double vx,
                double vy) {
    // Written to the caller's definition, so the action entry keeps size 1 from then on.
    if (def->m_nSize == 0) def->m_nSize = 1;
    m_Def = *def;
    const int sword = kind == ACTION_SWORD;
    m_bNormal = sword ? 0 : 1;
    const int w = sword ? SWORD_WIDTH : SHOT_SIZE, h = sword ? SWORD_HEIGHT : SHOT_SIZE;
    Setup(shooter->m_nOwnerKind, serial, m_Def.m_nTeam, m_Def.m_nGraphic, g_ShotAnimTable,
          sword ? SHOTANIM_SWORD : SHOTANIM_PROJECTILE, 0, 0, w, h, w, h, vx > 0 ? 1 : 0, FLIGHT_PASS,
          ClampSizeFactor(m_Def.m_nSize));
    // Team -1 means the shooter's team. Setup was given the raw value, so m_nTeam is set again
    // below.
    if (m_Def.m_nTeam == -1) m_Def.m_nTeam = shooter->m_Record.m_nTeam;
    m_nTeam = m_Def.m_nTeam;

    const double steps = g_StageHeader.m_dblSteps;
    m_dX = x;
    FixX();
    m_dY = y;
    GameObject::FixY(2);
    // Speeds come in per frame and are kept per step: 8 pixels a frame with 4 steps gives 2.
    m_dVX = vx / steps;
    m_dVY = vy / steps;

    const int range = m_Def.m_nRange;
    if (range == 0) {
        // Range 0 means no limit; Move skips the count for it.
        m_nLifetime = 0;
    } else if (m_Def.m_nSpeed == 0) {
        // Without a speed the range is a time in tenths of a second.
        m_nLifetime = Trunc(range * g_nFrameRate / 10 * steps);
    } else {
        // With a speed, range counts units of 16 pixels, less the shot's own width: range 10 and
        // width 16 leave 144 pixels. At speed 8 and 4 steps a frame that is 144 / 2 = 72 steps.
        double distance = range * 16 - m_nBoxWidth;
        if (distance < 0) distance = 0;
        const double s = fabs(m_Def.m_nSpeed / steps);
        if (distance > 0 && s > 0) m_nLifetime = Trunc(distance / s);
        else if (Trunc(steps * s) > m_nBoxWidth) m_nLifetime = Trunc(m_nBoxWidth / s);
        else m_nLifetime = Trunc(steps);
        if (m_nLifetime < steps) {
            // Shorter than a frame: the shot covers its distance in exactly one frame.
            const double sum = fabs(vx) + fabs(vy);
            m_dVX = sum != 0 ? (distance / steps) * vx / sum : 0;
            m_dVY = sum != 0 ? (distance / steps) * vy / sum : 0;
            m_nLifetime = Trunc(steps);
        }
    }

    // Penetration 1 pierces, 2 cancels shots, 3 does both, and other values do neither.
    const int pen = m_Def.m_nPenetration;
    m_bPierce = (pen == 1 || pen == 3) ? 1 : 0;
    m_bCancelShots = (pen == 2 || pen == 3) ? 1 : 0;
    m_bEnemyShot = shooter->m_nOwnerKind != OBJKIND_PLAYER ? 1 : 0;
    // Movements take 0 as their first call, so a shot set up again starts its movement afresh, and
    // without old hits.
    m_nMoveState = 0;
    ListPool<ShotHitList>::Give(m_lpHitList);
    m_lpHitList = nullptr;
}

void Shot::CreateHitList() {
    if (!m_lpHitList) m_lpHitList = ListPool<ShotHitList>::Take();
}

// Without a list no hit is known and AddHit drops the serial, so CreateHitList has to come before
// the first hit.
int Shot::HasHit(int serial) const {
    if (!m_lpHitList) return 0;
    for (int s : *m_lpHitList)
        if (s == serial) return 1;
    return 0;
}

void Shot::AddHit(int serial) {
    if (m_lpHitList) m_lpHitList->push_back(serial);
}

// Returns 1 when the lifetime is used up. The count is tested before it drops, so a lifetime of 3
// gives three calls with 0 and then a 1. A type outside the table leaves the velocity alone but
// still counts down.
int Shot::Move(GameObject* target) {
    if (!m_bNormal) {
        ShotMoveSword(this, target);
        return 0;
    }
    const int type = m_Def.m_nMoveType;
    if (type >= 0 && type < SHOTMOVE_COUNT) g_ShotTable[SHOTTABLE_MOVES + type].m_lpfnMove(this, target);
    if (m_Def.m_nRange != 0) {
        if (m_nLifetime <= 0) return 1;
        --m_nLifetime;
    }
    return 0;
}

// Returns 3 when the shot was pushed back inside the map, else 0. The right edge is inclusive: on
// a 640 pixel map a shot 16 wide may stand at x 624, where its right edge is 639. Call it after
// any change of m_dX, as the right edge and the 32 pixel cells are derived here.
int Shot::FixX() {
    const int mapWidth = Scene().m_ScrollX.m_nMapPixels;
    int code = 0;
    if (m_dX < 0) {
        m_dX = 0;
        code = 3;
    } else if (m_dX + m_nBoxWidth - 1 >= mapWidth) {
        m_dX = mapWidth - m_nBoxWidth;
        code = 3;
    }
    m_dRight = m_dX + m_nBoxWidth - 1;
    m_Cells.m_nLeft = Trunc(m_dX) >> 5;
    m_Cells.m_nRight = Trunc(m_dRight) >> 5;
    return code;
}

int Shot::ApplyVelocityX() {
    if (m_dAX != 0) {
        ApplyFriction(m_dAX);
        m_dVX += m_dAX;
    }
    // The limit comes after the acceleration and before the move, so no step is longer than
    // allowed.
    const double limit = g_StageHeader.m_dblStepSpeedLimit;
    if (m_dVX > limit) m_dVX = limit;
    else if (m_dVX < -limit) m_dVX = -limit;
    m_dX += m_dVX;
    return FixX() == 3 ? 1 : 0;
}

int Shot::ApplyVelocityY() {
    // The shot's own vertical acceleration counts while it flies; ShotMoveFall switches that off.
    if (m_bFlying && m_dAY != 0) {
        ApplyFriction(m_dAY);
        m_dVY += m_dAY;
    }
    const int code = MoveY(2);
    FixY(2);
    return code;
}

int Shot::IsOutOfRange() const {
    if (m_bOnScreen) return 0;
    const GameScene& s = Scene();
    // Enemy shots get a further screen on each side: with the view at x 1000 they are kept between
    // 360 and 2280, the player's between 1000 and 1640. Past that, a shot goes unless it is moving
    // back towards the view.
    const double widenX = m_bEnemyShot ? 640 : 0, widenY = m_bEnemyShot ? 480 : 0;
    const double left = s.m_ScrollX.m_dPos - widenX, right = s.m_ScrollX.m_dPos + 640 + widenX;
    const double top = s.m_ScrollY.m_dPos - widenY, bottom = s.m_ScrollY.m_dPos + 480 + widenY;
    if (m_dRight < left && m_dVX <= 0) return 1;
    if (m_dX >= right && m_dVX >= 0) return 1;
    // A wave swings back by itself, so leaving at the top or bottom doesn't end it.
    const int wave = m_Def.m_nMoveType == SHOTMOVE_WAVE_UP || m_Def.m_nMoveType == SHOTMOVE_WAVE_DOWN;
    if (!wave) {
        if (m_dBottom < top && m_dVY <= 0) return 1;
        if (m_dY >= bottom && m_dVY >= 0) return 1;
    }
    // FixX holds shots at the map's side edges, so reaching the edge is the sign; this applies to
    // shots off the screen.
    if (m_dX <= 0 || m_dRight >= s.m_ScrollX.m_nMapPixels - 1) return 1;
    if (m_dY <= 0 || m_dBottom >= s.m_ScrollY.m_nMapPixels - 1) return 1;
    return 0;
}

int Shot::HitsMap() const {
    if (m_bPierce) return 0;
    GameScene& s = Scene();
    auto blocks = [&](int column, int row) {
        return GetCellCollision(s.MapCell(s.CellIndex(column, row)), m_nTeam) != 0;
    };
    // A box up to 32 pixels wide can touch no more than two columns, so testing the corners is
    // enough.
    if (m_nBoxWidth <= 32) {
        return (blocks(m_Cells.m_nLeft, m_Cells.m_nTop) || blocks(m_Cells.m_nRight, m_Cells.m_nTop) ||
                blocks(m_Cells.m_nLeft, m_Cells.m_nBottom) || blocks(m_Cells.m_nRight, m_Cells.m_nBottom))
                   ? 1
                   : 0;
    }
    // A wider shot: points every 32 pixels from its corner, the last of each row and column
    // on the far edge.
    const int x0 = Trunc(m_dX), y0 = Trunc(m_dY);
    const int w = m_nBoxWidth, h = m_nBoxHeight;
    // The last point is pulled back to the far edge so that no cell is missed: width 40 gives the
    // offsets 0, 32 and 39.
    for (int dy = 0;; dy += 32) {
        const int py = y0 + (dy < h - 1 ? dy : h - 1);
        for (int dx = 0;; dx += 32) {
            const int px = x0 + (dx < w - 1 ? dx : w - 1);
            if (blocks(px >> 5, py >> 5)) return 1;
            if (dx >= w - 1) break;
        }
        if (dy >= h - 1) break;
    }
    return 0;
}

void Shot::Draw(SD* target, int paused) {
    // Each unpaused draw advances the animation, while a pause just reads it. After its swing the
    // sword rests on a negative end mark, so it is no longer drawn.
    const int f = paused ? GetAnimValue(&m_Anim) : StepAnim(&m_Anim);
    if (f < 0) return;
    int sx, sy, w, h;
    if (!m_bNormal) {
        w = SWORD_WIDTH;
        h = SWORD_HEIGHT;
        sx = f * SWORD_WIDTH;
        sy = (m_bFacingRight ? 1 : 0) * SWORD_HEIGHT;
    } else {
        if (m_nGraphic < 0 || m_nGraphic >= SHOT_GRAPHICS) return;
        w = h = SHOT_SIZE;
        sx = (f + 2 * (m_bFacingRight ? 1 : 0)) * SHOT_SIZE;
        // The first three rows of 16 are taken by the sword's two rows of 24, one for each facing.
        // Columns 0 and 1 face left, 2 and 3 right.
        sy = (m_nGraphic + 3) * SHOT_SIZE;
    }
    if (m_Def.m_nSize <= 1) {
        DDBltFast(target, m_ScreenRect.m_nLeft, m_ScreenRect.m_nTop, w, h,
                  SpriteSurface(ChooseSpriteSurface(BMP_SHOT, 0)), sx, sy, BLT_TRANSMIT);
    } else {
        DDBlt(target, m_ScreenRect.m_nLeft, m_ScreenRect.m_nTop, m_nDrawWidth, m_nDrawHeight,
              SpriteSurface(ChooseSpriteSurface(BMP_SHOT, 1)), sx, sy, w, h, BLT_TRANSMIT);
    }
}

void ShotMoveSword(Shot* sword, GameObject* holder) {
    if (!holder) return;
    const GameScene& s = Scene();
    sword->m_bFacingRight = holder->m_bFacingRight;
    // The holder's screen rectangle is read next, so it has to be brought up to date first; adding
    // the scroll position turns it back into map coordinates.
    RefreshScreenRect(holder);
    if (sword->m_bFacingRight) sword->m_dX = holder->m_ScreenRect.m_nRight + s.m_ScrollX.m_dPos + 1;
    else sword->m_dX = holder->m_ScreenRect.m_nLeft + s.m_ScrollX.m_dPos - sword->m_nDrawWidth;
    sword->FixX();
    // The blade comes down in three stages to the holder's middle.
    const int k = sword->m_nDrawHeight / 3;
    const double base = holder->m_dY + holder->m_nBoxHeight / 2 - sword->m_nDrawHeight / 2 - 2 * k;
    const int steps = g_StageHeader.m_nSteps;
    if (sword->m_nMoveState <= 7 * steps) sword->m_dY = base;
    else if (sword->m_nMoveState <= 14 * steps) sword->m_dY = base + k;
    else sword->m_dY = base + 2 * k;
    sword->GameObject::FixY(2);
    ++sword->m_nMoveState;
}

void DoNothing(Shot*, GameObject*) {}

// Aims once, on the first call, and then flies straight. A missing target uses up that call too,
// so the shot won't aim later.
void ShotMoveAimed(Shot* shot, GameObject* target) {
    if (shot->m_nMoveState != 0) return;
    shot->m_nMoveState = 1;
    // A spread's emitter has aimed the whole fan already.
    if (shot->m_Def.m_nFormation == FORMATION_SPREAD || !target) return;
    SteerTowards(shot, target, shot->m_Def.m_nSpeed / g_StageHeader.m_dblSteps, 1, 1, 1);
}

namespace {
// Weaves 96 pixels about the line at 3 degrees a frame; the offset chooses the first way.
void MoveWave(Shot* shot, double offset) {
    if (shot->m_nMoveState == 0) {
        shot->m_nMoveState = 1;
        // With 4 steps a frame t is 1439, one step short of 360 frames. At 3 degrees a frame those
        // are three whole turns, so the starting velocity is the one just before phase 0.
        int t = Trunc(360 * g_StageHeader.m_dblSteps - 1);
        shot->m_dVY += OscillationVelocity(96, 3, t, 1, offset);
    }
    // Also runs on the first call, and changes the velocity directly rather than through m_dAY.
    shot->m_dVY += OscillationAcceleration(96, 3, shot->m_nPhase, 1, offset);
}
}

// The offset of 180 degrees starts this wave half a turn away from the other, so the two mirror
// each other.
void ShotMoveWaveUp(Shot* shot, GameObject*) { MoveWave(shot, 180); }
void ShotMoveWaveDown(Shot* shot, GameObject*) { MoveWave(shot, 0); }

void ShotMoveFall(Shot* shot, GameObject*) {
    if (shot->m_nMoveState != 0) return;
    shot->m_nMoveState = 1;
    shot->m_bFlying = 0;
}

void Shot::HashInto(WorldHash& h) const {
    GameObject::HashInto(h);
    h.Add(m_bNormal);
    h.Add(m_nLifetime);
    h.Add(m_bPierce);
    h.Add(m_bCancelShots);
    h.Add(m_bEnemyShot);
    h.Add(m_nMoveState);
    h.AddBytes(&m_Def, sizeof m_Def);
    // -1 tells a shot without a list from one whose list is still empty.
    h.Add(m_lpHitList ? (int)m_lpHitList->size() : -1);
    if (m_lpHitList)
        for (int s : *m_lpHitList) h.Add(s);
}
