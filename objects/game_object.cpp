// The game object base: set-up, size scaling, the fix-ups with their edge codes, moves,
// screen and range tests, and the speed and oscillation functions.
#include "objects/game_object.h"
#include "scenes/game_scene.h"
#include "shell/bitmap_list.h"
#include "graphics/dd.h"
#include "stage/stage.h"
#include "shell/scene_manager.h"
#include <cmath>

GameObject::GameObject()
    : m_nOwnerKind(0), m_nTeam(0), m_nSerial(0), m_nTeamSlot(-1), m_dX(0), m_dY(0), m_dRight(0), m_dBottom(0),
      m_bFlying(0), m_bOnScreen(0), m_Cells{}, m_dVX(0), m_dVY(0), m_dAX(0), m_dAY(0), m_nBoxWidth(0),
      m_nBoxHeight(0), m_nPhase(0), m_bFacingRight(0), m_nGraphic(0), m_Anim{}, m_ScreenRect{}, m_nDrawOffsetX(0),
      m_nDrawOffsetY(0), m_nDrawWidth(0), m_nDrawHeight(0), m_nBaseDrawOffsetX(0), m_nBaseDrawOffsetY(0),
      m_nBaseDrawWidth(0), m_nBaseDrawHeight(0), m_dFriction(0), m_dMaxSpeed(0), m_nBaseBoxWidth(0),
      m_nBaseBoxHeight(0), m_byFlightCollision(0) {}

// Runs the default constructor first because CopyFields leaves out m_nTeamSlot: a copy starts with
// slot -1, not the slot of its source.
GameObject::GameObject(const GameObject& from) : GameObject() { CopyFields(from); }

// The target keeps its own m_nTeamSlot, since CopyFields does not touch it.
GameObject& GameObject::operator=(const GameObject& from) {
    if (this != &from) CopyFields(from);
    return *this;
}

GameObject::~GameObject() {}

void GameObject::CopyBase(const GameObject& from) { CopyFields(from); }

// Copies every member the constructor sets except m_nTeamSlot. A new member has to be added here
// as well, or copies silently keep its default.
void GameObject::CopyFields(const GameObject& from) {
    m_nOwnerKind = from.m_nOwnerKind;
    m_nTeam = from.m_nTeam;
    m_nSerial = from.m_nSerial;
    m_dX = from.m_dX;
    m_dY = from.m_dY;
    m_dRight = from.m_dRight;
    m_dBottom = from.m_dBottom;
    m_Cells = from.m_Cells;
    m_nGraphic = from.m_nGraphic;
    m_Anim = from.m_Anim;
    m_ScreenRect = from.m_ScreenRect;
    m_nDrawOffsetX = from.m_nDrawOffsetX;
    m_nDrawOffsetY = from.m_nDrawOffsetY;
    m_nDrawWidth = from.m_nDrawWidth;
    m_nDrawHeight = from.m_nDrawHeight;
    m_nBaseDrawOffsetX = from.m_nBaseDrawOffsetX;
    m_nBaseDrawOffsetY = from.m_nBaseDrawOffsetY;
    m_nBaseDrawWidth = from.m_nBaseDrawWidth;
    m_nBaseDrawHeight = from.m_nBaseDrawHeight;
    m_dVX = from.m_dVX;
    m_dVY = from.m_dVY;
    m_dAX = from.m_dAX;
    m_dAY = from.m_dAY;
    m_dFriction = from.m_dFriction;
    m_dMaxSpeed = from.m_dMaxSpeed;
    m_nBoxWidth = from.m_nBoxWidth;
    m_nBoxHeight = from.m_nBoxHeight;
    m_nBaseBoxWidth = from.m_nBaseBoxWidth;
    m_nBaseBoxHeight = from.m_nBaseBoxHeight;
    m_bFacingRight = from.m_bFacingRight;
    m_bFlying = from.m_bFlying;
    m_byFlightCollision = from.m_byFlightCollision;
    m_bOnScreen = from.m_bOnScreen;
    m_nPhase = from.m_nPhase;
}

