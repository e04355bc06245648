// Emission of shots and summons: the volleys, the six formations, the start point beside the
// shooter and the spawning of each emitted object.
#include "objects/shot_emit.h"
#include "objects/character.h"
#include "objects/enemy.h"
#include "objects/player.h"
#include "objects/shot.h"
#include "scenes/game_scene.h"
#include "shell/scene_manager.h"
#include <cmath>
#include <cstdlib>

namespace {
// The cast drops the fraction toward zero, so 7.9 gives 7 and -6.5 gives -6, not -7.
int Trunc(double v) { return (int)v; }
GameScene& Scene() { return *g_lpGameScene; }
// Screen rects count from the view's corner; adding the scroll turns them into the world positions
// at which objects are spawned.
double CamX() { return Scene().m_ScrollX.m_dPos; }
double CamY() { return Scene().m_ScrollY.m_dPos; }
double Cos(double degrees) { return cos(degrees * M_PI / 180); }
double Sin(double degrees) { return sin(degrees * M_PI / 180); }
bool Horizontal(int dir) { return dir == DIR_LEFT || dir == DIR_RIGHT; }
bool Vertical(int dir) { return dir == DIR_UP || dir == DIR_DOWN; }

// Front and back turn into left or right by the shooter's facing; the others stay.
int ResolveDirection(int dir, const GameObject* shooter) {
    if (dir == DIR_FRONT) return shooter->m_bFacingRight ? DIR_RIGHT : DIR_LEFT;
    if (dir == DIR_BACK) return shooter->m_bFacingRight ? DIR_LEFT : DIR_RIGHT;
    return dir;
}

enum { MAX_CLONE_VOLLEYS = 20, MAX_RAIN_LINES = 7 };

// Nothing leaves while the measured frame rate is 5 or less.
bool FrameRateTooLow() { return Scene().m_nFps <= 5; }

// The range test also keeps out entries 6 to 11 of g_ShotTable, whose formation pointer is null
// and would be called here.
void RunFormation(ShotList* list, Character* shooter, ActionEntry* entry, GameObject* target,
                  const EmitParams* params) {
    const int formation = entry->m_nFormation;
    if (formation < 0 || formation >= FORMATION_COUNT) return;
    g_ShotTable[formation].m_lpfnFormation(list, shooter, entry, target, params);
}

// The shot of SpawnAt, returned as stored in the list (null when it was not made).
Shot* SpawnShot(ShotList* list, int x, int y, double vx, double vy, Character* shooter, ActionEntry* entry) {
    if (!list) return nullptr;
    GameScene& s = Scene();
    Shot shot;
    shot.Init(s.m_nShotSerial, shooter, ACTION_SHOT, EntryShotDefinition(entry), x, y, vx, vy);
    Shot* stored = Player::PushShot(list, shot);
    // The serial moves on even when PushShot returned null, so a number already given to a shot by
    // Init is not handed out again.
    ++s.m_nShotSerial;
    return stored;
}

// The ring of burst and surround starts on the firing side; no ring for other directions.
bool RingBase(int dir, double* base) {
    switch (dir) {
    case DIR_LEFT: *base = 180; return true;
    case DIR_RIGHT: *base = 0; return true;
    case DIR_UP: *base = 90; return true;
    case DIR_DOWN: *base = 270; return true;
    default: return false;
    }
}
}

// Size and direction are worked out once, then the formation runs once per volley. A null list or
// shooter just ends the call, but entry is read without a test and must not be null.
void FireShots(ShotList* list, Character* shooter, const ActionEntry* entry, GameObject* target) {
    if (!list || !shooter || FrameRateTooLow() || (int)list->size() > ENTITY_LIST_LIMIT) return;
    EmitParams params;
    params.m_nWidth = params.m_nHeight = ClampSizeFactor(entry->m_nSize) * 16;
    params.m_nDirection = ResolveDirection(entry->m_nDirection, shooter);
    // Clone volleys speed up the copy, never the action.
    ActionEntry copy = *entry;
    // The formations take their start points from m_ScreenRect, so the rects are renewed before
    // the first volley. Owners of other kinds keep the rect they have.
    if (shooter->m_nOwnerKind == OBJKIND_CHARACTER) shooter->UpdateScreenRect();
    if (target && target->m_nOwnerKind == OBJKIND_CHARACTER) target->UpdateScreenRect();
    // A record's clone count stays in the editor's 0..20, so that one volley is bounded.
    const int clones = entry->m_nCloneCount > MAX_CLONE_VOLLEYS ? MAX_CLONE_VOLLEYS : entry->m_nCloneCount;
    // A clone count of 0 gives the plain volley, 2 gives three, and a negative one gives none. The
    // speed changes after each volley, so the first leaves at the entry's own speed.
    for (int volley = 0; volley < clones + 1; ++volley) {
        RunFormation(list, shooter, &copy, target, &params);
        AddSpeedClamped(copy.m_nSpeed, copy.m_nCloneSpeed, nullptr, 0);
    }
}

