// Items, events, score and stage progress: touching items, defeat events, the event
// interpreter, the caps on the object lists, the collectible total, the stage score, records
// and the next stage.
#include "scenes/game_scene.h"
#include "scenes/play_globals.h"
#include "scenes/replay.h"
#include "shell/paths.h"
#include "shell/scene_manager.h"
#include "shell/settings.h"
#include "shell/input.h"
#include "sound/ds.h"
#include "stage/loader.h"
#include "stage/params.h"
#include "stage/records.h"
#include <cstdio>

namespace {
// Turns touched items and the items carried by defeated characters into changes of the play state,
// and handles the score and the move to another stage. TouchItems and DefeatCharacter both feed
// RunEvent, which applies one item's record to the player and the scene and answers with an event
// code; ActOnEvent turns such a code into a state change. A stage change is only noted in
// m_nNextStage here, and NextStage later tries to load that stage and names the scene to run.
// Score, lives, stage number and records are globals, so they outlast a single stage.
enum { TAKE_ONCE = 0, TAKE_EVERY_TOUCH = 1, TAKE_NEVER = 2 };
constexpr int kMaxTime = 600;
constexpr int kMaxLives = 99;
constexpr int kLastStageOfSeries = 9;

// A stage change of an item: -1 none, 0 the next stage, 1 to 9 that stage; other bytes none.
bool AsksStageChange(const ItemRecord& r) { return r.m_nStageClear >= 0 && r.m_nStageClear <= kLastStageOfSeries; }

// The play record's entry of a world or single stage numbered from 1, null outside the record.
int32_t* RecordEntry(int32_t* table, int number) {
    return number >= 1 && number <= RECORD_SLOTS ? &table[number - 1] : nullptr;
}

// Marks a world or single stage cleared and opens the one after it.
void MarkCleared(int32_t* cleared, int32_t* open, int number, int max) {
    // A number outside the record sets no flag, but the open count below is still worked out.
    if (int32_t* flag = RecordEntry(cleared, number)) *flag = 1;
    // The open count only moves when the furthest open entry was cleared, so replaying an early
    // one never closes later ones. With max 8, clearing 3 while 3 are open opens 4; clearing 8
    // stays at 8.
    if (*open <= number) *open = ClampRecordCount(number + 1 < max ? number + 1 : max);
    WritePlayRecord(&g_PlayRecord);
}
}

int GameScene::TouchItems(Player* player, ItemVector& items) {
    // By index: a taken item leaves the vector and the next one takes its place.
    for (size_t i = 0; i < items.size();) {
        Item& item = items[i];
        const int mode = item.m_Record.m_nTakeMode;
        if (!IsSwitchOn(item.m_dwSwitchMask) || item.m_bTaken || mode == TAKE_NEVER) {
            ++i;
            continue;
        }
        if (!player->OverlapsRect(RectD(item.m_dX, item.m_dY, item.m_dRight, item.m_dBottom))) {
            // Once the player has left the item, the touch is forgotten, so coming back counts as
            // a new touch and runs the event again. While the player stays on it, IsNewTouch holds
            // the event back.
            if (mode == TAKE_EVERY_TOUCH) player->ForgetTouch(&item);
            ++i;
            continue;
        }
        if (mode == TAKE_EVERY_TOUCH) {
            if (!player->IsNewTouch(&item)) {
                ++i;
                continue;
            }
            player->AddTouch(&item);
        }
        const int result = RunEvent(&item);
        // The item goes before the result is returned, so an event that ends the frame cannot be
        // taken twice. The reference into the vector is invalid after the erase; only the copied
        // mode and result are used from here on.
        if (mode == TAKE_ONCE) items.erase(items.begin() + (long)i);
        else ++i;
        // The first event with a result stops the walk; items further on wait for a later call.
        if (result != EVENT_NONE) return result;
    }
    return EVENT_NONE;
}

