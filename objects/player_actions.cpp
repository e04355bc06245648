// The player's action lists: slots put into the key lists A to D and the automatic list, run
// every logic step (key locks first), with the handlers by action kind.
#include "objects/player.h"
#include "objects/shot_emit.h"
#include "scenes/game_scene.h"
#include "shell/input.h"
#include "shell/scene_manager.h"
#include "sound/ds.h"
#include <cstring>

// Runs the player's timed actions. AddAction and InsertAction turn an entry into an ActiveAction
// in one of the key lists or the automatic list; RunActions then walks the lists once per logic
// step, starts uses that are due and paid for, and calls the handler by kind from
// g_PlayerActionTable. Handlers do nothing at a remaining count of 0 and themselves end or count
// down the use. They meet through player fields: RunActions clears the hidden, lock and jump-ran
// flags before handlers set them again, while m_bBusy lasts until the attack pattern ends.
int CountDown(int& counter) {
    --counter;
    if (counter <= 0) {
        counter = 0;
        return 1;
    }
    return 0;
}

// Takes the entry as raw bytes, so changes made to the stored copy, such as the sword's graphic
// and penetration, count in the hash too.
void ActiveAction::HashInto(WorldHash& h) const {
    h.AddBytes(&m_Entry, sizeof m_Entry);
    h.Add(m_nList);
    h.Add(m_bArmed);
    h.Add(m_nIntervalSteps);
    h.Add(m_nCoolDown);
    h.Add(m_nDurationSteps);
    h.Add(m_nPeriod);
    h.Add(m_nRemaining);
    h.Add(m_nStartAdjust);
    h.Add(m_bCondHeld);
    h.Add(m_nCondLatch);
    h.Add(m_nCondRange);
    h.Add(m_nCondKind);
    h.Add(m_dActSpeed);
    h.Add(m_dActMaxSpeed);
    h.Add(m_dWarpDistance);
    h.Add(m_bOnce);
    h.Add(m_bKeyLatch);
}

namespace {
bool IsKeyLock(int kind) { return kind == ACTION_LOCK_MOVE_KEYS || kind == ACTION_LOCK_ACTION_KEYS; }
// The list number is also the button's bit, so this suits the four key lists. A null pad counts as
// no button held.
bool KeyDown(const PadState* pad, int list) { return pad && (pad->m_wButton & (1u << list)) != 0; }
// Periodic parts of a use run on the steps where the remaining count is a multiple of the period.
bool OnPeriod(const ActiveAction* a) { return a->m_nPeriod > 0 && a->m_nRemaining % a->m_nPeriod == 0; }
}

// A plain key empties its list first, which also drops uses still running there; an add key keeps
// them. Without lists, or with a key outside these ranges, nothing is stored and the key itself
// comes back instead of the new list size.
int Player::AddAction(const ActionEntry* entry, const PadState* pad) {
    if (!m_lpActionLists) return entry->m_nKey;
    const int key = entry->m_nKey;
    if (key >= ACTIONKEY_A && key <= ACTIONKEY_D) {
        m_lpActionLists[key - ACTIONKEY_A].clear();
        return InsertAction(entry, key - ACTIONKEY_A, pad);
    }
    if (key >= ACTIONKEY_ADD_A && key <= ACTIONKEY_ADD_D) return InsertAction(entry, key - ACTIONKEY_ADD_A, pad);
    if (key == ACTIONKEY_AUTO_REPLACE) {
        m_lpActionLists[ACTIONLIST_AUTO].clear();
        return InsertAction(entry, ACTIONLIST_AUTO, pad);
    }
    if (key == ACTIONKEY_AUTO_ADD) return InsertAction(entry, ACTIONLIST_AUTO, pad);
    return key;
}

