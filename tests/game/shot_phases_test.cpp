// Shots in the game scene: the shot passes of the logic step, shots hitting characters of other
// teams with their hit lists, and shots cancelling shots.
#include "tests/objects/stage_characters.h"
#include "objects/shot_emit.h"
#include "platform/p_test.h"
#include "sound/ds.h"
#include <string>
#include <vector>

using namespace worldtest;

namespace {
int CountNotes(int effect) {
    const std::string note = "SE " + std::to_string(effect);
    int n = 0;
    for (int i = 0; i < PTest_NoteCount(); ++i) n += note == PTest_NoteAt(i);
    return n;
}

// A stage character made by hand, registered in the character list and its team list: a
// 16 x 30 box whose damage box is the whole box.
Enemy* AddCharacter(World& w, double x, double y, int team, int hp, int block = 0) {
    Enemy e;
    e.m_nOwnerKind = OBJKIND_CHARACTER;
    e.m_nTeam = team;
    e.m_nSerial = w.scene->m_nCharacterSerial++;
    e.m_Record.m_nKind = CHARKIND_OTHER;
    e.m_Record.m_nTeam = (int8_t)team;
    e.m_Record.m_nHP = (uint8_t)hp;
    e.m_Record.m_nBlockMode = (int8_t)block;
    e.m_nHp = hp;
    e.m_nBoxWidth = e.m_nBaseBoxWidth = 16;
    e.m_nBoxHeight = e.m_nBaseBoxHeight = 30;
    e.m_dX = x;
    e.m_dY = y;
    e.m_dRight = x + 15;
    e.m_dBottom = y + 29;
    e.m_DamageBox = RectD(x, y, x + 15, y + 29);
    e.m_bOnScreen = 1;
    e.m_bFlying = 1;
    Enemy* stored = g_lpEnemyList->PushBack(e);
    stored->CreateHitHistory();
    w.scene->m_TeamCharacters[(size_t)team].Add(stored);
    return stored;
}

struct ShotSpec {
    int team = 2;
    int damage = 3, impact = 0, penetration = 0, pierceCharacters = 0, sword = 0;
};

// A shot fired by the shooter at (x, y), standing, on screen, in its owner's list.
Shot* AddShot(World& w, Character* shooter, double x, double y, const ShotSpec& spec) {
    ShotDefinition d{};
    d.m_nSize = 1;
    d.m_nTeam = (int8_t)spec.team;
    d.m_nDamage = (uint8_t)spec.damage;
    d.m_nImpact = (int8_t)spec.impact;
    d.m_nPenetration = (int8_t)spec.penetration;
    d.m_nPierceCharacters = (int8_t)spec.pierceCharacters;
    Shot s;
    s.Init(w.scene->m_nShotSerial++, shooter, spec.sword ? ACTION_SWORD : ACTION_SHOT, &d, x, y, 0, 0);
    Shot* stored = Player::PushShot(w.scene->ShotOwnerList(&s), s);
    stored->m_bOnScreen = 1;
    return stored;
}

}

TEST(ShotPass, ANonPiercingShotStopsAtAWallAndAPiercingOnePasses) {
    for (int pierce = 0; pierce < 2; ++pierce) {
        World w;
        w.Floor(14);
        for (int row = 0; row < 14; ++row) w.Block(8, row);
        PlayerShot(8).m_nPenetration = (int8_t)pierce;
        w.Start();
        w.Steps(1);
        w.Steps(1, Button(1));
        ShotList& shots = *w.P().m_lpShotList;
        ASSERT_EQ(1u, shots.size());
        const double wallLeft = w.X(8), wallRight = w.X(8) + 31;
        double furthest = 0;
        int steps = 0;
        while (!shots.empty() && steps < 200) {
            furthest = shots.begin()->m_dX;
            w.Steps(1);
            ++steps;
        }
        if (pierce) {
            EXPECT_GT(furthest, wallRight) << "through the wall, gone at the view's edge";
        } else {
            EXPECT_LT(furthest, wallLeft);
            EXPECT_GE(furthest + 15 + 8, wallLeft);   // removed in the step it reached the wall
        }
        EXPECT_EQ(0, w.scene->m_TeamShots[1].Count());
    }
}

