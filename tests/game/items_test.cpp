// Items and their events on a tiny headless stage: every event field, the take modes, switch
// blocks, the stage score with its extra life, the percentage, and the records and the next
// stage of each play mode.
#include "tests/objects/world_fixture.h"
#include "tests/harness/harness.h"
#include "stage/params.h"
#include "stage/records.h"
#include "shell/settings.h"
#include "sound/ds.h"
#include "platform/p_test.h"
#include <cstring>
#include <functional>
#include <string>

using namespace worldtest;

namespace {

// An item that asks for nothing: every player value kept, no stage change, no warp.
ItemRecord& PlainItem(int column, int row) {
    ItemRecord& r = World::Cell(column, row).m_Item;
    // Any text has to be released before the memset, which wipes the whole record along with its
    // hold on that text.
    FreeItemMessage(&r);
    memset(&r, 0, sizeof r);
    r.m_nGraphic = 1;
    // Zero would be a live value here: 0 sends the player to the next stage, so "no stage change"
    // has to be -1.
    r.m_nStageClear = -1;
    r.m_nWarpX = r.m_nWarpY = -1;
    // These also need an explicit "keep", since 0 is a real request for some of them: an inertia
    // of 0, for example, stops the player's accelerations. The fields left at 0 by the memset,
    // such as score, time and HP change, have no effect at that value.
    r.m_nSize = r.m_nDamage = r.m_nImpact = r.m_nFlight = r.m_nSpeed = r.m_nInertia = r.m_nMaxSpeed = PARAM_KEEP;
    r.m_nScrollSpeedX = r.m_nScrollSpeedY = PARAM_KEEP;
    return r;
}

// The player's cell in the fixture's stage, on a floor.
constexpr int kPlayerColumn = 1, kPlayerRow = 13;

int Notes(const std::string& note) {
    int n = 0;
    for (int i = 0; i < PTest_NoteCount(); ++i) n += note == PTest_NoteAt(i);
    return n;
}

}  // namespace

TEST(Items, SetUpPlacedAndCopied) {
    World w;
    w.Floor(14);
    ItemRecord& r = PlainItem(5, 13);
    r.m_nSize = 0;
    r.m_nAppearFlag = 3;
    ASSERT_EQ(1, SetItemMessage(&r, "text"));
    w.Start();
    EXPECT_EQ(1, r.m_nSize) << "a size of 0 is stored as 1";
    ASSERT_EQ(1u, g_Items.size());
    const Item& item = g_Items[0];
    EXPECT_EQ(1, item.m_Record.m_nSize);
    // Switch numbers count from 1 and become single bits: switch 3 gives 1 << 2 = 4.
    EXPECT_EQ(4u, item.m_dwSwitchMask);
    EXPECT_EQ(0, item.m_bTaken);
    // The box: 18 x 24 at (7, 8) of the cell.
    EXPECT_EQ(w.X(5) + 7, item.m_dX);
    EXPECT_EQ(w.Y(13) + 8, item.m_dY);
    // Right and bottom are the last pixels inside the box, so the far edges are width - 1 and
    // height - 1 away: 18 gives 17 and 24 gives 23.
    EXPECT_EQ(item.m_dX + 17, item.m_dRight);
    EXPECT_EQ(item.m_dY + 23, item.m_dBottom);
    EXPECT_EQ(1, item.m_bFlying);
    // Copies share the stage record's text and never free it.
    const size_t texts = GetMessageCount();
    { Item copy(item), other; other = copy; }
    // Destroys the placed item too, after the two copies above have gone out of scope. The text
    // count must still match, because the stage record owns the text and the test reads it again
    // below.
    g_Items.clear();
    EXPECT_EQ(texts, GetMessageCount());
    ASSERT_NE(nullptr, GetItemMessage(&r));
    EXPECT_STREQ("text", GetItemMessage(&r));
}