int Player::InsertAction(const ActionEntry* entry, int list, const PadState* pad) {
    ActiveAction a{};
    memcpy(&a.m_Entry, entry, sizeof a.m_Entry);
    // Changes the stored copy; the caller's entry keeps its add key.
    if (a.m_Entry.m_nKey >= ACTIONKEY_ADD_A && a.m_Entry.m_nKey <= ACTIONKEY_ADD_D) a.m_Entry.m_nKey -= 4;
    PrepareAction(&a, &a.m_Entry);
    a.m_nList = list;
    // A button already held at insertion must be let go before it can start this action.
    if (list < ACTIONLIST_AUTO) a.m_bKeyLatch = KeyDown(pad, list) ? 1 : 0;
    // Comes after PrepareAction so that it isn't overwritten. A jump starts out as in use, so
    // RunActions hands it to its handler from the first step, past the latch and cost tests; the
    // handler sets the count to 0 on the floor.
    if (a.m_Entry.m_nKind == ACTION_JUMP) a.m_nRemaining = 1;
    if (a.m_Entry.m_nKind == ACTION_SUMMON_CHARACTER) a.m_Entry.m_nSpeed = 1;
    // Key actions are ready at once, while an automatic one keeps the cool-down PrepareAction left
    // in it.
    if (list < ACTIONLIST_AUTO) a.m_nCoolDown = COOLDOWN_IDLE;
    PlayerActionList& l = m_lpActionLists[list];
    // Locks go to the front, so the newest lock runs before older ones of its list.
    if (IsKeyLock(a.m_Entry.m_nKind)) l.insert(l.begin(), a);
    else l.push_back(a);
    return (int)l.size();
}

// Sets latches without clearing others; RunActions clears a latch once its button is up. The
// automatic list has no button and is left out.
void Player::LatchHeldKeys(const PadState* pad) {
    if (!m_lpActionLists) return;
    for (int list = 0; list < ACTIONLIST_AUTO; ++list)
        if (KeyDown(pad, list))
            for (ActiveAction& a : m_lpActionLists[list]) a.m_bKeyLatch = 1;
}

void Player::RunActions(PadState* pad) {
    // These flags last one step: a running use has to set its flag again each step, and when the
    // use ends the effect ends with it.
    m_bHidden = 0;
    m_bMoveKeysLocked = m_bActionKeysLocked = 0;
    m_bJumpRan = 0;
    if (m_lpActionLists) {
        // Pass 0 runs the key locks of all lists and pass 1 the rest, so a lock in a late list
        // still changes the pad before an action in an earlier list reads it.
        for (int pass = 0; pass < 2; ++pass) {
            for (int list = 0; list < ACTIONLIST_COUNT; ++list) {
                PlayerActionList& actions = m_lpActionLists[list];
                for (size_t i = 0; i < actions.size(); ++i) {
                    // Points into the vector, so a handler must not insert into or clear the list
                    // being walked.
                    ActiveAction* a = &actions[i];
                    const int kind = a->m_Entry.m_nKind;
                    if (IsKeyLock(kind) != (pass == 0)) continue;
                    const bool known = kind >= 0 && kind < ACTION_KIND_COUNT;
                    auto handle = [&]() {
                        if (known) g_PlayerActionTable[kind](this, a, pad);
                    };
                    // Interval and duration start together, and a new use waits for both. With
                    // interval 5 and duration 3 an automatic action works on steps 0 to 2, idles
                    // on 3 and 4, and starts again on step 5, since an expired cool-down falls
                    // through to the tests below.
                    if (a->m_nCoolDown != COOLDOWN_IDLE) {
                        if (CountDown(a->m_nCoolDown)) {
                            a->m_nCoolDown = COOLDOWN_IDLE;
                        } else {
                            handle();
                            continue;
                        }
                    }
                    if (a->m_nRemaining > 0) {
                        handle();
                        continue;
                    }
                    if (list != ACTIONLIST_AUTO) {
                        // The latch blocks until the button is up. Starting a use clears it, so
                        // holding the button afterwards repeats the action.
                        if (a->m_bKeyLatch && KeyDown(pad, list)) continue;
                        a->m_bKeyLatch = 0;
                        if (!KeyDown(pad, list)) continue;
                    }
                    // These kinds wait while another list's attack pose is playing; the action's
                    // own list does not hold it back. Waiting costs no HP.
                    if (kind == ACTION_SHOT || kind == ACTION_SUMMON_CHARACTER || kind == ACTION_SWORD) {
                        bool busy = false;
                        for (int other = 0; other < ACTIONLIST_COUNT; ++other)
                            if (other != list && m_bBusy[other]) busy = true;
                        if (busy) continue;
                    }
                    const int cost = a->m_Entry.m_nCostHP;
                    // The comparison is strict, so a use can't take the last point: cost 3 needs
                    // at least 4 HP. A record HP of 255 skips the test.
                    if (m_Record.m_nHP == 255 || m_nHp > cost) {
                        ChangeHp(-cost);
                        a->m_nRemaining = a->m_nDurationSteps;
                        a->m_nCoolDown = a->m_nIntervalSteps;
                        a->m_bKeyLatch = 0;
                        a->m_bOnce = 0;
                    } else if (list != ACTIONLIST_AUTO) {
                        // An automatic action that can't pay stays silent, as it would otherwise
                        // ask for the sound step after step.
                        PlayErrorSoundThrottled(SE_ERROR, m_nErrorSoundSteps);
                    }
                    handle();
                }
            }
        }
    }
    ++m_nErrorSoundSteps;
    // With no jump handled this step, the hold count and latches return to their start state,
    // ready for the next press.
    if (!m_bJumpRan) {
        m_nJumpHold = 0;
        m_bJumpReady = 1;
        m_bCeilingLatch = 0;
    }
    // The attack pattern has reached its switch entry: the player stands again and all lists are
    // released for the next attack.
    if (PeekAnimValue(&m_Anim) == ANIM_SWITCH) {
        SetAnimPattern(&m_Anim, PLAYERANIM_STAND);
        for (int& b : m_bBusy) b = 0;
    }
}