void SummonCharacters(Character* shooter, const ActionEntry* entry, GameObject* target) {
    if (!shooter) return;
    RefreshScreenRect(shooter);
    const CharacterRecord& pen = CheckedCellAt(g_PaletteCells, entry->m_nGraphic).m_Character;
    EmitParams params;
    // A summoned character's size comes from its palette record, not from the entry: a factor of 2
    // reserves 64 by 64 pixels.
    params.m_nWidth = params.m_nHeight = ClampSizeFactor(pen.m_nSize) * 32;
    params.m_nDirection = ResolveDirection(entry->m_nDirection, shooter);
    ActionEntry copy = *entry;
    // No shot list is needed, as SpawnAt puts summoned characters into g_lpEnemyList. With a null
    // list SpawnShot makes nothing, so an entry of kind ACTION_SHOT yields no object here.
    RunFormation(nullptr, shooter, &copy, target, &params);
}

void SummonItems(Character* shooter, const ActionEntry* entry, GameObject* target) {
    if (!shooter) return;
    RefreshScreenRect(shooter);
    // The returned cell is not used, since an item takes 32 by 32 pixels whatever its cell holds.
    CheckedCellAt(g_PaletteCells, entry->m_nGraphic);
    EmitParams params;
    params.m_nWidth = params.m_nHeight = 32;
    params.m_nDirection = ResolveDirection(entry->m_nDirection, shooter);
    ActionEntry copy = *entry;
    RunFormation(nullptr, shooter, &copy, target, &params);
}

// Gives the coordinate along the firing axis, just clear of the shooter, and the sign of travel on
// it; the caller works out the other axis. For a direction outside the four both outputs stay
// untouched, which is why the formations preset them to 0.
void GetEmitStart(int& start, int& sign, Character* shooter, const EmitParams* params) {
    const ScreenRect& r = shooter->m_ScreenRect;
    switch (params->m_nDirection) {
    case DIR_LEFT:
        // A position is the object's left or top edge, so its own width comes off here: a left
        // edge at 100, scroll 200 and width 16 give 283, and the object covers 283 to 298.
        start = Trunc(r.m_nLeft + CamX() - 1 - params->m_nWidth);
        sign = -1;
        break;
    case DIR_RIGHT:
        start = Trunc(r.m_nRight + CamX() + 1);
        sign = 1;
        break;
    case DIR_UP:
        // The vertical scroll is truncated before the integers are added, the horizontal one
        // after. The results differ when the sum is negative: scroll 0.5 and -7 give -7 here, but
        // -6 in the horizontal cases.
        start = Trunc(CamY()) - params->m_nHeight + r.m_nTop - 1;
        sign = -1;
        break;
    case DIR_DOWN:
        start = Trunc(CamY()) + r.m_nBottom + 1;
        sign = 1;
        break;
    default: break;
    }
}

void SpawnAt(ShotList* list, int x, int y, double vx, double vy, Character* shooter, ActionEntry* entry,
             const EmitParams*) {
    GameScene& s = Scene();
    switch (entry->m_nKind) {
    case ACTION_SHOT: SpawnShot(list, x, y, vx, vy, shooter, entry); break;
    case ACTION_SUMMON_CHARACTER: {
        // Set when vx points against the shooter's facing. A vx of 0 counts as not reversed, and
        // apart from this sign the velocity has no effect on a summon.
        const int reversed = (!shooter->m_bFacingRight && vx > 0) || (shooter->m_bFacingRight && vx < 0);
        // The entry's own direction is handed over, so front and back arrive unresolved, unlike
        // the direction in EmitParams.
        s.SpawnCharacter(g_lpEnemyList, x, y, entry->m_nGraphic, shooter->m_bFacingRight, entry->m_nDirection,
                         reversed, &s.m_nCharacterSerial);
        break;
    }
    case ACTION_SUMMON_ITEM: s.SpawnItem(g_Items, x, y, entry->m_nGraphic, &s.m_nItemSerial); break;
    default: break;
    }
}

