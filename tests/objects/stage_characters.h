// Stage characters for the tests of the world fixture: records placed on cells, and the
// characters of the list by position.
#pragma once
#include "tests/objects/world_fixture.h"
#include <cstring>
#include <iterator>

namespace worldtest {

// A character record on the cell: graphic 2, 3 HP, team 2, always active, walking, facing left.
inline CharacterRecord& Char(int column, int row, int pattern = MOVE_STATIONARY, int speed = 0, int range = 0) {
    CharacterRecord& r = World::Cell(column, row).m_Character;
    memset(&r, 0, sizeof r);
    r.m_nKind = CHARKIND_OTHER;
    r.m_nGraphic = 2;
    r.m_nSize = 1;
    r.m_nHP = 3;
    r.m_nTeam = 2;
    r.m_nGroup = 126;
    r.m_nMovePattern = (int8_t)pattern;
    r.m_nSpeed = (int8_t)speed;
    r.m_nMoveRange = (int8_t)range;
    return r;
}

// A solid block character (a lift when it moves): flying, colliding, invulnerable, harmless.
inline CharacterRecord& Lift(int column, int row, int pattern = MOVE_STATIONARY, int speed = 0, int range = 0) {
    CharacterRecord& r = Char(column, row, pattern, speed, range);
    r.m_nGraphic = 26;
    r.m_nBlockMode = 1;
    r.m_nFlight = FLIGHT_COLLIDE;
    r.m_nHP = 255;
    r.m_bFlip = 1;
    return r;
}

// The player stands on a block of its own, so that it lives through the test.
inline void KeepPlayer() { World::Block(1, 14); }

inline Enemy& Nth(int n) {
    auto it = g_lpEnemyList->begin();
    std::advance(it, n);
    return *it;
}

inline ActionEntry& Action(CharacterRecord& r, int slot, int kind, int timing, int interval, int duration) {
    ActionEntry& a = r.m_Actions[slot];
    memset(&a, 0, sizeof a);
    a.m_nKind = (int8_t)kind;
    a.m_nTiming = (int8_t)timing;
    a.m_nInterval = (int8_t)interval;
    a.m_nDuration = (int8_t)duration;
    return a;
}

}  // namespace worldtest
