// The play frame and the logic step. The order of the step's passes is behaviour: replays,
// the tests and the benchmark all run this same step.
#include "scenes/game_scene.h"
#include "scenes/game_broadphase.h"
#include "scenes/play_globals.h"
#include "scenes/replay.h"
#include "shell/input.h"
#include "shell/scene_manager.h"
#include "shell/trace.h"
#include "sound/ds.h"
#include <cstring>

namespace {
GameStepObserver s_lpfnObserver = nullptr;
void* s_lpObserverUser = nullptr;

// The pad's input word: the direction word low, the button word high.
int32_t PadWord(const PadState& pad) {
    int32_t word;
    memcpy(&word, &pad.m_wDir, sizeof word);
    return word;
}
}

void SetGameStepObserver(GameStepObserver fn, void* user) {
    s_lpfnObserver = fn;
    s_lpObserverUser = user;
}

void GameScene::StatePlay() {
    if (g_Player.m_bMoveKeysLocked) ClearPadDir(&g_Pad);
    if (g_Player.m_bActionKeysLocked) ClearPadButton(&g_Pad);
    UpdatePadHistory(&g_Pad);
    if (g_Pad.m_wButton == 0) m_bKeyGuard = 0;
    else if (m_bKeyGuard) g_Pad.m_wButton = 0;
    if (CheckPauseKey()) {
        m_nSubState = 0;
        m_nState = GAMESTATE_PAUSE;
        return;
    }
    if (SaveReplayOnKey()) return;
    if (TickTimeLimit(-1) && !g_Player.m_bDead) {
        KillPlayer();
        return;
    }
    for (int step = 1; step <= g_StageHeader.m_nSteps; ++step) {
        m_nStepInFrame = step;
        int32_t word;
        if (g_nPlayMode == PLAYMODE_REPLAY) {
            ClearPadDir(&g_Pad);
            ClearPadButton(&g_Pad);
            if (g_ReplayCurrent.ReadInput(&word)) {
                g_nNextScene = SCENE_GAME;
                m_nSubState = 0;
                m_nState = GAMESTATE_FADEOUT;
                return;
            }
        } else {
            word = PadWord(g_Pad);
            g_ReplayCurrent.RecordInput(&word);
        }
        if (RunLogicStep(word) == STEP_END_FRAME) return;
    }
    DrawPlay(0, 1);
}

namespace {
// The direction number of a direction word as the readers make it: left -1, right +1,
// up -3, down +3 from 5.
int NumPadDir(uint16_t dir) {
    int n = 5;
    if (dir & PAD_LEFT) n -= 1;
    if (dir & PAD_RIGHT) n += 1;
    if (dir & PAD_UP) n -= 3;
    if (dir & PAD_DOWN) n += 3;
    return n;
}

int StepBody(GameScene* s);

// A character's visibility: off with its switch, else on screen or not, seen (its group joins
// the mask) or not.
// Flags already so are not written again (most characters stay off screen).
void SeeCharacter(GameScene* s, Enemy& e) {
    int onScreen = 0, seen = 0;
    if (s->IsSwitchOn(e.m_dwSwitchMask)) {
        onScreen = e.IsOnScreen();
        seen = e.CheckVisibleActivation(s->m_dwGroupMask);
    }
    if (e.m_bOnScreen != onScreen) e.m_bOnScreen = onScreen;
    if (e.m_bSeen != seen) e.m_bSeen = seen;
}

void SeeItemsAndShots(GameScene* s) {
    // A flag already so is not written (most items stay off screen).
    for (Item& item : g_Items) {
        const int onScreen = s->IsSwitchOn(item.m_dwSwitchMask) && item.IsOnScreen();
        if (item.m_bOnScreen != onScreen) item.m_bOnScreen = onScreen;
    }
    // Each shot by itself, in the order of the storage; a flag already so is not written.
    auto see = [](Shot& shot) {
        const int onScreen = shot.IsOnScreen();
        if (shot.m_bOnScreen != onScreen) shot.m_bOnScreen = onScreen;
    };
    auto ahead = [](const Shot& shot) { __builtin_prefetch(&shot.m_dX); };
    auto none = [](const Shot&) {};
    if (g_Player.m_lpShotList) g_Player.m_lpShotList->ForEachStored(see, ahead, none);
    s->m_lpEnemyShots.ForEachStored(see, ahead, none);
}
}