namespace {
GameScene& Scene() { return *g_lpGameScene; }
int Trunc(double v) { return (int)v; }
}

// Does not set the position. The measures given are those of size 1 and are kept as the base
// values that every later scaling starts from.
void GameObject::Setup(int ownerKind, int serial, int team, int graphic, AnimFrame** patterns, int firstPattern,
                       int drawOffsetX, int drawOffsetY, int boxWidth, int boxHeight, int drawWidth, int drawHeight,
                       int facingRight, int flight, int size) {
    m_nOwnerKind = ownerKind;
    m_nSerial = serial;
    m_nTeam = team;
    m_nGraphic = graphic;
    m_Anim.m_lpPattern = patterns;
    SetAnimPattern(&m_Anim, firstPattern);
    m_nDrawOffsetX = m_nBaseDrawOffsetX = drawOffsetX;
    m_nDrawOffsetY = m_nBaseDrawOffsetY = drawOffsetY;
    m_nBoxWidth = m_nBaseBoxWidth = boxWidth;
    m_nBoxHeight = m_nBaseBoxHeight = boxHeight;
    m_nDrawWidth = m_nBaseDrawWidth = drawWidth;
    m_nDrawHeight = m_nBaseDrawHeight = drawHeight;
    m_dVX = m_dVY = 0;
    m_dAX = m_dAY = 0;
    m_bOnScreen = 0;
    m_bFacingRight = facingRight;
    // Needs the base measures stored above. For size 1 it returns at once, so the right and bottom
    // edges and the cells stay as they were until FixX and FixY run.
    SetSizeFactor(size, 1);
    SetFlightMode(flight);
}

// Sets the flying flag and the collision rule together so that they stay in step. A value outside
// 0 to 4 changes neither.
void GameObject::SetFlightMode(int flight) {
    switch (flight) {
    case FLIGHT_NONE: m_bFlying = 0; m_byFlightCollision = FLIGHTHIT_COLLIDE; break;
    case FLIGHT_PASS: m_bFlying = 1; m_byFlightCollision = FLIGHTHIT_PASS; break;
    case FLIGHT_COLLIDE: m_bFlying = 1; m_byFlightCollision = FLIGHTHIT_COLLIDE; break;
    case FLIGHT_FRAGILE: m_bFlying = 1; m_byFlightCollision = FLIGHTHIT_FRAGILE; break;
    case 4: m_bFlying = 1; m_byFlightCollision = FLIGHTHIT_COLLIDE; break;
    default: break;
    }
}

// Scales from the base measures, not the current ones, so repeated changes add up no error.
// oldSize must be the size now in force, as it only serves to shift the position. The box is
// resized before Recentre, whose fix-ups read it.
void GameObject::SetSizeFactor(int newSize, int oldSize) {
    if (newSize == oldSize) return;
    m_nBoxWidth = m_nBaseBoxWidth * newSize;
    m_nBoxHeight = m_nBaseBoxHeight * newSize;
    m_nDrawOffsetX = m_nBaseDrawOffsetX * newSize;
    m_nDrawOffsetY = m_nBaseDrawOffsetY * newSize;
    m_nDrawWidth = m_nBaseDrawWidth * newSize;
    m_nDrawHeight = m_nBaseDrawHeight * newSize;
    Recentre(newSize, oldSize);
}

// Keeps the middle of the box and its bottom edge in place. From size 1 to 3, a base box 32 wide
// and 40 high moves 32 left and 80 up while growing by 64 and 80. The fix-ups may then push it
// back inside the map.
void GameObject::Recentre(int newSize, int oldSize) {
    if (newSize == oldSize) return;
    m_dX -= (double)(newSize - oldSize) * (m_nBaseBoxWidth / 2);
    FixX(2);
    m_dY -= (double)(newSize - oldSize) * m_nBaseBoxHeight;
    FixY(2);
}

