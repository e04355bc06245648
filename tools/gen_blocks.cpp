// The block sheet: 51 block graphics as the game's cells, the editor palette's cells and the
// half-size cells of the editor's view. Water and lava use the animated palette groups.
#include "tools/pictures.h"

#include <cmath>

namespace {

// The values double as graphic numbers: DrawBlock passes its number straight on as the kind, and
// MakeBlockSheet places each picture by it. Inserting a kind in the middle would therefore
// renumber and move those after it; B_NONE keeps 0 free for no graphic.
enum BlockKind {
    B_NONE, B_GRASS, B_DIRT, B_BRICK, B_STONEBRICK, B_CASTLE, B_PLANK, B_ICE, B_SNOW, B_SAND,
    B_SANDSTONE, B_METAL, B_BONUS, B_CLOUD, B_SPIKES_UP, B_SPIKES_DOWN, B_LAVA, B_WATER_TOP,
    B_WATER, B_SPRING, B_CONVEYOR_L, B_CONVEYOR_R, B_LADDER, B_LEAVES, B_TRUNK, B_BUSH, B_FLOWER,
    B_TUFT, B_DARKSTONE, B_CRYSTAL, B_GOLD, B_GLASS, B_PIPE_H, B_PIPE_V, B_DOOR, B_WINDOW,
    B_PILLAR, B_CHAIN, B_TORCH, B_STAR, B_CHECKER_A, B_CHECKER_B, B_BRIDGE, B_MUSHROOM_TOP,
    B_CAVE, B_MOSS, B_CRACKED, B_SPACEMETAL, B_POISON, B_THORNS, B_HINT, B_SWITCH
};

// density is a percentage and lo..hi is inclusive, so hi must not be below lo. The hash takes
// positions relative to the block, which makes the pattern independent of where on the sheet it is
// drawn.
void Speckle(Canvas& c, int x, int y, int w, int h, int ramp, int lo, int hi, uint32_t seed, int density) {
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            uint32_t r = Hash(i, j, seed);
            // The low bits decide whether a pixel is set and higher bits pick the shade, so the
            // two choices are not tied together. With lo 2 and hi 5 the remainder 0..3 gives
            // shades 2 to 5.
            if ((int)(r % 100) < density) c.Set(x + i, y + j, Pal(ramp, lo + (int)((r >> 8) % (uint32_t)(hi - lo + 1))));
        }
}

// Lays the mortar first and leaves it showing between bricks. rows divides the 32 pixels, so 4
// rows are 8 high, and seed varies only the shades.
void Bricks(Canvas& c, int x, int y, int ramp, int mortar, int rows, int seed) {
    c.Fill(x, y, 32, 32, Pal(mortar, 3));
    int bh = 32 / rows;
    for (int r = 0; r < rows; r++) {
        int off = (r & 1) ? 8 : 0;
        // Starts at -1 so that a shifted row also gets the brick cut by the left edge. There the
        // pieces are 7, 15 and 8 wide, and the outer two join up across neighbouring blocks.
        for (int k = -1; k < 3; k++) {
            int bx = x + off + 16 * k, by = y + r * bh;
            int x0 = std::max(bx, x), x1 = std::min(bx + 15, x + 32);
            // Drops bricks that clipping left empty or too thin, such as k = -1 and k = 2 in an
            // unshifted row.
            if (x1 - x0 < 2) continue;
            // Adding 4 keeps the hash argument positive. The shade is 3 to 5, so the highlight at
            // + 2 and the shadow at - 1 stay within the ramp.
            int shade = 3 + (int)(Hash(k + 4, r, seed) % 3);
            c.Fill(x0, by, x1 - x0, bh - 1, Pal(ramp, shade));
            c.Fill(x0, by, x1 - x0, 1, Pal(ramp, shade + 2));
            c.Fill(x0, by + bh - 2, x1 - x0, 1, Pal(ramp, shade - 1));
        }
    }
}