void EmitStraightA(ShotList* list, Character* shooter, ActionEntry* entry, GameObject*, const EmitParams* params) {
    const int n = entry->m_nCount, v = entry->m_nSpeed, spacing = entry->m_nFormationParam * 16;
    const int w = params->m_nWidth, h = params->m_nHeight, dir = params->m_nDirection;
    const ScreenRect& r = shooter->m_ScreenRect;
    int start = 0, sign = 0;
    GetEmitStart(start, sign, shooter, params);
    if (Horizontal(dir)) {
        // Half the column's height comes off the shooter's middle. With n 3, h 16 and spacing 16
        // the column is 80 high: 2 * 8 + 8 * 3 = 40 comes off, and the objects start at -40, -8
        // and +24 from the middle, the second one centred on it.
        const int y0 = Trunc(CamY()) - (n - 1) * (spacing / 2) - (h / 2) * n + shooter->m_nDrawHeight / 2 + r.m_nTop;
        for (int i = 0; i < n; ++i) SpawnAt(list, start, y0 + i * (h + spacing), sign * v, 0, shooter, entry, params);
    } else if (Vertical(dir)) {
        const int x0 = Trunc(r.m_nLeft + shooter->m_nDrawWidth / 2 + CamX() - ((n - 1) * (spacing / 2) + (w / 2) * n));
        for (int i = 0; i < n; ++i) SpawnAt(list, x0 + i * (w + spacing), start, 0, sign * v, shooter, entry, params);
    }
}

// Unlike EmitStraightA, which lays a row for up and down, this gives an upright column for all
// four directions.
void EmitStraightB(ShotList* list, Character* shooter, ActionEntry* entry, GameObject*, const EmitParams* params) {
    const int n = entry->m_nCount, v = entry->m_nSpeed, spacing = entry->m_nFormationParam * 16;
    const int w = params->m_nWidth, h = params->m_nHeight, dir = params->m_nDirection;
    const ScreenRect& r = shooter->m_ScreenRect;
    // A column standing on the shooter's feet.
    const int y0 = Trunc(shooter->m_dBottom + 1 - h);
    if (Horizontal(dir)) {
        int x = 0, sign = 0;
        GetEmitStart(x, sign, shooter, params);
        for (int i = 0; i < n; ++i) SpawnAt(list, x, y0 - i * (h + spacing), sign * v, 0, shooter, entry, params);
    } else if (Vertical(dir)) {
        // For up and down the column stands beside the shooter on the side it faces; GetEmitStart
        // would put it above or below instead.
        const int x = shooter->m_bFacingRight ? Trunc(r.m_nRight + CamX() + 1) : Trunc(r.m_nLeft + CamX() - 1 - w);
        const int vy = dir == DIR_UP ? -v : v;
        for (int i = 0; i < n; ++i) SpawnAt(list, x, y0 - i * (h + spacing), 0, vy, shooter, entry, params);
    }
}

