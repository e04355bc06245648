// The item sheet (two animation frames per item, carried icons at half size) and the shot
// sheet (the sword's swing and 27 projectiles, each facing both ways).
#include "tools/pictures.h"

#include <cmath>

namespace {

// Paints pixel art from code, shape by shape, onto canvases of palette indices. The enum values
// are the item graphic numbers: MakeItemSheet counts through them, DrawItem gives a picture its
// own blank 32 x 32 cell, DrawItemKind picks the shapes by number, and the outline goes on last.
// MakeShotSheet instead draws straight onto its sheet, outlines the left-facing picture and then
// mirrors a copy of it. Later shapes cover earlier ones, so the order of calls inside a picture
// matters. Inserting or moving an enum entry renumbers the entries after it and so changes which
// sheet cells they fill.
enum ItemKind {
    I_NONE, I_COIN, I_SILVER_COIN, I_GEM_RED, I_GEM_BLUE, I_GEM_GREEN, I_GEM_PURPLE, I_DIAMOND,
    I_HEART_SMALL, I_HEART_BIG, I_KEY_GOLD, I_KEY_SILVER, I_FLAG, I_STAR, I_CROWN, I_APPLE,
    I_CHERRY, I_MUSHROOM, I_POTION_RED, I_POTION_BLUE, I_CLOCK, I_WINGS, I_BOOTS, I_SWORD,
    I_SHIELD, I_BOMB, I_LEVER, I_SIGN, I_PORTAL, I_CHEST, I_BELL, I_CANDY, I_CAKE, I_ONEUP,
    I_RING, I_BOOK, I_ORB, I_FEATHER, I_LEAF, I_GOAL_DOOR, I_TROPHY, I_LAMP, I_SCROLL, I_NOTE,
    I_MOON, I_SUN, I_SNOW, I_FIRE_ORB, I_SKULL, I_HOURGLASS, I_MAGNET, I_PRESENT
};

// Draws a five-pixel plus sign, white in the middle, and nothing when f is 0. Passing the frame
// number makes it blink on frame 1; callers pass 1 - f or a plain 1 for other timing.
void Sparkle(Canvas& c, int x, int y, int f) {
    if (!f) return;
    c.Set(x, y, C_WHITE); c.Set(x - 1, y, Pal(R_GOLD, 7)); c.Set(x + 1, y, Pal(R_GOLD, 7));
    c.Set(x, y - 1, Pal(R_GOLD, 7)); c.Set(x, y + 1, Pal(R_GOLD, 7));
}

// Builds the stone row by row around the centre column x + 16, in four facets lit from the left;
// frame 1 sits one pixel lower.
void Gem(Canvas& c, int x, int y, int ramp, int f) {
    int cx = x + 16, top = y + 8 + f;
    for (int j = 0; j < 16; j++) {
        // Half-widths run 4, 6, 8, 10, 12 over the first five rows, stay 12 at row 5, then shrink
        // by integer division: row 10 gives 12 - 60 / 11 = 7 and row 15 gives 2, so the point ends
        // blunt.
        int half = j < 5 ? 4 + j * 2 : std::max(0, 12 - (j - 5) * 12 / 11);
        for (int i = -half; i <= half; i++) {
            int shade = j < 5 ? (i < 0 ? 7 : 5) : (i < 0 ? 4 : 2);
            // The flat middle facet widens with the rows: row 0 has none because half - 4 is 0,
            // while row 4 covers i from -7 to 7.
            if (j < 5 && std::abs(i) < half - 4) shade = 6;
            c.Set(cx + i, top + j, Pal(ramp, shade));
        }
    }
    c.Set(cx - 5, top + 2, C_WHITE);
    Sparkle(c, x + 24, y + 7, f);
}

void Heart(Canvas& c, int x, int y, double s, int f) {
    double cx = x + 16, cy = y + 15 + (f ? -1 : 0);
    for (int j = -12; j <= 12; j++)
        for (int i = -13; i <= 13; i++) {
            // Screen y grows downwards, so j is negated to put the lobes on top. The 0.15 moves
            // the curve's origin 1.65 * s pixels below cy.
            double u = i / (11.0 * s), v = -j / (11.0 * s) + 0.15;
            double a = u * u + v * v - 0.5;
            if (a * a * a - u * u * v * v * v * 0.9 <= 0) {
                // The comparisons count as 0 or 1: 4 + 2 = 6 at the upper left, 4 - 1 = 3 at the
                // right or bottom, and 4 elsewhere. The two conditions cannot both hold, so the
                // shade stays within 3 to 6.
                int shade = 4 + (i < -2 && j < -2) * 2 - (i > 3 || j > 5);
                c.Set((int)cx + i, (int)cy + j, Pal(R_RED, shade));
            }
        }
    c.Set((int)(cx - 5 * s), (int)(cy - 5 * s), C_WHITE);
}

// The frame only changes dy, so all parts of the key rise together by one pixel.
void Key(Canvas& c, int x, int y, int ramp, int f) {
    int dy = f ? -1 : 0;
    c.Disc(x + 10, y + 12 + dy, 6, 6, Pal(ramp, 5));
    // Colour 0 is what a new cell is filled with, so this punches the hole in the bow. It has to
    // follow the larger disc, and it would also wipe anything else lying beneath it.
    c.Disc(x + 10, y + 12 + dy, 2.5, 2.5, 0);
    c.Fill(x + 15, y + 11 + dy, 13, 3, Pal(ramp, 5));
    c.Fill(x + 15, y + 11 + dy, 13, 1, Pal(ramp, 7));
    c.Fill(x + 22, y + 14 + dy, 2, 4, Pal(ramp, 4));
    c.Fill(x + 26, y + 14 + dy, 2, 5, Pal(ramp, 4));
    Sparkle(c, x + 6, y + 6, f);
}

// The glass goes first; the liquid disc is smaller and two pixels lower, so a rim of glass shows,
// widest at the top. Frame 1 adds a bubble.
void Potion(Canvas& c, int x, int y, int ramp, int f) {
    ShadedDisc(c, x + 16, y + 20, 8, 8, R_ICE, 4, 7);
    ShadedDisc(c, x + 16, y + 22, 7, 6, ramp, 3, 7);
    c.Fill(x + 13, y + 6, 6, 7, Pal(R_ICE, 5));
    c.Fill(x + 12, y + 4, 8, 3, Pal(R_BROWN, 4));
    if (f) ShadedDisc(c, x + 13, y + 18, 1.5, 1.5, R_LIGHT, 7, 7);
    c.Set(x + 12, y + 16, C_WHITE);
}

// Draws one picture with x, y as the top left of a 32 x 32 cell. It clears nothing itself and
// expects a cell filled with 0, since several pictures cut holes with that colour. A kind without
// a case, I_NONE among them, leaves the cell untouched.
void DrawItemKind(Canvas& c, int kind, int f, int x, int y) {
    switch (kind) {
    case I_COIN:
    case I_SILVER_COIN: {
        int ramp = kind == I_COIN ? R_GOLD : R_COOL;
        // Frame 1 narrows the coin from a radius of 9 to 4 and leaves out the inner face, so
        // alternating the frames reads as a spin.
        double rx = f ? 4 : 9;
        ShadedDisc(c, x + 16, y + 16, rx, 10, ramp, 2, 7);
        if (!f) { c.Disc(x + 16, y + 16, 6, 7, Pal(ramp, 4)); c.Fill(x + 15, y + 11, 2, 10, Pal(ramp, 7)); }
        break;
    }
    case I_GEM_RED: Gem(c, x, y, R_RED, f); break;
    case I_GEM_BLUE: Gem(c, x, y, R_BLUE, f); break;
    case I_GEM_GREEN: Gem(c, x, y, R_GREEN, f); break;
    case I_GEM_PURPLE: Gem(c, x, y, R_PURPLE, f); break;
    case I_DIAMOND: Gem(c, x, y, R_ICE, f); Sparkle(c, x + 8, y + 22, f); break;
    case I_HEART_SMALL: Heart(c, x, y, 0.7, f); break;
    case I_HEART_BIG: Heart(c, x, y, 1.0, f); break;
    case I_KEY_GOLD: Key(c, x, y, R_GOLD, f); break;
    case I_KEY_SILVER: Key(c, x, y, R_COOL, f); break;
    case I_FLAG:
        c.Fill(x + 8, y + 2, 3, 29, Pal(R_GREY, 5));
        c.Fill(x + 8, y + 2, 1, 29, Pal(R_GREY, 7));
        ShadedDisc(c, x + 9, y + 2, 2.5, 2.5, R_GOLD, 5, 7);
        for (int j = 0; j < 12; j++) {
            // The cloth tapers from 17 pixels in the top row to 17 - 33 / 4 = 9 in the last.
            int len = 17 - j * 3 / 4;
            for (int i = 0; i < len; i++) {
                // Rounding gives an offset of -1, 0 or 1 per column. Frame 1 moves the wave along
                // by four columns, which is 2 radians, while the check pattern keeps its columns.
                int wave = (int)std::lround(1.5 * std::sin((i + f * 4) * 0.5));
                bool check = ((i / 4) + (j / 4)) & 1;
                c.Set(x + 11 + i, y + 4 + j + wave, check ? Pal(R_LIGHT, 7) : Pal(R_RED, 5));
            }
        }
        c.Fill(x + 4, y + 29, 11, 3, Pal(R_STONE, 4));
        break;
    case I_STAR: {
        double rot = f ? 0.2 : 0.0;
        for (int j = 0; j < 32; j++)
            for (int i = 0; i < 32; i++) {
                // Adding half a turn's half, M_PI / 2, makes angle 0 point straight up; rot then
                // tilts the star slightly to the left on frame 1.
                double dx = i - 15.5, dy = j - 16.5, r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx) + M_PI / 2 + rot;
                // The radius limit swings between 6 and 13. |cos(2.5a)| peaks every 72 degrees,
                // giving five tips, and the cube narrows them. Where atan2 jumps by a full turn
                // the cosine only changes sign, so fabs hides the seam.
                double lim = 6 + 7 * std::pow(std::fabs(std::cos(a * 2.5)), 3);
                if (r < lim) c.Set(x + i, y + j, Pal(R_GOLD, r < 5 ? 7 : (dx + dy < 0 ? 6 : 4)));
            }
        Eye(c, x + 13, y + 14);
        Eye(c, x + 18, y + 14);
        break;
    }
    case I_CROWN:
        c.Fill(x + 6, y + 16, 20, 9, Pal(R_GOLD, 5));
        for (int k = 0; k < 3; k++)
            for (int j = 0; j < 8; j++) c.Fill(x + 7 + 9 * k - (7 - j) / 2 + 2, y + 8 + j, 1 + (7 - j) / 3 + j / 2, 1, Pal(R_GOLD, 6));
        c.Fill(x + 6, y + 22, 20, 3, Pal(R_GOLD, 3));
        ShadedDisc(c, x + 16, y + 19, 2, 2, R_RED, 5, 7);
        ShadedDisc(c, x + 10, y + 19, 1.5, 1.5, R_BLUE, 5, 7);
        ShadedDisc(c, x + 22, y + 19, 1.5, 1.5, R_GREEN, 5, 7);
        Sparkle(c, x + 26, y + 9, f);
        break;
    case I_APPLE:
        ShadedDisc(c, x + 16, y + 19 - f, 10, 9, R_RED, 2, 7);
        c.Fill(x + 16, y + 6 - f, 2, 6, Pal(R_BROWN, 3));
        ShadedDisc(c, x + 21, y + 8 - f, 4, 2, R_GREEN, 3, 6);
        break;
    case I_CHERRY:
        // Stems come before the fruit so that the cherries cover their lower ends. Only the left
        // cherry moves with f.
        c.Line(x + 10, y + 20, x + 18, y + 5, Pal(R_FOREST, 4));
        c.Line(x + 22, y + 21, x + 18, y + 5, Pal(R_FOREST, 4));
        ShadedDisc(c, x + 10, y + 22 - f, 5, 5, R_RED, 2, 7);
        ShadedDisc(c, x + 22, y + 23, 5, 5, R_RED, 2, 7);
        ShadedDisc(c, x + 20, y + 6, 4, 2, R_GREEN, 3, 6);
        break;
    case I_MUSHROOM:
    case I_ONEUP: {
        int cap = kind == I_MUSHROOM ? R_RED : R_GREEN;
        ShadedBox(c, x + 10, y + 17 - f, 12, 12, R_CREAM, 3, 7);
        Eye(c, x + 13, y + 20 - f); Eye(c, x + 18, y + 20 - f);
        ShadedDisc(c, x + 16, y + 15 - f, 13, 9, cap, 2, 6);
        c.Fill(x + 3, y + 15 - f, 27, 3, Pal(cap, 2));
        ShadedDisc(c, x + 16, y + 10 - f, 4, 3, R_LIGHT, 7, 7);
        ShadedDisc(c, x + 7, y + 13 - f, 2, 2, R_LIGHT, 6, 7);
        ShadedDisc(c, x + 25, y + 13 - f, 2, 2, R_LIGHT, 6, 7);
        // With 1 - f the sparkle falls on frame 0, opposite to the other pictures, which sparkle
        // on frame 1.
        if (kind == I_ONEUP) Sparkle(c, x + 27, y + 4, 1 - f);
        break;
    }
    case I_POTION_RED: Potion(c, x, y, R_RED, f); break;
    case I_POTION_BLUE: Potion(c, x, y, R_BLUE, f); break;
    case I_CLOCK:
        ShadedDisc(c, x + 16, y + 17, 12, 12, R_GOLD, 2, 6);
        c.Disc(x + 16, y + 17, 9, 9, Pal(R_CREAM, 7));
        // Twelve marks at 30 degree steps on a radius of 7.5; k = 1, for example, rounds to 6
        // right and 4 down.
        for (int k = 0; k < 12; k++) c.Set(x + 16 + (int)std::lround(7.5 * std::cos(k * M_PI / 6)), y + 17 + (int)std::lround(7.5 * std::sin(k * M_PI / 6)), OUT_DARK);
        c.Line(x + 16, y + 17, x + 16, y + 11, OUT_DARK);
        c.Line(x + 16, y + 17, f ? x + 21 : x + 20, f ? y + 19 : y + 13, Pal(R_RED, 5));
        c.Fill(x + 14, y + 3, 4, 3, Pal(R_GOLD, 5));
        break;
    case I_WINGS:
        for (int side = 0; side < 2; side++)
            for (int k = 0; k < 4; k++) {
                int sx = side ? 1 : -1;
                // Feathers go outwards from k = 0 to 3, each shorter and lower than the last.
                // Frame 1 takes k off the y position, so the inner feather stays put while the
                // outermost rises from y + 20 to y + 17: the wing flaps from its root.
                ShadedDisc(c, x + 16 + sx * (5 + 3 * k), y + 14 + 2 * k - (f ? 2 * k : 0) / 2, 3, 7 - k, R_LIGHT, 4, 7);
            }
        ShadedDisc(c, x + 16, y + 16, 3, 4, R_GOLD, 4, 7);
        break;
    case I_BOOTS:
        ShadedBox(c, x + 11, y + 6, 10, 16, R_BROWN, 2, 6);
        ShadedBox(c, x + 6, y + 19, 16, 7, R_BROWN, 2, 6);
        c.Fill(x + 6, y + 25, 16, 3, Pal(R_GREY, 2));
        // Frame 0 draws all three streaks at shade 7; frame 1 fades them to 7, 6 and 5.
        for (int k = 0; k < 3; k++) c.Fill(x + 22 + 2 * k, y + 10 + 3 * k, 4, 2, Pal(R_LIGHT, 7 - k * f));
        break;
    case I_SWORD:
        // Each step moves one pixel diagonally but paints a 3 x 2 block, so the blocks overlap and
        // the blade has no gaps.
        for (int k = 0; k < 18; k++) c.Fill(x + 8 + k, y + 22 - k, 3, 2, Pal(R_COOL, 7 - (k & 1)));
        c.Line(x + 4, y + 20, x + 12, y + 28, Pal(R_GOLD, 5));
        c.Line(x + 5, y + 20, x + 13, y + 28, Pal(R_GOLD, 6));
        c.Line(x + 3, y + 29, x + 7, y + 25, Pal(R_BROWN, 3));
        Sparkle(c, x + 24, y + 6, f);
        break;
    case I_SHIELD:
        for (int j = 0; j < 24; j++) {
            // Full width for 14 rows, then one pixel less on each side per row, down to half = 2,
            // a tip 5 pixels wide.
            int half = j < 14 ? 11 : 11 - (j - 14);
            c.Fill(x + 16 - half, y + 4 + j, 2 * half + 1, 1, Pal(R_BLUE, j < 2 ? 6 : 4));
        }
        c.Fill(x + 15, y + 6, 3, 20, Pal(R_GOLD, 6));
        c.Fill(x + 8, y + 12, 17, 3, Pal(R_GOLD, 6));
        Sparkle(c, x + 9, y + 8, f);
        break;
    case I_BOMB:
        ShadedDisc(c, x + 15, y + 19, 10, 10, R_NAVY, 1, 5);
        c.Fill(x + 19, y + 6, 4, 4, Pal(R_GREY, 4));
        c.Line(x + 22, y + 6, x + 25, y + 3, Pal(R_SAND, 5));
        ShadedDisc(c, x + 26, y + 2 + f, 2, 2, f ? R_GOLD : R_ORANGE, 5, 7);
        c.Set(x + 10, y + 14, C_WHITE);
        break;
    case I_LEVER:
        ShadedBox(c, x + 4, y + 22, 24, 8, R_STONE, 2, 5);
        // The frame is the lever's position: 0 leans left with a red knob, 1 leans right with a
        // green one.
        c.Line(x + 16, y + 24, f ? x + 24 : x + 8, y + 8, Pal(R_GREY, 5));
        c.Line(x + 17, y + 24, f ? x + 25 : x + 9, y + 8, Pal(R_GREY, 6));
        ShadedDisc(c, f ? x + 25 : x + 8, y + 7, 3, 3, f ? R_GREEN : R_RED, 3, 7);
        break;
    case I_SIGN:
        c.Fill(x + 15, y + 18, 3, 13, Pal(R_BROWN, 3));
        ShadedBox(c, x + 3, y + 4, 26, 16, R_BROWN, 3, 6);
        for (int k = 0; k < 3; k++) c.Fill(x + 7, y + 8 + 4 * k, 14 + 4 * (k & 1), 1, Pal(R_BROWN, 1));
        if (f) c.Fill(x + 23, y + 6, 3, 3, Pal(R_GOLD, 7));
        break;
    case I_PORTAL:
        // The discs must go from large to small, so that each leaves only a ring of the one
        // before. The & 7 keeps the index within the eight colours starting at 8 * R_MAGIC: at r =
        // 12 the step is 6 on frame 0 and (6 + 3) & 7 = 1 on frame 1.
        for (int r = 12; r > 0; r -= 2) c.Disc(x + 16, y + 16, r, r + 2, 8 * R_MAGIC + ((r / 2 + f * 3) & 7));
        c.Disc(x + 16, y + 16, 3, 4, C_WHITE);
        break;
    case I_CHEST:
        ShadedBox(c, x + 3, y + 14, 26, 15, R_BROWN, 2, 6);
        // Frame 1 lifts the lid by three pixels. Closed, it reaches down to y + 15 and overlaps
        // the box; open, it ends at y + 12, and the gold strips drawn next fill the gap.
        ShadedBox(c, x + 3, y + (f ? 5 : 8), 26, 8, R_BROWN, 3, 6);
        c.Fill(x + 3, y + 13, 26, 2, Pal(R_GOLD, 5));
        c.Fill(x + 14, y + 13, 4, 6, Pal(R_GOLD, 6));
        if (f) { c.Fill(x + 6, y + 12, 20, 2, Pal(R_GOLD, 7)); Sparkle(c, x + 16, y + 4, 1); }
        break;
    case I_BELL:
        for (int j = 0; j < 18; j++) {
            // Half the width grows from 3 at the top to 10 at row 14, then jumps by two extra
            // pixels for the flared lip.
            int half = 3 + j / 2 + (j > 14) * 2;
            // On frame 1 the rows lean to the right by j / 6, so 0 at the top and 2 at the bottom,
            // as if the bell swung from its crown.
            c.Fill(x + 16 - half + (f ? (j / 6) : 0), y + 6 + j, 2 * half, 1, Pal(R_GOLD, j < 4 ? 6 : (j > 15 ? 3 : 5)));
        }
        ShadedDisc(c, x + 16, y + 26, 3, 2, R_GOLD, 3, 5);
        c.Fill(x + 15, y + 3, 3, 3, Pal(R_GOLD, 4));
        break;
    case I_CANDY:
        ShadedDisc(c, x + 16, y + 16, 8, 7, R_PINK, 3, 7);
        for (int k = 0; k < 3; k++) c.Line(x + 11 + 4 * k, y + 10, x + 9 + 4 * k, y + 22, Pal(R_LIGHT, 7));
        for (int s = -1; s <= 1; s += 2)
            for (int j = 0; j < 7; j++) c.Fill(x + 16 + s * (8 + j / 2) - (s > 0 ? 0 : 1), y + 13 - j / 2 + (f && s > 0), 2, 1 + j, Pal(R_PINK, 5));
        break;
    case I_CAKE:
        ShadedBox(c, x + 5, y + 16, 22, 12, R_CREAM, 3, 7);
        c.Fill(x + 5, y + 14, 22, 4, Pal(R_PINK, 6));
        for (int k = 0; k < 4; k++) c.Fill(x + 6 + 6 * k, y + 18, 3, 2 + (k & 1), Pal(R_PINK, 6));
        ShadedDisc(c, x + 16, y + 11, 3, 3, R_RED, 4, 7);
        c.Fill(x + 15, y + 4, 2, 5, Pal(R_SKY, 6));
        ShadedDisc(c, x + 16, y + 3 - f, 1.5, 2, R_GOLD, 6, 7);
        break;
    case I_RING:
        c.Disc(x + 16, y + 19, 9, 8, Pal(R_GOLD, 5));
        // The hole is cut before the stone is drawn because the two meet around y + 14; the other
        // way round the hole would bite into the stone.
        c.Disc(x + 16, y + 19, 6, 5, 0);
        c.Disc(x + 16, y + 10, 4, 4, Pal(R_ICE, 6));
        c.Set(x + 15, y + 8, C_WHITE);
        Sparkle(c, x + 24, y + 6, f);
        break;
    case I_BOOK:
        ShadedBox(c, x + 6, y + 5, 20, 24, R_PURPLE, 2, 6);
        c.Fill(x + 22, y + 6, 3, 22, Pal(R_CREAM, 6));
        ShadedDisc(c, x + 14, y + 15, 4, 4, R_GOLD, 4, 7);
        Sparkle(c, x + 9, y + 8, f);
        break;
    case I_ORB:
        ShadedDisc(c, x + 16, y + 15, 10, 10, f ? R_MAGIC : R_SKY, 2, 7);
        c.Fill(x + 9, y + 25, 14, 4, Pal(R_GOLD, 4));
        c.Set(x + 12, y + 10, C_WHITE);
        break;
    case I_FEATHER:
        for (int k = 0; k < 20; k++) {
            // Square sizes go up from 1 to 5, hold, and go down to 1 again along the diagonal.
            // Frame 1 moves these squares right by one, while the shaft drawn after them stays
            // where it is.
            int half = k < 4 ? k : (k > 15 ? 19 - k : 4);
            c.Fill(x + 8 + k - half / 2 + f, y + 26 - k - half / 2, half + 1, half + 1, Pal(R_LIGHT, 5 + (k & 1)));
        }
        c.Line(x + 6, y + 29, x + 27, y + 7, Pal(R_STONE, 4));
        break;
    case I_LEAF:
        ShadedDisc(c, x + 16, y + 15 + f, 9, 12, R_GREEN, 2, 6);
        c.Line(x + 16, y + 5 + f, x + 16, y + 30, Pal(R_FOREST, 2));
        for (int k = 0; k < 3; k++) { c.Line(x + 16, y + 12 + 5 * k, x + 11, y + 8 + 5 * k, Pal(R_FOREST, 3)); c.Line(x + 16, y + 12 + 5 * k, x + 21, y + 8 + 5 * k, Pal(R_FOREST, 3)); }
        break;
    case I_GOAL_DOOR:
        ShadedBox(c, x + 4, y + 2, 24, 30, R_GOLD, 2, 6);
        c.Fill(x + 7, y + 5, 18, 27, f ? Pal(R_LIGHT, 7) : Pal(R_NIGHT, 3));
        // Three stars on the dark frame only, at heights 9, 15 and 9, using the first, third and
        // fifth colours from 8 * R_TWINKLE.
        if (!f) for (int k = 0; k < 3; k++) c.Set(x + 10 + 5 * k, y + 9 + 6 * (k & 1), 8 * R_TWINKLE + k * 2);
        ShadedDisc(c, x + 16, y + 2, 4, 3, R_RED, 4, 7);
        break;
    case I_TROPHY:
        for (int j = 0; j < 12; j++) c.Fill(x + 8 + j / 3, y + 4 + j, 16 - 2 * (j / 3), 1, Pal(R_GOLD, j < 2 ? 7 : 5));
        c.Frame(x + 3, y + 6, 6, 6, Pal(R_GOLD, 4)); c.Frame(x + 23, y + 6, 6, 6, Pal(R_GOLD, 4));
        c.Fill(x + 14, y + 16, 4, 7, Pal(R_GOLD, 4));
        ShadedBox(c, x + 9, y + 23, 14, 6, R_BROWN, 2, 5);
        Sparkle(c, x + 10, y + 6, f);
        break;
    case I_LAMP:
        c.Fill(x + 6, y + 22, 20, 4, Pal(R_GOLD, 5));
        ShadedDisc(c, x + 14, y + 20, 8, 5, R_GOLD, 3, 7);
        c.Line(x + 22, y + 20, x + 28, y + 15, Pal(R_GOLD, 5));
        ShadedDisc(c, x + 28, y + 12 - f, 2, 3, R_LAVA, 4, 7);
        break;
    case I_SCROLL:
        ShadedBox(c, x + 7, y + 7, 18, 18, R_CREAM, 4, 7);
        ShadedDisc(c, x + 7, y + 16, 3, 10, R_SAND, 3, 6);
        ShadedDisc(c, x + 25, y + 16, 3, 10, R_SAND, 3, 6);
        for (int k = 0; k < 3; k++) c.Fill(x + 11, y + 11 + 4 * k, 10 - 3 * (k == 2 && f), 1, Pal(R_BROWN, 2));
        break;
    case I_NOTE:
        c.Fill(x + 12, y + 6, 2, 18, OUT_DARK); c.Fill(x + 22, y + 4, 2, 18, OUT_DARK);
        c.Fill(x + 12, y + 4 + f, 12, 4, Pal(R_BLUE, 4));
        ShadedDisc(c, x + 10, y + 24, 4, 3, R_BLUE, 3, 6);
        ShadedDisc(c, x + 20, y + 22, 4, 3, R_BLUE, 3, 6);
        break;
    case I_MOON:
        ShadedDisc(c, x + 15, y + 16, 11, 11, R_CREAM, 4, 7);
        // Erasing with a second disc leaves the crescent. Frame 1 moves the bite, not the moon,
        // and the outline is added only after this, so it sees the finished shape.
        c.Disc(x + 21, y + 12 + f, 9, 9, 0);
        Sparkle(c, x + 25, y + 24, f);
        break;
    case I_SUN:
        for (int k = 0; k < 8; k++) {
            // Rays are 45 degrees apart and frame 1 turns them by 22.5, so they land midway
            // between the old ones. The disc drawn afterwards hides where they meet.
            double a = k * M_PI / 4 + f * M_PI / 8;
            c.Line(x + 16, y + 16, x + 16 + (int)(14 * std::cos(a)), y + 16 + (int)(14 * std::sin(a)), Pal(R_ORANGE, 6));
        }
        ShadedDisc(c, x + 16, y + 16, 8, 8, R_GOLD, 4, 7);
        break;
    case I_SNOW:
        for (int k = 0; k < 6; k++) {
            double a = k * M_PI / 3 + f * 0.3;
            int ex = x + 16 + (int)(12 * std::cos(a)), ey = y + 16 + (int)(12 * std::sin(a));
            c.Line(x + 16, y + 16, ex, ey, Pal(R_ICE, 7));
            c.Set(ex, ey, C_WHITE);
        }
        c.Disc(x + 16, y + 16, 3, 3, Pal(R_ICE, 6));
        break;
    case I_FIRE_ORB:
        ShadedDisc(c, x + 16, y + 18, 9, 9, R_LAVA, 2, 7);
        for (int j = 0; j < 8; j++) c.Fill(x + 13 + f - j / 4, y + 3 + j, 2 + j / 2, 1, Pal(R_ORANGE, 6));
        break;
    case I_SKULL:
        ShadedDisc(c, x + 16, y + 14, 10, 10, R_LIGHT, 4, 7);
        c.Fill(x + 11, y + 20, 10, 7, Pal(R_LIGHT, 5));
        c.Disc(x + 12, y + 14, 3, 3 + f, OUT_DARK); c.Disc(x + 20, y + 14, 3, 3 + f, OUT_DARK);
        for (int k = 0; k < 3; k++) c.Fill(x + 12 + 3 * k, y + 23, 1, 4, OUT_DARK);
        break;
    case I_HOURGLASS:
        c.Fill(x + 7, y + 3, 18, 3, Pal(R_BROWN, 4)); c.Fill(x + 7, y + 27, 18, 3, Pal(R_BROWN, 4));
        for (int j = 0; j < 21; j++) {
            // The half-width falls from 8 at the top to 1 at row 10 and returns to 8 at row 20,
            // which forms both bulbs from one formula.
            int half = std::abs(10 - j) * 7 / 10 + 1;
            c.Fill(x + 16 - half, y + 6 + j, 2 * half, 1, Pal(R_ICE, 6));
            // Frame 0 has sand in rows 5 to 9 of the upper bulb, frame 1 in rows 15 to 20 of the
            // lower one.
            bool sand = f ? j > 14 : (j > 4 && j < 10);
            if (sand) c.Fill(x + 16 - half + 1, y + 6 + j, 2 * half - 2, 1, Pal(R_SAND, 5));
        }
        c.Fill(x + 15, y + 16, 2, 4, Pal(R_SAND, 5));
        break;
    case I_MAGNET:
        c.Disc(x + 16, y + 14, 11, 10, Pal(R_RED, 5));
        c.Disc(x + 16, y + 14, 5, 5, 0);
        // Wipes the lower half of the ring from y + 14 down, leaving an arch. The straight legs
        // and pale tips start at that same row, so they have to be drawn after it.
        c.Fill(x + 5, y + 14, 22, 14, 0);
        c.Fill(x + 5, y + 14, 6, 10, Pal(R_RED, 4)); c.Fill(x + 21, y + 14, 6, 10, Pal(R_RED, 4));
        c.Fill(x + 5, y + 24, 6, 4, Pal(R_LIGHT, 6)); c.Fill(x + 21, y + 24, 6, 4, Pal(R_LIGHT, 6));
        Sparkle(c, x + 16, y + 26, f);
        break;
    case I_PRESENT:
        ShadedBox(c, x + 5, y + 12, 22, 17, R_BLUE, 2, 6);
        ShadedBox(c, x + 4, y + 9 - f, 24, 5, R_BLUE, 3, 7);
        // Top and height both change with f, so the ribbon follows the lid up while its last row
        // stays at y + 28, the bottom of the box.
        c.Fill(x + 14, y + 9 - f, 4, 20 + f, Pal(R_GOLD, 6));
        ShadedDisc(c, x + 12, y + 6 - f, 4, 3, R_GOLD, 4, 7);
        ShadedDisc(c, x + 20, y + 6 - f, 4, 3, R_GOLD, 4, 7);
        break;
    default: break;
    }
}

