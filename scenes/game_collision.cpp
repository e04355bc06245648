// Map collision: switches, the map index, the probes that pick the strongest cell under an
// edge, the edge tests, the player's screen clamps, the free-place test, and the player's
// movement from input and from the block under its feet.
#include "scenes/game_scene.h"
#include "shell/input.h"
#include "sound/ds.h"
#include <cmath>
#include <cstdlib>

namespace {
// Turns the edges of an object's box into 32-pixel map cells, picks the strongest collision value
// under each edge and acts on it: nothing, a push out of the cell, or FATAL handed up to the
// caller. HitMapX and HitMapY run the two edge tests of their axis, the probes return a map index,
// and SideContact judges the value found there. HitMapY also leaves the cell under the object in
// m_lpFootCell, which ApplyFloorEffect reads, so the floor effect depends on the last vertical
// test. Player input, screen clamps and the free-place test build on the same object fields.
int Trunc(double v) { return (int)v; }
// The flight collision kind counts only while m_bFlying is set; a walking object with the same
// kind is tested against the map as usual.
bool PassesThrough(const GameObject* o) { return o->m_bFlying && o->m_byFlightCollision == FLIGHTHIT_PASS; }
bool Fragile(const GameObject* o) { return o->m_bFlying && o->m_byFlightCollision == FLIGHTHIT_FRAGILE; }
bool CollidingFlyer(const GameObject* o) { return o->m_bFlying && o->m_byFlightCollision == FLIGHTHIT_COLLIDE; }
bool StageCharacter(const GameObject* o) { return o->m_nOwnerKind == OBJKIND_CHARACTER; }
enum { FATAL = EVENT_DEATH };
}


// Rows are a power of two long, so the row is shifted, not multiplied: with a shift of 7, column 5
// of row 2 is 5 + 256 = 261. The shift comes from ScrollAxis::Setup, which must have run for the
// horizontal axis.
long long GameScene::CellIndex(int column, int row) const {
    return (long long)column + ((long long)row << m_ScrollX.m_nRowShift);
}

// The pointer leads into g_MapCells, and m_lpFootCell keeps such pointers, so they must not be
// used after the map is rebuilt or released.
BlockRecord* GameScene::MapCell(long long index) { return &CheckedAt(g_MapCells, index); }

namespace {
// The strongest cell of a row of points; equal ones: the one nearest the centre, then the first.
struct RowProbe {
    long long best = 0;
    int value = -1;
    int distance = 0;
    // The value starts at -1, so the first cell offered with a value of 0 is taken too, and best
    // then names a probed cell instead of index 0.
    void Offer(long long index, int v, int d) {
        if (v > value || (v == value && d < distance)) {
            best = index;
            value = v;
            distance = d;
        }
    }
};
}

// Tests m_nSize + 1 points, one base box side less a pixel apart: a size of 2 and a side of 32
// give the offsets 0, 31 and 62. Only the start of the line and its direction matter for the
// points; the far end serves to find the direction and the centre. A negative size or a slanted
// line yields index 0.
long long GameScene::ProbeCellLine(const Character* o, int x1, int y1, int x2, int y2) {
    const int n = o->m_Record.m_nSize + 1;
    if (o->m_Record.m_nSize < 0) return 0;
    if (x1 == x2) {
        const int column = x1 >> 5, h = o->m_nBaseBoxHeight;
        long long best = 0;
        int value = -1;
        for (int k = 0; k < n; ++k) {
            const long long index = CellIndex(column, (y1 + k * (h - 1)) >> 5);
            const int v = GetCellCollision(MapCell(index), o->m_nTeam);
            // Strictly greater, so of equal cells in a column the topmost stays; a row prefers the
            // one nearest its centre instead.
            if (v > value) {
                value = v;
                best = index;
            }
        }
        return best;
    }
    if (y1 == y2) {
        const int row = y1 >> 5, w = o->m_nBaseBoxWidth, centre = (x1 + x2) >> 1;
        RowProbe p;
        for (int k = 0; k < n; ++k) {
            const int x = x1 + k * (w - 1);
            const long long index = CellIndex(x >> 5, row);
            p.Offer(index, GetCellCollision(MapCell(index), o->m_nTeam), std::abs(x - centre));
        }
        return p.best;
    }
    return 0;
}

