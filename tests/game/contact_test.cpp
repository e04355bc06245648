// Characters of different teams hurt each other on contact; defeated characters run the event
// of the item they carry; cell characters with clones; summoned characters.
#include "tests/objects/stage_characters.h"

using namespace worldtest;

// With 2 steps a frame, a wait of 30 frames is 60 steps, so hits of 3 take the player from 10 HP
// to 7, 4 and 1 at steps 1, 61 and 121.
TEST(Contact, DamageComesOnceEveryThirtyFramesWithTheGauge) {
    World w(2);
    World::Floor(14);
    World::PlayerRecord().m_nDamage = 1;
    CharacterRecord& r = Char(2, 13);
    r.m_nDamage = 3;
    r.m_nHP = 20;
    w.Start();
    Player& p = g_Player;
    Enemy& e = Nth(0);
    // hits as the pair keeps touching: step -> player HP, character HP
    std::vector<std::pair<int, int>> hits;
    int hp = p.m_nHp;
    // 130 steps run past the third hit but stop short of a fourth at step 181, which the last 1 HP
    // would not survive.
    for (int step = 1; step <= 130; ++step) {
        // hold both together
        e.m_dX = p.m_dX;
        e.AfterMoveX();
        // Knock-back left over from a hit would carry the two apart; clearing it keeps the contact
        // unbroken, so that only the wait between hits spaces the damage.
        e.m_dKnockVX = e.m_dKnockVY = 0;
        p.m_dKnockVX = p.m_dKnockVY = 0;
        w.Steps(1);
        if (p.m_nHp != hp) hits.push_back({step, p.m_nHp});
        hp = p.m_nHp;
        if (step == 1) {
            // Both sides are hurt in the same step: the character loses the player's 1 (20 to 19)
            // while the player loses 3.
            EXPECT_EQ(19, e.m_nHp);
            EXPECT_EQ(120, p.m_nHpBarTime);
            // The gauge is 50 long for the full 10 HP: 7 HP gives 35, and the loss of 3 a change
            // of -15.
            EXPECT_EQ(7 * 50 / 10, p.m_nHpBarLength);
            EXPECT_EQ(-3 * 50 / 10.0, p.m_dHpBarChange);
        }
    }
    // 30 frames of 2 steps between hits
    const std::vector<std::pair<int, int>> expected = {{1, 7}, {61, 4}, {121, 1}};
    EXPECT_EQ(expected, hits);
}

TEST(Contact, SameTeamsAndBlocksNeverHurt) {
    World w;
    World::Floor(14);
    CharacterRecord& friendly = Char(2, 13, MOVE_HORIZONTAL, 1);
    friendly.m_nTeam = 1;
    // A single wrong hit would show at once, as 5 HP instead of 10.
    friendly.m_nDamage = 5;
    w.Start();
    w.Steps(30);
    EXPECT_EQ(10, g_Player.m_nHp);
    EXPECT_EQ(3, Nth(0).m_nHp);
}

TEST(Contact, KnockBackPushesAwayFromTheOther) {
    World w;
    World::Floor(14);
    CharacterRecord& r = Char(2, 13, MOVE_HORIZONTAL, 2);
    r.m_nImpact = 4;
    r.m_nHP = 50;
    w.Start();
    Player& p = g_Player;
    // Stops at the first step with a knock-back, to read its sign while fresh; if the two never
    // meet, the speed stays 0 and the check below fails.
    for (int i = 0; i < 30 && p.m_dKnockVX == 0; ++i) w.Steps(1);
    EXPECT_LT(p.m_dKnockVX, 0);   // the character walks left into the player
    EXPECT_EQ(1, p.m_bKnockBack);
}

TEST(Contact, PlayerAtZeroHpDies) {
    World w;
    World::Floor(14);
    // Damage 5 against 2 HP overshoots zero, so death must not depend on landing on exactly 0.
    World::PlayerRecord().m_nHP = 2;
    Char(2, 13, MOVE_HORIZONTAL, 2).m_nDamage = 5;
    w.Start();
    for (int i = 0; i < 30 && !g_Player.m_bDead; ++i) w.Steps(1);
    EXPECT_EQ(1, g_Player.m_bDead);
}