// Fills the slot of kind 0, so RunActions can call through the table without a null test.
int PlayerActNone(Player*, ActiveAction*, PadState*) { return 0; }

namespace {
// The shot and both summons: one volley every period of the use, with the attack pose.
int Emit(Player* p, ActiveAction* a, int sound, void (*emit)(Player*, ActiveAction*)) {
    if (a->m_nRemaining <= 0) return 0;
    // Tested before the count drops: duration 40 with period 20 fires at 40 and 20, two volleys.
    // If the duration is no multiple of the period, the first volley comes later than the first
    // step.
    if (OnPeriod(a)) {
        SetAnimPattern(&p->m_Anim, PLAYERANIM_SHOT);
        p->m_bBusy[a->m_nList] = 1;
        p->m_bWalkAnim = 0;
        p->PlayShotSound(sound);
        emit(p, a);
    }
    --a->m_nRemaining;
    return 0;
}
}

int PlayerActShot(Player* p, ActiveAction* a, PadState*) {
    return Emit(p, a, a->m_Entry.m_nGraphic,
                [](Player* pl, ActiveAction* act) { FireShots(pl->m_lpShotList.get(), pl, &act->m_Entry, nullptr); });
}

int PlayerActSummonCharacter(Player* p, ActiveAction* a, PadState*) {
    return Emit(p, a, 0, [](Player* pl, ActiveAction* act) { SummonCharacters(pl, &act->m_Entry, nullptr); });
}

int PlayerActSummonItem(Player* p, ActiveAction* a, PadState*) {
    return Emit(p, a, 0, [](Player* pl, ActiveAction* act) { SummonItems(pl, &act->m_Entry, nullptr); });
}

namespace {
// A push or an acceleration each step of the use; a walking player takes no vertical one.
int MoveEachStep(Player* p, ActiveAction* a, void (Character::*move)(const ActiveAction*)) {
    const int dir = a->m_Entry.m_nDirection;
    // Ends the use at once; the HP paid at its start is not given back.
    if (!p->m_bFlying && (dir == DIR_UP || dir == DIR_DOWN)) {
        a->m_nRemaining = 0;
        return 0;
    }
    if (a->m_nRemaining > 0) {
        (p->*move)(a);
        --a->m_nRemaining;
    }
    return 0;
}
}

