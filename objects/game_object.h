// The base of every run-time object of a stage: a box in map pixels with its velocity,
// acceleration, graphic and animation, team and owner, and the fix-ups that keep the box inside
// the game scene's areas. Speeds are per logic step, positions doubles in map pixels.
#pragma once
#include "objects/world_hash.h"
#include "shell/timing.h"
#include <cstdint>

struct SD;
struct BlockRecord;

enum { OBJKIND_PLAYER = 1, OBJKIND_CHARACTER = 2 };
enum { FLIGHT_NONE = 0, FLIGHT_PASS = 1, FLIGHT_COLLIDE = 2, FLIGHT_FRAGILE = 3 };
// Flight collision modes while flying.
enum { FLIGHTHIT_PASS = 0, FLIGHTHIT_COLLIDE = 1, FLIGHTHIT_FRAGILE = 2 };

// Cells of a box: left column, top row, right column, bottom row.
struct CellRect {
    int m_nLeft, m_nTop, m_nRight, m_nBottom;
    void Assign(const CellRect& from) { *this = from; }
};

// A box in map pixels, edges inclusive.
struct RectD {
    double m_dLeft, m_dTop, m_dRight, m_dBottom;
    RectD() : m_dLeft(0), m_dTop(0), m_dRight(0), m_dBottom(0) {}
    RectD(double l, double t, double r, double b) : m_dLeft(l), m_dTop(t), m_dRight(r), m_dBottom(b) {}
    void Assign(const RectD& from) { *this = from; }
    // Touching edges count.
    bool Overlaps(const RectD& b) const {
        return m_dLeft <= b.m_dRight && m_dRight >= b.m_dLeft && m_dTop <= b.m_dBottom && m_dBottom >= b.m_dTop;
    }
};

struct RectDPair {
    RectD m_First, m_Second;
};

// Screen rectangle of the draw box: left, top, right, bottom.
struct ScreenRect {
    int m_nLeft, m_nTop, m_nRight, m_nBottom;
};

// Offsets of a hit box from the object's position: x, y, width, height.
struct BoxOffset {
    int m_nX, m_nY, m_nWidth, m_nHeight;
};

class GameObject {
public:
    // Slot 0 and slot 1 of every class.
    virtual ~GameObject();
    virtual void CopyBase(const GameObject& from);

    // What every walk over a whole list reads comes first, in the object's first cache line.
    int m_nOwnerKind;
    int m_nTeam;
    int m_nSerial;
    // Position in the game scene's team list that holds the object, -1 for none. Never copied.
    int m_nTeamSlot;
    double m_dX, m_dY;
    double m_dRight, m_dBottom;
    int m_bFlying;
    int m_bOnScreen;
    // What a step's move reads and writes follows (the whole of it for a shot).
    CellRect m_Cells;
    double m_dVX, m_dVY;
    double m_dAX, m_dAY;
    int m_nBoxWidth, m_nBoxHeight;
    int m_nPhase;
    int m_bFacingRight;
    int m_nGraphic;
    AnimCounter m_Anim;
    ScreenRect m_ScreenRect;
    int m_nDrawOffsetX, m_nDrawOffsetY;
    int m_nDrawWidth, m_nDrawHeight;
    int m_nBaseDrawOffsetX, m_nBaseDrawOffsetY, m_nBaseDrawWidth, m_nBaseDrawHeight;
    double m_dFriction;
    double m_dMaxSpeed;
    int m_nBaseBoxWidth, m_nBaseBoxHeight;
    uint8_t m_byFlightCollision;

    GameObject();
    GameObject(const GameObject& from);
    GameObject& operator=(const GameObject& from);

    void Setup(int ownerKind, int serial, int team, int graphic, AnimFrame** patterns, int firstPattern,
               int drawOffsetX, int drawOffsetY, int boxWidth, int boxHeight, int drawWidth, int drawHeight,
               int facingRight, int flight, int size);
    void SetFlightMode(int flight);
    void SetSizeFactor(int newSize, int oldSize);
    // Grows or shrinks the box about its feet and horizontal centre.
    void Recentre(int newSize, int oldSize);
    // Mode 0 into the scroll region, 1 into the stage, 2 into the map; returns the edge code.
    int FixX(int mode);
    int FixY(int mode);
    int MoveX(int mode);
    int MoveY(int mode);
    void ApplyFriction(double& speed) const;
    // Gravity of one step unless flying (characters and shots alike).
    void ApplyGravity();
    int FacingSign() const;
    void UpdateScreenRect();
    int IsOnScreen() const;
    int IsOnScreenByRule(int skipX, int skipY) const;
    int IsInStage(int whole) const;
    int IsCornerBlocked() const;
    int IsInRange(const GameObject* other, int a, int b, int kind) const;
    int OverlapsRect(const RectD& rect) const;

    void HashInto(WorldHash& h) const;

private:
    void CopyFields(const GameObject& from);
};

// Whether a box is in the view at (x, y) on both axes, an axis skipped counting as in it.
inline int IsBoxInView(const RectD& box, double x, double y, int skipX, int skipY) {
    if (!skipX && !(box.m_dRight >= x && box.m_dLeft < x + 640)) return 0;
    if (!skipY && !(box.m_dBottom >= y && box.m_dTop < y + 480)) return 0;
    return 1;
}
// Collision type of a run-time map cell for a team: 0 when switched off or passable for it.
int GetCellCollision(const BlockRecord* cell, int team);
// Signed 8-bit speed plus delta (wrapping), clamped to the stage's speed limit per frame; a size
// that is given and not 255 gets its delta too, kept in 0..10.
void AddSpeedClamped(int8_t& speed, int delta, int8_t* size, int sizeDelta);
// The initial speeds that cover a push of the given power towards (dx, dy).
void SpeedForDistance(double& vx, double& vy, int power, double dx, double dy);
double OscillationVelocity(double amplitude, double frequency, int& phase, int step, double offset);
double OscillationAcceleration(double amplitude, double frequency, int& phase, int step, double offset);
// The sprite sheet's surface index for the back end (the software back end keeps a second copy
// of the character and shot sheets 9 entries further); an index outside the table gives -1.
int ChooseSpriteSurface(int index, int scaled);
// g_SD element of a sheet index, null outside the table.
SD* SpriteSurface(int index);