TEST(ShotPass, WhileThePlayerIsDeadOnlyTheCharactersShotsFly) {
    World w;
    w.Floor(14);
    w.Start();
    Enemy* shooter = AddCharacter(w, w.X(20), w.Y(5), 2, 5);
    Shot* theirs = AddShot(w, shooter, w.X(10), w.Y(5), {});
    theirs->m_dVX = -2;
    Shot* ours = AddShot(w, &w.P(), w.X(12), w.Y(5), {1});
    ours->m_dVX = 2;
    w.P().m_bDead = 1;
    w.Steps(3);
    EXPECT_DOUBLE_EQ(w.X(10) - 6, theirs->m_dX);
    EXPECT_DOUBLE_EQ(w.X(12), ours->m_dX);
}

TEST(TeamShots, ShotsHitCharactersOfOtherTeams) {
    // One shot over the characters (x offsets from the shot; team 2 unless said), one
    // interaction, then a second one: the HPs after each and whether the shot is left.
    struct Target {
        int dx = 0, team = 2, hp = 10, block = 0, dead = 0, offScreen = 0;
    };
    const struct {
        const char* what;
        ShotSpec shot;
        std::vector<Target> targets;
        std::vector<int> hpFirst, hpSecond;
        int stays;
    } cases[] = {
        {"a shot hits once and goes", {1}, {{}}, {7}, {7}, 0},
        {"never its own team", {2}, {{}}, {10}, {10}, 1},
        {"it hits every overlapped character of the team, then goes", {1}, {{0}, {8}}, {7, 7}, {7, 7}, 0},
        {"the dead and those off screen are not hit", {1}, {{0, 2, 10, 0, 1}, {0, 2, 10, 0, 0, 1}}, {10, 10}, {10, 10}, 1},
        {"through characters: each once", {1, 3, 0, 0, 1}, {{0}, {8}}, {7, 7}, {7, 7}, 1},
        {"through characters but not blocks: a block stops it", {1, 3, 0, 0, 1}, {{0, 2, 10, 1}}, {7}, {7}, 0},
        {"through blocks: an invulnerable block is not touched", {1, 3, 0, 1}, {{0, 2, 255, 1}}, {255}, {255}, 1},
        {"an invulnerable block stops a plain shot", {1}, {{0, 2, 255, 1}}, {255}, {255}, 0},
        {"the sword hits each once a swing and stays", {1, 3, 0, 0, 0, 1}, {{0}, {8}}, {7, 7}, {7, 7}, 1},
        {"a shot of a character hits the player's team", {2}, {{0, 1}}, {7}, {7}, 0},
    };
    for (const auto& c : cases) {
        World w;
        w.Start();
        const double x = w.X(10), y = w.Y(5);
        std::vector<Enemy*> targets;
        for (const Target& t : c.targets) {
            Enemy* e = AddCharacter(w, x + t.dx, y, t.team, t.hp, t.block);
            e->m_bDead = t.dead;
            e->m_bOnScreen = !t.offScreen;
            targets.push_back(e);
        }
        Enemy* shooter = AddCharacter(w, w.X(20), w.Y(2), 7, 10);
        Shot* s = AddShot(w, c.shot.team == 1 ? (Character*)&w.P() : shooter, x, y, c.shot);
        const int serial = s->m_nSerial;
        ShotList* owner = w.scene->ShotOwnerList(s);
        EXPECT_EQ(EVENT_NONE, w.scene->InteractTeams()) << c.what;
        for (size_t i = 0; i < targets.size(); ++i) EXPECT_EQ(c.hpFirst[i], targets[i]->m_nHp) << c.what << " #" << i;
        EXPECT_EQ(EVENT_NONE, w.scene->InteractTeams()) << c.what;
        for (size_t i = 0; i < targets.size(); ++i) EXPECT_EQ(c.hpSecond[i], targets[i]->m_nHp) << c.what << " #" << i;
        EXPECT_EQ(c.stays, owner->FindSerial(serial) != nullptr) << c.what;
        EXPECT_EQ(c.stays, w.scene->m_TeamShots[(size_t)c.shot.team].Count()) << c.what;
    }
}