// Mode 0 clamps to the m_nMinPos and m_nMaxPos limits and reports nothing, mode 1 clamps to the
// stage, and other modes clamp to the whole map. The code names the outermost limit concerned: 3
// map, 2 stage, 1 the min and max positions, without telling left from right.
int GameObject::FixX(int mode) {
    const ScrollAxis& a = Scene().m_ScrollX;
    const double w = m_nBoxWidth;
    int code = 0;
    switch (mode) {
    case 0:
        // The upper limits are exclusive and the right edge is the last pixel. With limit 3200 and
        // width 32, x 3168.5 ends at 3199.5 and stays, while x 3169 is set back to 3168.
        if (m_dX < a.m_nMinPos) m_dX = a.m_nMinPos;
        else if (m_dX + w - 1 >= a.m_nMaxPos) m_dX = a.m_nMaxPos - w;
        break;
    case 1: {
        bool clamped = true;
        if (m_dX < a.m_nStageStart) m_dX = a.m_nStageStart;
        else if (m_dX + w - 1 >= a.m_nStageEnd) m_dX = a.m_nStageEnd - w;
        else clamped = false;
        if (!clamped && (m_dX < a.m_nMinPos || m_dX + w - 1 >= a.m_nMaxPos)) code = 1;
        break;
    }
    default: {
        bool clamped = true;
        if (m_dX < 0) m_dX = 0;
        else if (m_dX + w - 1 >= a.m_nMapPixels) m_dX = a.m_nMapPixels - w;
        else clamped = false;
        if (clamped) code = 3;
        else if (m_dX < a.m_nStageStart || m_dX + w - 1 >= a.m_nStageEnd) code = 2;
        else if (m_dX < a.m_nMinPos || m_dX + w - 1 >= a.m_nMaxPos) code = 1;
        break;
    }
    }
    // Edge and cells are derived after the clamp, so they match the final position. Cells are 32
    // pixels wide: 95.9 is cut to 95, which lies in cell 2.
    m_dRight = m_dX + w - 1;
    m_Cells.m_nLeft = Trunc(m_dX) >> 5;
    m_Cells.m_nRight = Trunc(m_dRight) >> 5;
    return code;
}

// Works as FixX does, but the code also tells the side: 1 to 3 for the top, and the same limits
// plus 3, so 4 to 6, for the bottom. Mode 1 can return only 0, 1 or 4.
int GameObject::FixY(int mode) {
    const ScrollAxis& a = Scene().m_ScrollY;
    const double h = m_nBoxHeight;
    int code = 0;
    switch (mode) {
    case 0:
        if (m_dY < a.m_nMinPos) m_dY = a.m_nMinPos;
        else if (m_dY + h - 1 >= a.m_nMaxPos) m_dY = a.m_nMaxPos - h;
        break;
    case 1: {
        bool clamped = true;
        if (m_dY < a.m_nStageStart) m_dY = a.m_nStageStart;
        else if (m_dY + h - 1 >= a.m_nStageEnd) m_dY = a.m_nStageEnd - h;
        else clamped = false;
        if (!clamped) {
            if (m_dY < a.m_nMinPos) code = 1;
            else if (m_dY + h - 1 >= a.m_nMaxPos) code = 4;
        }
        break;
    }
    default:
        // Tested from the outermost limit inwards, top before bottom, so a box past several limits
        // gets the code of the first match.
        if (m_dY < 0) {
            m_dY = 0;
            code = 3;
        } else if (m_dY + h - 1 >= a.m_nMapPixels) {
            m_dY = a.m_nMapPixels - h;
            code = 6;
        } else if (m_dY < a.m_nStageStart) {
            code = 2;
        } else if (m_dY + h - 1 >= a.m_nStageEnd) {
            code = 5;
        } else if (m_dY < a.m_nMinPos) {
            code = 1;
        } else if (m_dY + h - 1 >= a.m_nMaxPos) {
            code = 4;
        }
        break;
    }
    m_dBottom = m_dY + h - 1;
    m_Cells.m_nTop = Trunc(m_dY) >> 5;
    m_Cells.m_nBottom = Trunc(m_dBottom) >> 5;
    return code;
}