void EmitSpread(ShotList* list, Character* shooter, ActionEntry* entry, GameObject*, const EmitParams* params) {
    // The formation parameter is here the angle in degrees between neighbours, not a distance in
    // steps of 16 pixels.
    const int n = entry->m_nCount, v = entry->m_nSpeed, a = entry->m_nFormationParam;
    // The loop uses the speed without its sign. A negative speed already shows in the reference
    // shot's velocity and turns theta by 180 degrees; applying the sign again would cancel that.
    const double s = abs(v);
    const int w = params->m_nWidth, h = params->m_nHeight, dir = params->m_nDirection;
    const ScreenRect& r = shooter->m_ScreenRect;
    int x0 = 0, y0 = 0, sign = 0;
    if (Horizontal(dir)) {
        y0 = Trunc(CamY()) - h / 2 + shooter->m_nDrawHeight / 2 + r.m_nTop;
        GetEmitStart(x0, sign, shooter, params);
    } else if (Vertical(dir)) {
        x0 = Trunc(CamX() + r.m_nLeft + shooter->m_nDrawWidth / 2 - w / 2);
        GetEmitStart(y0, sign, shooter, params);
    } else {
        return;
    }
    // Summons have no reference shot, so all n share one start point at speed 0, and SpawnAt
    // treats none as reversed.
    if (entry->m_nKind != ACTION_SHOT) {
        for (int i = 0; i < n; ++i) SpawnAt(list, x0, y0, 0, 0, shooter, entry, params);
        return;
    }
    // A reference shot gives the fan's centre line, aimed at the player when the shots aim.
    Shot* ref = Horizontal(dir) ? SpawnShot(list, x0, y0, sign * v, 0, shooter, entry)
                                : SpawnShot(list, x0, y0, 0, sign * v, shooter, entry);
    if (!ref) return;
    if (entry->m_nMoveType == SHOTMOVE_AIMED) SteerTowards(ref, &g_Player, v / g_StageHeader.m_dblSteps, 1, 1, 1);
    // The velocity is copied out first because ref points into the list and must not be read after
    // RemoveShot.
    const double vx = ref->m_dVX, vy = ref->m_dVY;
    double theta;
    // theta is the turn away from the firing direction. Firing left at 5, atan2(0, -5) is 180
    // degrees, and 180 - 180 gives 0. The swapped or negated arguments bring the other directions
    // to the same case.
    switch (dir) {
    case DIR_LEFT: theta = atan2(vy, vx) * 180 / M_PI - 180; break;
    case DIR_RIGHT: theta = atan2(vy, -vx) * 180 / M_PI - 180; break;
    case DIR_UP: theta = atan2(vx, vy) * 180 / M_PI - 180; break;
    default: theta = atan2(vx, -vy) * 180 / M_PI - 180; break;
    }
    Scene().RemoveShot(list, ref);
    // The fan is centred on theta. With a = 10, three shots leave at -10, 0 and 10 degrees from
    // it, and four at -15, -5, 5 and 15.
    const double theta0 = n % 2 != 0 ? theta - (n / 2) * a : theta - (n / 2 - 0.5) * a;
    for (int i = 0; i < n; ++i) {
        const double t = theta0 + i * a;
        if (Horizontal(dir)) SpawnAt(list, x0, y0, sign * s * Cos(t), -s * Sin(t), shooter, entry, params);
        else SpawnAt(list, x0, y0, -s * Sin(t), sign * s * Cos(t), shooter, entry, params);
    }
}

// Objects enter at the edge of the 640 by 480 view that lies behind their travel, lined up on the
// target or, without one, on the shooter. A call makes n objects on each line.
void EmitRain(ShotList* list, Character* shooter, ActionEntry* entry, GameObject* target, const EmitParams* params) {
    const GameObject* t = target ? target : shooter;
    const int n = entry->m_nCount, v = entry->m_nSpeed;
    // The number of lines stays in the editor's 1..7 (none below).
    const int m = entry->m_nFormationParam > MAX_RAIN_LINES ? MAX_RAIN_LINES : entry->m_nFormationParam;
    const int w = params->m_nWidth, h = params->m_nHeight, dir = params->m_nDirection;
    if (!Horizontal(dir) && !Vertical(dir)) return;
    // The lines lie 128 pixels apart about the target's line: odd counts include it, even ones
    // straddle it at +-64.
    int offsets[MAX_RAIN_LINES], lines = 0;
    // Three lines give 0, 128 and -128; seven reach 384 either way and just fill the array, so
    // MAX_RAIN_LINES also bounds these writes. A negative odd m goes to the other branch, whose
    // loop then does not run.
    if (m % 2 != 0 && m > 0) {
        offsets[lines++] = 0;
        for (int k = 1; k <= (m - 1) / 2; ++k) {
            offsets[lines++] = 128 * k;
            offsets[lines++] = -128 * k;
        }
    } else {
        // Four lines give 64, -64, 192 and -192.
        for (int k = 0; k < m / 2; ++k) {
            offsets[lines++] = 64 + 128 * k;
            offsets[lines++] = -(64 + 128 * k);
        }
    }
    const ScreenRect& r = t->m_ScreenRect;
    if (Horizontal(dir)) {
        const int line = Trunc(CamY()) + t->m_nDrawHeight / 2 + r.m_nTop - h / 2;
        const int d = dir == DIR_LEFT ? -1 : 1;
        const int entryX = dir == DIR_LEFT ? Trunc(CamX() + 640 - w) : Trunc(CamX());
        // Each step of i starts one object width further into the view, edge to edge: firing left
        // with w 16 and scroll 0, the columns start at 624, 608 and 592.
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < lines; ++k)
                SpawnAt(list, entryX + i * w * d, line + offsets[k], d * v, 0, shooter, entry, params);
    } else {
        const int line = Trunc(t->m_nDrawWidth / 2 + r.m_nLeft + CamX() - w / 2);
        const int d = dir == DIR_UP ? -1 : 1;
        const int entryY = dir == DIR_UP ? Trunc(CamY() + 480 - h) : Trunc(CamY());
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < lines; ++k)
                SpawnAt(list, line + offsets[k], entryY + i * h * d, 0, d * v, shooter, entry, params);
    }
}