long long GameScene::ProbeFloorCells(const Character* o) {
    const int size = o->m_Record.m_nSize;
    // The count is odd for sizes from 0 up, so from size 1 on there is a point near the middle of
    // the floor: size 1 and size 2 both give 3 points. Size 0 gives a single point, which is the
    // right edge.
    const int count = size % 2 == 0 ? size + 1 : size + 2;
    const int left = Trunc(o->m_dX), right = Trunc(o->m_dRight), row = Trunc(o->m_dBottom) >> 5;
    const int centre = (left + right) >> 1;
    const int step = count > 1 ? o->m_nBoxWidth / (count - 1) : 0;
    RowProbe p;
    for (int k = 0; k < count; ++k) {
        // The last point is the right edge itself, because the whole-number step can fall short of
        // it: a box width of 35 with 3 points has a step of 17 and would end at 34.
        const int x = k == count - 1 ? right : left + k * step;
        const long long index = CellIndex(x >> 5, row);
        p.Offer(index, GetCellCollision(MapCell(index), o->m_nTeam), std::abs(x - centre));
    }
    return p.best;
}

// The arguments are cell numbers, not pixels. Equal values keep the earlier corner, in the order
// top left, top right, bottom left, bottom right.
long long GameScene::ProbeCornerCells(int left, int top, int right, int bottom, int team) {
    const int corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    long long best = 0;
    int value = -1;
    for (const auto& c : corners) {
        const long long index = CellIndex(c[0], c[1]);
        const int v = GetCellCollision(MapCell(index), team);
        if (v > value) {
            value = v;
            best = index;
        }
    }
    return best;
}

namespace {
// What a probed cell does to an object at a side: fatal, push out, or nothing.
enum Contact { CONTACT_NONE, CONTACT_PUSH, CONTACT_FATAL };
// A deadly cell is an ordinary wall to stage characters and fatal to objects of other owner kinds.
// A fragile flyer ends at either kind of cell. Values other than solid and deadly have no effect
// here, though IsPlaceBlocked counts them.
Contact SideContact(const GameObject* o, int value) {
    if (value == BLOCKHIT_DEATH) {
        if (!StageCharacter(o)) return CONTACT_FATAL;
        return Fragile(o) ? CONTACT_FATAL : CONTACT_PUSH;
    }
    if (value == BLOCKHIT_SOLID) return Fragile(o) ? CONTACT_FATAL : CONTACT_PUSH;
    return CONTACT_NONE;
}
}

namespace {
// The left (right = false) or right edge test: probe down the edge, then push out into the
// next cell on that side.
int HitMapSide(GameScene* s, Character* o, bool right) {
    if (PassesThrough(o)) return 0;
    const int edge = Trunc(right ? o->m_dRight : o->m_dX);
    const long long index = s->ProbeCellLine(o, edge, Trunc(o->m_dY), edge, Trunc(o->m_dBottom));
    switch (SideContact(o, GetCellCollision(s->MapCell(index), o->m_nTeam))) {
    case CONTACT_FATAL: return FATAL;
    case CONTACT_PUSH:
        if (right) {
            o->m_bHitRight = 1;
            // Moves the right edge to the last pixel of the column before: at edge 1000, 1000 % 32
            // is 8, so 9 is taken off and the edge stands at 991. The left case adds 24 and ends
            // at 1024. The fraction of m_dX is kept, as only whole pixels are added.
            o->m_dX -= (edge % 32) + 1;
        } else {
            o->m_bHitLeft = 1;
            o->m_dX += 32 - (edge % 32);
        }
        o->m_dAX = 0;
        o->AfterMoveX();
        return 0;
    default: return 0;
    }
}
}

int GameScene::HitMapLeft(Character* o) { return HitMapSide(this, o, false); }
int GameScene::HitMapRight(Character* o) { return HitMapSide(this, o, true); }

int GameScene::HitMapTop(Character* o) {
    if (PassesThrough(o)) return 0;
    const int top = Trunc(o->m_dY);
    const long long index = ProbeCellLine(o, Trunc(o->m_dX), top, Trunc(o->m_dRight), top);
    switch (SideContact(o, GetCellCollision(MapCell(index), o->m_nTeam))) {
    case CONTACT_FATAL: return FATAL;
    case CONTACT_PUSH: o->BumpCeilingCell(); return 0;
    default: return 0;
    }
}

