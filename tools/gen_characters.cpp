// The four character sheets: 13 characters each, drawn facing left (the program mirrors the
// sheets for the other facing). Frames 0/1 walk or hover, 2/3 attack.
#include "tools/pictures.h"

#include <cmath>

namespace {

// Order matters here: IsBlockLike tests a range of these values, so the kinds from K_LIFT to K_SAW
// must stay contiguous, and a new solid object belongs between those two. A kind also needs a case
// in DrawBody or DrawBlockBody; without one it falls through both switches and its cell stays
// blank, as K_NONE does.
enum Kind {
    K_NONE, K_HERO, K_SLIME, K_BIRD, K_BAT, K_KNIGHT, K_SKELETON, K_GHOST, K_FROG, K_MUSHROOM,
    K_SPIDER, K_FISH, K_BEE, K_SNAIL, K_GOLEM, K_WIZARD, K_EYE, K_FLAME, K_ROBOT, K_CANNON,
    K_DRAGON, K_PLANT, K_LIFT, K_SCISSOR_LIFT, K_STONE, K_SPIKED, K_ICEBLOCK, K_CLOUD, K_CRATE,
    K_SAW, K_CAT, K_VILLAGER, K_FAIRY, K_PENGUIN, K_MOLE, K_ZOMBIE, K_MUMMY, K_CRAB, K_HEDGEHOG,
    K_OWL, K_DEMON, K_ANGEL, K_KING_SLIME
};

// The meaning of ramp2 depends on the kind, because DrawBody passes it to each drawing function as
// a different part: beak for a bird, belly for a frog, shell for a snail, trim for a lift. The
// slimes hold 0 there because DrawSlime takes no second ramp.
struct CharDef {
    int kind;
    int ramp;    // main colour
    int ramp2;   // second colour
};

// The position in this table is the graphic number, and it also fixes the place on the sheets:
// sheet = g / 13, row = g % 13. K_PLANT is entry 25, so it lands on sheet index 1, row 12.
// Inserting or removing an entry therefore moves every later character; replacing one in place
// moves none.
const CharDef kChars[GRAPHIC_COUNT] = {
    {K_NONE, 0, 0},
    {K_HERO, R_BLUE, R_RED},
    {K_SLIME, R_GREEN, 0},
    {K_SLIME, R_SKY, 0},
    {K_SLIME, R_RED, 0},
    {K_BIRD, R_RED, R_GOLD},
    {K_BIRD, R_BLUE, R_GOLD},
    {K_BAT, R_PURPLE, R_PINK},
    {K_KNIGHT, R_COOL, R_RED},
    {K_KNIGHT, R_GOLD, R_BLUE},
    {K_SKELETON, R_LIGHT, R_STONE},
    {K_GHOST, R_ICE, R_PURPLE},
    {K_FROG, R_GREEN, R_GOLD},
    // sheet 2
    {K_MUSHROOM, R_RED, R_CREAM},
    {K_SPIDER, R_NIGHT, R_RED},
    {K_FISH, R_ORANGE, R_LIGHT},
    {K_BEE, R_GOLD, R_GREY},
    {K_SNAIL, R_PINK, R_SAND},
    {K_GOLEM, R_STONE, R_GREEN},
    {K_WIZARD, R_PURPLE, R_GOLD},
    {K_EYE, R_LIGHT, R_RED},
    {K_FLAME, R_ORANGE, R_GOLD},
    {K_ROBOT, R_COOL, R_SKY},
    {K_CANNON, R_GREY, R_BROWN},
    {K_DRAGON, R_FOREST, R_GOLD},
    {K_PLANT, R_GREEN, R_RED},
    // sheet 3
    {K_LIFT, R_BROWN, R_GOLD},
    {K_SCISSOR_LIFT, R_COOL, R_GOLD},
    {K_STONE, R_STONE, R_GREY},
    {K_SPIKED, R_GREY, R_COOL},
    {K_ICEBLOCK, R_ICE, R_SKY},
    {K_CLOUD, R_LIGHT, R_SKY},
    {K_CRATE, R_BROWN, R_SAND},
    {K_SAW, R_COOL, R_RED},
    {K_CAT, R_ORANGE, R_CREAM},
    {K_VILLAGER, R_GREEN, R_BROWN},
    {K_FAIRY, R_PINK, R_GLOW},
    {K_PENGUIN, R_NAVY, R_LIGHT},
    {K_MOLE, R_BROWN, R_PINK},
    // sheet 4
    {K_SLIME, R_PURPLE, 0},
    {K_KNIGHT, R_NIGHT, R_PURPLE},
    {K_BIRD, R_ORANGE, R_LAVA},
    {K_BAT, R_ICE, R_SKY},
    {K_ZOMBIE, R_OLIVE, R_BROWN},
    {K_MUMMY, R_SAND, R_RED},
    {K_CRAB, R_RED, R_CREAM},
    {K_HEDGEHOG, R_BROWN, R_SAND},
    {K_OWL, R_BROWN, R_GOLD},
    {K_GOLEM, R_BRICK, R_ORANGE},
    {K_DEMON, R_CRIMSON, R_GOLD},
    {K_ANGEL, R_LIGHT, R_GOLD},
    {K_KING_SLIME, R_GREEN, R_GOLD},
};

// Kinds in this range already look solid, so DrawBlockMode draws them as they are instead of
// setting them into a stone panel.
bool IsBlockLike(int kind) { return kind >= K_LIFT && kind <= K_SAW; }

// A standing humanoid facing left with the feet on row 31.
struct Person {
    // Ramps, not final colours; DrawPerson picks the shades. hair doubles as the ramp of the
    // headgear: the helmet, pointed hat and cap are drawn from it, so the knight sets it to his
    // armour ramp. For the wraps (6) the strips come from skin instead.
    int skin = R_SKIN, hair = R_BROWN, body = R_BLUE, legs = R_BROWN, trim = R_GOLD;
    int headgear = 0;   // 0 hair, 1 helmet, 2 pointed hat, 3 hood, 4 horns, 5 halo, 6 wraps, 7 cap
    // Replaces the shaded torso with ribs and a spine and takes the arms and the front leg from
    // R_LIGHT. The back leg still uses legs and the head still uses skin, so a bony figure must
    // set those ramps too, as K_SKELETON does.
    bool bony = false;
};

// Shared body for the humanoid kinds. The low bit of frame picks the stride and frame >= 2 the
// attack pose, so frames 2 and 3 also differ in their legs. Callers add weapons, capes or robes
// before or after this call, depending on whether the extra should lie behind or in front of the
// figure.
void DrawPerson(Canvas& c, const Person& p, int frame, int ox, int oy) {
    int step = frame & 1, attack = frame >= 2;
    // legs
    int lf = step ? -2 : 1, lb = step ? 2 : -1;
    // With step 0 the legs cover columns 14-16 and 16-18, nearly closed; with step 1 they cover
    // 11-13 and 19-21, a full stride. The shoes use the same offsets, so lf and lb must be applied
    // to both.
    int legC = p.bony ? Pal(R_LIGHT, 5) : Pal(p.legs, 3);
    c.Fill(ox + 13 + lf, oy + 25, 3, 6, legC);
    c.Fill(ox + 17 + lb, oy + 25, 3, 6, Pal(p.legs, p.bony ? 4 : 2));
    c.Fill(ox + 12 + lf, oy + 30, 4, 2, Pal(R_BROWN, 1));
    c.Fill(ox + 16 + lb, oy + 30, 4, 2, Pal(R_BROWN, 1));
    // body
    if (p.bony) {
        // Four ribs on rows 17, 19, 21 and 23, with empty rows between them; the spine goes on
        // afterwards so that it crosses them unbroken.
        for (int i = 0; i < 4; i++) c.Fill(ox + 12, oy + 17 + 2 * i, 8, 1, Pal(R_LIGHT, 6));
        c.Fill(ox + 15, oy + 16, 2, 10, Pal(R_LIGHT, 5));
    } else {
        ShadedBox(c, ox + 11, oy + 16, 10, 10, p.body, 2, 6);
        c.Fill(ox + 11, oy + 23, 10, 1, Pal(p.trim, 5));
    }
    // back arm and front arm (forward when attacking)
    int armC = p.bony ? Pal(R_LIGHT, 6) : Pal(p.body, 4);
    c.Fill(ox + 19, oy + 17, 3, 7, p.bony ? Pal(R_LIGHT, 4) : Pal(p.body, 3));
    if (attack) {
        // The reaching arm ends with the hand at columns 4 and 5, rows 18 to 20. The sword calls
        // in DrawBody (ox + 5, oy + 18) and the glowing discs around (ox + 3, oy + 19) are placed
        // to meet that hand, so moving it means moving them as well.
        c.Fill(ox + 5, oy + 18, 7, 3, armC);
        c.Fill(ox + 4, oy + 18, 2, 3, Pal(p.skin, p.bony ? 6 : 5));
    } else {
        c.Fill(ox + 10, oy + 17 + step, 3, 7, armC);
        c.Fill(ox + 10, oy + 23 + step, 3, 2, Pal(p.skin, p.bony ? 6 : 5));
    }
    // head
    int headY = oy + 10 + (step && !attack ? 1 : 0);
    // headY drops by one row on the walking step only, and holds still during an attack.
    // Everything on the head is placed relative to headY, so it follows the bob; anything a caller
    // adds with a plain oy offset does not.
    ShadedDisc(c, ox + 16, headY, 6, 6, p.skin, 3, 7);
    Eye(c, ox + 12, headY - 1);
    if (!p.bony) c.Set(ox + 11, headY + 2, Pal(p.skin, 2));
    switch (p.headgear) {
    case 0:
        ShadedDisc(c, ox + 17, headY - 3, 6, 4, p.hair, 2, 5);
        c.Fill(ox + 20, headY - 3, 3, 6, Pal(p.hair, 3));
        break;
    case 1:
        ShadedDisc(c, ox + 16, headY - 2, 7, 5, p.hair, 3, 7);
        c.Fill(ox + 9, headY, 6, 1, Pal(p.hair, 2));
        c.Fill(ox + 17, headY - 9, 2, 4, Pal(p.trim, 5));
        break;
    case 2:
        // The cone narrows by one pixel per row going up, from 9 wide at i = 0 to 1 wide at i = 8.
        // The left edge moves by i / 2, which keeps the point roughly centred, and the alternating
        // shade gives it bands. The brim follows so that it covers the base.
        for (int i = 0; i < 9; i++) c.Fill(ox + 12 + i / 2, headY - 4 - i, 9 - i, 1, Pal(p.hair, 3 + (i & 1)));
        c.Fill(ox + 9, headY - 4, 15, 2, Pal(p.hair, 2));
        c.Set(ox + 16, headY - 11, Pal(p.trim, 6));
        break;
    case 3:
        ShadedDisc(c, ox + 17, headY - 1, 7, 7, p.hair, 1, 4);
        ShadedDisc(c, ox + 15, headY + 1, 4, 4, p.skin, 1, 3);
        Eye(c, ox + 13, headY);
        break;
    case 4:
        ShadedDisc(c, ox + 17, headY - 3, 6, 3, p.hair, 1, 3);
        c.Line(ox + 12, headY - 5, ox + 10, headY - 10, Pal(p.trim, 6));
        c.Line(ox + 20, headY - 5, ox + 22, headY - 10, Pal(p.trim, 6));
        break;
    case 5:
        c.Frame(ox + 12, headY - 10, 9, 3, Pal(R_GOLD, 7));
        ShadedDisc(c, ox + 17, headY - 3, 6, 4, p.hair, 4, 7);
        break;
    case 6:
        for (int i = -5; i < 6; i += 3) c.Fill(ox + 10, headY + i, 12, 1, Pal(p.skin, 2));
        // The strips run across the whole face, so the eye is drawn a second time on top of them.
        Eye(c, ox + 12, headY - 1);
        break;
    case 7:
        ShadedDisc(c, ox + 17, headY - 3, 6, 4, p.hair, 3, 6);
        c.Fill(ox + 8, headY - 3, 6, 2, Pal(p.hair, 3));
        c.Fill(ox + 16, headY - 6, 2, 2, Pal(R_LIGHT, 7));
        break;
    }
}

// (x, y) is the grip: the blade runs left from x - 8 to x and the guard sits at x + 1. With the
// usual x of 5 the blade spans columns -3 to 5, so its tip lies outside the 32-pixel cell and the
// call depends on Canvas coping with such coordinates.
void DrawSword(Canvas& c, int x, int y) {
    c.Fill(x - 8, y, 9, 2, Pal(R_COOL, 7));
    c.Fill(x - 8, y + 1, 9, 1, Pal(R_COOL, 4));
    c.Fill(x + 1, y - 1, 2, 4, Pal(R_GOLD, 5));
}

void DrawSlime(Canvas& c, int ramp, int frame, int ox, int oy, bool king) {
    int squash = (frame & 1) ? 2 : 0;
    int attack = frame >= 2;
    // The squash trades height for width: radii 11 by 9 on even frames, 13 by 7 on odd ones. The
    // king keeps 14 by 12 throughout. Since cy is 31 - ry, the bottom edge stays on row 31
    // whatever the height, and the eyes and mouth follow cy through ey.
    double rx = king ? 14 : 11 + squash, ry = king ? 12 : 9 - squash;
    double cy = 31 - ry;
    ShadedDisc(c, ox + 16, oy + cy, rx, ry, ramp, 2, 7);
    c.Fill(ox + 16 - (int)rx + 2, oy + 30, (int)(2 * rx) - 4, 2, Pal(ramp, 2));
    ShadedDisc(c, ox + 11, oy + cy - ry * 0.45, 2.5, 1.6, R_LIGHT, 6, 7);
    int ey = (int)(oy + cy - 1);
    Eye(c, ox + 10, ey, true);
    Eye(c, ox + 16, ey, true);
    if (attack) c.Fill(ox + 11, ey + 4, 6, 2 + (frame & 1), OUT_RED);
    else c.Fill(ox + 12, ey + 4, 3, 1, Pal(ramp, 1));
    if (king) {
        // Crown points: the even ones start at row 4 and the odd ones at row 2, and the extra
        // height of the odd ones makes all five end at row 8, where the band covers their feet.
        // The king's body top is at 31 - 24 = row 7, so the band rests on it.
        for (int i = 0; i < 5; i++) c.Fill(ox + 9 + 3 * i, oy + 4 - (i & 1) * 2, 2, 5 + (i & 1) * 2, Pal(R_GOLD, 6));
        c.Fill(ox + 9, oy + 8, 14, 2, Pal(R_GOLD, 5));
        c.Set(ox + 15, oy + 6, Pal(R_RED, 7));
    }
}

// Wing rows are placed above the body on odd frames (5 to 11) and below its middle on even ones
// (17 to 23). attack is 0 or 1 and is used directly as a pixel offset, lowering the upper beak and
// thickening the lower one.
void DrawBird(Canvas& c, int ramp, int beak, int frame, int ox, int oy) {
    int up = frame & 1, attack = frame >= 2;
    int y = oy + 14;
    ShadedDisc(c, ox + 17, y + 2, 8, 6, ramp, 2, 6);
    ShadedDisc(c, ox + 11, y - 3, 5, 5, ramp, 3, 7);
    Eye(c, ox + 9, y - 4);
    c.Fill(ox + 3, y - 2 + attack, 4, 2, Pal(beak, 6));
    c.Fill(ox + 4, y, 3, 1 + attack, Pal(beak, 4));
    // wing
    if (up) for (int i = 0; i < 7; i++) c.Fill(ox + 16 + i / 2, y - 9 + i, 8 - i / 2, 1, Pal(ramp, 5 - i / 3));
    else for (int i = 0; i < 7; i++) c.Fill(ox + 16 + i / 2, y + 3 + i, 8 - i / 2, 1, Pal(ramp, 4 - i / 3));
    // tail and feet
    c.Fill(ox + 24, y, 4, 3, Pal(ramp, 2));
    c.Fill(ox + 15, y + 8, 1, 3, Pal(beak, 4));
    c.Fill(ox + 19, y + 8, 1, 3, Pal(beak, 4));
}

void DrawBat(Canvas& c, int ramp, int eye, int frame, int ox, int oy) {
    int up = frame & 1;
    int y = oy + 14 + (up ? -1 : 1);
    ShadedDisc(c, ox + 16, y, 5, 5, ramp, 2, 5);
    c.Fill(ox + 12, y - 7, 2, 3, Pal(ramp, 3));
    c.Fill(ox + 18, y - 7, 2, 3, Pal(ramp, 3));
    // Both wings are built from the same strips: the left one ends at column 10, the right one
    // starts at column 21. At i = 0 the length is 11, giving columns 0-10 and 21-31, the full
    // width of the cell. The shift on every third strip and the varying thickness make the edge
    // ragged.
    for (int i = 0; i < 11; i++) {
        int wy = up ? y - 6 + i / 3 : y - 1 + i / 3;
        int len = 11 - i;
        c.Fill(ox + 11 - len, wy + (i % 3 == 0 ? 1 : 0), len, 1 + (i & 1), Pal(ramp, 2 + (i & 1)));
        c.Fill(ox + 21, wy + (i % 3 == 0 ? 1 : 0), len, 1 + (i & 1), Pal(ramp, 2 + (i & 1)));
    }
    c.Set(ox + 14, y - 1, Pal(eye, 7));
    c.Set(ox + 17, y - 1, Pal(eye, 7));
    if (frame >= 2) { c.Set(ox + 15, y + 3, C_WHITE); c.Set(ox + 17, y + 3, C_WHITE); }
}

void DrawGhost(Canvas& c, int ramp, int frame, int ox, int oy) {
    int bob = frame & 1;
    int y = oy + 5 + bob;
    ShadedDisc(c, ox + 16, y + 10, 10, 10, ramp, 3, 7);
    c.Fill(ox + 6, y + 10, 21, 10, Pal(ramp, 5));
    // The hem is five small discs, alternately at y + 20 and y + 21. Adding bob to the parity
    // swaps the high and low ones on each frame, so the hem ripples while the ghost bobs.
    for (int i = 0; i < 5; i++) ShadedDisc(c, ox + 8 + 4 * i, y + 20 + ((i + bob) & 1), 2, 2, ramp, 4, 5);
    c.Fill(ox + 10, y + 8, 3, 4, OUT_DARK);
    c.Fill(ox + 16, y + 8, 3, 4, OUT_DARK);
    if (frame >= 2) c.Disc(ox + 14, y + 16, 3, 2 + bob, OUT_DARK);
    c.Fill(ox + 22, y + 6, 2, 8, Pal(ramp, 7));
}

void DrawFrog(Canvas& c, int ramp, int belly, int frame, int ox, int oy) {
    int hop = frame & 1;
    // Sitting, y is 18 and the body's lower edge is 18 + 6 + 7 = row 31; hopping lifts it by four
    // rows. The sitting legs at the end are therefore anchored to oy, on the ground, while the
    // hopping legs are anchored to y and leave the ground with the body.
    int y = oy + (hop ? 14 : 18);
    ShadedDisc(c, ox + 17, y + 6, 10, 7, ramp, 2, 6);
    ShadedDisc(c, ox + 12, y + 9, 5, 3, belly, 4, 6);
    ShadedDisc(c, ox + 10, y, 3, 3, ramp, 3, 7);
    ShadedDisc(c, ox + 18, y, 3, 3, ramp, 3, 7);
    Eye(c, ox + 9, y - 1, true);
    Eye(c, ox + 17, y - 1, true);
    if (frame >= 2) c.Fill(ox + 1, y + 6, 8, 2, Pal(R_PINK, 6));
    c.Fill(ox + 8, y + 5, 5, 1, Pal(ramp, 1));
    if (hop) { c.Fill(ox + 22, y + 12, 6, 3, Pal(ramp, 3)); c.Fill(ox + 8, y + 13, 4, 4, Pal(ramp, 4)); }
    else { c.Fill(ox + 20, oy + 29, 8, 3, Pal(ramp, 3)); c.Fill(ox + 7, oy + 29, 6, 3, Pal(ramp, 4)); }
}

void DrawMushroom(Canvas& c, int cap, int stem, int frame, int ox, int oy) {
    int step = frame & 1;
    ShadedBox(c, ox + 11, oy + 17, 10, 11, stem, 3, 7);
    c.Fill(ox + 10 + (step ? -1 : 1), oy + 28, 4, 4, Pal(R_BROWN, 3));
    c.Fill(ox + 18 + (step ? 1 : -1), oy + 28, 4, 4, Pal(R_BROWN, 2));
    Eye(c, ox + 12, oy + 20);
    Eye(c, ox + 16, oy + 20);
    if (frame >= 2) c.Fill(ox + 12, oy + 24, 5, 2, OUT_DARK);
    // The attack raises the cap by two rows. The offset is subtracted from the dome, the brim and
    // the three spots alike, so a new detail on the cap needs it too or it will be left behind.
    int lift = frame >= 2 ? 2 : 0;
    ShadedDisc(c, ox + 16, oy + 15 - lift, 13, 9, cap, 2, 6);
    c.Fill(ox + 3, oy + 15 - lift, 27, 3, Pal(cap, 2));
    ShadedDisc(c, ox + 11, oy + 10 - lift, 3, 2, R_LIGHT, 7, 7);
    ShadedDisc(c, ox + 20, oy + 9 - lift, 2, 2, R_LIGHT, 7, 7);
    ShadedDisc(c, ox + 24, oy + 13 - lift, 2, 1.5, R_LIGHT, 6, 7);
}

void DrawSpider(Canvas& c, int ramp, int eye, int frame, int ox, int oy) {
    int step = frame & 1;
    for (int i = 0; i < 4; i++) {
        // Neighbouring legs have their knees two rows apart, and step swaps which ones are high.
        // The feet stay on row 31, so only the knees move. The body discs come after this loop and
        // cover the leg roots.
        int lx = ox + 6 + 6 * i, d = ((i + step) & 1) ? 2 : 0;
        c.Line(lx + 2, oy + 22, lx - 1, oy + 18 + d, Pal(ramp, 4));
        c.Line(lx - 1, oy + 18 + d, lx - 3, oy + 31, Pal(ramp, 4));
    }
    ShadedDisc(c, ox + 19, oy + 21, 8, 6, ramp, 2, 6);
    ShadedDisc(c, ox + 10, oy + 22, 5, 4, ramp, 3, 6);
    c.Set(ox + 7, oy + 21, Pal(eye, 7)); c.Set(ox + 9, oy + 20, Pal(eye, 7)); c.Set(ox + 11, oy + 21, Pal(eye, 7));
    if (frame >= 2) { c.Fill(ox + 5, oy + 24, 1, 3, C_WHITE); c.Fill(ox + 8, oy + 24, 1, 3, C_WHITE); }
    c.Fill(ox + 18, oy + 18, 3, 1, Pal(eye, 5));
}

void DrawFish(Canvas& c, int ramp, int fin, int frame, int ox, int oy) {
    int wag = frame & 1;
    ShadedDisc(c, ox + 15, oy + 16, 10, 7, ramp, 2, 7);
    // The tail fans out to the right: each step is 2 * i + 1 pixels tall, from 1 up to 13, centred
    // on row 16. wag moves the whole fan one row down or up.
    for (int i = 0; i < 7; i++) c.Fill(ox + 24 + i / 2, oy + 16 - i + (wag ? 1 : -1), 2, 2 * i + 1, Pal(ramp, 3));
    c.Fill(ox + 12, oy + 8, 7, 2, Pal(fin, 5));
    Eye(c, ox + 9, oy + 14, true);
    if (frame >= 2) c.Disc(ox + 6, oy + 19, 2.5, 2, OUT_RED);
    for (int i = 0; i < 3; i++) c.Fill(ox + 14 + 3 * i, oy + 13, 1, 6, Pal(ramp, 4));
}

void DrawBee(Canvas& c, int ramp, int wing, int frame, int ox, int oy) {
    int up = frame & 1;
    int y = oy + 16;
    ShadedDisc(c, ox + 18, y, 8, 6, ramp, 3, 7);
    for (int i = 0; i < 3; i++) c.Fill(ox + 14 + 4 * i, y - 5, 2, 11, OUT_DARK);
    ShadedDisc(c, ox + 9, y - 1, 4, 4, R_NIGHT, 2, 5);
    Eye(c, ox + 7, y - 2);
    c.Fill(ox + 25, y, 4, 1, OUT_DARK);
    // Drawn after the stripes so that the wing lies over them. It beats between 10 and 7 rows
    // above the body's centre.
    ShadedDisc(c, ox + 17, y - (up ? 10 : 7), 5, 3, R_ICE, 5, 7);
    if (frame >= 2) c.Line(ox + 26, y + 1, ox + 29, y + 4, Pal(R_COOL, 6));
    (void)wing;
}

void DrawSnail(Canvas& c, int ramp, int shell, int frame, int ox, int oy) {
    int step = frame & 1;
    // Starting at 4 - step with a width of 24 + step keeps the tail end at column 27 while the
    // front moves out by one. The head and the stalks subtract the same step, so the snail
    // stretches forward under a shell that stays put.
    c.Fill(ox + 4 - step, oy + 26, 24 + step, 5, Pal(ramp, 4));
    c.Fill(ox + 4 - step, oy + 30, 24 + step, 2, Pal(ramp, 2));
    ShadedDisc(c, ox + 6 - step, oy + 23, 3, 4, ramp, 3, 6);
    c.Line(ox + 5 - step, oy + 19, ox + 3 - step, oy + 14, Pal(ramp, 4));
    c.Line(ox + 8 - step, oy + 19, ox + 8 - step, oy + 14, Pal(ramp, 4));
    c.Set(ox + 3 - step, oy + 13, OUT_DARK); c.Set(ox + 8 - step, oy + 13, OUT_DARK);
    ShadedDisc(c, ox + 18, oy + 18, 9, 9, shell, 2, 7);
    c.Disc(ox + 18, oy + 18, 5, 5, Pal(shell, 3));
    c.Disc(ox + 18, oy + 18, 2.5, 2.5, Pal(shell, 5));
    if (frame >= 2) c.Fill(ox + 2, oy + 25, 3, 1, OUT_RED);
}

void DrawGolem(Canvas& c, int ramp, int glow, int frame, int ox, int oy) {
    int step = frame & 1, attack = frame >= 2;
    // step is added to one leg and subtracted from the other, so the feet close towards each other
    // instead of sliding together in one direction. The dragon, cat, penguin and hedgehog use the
    // same trick.
    ShadedBox(c, ox + 8 + step, oy + 25, 6, 7, ramp, 1, 4);
    ShadedBox(c, ox + 18 - step, oy + 25, 6, 7, ramp, 1, 4);
    ShadedBox(c, ox + 6, oy + 12, 20, 14, ramp, 2, 6);
    ShadedBox(c, ox + 9, oy + 4, 14, 9, ramp, 3, 6);
    c.Fill(ox + 10, oy + 7, 3, 2, Pal(glow, 7));
    c.Fill(ox + 16, oy + 7, 3, 2, Pal(glow, 7));
    if (attack) ShadedBox(c, ox + 0, oy + 13, 8, 7, ramp, 2, 5);
    else ShadedBox(c, ox + 3, oy + 14 + step, 5, 11, ramp, 2, 5);
    c.Set(ox + 12, oy + 17, Pal(ramp, 1)); c.Line(ox + 14, oy + 15, ox + 18, oy + 20, Pal(ramp, 1));
}

void DrawEye(Canvas& c, int ramp, int iris, int frame, int ox, int oy) {
    int bob = frame & 1;
    ShadedDisc(c, ox + 16, oy + 15 + bob, 11, 11, ramp, 4, 7);
    ShadedDisc(c, ox + 12, oy + 15 + bob, 5, 5, iris, 3, 7);
    // The comparison counts as 0 or 1, so the pupil's vertical radius grows from 2.5 to 3.5 in the
    // attack frames. bob is added to every part of the eye, which keeps the iris and the glint in
    // place on the ball.
    c.Disc(ox + 11, oy + 15 + bob, 2.5, 2.5 + (frame >= 2), OUT_DARK);
    c.Set(ox + 10, oy + 13 + bob, C_WHITE);
    for (int i = 0; i < 3; i++) c.Line(ox + 22, oy + 8 + 6 * i + bob, ox + 26, oy + 10 + 6 * i + bob, Pal(R_RED, 4));
}

void DrawFlame(Canvas& c, int ramp, int core, int frame, int ox, int oy) {
    int f = frame & 1;
    ShadedDisc(c, ox + 16, oy + 21, 10, 9, ramp, 3, 6);
    // The tongue of fire rises from row 12 to row 1 and narrows from 9 pixels to 2. The sway grows
    // with height through i / 4: at i = 11 the strip starts at column 13 on odd frames and 17 on
    // even ones, so the tip flickers while the base hardly moves.
    for (int i = 0; i < 12; i++) c.Fill(ox + 12 - (f ? 1 : -1) * (i / 4) + i / 3, oy + 12 - i, 9 - i * 2 / 3, 1, Pal(ramp, 4 + i / 4));
    ShadedDisc(c, ox + 15, oy + 22, 5, 5, core, 5, 7);
    Eye(c, ox + 12, oy + 20);
    Eye(c, ox + 17, oy + 20);
    if (frame >= 2) c.Fill(ox + 13, oy + 25, 4, 2, OUT_RED);
}

void DrawRobot(Canvas& c, int ramp, int light, int frame, int ox, int oy) {
    int step = frame & 1;
    c.Fill(ox + 9, oy + 27, 14, 5, Pal(R_GREY, 2));
    // The tread marks shift by one pixel with step while the track itself stays fixed, which makes
    // the track appear to run. The light in the visor moves by the same amount.
    for (int i = 0; i < 4; i++) c.Fill(ox + 10 + 4 * i - step, oy + 28, 2, 3, Pal(R_GREY, 4));
    ShadedBox(c, ox + 8, oy + 14, 16, 13, ramp, 2, 6);
    ShadedBox(c, ox + 10, oy + 5, 12, 9, ramp, 3, 7);
    c.Fill(ox + 11, oy + 8, 7, 3, OUT_DARK);
    c.Fill(ox + 12 - step, oy + 9, 2, 1, Pal(light, 7));
    c.Line(ox + 16, oy + 5, ox + 16, oy + 1, Pal(R_GREY, 5));
    c.Set(ox + 16, oy, Pal(R_RED, 7));
    c.Fill(ox + 11, oy + 17, 6, 3, Pal(light, 5));
    if (frame >= 2) { c.Fill(ox + 2, oy + 17, 6, 3, Pal(ramp, 5)); c.Fill(ox + 0, oy + 17, 2, 3, Pal(R_GOLD, 7)); }
    else c.Fill(ox + 5, oy + 16, 3, 8, Pal(ramp, 4));
}

void DrawCannon(Canvas& c, int ramp, int base, int frame, int ox, int oy) {
    // The cannon faces left, so recoil pushes the barrel and its dark mouth two pixels to the
    // right; the carriage and the gold band stay where they are. The flash is tied to frame 3
    // alone, so frame 2 shows the recoil without it.
    int recoil = frame >= 2 ? 2 : 0;
    ShadedBox(c, ox + 8, oy + 24, 18, 8, base, 2, 5);
    ShadedDisc(c, ox + 17, oy + 19, 8, 7, ramp, 2, 6);
    ShadedBox(c, ox + 2 + recoil, oy + 15, 13, 8, ramp, 2, 6);
    c.Fill(ox + 2 + recoil, oy + 16, 2, 6, OUT_DARK);
    c.Fill(ox + 9, oy + 14, 1, 10, Pal(R_GOLD, 5));
    if (frame == 3) ShadedDisc(c, ox + 2, oy + 19, 3, 3, R_LAVA, 4, 7);
    if (frame & 1) c.Set(ox + 22, oy + 12, Pal(R_RED, 7));
}

void DrawDragon(Canvas& c, int ramp, int belly, int frame, int ox, int oy) {
    int step = frame & 1, attack = frame >= 2;
    ShadedDisc(c, ox + 19, oy + 21, 10, 8, ramp, 2, 6);
    ShadedDisc(c, ox + 16, oy + 23, 5, 5, belly, 4, 6);
    for (int i = 0; i < 6; i++) c.Fill(ox + 26 + i / 2, oy + 22 - i, 2, 3, Pal(ramp, 3));
    ShadedDisc(c, ox + 9, oy + 11, 7, 6, ramp, 3, 7);
    // attack is 0 or 1 and is scaled here: the snout grows from 4 rows to 6, and the fire disc
    // below is drawn only then.
    c.Fill(ox + 1, oy + 12, 6, 4 + attack * 2, Pal(ramp, 4));
    c.Fill(ox + 11, oy + 3, 2, 4, Pal(R_CREAM, 6));
    c.Fill(ox + 15, oy + 4, 2, 4, Pal(R_CREAM, 6));
    Eye(c, ox + 7, oy + 9, true);
    if (attack) ShadedDisc(c, ox + 1, oy + 16, 2, 2, R_LAVA, 5, 7);
    ShadedBox(c, ox + 12 + step, oy + 27, 4, 5, ramp, 1, 4);
    ShadedBox(c, ox + 21 - step, oy + 27, 4, 5, ramp, 1, 4);
    // The wing's right edge stays at column 25, as 18 + i and 8 - i always add up to 26. It comes
    // last so that it lies over the body, and it beats two rows upward on odd frames.
    for (int i = 0; i < 6; i++) c.Fill(ox + 18 + i, oy + 8 + i - step * 2, 8 - i, 1, Pal(ramp, 5));
}

void DrawPlant(Canvas& c, int ramp, int head, int frame, int ox, int oy) {
    // & binds tighter than ||, so this reads (frame & 1) || (frame >= 2): the mouth is closed in
    // frame 0 only. The attack frames open it further, with a vertical radius of 4 instead of 3.
    int open = frame & 1 || frame >= 2;
    c.Fill(ox + 15, oy + 18, 3, 14, Pal(ramp, 3));
    ShadedDisc(c, ox + 10, oy + 26, 5, 2, ramp, 3, 6);
    ShadedDisc(c, ox + 22, oy + 24, 5, 2, ramp, 3, 6);
    ShadedDisc(c, ox + 15, oy + 11, 10, 8, head, 2, 6);
    for (int i = 0; i < 5; i++) ShadedDisc(c, ox + 9 + 3 * i, oy + 6 + (i & 1), 1.2, 1.2, R_LIGHT, 7, 7);
    if (open) {
        c.Disc(ox + 8, oy + 13, 6, 3 + (frame >= 2), OUT_RED);
        for (int i = 0; i < 3; i++) c.Set(ox + 5 + 3 * i, oy + 11, C_WHITE);
    } else c.Fill(ox + 4, oy + 13, 10, 1, OUT_RED);
}

// A lift fills its cell as its solid box does: the deck on the top rows, where a rider stands,
// and a braced frame below whose posts are the box's sides. The up-down lift folds on scissor
// arms; the running lights of the base beam blink with the frame.
void DrawLift(Canvas& c, int ramp, int trim, int frame, int ox, int oy, bool scissor) {
    // The layers go from back to front: this dark panel, then the braces, then the posts, deck and
    // base beam. The later boxes cover the ends of the braces; the lower scissor pair, for
    // example, reaches row 25, which is the first row of the beam.
    c.Fill(ox + 5, oy + 9, 22, 16, Pal(ramp, 1));
    if (scissor) {
        // Two crossed pairs stacked at rows 9 and 17, each eight rows high. Every arm is two lines
        // one row apart, the lower one a shade darker, which gives it thickness; the pin sits
        // where they cross.
        for (int k = 0; k < 2; k++) {
            int y = oy + 9 + 8 * k;
            for (int t = 0; t < 2; t++) {
                c.Line(ox + 5, y + t, ox + 26, y + 7 + t, Pal(R_GREY, 5 - t));
                c.Line(ox + 26, y + t, ox + 5, y + 7 + t, Pal(R_GREY, 4 - t));
            }
            c.Fill(ox + 15, y + 3, 2, 2, Pal(trim, 6));
        }
    } else {
        for (int t = 0; t < 2; t++) {
            c.Line(ox + 5 + t, oy + 9, ox + 25 + t, oy + 24, Pal(ramp, 4 - t));
            c.Line(ox + 26 - t, oy + 9, ox + 6 - t, oy + 24, Pal(ramp, 3 - t));
        }
    }
    ShadedBox(c, ox + 1, oy + 9, 4, 16, ramp, 1, 5);
    ShadedBox(c, ox + 27, oy + 9, 4, 16, ramp, 1, 5);
    ShadedBox(c, ox + 1, oy + 1, 30, 8, ramp, 1, 6);
    c.Fill(ox + 2, oy + 1, 28, 1, Pal(trim, 6));
    if (scissor) {
        for (int i = 4; i < 30; i += 6) c.Set(ox + i, oy + 4, Pal(ramp, 7));
    } else {
        for (int i = 8; i < 30; i += 8) c.Fill(ox + 1 + i, oy + 3, 1, 5, Pal(ramp, 2));
    }
    ShadedBox(c, ox + 1, oy + 25, 30, 6, R_GREY, 1, 5);
    // The parity of frame + i lights the middle lamp on even frames and the two outer ones on odd
    // frames.
    for (int i = 0; i < 3; i++) c.Fill(ox + 5 + 10 * i, oy + 27, 2, 2, Pal(((frame + i) & 1) ? trim : R_GREY, 6));
}

// Draws the solid objects, most of them filling nearly the whole cell because DrawBlockMode shows
// them without a panel. It is also the end of the line for any kind DrawBody has no case for: the
// default draws nothing.
void DrawBlockBody(Canvas& c, int kind, int ramp, int ramp2, int frame, int ox, int oy) {
    switch (kind) {
    case K_STONE:
        ShadedBox(c, ox, oy, 32, 32, ramp, 1, 6);
        c.Fill(ox + 3, oy + 3, 26, 26, Pal(ramp, 4));
        c.Frame(ox + 3, oy + 3, 26, 26, Pal(ramp, 2));
        c.Fill(ox + 9, oy + 12, 4, 5, OUT_DARK);
        c.Fill(ox + 19, oy + 12, 4, 5, OUT_DARK);
        c.Fill(ox + 10, oy + 13, 1, 1, Pal(ramp2, 7));
        c.Fill(ox + 20, oy + 13, 1, 1, Pal(ramp2, 7));
        // Starting one row higher and being one row taller cancel out at the bottom: the mouth
        // goes from rows 22-23 to 21-23, opening upward.
        c.Fill(ox + 10, oy + 22 - (frame >= 2), 12, 2 + (frame >= 2), OUT_DARK);
        break;
    case K_SPIKED:
        // The body covers 4 to 27 and so leaves a margin of four pixels on each side. The loop
        // over k fills exactly that margin, rows 3 to 0 above and 28 to 31 below, and the same p
        // places the spikes along all four sides.
        ShadedBox(c, ox + 4, oy + 4, 24, 24, ramp, 2, 6);
        for (int i = 0; i < 4; i++) {
            int p = 7 + 6 * i + (frame & 1);
            for (int k = 0; k < 4; k++) {
                c.Fill(ox + p - k / 2, oy + 3 - k, 1 + k, 1, Pal(ramp2, 7 - k));
                c.Fill(ox + p - k / 2, oy + 28 + k, 1 + k, 1, Pal(ramp2, 6 - k));
                c.Fill(ox + 3 - k, oy + p - k / 2, 1, 1 + k, Pal(ramp2, 7 - k));
                c.Fill(ox + 28 + k, oy + p - k / 2, 1, 1 + k, Pal(ramp2, 6 - k));
            }
        }
        c.Fill(ox + 10, oy + 12, 4, 3, Pal(R_RED, 7 - (frame >= 2)));
        c.Fill(ox + 18, oy + 12, 4, 3, Pal(R_RED, 7 - (frame >= 2)));
        break;
    case K_ICEBLOCK:
        ShadedBox(c, ox, oy, 32, 32, ramp, 2, 7);
        c.Line(ox + 4, oy + 10, ox + 10, oy + 4, C_WHITE);
        c.Line(ox + 4, oy + 16, ox + 16, oy + 4, Pal(ramp, 7));
        c.Line(ox + 20, oy + 27, ox + 27, oy + 20, Pal(ramp2, 4 + (frame & 1)));
        break;
    case K_CLOUD:
        // A slab of cloud: a flat top to stand on, billows down the sides and along the bottom.
        c.Fill(ox + 1, oy + 1, 30, 26, Pal(ramp, 4));
        // The centres are 4.5, 12, 19.5 and 27; with a radius of 3.9 the row spans about 0.6 to
        // 30.9 and stays inside the cell.
        for (int i = 0; i < 4; i++) ShadedDisc(c, ox + 4.5 + 7.5 * i, oy + 27, 3.9, 4, ramp, 2, 6);
        ShadedDisc(c, ox + 8, oy + 12, 7, 7, ramp, 3, 7);
        ShadedDisc(c, ox + 23, oy + 11, 8, 7, ramp, 3, 7);
        ShadedDisc(c, ox + 15, oy + 20, 9, 6, ramp, 3, 7);
        // The top bands come after the billows so that nothing rounds off the surface: the
        // right-hand billow reaches up to row 4, which the second band paints over.
        c.Fill(ox + 1, oy + 1, 30, 3, Pal(ramp, 7));
        c.Fill(ox + 1, oy + 4, 30, 1, Pal(ramp, 6));
        for (int i = 0; i < 4; i++) c.Fill(ox + 3 + 15 * i / 2, oy + 29, 4, 1, Pal(ramp2, 6));
        Eye(c, ox + 12, oy + 17 + (frame & 1));
        Eye(c, ox + 19, oy + 17 + (frame & 1));
        break;
    case K_CRATE:
        ShadedBox(c, ox + 1, oy + 1, 30, 30, ramp, 2, 6);
        c.Frame(ox + 4, oy + 4, 24, 24, Pal(ramp, 2));
        c.Line(ox + 5, oy + 5, ox + 26, oy + 26, Pal(ramp, 3));
        c.Line(ox + 26, oy + 5, ox + 5, oy + 26, Pal(ramp, 3));
        for (int i : {3, 28}) for (int j : {3, 28}) c.Set(ox + i, oy + j, Pal(ramp2, 7));
        (void)frame;
        break;
    case K_SAW: {
        // Ten teeth are 2 * pi / 10, about 0.628, apart. The four frames turn the blade by 0, 0.2,
        // 0.4 and 0.6, all within one tooth spacing, so no two frames look alike. With another
        // number of teeth this step has to be chosen again.
        double a0 = (frame & 3) * 0.2;
        for (int i = 0; i < 10; i++) {
            double a = a0 + i * 2 * M_PI / 10;
            // The teeth are whole discs centred on the blade's rim. The blade is drawn over them
            // afterwards, leaving only the outer halves; they reach 16 + 12 + 2.5 = 30.5, still
            // inside the cell.
            c.Disc(ox + 16 + 12 * std::cos(a), oy + 16 + 12 * std::sin(a), 2.5, 2.5, Pal(ramp, 6));
        }
        ShadedDisc(c, ox + 16, oy + 16, 12, 12, ramp, 3, 7);
        ShadedDisc(c, ox + 16, oy + 16, 4, 4, ramp2, 3, 6);
        break;
    }
    default: break;
    }
}

void DrawCat(Canvas& c, int ramp, int ramp2, int frame, int ox, int oy) {
    int step = frame & 1;
    ShadedDisc(c, ox + 18, oy + 24, 9, 5, ramp, 3, 6);
    ShadedDisc(c, ox + 10, oy + 17, 6, 5, ramp, 3, 7);
    // Each ear is a small triangle of three rows, 3, 2 and 1 pixels wide, going up from row 11 to
    // row 9.
    for (int i = 0; i < 3; i++) { c.Fill(ox + 6 + i / 2, oy + 11 - i, 3 - i, 1, Pal(ramp, 4)); c.Fill(ox + 12 + i / 2, oy + 11 - i, 3 - i, 1, Pal(ramp, 4)); }
    ShadedDisc(c, ox + 9, oy + 20, 3, 2, ramp2, 5, 7);
    Eye(c, ox + 7, oy + 16); Eye(c, ox + 11, oy + 16);
    c.Line(ox + 26, oy + 22, ox + 29, oy + 14 + step * 2, Pal(ramp, 4));
    c.Fill(ox + 12 + step, oy + 28, 3, 4, Pal(ramp, 4));
    c.Fill(ox + 22 - step, oy + 28, 3, 4, Pal(ramp, 3));
    if (frame >= 2) c.Fill(ox + 7, oy + 21, 3, 1, OUT_RED);
    c.Fill(ox + 17, oy + 21, 6, 1, Pal(ramp, 2));
}

void DrawFairy(Canvas& c, int ramp, int wing, int frame, int ox, int oy) {
    int up = frame & 1;
    // up moves the upper wing up and the lower wing down, so the pair spreads and folds while the
    // body stays still.
    ShadedDisc(c, ox + 20, oy + 12 - up, 6, 4, wing, 4, 7);
    ShadedDisc(c, ox + 21, oy + 19 + up, 5, 3, wing, 4, 7);
    ShadedBox(c, ox + 13, oy + 15, 6, 9, ramp, 3, 7);
    c.Fill(ox + 13, oy + 24, 2, 4, Pal(R_SKIN, 5));
    c.Fill(ox + 17, oy + 24, 2, 3, Pal(R_SKIN, 4));
    ShadedDisc(c, ox + 15, oy + 11, 4, 4, R_SKIN, 4, 7);
    ShadedDisc(c, ox + 16, oy + 8, 4, 2.5, R_GOLD, 5, 7);
    Eye(c, ox + 13, oy + 10);
    if (frame >= 2) { c.Line(ox + 11, oy + 17, ox + 5, oy + 13, Pal(R_BROWN, 4)); c.Set(ox + 4, oy + 12, Pal(R_GLITTER, 7)); }
}

void DrawPenguin(Canvas& c, int ramp, int belly, int frame, int ox, int oy) {
    int step = frame & 1;
    ShadedDisc(c, ox + 16, oy + 19, 9, 12, ramp, 1, 5);
    ShadedDisc(c, ox + 14, oy + 21, 6, 8, belly, 5, 7);
    Eye(c, ox + 11, oy + 11);
    Eye(c, ox + 16, oy + 11);
    c.Fill(ox + 7, oy + 14, 5, 2, Pal(R_ORANGE, 5));
    c.Fill(ox + 10 + step, oy + 30, 5, 2, Pal(R_ORANGE, 5));
    c.Fill(ox + 17 - step, oy + 30, 5, 2, Pal(R_ORANGE, 4));
    if (frame >= 2) c.Fill(ox + 4, oy + 18, 5, 3, Pal(ramp, 3));
    else c.Fill(ox + 23, oy + 17 + step, 3, 8, Pal(ramp, 2));
}

void DrawMole(Canvas& c, int ramp, int nose, int frame, int ox, int oy) {
    int up = frame & 1;
    // The mound goes first so that the mole stands in front of it. Its centre is on row 31, so
    // only the upper half falls within the cell. The body, nose, eyes and paw all subtract up * 2
    // to rise out of it together.
    ShadedDisc(c, ox + 16, oy + 31, 14, 5, R_CAVE, 2, 5);
    ShadedDisc(c, ox + 16, oy + 22 - up * 2, 8, 9, ramp, 2, 6);
    c.Disc(ox + 10, oy + 20 - up * 2, 3, 2, Pal(nose, 6));
    c.Fill(ox + 11, oy + 16 - up * 2, 2, 1, OUT_DARK);
    c.Fill(ox + 16, oy + 16 - up * 2, 2, 1, OUT_DARK);
    c.Fill(ox + 5, oy + 24 - up * 2, 4, 3, Pal(R_SKIN, 5 - (frame >= 2)));
    if (frame >= 2) c.Fill(ox + 2, oy + 22, 3, 3, Pal(R_GREY, 6));
}

void DrawCrab(Canvas& c, int ramp, int eye, int frame, int ox, int oy) {
    int step = frame & 1, snap = frame >= 2;
    for (int i = 0; i < 3; i++) {
        c.Line(ox + 9 + 3 * i, oy + 25, ox + 6 + 3 * i - step, oy + 31, Pal(ramp, 3));
        c.Line(ox + 19 + 3 * i, oy + 25, ox + 22 + 3 * i + step, oy + 31, Pal(ramp, 3));
    }
    ShadedDisc(c, ox + 16, oy + 22, 11, 6, ramp, 2, 6);
    c.Line(ox + 12, oy + 17, ox + 12, oy + 13, Pal(ramp, 4));
    c.Line(ox + 19, oy + 17, ox + 19, oy + 13, Pal(ramp, 4));
    ShadedDisc(c, ox + 12, oy + 12, 1.6, 1.6, eye, 6, 7);
    ShadedDisc(c, ox + 19, oy + 12, 1.6, 1.6, eye, 6, 7);
    c.Set(ox + 12, oy + 12, OUT_DARK); c.Set(ox + 19, oy + 12, OUT_DARK);
    ShadedDisc(c, ox + 4, oy + 16 - snap * 2, 4, 4, ramp, 3, 7);
    ShadedDisc(c, ox + 28, oy + 16 - snap * 2, 4, 4, ramp, 3, 7);
    // Colour 0 is the empty background, so these two fills cut slits into the finished claws and
    // must come after the discs. This works because DrawCharacter draws into a private cell that
    // starts out as 0; the outline pass then sees the slits as part of the shape.
    c.Fill(ox + 1, oy + 15 - snap * 2, 3 + snap, 1, 0);
    c.Fill(ox + 28, oy + 15 - snap * 2, 3 + snap, 1, 0);
}

void DrawHedgehog(Canvas& c, int ramp, int face, int frame, int ox, int oy) {
    int step = frame & 1;
    for (int i = 0; i < 9; i++) {
        // The nine spines fan from 0.15 pi (27 degrees, low at the back) to 0.95 pi (171 degrees,
        // low at the front) in steps of 0.1 pi. The sine is subtracted because rows count
        // downward. At i = 0 the tip lands at column 18 + 11 = 29, row 22 - 5 = 17.
        double a = M_PI * (0.15 + 0.8 * i / 8.0);
        c.Line(ox + 18, oy + 22, ox + 18 + (int)(13 * std::cos(a)), oy + 22 - (int)(12 * std::sin(a)), Pal(ramp, 2 + (i & 1)));
    }
    // Covers the inner part of the spines: they reach 13 by 12 from the centre and this disc 10 by
    // 8, so only the tips stick out.
    ShadedDisc(c, ox + 18, oy + 22, 10, 8, ramp, 1, 4);
    ShadedDisc(c, ox + 9, oy + 24, 5, 4, face, 4, 7);
    c.Set(ox + 4, oy + 24, OUT_DARK);
    Eye(c, ox + 8, oy + 22);
    c.Fill(ox + 11 + step, oy + 29, 3, 3, Pal(face, 3));
    c.Fill(ox + 21 - step, oy + 29, 3, 3, Pal(face, 3));
    if (frame >= 2) for (int i = 0; i < 4; i++) c.Set(ox + 14 + 4 * i, oy + 8 + (i & 1), Pal(R_LIGHT, 7));
}

void DrawOwl(Canvas& c, int ramp, int eye, int frame, int ox, int oy) {
    int up = frame & 1;
    ShadedDisc(c, ox + 16, oy + 19, 9, 11, ramp, 2, 6);
    ShadedDisc(c, ox + 14, oy + 22, 5, 6, R_SAND, 4, 7);
    c.Disc(ox + 12, oy + 13, 3.5, 3.5, Pal(eye, 6));
    c.Disc(ox + 19, oy + 13, 3.5, 3.5, Pal(eye, 6));
    c.Fill(ox + 11, oy + 12, 2, 2 + (frame >= 2), OUT_DARK);
    c.Fill(ox + 18, oy + 12, 2, 2 + (frame >= 2), OUT_DARK);
    c.Fill(ox + 15, oy + 16, 2, 3, Pal(R_GOLD, 5));
    c.Fill(ox + 9, oy + 5, 3, 4, Pal(ramp, 3)); c.Fill(ox + 20, oy + 5, 3, 4, Pal(ramp, 3));
    // The wing is raised by four rows on odd frames, and its strips shorten from 4 pixels to 2
    // towards the bottom.
    for (int i = 0; i < 6; i++) c.Fill(ox + 24, oy + 15 + i - up * 4, 4 - i / 2, 1, Pal(ramp, 3));
    c.Fill(ox + 12, oy + 30, 3, 2, Pal(R_GOLD, 4)); c.Fill(ox + 18, oy + 30, 3, 2, Pal(R_GOLD, 4));
}

// Turns a table entry into a picture: humanoids fill in a Person and add their extras around
// DrawPerson, the other creatures have a function of their own, and the rest goes to
// DrawBlockBody. Only K_HERO looks at flying; every other kind draws the same picture either way.
// No outline is added here, as DrawCharacter does that over the result.
void DrawBody(Canvas& c, const CharDef& d, int frame, bool flying, int ox, int oy) {
    // Declared ahead of the switch because C++ does not let a case label jump past an initialised
    // variable. Fields a case leaves alone keep the defaults of the struct, such as the mummy's
    // gold trim.
    Person p;
    switch (d.kind) {
    case K_HERO:
        if (flying) {
            // Gliding with the cape spread: the body horizontal, the arms forward.
            int flap = frame & 1;
            // The cape comes first so that the body lies over its root. The offset grows along its
            // length: downward by i / 2 on odd frames, upward by i / 3 on even ones, so the loose
            // end flaps the most.
            for (int i = 0; i < 8; i++) c.Fill(ox + 16 + i, oy + 9 + (flap ? i / 2 : -i / 3), 9 - i / 2, 2, Pal(d.ramp2, 4 - i / 3));
            ShadedBox(c, ox + 12, oy + 14, 12, 7, d.ramp, 2, 6);
            c.Fill(ox + 24, oy + 15, 6, 3, Pal(R_BROWN, 3));
            c.Fill(ox + 24, oy + 18, 6, 2, Pal(R_BROWN, 1));
            ShadedDisc(c, ox + 9, oy + 14, 5, 5, R_SKIN, 3, 7);
            ShadedDisc(c, ox + 10, oy + 11, 5, 3, d.ramp2, 3, 6);
            Eye(c, ox + 6, oy + 13);
            c.Fill(ox + 3, oy + 18, 9, 2, Pal(d.ramp, 4));
            if (frame >= 2) DrawSword(c, ox + 5, oy + 18);
            return;
        }
        p.body = d.ramp; p.hair = d.ramp2; p.legs = R_BROWN; p.trim = R_GOLD; p.headgear = 7;
        DrawPerson(c, p, frame, ox, oy);
        // The hero's two attack frames show different attacks: the sword in frame 2 and a glowing
        // ball in frame 3. In the flying pose above, both frames use the sword.
        if (frame == 2) DrawSword(c, ox + 5, oy + 18);
        if (frame == 3) ShadedDisc(c, ox + 3, oy + 19, 2.5, 2.5, R_GLOW, 4, 7);
        // cape
        for (int i = 0; i < 9; i++) c.Set(ox + 22 + (i > 4), oy + 16 + i, Pal(d.ramp2, 3));
        return;
    case K_KNIGHT:
        p.body = d.ramp; p.hair = d.ramp; p.legs = d.ramp; p.trim = d.ramp2; p.skin = R_SKIN; p.headgear = 1;
        DrawPerson(c, p, frame, ox, oy);
        // Drawn after DrawPerson because the shield has to cover the back arm at columns 19 to 21.
        c.Fill(ox + 20, oy + 16, 6, 9, Pal(d.ramp2, 4));   // shield on the back
        c.Frame(ox + 20, oy + 16, 6, 9, Pal(d.ramp, 6));
        if (frame >= 2) DrawSword(c, ox + 5, oy + 18);
        else c.Line(ox + 9, oy + 8, ox + 9, oy + 26, Pal(R_COOL, 6));   // spear held upright
        return;
    case K_SKELETON:
        p.skin = R_LIGHT; p.legs = R_LIGHT; p.bony = true; p.headgear = 0; p.hair = R_LIGHT;
        DrawPerson(c, p, frame, ox, oy);
        if (frame >= 2) c.Fill(ox + 1, oy + 18, 4, 2, Pal(R_LIGHT, 6));
        return;
    case K_WIZARD:
        p.body = d.ramp; p.hair = d.ramp; p.legs = d.ramp; p.trim = d.ramp2; p.headgear = 2;
        DrawPerson(c, p, frame, ox, oy);
        // The robe hides the legs that DrawPerson has just drawn, down to row 30, and leaves the
        // lowest row of the shoes showing.
        c.Fill(ox + 11, oy + 22, 10, 9, Pal(d.ramp, 3));   // robe
        c.Line(ox + 25, oy + 12, ox + 25, oy + 31, Pal(R_BROWN, 4));
        ShadedDisc(c, ox + 25, oy + 11, 2, 2, frame >= 2 ? R_GLITTER : R_SKY, 4, 7);
        if (frame >= 2) ShadedDisc(c, ox + 3, oy + 19, 3, 3, R_MAGIC, 3, 7);
        return;
    case K_VILLAGER:
        p.body = d.ramp; p.hair = d.ramp2; p.legs = R_BROWN; p.headgear = 0;
        DrawPerson(c, p, frame, ox, oy);
        if (frame >= 2) c.Fill(ox + 2, oy + 16, 3, 3, Pal(R_GOLD, 6));
        return;
    case K_ZOMBIE:
        p.skin = d.ramp; p.body = d.ramp2; p.hair = R_FOREST; p.legs = R_NAVY; p.headgear = 0;
        // frame | 2 turns frames 0 and 1 into 2 and 3, so the arms are stretched out even when
        // walking, while the stride bit survives. The attack pose also stops the head from
        // bobbing, so the whole figure is moved by one row instead. The test below uses the real
        // frame, so the red mouth appears only in a true attack.
        DrawPerson(c, p, frame | 2, ox, oy + (frame & 1));
        if (frame >= 2) c.Fill(ox + 9, oy + 13, 4, 2, OUT_RED);
        return;
    case K_MUMMY:
        p.skin = d.ramp; p.body = d.ramp; p.legs = d.ramp; p.headgear = 6;
        DrawPerson(c, p, frame, ox, oy);
        c.Set(ox + 12, oy + 9, Pal(d.ramp2, 7));
        return;
    case K_DEMON:
        p.skin = d.ramp; p.body = d.ramp; p.hair = R_NIGHT; p.legs = R_NIGHT; p.trim = d.ramp2; p.headgear = 4;
        DrawPerson(c, p, frame, ox, oy);
        for (int i = 0; i < 7; i++) c.Fill(ox + 21 + i / 2, oy + 12 + i, 8 - i, 1, Pal(R_NIGHT, 3));
        if (frame >= 2) ShadedDisc(c, ox + 3, oy + 19, 3, 3, R_LAVA, 4, 7);
        return;
    case K_ANGEL:
        // These wings are drawn before the body and so end up behind it; the demon's are drawn
        // after DrawPerson and lie on top.
        for (int i = 0; i < 8; i++) c.Fill(ox + 19 + i / 3, oy + 11 + i + (frame & 1), 9 - i, 1, Pal(R_LIGHT, 7 - i / 4));
        p.skin = R_SKIN; p.body = d.ramp; p.hair = d.ramp2; p.legs = R_LIGHT; p.trim = d.ramp2; p.headgear = 5;
        DrawPerson(c, p, frame, ox, oy);
        if (frame >= 2) ShadedDisc(c, ox + 3, oy + 19, 3, 3, R_TWINKLE, 4, 7);
        return;
    case K_SLIME: DrawSlime(c, d.ramp, frame, ox, oy, false); return;
    case K_KING_SLIME: DrawSlime(c, d.ramp, frame, ox, oy, true); return;
    case K_BIRD: DrawBird(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_BAT: DrawBat(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_GHOST: DrawGhost(c, d.ramp, frame, ox, oy); return;
    case K_FROG: DrawFrog(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_MUSHROOM: DrawMushroom(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_SPIDER: DrawSpider(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_FISH: DrawFish(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_BEE: DrawBee(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_SNAIL: DrawSnail(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_GOLEM: DrawGolem(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_EYE: DrawEye(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_FLAME: DrawFlame(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_ROBOT: DrawRobot(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_CANNON: DrawCannon(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_DRAGON: DrawDragon(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_PLANT: DrawPlant(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_LIFT: DrawLift(c, d.ramp, d.ramp2, frame, ox, oy, false); return;
    case K_SCISSOR_LIFT: DrawLift(c, d.ramp, d.ramp2, frame, ox, oy, true); return;
    case K_CAT: DrawCat(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_FAIRY: DrawFairy(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_PENGUIN: DrawPenguin(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_MOLE: DrawMole(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_CRAB: DrawCrab(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_HEDGEHOG: DrawHedgehog(c, d.ramp, d.ramp2, frame, ox, oy); return;
    case K_OWL: DrawOwl(c, d.ramp, d.ramp2, frame, ox, oy); return;
    // Reached by the block-like kinds and by K_NONE, for which nothing is drawn.
    default: DrawBlockBody(c, d.kind, d.ramp, d.ramp2, frame, ox, oy); return;
    }
}

// The block-mode frame: the character set into a riveted stone panel, so it reads as solid.
void DrawBlockMode(Canvas& c, int g, int frame, int ox, int oy) {
    // g has to be a valid index into kChars already, since this lookup comes before the range
    // check in DrawCharacter.
    const CharDef& d = kChars[g];
    // Graphic 1, the hero, gets no panel either: his block-mode frames hold the flying pose, which
    // is why g == 1 is passed on as flying. For the block-like kinds that argument is false.
    if (IsBlockLike(d.kind) || g == 1) {
        DrawCharacter(c, g, frame, g == 1, ox, oy);
        return;
    }
    ShadedBox(c, ox, oy, 32, 32, R_STONE, 1, 5);
    c.Fill(ox + 2, oy + 2, 28, 28, Pal(R_STONE, 2));
    for (int i : {2, 28}) for (int j : {2, 28}) c.Fill(ox + i, oy + j, 2, 2, Pal(R_GOLD, 5));
    // The figure is completed and outlined on its own empty canvas before it goes onto the panel,
    // so the outline follows the figure and not the stone around it.
    Canvas body(32, 32, 0);
    DrawCharacter(body, g, frame, false, 0, 0);
    c.Blit(body, 0, 0, 32, 32, ox, oy);
}

}  // namespace

// Draws one outlined 32 by 32 character with its upper left corner at (x, y). Graphic 0 and
// numbers outside the table are ignored and leave the canvas as it was.
void DrawCharacter(Canvas& c, int g, int frame, bool flying, int x, int y) {
    if (g <= 0 || g >= GRAPHIC_COUNT) return;
    // The private cell keeps parts that overshoot, such as the sword tip, out of the neighbouring
    // frames, and it lets AutoOutline work on this character alone. The outline has to wait until
    // DrawBody is done, because it is derived from the finished shape.
    Canvas cell(32, 32, 0);
    DrawBody(cell, kChars[g], frame, flying, 0, 0);
    AutoOutline(cell, 0, 0, 32, 32, OUT_DARK);
    c.Blit(cell, 0, 0, 32, 32, x, y);
}

// Builds one sheet with a row of 32 pixels for each character: the normal and block-mode frames
// first, then the invulnerable copies made from them, then the half-size minis made from both. The
// steps within a row must keep this order, as each one reads pixels the previous one wrote. index
// times 13 plus 12 must stay below GRAPHIC_COUNT.
Canvas MakeCharacterSheet(int index) {
    Canvas c(g_Sheets[SHEET_CHARACTER1].nWidth, g_Sheets[SHEET_CHARACTER1].nHeight, 0);
    for (int row = 0; row < 13; row++) {
        int g = index * 13 + row;
        // Graphic 0 means no character, so the first row of the first sheet stays empty.
        if (g == 0) continue;
        int y = 32 * row;
        for (int f = 0; f < CHAR_FRAMES; f++) {
            DrawCharacter(c, g, f, false, 32 * f, y);
            DrawBlockMode(c, g, f, 32 * (CHAR_SET_BLOCK + f), y);
        }
        // Invulnerable sets: the same frames with a bright gold rim and a glint.
        for (int set : {0, CHAR_SET_BLOCK}) {
            // set is counted in frames, so a set starts at 32 * set pixels. The invulnerable
            // version of either set lies CHAR_SET_INVULNERABLE frames further right, and the 128
            // pixels copied below are its four frames.
            int src = 32 * set, dst = 32 * (set + CHAR_SET_INVULNERABLE);
            c.Blit(c, src, y, 128, 32, dst, y, true);
            // Only the rim: outline pixels that touch the transparent background or the cell's
            // edge (a picture that fills its cell is rimmed all round, whatever lies next to it).
            Canvas copy = c;
            for (int f = 0; f < 4; f++) {
                // Left edge of this frame's cell. The test below treats anything outside the cell
                // as clear, so at i = cx the left neighbour counts as empty even if the previous
                // frame has pixels there. The bounds are checked first, which also keeps Get
                // within the sheet.
                int cx = dst + 32 * f;
                auto clear = [&](int i, int j) {
                    return i < cx || i >= cx + 32 || j < y || j >= y + 32 || copy.Get(i, j) == 0;
                };
                for (int j = y; j < y + 32; j++)
                    for (int i = cx; i < cx + 32; i++) {
                        // Pixels are read from the snapshot and written to c, so the decision for
                        // one pixel never depends on a neighbour that has already been recoloured.
                        int v = copy.Get(i, j);
                        // Only colours 1 to 7 are turned to gold; a pixel of another colour keeps
                        // it even at the edge. The four direct neighbours are tested and not the
                        // diagonal ones, so a pixel that touches the background only at a corner
                        // is left alone.
                        bool rim = v >= 1 && v <= 7 &&
                                   (clear(i - 1, j) || clear(i + 1, j) || clear(i, j - 1) || clear(i, j + 1));
                        if (rim) c.Set(i, j, Pal(R_GOLD, 6));
                    }
            }
            for (int f = 0; f < 4; f++) {
                // The glint is a plus of five white pixels, placed after the rim so that it stays
                // white. It sits at column 6 of the cell on even frames and column 12 on odd ones,
                // so it jumps as the animation runs.
                int gx = dst + 32 * f + 6 + 6 * (f & 1), gy = y + 4;
                c.Set(gx, gy - 1, C_WHITE); c.Set(gx - 1, gy, C_WHITE); c.Set(gx, gy, C_WHITE);
                c.Set(gx + 1, gy, C_WHITE); c.Set(gx, gy + 1, C_WHITE);
            }
        }
        // Editor minis: frame 0 and block-mode frame 0 at half size, normal and invulnerable.
        for (int inv = 0; inv < 2; inv++) {
            // The four minis of 16 by 16 share one 32 by 32 square that starts at column 512:
            // normal at the left and invulnerable at the right, with the block-mode pair 16 rows
            // below. The invulnerable ones are read back from the sheet, so this must follow the
            // gold rim loop.
            HalfSize(c, 32 * (inv * CHAR_SET_INVULNERABLE), y, 32, 32, c, 512 + 16 * inv, y);
            HalfSize(c, 32 * (CHAR_SET_BLOCK + inv * CHAR_SET_INVULNERABLE), y, 32, 32, c, 512 + 16 * inv, y + 16);
        }
    }
    return c;
}
