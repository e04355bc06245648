// Push-out against solid characters (moving blocks, lifts) and the carry of their riders.
// Every test walks the character list in its order: the first and the best candidates depend on
// it. While the solid index is open the walks visit only the block characters near the area
// tested, still in list order.
#include "scenes/game_scene.h"
#include "scenes/game_broadphase.h"
#include <algorithm>
#include <vector>

namespace {
bool PassesThrough(const GameObject* o) { return o->m_bFlying && o->m_byFlightCollision == FLIGHTHIT_PASS; }
RectD Box(const GameObject* o) { return RectD(o->m_dX, o->m_dY, o->m_dRight, o->m_dBottom); }
// The smallest box holding both test rectangles.
RectD Span(const RectD& a, const RectD& b) {
    return RectD(std::min({a.m_dLeft, a.m_dRight, b.m_dLeft, b.m_dRight}),
                 std::min({a.m_dTop, a.m_dBottom, b.m_dTop, b.m_dBottom}),
                 std::max({a.m_dLeft, a.m_dRight, b.m_dLeft, b.m_dRight}),
                 std::max({a.m_dTop, a.m_dBottom, b.m_dTop, b.m_dBottom}));
}

std::vector<const Enemy*> s_Candidates;

// Walks the characters of the list in list order until fn returns true (then true); with the
// solid index open for the list, only the block characters whose boxes may meet the area (every
// test of fn lies inside it). Nested walks share the candidate list, each using its own part.
template <class Fn>
bool VisitSolids(const EnemyList* list, const RectD& area, Fn&& fn) {
    const size_t base = s_Candidates.size();
    if (g_SolidIndex.Query(list, area, s_Candidates)) {
        const size_t end = s_Candidates.size();
        bool stopped = false;
        for (size_t k = base; k < end && !stopped; ++k) stopped = fn(*s_Candidates[k]);
        s_Candidates.resize(base);
        return stopped;
    }
    for (const Enemy& e : *list)
        if (fn(e)) return true;
    return false;
}
bool Contains(const RectD& r, double x, double y) {
    return r.m_dLeft <= x && x <= r.m_dRight && r.m_dTop <= y && y <= r.m_dBottom;
}

// Overlap depth of box A (the object) and box B (a block) along one axis.
double Depth(double aLow, double aHigh, double bLow, double bHigh) {
    if (bLow > aLow && bLow <= aHigh) return aHigh - bLow + 1;
    return bHigh - aLow + 1;
}

// The best push of one side over all blocks, with the block that gave it.
struct Candidate {
    bool m_bSet = false;
    double m_dValue = 0;
    const Enemy* m_lpBlock = nullptr;

    // Keeps the value when it is the first or beats the one kept.
    bool Offer(double value, const Enemy* block, bool largest) {
        if (m_bSet && (largest ? !(value > m_dValue) : !(value < m_dValue))) return false;
        m_bSet = true;
        m_dValue = value;
        m_lpBlock = block;
        return true;
    }
};

// A walking object lands: the landing's part of the push-out.
void Land(Character* o, double y) {
    o->m_dAY = 0;
    o->m_bRiding = 1;
    o->m_dY = y;
    o->AfterMoveY();
    o->m_dVY = 0;
    o->m_nAirSteps = 0;
    o->m_bRising = o->m_bFalling = o->m_bAirborne = o->m_bKnockBack = 0;
    if (o->m_nOwnerKind == OBJKIND_CHARACTER) o->m_bCeilingLatch = 0;
    if (o == &g_Player) g_Player.m_bNoJump = 0;
}

// The object's head meets a block from below: it is put under it and falls with it.
void PutUnder(Character* o, double y, double blockVY) {
    o->m_dAY = 0;
    o->m_bRising = o->m_bFalling = o->m_bCeilingLatch = 1;
    o->m_dVY = blockVY;
    o->m_dY = y;
    o->AfterMoveY();
}

bool RiddenBy(const Character* o, const Enemy* block) { return o->m_bRiding && block->m_nSerial == o->m_nRideSerial; }
}