// The limit is written back to m_dVX, so later code sees the speed really used. Changing m_dX
// directly instead would leave the right edge and cells behind.
int GameObject::MoveX(int mode) {
    const double limit = g_StageHeader.m_dblStepSpeedLimit;
    if (m_dVX > limit) m_dVX = limit;
    else if (m_dVX < -limit) m_dVX = -limit;
    m_dX += m_dVX;
    return FixX(mode);
}

// The limit also caps the fall, since ApplyGravity adds to m_dVY without a bound of its own.
int GameObject::MoveY(int mode) {
    const double limit = g_StageHeader.m_dblStepSpeedLimit;
    if (m_dVY > limit) m_dVY = limit;
    else if (m_dVY < -limit) m_dVY = -limit;
    m_dY += m_dVY;
    return FixY(mode);
}

// Changes the caller's variable and stops at zero, so friction cannot reverse the motion: speed
// 0.3 with friction 0.5 becomes 0, not -0.2.
void GameObject::ApplyFriction(double& speed) const {
    if (speed > 0) {
        speed -= m_dFriction;
        if (speed < 0) speed = 0;
    } else if (speed < 0) {
        speed += m_dFriction;
        if (speed > 0) speed = 0;
    }
}

void GameObject::ApplyGravity() {
    if (!m_bFlying) m_dVY += g_StageHeader.m_dblStepGravity;
}

int GameObject::FacingSign() const { return m_bFacingRight ? 1 : -1; }

void GameObject::UpdateScreenRect() {
    const GameScene& s = Scene();
    // The scroll position is cut to whole pixels before the subtraction. With x 100.7, offset 4
    // and scroll 50.9, 46.7 gives 46; the uncut scroll would give 45. IsInRange reads this
    // rectangle, so it must be refreshed after moves and scrolling.
    m_ScreenRect.m_nLeft = Trunc(m_dX - m_nDrawOffsetX - Trunc(s.m_ScrollX.m_dPos));
    m_ScreenRect.m_nRight = m_ScreenRect.m_nLeft + m_nDrawWidth - 1;
    m_ScreenRect.m_nTop = Trunc(m_dY - m_nDrawOffsetY - Trunc(s.m_ScrollY.m_dPos));
    m_ScreenRect.m_nBottom = m_ScreenRect.m_nTop + m_nDrawHeight - 1;
}

// Tests the collision box in map coordinates, not the drawn rectangle, so it does not depend on
// UpdateScreenRect.
int GameObject::IsOnScreenByRule(int skipX, int skipY) const {
    const GameScene& s = Scene();
    return IsBoxInView(RectD(m_dX, m_dY, m_dRight, m_dBottom), s.m_ScrollX.m_dPos, s.m_ScrollY.m_dPos, skipX, skipY);
}

int GameObject::IsOnScreen() const { return IsOnScreenByRule(0, 0); }

// A nonzero argument tests against the whole map, zero against the stage limits. The box must lie
// entirely inside, and as m_dRight and m_dBottom are last pixels, the upper limits are exclusive.
int GameObject::IsInStage(int whole) const {
    const GameScene& s = Scene();
    if (whole)
        return m_dX >= 0 && m_dRight < s.m_ScrollX.m_nMapPixels && m_dY >= 0 && m_dBottom < s.m_ScrollY.m_nMapPixels;
    return s.m_ScrollX.m_nStageStart <= m_dX && m_dRight < s.m_ScrollX.m_nStageEnd &&
           s.m_ScrollY.m_nStageStart <= m_dY && m_dBottom < s.m_ScrollY.m_nStageEnd;
}

static int GameCellCollisionAt(GameScene& s, int column, int row, int team) {
    return GetCellCollision(s.MapCell(s.CellIndex(column, row)), team);
}

// Looks only at the cells of the four corners, so on a box spanning three or more cells the ones
// between go untested. Relies on m_Cells as the last FixX and FixY left it.
int GameObject::IsCornerBlocked() const {
    GameScene& s = Scene();
    const int corners[4][2] = {{m_Cells.m_nLeft, m_Cells.m_nTop}, {m_Cells.m_nLeft, m_Cells.m_nBottom},
                               {m_Cells.m_nRight, m_Cells.m_nTop}, {m_Cells.m_nRight, m_Cells.m_nBottom}};
    for (const auto& c : corners)
        if (GameCellCollisionAt(s, c[0], c[1], m_nTeam) != 0) return 1;
    return 0;
}

