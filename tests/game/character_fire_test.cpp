// Shots and summons in play: characters aim at the player and summon, the fire sound's
// hearing range, the player's shot defeating a character, a shot that empties the player's HP.
#include "tests/objects/stage_characters.h"
#include "objects/shot_emit.h"
#include "platform/p_test.h"
#include "sound/ds.h"
#include <cmath>
#include <string>

using namespace worldtest;

namespace {
// The effect's notes from the given note on (the log keeps every note of the process).
int CountNotes(int effect, int from = 0) {
    const std::string note = "SE " + std::to_string(effect);
    int n = 0;
    for (int i = from; i < PTest_NoteCount(); ++i) n += note == PTest_NoteAt(i);
    return n;
}

// An automatic action of the character that starts on its first step: one volley of count.
ActionEntry& FireAction(CharacterRecord& r, int kind, int formation, int direction, int count, int speed) {
    ActionEntry& a = Action(r, 0, kind, 20, 20, 1);
    a.m_nSize = 1;
    a.m_nCount = (int8_t)count;
    a.m_nSpeed = (int8_t)speed;
    a.m_nFormation = (int8_t)formation;
    a.m_nDirection = (int8_t)direction;
    a.m_nTeam = -1;
    a.m_nDamage = 1;
    return a;
}
}

TEST(CharacterFire, AnAimedShotFliesAtThePlayersCentre) {
    World w;
    KeepPlayer();
    CharacterRecord& r = Char(9, 7);
    r.m_nFlight = FLIGHT_PASS;
    FireAction(r, ACTION_SHOT, FORMATION_STRAIGHT_A, DIR_FRONT, 1, 4).m_nMoveType = SHOTMOVE_AIMED;
    w.Start();
    w.Steps(1);
    ASSERT_EQ(1u, w.scene->m_lpEnemyShots.size());
    const Shot& s = *w.scene->m_lpEnemyShots.begin();
    EXPECT_EQ(1, s.m_bEnemyShot);
    EXPECT_EQ(2, s.m_nTeam);   // the character's team
    const Player& p = g_Player;
    const double dx = (p.m_dX + 8) - (s.m_dX - s.m_dVX + 8), dy = (p.m_dY + 12) - (s.m_dY - s.m_dVY + 8);
    EXPECT_NEAR(4.0, std::hypot(s.m_dVX, s.m_dVY), 1e-9);
    EXPECT_NEAR(atan2(dy, dx), atan2(s.m_dVY, s.m_dVX), 0.05);
    const double vx = s.m_dVX, vy = s.m_dVY;
    w.Steps(5);
    EXPECT_EQ(vx, w.scene->m_lpEnemyShots.begin()->m_dVX);   // aimed once
    EXPECT_EQ(vy, w.scene->m_lpEnemyShots.begin()->m_dVY);
}

TEST(CharacterFire, ASummonAppearsInFrontFacingItsWayWithTheShotSound) {
    World w;
    KeepPlayer();
    World::Floor(14);
    CharacterRecord& pen = g_PaletteCells[7].m_Character;
    pen = Char(20, 3);
    World::Cell(20, 3).m_Character = CharacterRecord{};
    CharacterRecord& r = Char(10, 13);   // facing left
    FireAction(r, ACTION_SUMMON_CHARACTER, FORMATION_STRAIGHT_A, DIR_BACK, 1, 3).m_nGraphic = 7;
    w.Start();
    PTest_SetNotes(1);
    Enemy& summoner = Nth(0);
    const int right = summoner.m_ScreenRect.m_nRight;
    w.Steps(1);
    ASSERT_EQ(2, (int)g_lpEnemyList->size());
    Enemy& summoned = Nth(1);
    // Behind the summoner, moving away from it: it turns to face its way.
    EXPECT_DOUBLE_EQ(right + w.scene->m_ScrollX.m_dPos + 1 + 8, summoned.m_dX);
    EXPECT_EQ(1, summoned.m_bFacingRight);
    EXPECT_EQ(1, CountNotes(SE_SHOT));
    EXPECT_EQ(2, w.scene->m_TeamCharacters[2].Count());
}

