// Stage characters for the tests of the world fixture: records placed on cells, and the
// characters of the list by position.
#pragma once
#include "tests/objects/world_fixture.h"
#include "stage/params.h"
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

// An item whose event only adds points: every property of the player kept, no warp, no stage
// change.
inline ItemRecord& PointsItem(ItemRecord& item, int graphic, int score) {
    item.m_nGraphic = (int8_t)graphic;
    item.m_nScore = (int8_t)score;
    item.m_nStageClear = -1;
    item.m_nSize = item.m_nDamage = item.m_nImpact = item.m_nFlight = PARAM_KEEP;
    item.m_nSpeed = item.m_nInertia = item.m_nMaxSpeed = PARAM_KEEP;
    item.m_nScrollSpeedX = item.m_nScrollSpeedY = PARAM_KEEP;
    item.m_nWarpX = item.m_nWarpY = -1;
    return item;
}

// The player's key A fires one straight 16-pixel shot of the player's team a use.
inline ActionEntry& PlayerShot(int speed) {
    ActionEntry& a = World::PlayerRecord().m_Actions[0];
    memset(&a, 0, sizeof a);
    a.m_nKind = ACTION_SHOT;
    a.m_nKey = 1;
    a.m_nDuration = 1;
    a.m_nInterval = 1;
    a.m_nSize = 1;
    a.m_nSpeed = (int8_t)speed;
    a.m_nCount = 1;
    a.m_nTeam = -1;
    return a;
}

}  // namespace worldtest