// Compares horizontal screen extents only. A positive reach counts from the drawn edge and a zero
// one from the middle: width 64 at left 100 with reaches 0 and 1280 covers 132 to 1444. Kinds 3
// and 4 with both reaches zero use the drawn width, here 100 to 164.
int GameObject::IsInRange(const GameObject* other, int a, int b, int kind) const {
    const int w = m_nDrawWidth, l = m_ScreenRect.m_nLeft, m = l + w / 2;
    int lo, hi;
    if ((kind == 3 || kind == 4) && a == 0 && b == 0) {
        lo = m - w / 2;
        hi = m + w / 2;
    } else {
        lo = (a > 0 ? m - w / 2 : m) - a;
        hi = (b > 0 ? m + w / 2 : m) + b;
    }
    // Takes the draw offset off both sides, which treats the other object's box as centred in its
    // drawing.
    const int otherLeft = other->m_ScreenRect.m_nLeft + other->m_nDrawOffsetX;
    const int otherRight = other->m_ScreenRect.m_nRight - other->m_nDrawOffsetX;
    return lo <= otherRight && otherLeft <= hi;
}

// Edges are last pixels, so equal edges overlap: 0 to 31 meets a rectangle starting at 31 but not
// one starting at 32.
int GameObject::OverlapsRect(const RectD& r) const {
    return m_dX <= r.m_dRight && m_dRight >= r.m_dLeft && m_dY <= r.m_dBottom && m_dBottom >= r.m_dTop;
}

// Leaves out m_nTeamSlot, the base measures and the pattern pointer; an address can differ between
// runs with equal state.
void GameObject::HashInto(WorldHash& h) const {
    h.Add(m_nOwnerKind);
    h.Add(m_nTeam);
    h.Add(m_nSerial);
    h.Add(m_dX);
    h.Add(m_dY);
    h.Add(m_dRight);
    h.Add(m_dBottom);
    h.Add(m_Cells.m_nLeft);
    h.Add(m_Cells.m_nTop);
    h.Add(m_Cells.m_nRight);
    h.Add(m_Cells.m_nBottom);
    h.Add(m_nGraphic);
    h.Add(m_Anim.m_nPattern);
    h.Add(m_Anim.m_nStep);
    h.Add(m_Anim.m_nCount);
    h.Add(m_ScreenRect.m_nLeft);
    h.Add(m_ScreenRect.m_nTop);
    h.Add(m_ScreenRect.m_nRight);
    h.Add(m_ScreenRect.m_nBottom);
    h.Add(m_nDrawOffsetX);
    h.Add(m_nDrawOffsetY);
    h.Add(m_nDrawWidth);
    h.Add(m_nDrawHeight);
    h.Add(m_dVX);
    h.Add(m_dVY);
    h.Add(m_dAX);
    h.Add(m_dAY);
    h.Add(m_dFriction);
    h.Add(m_dMaxSpeed);
    h.Add(m_nBoxWidth);
    h.Add(m_nBoxHeight);
    h.Add(m_bFacingRight);
    h.Add(m_bFlying);
    h.Add(m_byFlightCollision);
    h.Add(m_bOnScreen);
    h.Add(m_nPhase);
}

// A cell stops nothing when it is absent, when its switches are off, or when its m_nPassTeam is
// the asking team. Otherwise its hit type is the answer, so a type of 0 also lets objects through.
int GetCellCollision(const BlockRecord* cell, int team) {
    if (!cell) return 0;
    if (!g_lpGameScene->IsSwitchOn(cell->m_dwSwitchMask) || cell->m_nPassTeam == team) return 0;
    return cell->m_nHitType;
}