TEST(TeamShots, AHitHurtsWithSoundAndKnocksBackUnlessInvulnerable) {
    World w;
    w.Start();
    PTest_SetNotes(1);
    const double x = w.X(10), y = w.Y(5);
    Enemy* soft = AddCharacter(w, x, y, 2, 10);
    Enemy* wall = AddCharacter(w, x + 100, y, 2, 255, 1);
    ShotSpec spec{1, 0, 2};   // no damage, an impact
    Shot* a = AddShot(w, &w.P(), x, y, spec);
    a->m_dVX = 3;
    AddShot(w, &w.P(), x + 100, y, spec);
    w.scene->InteractTeams();
    EXPECT_EQ(10, soft->m_nHp);
    EXPECT_EQ(1, soft->m_bKnockBack);
    EXPECT_GT(soft->m_dKnockVX, 0);
    EXPECT_EQ(0, wall->m_bKnockBack);
    EXPECT_EQ(1, CountNotes(SE_DAMAGE));   // an impact alone sounds; an invulnerable block is silent
    ShotSpec harmless{1, 0, 0};
    AddShot(w, &w.P(), x, y, harmless);
    w.scene->InteractTeams();
    EXPECT_EQ(1, CountNotes(SE_DAMAGE));
}

TEST(TeamShots, ShotsThatCancelShots) {
    // Two overlapping shots of teams 1 and 2 (or 1 and 1); which are left afterwards.
    const struct {
        int firstCancels, secondCancels, secondTeam;
        int firstStays, secondStays;
    } cases[] = {
        {0, 0, 2, 1, 1},   // neither reacts: they pass each other
        {1, 0, 2, 0, 1},   // the reacting one is used up
        {0, 1, 2, 1, 0},
        {1, 1, 2, 0, 0},
        {1, 1, 1, 1, 1},   // one team: no reaction
    };
    for (const auto& c : cases) {
        World w;
        w.Start();
        const double x = w.X(10), y = w.Y(5);
        Shot* first = AddShot(w, &w.P(), x, y, {1, 3, 0, c.firstCancels ? 2 : 0});
        Shot* second = AddShot(w, &w.P(), x + 15, y + 15, {c.secondTeam, 3, 0, c.secondCancels ? 3 : 0});
        const int a = first->m_nSerial, b = second->m_nSerial;
        w.scene->InteractTeams();
        EXPECT_EQ(c.firstStays, w.P().m_lpShotList->FindSerial(a) != nullptr) << c.firstCancels << c.secondCancels;
        EXPECT_EQ(c.secondStays, w.P().m_lpShotList->FindSerial(b) != nullptr) << c.firstCancels << c.secondCancels;
    }
    // A reacting shot used up by one shot still cancels the others it touches in that step.
    World w;
    w.Start();
    const double x = w.X(10), y = w.Y(5);
    AddShot(w, &w.P(), x, y, {1, 3, 0, 2});
    Enemy* shooter = AddCharacter(w, w.X(20), w.Y(2), 2, 10);
    AddShot(w, shooter, x + 8, y, {2, 3, 0, 2});
    AddShot(w, shooter, x - 8, y, {2, 3, 0, 2});
    AddShot(w, shooter, x + 40, y, {2, 3, 0, 2});   // apart
    w.scene->InteractTeams();
    EXPECT_TRUE(w.P().m_lpShotList->empty());
    EXPECT_EQ(1u, w.scene->m_lpEnemyShots.size());
    EXPECT_EQ(1, w.scene->m_TeamShots[2].Count());
}

TEST(TeamShots, AShotThatDropsAnItemRunsItsEventOnEveryHit) {
    World w;
    w.Start();
    ItemRecord& pen = CheckedCellAt(g_PaletteCells, 5).m_Item;
    memset(&pen, 0, sizeof pen);
    PointsItem(pen, 3, 2);
    const double x = w.X(10), y = w.Y(5);
    AddCharacter(w, x, y, 2, 10);
    AddCharacter(w, x + 8, y, 2, 10);
    ShotSpec spec{1, 1, 0, 0, 1};   // through characters: both hit
    AddShot(w, &w.P(), x, y, spec)->m_Def.m_nDropItem = 5;
    EXPECT_EQ(EVENT_NONE, w.scene->InteractTeams());
    EXPECT_EQ(4, w.scene->m_nCollected);
    pen.m_nStageClear = 0;   // a stage change ends the interaction at once
    AddShot(w, &w.P(), x, y, spec)->m_Def.m_nDropItem = 5;
    EXPECT_EQ(EVENT_NEXTSTAGE, w.scene->InteractTeams());
    EXPECT_EQ(6, w.scene->m_nCollected);
}