// Projectiles (16 x 16), drawn moving left; the second frame animates.
void DrawShot(Canvas& c, int g, int f, int x, int y) {
    // Frame 1 makes the ball half a pixel wider and half a pixel flatter, a small wobble. A
    // non-zero core adds a white spot up and left of the centre.
    auto ball = [&](int ramp, double r, int core) {
        ShadedDisc(c, x + 8, y + 8, r + f * 0.5, r - f * 0.5, ramp, 3, 7);
        if (core) c.Disc(x + 7, y + 7, r / 2.5, r / 2.5, C_WHITE);
    };
    // Four blocks trail to the right, behind a shot that moves left, fading from shade 6 to 3.
    // Their one-pixel zigzag flips between the frames.
    auto trail = [&](int ramp) {
        for (int k = 0; k < 4; k++) c.Fill(x + 10 + k, y + 7 - (k + f) % 2, 2, 2, Pal(ramp, 6 - k));
    };
    switch (g) {
    case 0: ball(R_GOLD, 3, 1); break;
    case 1: ball(R_SKY, 5.5, 1); trail(R_SKY); break;
    case 2: ball(R_LAVA, 4.5, 0); trail(R_ORANGE); c.Disc(x + 7, y + 8, 2, 2, Pal(R_GOLD, 7)); break;
    case 3: ball(R_TWINKLE, 4.5, 1); break;
    case 4:
        for (int k = 0; k < 10; k++) c.Set(x + 3 + k, y + 4 + (int)(std::abs(k - 5) * 0.8) + f, Pal(R_ICE, 7));
        for (int k = 0; k < 8; k++) c.Set(x + 5 + k, y + 7 + (int)(std::abs(k - 4) * 0.8) + f, Pal(R_SKY, 6));
        break;
    case 5: ball(R_LAVA, 6.5, 0); c.Disc(x + 6, y + 8, 3, 3, Pal(R_GOLD, 7)); break;
    case 6:
        for (int k = 0; k < 5; k++) {
            // Five spokes 72 degrees apart, the first pointing up. Turning by 0.6 radians, about
            // 34 degrees, puts frame 1 nearly halfway between them.
            double a = -M_PI / 2 + k * 2 * M_PI / 5 + f * 0.6;
            c.Line(x + 8, y + 8, x + 8 + (int)(6 * std::cos(a)), y + 8 + (int)(6 * std::sin(a)), Pal(R_GOLD, 7));
        }
        c.Disc(x + 8, y + 8, 2, 2, C_WHITE);
        break;
    case 7:
        // Rows narrow from 9 pixels to 1. Pairs of rows are pushed right in turn, and since f adds
        // 2 to a cycle of 4, the frames push opposite pairs.
        for (int j = 0; j < 14; j++) c.Fill(x + 8 - (14 - j) / 3 + ((j + f * 2) % 4 < 2), y + 1 + j, 1 + 2 * ((14 - j) / 3), 1, Pal(R_ICE, 4 + (j & 1) * 2));
        break;
    case 8: for (int j = 0; j < 12; j++) c.Fill(x + 2 + (j * 3 + f * 5) % 6, y + 2 + j, 10 - (j & 3), 1, 8 * R_LAVA + (j & 7)); break;
    // The beam spans the whole cell width. Frame 1 is six rows thick instead of four, and its fill
    // covers the white core, which is why the core is painted a second time.
    case 9: c.Fill(x, y + 6, 16, 4, Pal(R_SKY, 6)); c.Fill(x, y + 7, 16, 2, C_WHITE); if (f) c.Fill(x, y + 5, 16, 6, Pal(R_SKY, 4)), c.Fill(x, y + 7, 16, 2, C_WHITE); break;
    case 10: ShadedDisc(c, x + 8, y + 8, 6, 3 + f, R_GREEN, 2, 6); c.Line(x + 2, y + 8, x + 14, y + 8, Pal(R_FOREST, 2)); break;
    case 11:
        c.Line(x + 12, y + 1, x + 6, y + 7, Pal(R_GOLD, 7)); c.Line(x + 6, y + 7, x + 10, y + 8, Pal(R_GOLD, 7));
        c.Line(x + 10, y + 8, x + 3, y + 15, Pal(R_GOLD, 7)); c.Line(x + 11, y + 2, x + 5, y + 8, f ? C_WHITE : Pal(R_GOLD, 5));
        break;
    case 12:
        for (int k = 0; k < 4; k++) {
            double a = k * M_PI / 2 + f * M_PI / 4;
            for (int r = 0; r < 7; r++) c.Set(x + 8 + (int)(r * std::cos(a)), y + 8 + (int)(r * std::sin(a)), Pal(R_COOL, 7 - r / 2));
        }
        c.Disc(x + 8, y + 8, 1.5, 1.5, OUT_DARK);
        break;
    case 13: for (int k = 0; k < 10; k++) c.Fill(x + 3 + k, y + 7 - (k < 5 ? k / 2 : (9 - k) / 2) + f, 1, 2 + (k > 2 && k < 8), Pal(R_LIGHT, 6 + (k & 1))); break;
    case 14: ball(R_BRICK, 5, 0); trail(R_LAVA); break;
    case 15: c.Fill(x + 7, y + 2, 3, 12, Pal(R_GOLD, 7)); c.Fill(x + 3, y + 5, 11, 3, Pal(R_GOLD, 7)); if (f) c.Set(x + 8, y + 6, C_WHITE); break;
    case 16: ball(R_NIGHT, 5, 0); c.Disc(x + 8, y + 8, 2, 2, Pal(R_MAGIC, 7)); break;
    case 17: for (int k = 0; k < 12; k++) c.Set(x + 2 + k, y + 8 + ((k + f) % 3) - 1, Pal(R_PURPLE, 5 + (k & 1))); c.Disc(x + 3, y + 8, 2, 2, Pal(R_PURPLE, 7)); break;
    case 18:
        ShadedDisc(c, x + 8, y + 7, 5, 5, R_LIGHT, 4, 7);
        c.Fill(x + 5, y + 6, 2, 2 + f, OUT_DARK); c.Fill(x + 9, y + 6, 2, 2 + f, OUT_DARK);
        c.Fill(x + 6, y + 11, 5, 2, Pal(R_LIGHT, 5));
        break;
    // Both radii grow by f, so the ring expands but stays three pixels thick.
    case 19: c.Disc(x + 8, y + 8, 6 + f, 6 + f, Pal(R_PURPLE, 3)); c.Disc(x + 8, y + 8, 3 + f, 3 + f, 0); break;
    case 20:
        c.Fill(x + 2, y + 7, 12, 2, Pal(R_BROWN, 5));
        for (int k = 0; k < 3; k++) c.Fill(x + 2 + k, y + 7 - k, 1, 2 + 2 * k, Pal(R_COOL, 7));
        c.Fill(x + 12, y + 5 + f, 3, 2, Pal(R_RED, 6)); c.Fill(x + 12, y + 9 - f, 3, 2, Pal(R_RED, 6));
        break;
    // The % 12 keeps each spark between 2 and 13 in the cell. x and y take different bits of the
    // hash so that they don't simply follow each other.
    case 21: for (int k = 0; k < 5; k++) { uint32_t r = Hash(k, 21, f); c.Set(x + 2 + r % 12, y + 2 + (r >> 8) % 12, 8 * R_TWINKLE + k); } c.Disc(x + 8, y + 8, 2, 2, C_WHITE); break;
    case 22: c.Disc(x + 8, y + 8, 5 + f * 0.5, 5 + f * 0.5, Pal(R_SKY, 6)); c.Disc(x + 8, y + 8, 3.5, 3.5, 0); c.Set(x + 6, y + 5, C_WHITE); break;
    case 23: ShadedDisc(c, x + 8, y + 9, 4, 5, R_WATER, 2, 7); for (int j = 0; j < 4; j++) c.Fill(x + 8 - j / 2, y + 1 + j + f, 1 + j, 1, Pal(R_SKY, 6)); break;
    // The centre drops by one as the height radius shrinks by one, so the blob squashes while its
    // underside stays at y + 14.
    case 24: ShadedDisc(c, x + 8, y + 8 + f, 6, 6 - f, R_PINK, 3, 7); c.Fill(x + 2, y + 8 + f, 12, 1, Pal(R_PINK, 2)); break;
    case 25: ShadedDisc(c, x + 8, y + 8, 6, 5, R_STONE, 2, 6); c.Set(x + 6 + f, y + 6, Pal(R_STONE, 7)); break;
    case 26: c.Fill(x + 3, y + 7, 10, 2, Pal(R_LIGHT, 6)); ShadedDisc(c, x + 3, y + 7 + f, 2, 2, R_LIGHT, 5, 7); ShadedDisc(c, x + 13, y + 8 - f, 2, 2, R_LIGHT, 5, 7); break;
    default: break;
    }
}