// A defeated character's carried item runs as an event (an item that can never be taken runs
// none); the character is dead from then on.
int GameScene::DefeatCharacter(Enemy* character, EnemyList*) {
    Item* item = character->GetDefeatItem();
    const int result = item->m_Record.m_nTakeMode == TAKE_NEVER ? EVENT_NONE : RunEvent(item);
    // Set whatever the event returned, even when it killed the player or asked for a stage change.
    character->m_bDead = 1;
    return result;
}

// The defeat event acts on the play state at once. Its result, or none when it asks for
// nothing that ends the frame (a pausing message without a text).
int GameScene::RunDefeatEvent(Enemy* character, EnemyList* characters) {
    const int result = DefeatCharacter(character, characters);
    return ActOnEvent(result) == STEP_END_FRAME ? result : EVENT_NONE;
}

int GameScene::RunEvent(Item* item) {
    if (!item) return EVENT_NONE;
    const ItemRecord& r = item->m_Record;
    // DefeatCharacter does not look at the switch mask, so a carried item whose switch is off is
    // stopped here.
    if (r.m_nGraphic == 0 || r.m_nTakeMode == TAKE_NEVER || !IsSwitchOn(item->m_dwSwitchMask)) return EVENT_NONE;
    Player& p = g_Player;

    if (r.m_nScore > 0) m_nCollected += r.m_nScore;
    // Flags 1 to 32 map to bits 0 to 31, so flag 3 works on the value 4. Operation 1 sets the bit,
    // 0 clears it and any other value flips it.
    if (r.m_nFlag >= 1 && r.m_nFlag <= 32) {
        const uint32_t bit = 1u << (r.m_nFlag - 1);
        if (r.m_nFlagOp == 1) m_dwSwitch |= bit;
        else if (r.m_nFlagOp == 0) m_dwSwitch &= ~bit;
        else m_dwSwitch ^= bit;
    }
    // An unlimited clock is left alone. Otherwise 590 plus 30 is cut to 600, and reaching 0 is
    // death: the rest of the record, such as its message and stage change, is then skipped, while
    // the score and switch changes above stay.
    if (r.m_nTimeChange != 0 && m_nTime != TIME_UNLIMITED) {
        m_nTime += r.m_nTimeChange;
        if (m_nTime > kMaxTime) m_nTime = kMaxTime;
        if (m_nTime <= 0) {
            m_nTime = 0;
            return EVENT_DEATH;
        }
    }
    if (r.m_nSize != PARAM_KEEP) {
        const int size = r.m_nSize < 1 ? 1 : r.m_nSize > 10 ? 10 : r.m_nSize;
        // SetSizeFactor takes the old size as well, so the record may only be overwritten after
        // the call.
        p.SetSizeFactor(size, p.m_Record.m_nSize);
        p.m_Record.m_nSize = (int8_t)size;
    }
    const int maxHp = p.m_Record.m_nHP;
    if (r.m_nHPChange != 0 && maxHp != 255) {
        // The change is a percentage of the record's HP, rounded toward zero: -25 with 10 HP gives
        // -250 / 100 = -2. A record HP of 255 is exempt from any change.
        if (p.ChangeHp(r.m_nHPChange * maxHp / 100)) return EVENT_DEATH;
    }
    if (r.m_nDamage != PARAM_KEEP) p.m_Record.m_nDamage = (uint8_t)r.m_nDamage;
    if (r.m_nImpact != PARAM_KEEP) p.m_Record.m_nImpact = r.m_nImpact;
    if (r.m_nFlight != PARAM_KEEP) p.ChangeFlightMode(r.m_nFlight);
    if (r.m_nSpeed != PARAM_KEEP) {
        p.m_Record.m_nSpeed = r.m_nSpeed;
        p.m_dWalkSpeed = r.m_nSpeed / g_StageHeader.m_dblSteps;
    }
    if (r.m_nInertia != PARAM_KEEP) {
        p.m_Record.m_nInertia = r.m_nInertia;
        // Without inertia, values built up before the change must not carry over.
        if (r.m_nInertia == 0) p.m_dAX = p.m_dAY = 0;
    }
    if (r.m_nMaxSpeed != PARAM_KEEP) {
        p.m_Record.m_nMaxSpeed = r.m_nMaxSpeed;
        p.m_dMaxSpeed = ToStepSpeed(r.m_nMaxSpeed);
    }
    if (r.m_nScrollSpeedX != PARAM_KEEP) m_ScrollX.SetAutoScroll(r.m_nScrollSpeedX);
    if (r.m_nScrollSpeedY != PARAM_KEEP) m_ScrollY.SetAutoScroll(r.m_nScrollSpeedY);
    if (r.m_nWarpX != -1 || r.m_nWarpY != -1) p.WarpToCell(&r);
    if (r.m_nSound >= 1 && r.m_nSound <= 16) DSPlay(g_ItemSoundEffects[r.m_nSound]);
    for (const ActionEntry& a : r.m_Actions) p.AddAction(&a, &g_Pad);
    // Only noted here. On stage 9, "next stage" gives 10, which NextStage takes as the end of an
    // edited series.
    if (AsksStageChange(r)) m_nNextStage = r.m_nStageClear == 0 ? g_nStage + 1 : r.m_nStageClear;
    const char* text = GetItemMessage(&r);
    if (text && text[0]) SetMessage(text, r.m_bMessagePause);

    // The pause wins over the stage change. The change is not lost, since m_nNextStage is already
    // set and ActOnEvent follows it when no message is queued.
    if (r.m_bMessagePause) return EVENT_MESSAGE;
    return AsksStageChange(r) ? EVENT_NEXTSTAGE : EVENT_NONE;
}

