// The player: set-up for every attempt, placement, postures and size, steering, its movement
// slots with the following camera, touched items, shots, drawing and the limited sight.
#include "objects/player.h"
#include "objects/item.h"
#include "scenes/game_scene.h"
#include "shell/app.h"
#include "shell/bitmap_list.h"
#include "shell/input.h"
#include "shell/scene_manager.h"
#include "shell/trace.h"
#include "graphics/dd.h"
#include "sound/ds.h"
#include "platform/p_window.h"
#include <algorithm>
#include <cstring>
#include <new>

Player g_Player;

namespace {
// The cast cuts toward zero, so -0.5 gives 0 and not -1; positions left of or above the origin
// therefore round the other way from positive ones.
int Trunc(double v) { return (int)v; }

// The four patterns, in frames of the character sheets (0 standing, 1 mid-step, 2 and 3 the
// attack pose) and drawn-frame ticks: standing holds frame 0; walking alternates the step
// and the standing frame every 8 frames; the sword swing raises the arm for 7 frames and
// holds the blow for 14, as long as the blade's own three 7-frame stages; a shot shows the
// pose for 4 + 8 frames. Both attacks then switch back to standing.
AnimFrame s_Stand[] = {{0, ANIM_FOREVER, 0}, {ANIM_STAY, 0, 0}};
AnimFrame s_Walk[] = {{1, 8, 0}, {0, 8, 0}, {ANIM_RESTART, 0, 0}};
AnimFrame s_Sword[] = {{2, 7, 0}, {3, 14, 0}, {ANIM_SWITCH, PLAYERANIM_STAND, 0}};
AnimFrame s_Shot[] = {{2, 4, 0}, {3, 8, 0}, {ANIM_SWITCH, PLAYERANIM_STAND, 0}};

// Character sheets are bitmap entries 6 to 13 (a sheet and its mirrored copy per 13 graphics).
bool IsCharacterSheet(int sheet) { return sheet >= BMP_CHARACTER1 && sheet <= BMP_CHARACTER4_M; }

GameScene& Scene() { return *g_lpGameScene; }
}

// Indexed by the PLAYERANIM_ values, so the order here has to match that enum.
AnimFrame* g_PlayerAnimTable[PLAYERANIM_COUNT] = {s_Stand, s_Walk, s_Sword, s_Shot};

// Only gives the fields defined values. The shot, touch and action lists are still null until Init
// has run.
Player::Player()
    : m_nSightRadius(0), m_nSightKind(0), m_bWalkAnim(0), m_nJumpHold(0), m_bJumpReady(0), m_bNoJump(0),
      m_dWalkSpeed(0), m_bJumpRan(0), m_bMoveKeysLocked(0), m_bActionKeysLocked(0), m_bSavedFacing(0), m_bBusy{},
      m_nFloorAction(0), m_dFloorValue(0), m_nFloorSteps(0), m_nErrorSoundSteps(0) {}

Player::~Player() {
    m_lpShotList.reset();
    m_lpTouchedItems.reset();
    m_lpActionLists.reset();
}