int PlayerActMove(Player* p, ActiveAction* a, PadState*) { return MoveEachStep(p, a, &Character::Push); }
int PlayerActAccelMove(Player* p, ActiveAction* a, PadState*) { return MoveEachStep(p, a, &Character::AccelerateTo); }

// Done in a single step: the count goes to 0 whether the warp succeeds or not, so a failed one is
// not retried and its cost stays paid.
int PlayerActWarp(Player* p, ActiveAction* a, PadState*) {
    if (a->m_nRemaining <= 0) return 0;
    if (p->Warp(a, p)) DSPlay(SE_INVISIBLE);
    else p->PlayErrorSoundThrottled(SE_ERROR, p->m_nErrorSoundSteps);
    a->m_nRemaining = 0;
    return 0;
}

int PlayerActTransparent(Player* p, ActiveAction* a, PadState*) {
    if (a->m_nRemaining <= 0) return 0;
    // True on the first step of a use alone, so the sound plays once.
    if (a->m_nRemaining == a->m_nDurationSteps) DSPlay(SE_INVISIBLE);
    p->m_bHidden = 1;
    --a->m_nRemaining;
    return 0;
}

int PlayerActTurn(Player* p, ActiveAction* a, PadState*) {
    if (a->m_nRemaining <= 0) return 0;
    if (OnPeriod(a)) {
        p->m_bFacingRight = !p->m_bFacingRight;
        // The new side is saved as well because the move-key lock calls RestoreFacing.
        p->SaveFacing();
    }
    --a->m_nRemaining;
    return 0;
}

int PlayerActSword(Player* p, ActiveAction* a, PadState*) {
    if (a->m_nRemaining <= 0) return 0;
    // RunActions clears m_bOnce at each start, so one use makes one sword, however long it lasts.
    if (!a->m_bOnce) {
        a->m_bOnce = 1;
        SetAnimPattern(&p->m_Anim, PLAYERANIM_SWORD);
        p->m_bBusy[a->m_nList] = 1;
        p->m_bWalkAnim = 0;
        DSPlay(SE_SWORD);
        a->m_Entry.m_nGraphic = 1;
        // Penetration 1 makes Shot::Init set m_bPierce, and HitsMap then never reports a wall for
        // the sword.
        a->m_Entry.m_nPenetration = 1;
        GameScene* s = g_lpGameScene;
        Shot sword;
        // Position and speed are 0 because ShotMoveSword places the sword beside its holder.
        sword.Init(s->m_nShotSerial, p, a->m_Entry.m_nKind, EntryShotDefinition(&a->m_Entry), 0, 0, 0, 0);
        // PushShot stores a copy, so the local sword can go out of scope here.
        Player::PushShot(p->m_lpShotList.get(), sword);
        ++s->m_nShotSerial;
    }
    --a->m_nRemaining;
    return 0;
}

int PlayerActLockMoveKeys(Player* p, ActiveAction* a, PadState* pad) {
    if (a->m_nRemaining <= 0) return 0;
    p->m_bMoveKeysLocked = 1;
    // Halting, facing and pad are dealt with on the first step; later steps just keep the lock
    // flag up.
    if (!a->m_bOnce) {
        a->m_bOnce = 1;
        p->HaltMotion();
        p->RestoreFacing();
        ClearPadDir(pad);
    }
    --a->m_nRemaining;
    return 0;
}

int PlayerActLockActionKeys(Player* p, ActiveAction* a, PadState* pad) {
    if (a->m_nRemaining <= 0) return 0;
    p->m_bActionKeysLocked = 1;
    // Repeated each step, and in pass 0, so that the other actions find the buttons already
    // cleared.
    ClearPadButton(pad);
    --a->m_nRemaining;
    return 0;
}