void GameScene::AddStageScore() {
    // A life is due when the total passes a multiple of 100: 180 plus 40 moves the quotient from 1
    // to 2. One call gives at most one life.
    const int old = g_nScore / 100;
    g_nScore += g_nStagePercent;
    if (g_nScore / 100 > old) {
        if (g_nLives < kMaxLives) ++g_nLives;
        SetMessage("1UP!!", 0);
    }
    SaveRecords();
}

void GameScene::SaveRecords() {
    if (g_bTestPlay) return;
    switch (g_nPlayMode) {
    case PLAYMODE_NORMAL:
        // An equal score is written again too. A world outside the record yields null and is
        // skipped.
        if (int32_t* best = RecordEntry(g_PlayRecord.m_nWorldBest, g_nWorld); best && g_nScore >= *best) {
            *best = g_nScore;
            WritePlayRecord(&g_PlayRecord);
        }
        break;
    case PLAYMODE_HELL:
        if (int32_t* best = RecordEntry(g_PlayRecord.m_nStageBest, g_nStage); best && g_nStagePercent >= *best) {
            *best = g_nStagePercent;
            WritePlayRecord(&g_PlayRecord);
        }
        break;
    case PLAYMODE_EDIT:
        if (g_nScore >= g_FileState.m_nSeriesBest) {
            g_FileState.m_nSeriesBest = g_nScore;
            WriteSeriesRecord(&g_FileState);
        }
        break;
    default: break;
    }
}