// The record is copied first because Setup reads its team and graphic. Everything is then built at
// size 1 and enlarged once at the end. If a list can't be allocated, Init reports it and returns
// with no actions added.
void Player::Init(int serial, const CharacterRecord* record, const PadState* pad) {
    SetupFromRecord(record);
    if (m_Record.m_nSize == 0) m_Record.m_nSize = 1;
    Setup(OBJKIND_PLAYER, serial, m_Record.m_nTeam, m_Record.m_nGraphic, g_PlayerAnimTable, PLAYERANIM_STAND, 8, 8,
          16, 24, 32, 32, 1, 0, 1);
    m_nPhase = 0;
    m_bOnScreen = 0;
    m_ScreenRect = ScreenRect{};
    m_PrevRect = RectD();
    m_BodyBox = RectD();
    m_DamageBox = RectD();
    m_BodyOffset = m_BaseBodyOffset = BoxOffset{0, 2, 16, 12};
    m_DamageOffset = m_BaseDamageOffset = BoxOffset{7, 6, 2, 4};
    // The record's speed is shared out over the steps: a speed of 4 with 2 steps moves the player
    // 2 per step.
    m_dWalkSpeed = m_Record.m_nSpeed / g_StageHeader.m_dblSteps;
    // Rescale is 0 here, so the boxes come out at size 1, which is the old size that SetSizeFactor
    // is told below. Passing 1 would enlarge them before that call.
    SetPosture(m_Record.m_nFlight, 0);
    m_bFacingRight = m_bSavedFacing = m_Record.m_bFlip ? 1 : 0;
    SetSizeFactor(m_Record.m_nSize, 1);
    m_nErrorSoundSteps = 0;
    m_bCeilingLatch = 0;
    m_nJumpHold = 0;
    m_bNoJump = 0;
    m_bMoveKeysLocked = m_bActionKeysLocked = 0;
    m_nFloorAction = 0;
    m_dFloorValue = 0;
    m_nFloorSteps = 0;
    for (int& b : m_bBusy) b = 0;
    m_bJumpReady = 1;
    m_bJumpRan = 0;
    m_bWalkAnim = 0;
    // Cleared first because DecodeViewWindow leaves both outputs untouched for a code below -2.
    m_nSightRadius = m_nSightKind = 0;
    DecodeViewWindow(m_Record.m_nCondition, &m_nSightRadius, &m_nSightKind);

    m_lpShotList.reset(new (std::nothrow) ShotList);
    delete m_lpHitHistory;
    m_lpHitHistory = new (std::nothrow) HitHistory;
    m_lpTouchedItems.reset(new (std::nothrow) TouchedItems);
    m_lpActionLists.reset(new (std::nothrow) PlayerActionList[ACTIONLIST_COUNT]);
    if (!m_lpShotList || !m_lpHitHistory || !m_lpTouchedItems || !m_lpActionLists) {
        MemErrMesBox();
        return;
    }
    for (int i = 0; i < SLOT_COUNT; ++i) AddAction(&m_Record.m_Actions[i], pad);
}

void Player::PlaceAtCell(int column, int row) {
    PlaceAtColumn(column);
    PlaceAtRow(row);
}

// X is the left edge of the body box. Each size above 1 moves it left by half a base box, which
// keeps the box centred in the column: with no margin, column 3 gives 104.5 at size 1 (box 16
// wide) and 96.5 at size 2 (box 32 wide), both centred on 112.5.
void Player::PlaceAtColumn(int column) {
    m_dX = (double)((column + Scene().m_ScrollX.m_nMargin) * 32 + m_nBaseDrawOffsetX) + 0.5;
    m_dX -= (double)((m_Record.m_nSize - 1) * (m_nBaseBoxWidth / 2));
    FixX(2);
    AfterMoveX();
}

// Row 0 starts at Y 320. Larger sizes grow upward from the same lower edge: on foot in row 0, size
// 1 gives Y 328 with height 24 and size 2 gives Y 304 with height 48, both ending at 352. The base
// box height must already fit the posture, so SetPosture comes before placement.
void Player::PlaceAtRow(int row) {
    m_dY = (double)((row + 10) * 32 + m_nBaseDrawOffsetY);
    m_dY -= (double)((m_Record.m_nSize - 1) * m_nBaseBoxHeight);
    FixY(2);
    AfterMoveY();
}

// A warp coordinate of -1 leaves that axis where it is, so an item can warp along one axis alone.
void Player::WarpToCell(const ItemRecord* item) {
    if (item->m_nWarpX != -1) PlaceAtColumn(item->m_nWarpX);
    if (item->m_nWarpY != -1) PlaceAtRow(item->m_nWarpY);
}