int PlayerActJump(Player* p, ActiveAction* a, PadState* pad) {
    // One jump is handled per step; further jump entries find m_bJumpRan set. The count is not
    // lowered here but serves as an in-use flag until landing.
    if (p->m_bFlying || p->m_bJumpRan || a->m_nRemaining <= 0) return 0;
    const GameScene* s = g_lpGameScene;
    const int h = g_StageHeader.m_nSteps;
    const int limit = JumpHoldLimit(a->m_dActSpeed);
    const bool automatic = a->m_nList == ACTIONLIST_AUTO;
    // An automatic jump counts as a key held down, so it isn't cut short by a release.
    const bool keyDown = automatic || KeyDown(pad, a->m_nList);
    if (keyDown && !p->m_bNoJump) {
        ++p->m_nJumpHold;
        const bool notFalling = !p->m_bFalling || p->m_bRiding;
        // Held for the full limit while still going up: the rise ends, and m_bJumpReady stays 0
        // until a reset.
        if (p->m_nJumpHold >= limit && notFalling && p->m_bJumpReady && !p->m_bCeilingLatch &&
            (p->m_dVY < 0 || p->m_bRiding)) {
            p->m_bJumpReady = 0;
            // Take-off is possible during the first h steps of holding. With h = 4, hold counts 1
            // to 4 can start a jump, so a button kept down since long before landing does not jump
            // again.
            p->m_bFalling = 1;
        } else if (!p->m_bAirborne && p->m_nJumpHold <= h && notFalling && p->m_bJumpReady && !p->m_bCeilingLatch &&
                   !p->m_bKnockBack) {
            if (!p->m_bRiding) {
                p->m_bRising = 1;
                p->m_dVY = a->m_dActSpeed;
            } else if (s->m_nStepInFrame == h) {
                p->m_bRising = 1;
                p->m_dVY = 1.02 * a->m_dActSpeed;
                p->m_bRiding = 0;
            }
            if (s->m_nStepInFrame == h) DSPlay(SE_JUMP);
        }
    } else {
        // Released before the limit: the upward speed drops to 0.3 of itself, -10 to -3, which
        // gives the short jump.
        if (p->m_nJumpHold > 0 && p->m_nJumpHold < limit && !p->m_bFalling && !p->m_bCeilingLatch && !p->m_bNoJump &&
            !p->m_bKnockBack) {
            p->m_bRiding = 0;
            if (p->m_dVY < 0) p->m_dVY *= 0.3;
            p->m_bFalling = 1;
        }
        p->m_nJumpHold = 0;
        p->m_bJumpReady = 1;
        p->m_bCeilingLatch = 0;
    }
    if (p->IsOnFloor()) {
        auto reset = [p]() {
            p->m_nJumpHold = 0;
            p->m_bJumpReady = 1;
            p->m_bCeilingLatch = 0;
            p->m_bKnockBack = 0;
        };
        if (automatic) reset();
        // On the take-off step the player may still be on the floor with a negative speed; this
        // test keeps that from passing as a landing.
        if (p->m_dVY >= 0) {
            if (automatic) {
                // Ending the use lets RunActions start and charge the next one.
                a->m_nRemaining = 0;
            } else if (!KeyDown(pad, a->m_nList)) {
                reset();
                a->m_nRemaining = 0;
            }
        }
    }
    // Keeps RunActions from wiping the hold count at the end of the step.
    p->m_bJumpRan = 1;
    return 0;
}

// Indexed by action kind, so the order must match the kind numbers; kinds 5 and 6 share
// PlayerActMove. RunActions checks the range but not for null, so a new kind needs its handler
// here.
const PlayerActionFn g_PlayerActionTable[ACTION_KIND_COUNT] = {
    PlayerActNone,       PlayerActShot, PlayerActJump,       PlayerActSummonCharacter, PlayerActSummonItem,
    PlayerActMove,       PlayerActMove, PlayerActAccelMove,  PlayerActWarp,            PlayerActTransparent,
    PlayerActTurn,       PlayerActSword, PlayerActLockMoveKeys, PlayerActLockActionKeys,
};