int GameScene::HitMapBottom(Character* o) {
    if (PassesThrough(o)) return 0;
    const int bottom = Trunc(o->m_dBottom);
    const long long index = ProbeCellLine(o, Trunc(o->m_dX), bottom, Trunc(o->m_dRight), bottom);
    // Set before the value is judged, so even an empty cell is remembered as the foot cell.
    o->m_lpFootCell = MapCell(index);
    const int value = GetCellCollision(o->m_lpFootCell, o->m_nTeam);
    const bool player = o == &g_Player;
    if (value == BLOCKHIT_NONE) {
        ++o->m_nAirSteps;
        // An empty probe does not make the object airborne at once: the counter must first reach
        // m_nSteps6, so with 5 there the flag waits for a count of 5. A riding player keeps both
        // flags as they are.
        if (o->m_nAirSteps >= g_StageHeader.m_nSteps6) {
            if (player) {
                if (!o->m_bRiding) {
                    g_Player.m_bJumpReady = 1;
                    o->m_bAirborne = 1;
                }
            } else {
                o->m_bAirborne = 1;
            }
        }
        return 0;
    }
    switch (SideContact(o, value)) {
    case CONTACT_FATAL: return FATAL;
    case CONTACT_PUSH:
        // The edge probe of a size 1 player sees only the two ends of the box; this one adds the
        // middle and so finds the cell that counts for the floor effect. It reads m_dBottom and
        // therefore comes before LandOnCell.
        if (value == BLOCKHIT_SOLID && player) o->m_lpFootCell = MapCell(ProbeFloorCells(o));
        o->LandOnCell();
        return 0;
    default: return 0;
    }
}

namespace {

// Both sides of one axis: a colliding flyer tests the side ahead, then the one behind, and is
// stopped by neither; any other object tests the side it moves to first, and a deadly cell
// there ends the test.
int HitMapSides(GameScene* scene, Character* o, bool bForward, int (GameScene::*pfnAhead)(Character*),
                int (GameScene::*pfnBehind)(Character*)) {
    if (CollidingFlyer(o)) {
        const int a = (scene->*pfnAhead)(o);
        const int b = (scene->*pfnBehind)(o);
        return (a == FATAL || b == FATAL) ? FATAL : 0;
    }
    if (bForward) {
        const int a = (scene->*pfnAhead)(o);
        // The second test works on the box as the first one left it, possibly already pushed out.
        return a == FATAL ? a : (scene->*pfnBehind)(o);
    }
    const int b = (scene->*pfnBehind)(o);
    return b == FATAL ? b : (scene->*pfnAhead)(o);
}

}  // namespace

int GameScene::HitMapX(Character* o) {
    if (PassesThrough(o)) return 0;
    // A speed of 0 counts as moving left, so the left edge is tested first; HitMapY likewise
    // begins with the top.
    return HitMapSides(this, o, o->m_dVX > 0, &GameScene::HitMapRight, &GameScene::HitMapLeft);
}

int GameScene::HitMapY(Character* o) {
    if (PassesThrough(o)) return 0;
    // Cleared first because a fatal hit at the top can end the test before HitMapBottom sets it.
    // ApplyFloorEffect takes null as no floor.
    o->m_lpFootCell = nullptr;
    return HitMapSides(this, o, o->m_dVY > 0, &GameScene::HitMapBottom, &GameScene::HitMapTop);
}

// The order is fixed, right before left, whatever the speed.
int GameScene::RecheckMapX(Character* o) {
    if (PassesThrough(o)) return 0;
    if (HitMapRight(o) == FATAL) return FATAL;
    return HitMapLeft(o) == FATAL ? FATAL : 0;
}

// Unlike HitMapY, this leaves the foot cell and the air step counter alone when nothing solid or
// deadly is below, and it looks at the bottom first whatever the speed.
int GameScene::RecheckMapY(Character* o) {
    if (PassesThrough(o)) return 0;
    const int bottom = Trunc(o->m_dBottom);
    const long long index = ProbeCellLine(o, Trunc(o->m_dX), bottom, Trunc(o->m_dRight), bottom);
    const int value = GetCellCollision(MapCell(index), o->m_nTeam);
    if (value == BLOCKHIT_SOLID || value == BLOCKHIT_DEATH) {
        if (value == BLOCKHIT_SOLID && Fragile(o)) return FATAL;
        o->m_lpFootCell = o == &g_Player ? MapCell(ProbeFloorCells(o)) : MapCell(index);
        if (SideContact(o, value) == CONTACT_FATAL) return FATAL;
        o->LandOnCell();
    }
    return HitMapTop(o) == FATAL ? FATAL : 0;
}