// The base values stay at size 1, and the working boxes are those times f. With rescale set, a
// size 3 player on foot gets a 48 by 72 box and a damage box of 21, 24, 6, 24. SetFlightMode has
// to run first, since the choice of boxes reads m_bFlying after it.
void Player::SetPosture(int flight, int rescale) {
    SetFlightMode(flight);
    const bool flying = m_bFlying != 0;
    m_nBaseBoxWidth = 16;
    m_nBaseBoxHeight = flying ? 16 : 24;
    m_BaseBodyOffset = flying ? BoxOffset{0, 2, 16, 12} : BoxOffset{0, 0, 16, 16};
    m_BaseDamageOffset = flying ? BoxOffset{7, 6, 2, 4} : BoxOffset{7, 8, 2, 8};
    m_nBaseDrawOffsetX = m_nBaseDrawOffsetY = 8;
    m_nBaseDrawWidth = m_nBaseDrawHeight = 32;
    const int f = rescale ? m_Record.m_nSize : 1;
    m_nBoxWidth = 16 * f;
    m_nBoxHeight = f * m_nBaseBoxHeight;
    m_BodyOffset = BoxOffset{0, m_BaseBodyOffset.m_nY * f, 16 * f, m_BaseBodyOffset.m_nHeight * f};
    m_nDrawOffsetX = m_nDrawOffsetY = 8 * f;
    m_nDrawWidth = m_nDrawHeight = 32 * f;
    m_DamageOffset = BoxOffset{7 * f, m_BaseDamageOffset.m_nY * f, 2 * f, m_BaseDamageOffset.m_nHeight * f};
}

// The body and damage boxes are worked out from the base boxes and not from the current ones, so
// repeated size changes don't add up. Equal sizes return at once and leave the boxes as SetPosture
// made them.
void Player::SetSizeFactor(int newSize, int oldSize) {
    if (newSize == oldSize) return;
    GameObject::SetSizeFactor(newSize, oldSize);
    m_BodyOffset = BoxOffset{m_BaseBodyOffset.m_nX * newSize, m_BaseBodyOffset.m_nY * newSize,
                             m_BaseBodyOffset.m_nWidth * newSize, m_BaseBodyOffset.m_nHeight * newSize};
    m_DamageOffset = BoxOffset{m_BaseDamageOffset.m_nX * newSize, m_BaseDamageOffset.m_nY * newSize,
                               m_BaseDamageOffset.m_nWidth * newSize, m_BaseDamageOffset.m_nHeight * newSize};
    UpdateHitBoxesX();
    UpdateHitBoxes();
}

void Player::ChangeFlightMode(int flight) {
    // Read before SetPosture, which switches the flight mode; the height correction below is due
    // only when the posture really changes.
    const int wasFlying = m_bFlying;
    m_Record.m_nFlight = (int8_t)flight;
    SetPosture(flight, 1);
    m_bFacingRight = 1;
    const int size = m_Record.m_nSize;
    if (m_bFlying) {
        m_bAirborne = 1;
        if (!wasFlying) {
            // The box shrinks from 24 to 16 per size, so its top moves down by the difference and
            // the lower edge stays put: at size 2, Y rises by 16 while the height falls from 48 to
            // 32.
            m_dY += 8 * size;
            AfterMoveY();
            if (flight == FLIGHT_COLLIDE) RecollideOrdered();
        }
        return;
    }
    if (!wasFlying) return;
    TraceLog("Jump Clear 2 !");
    // The reverse of taking off: the box grows by 8 per size, so its top moves up and the feet
    // stay level. Speeds and jump state from the flight are then wiped, and the player starts on
    // foot as airborne with no foot cell.
    m_dY -= 8 * size;
    m_dVX = m_dVY = m_dAX = m_dAY = 0;
    m_bAirborne = 1;
    m_bRising = m_bFalling = 0;
    m_nAirSteps = 0;
    m_bCeilingLatch = 0;
    m_lpFootCell = nullptr;
    AfterMoveY();
    Recollide();
}

// Settles the player after the box has grown. Each pass works on the position left by the one
// before, so the order is part of the result, and the contact flags are cleared last.
void Player::Recollide() {
    GameScene& s = Scene();
    s.HitMapBottom(this);
    s.HitMapBottom(this);
    s.HitMapTop(this);
    s.HitMapTop(this);
    s.HitMapTop(this);
    s.ClampToScreenX(this);
    s.PushOutOfBlocks(this, g_lpEnemyList);
    ClearContactFlags();
}