int GameScene::NextStage() {
    const int stage = g_nStage;
    switch (g_nPlayMode) {
    case PLAYMODE_NORMAL: {
        g_nStage = m_nNextStage;
        ClearWorld(1);
        const int n = snprintf(g_szPlayFile, sizeof g_szPlayFile, "data\\通常%d-%d.%s", g_nWorld, g_nStage, "stg3k");
        // snprintf returns the full length it needed, so a result as large as the buffer means a
        // cut path, which is not loaded.
        if (n > 0 && n < (int)sizeof g_szPlayFile && LoadStageByBaseName(g_szPlayFile)) {
            g_ReplayCurrent.Clear();
            g_ReplayPrevious.Clear();
            return SCENE_GAME;
        }
        // A next stage that does not load counts as the end of the world: it is marked cleared,
        // and the old stage number is put back.
        MarkCleared(g_PlayRecord.m_bWorldClear, &g_PlayRecord.m_nWorldOpen, g_nWorld, g_Construction.m_nWorldMax);
        g_nStage = stage;
        return SCENE_MODEMENU;
    }
    case PLAYMODE_HELL:
        MarkCleared(g_PlayRecord.m_bStageClear, &g_PlayRecord.m_nStageOpen, g_nStage, g_Construction.m_nStageMax);
        return SCENE_MODEMENU;
    case PLAYMODE_EDIT: {
        if (g_bTestPlay) return SCENE_EDITOR;
        if (!g_FileState.m_bSeries) return SCENE_MODEMENU;
        g_nStage = m_nNextStage;
        if (g_nStage > kLastStageOfSeries) {
            SaveRecords();
            return SCENE_MODEMENU;
        }
        ClearWorld(1);
        // The base ends in the "." that MakeSeriesRecordPath put there.
        char base[sizeof g_FileState.m_szSeriesFile];
        ChangeExtension(base, g_FileState.m_szSeriesFile, nullptr, sizeof base);
        const int n = snprintf(g_szPlayFile, sizeof g_szPlayFile, "%s-%d.%s", base, g_nStage, "stg3k");
        if (n > 0 && n < (int)sizeof g_szPlayFile && LoadStageByBaseName(g_szPlayFile)) {
            g_ReplayCurrent.Clear();
            g_ReplayPrevious.Clear();
            return SCENE_GAME;
        }
        SaveRecords();
        g_nStage = stage;
        return SCENE_MODEMENU;
    }
    case PLAYMODE_REPLAY: return SCENE_GAME;
    default: return SCENE_MODEMENU;
    }
}

void GameScene::SpawnItem(ItemVector& items, double x, double y, int pen, int* serial) {
    if (m_nFps <= 5 || (int)items.size() > ENTITY_LIST_LIMIT) return;
    Item item;
    item.Init(*serial, &CheckedCellAt(g_PaletteCells, pen).m_Item, 0);
    item.m_dX = x + item.m_nDrawOffsetX;
    item.m_dY = y + item.m_nDrawOffsetY;
    // Right and bottom are inclusive: a box 32 wide at x 64 ends at 95.
    item.m_dRight = item.m_dX + item.m_nBoxWidth - 1;
    item.m_dBottom = item.m_dY + item.m_nBoxHeight - 1;
    if (!item.IsInStage(0)) return;
    item.FixX(1);
    item.FixY(1);
    items.push_back(item);
    // The serial advances only for an item really added, so a rejected one uses up no number.
    ++*serial;
}

void GameScene::CapLists(ShotList* playerShots, EnemyList* characters, ShotList* characterShots) {
    auto capShots = [this](ShotList* list) {
        if (!list) return;
        while ((int)list->size() > ENTITY_LIST_LIMIT) {
            // The team list holds a pointer to the shot, so it must let go before PopBack destroys
            // the shot. Characters below follow the same order.
            CheckedAt(m_TeamShots, list->back().m_Def.m_nTeam).Remove(&list->back());
            list->PopBack();
        }
    };
    capShots(playerShots);
    if (characters)
        while ((int)characters->size() > ENTITY_LIST_LIMIT) {
            CheckedAt(m_TeamCharacters, characters->back().m_nTeam).Remove(&characters->back());
            characters->PopBack();
        }
    capShots(characterShots);
}

int GameScene::CountCollectibles(EnemyList* characters, ItemVector& items) {
    int total = 0;
    // Adds up the same m_nScore that RunEvent credits to m_nCollected, from carried and placed
    // items alike; a null character list adds nothing.
    if (characters)
        for (const Enemy& e : *characters) total += e.m_DefeatItem.m_Record.m_nScore;
    for (const Item& item : items) total += item.m_Record.m_nScore;
    return total;
}