int GameScene::IsSolidFor(const Character* object, const Enemy* character) const {
    return character->m_Record.m_nBlockMode == 1 && !character->m_bDead && IsSwitchOn(character->m_dwSwitchMask) &&
           character->m_nSerial != object->m_nSerial;
}

namespace {
// A box of the object overlaps a character of the list solid for it, other than the excluded one.
bool OverlapsSolidBox(const GameScene& s, const Character* object, const RectD& box, int excludedSerial) {
    if (PassesThrough(object) || !g_lpEnemyList) return false;
    return VisitSolids(g_lpEnemyList, box, [&](const Enemy& e) {
        return s.IsSolidFor(object, &e) && e.m_nSerial != excludedSerial && box.Overlaps(Box(&e));
    });
}
}

int GameScene::OverlapsSolid(const Character* object, int excludedSerial) const {
    return OverlapsSolidBox(*this, object, Box(object), excludedSerial) ? 1 : 0;
}

int GameScene::OverlapsSolidInList(const Character* object, EnemyList* list) const {
    if (PassesThrough(object) || !list) return 0;
    const RectD box = Box(object);
    return VisitSolids(list, box, [&](const Enemy& e) { return IsSolidFor(object, &e) && box.Overlaps(Box(&e)); })
               ? 1
               : 0;
}

int GameScene::StandsOnRidden(const Character* object) const {
    if (!g_lpEnemyList) return 0;
    const Enemy* e = g_lpEnemyList->FindSerial(object->m_nRideSerial);
    const RectD strip(object->m_dX, object->m_dBottom, object->m_dRight, object->m_dBottom + 5);
    return e && IsSolidFor(object, e) && strip.Overlaps(Box(e)) ? 1 : 0;
}

int GameScene::StandsOnSolid(const Character* object) const {
    if (!g_lpEnemyList) return 0;
    const RectD strip(object->m_dX, object->m_dBottom, object->m_dRight, object->m_dBottom + 5);
    return VisitSolids(g_lpEnemyList, Span(strip, strip),
                       [&](const Enemy& e) { return IsSolidFor(object, &e) && strip.Overlaps(Box(&e)); })
               ? 1
               : 0;
}

int GameScene::IsCrushed(const Character* object, const RectD& entry) const {
    if (PassesThrough(object) || !g_lpEnemyList) return 0;
    auto inSolid = [this, object](double x, double y) {
        return VisitSolids(g_lpEnemyList, RectD(x, y, x, y),
                           [&](const Enemy& e) { return IsSolidFor(object, &e) && Contains(Box(&e), x, y); });
    };
    const RectD now = Box(object);
    // With the solid index: no solid near either box, so none holds a point of them.
    if (g_SolidIndex.Serves(g_lpEnemyList)) {
        const RectD both = Span(now, entry);
        if (!VisitSolids(g_lpEnemyList, both, [&](const Enemy& e) { return IsSolidFor(object, &e) && both.Overlaps(Box(&e)); }))
            return 0;
    }
    const double points[2][4][2] = {
        {{now.m_dLeft, now.m_dTop}, {now.m_dRight, now.m_dTop}, {now.m_dLeft, now.m_dBottom - 1},
         {now.m_dRight, now.m_dBottom - 1}},
        {{entry.m_dLeft, entry.m_dTop}, {entry.m_dRight, entry.m_dTop}, {entry.m_dLeft, entry.m_dBottom - 1},
         {entry.m_dRight, entry.m_dBottom - 1}},
    };
    for (int k = 0; k < 4; ++k)
        if (!inSolid(points[0][k][0], points[0][k][1]) && !inSolid(points[1][k][0], points[1][k][1])) return 0;
    return 1;
}