void Player::RecollideOrdered() {
    GameScene& s = Scene();
    // Takes the midpoint between the top and the lower edge and looks where it falls in its
    // 32-pixel cell. With Y 110 and bottom 125 it is 118, remainder 22, so the top is tested
    // first; with Y 100 and bottom 115 it is 108, remainder 12, so the bottom goes first.
    if (Trunc((m_dBottom + m_dY + 1) * 0.5) % 32 > 16) {
        s.HitMapTop(this);
        s.HitMapBottom(this);
    } else {
        s.HitMapBottom(this);
        s.HitMapTop(this);
    }
    s.ClampToScreenX(this);
    s.PushOutOfBlocks(this, g_lpEnemyList);
    ClearContactFlags();
}

void Player::SaveFacing() { m_bSavedFacing = m_bFacingRight; }
void Player::RestoreFacing() { m_bFacingRight = m_bSavedFacing; }

// On foot the vertical speed is kept, so a jump or fall carries on. The standing pattern is set
// only if the walk pattern was flagged, which leaves a running attack pose alone.
void Player::HaltMotion() {
    m_dVX = 0;
    if (m_bFlying) m_dVY = 0;
    if (m_bWalkAnim) {
        SetAnimPattern(&m_Anim, PLAYERANIM_STAND);
        m_bWalkAnim = 0;
    }
}

// Directions 0 to 3 are left, right, up and down. Without inertia the amount becomes the speed
// itself; with inertia 1 or 2 it only feeds the acceleration, which ApplyVelocityX and
// ApplyVelocityY later add to the speed. Other inertia values do nothing.
void Player::Accelerate(int direction, double amount) {
    const int inertia = m_Record.m_nInertia;
    if (inertia == 0) {
        switch (direction) {
        case 0: m_dVX = -amount; break;
        case 1: m_dVX = amount; break;
        case 2: m_dVY = -amount; break;
        case 3: m_dVY = amount; break;
        default: break;
        }
        return;
    }
    if (inertia != 1 && inertia != 2) return;
    // Spread over 60 times the step count: an amount of 3 at 1 step adds 0.05 per call. Inertia 1
    // doubles this while the acceleration still points the other way, so turning round is quicker
    // than with inertia 2.
    const double e = amount / g_StageHeader.m_dblSteps / 60;
    const double max = m_dMaxSpeed;
    const bool doubled = inertia == 1;
    // Stops exactly at the limit, and a value already at or beyond it is not touched.
    auto decrease = [&](double& a) {
        if (a > -max) {
            a -= (doubled && a > 0) ? 2 * e : e;
            if (a < -max) a = -max;
        }
    };
    auto increase = [&](double& a) {
        if (a < max) {
            a += (doubled && !(a >= 0)) ? 2 * e : e;
            if (a > max) a = max;
        }
    };
    switch (direction) {
    case 0: decrease(m_dAX); break;
    case 1: increase(m_dAX); break;
    case 2: decrease(m_dAY); break;
    case 3: increase(m_dAY); break;
    default: break;
    }
}

// Knock-back replaces the player's own speed, and friction and floor effects are skipped while it
// lasts. The result is 0 whatever AfterMoveX reports.
int Player::ApplyVelocityX() {
    if (m_dKnockVX != 0) {
        m_dVX = m_dKnockVX;
    } else if (m_dAX != 0) {
        ApplyFriction(m_dAX);
        if (m_nFloorSteps != 0) {
            // A floor value of 1 has no effect. With a walk speed of 3, 1 step and a value of 3, b
            // is 3 / 60 * 2 = 0.1.
            const double b = m_dWalkSpeed / g_StageHeader.m_dblSteps / 60 * (m_dFloorValue - 1);
            if (m_nFloorAction == BLOCKACT_ACCEL) {
                if (m_dAX > 0) m_dAX += b;
                else m_dAX -= b;
            } else if (m_nFloorAction == BLOCKACT_DECEL) {
                // A slowing floor may bring the acceleration down to 0 but not past it, or it
                // would push the player backwards.
                if (m_dAX > 0) {
                    m_dAX -= b;
                    if (m_dAX < 0) m_dAX = 0;
                } else if (m_dAX < 0) {
                    m_dAX += b;
                    if (m_dAX > 0) m_dAX = 0;
                }
            }
        }
        m_dVX += m_dAX;
    }
    // Applied after the branches above, so knock-back is held to the limit as well.
    const double limit = g_StageHeader.m_dblStepSpeedLimit;
    if (m_dVX > limit) m_dVX = limit;
    else if (m_dVX < -limit) m_dVX = -limit;
    m_dX += m_dVX;
    AfterMoveX();
    return 0;
}