void Spikes(Canvas& c, int x, int y, bool up) {
    for (int k = 0; k < 4; k++) {
        int cx = x + 4 + 8 * k;
        for (int j = 0; j < 14; j++) {
            // The tip is one pixel wide and the width grows by two every third row, up to 11 at
            // the base.
            int half = j / 3 + (j > 0);
            // Both directions count j from the tip: upward spikes run from y + 17 down to y + 30,
            // hanging ones from y + 14 up to y + 1.
            int yy = up ? y + 31 - 14 + j : y + 14 - j;
            for (int i = -half; i <= half; i++) c.Set(cx + i, yy, Pal(R_COOL, i < 0 ? 6 : 3));
        }
    }
    // Drawn after the spikes so that the bar covers their widest rows, where neighbours run into
    // each other.
    c.Fill(x, up ? y + 28 : y, 32, 4, Pal(R_GREY, 3));
    c.Fill(x, up ? y + 28 : y + 3, 32, 1, Pal(R_GREY, 5));
}

// Pixels are written as cycle positions, not through Pal, because neighbouring phases must be
// neighbouring palette entries for a rotation to look like flow.
void Water(Canvas& c, int x, int y, bool top) {
    for (int j = 0; j < 32; j++)
        for (int i = 0; i < 32; i++) {
            // The sine bends the bands into waves and the mask keeps the phase inside the group.
            // At i = 8, j = 3 the sum is 2 + 1 - 1 = 2, entry 194.
            int phase = (int)(i / 4 + j / 3 + (int)(2 * std::sin((i + j) * 0.4))) & 7;
            c.Set(x + i, y + j, 8 * R_WATER + phase);
        }
    if (top) {
        c.Fill(x, y, 32, 6, 0);
        for (int i = 0; i < 32; i++) {
            // The wave repeats every 16 columns, so two fit a block and the surface continues into
            // the next one. At i = 4 the sine is 1, 1.5 rounds to 2, h is 8 and the crest takes
            // rows 6 and 7.
            int h = 6 + (int)std::lround(1.5 * std::sin(i * 2 * M_PI / 16));
            c.Fill(x + i, y + h - 2, 1, 2, Pal(R_ICE, 7));
        }
        for (int i = 0; i < 32; i++) {
            int h = 6 + (int)std::lround(1.5 * std::sin(i * 2 * M_PI / 16));
            for (int j = 0; j < h - 2; j++) c.Set(x + i, y + j, 0);
        }
    }
}

// dir below zero points the arrows left, anything else right. They repeat every 8 pixels, so belts
// laid side by side show an even pattern.
void Conveyor(Canvas& c, int x, int y, int dir) {
    ShadedBox(c, x, y + 4, 32, 24, R_GREY, 1, 4);
    for (int i = 0; i < 32; i += 8) {
        for (int k = 0; k < 4; k++) {
            // Column k = 0 is 8 high and k = 3 is 2 high, so the arrow points the way in which k
            // moves ax.
            int ax = dir < 0 ? x + i + 5 - k : x + i + 2 + k;
            c.Fill(ax, y + 12 + k, 1, 8 - 2 * k, Pal(R_GOLD, 6));
        }
    }
    c.Fill(x, y + 4, 32, 2, Pal(R_GREY, 6));
    c.Fill(x, y + 26, 32, 2, Pal(R_GREY, 1));
    ShadedDisc(c, x + 4, y + 28, 3, 3, R_COOL, 2, 6);
    ShadedDisc(c, x + 28, y + 28, 3, 3, R_COOL, 2, 6);
}

