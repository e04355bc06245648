// The parameter panel's steppers: wrap and clamp of both value types, the keep value, the rows
// a changed row resets, the sounds, and the item's message through its dialog.
#include "tests/editor/editor_driver.h"
#include "graphics/dd.h"
#include "sound/wave_table.h"
#include <gtest/gtest.h>
#include <cstring>

using namespace editor_test;

namespace {

TEST(EditorParams, SteppersWrapOnlyFromAnEnd) {
    struct Case { bool isUnsigned; int v, step, min, max, expected; };
    const Case cases[] = {
        {false, 15, 10, 0, 20, 20},    {false, 20, 1, 0, 20, 0},     {false, 3, -10, 0, 20, 0},
        {false, 0, -1, 0, 20, 20},     {false, 121, 1, -120, 121, -120}, {false, 115, 10, -120, 121, 121},
        {false, -115, -10, -120, 121, -120},
        // A sum past the byte's end stops at the row's end instead of coming round.
        {false, 120, 10, 0, 127, 127}, {false, -125, -10, -128, 0, -128},
        // A row that does not apply steps to 0 and stays there.
        {false, 5, 1, 0, 0, 0},        {false, 0, -1, 0, 0, 0},
        {true, 255, 1, 1, 255, 1},     {true, 250, 10, 1, 255, 4},   {true, 5, -10, 1, 255, 251},
        {true, 1, -1, 1, 255, 255},    {true, 0, -10, 0, 255, 255},
    };
    for (const Case& k : cases) {
        uint8_t field = (uint8_t)k.v;
        if (k.isUnsigned) StepU8(&field, k.step, k.min, k.max);
        else StepS8(&field, k.step, k.min, k.max);
        const int got = k.isUnsigned ? (int)field : (int)(int8_t)field;
        EXPECT_EQ(k.expected, got) << (k.isUnsigned ? "u8 " : "s8 ") << k.v << " step " << k.step;
    }
    // The 16-bit steppers keep the same rules on two bytes.
    int16_t wide = 120;
    StepS16(&wide, 10, -120, 121);
    EXPECT_EQ(121, wide);
    uint16_t uwide = 250;
    StepU16(&uwide, 10, 1, 255);
    EXPECT_EQ(255, uwide);
}

// Presses the "-" (step < 0) or "+" button of a row: a left press for 1, a right press for 10.
void Step(int row, int step) {
    MouseState& m = g_PenBuffer.m_Mouse;
    m.m_ptPos.x = step < 0 ? 490 : 506;
    m.m_ptPos.y = row < 23 ? 109 + 16 * row + 8 : (row == 23 ? 85 : 101);
    const bool ten = step == 10 || step == -10;
    m.m_bLeft = m.m_bLeftPush = !ten;
    m.m_bRight = m.m_bRightPush = ten;
    m.m_bLeftRelease = m.m_bRightRelease = 0;
    Editor()->StepParam(&g_BackBuffer);
}

// The panel on a record of the test's own: page, action page (0 = the record's rows).
void Open(int page, int actionPage, BlockRecord* b, CharacterRecord* c, ItemRecord* i) {
    EditorScene* e = Editor();
    e->m_nState = page;
    e->m_nSubMode = EDITMODE_PENPARAM;
    e->m_nActionPage = actionPage;
    e->m_nActionSlot = actionPage - 1;
    e->m_lpEditBlock = b;
    e->m_lpEditCharacter = c;
    e->m_lpEditItem = i;
}

void Close() { Open(EDITSTATE_BLOCKPAGE, 0, nullptr, nullptr, nullptr); Editor()->m_nSubMode = EDITMODE_PLACE; }

TEST(EditorParams, KeepValueSitsInTheCycleOfItemRows) {
    StartInEditor();
    Script s;
    EnterPage(s, 2);
    s.Do([] {
        ItemRecord item{};
        Open(EDITSTATE_ITEMPAGE, 0, nullptr, nullptr, &item);
        struct Case { int row, from, step, expected; };
        const Case cases[] = {
            // Horizontal scroll, -120..121: the keep value between -1 and 0.
            {19, -1, 1, PARAM_KEEP}, {19, PARAM_KEEP, 1, 0}, {19, 0, -1, PARAM_KEEP}, {19, PARAM_KEEP, -1, -1},
            {19, 5, -10, PARAM_KEEP}, {19, 121, 1, -120}, {19, -120, -1, 121},
            // Size, 1..10: 10, keep, 1.
            {11, 10, 1, PARAM_KEEP}, {11, PARAM_KEEP, 1, 1}, {11, 1, -1, PARAM_KEEP}, {11, PARAM_KEEP, -1, 10},
            // A row without the keep value wraps as usual.
            {9, 127, 1, -1},
        };
        for (const Case& k : cases) {
            int8_t* field = k.row == 19 ? &item.m_nScrollSpeedX : (k.row == 11 ? &item.m_nSize : &item.m_nWarpX);
            *field = (int8_t)k.from;
            Step(k.row, k.step);
            EXPECT_EQ(k.expected, *field) << "row " << k.row << " from " << k.from << " step " << k.step;
        }
        Close();
    });
    s.Close();
    s.Run();
}

TEST(EditorParams, AChangedRowResetsTheRowsThatFollowIt) {
    StartInEditor();
    Script s;
    EnterPage(s, 1);
    s.Do([] {
        EditorScene* e = Editor();
        // Block action 0 -> jump: its value row takes the jump's default.
        BlockRecord block{};
        block.m_nActionValue = 55;
        Open(EDITSTATE_BLOCKPAGE, 0, &block, nullptr, nullptr);
        Step(6, 1);
        EXPECT_EQ(BLOCKACT_JUMP, block.m_nAction);
        EXPECT_EQ(7, block.m_nActionValue);

        // Another character's movement pattern 0 -> 1: rows 13..19 by the pattern's table.
        CharacterRecord other = e->GetPenCharacter(5);
        memset(&other.m_nFlight, 9, 7);   // bytes 13..19: flight .. clone count
        other.m_nCloneSpeed = other.m_nCloneRange = 9;
        other.m_nMovePattern = 0;
        Open(EDITSTATE_CHARPAGE, 0, nullptr, &other, nullptr);
        Step(12, 1);
        EXPECT_EQ(1, other.m_nMovePattern);
        const int8_t after[7] = {other.m_nFlight, other.m_nSpeed, other.m_nSubSpeed, other.m_nMoveRange,
                                 other.m_nCloneCount, other.m_nCloneSpeed, other.m_nCloneRange};
        const int8_t want[7] = {0, 1, 0, 0, 0, 1, 0};
        EXPECT_EQ(0, memcmp(want, after, sizeof want));

        // The player's inertia 0 -> 1 makes its top speed a row with the default 4.
        CharacterRecord player = e->GetPenCharacter(1);
        player.m_nInertia = 0;
        player.m_nMaxSpeed = 0;
        Open(EDITSTATE_CHARPAGE, 0, nullptr, &player, nullptr);
        Step(20, 1);
        EXPECT_EQ(4, player.m_nMaxSpeed);

        // An action kind 0 -> shot on another character's slot: every row 0..22 takes the
        // shot's defaults; then shot -> jump.
        ActionEntry& slot = other.m_Actions[0];
        memset(&slot, 99, sizeof slot);
        slot.m_nKind = 0;
        slot.m_nKey = -1;
        Open(EDITSTATE_CHARPAGE, 1, nullptr, &other, nullptr);
        Step(ACTION_KIND_ROW, 1);
        EXPECT_EQ(ACTION_SHOT, slot.m_nKind);
        EXPECT_EQ(20, slot.m_nInterval);
        EXPECT_EQ(1, slot.m_nDuration);
        EXPECT_EQ(-1, slot.m_nTeam);
        EXPECT_EQ(3, slot.m_nSpeed);
        EXPECT_EQ(3, slot.m_nDamage);
        EXPECT_EQ(1, slot.m_nCount);
        EXPECT_EQ(0, slot.m_nMaxSpeed);
        EXPECT_EQ(-1, slot.m_nKey) << "the key is not one of the rows the kind resets";
        Step(ACTION_KIND_ROW, 1);
        EXPECT_EQ(ACTION_JUMP, slot.m_nKind);
        EXPECT_EQ(0, slot.m_nInterval);
        EXPECT_EQ(7, slot.m_nDuration);
        EXPECT_EQ(0, slot.m_nSpeed);

        // The key of another character's slot cannot change and leaves the timing alone; the
        // player's key 0 makes the timing the keyed one (0).
        slot.m_nTiming = 50;
        Step(ACTION_KEY_ROW, 1);
        EXPECT_EQ(-1, slot.m_nKey);
        EXPECT_EQ(50, slot.m_nTiming);
        ActionEntry& keyed = player.m_Actions[2];
        keyed.m_nKind = ACTION_SHOT;
        keyed.m_nKey = -1;
        keyed.m_nTiming = 50;
        Open(EDITSTATE_CHARPAGE, 3, nullptr, &player, nullptr);
        Step(ACTION_KEY_ROW, 1);
        EXPECT_EQ(0, keyed.m_nKey);
        EXPECT_EQ(0, keyed.m_nTiming);

        // An item slot's formation: 0 -> 1 -> 2 gives row 18 the defaults 0 and then 30.
        ItemRecord item{};
        item.m_Actions[0].m_nKind = ACTION_SHOT;
        item.m_Actions[0].m_nFormationParam = 5;
        Open(EDITSTATE_ITEMPAGE, 1, nullptr, nullptr, &item);
        Step(17, 1);
        EXPECT_EQ(0, item.m_Actions[0].m_nFormationParam);
        Step(17, 1);
        EXPECT_EQ(2, item.m_Actions[0].m_nFormation);
        EXPECT_EQ(30, item.m_Actions[0].m_nFormationParam);
        Close();
    });
    s.Close();
    s.Run();
}

TEST(EditorParams, EffectSoundRowPlaysTheEffect) {
    StartInEditor();
    PTest_SetNotes(1);
    Script s;
    EnterPage(s, 2);
    s.Do([] {
        ItemRecord item{};
        Open(EDITSTATE_ITEMPAGE, 0, nullptr, nullptr, &item);
        Step(22, 1);
        EXPECT_EQ(SE_CLEAR, Sounds().back());
        Step(22, 1);
        EXPECT_EQ(SE_GEM, Sounds().back());
        Step(22, -10);
        EXPECT_EQ(0, item.m_nSound);
        EXPECT_EQ(SE_CURSOR, Sounds().back());
        Step(5, 1);
        EXPECT_EQ(SE_DECIDE, Sounds().back());
        Close();
    });
    s.Close();
    s.Run();
}

// The message row opens the message dialog: OK stores the text and the pause flag, cancel
// changes nothing, an empty text leaves the item without a message.
TEST(EditorParams, MessageRowEditsTheTextInItsDialog) {
    StartInEditor();
    Script s;
    EnterPage(s, 2);
    s.Do([] {
        ItemRecord item{};
        Open(EDITSTATE_ITEMPAGE, 0, nullptr, nullptr, &item);
        auto dialog = [](const char* text, int pause, bool ok) {
            PDlg_ScriptDialog(PDLG_SETTEXT, 1005, 0, text);
            PDlg_ScriptDialog(PDLG_SETCHECK, 1006, pause, nullptr);
            PDlg_ScriptDialog(ok ? PDLG_CLICK : PDLG_ESC, 1002, 0, nullptr);
            PDlg_ScriptEndDialog();
        };
        dialog("はい\r\nどうぞ", 1, true);
        Step(ITEM_MESSAGE_ROW, 1);
        ASSERT_NE(nullptr, GetItemMessage(&item));
        EXPECT_STREQ("はい\r\nどうぞ", GetItemMessage(&item));
        EXPECT_EQ((int)strlen("はい\r\nどうぞ") + 1, item.m_nMessageLength);
        EXPECT_EQ(1, item.m_bMessagePause);
        EXPECT_EQ(112, PDlg_Record(PDlg_RecordCount() - 1)->dialogId);

        dialog("ちがう", 0, false);
        Step(ITEM_MESSAGE_ROW, -1);
        EXPECT_STREQ("はい\r\nどうぞ", GetItemMessage(&item));
        EXPECT_EQ(1, item.m_bMessagePause);

        dialog("", 0, true);
        Step(ITEM_MESSAGE_ROW, 1);
        EXPECT_EQ(nullptr, GetItemMessage(&item));
        EXPECT_EQ(0, item.m_nMessageLength);
        EXPECT_EQ(0, item.m_bMessagePause);
        Close();
    });
    s.Close();
    s.Run();
}

}  // namespace