// Acceleration counts only in flight and without knock-back. On foot, codes 5 and 6 from MoveY are
// both reported as 7; the code from AfterMoveY is dropped.
int Player::ApplyVelocityY() {
    ApplyKnockBackY();
    if (m_dKnockVY == 0 && m_bFlying && m_dAY != 0) {
        ApplyFriction(m_dAY);
        m_dVY += m_dAY;
    }
    const int code = MoveY(m_bFlying ? 0 : 2);
    AfterMoveY();
    if (!m_bFlying && (code == 5 || code == 6)) return 7;
    return code;
}

// To be called after each change of m_dX. The camera moves first, aiming to put the box centre at
// 320 of the 640-pixel view (X - 312 for a 16-wide box). The hit boxes come last because FixX may
// still correct the position.
int Player::AfterMoveX() {
    ScrollAxis& a = Scene().m_ScrollX;
    if (a.Follows()) a.Follow(m_dX - (320 - m_nBoxWidth / 2));
    const int code = FixX(m_bFlying ? 0 : 1);
    UpdateHitBoxesX();
    return code;
}

int Player::AfterMoveY() {
    ScrollAxis& a = Scene().m_ScrollY;
    if (a.Follows()) a.Follow(m_dY - (240 - m_nBoxHeight / 2));
    const int code = FixY(m_bFlying ? 0 : 1);
    UpdateHitBoxes();
    return code;
}

void Player::UpdateScreenRect() {
    const GameScene& s = Scene();
    const ScrollAxis& ax = s.m_ScrollX;
    const ScrollAxis& ay = s.m_ScrollY;
    if (ax.Follows()) {
        // While the camera is strictly between its limits the player is pinned to the middle, 304
        // to 335 for a 32-wide picture, so fractions of the position can't make it jitter. At a
        // limit the player moves across the screen again.
        if (ax.m_dPos > ax.m_nMinPos && ax.m_dPos + ax.m_nView < ax.m_nMaxPos) {
            m_ScreenRect.m_nLeft = 320 - m_nDrawWidth / 2;
            m_ScreenRect.m_nRight = m_nDrawWidth / 2 + 319;
        } else {
            m_ScreenRect.m_nLeft = Trunc(m_dX - ax.m_dPos - m_nDrawOffsetX);
            m_ScreenRect.m_nRight = m_ScreenRect.m_nLeft + m_nDrawWidth - 1;
        }
    } else {
        // Truncates position and camera separately, unlike the following case: 100.7 and 50.9 give
        // 50 here, while truncating the difference would give 49.
        m_ScreenRect.m_nLeft = Trunc(m_dX) - Trunc(ax.m_dPos) - m_nDrawOffsetX;
        m_ScreenRect.m_nRight = m_ScreenRect.m_nLeft + m_nDrawWidth - 1;
    }
    if (ay.Follows()) m_ScreenRect.m_nTop = Trunc(m_dY - ay.m_dPos - m_nDrawOffsetY);
    else m_ScreenRect.m_nTop = Trunc(m_dY) - Trunc(ay.m_dPos) - m_nDrawOffsetY;
    m_ScreenRect.m_nBottom = m_ScreenRect.m_nTop + m_nDrawHeight - 1;
}

// Without a list, every touch counts as new. AddTouch doesn't look for duplicates, so ask here
// before adding; ForgetTouch removes all entries with the item's serial id.
int Player::IsNewTouch(const Item* item) const {
    if (!m_lpTouchedItems) return 1;
    return std::find(m_lpTouchedItems->begin(), m_lpTouchedItems->end(), item->m_nSerial) == m_lpTouchedItems->end();
}