void GameScene::PushAxis(Character* o, EnemyList* list, int vertical) {
    if (!list) return;
    Candidate low, high;   // top and bottom, or left and right
    const RectD first = vertical ? RectD(o->m_dX + 1, o->m_dY, o->m_dRight - 1, o->m_dY)
                                 : RectD(o->m_dX, o->m_dY + 1, o->m_dX, o->m_dBottom - 1);
    const RectD second = vertical ? RectD(o->m_dX + 1, o->m_dBottom, o->m_dRight - 1, o->m_dBottom)
                                  : RectD(o->m_dRight, o->m_dY + 1, o->m_dRight, o->m_dBottom - 1);
    VisitSolids(list, Span(first, second), [&](const Enemy& e) {
        if (!IsSolidFor(o, &e)) return false;
        const RectD b = Box(&e);
        if (vertical) {
            if (first.Overlaps(b)) {
                o->m_bHitTop = 1;
                low.Offer(b.m_dBottom + 1, &e, true);
            }
            if (second.Overlaps(b)) {
                o->m_bHitBottom = 1;
                high.Offer(b.m_dTop - o->m_nBoxHeight, &e, false);
            }
        } else {
            if (first.Overlaps(b)) {
                o->m_bHitLeft = 1;
                low.Offer(b.m_dRight + 1, &e, true);
            }
            if (second.Overlaps(b)) {
                o->m_bHitRight = 1;
                high.Offer(b.m_dLeft - o->m_nBoxWidth, &e, false);
            }
        }
        return false;
    });
    for (const Candidate* c : {&low, &high}) {
        if (!c->m_bSet) continue;
        if (vertical) {
            o->m_dY = c->m_dValue;
            o->AfterMoveY();
        } else {
            o->m_dX = c->m_dValue;
            o->AfterMoveX();
            if (!RiddenBy(o, c->m_lpBlock)) o->m_bTurnRequest = 1;
        }
    }
}