TEST(Defeat, TheCarriedItemRunsAndTheCharacterVanishes) {
    World w;
    World::Floor(14);
    // Equal to the character's 2 HP, so one contact defeats it.
    World::PlayerRecord().m_nDamage = 2;
    StageCell& cell = World::Cell(2, 13);
    Char(2, 13, MOVE_HORIZONTAL, 1).m_nHP = 2;
    PointsItem(cell.m_Item, 5, 3);
    w.Start();
    EXPECT_EQ(0, (int)g_Items.size());   // carried, not on the map
    // A carried item counts towards the stage's total from the start; the defeat then adds the
    // same 3 to the collected count.
    EXPECT_EQ(3, w.scene->m_nCollectTotal);
    Enemy& e = Nth(0);
    for (int i = 0; i < 40 && !e.m_bDead; ++i) w.Steps(1);
    ASSERT_EQ(1, e.m_bDead);
    EXPECT_EQ(3, w.scene->m_nCollected);
    // The dead character stays until its vanish animation has been drawn.
    EXPECT_EQ(1, (int)g_lpEnemyList->size());
    w.PlayFrames(12);
    EXPECT_EQ(0, (int)g_lpEnemyList->size());
    // The per-team list is kept beside the main one and has to let the character go too.
    EXPECT_EQ(0, w.scene->m_TeamCharacters[2].Count());
}

// Clone k gets the cell's speed + 4k and range + 5k: speeds 3, 7, 11 up to the stage's limit,
// ranges 2, 7 and 12, the last cut to 10.
TEST(Clones, ACellMakesItsClonesWithSteppedSpeedAndRange) {
    World w;
    KeepPlayer();
    CharacterRecord& r = Char(10, 5, MOVE_HORIZONTAL, 3, 2);
    r.m_nCloneCount = 2;
    r.m_nCloneSpeed = 4;
    r.m_nCloneRange = 5;
    CharacterRecord& walls = Char(14, 5, MOVE_HPATROL_A, 1, -1);
    walls.m_nCloneCount = 1;
    walls.m_nCloneRange = 3;
    w.Start();
    ASSERT_EQ(5, (int)g_lpEnemyList->size());
    const int limit = (int)g_StageHeader.m_dblSpeedLimit;
    // serial, speed, range: the range stays in 0..10, and -1 (turn at walls) stays -1
    const int expected[5][3] = {{1, 3, 2}, {2, std::min(7, limit), 7}, {3, std::min(11, limit), 10}, {4, 1, -1}, {5, 1, -1}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(expected[i][0], Nth(i).m_nSerial) << i;
        EXPECT_EQ(expected[i][1], Nth(i).m_Record.m_nSpeed) << i;
        EXPECT_EQ(expected[i][2], Nth(i).m_Record.m_nMoveRange) << i;
        EXPECT_EQ(Nth(i < 3 ? 0 : 3).m_dX, Nth(i).m_dX) << i;   // all on their cell
    }
    // Serials count from 1, so after five characters the next free one is 6.
    EXPECT_EQ(6, w.scene->m_nCharacterSerial);
}

TEST(Summons, ASummonIntoABlockIsRemovedAndUsesNoSerial) {
    World w;
    KeepPlayer();
    World::Block(12, 5);
    CharacterRecord& pen = g_PaletteCells[7].m_Character;
    // Char fills a stage cell; the record is copied to the pen and the cell cleared, or the stage
    // would start with this character already in the list.
    pen = Char(20, 3);
    World::Cell(20, 3).m_Character = CharacterRecord{};
    pen.m_nCloneCount = 1;
    pen.m_nCloneSpeed = 2;
    w.Start();
    GameScene& s = *w.scene;
    const int serial = s.m_nCharacterSerial;
    s.SpawnCharacter(g_lpEnemyList, w.X(12) - 8, w.Y(5) - 2, 7, 0, DIR_FRONT, 0, &s.m_nCharacterSerial);
    EXPECT_EQ(0, (int)g_lpEnemyList->size());
    EXPECT_EQ(serial, s.m_nCharacterSerial);
    // The same pen in free space gives the character and its one clone: two serials, with speeds 2
    // apart.
    s.SpawnCharacter(g_lpEnemyList, w.X(16) - 8, w.Y(5) - 2, 7, 1, DIR_FRONT, 0, &s.m_nCharacterSerial);
    ASSERT_EQ(2, (int)g_lpEnemyList->size());
    EXPECT_EQ(serial + 2, s.m_nCharacterSerial);
    EXPECT_EQ(1, Nth(0).m_bFacingRight);
    EXPECT_EQ(2, Nth(1).m_Record.m_nSpeed - Nth(0).m_Record.m_nSpeed);
    EXPECT_EQ(2, s.m_TeamCharacters[2].Count());
    // At a frame rate this low the same call adds nothing, and the list stays at 2.
    s.m_nFps = 5;
    s.SpawnCharacter(g_lpEnemyList, w.X(16) - 8, w.Y(5) - 2, 7, 1, DIR_FRONT, 0, &s.m_nCharacterSerial);
    EXPECT_EQ(2, (int)g_lpEnemyList->size());
}