// The sword's swing, facing left: raised, level, lowered.
void DrawSwordFrame(Canvas& c, int f, int x, int y) {
    // Heights of the blade's tip and hilt end by frame: f = 0 runs from hilt 16 up to tip 2, f = 2
    // from hilt 9 down to tip 20. f indexes both arrays unchecked and must be 0 to 2.
    int tipY[3] = {2, 11, 20}, baseY[3] = {16, 12, 9};
    // Three lines one row apart, from light to dark, give the blade its thickness and a shaded
    // lower edge.
    c.Line(x + 28, y + baseY[f], x + 3, y + tipY[f], Pal(R_COOL, 7));
    c.Line(x + 28, y + baseY[f] + 1, x + 3, y + tipY[f] + 1, Pal(R_COOL, 5));
    c.Line(x + 27, y + baseY[f] + 2, x + 5, y + tipY[f] + 2, Pal(R_COOL, 3));
    // swing trail
    for (int k = 0; k < 3; k++) c.Set(x + 6 + 6 * k, y + tipY[f] + (f == 0 ? 3 + k * 2 : (f == 2 ? -3 - k : 3)), Pal(R_ICE, 6));
    c.Fill(x + 27, y + baseY[f] - 3, 2, 7, Pal(R_GOLD, 5));
    c.Fill(x + 29, y + baseY[f], 3, 2, Pal(R_BROWN, 4));
}

}  // namespace