void Player::ForgetTouch(const Item* item) {
    if (!m_lpTouchedItems) return;
    m_lpTouchedItems->erase(std::remove(m_lpTouchedItems->begin(), m_lpTouchedItems->end(), item->m_nSerial),
                            m_lpTouchedItems->end());
}

void Player::AddTouch(const Item* item) {
    if (m_lpTouchedItems) m_lpTouchedItems->push_back(item->m_nSerial);
}

// The caller's shot is copied into the list, and its hit list passes to the stored copy; clearing
// the caller's pointer leaves one owner. The team list keeps the stored address, which holds until
// the shot is erased, so the team entry must be removed before that. With no shot list the result
// is null and the shot is unchanged.
Shot* Player::PushShot(ShotList* list, Shot& shot) {
    if (!list) return nullptr;
    shot.CreateHitList();
    Shot* stored = list->PushBack(shot);
    stored->m_lpHitList = shot.m_lpHitList;
    shot.m_lpHitList = nullptr;
    CheckedAt(Scene().m_TeamShots, stored->m_Def.m_nTeam).Add(stored);
    return stored;
}

// The counter is only tested and reset here; the caller has to raise it. At 2 steps the sound
// plays once the counter reaches 121.
void Player::PlayErrorSoundThrottled(int effect, int& counter) {
    if (counter > 60 * g_StageHeader.m_nSteps) {
        DSPlay(effect);
        counter = 0;
    }
}

void Player::Draw(SD* target, int still) {
    // Runs before the visibility test, so a hidden player's pattern keeps its timing. A still draw
    // reads the frame without advancing it.
    const int frame = still ? GetAnimValue(&m_Anim) : StepAnim(&m_Anim);
    if (m_bHidden || m_bTransparent) return;
    const int g = m_nGraphic;
    if (g < 0) return;
    // Each 13 graphics share a pair of sheets, the second one for facing right: graphic 14 facing
    // right is on BMP_CHARACTER1 + 3, row 1. Graphics from 52 up have no sheet and are not drawn.
    const int sheet = BMP_CHARACTER1 + 2 * (g / 13) + (m_bFacingRight ? 1 : 0);
    if (!IsCharacterSheet(sheet)) return;
    int column = frame;
    // The shifts add up: graphic 1 in flight with 255 HP on frame 2 uses column 2 + 8 + 4 = 14.
    if (g == 1 && m_bFlying) column += 8;
    if (m_Record.m_nHP == 255) column += 4;
    const int sx = column * 32, sy = (g % 13) * 32;
    if (m_Record.m_nSize <= 1) {
        DDBltFast(target, m_ScreenRect.m_nLeft, m_ScreenRect.m_nTop, 32, 32,
                  SpriteSurface(ChooseSpriteSurface(sheet, 0)), sx, sy, BLT_TRANSMIT);
    } else {
        DDBlt(target, m_ScreenRect.m_nLeft, m_ScreenRect.m_nTop, m_nDrawWidth, m_nDrawHeight,
              SpriteSurface(ChooseSpriteSurface(sheet, 1)), sx, sy, 32, 32, BLT_TRANSMIT);
    }
}

// Draws the picture unscaled in the centre of the screen rectangle, its parts spreading by 10 per
// count. Counting goes on even when there is no sheet, so the effect still ends: starting from 0,
// the 81st call that is not still returns 1.
int Player::DrawVanish(SD* target, int still) {
    const int g = m_nGraphic;
    const int sheet = BMP_CHARACTER1 + 2 * (g / 13) + (m_bFacingRight ? 1 : 0);
    if (g >= 0 && IsCharacterSheet(sheet)) {
        int column = m_Record.m_nBlockMode ? 8 : 0;
        if (m_Record.m_nHP == 255) column += 4;
        DDDrawSplit(target, m_ScreenRect.m_nLeft + m_nDrawWidth / 2 - 16, m_ScreenRect.m_nTop + m_nDrawHeight / 2 - 16,
                    32, 32, SpriteSurface(ChooseSpriteSurface(sheet, 0)), column * 32, (g % 13) * 32,
                    m_nVanishCount * 10, BLT_TRANSMIT);
    }
    if (still) return 0;
    ++m_nVanishCount;
    return m_nVanishCount > 80 ? 1 : 0;
}