void AddSpeedClamped(int8_t& speed, int delta, int8_t* size, int sizeDelta) {
    // The sum is narrowed to a signed byte before the limit applies, so 100 + 50 counts as -106.
    // The size below is narrowed the same way and then held to 0 to 10; a size of -1 is left
    // alone, and a null pointer changes the speed only.
    int v = (int8_t)(uint8_t)(speed + delta);
    const int limit = (int)g_StageHeader.m_dblSpeedLimit;
    if (v > limit) v = limit;
    if (v < -limit) v = -limit;
    speed = (int8_t)v;
    if (size && *size != -1) {
        int s = (int8_t)(uint8_t)(*size + sizeDelta);
        if (s < 0) s = 0;
        if (s > 10) s = 10;
        *size = (int8_t)s;
    }
}

// Splits power between the axes by their share of |dx| + |dy|: dx 3, dy 1 and power 8 give 6 and
// 2. Power 0 leaves both speeds as they were, while a zero distance sets them to 0.
void SpeedForDistance(double& vx, double& vy, int power, double dx, double dy) {
    if (power == 0) return;
    const double s = fabs(dx) + fabs(dy);
    if (s == 0) {
        vx = vy = 0;
        return;
    }
    const double h = g_StageHeader.m_dblSteps;
    auto speed = [h](double d) {
        // The positive root v of v + h * v * v = 32 * d: with h 1 and d 31, the root of 3969 is 63
        // and v is 31. Negative distances are mirrored to keep the root real.
        if (d > 0) return (sqrt(d * h * 128 + 1) - 1) / (2 * h);
        if (d < 0) return -((sqrt(1 - d * h * 128) - 1) / (2 * h));
        return 0.0;
    };
    vx = speed(dx * power / s);
    vy = speed(dy * power / s);
}

namespace {
// The phase advances by step and wraps into 0 .. 360 x steps in either direction.
void AdvancePhase(int& phase, int step) {
    const int full = 360 * g_StageHeader.m_nSteps;
    phase += step;
    // Corrects by a single turn, so the phase must start in range and the step must not exceed one
    // turn.
    if (phase >= full) phase -= full;
    else if (phase < 0) phase += full;
}
}

// The slope of amplitude * sin(w * t) with t in frames, divided by h to give movement per step.
// Amplitude 90, frequency 2, phase 0, offset 0 and 1 step a frame give about 3.14. The phase
// advances after use, and step 0 reads the velocity without moving it.
double OscillationVelocity(double amplitude, double frequency, int& phase, int step, double offset) {
    const double w = frequency * M_PI / 180;
    const double h = g_StageHeader.m_dblSteps;
    const int p = phase;
    const double v = amplitude * w * cos(w * (p / h + offset)) / h;
    AdvancePhase(phase, step);
    return v;
}

// The change of that velocity per step, hence the second division by h. To get both for the same
// moment, the first of the two calls must pass step 0.
double OscillationAcceleration(double amplitude, double frequency, int& phase, int step, double offset) {
    const double w = frequency * M_PI / 180;
    const double h = g_StageHeader.m_dblSteps;
    const int p = phase;
    const double a = sin(w * (p / h + offset)) * (w / h) * amplitude * w;
    AdvancePhase(phase, step);
    return -a / h;
}

namespace {
bool Created(int index) {
    if (index < 0 || index >= BITMAP_COUNT) return false;
    const SD& sd = g_SD[index];
    return sd.lpDDSurf && sd.lpDDSurf->lpDDSurface;
}
}

// A sprite has a second surface 9 places on, so index 4 pairs with 13. The preferred one is used
// if created, otherwise the other is returned without checking that it exists. The result is -1
// when the index is out of range or the fallback lies past the end.
int ChooseSpriteSurface(int index, int scaled) {
    if (index < 0 || index >= BITMAP_COUNT) return -1;
    if (lpDTCon) return index;
    int chosen = index;
    if (!scaled) chosen = Created(index) ? index : index + 9;
    else chosen = Created(index + 9) ? index + 9 : index;
    return chosen < BITMAP_COUNT ? chosen : -1;
}

// Turns the -1 of ChooseSpriteSurface into null, so callers must be ready for null.
SD* SpriteSurface(int index) { return index >= 0 && index < BITMAP_COUNT ? &g_SD[index] : nullptr; }
