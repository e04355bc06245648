// The run-time form of an action slot: a copy of the entry and its counters in logic steps.
// The player's five action lists and the stage characters' action lists hold these.
#pragma once
#include "objects/world_hash.h"
#include "stage/stage.h"

enum { COOLDOWN_IDLE = -9999 };
// Keys of a player's action slot.
enum {
    ACTIONKEY_AUTO_REPLACE = -2, ACTIONKEY_AUTO_ADD = -1, ACTIONKEY_NONE = 0,
    ACTIONKEY_A = 1, ACTIONKEY_D = 4, ACTIONKEY_ADD_A = 5, ACTIONKEY_ADD_D = 8,
};
// The player's lists: keys A to D (pad buttons 1 to 4) and the automatic list.
enum { ACTIONLIST_A = 0, ACTIONLIST_D = 3, ACTIONLIST_AUTO = 4, ACTIONLIST_COUNT = 5 };
// Direction byte of an action (entry byte 20).
enum {
    DIR_FRONT = 0, DIR_BACK = 1, DIR_LEFT = 2, DIR_RIGHT = 3, DIR_UP = 4, DIR_DOWN = 5,
    DIR_PLAYER_FRONT = 6, DIR_PLAYER_BACK = 7, DIR_PLAYER_LEFT = 8, DIR_PLAYER_RIGHT = 9,
    DIR_PLAYER_ABOVE = 10, DIR_PLAYER_BELOW = 11,
};

struct ActiveAction {
    ActionEntry m_Entry;
    int m_nList;
    int m_bArmed;
    int m_nIntervalSteps;
    int m_nCoolDown;
    int m_nDurationSteps;
    int m_nPeriod;
    int m_nRemaining;
    int m_nStartAdjust;
    int m_bCondHeld;
    int m_nCondLatch;
    int m_nCondRange;
    int m_nCondKind;
    double m_dActSpeed;
    double m_dActMaxSpeed;
    double m_dWarpDistance;
    int m_bOnce;
    int m_bKeyLatch;

    void HashInto(WorldHash& h) const;
};

// One step of a cool-down: 1 when it has run out (it then stays at 0).
int CountDown(int& counter);