void Player::DrawViewMask(SD* target) {
    SD* mask = &g_SD[BMP_SIGHTMASK];
    if (m_nSightKind == SIGHT_NONE || (!mask->lpDT && !mask->lpDDSurf)) return;
    const int w = mask->nWidth, h = mask->nHeight;
    // Picks the part of the mask that puts its centre over the player's: for a 1280-wide mask and
    // a 32-wide player at 304, sx is 640 - 16 - 304 = 320. The two front kinds shift this by the
    // radius less half the player's width, according to the facing.
    int sx = w / 2 - m_nDrawWidth / 2 - m_ScreenRect.m_nLeft;
    int sy = h / 2 - m_nDrawHeight / 2 - m_ScreenRect.m_nTop;
    if (m_nSightKind == SIGHT_SQUARE_FRONT || m_nSightKind == SIGHT_CIRCLE_FRONT)
        sx += FacingSign() * (m_nDrawWidth / 2 - m_nSightRadius);
    // Keeps the copied part inside the mask. The inner max covers a mask smaller than the screen,
    // where the upper bound would otherwise fall below 0.
    sx = std::clamp(sx, 0, std::max(0, w - 640));
    sy = std::clamp(sy, 0, std::max(0, h - 480));
    DDBltFast(target, 0, 0, 640, 480, mask, sx, sy, BLT_TRANSMIT);
}

// Codes 1 to 11 and 12 to 22 give radii 0 to 320 in steps of 32. From 23 on, integer division
// makes two codes share a radius: 23 and 24 give 32, 25 and 26 give 64, and 33 starts again at 32
// for kind 6.
void Player::DecodeViewWindow(int code, int* radius, int* kind) {
    if (code == 0) {
        *kind = 0;
        *radius = 0;
    } else if (code == -1 || code == -2) {
        *kind = -code;
        *radius = 0;
    } else if (code >= 1 && code <= 11) {
        *kind = 3;
        *radius = (code - 1) * 32;
    } else if (code >= 12 && code <= 22) {
        *kind = 4;
        *radius = (code - 12) * 32;
    } else if (code >= 23 && code <= 32) {
        *kind = 5;
        *radius = ((code - 21) / 2) * 32;
    } else if (code >= 33 && code <= 127) {
        *kind = 6;
        *radius = ((code - 31) / 2) * 32;
    }
}

// The order of the calls is part of the hash. Each list adds its length before its entries, so
// that entries can't pass from one list to the next unnoticed, and a missing touch list adds -1 to
// differ from an empty one.
void Player::HashInto(WorldHash& h) const {
    Character::HashInto(h);
    h.Add(m_nSightRadius);
    h.Add(m_nSightKind);
    h.Add(m_bWalkAnim);
    h.Add(m_nJumpHold);
    h.Add(m_bJumpReady);
    h.Add(m_bNoJump);
    h.Add(m_dWalkSpeed);
    h.Add(m_bJumpRan);
    h.Add(m_bMoveKeysLocked);
    h.Add(m_bActionKeysLocked);
    h.Add(m_bSavedFacing);
    for (int b : m_bBusy) h.Add(b);
    h.Add(m_nFloorAction);
    h.Add(m_dFloorValue);
    h.Add(m_nFloorSteps);
    h.Add(m_nErrorSoundSteps);
    h.Add(m_lpTouchedItems ? (int)m_lpTouchedItems->size() : -1);
    if (m_lpTouchedItems)
        for (int s : *m_lpTouchedItems) h.Add(s);
    if (m_lpActionLists)
        for (int i = 0; i < ACTIONLIST_COUNT; ++i) {
            h.Add((int)m_lpActionLists[i].size());
            for (const ActiveAction& a : m_lpActionLists[i]) a.HashInto(h);
        }
}