void GameScene::ClampToScreenX(Player* p) {
    if (!m_ScrollX.Scrolls() && !p->m_bFlying) return;
    // The tests below read m_ScreenRect, so it has to match the current position first.
    p->UpdateScreenRect();
    if (p->m_ScreenRect.m_nLeft + p->m_nDrawOffsetX < 0) {
        p->m_bHitLeft = 1;
        p->m_dX = m_ScrollX.m_dPos;
        p->AfterMoveX();
    } else if (p->m_ScreenRect.m_nRight - p->m_nDrawOffsetX + 1 >= 640) {
        p->m_bHitRight = 1;
        // Leaves one pixel free at the right: with the view at 1000 and a box 30 wide the player
        // is put at 1609.
        p->m_dX = m_ScrollX.m_dPos + 640 - p->m_nBoxWidth - 1;
        p->AfterMoveX();
    }
}

int GameScene::ClampToScreenY(Player* p) {
    if (!m_ScrollY.Scrolls() && !p->m_bFlying) return 0;
    p->UpdateScreenRect();
    if (p->m_ScreenRect.m_nTop + p->m_nDrawOffsetY < 0) {
        p->m_bHitTop = 1;
        p->m_dY = m_ScrollY.m_dPos;
        p->AfterMoveY();
    } else if (p->m_ScreenRect.m_nBottom - p->m_nDrawOffsetY + 1 >= 480) {
        p->m_bHitBottom = 1;
        p->m_dY = m_ScrollY.m_dPos + 480 - p->m_nBoxHeight - 1;
        p->AfterMoveY();
        // Dropping out at the bottom is fatal unless the player flies; the top only stops the
        // player. The position is clamped in both cases.
        if (!p->m_bFlying) return FATAL;
    }
    return 0;
}

int GameScene::IsPlaceBlocked(Character* o) {
    if (PassesThrough(o)) return 0;
    const long long index =
        ProbeCornerCells(o->m_Cells.m_nLeft, o->m_Cells.m_nTop, o->m_Cells.m_nRight, o->m_Cells.m_nBottom, o->m_nTeam);
    // Any value but 0 blocks a place. m_Cells must already describe the place to be tested, and
    // the list of characters is walked only if the map leaves it free.
    if (GetCellCollision(MapCell(index), o->m_nTeam) != 0) return 1;
    return OverlapsSolidInList(o, g_lpEnemyList) ? 1 : 0;
}

void GameScene::StartWalkAnimation(Player* p) {
    const int pattern = GetAnimPattern(&p->m_Anim);
    // Starts from standing or walking only, so other patterns are not cut short, and m_bWalkAnim
    // keeps a held direction from restarting the walk at every step.
    if (!p->m_bWalkAnim && (pattern == PLAYERANIM_STAND || pattern == PLAYERANIM_WALK)) {
        SetAnimPattern(&p->m_Anim, PLAYERANIM_WALK);
        p->m_bWalkAnim = 1;
    }
}