int GameScene::RunLogicStep(int32_t input) {
    g_Pad.m_wDir = (uint16_t)((uint32_t)input & 0xFFFF);
    g_Pad.m_wButton = (uint16_t)((uint32_t)input >> 16);
    g_Pad.m_nNumDir = NumPadDir(g_Pad.m_wDir);
    const int result = StepBody(this);
    m_bPassMarks = 0;
    if (s_lpfnObserver) s_lpfnObserver(this, s_lpObserverUser);
    return result;
}

namespace {
int StepBody(GameScene* s) {
    Player& p = g_Player;
    EnemyList& characters = *g_lpEnemyList;
    if (s->m_bLatchHeldKeys) {
        p.LatchHeldKeys(&g_Pad);
        s->m_bLatchHeldKeys = 0;
    }
    s->CompactTeamLists();
    // Hit histories, visibility, contact flags and previous boxes in one walk over the
    // characters: each touches the character alone (the group mask only gathers bits), so the
    // result is that of one walk each.
    p.AgeHitHistory();
    p.m_bOnScreen = 1;
    s->m_dwGroupMask = 0;
    // A character at rest stays so while its box is out of view by both of its rules (or its
    // switch is off); the reference walks every character.
    std::vector<RestEntry>& rest = s->m_RestEntries;
    if (rest.size() < characters.SlotCount()) {
        Fit(rest, characters.SlotCount());
        rest.resize(characters.SlotCount());
    }
    std::vector<std::pair<int, int>>& onScreen = s->m_OnScreenSlots;
    onScreen.clear();
    Fit(onScreen, characters.size() + 1);
    auto noteOnScreen = [&onScreen](const Character& c) {
        if (c.m_nTeamSlot >= 0) onScreen.push_back({TeamListIndex(c.m_nTeam), c.m_nTeamSlot});
    };
    noteOnScreen(p);
    characters.ForEachStoredUnlessResting(
        IsBroadPhaseOn() ? PASSMARK_RESTING : 0,
        [s, &rest, viewX = s->m_ScrollX.m_dPos, viewY = s->m_ScrollY.m_dPos](size_t slot) {
            const RestEntry& r = rest[slot];
            return !s->IsSwitchOn(r.m_dwSwitchMask) ||
                   (!IsBoxInView(r.m_Box, viewX, viewY, 0, 0) &&
                    !IsBoxInView(r.m_Box, viewX, viewY, r.m_bSkipViewX, r.m_bSkipViewY));
        },
        [s, &rest, &noteOnScreen](size_t slot, Enemy& e) {
            e.AgeHitHistory();
            SeeCharacter(s, e);
            e.ClearContactFlags();
            e.SavePreviousRect();
            int mark = PassMark(e);
            if (e.m_bOnScreen) noteOnScreen(e);
            if (!(mark & (PASSMARK_BLOCKS | PASSMARK_OTHERS)) && !e.m_bDead && !e.m_bOnScreen && !e.m_bSeen &&
                !e.m_bHitHistoryUsed) {
                rest[slot] = {RectD(e.m_dX, e.m_dY, e.m_dRight, e.m_dBottom), e.m_dwSwitchMask,
                              (uint8_t)(e.m_bSkipViewX != 0), (uint8_t)(e.m_bSkipViewY != 0)};
                mark |= PASSMARK_RESTING;
            }
            return mark;
        },
        [](const Enemy& e) {
            __builtin_prefetch(&e.m_dX, 1);
            __builtin_prefetch(&e.m_bOnScreen, 1);
            __builtin_prefetch(&e.m_bHitLeft, 1);
            __builtin_prefetch(&e.m_PrevRect, 1);
            __builtin_prefetch(&e.m_lpHitHistory);
            __builtin_prefetch(&e.m_dwSwitchMask, 1);
        },
        [](const Enemy& e) {
            if (e.m_lpHitHistory) __builtin_prefetch(e.m_lpHitHistory);
        });
    for (int t = 0; t < TEAM_COUNT; ++t) s->m_nWalkTeamSlots[t] = (int)s->m_TeamCharacters[(size_t)t].Slots();
    // The reference (the plain loops) reads every character in the passes.
    s->m_bPassMarks = IsBroadPhaseOn();
    SeeItemsAndShots(s);
    p.ClearContactFlags();
    p.SavePreviousRect();
    p.SaveFacing();
    s->m_ScrollX.Advance();
    s->m_ScrollY.Advance();
    if (!p.m_bDead) {
        if (s->RunCharacterPass(1) == STEP_END_FRAME) return STEP_END_FRAME;
        {
            // The block characters stand still until the other characters have moved.
            const SolidIndexScope solids(g_lpEnemyList, s->m_bPassMarks ? PASSMARK_SOLID : 0, &s->m_RestEntries);
            if (s->RunPlayerChain() == STEP_END_FRAME) return STEP_END_FRAME;
            if (s->RunCharacterPass(0) == STEP_END_FRAME) return STEP_END_FRAME;
        }
        if (!p.m_bDead) s->RunShotPass(p.m_lpShotList.get(), 1);
    }
    s->RunShotPass(&s->m_lpEnemyShots, 0);
    if (!p.m_bDead && s->ActOnEvent(s->InteractTeams()) == STEP_END_FRAME) return STEP_END_FRAME;
    s->CapLists(p.m_lpShotList.get(), g_lpEnemyList, &s->m_lpEnemyShots);
    if (!p.m_bDead && s->ActOnEvent(s->TouchItems(&p, g_Items)) == STEP_END_FRAME) return STEP_END_FRAME;
    return STEP_CONTINUE;
}
}