void EmitBurst(ShotList* list, Character* shooter, ActionEntry* entry, GameObject*, const EmitParams* params) {
    const int n = entry->m_nCount, v = entry->m_nSpeed;
    const int w = params->m_nWidth, h = params->m_nHeight;
    const ScreenRect& r = shooter->m_ScreenRect;
    double base;
    // The test on n guards the division below, and base holds a value only after RingBase has
    // returned true.
    if (n <= 0 || !RingBase(params->m_nDirection, &base)) return;
    const int x0 = Trunc(r.m_nLeft + shooter->m_nDrawWidth / 2 + CamX() - w / 2);
    const int y0 = Trunc(CamY()) - h / 2 + shooter->m_nDrawHeight / 2 + r.m_nTop;
    const double step = 360.0 / n;
    for (int i = 0; i < n; ++i) {
        const double t = base + i * step;
        // Four objects fired to the right get (v, 0), (0, -v), (-v, 0) and (0, v): right, up,
        // left, down. All leave from the one point in the shooter's middle.
        SpawnAt(list, x0, y0, v * Cos(t), v * Cos(t + 90), shooter, entry, params);
    }
}

void EmitSurround(ShotList* list, Character* shooter, ActionEntry* entry, GameObject* target,
                  const EmitParams* params) {
    const GameObject* t = target ? target : shooter;
    const int n = entry->m_nCount, v = entry->m_nSpeed, radius = entry->m_nFormationParam * 16;
    const int w = params->m_nWidth, h = params->m_nHeight;
    const ScreenRect& r = t->m_ScreenRect;
    double base;
    if (n <= 0 || !RingBase(params->m_nDirection, &base)) return;
    const int cx = Trunc(t->m_nDrawWidth / 2 + r.m_nLeft + CamX() - w / 2);
    const int cy = Trunc(CamY()) - h / 2 + t->m_nDrawHeight / 2 + r.m_nTop;
    const double step = 360.0 / n;
    for (int i = 0; i < n; ++i) {
        const double a = base + i * step;
        // The velocity is the offset from the centre turned round, so the ring closes in. With
        // radius 32 and base 0 the first object stands at cx + 32 and moves by -v in x.
        SpawnAt(list, Trunc(cx + radius * Cos(a)), Trunc(cy + radius * Cos(a + 90)), -v * Cos(a), -v * Cos(a + 90),
                shooter, entry, params);
    }
}

// The order is fixed by the FORMATION_ and SHOTTABLE_ numbers; moving a row changes what an
// entry's m_nFormation picks. RunFormation calls the first six without a null test, so each needs
// its function.
const ShotTableEntry g_ShotTable[SHOTTABLE_COUNT] = {
    {EmitStraightA, nullptr}, {EmitStraightB, nullptr}, {EmitSpread, nullptr}, {EmitRain, nullptr},
    {EmitBurst, nullptr},     {EmitSurround, nullptr},  {nullptr, ShotMoveSword}, {nullptr, DoNothing},
    {nullptr, ShotMoveAimed}, {nullptr, ShotMoveWaveUp}, {nullptr, ShotMoveWaveDown}, {nullptr, ShotMoveFall},
};