// Draws one outlined item at x, y on a canvas. Number 0 and numbers from GRAPHIC_COUNT up are
// ignored, so callers may pass an empty slot.
void DrawItem(Canvas& c, int g, int f, int x, int y) {
    if (g <= 0 || g >= GRAPHIC_COUNT) return;
    // A private blank cell keeps the pictures' erasing with colour 0 away from whatever is already
    // on c, and lets AutoOutline work on this item alone.
    Canvas cell(32, 32, 0);
    DrawItemKind(cell, g, f, 0, 0);
    AutoOutline(cell, 0, 0, 32, 32, OUT_DARK);
    c.Blit(cell, 0, 0, 32, 32, x, y);
}

// Starts at graphic 1 because 0 is the empty item. Graphics without a case in DrawItemKind simply
// leave their cells blank.
Canvas MakeItemSheet() {
    Canvas c(g_Sheets[SHEET_ITEM].nWidth, g_Sheets[SHEET_ITEM].nHeight, 0);
    for (int g = 1; g < GRAPHIC_COUNT; g++)
        for (int f = 0; f < 2; f++) {
            SheetRect r = ItemRect(g, f), icon = ItemIconRect(g, f);
            DrawItem(c, g, f, r.x, r.y);
            // Source and target are the same canvas, so the full-size picture must already be on
            // it. The icon is therefore reduced from the outlined version.
            HalfSize(c, r.x, r.y, 32, 32, c, icon.x, icon.y, 1);
        }
    return c;
}