void GameScene::MovePlayerByInput(Player* p, PadState* pad) {
    const double amount = p->m_dWalkSpeed;
    const int inertia = p->m_Record.m_nInertia;
    if (p->m_bFlying) {
        p->m_dVX = p->m_dVY = 0;
        if (inertia != 0 || pad->m_nNumDir == 5) p->HaltMotion();
        // Split over both axes so that a diagonal is no faster: an amount of 4 gives about 2.83
        // each way, together 4 again.
        const double diagonal = amount / sqrt(2.0);
        switch (pad->m_nNumDir) {
        case 4: p->Accelerate(0, amount); break;
        case 6: p->Accelerate(1, amount); break;
        case 2: p->Accelerate(2, amount); break;
        case 8: p->Accelerate(3, amount); break;
        case 1: p->Accelerate(0, diagonal); p->Accelerate(2, diagonal); break;
        case 3: p->Accelerate(1, diagonal); p->Accelerate(2, diagonal); break;
        case 7: p->Accelerate(0, diagonal); p->Accelerate(3, diagonal); break;
        case 9: p->Accelerate(1, diagonal); p->Accelerate(3, diagonal); break;
        default: break;
        }
        if (pad->m_nNumDir >= 1 && pad->m_nNumDir <= 9 && pad->m_nNumDir != 5) StartWalkAnimation(p);
        // Added after the input, so a flying player is carried along by the scroll even with no
        // direction held.
        p->m_dVX += m_ScrollX.ActiveSpeed();
        p->m_dVY += m_ScrollY.ActiveSpeed();
    } else {
        const bool left = pad->m_wDir & PAD_LEFT, right = pad->m_wDir & PAD_RIGHT;
        if (inertia == 0) {
            // Left wins when both directions are held.
            if (left) {
                p->Accelerate(0, amount);
                p->m_bFacingRight = 0;
            } else if (right) {
                p->Accelerate(1, amount);
                p->m_bFacingRight = 1;
            } else {
                p->HaltMotion();
            }
        } else if (inertia == 1 || inertia == 2) {
            // The speed starts from 0 at each step here, but without a direction HaltMotion is not
            // called as it is for inertia 0; only the walk picture ends.
            p->m_dVX = 0;
            if (left) {
                p->Accelerate(0, amount);
                p->m_bFacingRight = 0;
            } else if (right) {
                p->Accelerate(1, amount);
                p->m_bFacingRight = 1;
            } else if (p->m_bWalkAnim) {
                SetAnimPattern(&p->m_Anim, PLAYERANIM_STAND);
                p->m_bWalkAnim = 0;
            }
        }
        if (left || right) StartWalkAnimation(p);
    }
    p->RunActions(pad);
}

void GameScene::ApplyFloorEffect(Player* p) {
    if (p->m_bFlying) return;
    const double h = g_StageHeader.m_dblSteps;
    BlockRecord* foot = p->m_lpFootCell;
    // A new floor action is read only when no timed one is running, and only from a cell that
    // still collides for the player's team.
    if (foot && p->m_nFloorSteps == 0 && GetCellCollision(foot, p->m_nTeam) != 0) {
        switch (foot->m_nAction) {
        case BLOCKACT_JUMP:
            DSPlay(SE_JUMP);
            p->m_dVY = p->JumpSpeed(foot->m_nActionValue);
            p->m_bRising = p->m_bFalling = 1;
            p->m_nJumpHold = JumpHoldLimit(p->m_dVY);
            p->m_bJumpReady = 0;
            break;
        case BLOCKACT_NOJUMP: p->m_bNoJump = 1; break;
        case BLOCKACT_ACCEL:
        case BLOCKACT_DECEL:
        case BLOCKACT_LEFT:
        case BLOCKACT_RIGHT:
            // Action and value are copied, so the effect lasts its m_nSteps steps even after the
            // player has left the cell. The first of them is applied in this same call.
            p->m_nFloorAction = foot->m_nAction;
            p->m_dFloorValue = foot->m_nActionValue;
            p->m_nFloorSteps = g_StageHeader.m_nSteps;
            break;
        default: break;
        }
        if (foot->m_nAction != BLOCKACT_NOJUMP) p->m_bNoJump = 0;
    }
    if (p->m_nFloorSteps == 0) return;
    switch (p->m_nFloorAction) {
    case BLOCKACT_ACCEL: p->m_dVX *= p->m_dFloorValue; break;
    case BLOCKACT_DECEL:
        // A factor of 0 (outside the block's range) leaves the speed alone.
        if (p->m_dFloorValue != 0) p->m_dVX /= p->m_dFloorValue;
        break;
    case BLOCKACT_LEFT:
        p->m_dVX -= p->m_dFloorValue / h;
        // Acceleration against the belt's direction is dropped so that it does not work against
        // the push.
        if (p->m_dAX > 0) p->m_dAX = 0;
        break;
    case BLOCKACT_RIGHT:
        p->m_dVX += p->m_dFloorValue / h;
        if (p->m_dAX < 0) p->m_dAX = 0;
        break;
    default: break;
    }
    --p->m_nFloorSteps;
    // Positive speed points down. A player who is rising when the effect runs out keeps the
    // vertical speed unchanged.
    if (p->m_nFloorSteps == 0 && p->m_dVY >= 0) p->m_dVY += 1.0;
}