// Each case changes one plain item lying on the player's cell, runs a single step so that the item
// is touched, and then looks at the scene or the player. A new event field can be covered by
// adding a row.
TEST(Items, EventFields) {
    struct Case {
        const char* name;
        // Edits the stage record before Start(), so that the item built from it carries the
        // change.
        std::function<void(ItemRecord&)> set;
        // Runs after Start() and edits the live scene or player, for cases that need a state other
        // than the starting one.
        std::function<void(World&)> before;
        int state;   // the scene's state after the touch
        std::function<void(World&)> check;
    };
    const auto none = [](World&) {};
    const Case cases[] = {
        {"score", [](ItemRecord& r) { r.m_nScore = 7; }, none, GAMESTATE_PLAY,
         [](World& w) { EXPECT_EQ(7, w.scene->m_nCollected); }},
        {"negative score", [](ItemRecord& r) { r.m_nScore = -3; }, none, GAMESTATE_PLAY,
         [](World& w) { EXPECT_EQ(0, w.scene->m_nCollected); }},
        {"switch set", [](ItemRecord& r) { r.m_nFlagOp = 1, r.m_nFlag = 5; }, none, GAMESTATE_PLAY,
         [](World& w) { EXPECT_EQ(0x10u, w.scene->m_dwSwitch); }},
        {"switch clear", [](ItemRecord& r) { r.m_nFlagOp = 0, r.m_nFlag = 1; },
         [](World& w) { w.scene->m_dwSwitch = 3; }, GAMESTATE_PLAY,
         [](World& w) { EXPECT_EQ(2u, w.scene->m_dwSwitch); }},
        {"switch invert", [](ItemRecord& r) { r.m_nFlagOp = 2, r.m_nFlag = 3; },
         [](World& w) { w.scene->m_dwSwitch = 5; }, GAMESTATE_PLAY,
         [](World& w) { EXPECT_EQ(1u, w.scene->m_dwSwitch); }},
        {"no switch", [](ItemRecord& r) { r.m_nFlagOp = 2, r.m_nFlag = 0; }, none, GAMESTATE_PLAY,
         [](World& w) { EXPECT_EQ(0u, w.scene->m_dwSwitch); }},
        {"switch beyond 32", [](ItemRecord& r) { r.m_nFlagOp = 1, r.m_nFlag = 40; }, none, GAMESTATE_PLAY,
         [](World& w) { EXPECT_EQ(0u, w.scene->m_dwSwitch); }},
        {"time", [](ItemRecord& r) { r.m_nTimeChange = 30; }, [](World& w) { w.scene->m_nTime = 590; },
         GAMESTATE_PLAY, [](World& w) { EXPECT_EQ(600, w.scene->m_nTime); }},
        {"time runs out", [](ItemRecord& r) { r.m_nTimeChange = -100; }, [](World& w) { w.scene->m_nTime = 50; },
         GAMESTATE_PLAY,
         [](World& w) {
             // 50 - 100 would be -50; the time stops at 0 instead, and running out kills the
             // player in the same step.
             EXPECT_EQ(0, w.scene->m_nTime);
             EXPECT_EQ(1, g_Player.m_bDead);
         }},
        {"no time limit", [](ItemRecord& r) { r.m_nTimeChange = -100; },
         [](World& w) { w.scene->m_nTime = TIME_UNLIMITED; }, GAMESTATE_PLAY,
         [](World& w) {
             // TIME_UNLIMITED is a marker and not an amount, so a time change must leave it alone.
             // Subtracting from it would turn an endless stage into a timed one.
             EXPECT_EQ(TIME_UNLIMITED, w.scene->m_nTime);
             EXPECT_EQ(0, g_Player.m_bDead);
         }},
        {"size", [](ItemRecord& r) { r.m_nSize = 3; }, none, GAMESTATE_PLAY,
         [](World& w) {
             EXPECT_EQ(3, g_Player.m_Record.m_nSize);
             // The collision box has to follow the record's size, or the player would look and
             // collide differently: size 3 gives a width of 48.
             EXPECT_EQ(48, g_Player.m_nBoxWidth);
         }},
        {"HP", [](ItemRecord& r) { r.m_nHPChange = -50; }, none, GAMESTATE_PLAY,
         [](World& w) { EXPECT_EQ(5, g_Player.m_nHp); }},
        {"HP of an invulnerable player", [](ItemRecord& r) { r.m_nHPChange = -50; },
         [](World& w) { g_Player.m_Record.m_nHP = 255, g_Player.m_nHp = 255; }, GAMESTATE_PLAY,
         [](World& w) { EXPECT_EQ(255, g_Player.m_nHp); }},
        {"HP to 0", [](ItemRecord& r) { r.m_nHPChange = -100; }, none, GAMESTATE_PLAY,
         [](World& w) { EXPECT_EQ(1, g_Player.m_bDead); }},
        {"damage and impact", [](ItemRecord& r) { r.m_nDamage = 9, r.m_nImpact = 4; }, none, GAMESTATE_PLAY,
         [](World& w) {
             EXPECT_EQ(9, g_Player.m_Record.m_nDamage);
             EXPECT_EQ(4, g_Player.m_Record.m_nImpact);
         }},
        {"flight", [](ItemRecord& r) { r.m_nFlight = FLIGHT_PASS; }, none, GAMESTATE_PLAY,
         [](World& w) {
             EXPECT_EQ(FLIGHT_PASS, g_Player.m_Record.m_nFlight);
             // The record's flight value has a run-time flag beside it, and the event must update
             // both.
             EXPECT_EQ(1, g_Player.m_bFlying);
         }},
        {"speed and maximum speed", [](ItemRecord& r) { r.m_nSpeed = 8, r.m_nMaxSpeed = 10; }, none, GAMESTATE_PLAY,
         [](World& w) {
             EXPECT_EQ(8, g_Player.m_Record.m_nSpeed);
             // The record's speed is per frame while movement runs in smaller steps, so the
             // derived value is divided by the steps in a frame. Changing the record without it
             // would leave the player at the old speed.
             EXPECT_DOUBLE_EQ(8 / g_StageHeader.m_dblSteps, g_Player.m_dWalkSpeed);
             EXPECT_EQ(10, g_Player.m_Record.m_nMaxSpeed);
             EXPECT_DOUBLE_EQ(10 / g_StageHeader.m_dblSteps, g_Player.m_dMaxSpeed);
         }},
        {"inertia 0 stops the accelerations", [](ItemRecord& r) { r.m_nInertia = 0; },
         [](World& w) { g_Player.m_Record.m_nInertia = 1, g_Player.m_dAX = 0.5, g_Player.m_dAY = 0.25; },
         GAMESTATE_PLAY,
         [](World& w) {
             EXPECT_EQ(0, g_Player.m_Record.m_nInertia);
             EXPECT_EQ(0, g_Player.m_dAX);
             EXPECT_EQ(0, g_Player.m_dAY);
         }},
        {"scroll", [](ItemRecord& r) { r.m_nScrollSpeedX = 50, r.m_nScrollSpeedY = AUTOSCROLL_FIXED; }, none,
         GAMESTATE_PLAY,
         [](World& w) {
             // Scroll speeds are stored in tenths of a pixel per frame: 50 is 5 pixels a frame,
             // then divided among the steps.
             EXPECT_DOUBLE_EQ(5.0 / g_StageHeader.m_dblSteps, w.scene->m_ScrollX.m_dSpeed);
             EXPECT_EQ(1, w.scene->m_ScrollY.m_bFixed);
         }},
        {"warp", [](ItemRecord& r) { r.m_nWarpX = 20, r.m_nWarpY = 5; }, none, GAMESTATE_PLAY,
         [](World& w) {
             // Warp targets are stage cells, while the player's cells count from the edge of the
             // run-time map, which has a margin around the stage. The margin is therefore added to
             // the column, and 10 rows to the row: 5 becomes 15.
             EXPECT_EQ(20 + w.scene->m_ScrollX.m_nMargin, g_Player.m_Cells.m_nLeft);
             EXPECT_EQ(5 + 10, g_Player.m_Cells.m_nBottom);
         }},
        {"actions", [](ItemRecord& r) { r.m_Actions[0].m_nKind = ACTION_JUMP, r.m_Actions[0].m_nKey = 2; }, none,
         GAMESTATE_PLAY,
         [](World& w) {
             // Action lists are indexed by key - 1, so key 2 lands in list 1. The size is asserted
             // first because the next line reads element 0.
             ASSERT_EQ(1u, g_Player.m_lpActionLists[1].size());
             EXPECT_EQ(ACTION_JUMP, g_Player.m_lpActionLists[1][0].m_Entry.m_nKind);
         }},
        {"next stage", [](ItemRecord& r) { r.m_nStageClear = 0; }, [](World& w) { g_nStage = 4; }, GAMESTATE_RESULT,
         [](World& w) { EXPECT_EQ(5, w.scene->m_nNextStage); }},
        {"a named stage", [](ItemRecord& r) { r.m_nStageClear = 7; }, none, GAMESTATE_RESULT,
         [](World& w) { EXPECT_EQ(7, w.scene->m_nNextStage); }},
        {"a stage beyond 9", [](ItemRecord& r) { r.m_nStageClear = 12; }, none, GAMESTATE_PLAY,
         [](World& w) { EXPECT_EQ(0, w.scene->m_nNextStage); }},
        {"message above the player", [](ItemRecord& r) { SetItemMessage(&r, "a\r\nb"); }, none, GAMESTATE_PLAY,
         [](World& w) {
             // The carriage return is dropped and the line feed kept. A message that does not
             // pause goes to this buffer and not to the m_Messages queue, which stays empty.
             EXPECT_STREQ("a\nb", w.scene->m_szMessage);
             EXPECT_EQ(0, w.scene->m_nMessageTimer);
             EXPECT_TRUE(w.scene->m_Messages.empty());
         }},
        {"pausing message", [](ItemRecord& r) { SetItemMessage(&r, "wait"), r.m_bMessagePause = 1; }, none,
         GAMESTATE_MESSAGE,
         [](World& w) {
             // A pausing message takes the other route: it is queued and changes the state, and
             // the buffer for text above the player stays empty.
             ASSERT_EQ(1u, w.scene->m_Messages.size());
             EXPECT_STREQ("wait", w.scene->m_Messages[0].m_szText);
             EXPECT_EQ(0, w.scene->m_szMessage[0]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.Floor(14);
        c.set(PlainItem(kPlayerColumn, kPlayerRow));
        w.Start();
        // Gives the state check below a known start: a case that expects GAMESTATE_PLAY proves
        // that the event left the state alone.
        w.scene->m_nState = GAMESTATE_PLAY;
        c.before(w);
        // One step is enough, as the item shares the player's cell and is touched at once.
        w.Steps(1);
        EXPECT_EQ(c.state, w.scene->m_nState);
        // The plain item has take mode 0, which removes it from the list when its event runs.
        EXPECT_TRUE(g_Items.empty()) << "taken once";
        c.check(w);
        // Comes after the checks, because the texts set by the message cases belong to the stage
        // records and not to the items.
        FreeItemMessages(g_StageCells, false);
    }
}

// A text longer than the message buffer is cut before a double-byte character that would not fit.
TEST(Items, LongMessageIsCutOnACharacter) {
    World w;
    w.Start();
    // The longest text kept is 2047 bytes. With 2045 letters one two-byte character still fits
    // (2047); with 2046 a single byte is left, so the character is dropped whole and 2046 remain.
    // With 3000 the cut falls among plain letters and the buffer is filled.
    const struct {
        int ascii;
        size_t kept;
    } cases[] = {{2045, 2047}, {2046, 2046}, {3000, GAME_MESSAGE_SIZE - 1}};
    for (const auto& c : cases) {
        std::string text(c.ascii, 'a');
        text += "\x82\xa0\x82\xa2";   // two double-byte characters
        // Empties the queue left by the previous case, so that the pausing call below leaves one
        // entry at index 0.
        w.scene->m_Messages.clear();
        w.scene->SetMessage(text.c_str(), 0);
        // The same text goes through both routes, above the player (0) and pausing (1), since both
        // must cut it at the same place.
        w.scene->SetMessage(text.c_str(), 1);
        EXPECT_EQ(c.kept, strlen(w.scene->m_szMessage)) << c.ascii;
        ASSERT_EQ(1u, w.scene->m_Messages.size());
        EXPECT_STREQ(w.scene->m_szMessage, w.scene->m_Messages[0].m_szText);
    }
}

TEST(Items, SoundOfTheItem) {
    PTest_SetNotes(1);
    // -1 in the second column means that nothing is played. Sounds 2 and 16 go through the effect
    // table; 0, 17 and -5 must be ignored and not used as an index.
    const struct {
        int sound;
        int played;
    } cases[] = {{0, -1}, {2, g_ItemSoundEffects[2]}, {16, g_ItemSoundEffects[16]}, {17, -1}, {-5, -1}};
    for (const auto& c : cases) {
        World w;
        w.Floor(14);
        PlainItem(kPlayerColumn, kPlayerRow).m_nSound = (int8_t)c.sound;
        w.Start();
        // Counted after Start(), so that notes made while setting up do not enter the comparison.
        const int before = PTest_NoteCount();
        w.Steps(1);
        EXPECT_EQ(c.played < 0 ? before : before + 1, PTest_NoteCount()) << c.sound;
        // The note carries the effect number found in the table, not the item's own sound number.
        if (c.played >= 0) EXPECT_EQ("SE " + std::to_string(c.played), PTest_NoteAt(PTest_NoteCount() - 1));
    }
}

TEST(Items, PausingMessageWithAStageChangeShowsTheMessageThenTheResult) {
    World w;
    w.Floor(14);
    ItemRecord& r = PlainItem(kPlayerColumn, kPlayerRow);
    SetItemMessage(&r, "goal");
    r.m_bMessagePause = 1;
    r.m_nStageClear = 0;
    g_nStage = 1;
    w.Start();
    w.scene->m_nState = GAMESTATE_PLAY;
    w.Steps(1);
    ASSERT_EQ(GAMESTATE_MESSAGE, w.scene->m_nState);
    // With no button down the message has to stay, so the first StateMessage() call must not
    // change the state.
    memset(&g_Pad, 0, sizeof g_Pad);
    w.scene->StateMessage();
    EXPECT_EQ(GAMESTATE_MESSAGE, w.scene->m_nState);
    // Button 1 closes the message. The stage change requested by the same item was held back until
    // now, so the scene goes on to the result and not back to play.
    g_Pad.m_wButton = PAD_BUTTON1;
    w.scene->StateMessage();
    EXPECT_EQ(GAMESTATE_RESULT, w.scene->m_nState);
    EXPECT_EQ(2, w.scene->m_nNextStage);
    FreeItemMessages(g_StageCells, false);
}

TEST(Items, TakeModes) {
    // Score 1 each time the event runs; the player walks right off the item and back.
    for (int mode = 0; mode <= 2; ++mode) {
        SCOPED_TRACE(mode);
        World w;
        w.Floor(14);
        ItemRecord& r = PlainItem(kPlayerColumn, kPlayerRow);
        r.m_nScore = 1;
        r.m_nTakeMode = (int8_t)mode;
        w.Start();
        w.Frames(10);   // standing on it
        // Sampled before the player leaves, which separates an event that repeats while standing
        // still from one that fires again on a new touch.
        const int onFirst = w.scene->m_nCollected;
        w.Frames(20, kRight);
        w.Frames(20, kLeft);
        w.Frames(10);
        const int afterReturn = w.scene->m_nCollected;
        switch (mode) {
        case 0:
            EXPECT_EQ(1, onFirst);
            EXPECT_EQ(1, afterReturn);
            EXPECT_TRUE(g_Items.empty());
            break;
        case 1:
            EXPECT_EQ(1, onFirst) << "fires once while the player stays on it";
            EXPECT_EQ(2, afterReturn) << "and again on a new touch";
            EXPECT_EQ(1u, g_Items.size());
            break;
        // Mode 2 ignores the player's touch: neither the first contact nor the return scores, and
        // the item stays in place.
        case 2:
            EXPECT_EQ(0, onFirst);
            EXPECT_EQ(0, afterReturn);
            EXPECT_EQ(1u, g_Items.size());
            break;
        }
    }
}

TEST(Items, TransparentItemIsTouchedAndItemsOfAnOffSwitchAreNot) {
    World w;
    w.Floor(14);
    ItemRecord& hidden = PlainItem(kPlayerColumn, kPlayerRow);
    // Transparency affects how the item is shown, not whether it can be touched, so its 2 points
    // must arrive.
    hidden.m_nTransparent = 1;
    hidden.m_nScore = 2;
    ItemRecord& off = PlainItem(kPlayerColumn + 1, kPlayerRow);
    // Switch 2 is never set in this test, so this item is absent for the player although it lies
    // on the path.
    off.m_nAppearFlag = 2;
    off.m_nScore = 5;
    w.Start();
    // The walk has to reach the second item's cell, otherwise a score of 2 would say nothing about
    // the switch.
    w.Frames(12, kRight);
    EXPECT_EQ(2, w.scene->m_nCollected);
    ASSERT_EQ(1u, g_Items.size());
    EXPECT_EQ(2, g_Items[0].m_Record.m_nAppearFlag);
}

// A key item switches on the bridge over a gap: the player then stands on it instead of falling.
TEST(Items, SwitchItemMakesASwitchBlockAppearAndHoldThePlayer) {
    // The second pass takes the key; the first is the control run, showing that the gap is deadly
    // without it.
    for (int take : {0, 1}) {
        SCOPED_TRACE(take);
        World w;
        for (int c = 0; c < 8; ++c) w.Block(c, 14);
        // Columns 8 to 11 form the bridge, tied to switch 1. The blocks on both sides have no
        // switch and are there from the start.
        for (int c = 8; c < 12; ++c) w.Block(c, 14).m_nAppearFlag = 1;
        for (int c = 12; c < 32; ++c) w.Block(c, 14);
        ItemRecord& key = PlainItem(3, kPlayerRow);
        // Operation 1 sets a switch. Switch 1 is bit 0, hence the mask of 1 checked after the
        // walk.
        key.m_nFlagOp = 1;
        key.m_nFlag = 1;
        w.Start();
        if (take) {
            w.Frames(15, kRight);
            EXPECT_EQ(1u, w.scene->m_dwSwitch);
        } else {
            // Removes the key before the player moves, so that walking over column 3 cannot set
            // the switch.
            g_Items.clear();
        }
        w.Frames(80, kRight);
        if (take) {
            EXPECT_FALSE(g_Player.m_bDead);
            EXPECT_GT(g_Player.m_dX, w.X(12));
            // The bottom edge is the last pixel inside the player's box, so standing on row 14
            // puts it one pixel above that row's top.
            EXPECT_EQ(w.Y(14) - 1, (int)g_Player.m_dBottom) << "on the floor beyond the bridge";
        } else {
            EXPECT_GT(g_Player.m_dBottom, w.Y(14)) << "fell through the gap";
        }
    }
}

TEST(Items, StageScoreAndTheExtraLife) {
    harness::EnterGameDir(false);
    // A life is earned when the total passes a multiple of 100: 180 + 40 = 220 passes 200, while
    // 180 + 10 = 190 does not. 250 + 150 = 400 reaches two multiples and still gives one life.
    // Lives stop at 99, but the message appears even then.
    const struct {
        int score, percent, lives;
        int scoreAfter, livesAfter;
        bool message;
    } cases[] = {
        {180, 40, 3, 220, 4, true}, {180, 10, 3, 190, 3, false}, {180, 40, 99, 220, 99, true},
        {250, 150, 3, 400, 4, true},   // one life per stage, however many hundreds
        {0, 0, 3, 0, 3, false},
    };
    for (const auto& c : cases) {
        World w;
        g_nPlayMode = PLAYMODE_REPLAY;
        w.Start();
        // Set after Start(), so that these are the values AddStageScore() works on.
        g_nScore = c.score;
        g_nStagePercent = c.percent;
        g_nLives = c.lives;
        w.scene->AddStageScore();
        EXPECT_EQ(c.scoreAfter, g_nScore) << c.score << " + " << c.percent;
        EXPECT_EQ(c.livesAfter, g_nLives) << c.score << " + " << c.percent;
        EXPECT_EQ(c.message ? std::string("1UP!!") : std::string(), w.scene->m_szMessage);
    }
}

TEST(Items, PercentageOfTheCollectibles) {
    // The percentage is rounded down: 3 of 8 is 37.5 and gives 37. A total of 0 gives 0 without
    // dividing, and more than the total is not capped: 12 of 8 gives 150.
    const struct {
        int collected, total, percent;
    } cases[] = {{3, 8, 37}, {0, 0, 0}, {5, 0, 0}, {12, 8, 150}, {8, 8, 100}};
    for (const auto& c : cases) {
        harness::EnterGameDir(false);
        World w;
        g_nPlayMode = PLAYMODE_REPLAY;
        w.Start();
        // StateResult() adds the percentage to the score, so starting from 0 makes the score equal
        // to it.
        g_nScore = 0;
        w.scene->m_nCollected = c.collected;
        w.scene->m_nCollectTotal = c.total;
        w.scene->StateResult();
        EXPECT_EQ(c.percent, g_nStagePercent) << c.collected << "/" << c.total;
        EXPECT_EQ(c.percent, g_nScore);
        EXPECT_EQ(GAMESTATE_CLEAR, w.scene->m_nState);
    }
}

TEST(Items, CollectibleTotalCountsEveryItem) {
    World w;
    w.Floor(14);
    PlainItem(5, 13).m_nScore = 3;
    PlainItem(6, 13).m_nScore = 4;
    ItemRecord& sign = PlainItem(7, 13);
    sign.m_nScore = 2;
    // An item that can fire again still counts once towards the total.
    sign.m_nTakeMode = 1;
    // Negative scores are summed as well: 3 + 4 + 2 - 1 = 8.
    PlainItem(8, 13).m_nScore = -1;
    w.Start();
    EXPECT_EQ(8, w.scene->m_nCollectTotal);
    EXPECT_EQ(0, w.scene->m_nCollected);
}

// The records after a clear: a world's end, a single stage, the end of a series.
TEST(Items, RecordsAfterTheLastStage) {
    harness::EnterGameDir(false);
    // These two maxima limit how far a clear may open new worlds and stages in the blocks below.
    g_Construction.m_nWorldMax = 4;
    g_Construction.m_nStageMax = 8;
    // Reads the stored record back instead of looking at g_PlayRecord, so the checks cover what
    // was really written.
    auto readRecord = []() {
        PlayRecord r{};
        EXPECT_EQ(1, ReadPlayRecord(&r));
        return r;
    };

    {   // World 2 of 4 ends after its third stage: the world is cleared and world 3 opens.
        World w;
        w.Start();
        g_PlayRecord = PlayRecord{};
        g_PlayRecord.m_nWorldOpen = 2;
        g_nPlayMode = PLAYMODE_NORMAL;
        g_nWorld = 2;
        g_nStage = 3;
        g_nScore = 120;
        // Same order in each block that calls both: the score is saved first, then NextStage()
        // decides where to go and marks what was cleared.
        w.scene->SaveRecords();
        w.scene->m_nNextStage = 4;   // no such stage
        EXPECT_EQ(SCENE_MODEMENU, w.scene->NextStage());
        // The stage number stays at 3 because the stage after it could not be entered.
        EXPECT_EQ(3, g_nStage);
        const PlayRecord r = readRecord();
        // World arrays are indexed by world - 1, so world 2 is entry 1 and the untouched world 1
        // is entry 0.
        EXPECT_EQ(120, r.m_nWorldBest[1]);
        EXPECT_EQ(1, r.m_bWorldClear[1]);
        EXPECT_EQ(0, r.m_bWorldClear[0]);
        EXPECT_EQ(3, r.m_nWorldOpen);
    }
    {   // The last world opens nothing beyond the construction's count.
        World w;
        w.Start();
        g_nPlayMode = PLAYMODE_NORMAL;
        g_PlayRecord.m_nWorldOpen = 4;
        g_nWorld = 4;
        w.scene->m_nNextStage = 3;
        EXPECT_EQ(SCENE_MODEMENU, w.scene->NextStage());
        // Clearing world 4 would open world 5, which is past the maximum of 4 set above.
        EXPECT_EQ(4, readRecord().m_nWorldOpen);
    }
    {   // A single stage: its best percentage, cleared, the next one open; a lower percentage
        // later writes nothing.
        World w;
        w.Start();
        // In this mode the stage entries are used instead of the world ones, and the best value is
        // the percentage, not the score.
        g_nPlayMode = PLAYMODE_HELL;
        g_PlayRecord.m_nStageOpen = 3;
        g_nStage = 3;
        g_nStagePercent = 75;
        w.scene->SaveRecords();
        EXPECT_EQ(SCENE_MODEMENU, w.scene->NextStage());
        PlayRecord r = readRecord();
        EXPECT_EQ(75, r.m_nStageBest[2]);
        EXPECT_EQ(1, r.m_bStageClear[2]);
        // Clearing stage 3 opens stage 4, which is within the maximum of 8.
        EXPECT_EQ(4, r.m_nStageOpen);
        g_nStagePercent = 60;
        w.scene->SaveRecords();
        EXPECT_EQ(75, readRecord().m_nStageBest[2]);
    }
    {   // A series stage whose next file is missing, and a series at its ninth stage: both save
        // the series' best score (an equal score too) and go back to the menu.
        for (int stage : {2, 9}) {
            World w;
            w.Start();
            g_nPlayMode = PLAYMODE_EDIT;
            g_bTestPlay = 0;
            snprintf(g_FileState.m_szSeriesFile, sizeof g_FileState.m_szSeriesFile, "%s", "user_data\\abc-1.stg3k450");
            // Derives the record's path from the series file name, so the name must be filled in
            // first. It also sets m_bSeries, asserted next.
            MakeSeriesRecordPath(&g_FileState);
            ASSERT_EQ(1, g_FileState.m_bSeries);
            g_FileState.m_nSeriesBest = 300;
            g_nStage = stage;
            g_nScore = 300;
            w.scene->m_nNextStage = stage + 1;
            EXPECT_EQ(SCENE_MODEMENU, w.scene->NextStage());
            // The two endings differ: a missing file leaves the stage number at 2, while finishing
            // the ninth stage moves it on to 10.
            EXPECT_EQ(stage == 9 ? 10 : stage, g_nStage);
            // A blank state with just the series name copied in, so the 300 below can come from
            // the file alone.
            FileState read{};
            memcpy(read.m_szSeriesFile, g_FileState.m_szSeriesFile, sizeof read.m_szSeriesFile);
            EXPECT_EQ(1, ReadSeriesRecord(&read));
            EXPECT_EQ(300, read.m_nSeriesBest);
            // Overwrites the saved best with zero. Otherwise the second pass would find the first
            // one's 300, and the test play below could not show that nothing was written.
            harness::WriteFile("user_data/abc.erc", std::string(4, '\0'));
        }
    }
    {   // A test play writes nothing and goes back to the editor.
        World w;
        w.Start();
        g_nPlayMode = PLAYMODE_EDIT;
        g_bTestPlay = 1;
        // Higher than the stored best, so it would show up in the file if a test play were saved.
        g_nScore = 999;
        w.scene->SaveRecords();
        EXPECT_EQ(SCENE_EDITOR, w.scene->NextStage());
        FileState read{};
        memcpy(read.m_szSeriesFile, g_FileState.m_szSeriesFile, sizeof read.m_szSeriesFile);
        ReadSeriesRecord(&read);
        EXPECT_EQ(0, read.m_nSeriesBest);
        // The flag is global and would otherwise carry over into tests that run later.
        g_bTestPlay = 0;
    }
}

TEST(Items, SummonedItemLiesInTheStageOrIsDropped) {
    World w;
    w.Floor(14);
    w.Start();
    // A summoned item is built from a palette cell, here number 5, the same number that is passed
    // to SpawnItem().
    ItemRecord& pen = CheckedCellAt(g_PaletteCells, 5).m_Item;
    pen.m_nGraphic = 3;
    pen.m_nSize = 0;
    int serial = 7;
    w.scene->SpawnItem(g_Items, w.X(4), w.Y(6), 5, &serial);
    ASSERT_EQ(1u, g_Items.size());
    // The item takes the current serial, 7, and the counter then moves on to 8 for the next one.
    EXPECT_EQ(8, serial);
    EXPECT_EQ(7, g_Items[0].m_nSerial);
    // The box sits at the same offset in its cell, (7, 8), as for an item placed in the stage.
    EXPECT_EQ(w.X(4) + 7, g_Items[0].m_dX);
    EXPECT_EQ(w.Y(6) + 8, g_Items[0].m_dY);
    EXPECT_EQ(4 + w.scene->m_ScrollX.m_nMargin, g_Items[0].m_Cells.m_nLeft);
    w.scene->SpawnItem(g_Items, w.X(-3), w.Y(6), 5, &serial);     // left of the stage
    w.scene->SpawnItem(g_Items, w.X(4), w.Y(40), 5, &serial);     // below it
    EXPECT_EQ(1u, g_Items.size());
    // A dropped item must not use up a serial either.
    EXPECT_EQ(8, serial);
    w.scene->m_nFps = 5;
    // Position and pen are those that worked above, so the low frame rate is what refuses the
    // item.
    w.scene->SpawnItem(g_Items, w.X(4), w.Y(6), 5, &serial);
    EXPECT_EQ(1u, g_Items.size()) << "no summons at 5 frames a second or less";
}