// x and y are the top left corner of a 32 x 32 cell that should still be transparent, as many
// kinds leave part of it undrawn. Within a case later calls paint over earlier ones, so their
// order matters. An unknown kind draws nothing.
void DrawBlockKind(Canvas& c, int kind, int x, int y) {
    switch (kind) {
    case B_GRASS:
        c.Fill(x, y, 32, 32, Pal(R_BROWN, 3));
        Speckle(c, x, y, 32, 32, R_BROWN, 2, 5, 11, 25);
        for (int i = 0; i < 32; i++) {
            // Blades are 7 to 9 pixels long, and the dark pixel under each one separates the grass
            // from the soil.
            int h = 7 + (int)(Hash(i, 1) % 3);
            c.Fill(x + i, y, 1, h, Pal(R_GREEN, 4 + (i % 3 == 0)));
            c.Set(x + i, y + h, Pal(R_FOREST, 2));
        }
        c.Fill(x, y, 32, 2, Pal(R_GREEN, 6));
        break;
    case B_DIRT:
        c.Fill(x, y, 32, 32, Pal(R_BROWN, 3));
        Speckle(c, x, y, 32, 32, R_BROWN, 1, 5, 12, 30);
        // The stones have their centres at 6,8, 16,17 and 26,14, which avoids a visible row.
        for (int k = 0; k < 3; k++) ShadedDisc(c, x + 6 + 10 * k, y + 8 + 9 * (k & 1) + 6 * (k == 2), 2.5, 2, R_STONE, 3, 6);
        break;
    case B_BRICK: Bricks(c, x, y, R_BRICK, R_STONE, 4, 3); break;
    case B_STONEBRICK: Bricks(c, x, y, R_STONE, R_GREY, 4, 4); break;
    case B_CASTLE:
        c.Fill(x, y, 32, 32, Pal(R_COOL, 2));
        for (int r = 0; r < 2; r++)
            for (int k = 0; k < 2; k++) {
                int bx = x + 16 * k + (r ? 8 : 0) % 16, by = y + 16 * r;
                ShadedBox(c, bx, by, 15, 15, R_COOL, 2, 5);
            }
        Speckle(c, x, y, 32, 32, R_COOL, 2, 4, 5, 8);
        break;
    case B_PLANK:
        for (int r = 0; r < 4; r++) {
            ShadedBox(c, x, y + 8 * r, 32, 8, R_BROWN, 2, 6);
            // The knot and the nail change sides on every other plank: columns 4 and 27, then 24
            // and 9.
            c.Set(x + 4 + 20 * (r & 1), y + 8 * r + 4, Pal(R_BROWN, 1));
            c.Set(x + 27 - 18 * (r & 1), y + 8 * r + 3, Pal(R_GOLD, 5));
        }
        break;
    case B_ICE:
        ShadedBox(c, x, y, 32, 32, R_ICE, 2, 7);
        c.Fill(x + 2, y + 2, 28, 28, Pal(R_ICE, 4));
        c.Line(x + 4, y + 12, x + 12, y + 4, C_WHITE);
        c.Line(x + 4, y + 18, x + 18, y + 4, Pal(R_ICE, 7));
        c.Line(x + 16, y + 28, x + 28, y + 16, Pal(R_ICE, 6));
        // Raw entries 0, 2 and 4 of the twinkle group, so that the three sparkles are at different
        // points of the cycle and do not flash together.
        for (int k = 0; k < 3; k++) c.Set(x + 8 + 8 * k, y + 20 - 4 * k, 8 * R_TWINKLE + k * 2);
        break;
    case B_SNOW:
        c.Fill(x, y, 32, 32, Pal(R_STONE, 3));
        Speckle(c, x, y, 32, 32, R_STONE, 2, 4, 7, 30);
        // The lower edge of the snow varies between 8 and 11 pixels, and every fifth column is one
        // shade lighter.
        for (int i = 0; i < 32; i++) c.Fill(x + i, y, 1, 8 + (int)(Hash(i, 9) % 4), Pal(R_ICE, 6 + (i % 5 == 0)));
        c.Fill(x, y, 32, 2, C_WHITE);
        break;
    case B_SAND:
        c.Fill(x, y, 32, 32, Pal(R_SAND, 4));
        Speckle(c, x, y, 32, 32, R_SAND, 2, 6, 8, 35);
        // The cast cuts the sine to -1, 0 or 1, so the ripple stays in rows 9 to 11.
        for (int i = 0; i < 32; i++) c.Set(x + i, y + 10 + (int)(2 * std::sin(i * 0.4)), Pal(R_SAND, 6));
        break;
    case B_SANDSTONE: Bricks(c, x, y, R_SAND, R_BROWN, 2, 5); break;
    case B_METAL:
        ShadedBox(c, x, y, 32, 32, R_COOL, 2, 6);
        c.Fill(x + 2, y + 2, 28, 28, Pal(R_COOL, 4));
        // Each rivet is a light pixel with a dark one diagonally below it, matching the light from
        // the upper left.
        for (int i : {4, 27}) for (int j : {4, 27}) { c.Set(x + i, y + j, Pal(R_COOL, 7)); c.Set(x + i + 1, y + j + 1, Pal(R_COOL, 1)); }
        c.Line(x + 6, y + 25, x + 25, y + 6, Pal(R_COOL, 5));
        break;
    case B_BONUS:
        ShadedBox(c, x, y, 32, 32, R_GOLD, 1, 6);
        c.Fill(x + 2, y + 2, 28, 28, Pal(R_GOLD, 4));
        for (int i : {3, 27}) for (int j : {3, 27}) c.Fill(x + i, y + j, 2, 2, Pal(R_BROWN, 2));
        // a question mark
        c.Fill(x + 12, y + 7, 8, 3, Pal(R_LIGHT, 7)); c.Fill(x + 18, y + 9, 3, 6, Pal(R_LIGHT, 7));
        c.Fill(x + 14, y + 14, 5, 3, Pal(R_LIGHT, 7)); c.Fill(x + 14, y + 17, 3, 3, Pal(R_LIGHT, 7));
        c.Fill(x + 14, y + 22, 3, 3, Pal(R_LIGHT, 7));
        break;
    case B_CLOUD:
        ShadedDisc(c, x + 8, y + 12, 8, 7, R_LIGHT, 4, 7);
        ShadedDisc(c, x + 20, y + 9, 10, 8, R_LIGHT, 4, 7);
        ShadedDisc(c, x + 27, y + 13, 6, 5, R_LIGHT, 4, 7);
        // Full-width bars close the gaps under the three puffs, so that clouds side by side form
        // one bank.
        c.Fill(x, y + 13, 32, 5, Pal(R_LIGHT, 5));
        c.Fill(x, y + 17, 32, 2, Pal(R_SKY, 6));
        break;
    case B_SPIKES_UP: Spikes(c, x, y, true); break;
    case B_SPIKES_DOWN: Spikes(c, x, y, false); break;
    case B_LAVA:
        for (int j = 0; j < 32; j++)
            for (int i = 0; i < 32; i++) {
                // Same scheme as in Water with other band widths; the bubbles added below use the
                // gold ramp, which is outside the animated groups, and keep their colours.
                int phase = (int)(i / 3 + j / 4 + (int)(2 * std::sin(i * 0.5 + j * 0.2))) & 7;
                c.Set(x + i, y + j, 8 * R_LAVA + phase);
            }
        for (int k = 0; k < 3; k++) ShadedDisc(c, x + 6 + 10 * k, y + 6 + 12 * (k & 1), 2, 2, R_GOLD, 5, 7);
        break;
    case B_WATER_TOP: Water(c, x, y, true); break;
    case B_WATER: Water(c, x, y, false); break;
    case B_SPRING:
        ShadedBox(c, x + 4, y + 24, 24, 8, R_GREY, 1, 5);
        // Odd coils sit two pixels to the right and are two shades darker, which reads as the far
        // side of the spiral.
        for (int k = 0; k < 4; k++) c.Fill(x + 8 + (k & 1) * 2, y + 12 + 3 * k, 14, 2, Pal(R_COOL, 6 - (k & 1) * 2));
        ShadedBox(c, x + 2, y + 6, 28, 6, R_RED, 2, 7);
        break;
    case B_CONVEYOR_L: Conveyor(c, x, y, -1); break;
    case B_CONVEYOR_R: Conveyor(c, x, y, 1); break;
    case B_LADDER:
        c.Fill(x + 5, y, 3, 32, Pal(R_BROWN, 4)); c.Fill(x + 24, y, 3, 32, Pal(R_BROWN, 3));
        // Rungs at 4, 12, 20 and 28 keep the spacing of 8 across the border when ladders are
        // stacked.
        for (int k = 0; k < 4; k++) c.Fill(x + 8, y + 4 + 8 * k, 16, 2, Pal(R_BROWN, 5));
        break;
    case B_LEAVES:
        c.Fill(x, y, 32, 32, Pal(R_FOREST, 3));
        for (int k = 0; k < 14; k++) {
            // One hash supplies both coordinates from different bits, so the leaves look scattered
            // but land in the same places on each run.
            uint32_t r = Hash(k, 21);
            ShadedDisc(c, x + (r % 32), y + ((r >> 8) % 32), 4, 3, R_FOREST, 2, 6);
        }
        break;
    case B_TRUNK:
        c.Fill(x + 6, y, 20, 32, Pal(R_BROWN, 3));
        // i & 4 alternates between 0 and 4, giving shades 2 and 4. The light edge drawn next
        // covers the first of these lines, at column 7.
        for (int i = 0; i < 20; i += 4) c.Fill(x + 7 + i, y, 1, 32, Pal(R_BROWN, 2 + (i & 4) / 2));
        c.Fill(x + 6, y, 2, 32, Pal(R_BROWN, 5));
        c.Fill(x + 24, y, 2, 32, Pal(R_BROWN, 1));
        break;
    case B_BUSH:
        ShadedDisc(c, x + 9, y + 22, 9, 9, R_GREEN, 2, 6);
        ShadedDisc(c, x + 22, y + 20, 10, 11, R_GREEN, 2, 6);
        c.Fill(x + 2, y + 26, 28, 6, Pal(R_GREEN, 2));
        ShadedDisc(c, x + 14, y + 16, 2, 2, R_RED, 5, 7);
        break;
    case B_FLOWER:
        c.Fill(x + 15, y + 14, 2, 18, Pal(R_GREEN, 3));
        ShadedDisc(c, x + 11, y + 24, 4, 2, R_GREEN, 3, 6);
        for (int k = 0; k < 5; k++) {
            // Five petals 72 degrees apart on a circle of radius 5; the gold centre comes
            // afterwards to cover the place where they meet.
            double a = k * 2 * M_PI / 5;
            ShadedDisc(c, x + 16 + 5 * std::cos(a), y + 10 + 5 * std::sin(a), 3, 3, R_PINK, 4, 7);
        }
        ShadedDisc(c, x + 16, y + 10, 2.5, 2.5, R_GOLD, 5, 7);
        break;
    case B_TUFT:
        // Even blades lean two pixels left and odd ones two pixels right, with tips at rows 20, 22
        // and 24 in turn.
        for (int k = 0; k < 7; k++) c.Line(x + 4 + 4 * k, y + 31, x + 2 + 4 * k + (k & 1) * 4, y + 20 + (k % 3) * 2, Pal(R_GREEN, 3 + (k & 1) * 2));
        break;
    // With the outline ramp as mortar, Pal's shade 3 is entry 4, the dark blue outline.
    case B_DARKSTONE: Bricks(c, x, y, R_NIGHT, R_OUTLINE, 2, 9); break;
    case B_CRYSTAL:
        c.Fill(x, y, 32, 32, Pal(R_CAVE, 2));
        for (int k = 0; k < 3; k++) {
            int cx = x + 7 + 9 * k, h = 18 + 6 * (k & 1);
            for (int j = 0; j < h; j++) {
                // The point widens to 9 pixels by row 8 and then keeps that width.
                int half = std::min(j / 2, 4);
                // i can be negative, and the mask still lands in the group: i = -4, j = 8, k = 0
                // gives -2, which becomes 6. A remainder with % would stay negative and pick an
                // entry of another ramp.
                for (int i = -half; i <= half; i++) c.Set(cx + i, y + 31 - h + j, 8 * R_MAGIC + ((i + j / 3 + k) & 7));
            }
        }
        break;
    case B_GOLD:
        ShadedBox(c, x, y, 32, 32, R_GOLD, 2, 7);
        // Glitter lies on diagonals eight pixels apart and stays two pixels clear of each side, so
        // the bevel is kept.
        for (int j = 0; j < 32; j++)
            for (int i = 0; i < 32; i++)
                if (((i + j) & 7) == 0 && i > 1 && j > 1 && i < 30 && j < 30) c.Set(x + i, y + j, 8 * R_GLITTER + ((i / 8 + j / 8) & 7));
        break;
    case B_GLASS:
        // Only frames and glints are drawn; the inside stays transparent so the background shows
        // through.
        c.Frame(x, y, 32, 32, Pal(R_SKY, 6));
        c.Frame(x + 1, y + 1, 30, 30, Pal(R_SKY, 3));
        c.Line(x + 5, y + 14, x + 14, y + 5, Pal(R_ICE, 7));
        c.Line(x + 5, y + 20, x + 20, y + 5, Pal(R_ICE, 6));
        break;
    case B_PIPE_H:
        // The shade climbs from 2 to 5 at the middle and falls back the same way, which makes the
        // pipe look round. B_PIPE_V uses the same profile across columns.
        for (int j = 0; j < 24; j++) c.Fill(x, y + 4 + j, 32, 1, Pal(R_GREEN, 2 + (j < 12 ? j / 3 : (23 - j) / 3)));
        c.Fill(x, y + 4, 32, 1, OUT_GREEN); c.Fill(x, y + 27, 32, 1, OUT_GREEN);
        break;
    case B_PIPE_V:
        for (int i = 0; i < 24; i++) c.Fill(x + 4 + i, y, 1, 32, Pal(R_GREEN, 2 + (i < 12 ? i / 3 : (23 - i) / 3)));
        c.Fill(x + 4, y, 1, 32, OUT_GREEN); c.Fill(x + 27, y, 1, 32, OUT_GREEN);
        break;
    case B_DOOR:
        ShadedBox(c, x + 4, y + 2, 24, 30, R_BROWN, 1, 6);
        c.Fill(x + 6, y + 4, 20, 28, Pal(R_BROWN, 3));
        for (int i = 0; i < 20; i += 5) c.Fill(x + 6 + i, y + 4, 1, 28, Pal(R_BROWN, 2));
        ShadedDisc(c, x + 22, y + 18, 1.8, 1.8, R_GOLD, 5, 7);
        break;
    case B_WINDOW:
        Bricks(c, x, y, R_STONE, R_GREY, 4, 6);
        c.Fill(x + 8, y + 6, 16, 20, Pal(R_NIGHT, 3));
        c.Fill(x + 15, y + 6, 2, 20, Pal(R_BROWN, 3));
        c.Fill(x + 8, y + 15, 16, 2, Pal(R_BROWN, 3));
        // Lights only the upper left pane, one pixel inside its edges; the others keep the night
        // colour.
        c.Fill(x + 9, y + 7, 5, 7, Pal(R_GOLD, 5));
        break;
    case B_PILLAR:
        ShadedBox(c, x + 6, y, 20, 32, R_LIGHT, 2, 6);
        for (int i = 9; i < 24; i += 4) c.Fill(x + i, y, 1, 32, Pal(R_LIGHT, 2));
        c.Fill(x + 3, y, 26, 3, Pal(R_LIGHT, 5)); c.Fill(x + 3, y + 29, 26, 3, Pal(R_LIGHT, 3));
        break;
    case B_CHAIN:
        // Links alternate between 6 and 8 wide around the same centre. Each is 9 high at a pitch
        // of 8, so it shares a row with the one below.
        for (int k = 0; k < 4; k++) c.Frame(x + 13 - (k & 1), y + 8 * k, 6 + 2 * (k & 1), 9, Pal(R_GREY, 5));
        break;
    case B_TORCH:
        c.Fill(x + 14, y + 14, 4, 16, Pal(R_BROWN, 4));
        c.Fill(x + 12, y + 12, 8, 3, Pal(R_GREY, 4));
        // Each row takes the next lava entry, so a rotation moves the colours along the flame;
        // rows 8 and 9 start again at entries 0 and 1.
        for (int j = 0; j < 10; j++) c.Fill(x + 16 - (10 - j) / 3, y + 2 + j, 1 + 2 * ((10 - j) / 3), 1, 8 * R_LAVA + (j & 7));
        break;
    case B_STAR:
        ShadedBox(c, x, y, 32, 32, R_NAVY, 2, 5);
        for (int k = 0; k < 5; k++) {
            // Starts at a quarter turn back so that the first ray points up, since y grows
            // downwards.
            double a = -M_PI / 2 + k * 2 * M_PI / 5;
            c.Line(x + 16, y + 16, x + 16 + (int)(11 * std::cos(a)), y + 16 + (int)(11 * std::sin(a)), Pal(R_GOLD, 7));
        }
        ShadedDisc(c, x + 16, y + 16, 5, 5, R_GOLD, 5, 7);
        break;
    case B_CHECKER_A:
    case B_CHECKER_B:
        for (int j = 0; j < 4; j++)
            for (int i = 0; i < 4; i++) {
                // The exclusive or swaps the two colours for B_CHECKER_B: its top left square is
                // pink, that of B_CHECKER_A sky. Four squares a side is even, so either kind
                // continues its pattern next to itself.
                int r = ((i + j) & 1) ^ (kind == B_CHECKER_B) ? R_PINK : R_SKY;
                ShadedBox(c, x + 8 * i, y + 8 * j, 8, 8, r, 3, 6);
            }
        break;
    case B_BRIDGE:
        ShadedBox(c, x, y, 32, 8, R_BROWN, 2, 6);
        for (int i = 0; i < 32; i += 8) c.Fill(x + i, y, 1, 8, Pal(R_BROWN, 1));
        // The rope sags to row 14 in the middle and is back at row 8 on both sides, so it runs on
        // along a row of bridge blocks.
        c.Line(x, y + 8, x + 16, y + 14, Pal(R_SAND, 5)); c.Line(x + 16, y + 14, x + 31, y + 8, Pal(R_SAND, 5));
        break;
    case B_MUSHROOM_TOP:
        ShadedDisc(c, x + 16, y + 12, 16, 11, R_RED, 2, 6);
        c.Fill(x, y + 12, 32, 4, Pal(R_RED, 2));
        // Cuts off the lower part of the cap's disc. It has to come before the stem, which it
        // would otherwise erase.
        c.Fill(x, y + 16, 32, 16, 0);
        ShadedDisc(c, x + 9, y + 7, 3, 2, R_LIGHT, 7, 7);
        ShadedDisc(c, x + 22, y + 6, 3, 2, R_LIGHT, 7, 7);
        c.Fill(x + 12, y + 16, 8, 16, Pal(R_CREAM, 5));
        break;
    case B_CAVE:
        c.Fill(x, y, 32, 32, Pal(R_CAVE, 3));
        for (int k = 0; k < 6; k++) {
            uint32_t r = Hash(k, 31);
            ShadedDisc(c, x + 4 + (r % 24), y + 4 + ((r >> 8) % 24), 5, 4, R_CAVE, 2, 5);
        }
        break;
    case B_MOSS:
        Bricks(c, x, y, R_STONE, R_GREY, 2, 7);
        // Moss hangs 2 to 7 pixels over the finished bricks, with alternate columns one shade
        // apart.
        for (int i = 0; i < 32; i++) c.Fill(x + i, y, 1, 2 + (int)(Hash(i, 41) % 6), Pal(R_FOREST, 3 + (i & 1)));
        break;
    case B_CRACKED:
        Bricks(c, x, y, R_STONE, R_GREY, 2, 8);
        // The segments share the points 12,10 and 22,14, so the crack branches without gaps.
        c.Line(x + 6, y, x + 12, y + 10, OUT_DARK); c.Line(x + 12, y + 10, x + 9, y + 20, OUT_DARK);
        c.Line(x + 12, y + 10, x + 22, y + 14, OUT_DARK); c.Line(x + 22, y + 14, x + 26, y + 31, OUT_DARK);
        break;
    case B_SPACEMETAL:
        ShadedBox(c, x, y, 32, 32, R_NAVY, 2, 6);
        c.Fill(x + 4, y + 4, 24, 24, Pal(R_NAVY, 3));
        // The four lamps start two entries apart, a quarter of the eight-step cycle each, so the
        // light seems to run along the row.
        for (int i = 0; i < 24; i += 6) c.Fill(x + 4 + i, y + 15, 4, 2, 8 * R_GLOW + (i / 6) * 2);
        break;
    case B_POISON:
        for (int j = 0; j < 32; j++)
            for (int i = 0; i < 32; i++) c.Set(x + i, y + j, 8 * R_GLOW + ((i / 4 + j / 3) & 7));
        for (int k = 0; k < 4; k++) ShadedDisc(c, x + 5 + 8 * k, y + 6 + 10 * (k & 1), 2.5, 2.5, R_OLIVE, 4, 7);
        break;
    case B_THORNS:
        for (int k = 0; k < 9; k++) {
            // Three bit fields of one hash give root column, tip column and tip row (4 to 13). The
            // mound drawn last hides the middle of the roots.
            uint32_t r = Hash(k, 51);
            c.Line(x + (r % 32), y + 31, x + ((r >> 8) % 32), y + 4 + ((r >> 16) % 10), Pal(R_OLIVE, 3 + (k & 1)));
        }
        for (int k = 0; k < 10; k++) { uint32_t r = Hash(k, 52); c.Set(x + (r % 30) + 1, y + 6 + ((r >> 8) % 24), Pal(R_CREAM, 7)); }
        ShadedDisc(c, x + 16, y + 26, 12, 6, R_OLIVE, 1, 4);
        break;
    case B_HINT:
        // Sets every second pixel of the border only, leaving a dotted frame around a transparent
        // cell.
        for (int i = 0; i < 32; i += 2) {
            c.Set(x + i, y, Pal(R_COOL, 6)); c.Set(x + i, y + 31, Pal(R_COOL, 6));
            c.Set(x, y + i, Pal(R_COOL, 6)); c.Set(x + 31, y + i, Pal(R_COOL, 6));
        }
        break;
    case B_SWITCH:
        ShadedBox(c, x, y, 32, 32, R_TEAL, 1, 6);
        c.Fill(x + 3, y + 3, 26, 26, Pal(R_TEAL, 3));
        ShadedDisc(c, x + 16, y + 16, 8, 8, R_GOLD, 3, 7);
        c.Fill(x + 15, y + 9, 2, 8, Pal(R_BROWN, 2));
        break;
    default: break;
    }
}

}  // namespace