TEST(CharacterFire, OffScreenOnlyAPlayerAheadWithin1280PixelsHearsIt) {
    // The character's picture off the view's right edge; the player near the left edge.
    const struct {
        int column, facingRight, heard;
    } cases[] = {{22, 0, 1}, {22, 1, 0}, {31, 0, 1}, {31, 1, 0}};
    for (const auto& c : cases) {
        World w(1, 64);
        KeepPlayer();
        CharacterRecord& r = Char(c.column, 5);
        r.m_bFlip = (int8_t)c.facingRight;
        w.Start();
        Enemy& e = Nth(0);
        e.UpdateScreenRect();
        e.m_bOnScreen = e.IsOnScreen();
        ASSERT_EQ(0, e.m_bOnScreen);
        PTest_SetNotes(1);
        const int from = PTest_NoteCount();
        e.PlayFireSound(&g_Player, 2, 1);
        EXPECT_EQ(c.heard, CountNotes(SE_FIRE, from)) << c.column << " " << c.facingRight;
        e.PlayFireSound(&g_Player, 2, 2);   // no such mode
        e.PlayFireSound(&g_Player, 27, 0);  // no such graphic
        EXPECT_EQ(c.heard, PTest_NoteCount() - from) << c.column;
    }
    World w(1, 64);
    KeepPlayer();
    Char(60, 5);   // 1800 pixels off: too far
    w.Start();
    Nth(0).UpdateScreenRect();
    PTest_SetNotes(1);
    const int from = PTest_NoteCount();
    Nth(0).PlayFireSound(&g_Player, 2, 1);
    EXPECT_EQ(from, PTest_NoteCount());
}

TEST(CharacterFire, ThePlayersShotDefeatsACharacterWhichRunsItsItem) {
    World w;
    World::Floor(14);
    PlayerShot(6).m_nDamage = 5;
    Char(6, 13);
    PointsItem(World::Cell(6, 13).m_Item, 5, 3);
    w.Start();
    PTest_SetNotes(1);
    w.Steps(1);
    w.Steps(1, Button(1));
    for (int i = 0; i < 40 && !g_Player.m_lpShotList->empty(); ++i) w.Steps(1);
    EXPECT_TRUE(g_Player.m_lpShotList->empty());
    Enemy& e = Nth(0);
    EXPECT_EQ(1, e.m_bDead);
    EXPECT_EQ(0, e.m_nHp);
    EXPECT_EQ(1, CountNotes(SE_DEATH));
    EXPECT_EQ(0, CountNotes(SE_DAMAGE));
    EXPECT_EQ(3, w.scene->m_nCollected);
}

TEST(CharacterFire, AShotThatEmptiesThePlayersHpEndsTheInteractionAtOnce) {
    World w;
    KeepPlayer();
    CharacterRecord& r = Char(10, 5);
    r.m_nFlight = FLIGHT_PASS;
    CharacterRecord& friendRecord = Char(11, 5);
    friendRecord.m_nTeam = 1;
    friendRecord.m_nFlight = FLIGHT_PASS;
    w.Start();
    Enemy& shooter = Nth(0);
    Enemy& ally = Nth(1);
    ally.m_bOnScreen = 1;
    g_Player.m_bOnScreen = 1;
    g_Player.m_nHp = 2;
    ShotDefinition d{};
    d.m_nSize = 1;
    d.m_nTeam = -1;
    d.m_nDamage = 2;
    for (const GameObject* target : {static_cast<GameObject*>(&g_Player), static_cast<GameObject*>(&ally)}) {
        Shot s;
        s.Init(w.scene->m_nShotSerial++, &shooter, ACTION_SHOT, &d, target->m_dX, target->m_dY + 4, 0, 0);
        Player::PushShot(&w.scene->m_lpEnemyShots, s)->m_bOnScreen = 1;
    }
    EXPECT_EQ(EVENT_DEATH, w.scene->InteractTeams());
    EXPECT_EQ(0, g_Player.m_nHp);
    EXPECT_EQ(3, ally.m_nHp);   // the later pair is not reached
}