int GameScene::PushOutOfBlocks(Character* o, EnemyList* list) {
    if (PassesThrough(o) || !list) return 0;
    Candidate left, right, top, bottom;
    const double w = o->m_nBoxWidth, h = o->m_nBoxHeight;

    if (o->m_bFlying) {
        VisitSolids(list, Box(o), [&](const Enemy& e) {
            if (!IsSolidFor(o, &e)) return false;
            const RectD a = Box(o), b = Box(&e);
            if (!a.Overlaps(b)) return false;
            const double dx = Depth(a.m_dLeft, a.m_dRight, b.m_dLeft, b.m_dRight);
            const double dy = Depth(a.m_dTop, a.m_dBottom, b.m_dTop, b.m_dBottom);
            if (dx > dy) {
                if (RectD(a.m_dLeft + 1, a.m_dTop, a.m_dRight - 1, a.m_dTop).Overlaps(b)) {
                    o->m_bHitTop = 1;
                    top.Offer(b.m_dBottom + 1, &e, true);
                }
                if (RectD(a.m_dLeft + 1, a.m_dBottom, a.m_dRight - 1, a.m_dBottom).Overlaps(b)) {
                    o->m_bHitBottom = 1;
                    bottom.Offer(b.m_dTop - h, &e, false);
                }
            } else {
                if (RectD(a.m_dLeft, a.m_dTop + 1, a.m_dLeft, a.m_dBottom - 1).Overlaps(b)) {
                    o->m_bHitLeft = 1;
                    left.Offer(b.m_dRight + 1, &e, true);
                }
                if (RectD(a.m_dRight, a.m_dTop + 1, a.m_dRight, a.m_dBottom - 1).Overlaps(b)) {
                    o->m_bHitRight = 1;
                    right.Offer(b.m_dLeft - w, &e, false);
                }
            }
            return false;
        });
        if (o->m_byFlightCollision == FLIGHTHIT_FRAGILE)
            return left.m_bSet || right.m_bSet || top.m_bSet || bottom.m_bSet ? EVENT_DEATH : 0;
        // Left, right, top, bottom. A block moving away from the object along the contact's
        // axis does not push it that way; the object is resolved on the other axis (a dropped
        // side contact is forgotten).
        const struct {
            const Candidate& c;
            bool vertical;
            double away;
            int* dropFlag;
        } sides[4] = {{left, false, -1, &o->m_bHitLeft},
                      {right, false, 1, &o->m_bHitRight},
                      {top, true, -1, nullptr},
                      {bottom, true, 1, nullptr}};
        for (const auto& side : sides) {
            if (!side.c.m_bSet) continue;
            (side.vertical ? o->m_dAY : o->m_dAX) = 0;
            const double blockV = side.vertical ? side.c.m_lpBlock->m_dVY : side.c.m_lpBlock->m_dVX;
            const double ownV = side.vertical ? o->m_dVY : o->m_dVX;
            if (blockV * side.away > 0 && ownV * side.away <= 0) {
                if (side.dropFlag) *side.dropFlag = 0;
                PushAxis(o, list, side.vertical ? 0 : 1);
            } else if (side.vertical) {
                o->m_dY = side.c.m_dValue;
                o->AfterMoveY();
            } else {
                o->m_dX = side.c.m_dValue;
                o->m_bTurnRequest = 1;
                o->AfterMoveX();
            }
        }
        return 0;
    }

    // A walking object: the upper half meets blocks by the shape of the overlap and the boxes
    // of the previous step, the lower half lands or is pushed aside.
    const RectD entry = Box(o);
    const double entryX = o->m_dX;
    const RectD upper(entry.m_dLeft, entry.m_dTop, entry.m_dRight, entry.m_dTop + (int)h / 2);
    const RectD foot(entry.m_dLeft + 1, entry.m_dBottom - (int)h / 3, entry.m_dRight - 1, entry.m_dBottom);
    const double steps = g_StageHeader.m_dblSteps;
    VisitSolids(list, entry, [&](const Enemy& e) {
        if (!IsSolidFor(o, &e)) return false;
        const RectD b = Box(&e);
        if (!entry.Overlaps(b)) return false;
        const RectD leftEdge(entry.m_dLeft, 0, entry.m_dLeft, 0), rightEdge(entry.m_dRight, 0, entry.m_dRight, 0);
        auto side = [&](const RectD& part, bool rightFirst) {
            const RectD l(leftEdge.m_dLeft, part.m_dTop, leftEdge.m_dRight, part.m_dBottom);
            const RectD r(rightEdge.m_dLeft, part.m_dTop, rightEdge.m_dRight, part.m_dBottom);
            auto tryLeft = [&] {
                if (!l.Overlaps(b)) return false;
                o->m_bHitLeft = 1;
                left.Offer(b.m_dRight + 1.5, &e, true);
                return true;
            };
            auto tryRight = [&] {
                if (!r.Overlaps(b)) return false;
                o->m_bHitRight = 1;
                right.Offer(b.m_dLeft - w - 0.5, &e, false);
                return true;
            };
            if (rightFirst) {
                if (!tryRight()) tryLeft();
            } else if (!tryLeft()) {
                tryRight();
            }
        };
        auto landing = [&] {
            if (e.m_dVY < 0) o->m_bHitBottom = 1;
            if (bottom.Offer(b.m_dTop - h, &e, false)) {
                o->m_nRideSerial = e.m_nSerial;
                o->m_RideRect = b;
            }
        };
        if (upper.Overlaps(b)) {
            const double dxU = Depth(upper.m_dLeft, upper.m_dRight, b.m_dLeft, b.m_dRight);
            const double dyU = Depth(upper.m_dTop, upper.m_dBottom, b.m_dTop, b.m_dBottom);
            const bool q = e.m_PrevRect.Overlaps(o->m_PrevRect);
            if (o->m_dVY > 2 / steps && q && o->m_PrevRect.m_dTop < e.m_PrevRect.m_dTop) {
                landing();
            } else if ((dxU - dyU > 0.4 / steps && entry.m_dBottom > b.m_dBottom) ||
                       (q && o->m_PrevRect.m_dTop > e.m_PrevRect.m_dTop && !o->m_PrevRect.Overlaps(b))) {
                if (e.m_dVY > 0) o->m_bHitTop = 1;
                top.Offer(b.m_dBottom + 1, &e, true);
                if (o->m_bRiding && o->m_dVY < 0) o->m_bHitBottom = 1;
            } else {
                side(upper, !(o->m_dVX < 0));
            }
        } else {
            const double dx = Depth(entry.m_dLeft, entry.m_dRight, b.m_dLeft, b.m_dRight);
            const double dy = Depth(entry.m_dTop, entry.m_dBottom, b.m_dTop, b.m_dBottom);
            if (dy > dx) side(entry, true);
            else if (foot.Overlaps(b)) landing();
        }
        return false;
    });

    // The squeeze: pressed from both sides, the object goes under the first block over its
    // upper half.
    auto squeeze = [&] {
        VisitSolids(list, upper, [&](const Enemy& e) {
            if (!IsSolidFor(o, &e) || !upper.Overlaps(Box(&e))) return false;
            PutUnder(o, e.m_dBottom + 1, e.m_dVY);
            return true;
        });
        o->m_bHitLeft = o->m_bHitRight = 0;
    };
    const bool bothSides = left.m_bSet && right.m_bSet;
    bool landed = false, squeezed = false;
    if (top.m_bSet && !bottom.m_bSet) {
        bool apply = true;
        // A block above that rises lifts the object only where the lifted box is free (its cells
        // as they were).
        if (top.m_lpBlock->m_dVY < 0) {
            const RectD lifted(o->m_dX, top.m_dValue, o->m_dRight, o->m_dBottom);
            apply = !o->IsCornerBlocked() && !OverlapsSolidBox(*this, o, lifted, top.m_lpBlock->m_nSerial);
        }
        if (apply) {
            PutUnder(o, top.m_dValue, top.m_lpBlock->m_dVY);
            HitMapBottom(o);
        }
    } else if (!top.m_bSet && bothSides && !bottom.m_bSet) {
        squeeze();
        squeezed = true;
    }
    if (!squeezed) {
        if (bottom.m_bSet && !bothSides) {
            // Landing on a block that sinks needs room in the map where the box stands.
            if (bottom.m_lpBlock->m_dVY > 0 && o->IsCornerBlocked()) {
                o->m_bRiding = 0;
            } else {
                Land(o, bottom.m_dValue);
                landed = true;
            }
        }
        for (const Candidate* c : {&left, &right}) {
            if (!c->m_bSet) continue;
            o->m_dAX = 0;
            if (!RiddenBy(o, c->m_lpBlock)) o->m_bTurnRequest = 1;
            o->m_dX = c->m_dValue;
            o->AfterMoveX();
        }
        if (bothSides && !landed) {
            o->m_dX = entryX;
            o->AfterMoveX();
            squeeze();
        }
    }

    if ((o->m_bHitLeft && o->m_bHitRight) || (o->m_bHitTop && o->m_bHitBottom) || IsCrushed(o, entry))
        return EVENT_DEATH;

    // Back out of map cells the pushes moved the object into.
    const struct {
        int* flag;
        double* pos;
        double step;
        bool vertical;
    } backOut[4] = {{&o->m_bHitLeft, &o->m_dX, -0.1, false},
                    {&o->m_bHitRight, &o->m_dX, 0.1, false},
                    {&o->m_bHitTop, &o->m_dY, -0.1, true},
                    {&o->m_bHitBottom, &o->m_dY, 0.1, true}};
    for (const auto& b : backOut) {
        if (!*b.flag) continue;
        for (int k = 0; k < 15 && o->IsCornerBlocked(); ++k) {
            *b.pos += b.step;
            if (b.vertical) o->AfterMoveY();
            else o->AfterMoveX();
        }
    }

    if (o->m_bRiding && !landed) {
        if (o->m_dKnockVY < 0) {
            o->LeaveBlock(1);
        } else if (StandsOnRidden(o)) {
            o->m_nAirSteps = 0;
            o->m_bKnockBack = 0;
            const Enemy* ridden = list->FindSerial(o->m_nRideSerial);
            o->m_nRideSerial = ridden->m_nSerial;
            o->m_RideRect = Box(ridden);
        } else {
            o->LeaveBlock(StandsOnSolid(o) ? 0 : 1);
        }
    }
    return 0;
}

int GameScene::CarryRider(Character* o, EnemyList* list) {
    if (o->m_bFlying || !list) return 0;
    const Enemy* e = list->FindSerial(o->m_nRideSerial);
    if (!e) return 0;
    o->m_dVX += e->m_dX - o->m_RideRect.m_dLeft;
    o->m_dVY = e->m_dY - o->m_RideRect.m_dTop;
    return 0;
}