// Numbers outside 1..BLOCK_GRAPHICS are ignored, so an empty cell's 0 can be passed without a
// test.
void DrawBlock(Canvas& c, int g, int x, int y) {
    if (g <= 0 || g > BLOCK_GRAPHICS) return;
    DrawBlockKind(c, g, x, y);
}

// Each graphic is drawn once, in its game cell, and the other two cells are derived from it. The
// game cell must therefore be finished first, and the three cells may not overlap, because the one
// canvas is both source and target.
Canvas MakeBlockSheet() {
    Canvas c(g_Sheets[SHEET_BLOCK].nWidth, g_Sheets[SHEET_BLOCK].nHeight, 0);
    for (int g = 1; g <= BLOCK_GRAPHICS; g++) {
        SheetRect game = BlockGameRect(g), pal = BlockPaletteRect(g), view = BlockViewRect(g);
        DrawBlock(c, g, game.x, game.y);
        // Opaque, so transparent pixels are copied too and the palette cell becomes an exact copy.
        c.Blit(c, game.x, game.y, 32, 32, pal.x, pal.y, true);
        // A minimum of 1 keeps thin shapes at half size. Most 2 x 2 blocks along B_HINT's dotted
        // frame hold a single drawn pixel and would vanish with the default of 2.
        HalfSize(c, game.x, game.y, 32, 32, c, view.x, view.y, 1);
    }
    return c;
}