// Draws only left-facing pictures and makes the right-facing ones by copying and mirroring, so a
// change to a drawing reaches both directions.
Canvas MakeShotSheet() {
    Canvas c(g_Sheets[SHEET_SHOT].nWidth, g_Sheets[SHEET_SHOT].nHeight, 0);
    for (int f = 0; f < 3; f++) {
        SheetRect left = SwordRect(f, 0), right = SwordRect(f, 1);
        // There is no scratch cell here: a stroke beyond the 32 x 24 area would land in a
        // neighbouring cell of the sheet.
        DrawSwordFrame(c, f, left.x, left.y);
        // Outlining before the copy gives both directions the same outline; done after it, the
        // right-facing cell would have none.
        AutoOutline(c, left.x, left.y, 32, 24, OUT_DARK);
        c.Blit(c, left.x, left.y, 32, 24, right.x, right.y, true);
        // Flips the copy in place, so the grip at columns 29 to 31 ends up at columns 0 to 2 and
        // the blade points right.
        c.MirrorX(right.x, right.y, 32, 24);
    }
    for (int g = 0; g < SHOT_GRAPHICS; g++)
        for (int f = 0; f < 2; f++) {
            SheetRect left = ShotRect(g, f, 0), right = ShotRect(g, f, 1);
            // Shots that cut holes with colour 0 do so directly on the sheet, which works because
            // their cell is still blank at this point.
            DrawShot(c, g, f, left.x, left.y);
            AutoOutline(c, left.x, left.y, 16, 16, OUT_DARK);
            c.Blit(c, left.x, left.y, 16, 16, right.x, right.y, true);
            c.MirrorX(right.x, right.y, 16, 16);
        }
    return c;
}