void GameScene::UpdateVisibility() {
    g_Player.m_bOnScreen = 1;
    m_dwGroupMask = 0;
    for (Enemy& e : *g_lpEnemyList) SeeCharacter(this, e);
    // What the first walk kept of characters at rest may no longer hold.
    g_lpEnemyList->ClearMarks();
    SeeItemsAndShots(this);
}

void GameScene::KillPlayer() {
    DSPlay(SE_SCREAM);
    g_Player.m_bDead = 1;
}

int GameScene::ActOnEvent(int result) {
    switch (result) {
    case EVENT_NEXTSTAGE:
        m_nSubState = 0;
        m_nState = GAMESTATE_RESULT;
        return STEP_END_FRAME;
    case EVENT_DEATH:
        KillPlayer();
        return STEP_END_FRAME;
    case EVENT_MESSAGE:
        // Nothing queued to show: play goes on, or the pending stage change follows.
        if (m_Messages.empty()) {
            if (m_nNextStage == 0) return STEP_CONTINUE;
            m_nSubState = 0;
            m_nState = GAMESTATE_RESULT;
            return STEP_END_FRAME;
        }
        m_nSubState = 0;
        m_nState = GAMESTATE_MESSAGE;
        return STEP_END_FRAME;
    default: return STEP_CONTINUE;
    }
}

int GameScene::RunPlayerChain() {
    Player& p = g_Player;
    auto die = [this]() {
        KillPlayer();
        return STEP_END_FRAME;
    };
    MovePlayerByInput(&p, &g_Pad);
    ApplyFloorEffect(&p);
    if (p.m_bRiding) CarryRider(&p, g_lpEnemyList);
    p.ApplyVelocityX();
    ClampToScreenX(&p);
    if (HitMapX(&p) == EVENT_DEATH) return die();
    ClampToScreenX(&p);
    p.ApplyGravityFree();
    if (p.ApplyVelocityY() == 7) return die();
    if (ClampToScreenY(&p) == EVENT_DEATH) return die();
    if (HitMapY(&p) == EVENT_DEATH) return die();
    if (ClampToScreenY(&p) == EVENT_DEATH) return die();
    if (PushOutOfBlocks(&p, g_lpEnemyList) == EVENT_DEATH && !p.m_bDead) {
        TraceLog("Dead1");
        return die();
    }
    if ((p.m_bHitLeft || p.m_bHitRight) && RecheckMapX(&p) == EVENT_DEATH && !p.m_bDead) return die();
    if ((p.m_bHitTop || p.m_bHitBottom) && RecheckMapY(&p) == EVENT_DEATH && !p.m_bDead) return die();
    if ((p.m_bHitLeft && p.m_bHitRight) || (p.m_bHitTop && p.m_bHitBottom)) {
        TraceLogF("%d %d %d %d", p.m_bHitLeft, p.m_bHitRight, p.m_bHitTop, p.m_bHitBottom);
        p.RestorePreviousRect();
        TraceLog("Dead4");
        return die();
    }
    p.DecayKnockBackX();
    p.DecayKnockBackY();
    return STEP_CONTINUE;
}

void GameScene::RemoveCharacter(Enemy* character) {
    CheckedAt(m_TeamCharacters, character->m_nTeam).Remove(character);
    g_lpEnemyList->Erase(character);
}

void GameScene::RemoveShot(ShotList* list, Shot* shot) {
    CheckedAt(m_TeamShots, shot->m_Def.m_nTeam).Remove(shot);
    list->Erase(shot);
}

void GameScene::CompactTeamLists() {
    for (auto& l : m_TeamCharacters) l.Compact();
    for (auto& l : m_TeamShots) l.Compact();
}
