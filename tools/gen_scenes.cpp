// The title picture and the stage backgrounds. Backgrounds repeat in both directions, so every
// horizontal feature has a period that divides the picture width.
#include "tools/glyphs.h"
#include "tools/pictures.h"

#include <cmath>

namespace {

constexpr int W = 640, H = 480;
const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Vertical gradient over a ramp from shade a (top) to shade b (bottom), ordered dither.
void Gradient(Canvas& c, int y0, int y1, int ramp, double a, double b) {
    for (int y = y0; y < y1; y++) {
        // Dividing by the row count less one lets the last row reach b; the lower limit of 1 keeps
        // a one-row band from dividing by zero.
        double t = (y - y0) / (double)std::max(1, y1 - y0 - 1);
        double s = a + (b - a) * t;
        int base = (int)std::floor(s);
        double frac = s - base;
        for (int x = 0; x < W; x++) {
            // The fraction decides how many of 16 cells step up to the next shade. At 3.4 the
            // product is about 6.4, which beats thresholds 0 to 6, so 7 cells in 16 show shade 4
            // and the rest 3.
            int s2 = base + (frac * 16 > kBayer[y & 3][x & 3]);
            c.Set(x, y, Pal(ramp, s2));
        }
    }
}

// A horizon line of hills: height profile periodic over the width.
double Profile(int x, double base, double amp, int k1, int k2, double phase) {
    // k1 and k2 count whole waves across the width, so column W would match column 0 and the seam
    // stays hidden. The weights 0.6 and 0.4 add up to 1, which keeps the result within amp of
    // base: 290 to 370 for base 330, amp 40.
    double u = 2 * M_PI * x / W;
    return base - amp * (0.6 * std::sin(k1 * u + phase) + 0.4 * std::sin(k2 * u + phase * 1.7));
}

// Fills from the profile down to the bottom edge, hiding whatever was painted there, so layers
// must be drawn from the farthest to the nearest. The crest pixel goes on after the fill.
void Hills(Canvas& c, double base, double amp, int k1, int k2, double phase, int ramp, int shade, int edge) {
    for (int x = 0; x < W; x++) {
        int top = (int)Profile(x, base, amp, k1, k2, phase);
        for (int y = std::max(0, top); y < H; y++) c.Set(x, y, Pal(ramp, shade));
        if (top >= 0 && top < H) c.Set(x, top, Pal(ramp, edge));
    }
}

// Five overlapping discs, the middle one larger and raised, over a flat bar that closes the
// underside. Copies one width to the left and right let a cloud that crosses an edge continue at
// the opposite one; this relies on Canvas dropping pixels outside its bounds.
void Cloud(Canvas& c, int x, int y, double s, int ramp) {
    for (int k = 0; k < 5; k++) {
        double dx = (k - 2) * 14 * s, r = (k == 2 ? 16 : 11) * s;
        for (int wrap = -1; wrap <= 1; wrap++) ShadedDisc(c, x + dx + wrap * W, y - (k == 2 ? 6 * s : 0), r * 1.2, r, ramp, 5, 7);
    }
    for (int wrap = -1; wrap <= 1; wrap++) c.Fill(x - (int)(34 * s) + wrap * W, y, (int)(68 * s), (int)(6 * s), Pal(ramp, 5));
}

void Stars(Canvas& c, int count, uint32_t seed, int maxY) {
    for (int k = 0; k < count; k++) {
        uint32_t r = Hash(k, seed);
        int x = r % W, y = (r >> 10) % (uint32_t)maxY;
        int kind = (r >> 20) % 8;
        // Kinds 0 and 1 take one of eight twinkle entries, chosen by star number. Kinds 2 to 7
        // give light shades 6, 7, 4, 5, 6, 7, and kind 7 also gets four dimmer arms below.
        c.Set(x, y, kind < 2 ? 8 * R_TWINKLE + (k & 7) : Pal(R_LIGHT, 4 + kind % 4));
        if (kind == 7) { c.Set(x - 1, y, Pal(R_LIGHT, 4)); c.Set(x + 1, y, Pal(R_LIGHT, 4)); c.Set(x, y - 1, Pal(R_LIGHT, 4)); c.Set(x, y + 1, Pal(R_LIGHT, 4)); }
    }
}

// Three cone tiers over a trunk, painted from the lowest up so that a higher tier overlaps the one
// beneath. For h 170 the trunk is 56 rows, the tiers are 42 rows tall but only 34 apart, and their
// half widths shrink 56, 37, 18.
void Tree(Canvas& c, int x, int ground, int h, int ramp, int trunk) {
    for (int wrap = -1; wrap <= 1; wrap++) {
        int xx = x + wrap * W;
        c.Fill(xx - 3, ground - h / 3, 7, h / 3, Pal(trunk, 2));
        for (int k = 0; k < 3; k++) {
            int cy = ground - h / 3 - k * h / 5;
            int half = (3 - k) * h / 9;
            for (int j = 0; j < h / 4; j++) {
                int hw = half * j / (h / 4) + 2;
                c.Fill(xx - hw, cy - h / 4 + j, 2 * hw, 1, Pal(ramp, 2 + (j < 2)));
            }
        }
    }
}

void BrickWall(Canvas& c, int ramp, int lo) {
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            int row = y / 20, off = (row & 1) * 20;
            bool mortar = y % 20 == 0 || (x + off) % 40 == 0;
            // Hashing the brick's column and row, not the pixel, gives a whole brick one shade, lo
            // or lo + 1.
            int shade = lo + (int)(Hash((x + off) / 40, row, 7) % 2);
            if (!mortar && Hash(x, y, 3) % 11 == 0) shade++;
            c.Set(x, y, mortar ? Pal(ramp, lo - 1) : Pal(ramp, shade));
        }
}

}  // namespace

// Paints one scene from back to front, since later shapes overwrite earlier ones. Indices 0 to 9
// have their own case; any other value, a negative one too, gets the road.
Canvas MakeBackground(int index) {
    Canvas c(W, H, 0);
    switch (index) {
    case 0:   // grass: a bright sky over rolling hills
        Gradient(c, 0, H, R_SKY, 3.4, 6.6);
        Cloud(c, 110, 90, 1.0, R_LIGHT);
        Cloud(c, 420, 60, 0.8, R_LIGHT);
        Cloud(c, 560, 150, 0.6, R_LIGHT);
        Hills(c, 330, 40, 2, 3, 0.3, R_COOL, 5, 6);
        Hills(c, 380, 30, 3, 5, 1.1, R_FOREST, 6, 7);
        Hills(c, 430, 22, 4, 7, 2.0, R_FOREST, 5, 7);
        break;
    case 1:   // forest: layers of dark trees
        Gradient(c, 0, H, R_FOREST, 4.6, 1.2);
        for (int k = 0; k < 12; k++) Tree(c, k * 53 + 20, 300 + (k % 3) * 20, 170, R_FOREST, R_BROWN);
        Hills(c, 380, 12, 5, 8, 0.0, R_FOREST, 2, 3);
        for (int k = 0; k < 16; k++) Tree(c, k * 40 + 10, 470, 200, R_FOREST, R_CAVE);
        break;
    case 2:   // underwater: light from above, weeds and bubbles
        Gradient(c, 0, H, R_BLUE, 4.8, 1.4);
        for (int k = 0; k < 6; k++)
            for (int y = 0; y < 300; y++) {
                int x = k * 107 + 40 + y / 3;
                // A shaft narrows from 10 pixels at the top to 3 at row 299, and only a third of
                // its pixels are lit so the water shows through. The last shaft slants past column
                // 639, and the remainder brings it back in on the left.
                for (int i = 0; i < 10 - y / 40; i++) if ((x + i + y) % 3 == 0) c.Set((x + i) % W, y, Pal(R_BLUE, 5));
            }
        for (int k = 0; k < 14; k++) {
            int x = k * 46 + 12;
            for (int y = 0; y < 90 + (k % 4) * 25; y++)
                c.Fill(x + (int)(4 * std::sin(y * 0.08 + k)), H - y, 4, 1, Pal(R_TEAL, 3 + (y & 8) / 8));
        }
        for (int k = 0; k < 30; k++) {
            uint32_t r = Hash(k, 77);
            double rr = 2 + r % 4;
            c.Disc(r % W, (r >> 10) % H, rr, rr, Pal(R_SKY, 5));
            c.Disc(r % W, (r >> 10) % H, rr - 1, rr - 1, Pal(R_BLUE, 3));
        }
        break;
    case 3:   // ruin: dusk with broken columns
        Gradient(c, 0, H, R_ORANGE, 5.0, 1.5);
        Hills(c, 380, 20, 2, 5, 0.7, R_BRICK, 1, 2);
        for (int k = 0; k < 8; k++) {
            int x = k * 80 + 25, h = 120 + (int)(Hash(k, 5) % 120);
            // Height h + 80 from row 400 - h takes the shaft to the bottom edge whatever h is.
            c.Fill(x, 400 - h, 26, h + 80, Pal(R_STONE, 1));
            c.Fill(x - 4, 400 - h, 34, 8, Pal(R_STONE, 2));
            for (int j = 0; j < 6; j++) c.Set(x + 26 - j, 400 - h - j, 0), c.Fill(x + 22 - j, 400 - h - 8 + j, 4, 1, Pal(R_STONE, 1));
        }
        // The loop above used colour 0 to mark chipped pixels, and this turns them into a sky
        // shade. It works on the whole picture, so it has to follow the last column.
        c.Replace(0, 0, W, H, 0, Pal(R_ORANGE, 4));
        break;
    case 4:   // space: stars, a ringed planet and a far nebula
        Gradient(c, 0, H, R_NIGHT, 0.2, 2.4);
        for (int y = 100; y < 260; y++)
            for (int x = 0; x < W; x++) {
                double v = std::sin(2 * M_PI * x / W * 2 + y * 0.03) * std::sin(y * 0.05 + x * 0.01);
                if (v > 0.55 && (x + y) % 2 == 0) c.Set(x, y, Pal(R_PURPLE, 2));
            }
        Stars(c, 260, 41, H);
        ShadedDisc(c, 470, 150, 46, 46, R_BRICK, 2, 6);
        for (int x = -90; x <= 90; x++) {
            int y = (int)(150 + x * 0.2);
            if (std::abs(x) > 44 || y > 150 + x * 0.2 + 0) c.Fill(470 + x, y + (std::abs(x) < 44 ? 6 : 0), 1, 2, Pal(R_SAND, 5));
        }
        break;
    case 5:   // cave: rock wall with stalactites
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                uint32_t r = Hash(x / 24 + (y / 18) * 31, (y / 18), 5);
                int shade = 1 + (int)(r % 2) + ((x + y) % 24 == 0);
                c.Set(x, y, Pal(R_CAVE, shade));
            }
        for (int k = 0; k < 20; k++) {
            int x = k * 32 + (int)(Hash(k, 9) % 16), h = 30 + (int)(Hash(k, 10) % 60);
            // Width falls by 2 for every 8 rows: a spike of h 80 starts 21 wide and ends in 7 rows
            // of a single pixel.
            for (int j = 0; j < h; j++) c.Fill(x - (h - j) / 8, j, 2 * ((h - j) / 8) + 1, 1, Pal(R_CAVE, 3));
        }
        for (int k = 0; k < 10; k++) { uint32_t r = Hash(k, 11); c.Disc(r % W, 100 + (r >> 10) % 300, 2, 2, 8 * R_MAGIC + (k & 7)); }
        break;
    case 6:   // castle: a lit stone hall with banners and windows
        BrickWall(c, R_COOL, 2);
        for (int k = 0; k < 4; k++) {
            int x = k * 160 + 50;
            c.Fill(x, 100, 40, 80, Pal(R_NIGHT, 2));
            c.Disc(x + 20, 100, 20, 20, Pal(R_NIGHT, 2));
            c.Fill(x + 19, 80, 2, 100, Pal(R_COOL, 1));
            c.Fill(x, 140, 40, 2, Pal(R_COOL, 1));
            int bx = x + 90;
            c.Fill(bx, 60, 28, 150, Pal(R_CRIMSON, 3));
            c.Fill(bx, 60, 28, 6, Pal(R_GOLD, 4));
            for (int j = 0; j < 14; j++) c.Fill(bx + j, 210 + j, 28 - 2 * j, 1, Pal(R_CRIMSON, 3));
            ShadedDisc(c, bx + 14, 110, 7, 7, R_GOLD, 3, 6);
        }
        c.Fill(0, 400, W, 80, Pal(R_COOL, 1));
        break;
    case 7:   // dark: deep violet mist
        Gradient(c, 0, H, R_NIGHT, 0.4, 1.6);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                double v = std::sin(2 * M_PI * x / W * 3 + y * 0.021) + std::sin(2 * M_PI * x / W * 5 - y * 0.013);
                // The sum reaches 2 at most, so 1.2 keeps only patches where both waves are high.
                // Painting alternate pixels makes the mist look half transparent.
                if (v > 1.2 && ((x + y) & 1)) c.Set(x, y, Pal(R_PURPLE, 1));
            }
        for (int k = 0; k < 12; k++) { uint32_t r = Hash(k, 71); c.Set(r % W, (r >> 10) % H, Pal(R_CRIMSON, 5)); c.Set(r % W + 3, (r >> 10) % H, Pal(R_CRIMSON, 5)); }
        break;
    case 8:   // light: a pale golden sky with rays
        Gradient(c, 0, H, R_CREAM, 7.0, 3.6);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                // The rays spread from a point 60 rows above the top edge at column 320, so the
                // first argument stays positive. Multiplying the angle by 24 puts a ray every 15
                // degrees.
                double a = std::atan2(y + 60.0, x - 320.0);
                if (std::sin(a * 24) > 0.6 && ((x ^ y) & 1)) c.Set(x, y, Pal(R_CREAM, 7));
            }
        Cloud(c, 160, 360, 1.3, R_LIGHT);
        Cloud(c, 480, 400, 1.1, R_LIGHT);
        break;
    case 9:   // puzzle: a pastel checkerboard
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                // The picture holds 16 by 12 squares, both even, so the colours still alternate
                // where copies of it meet.
                bool a = ((x / 40) + (y / 40)) & 1;
                int v = a ? Pal(R_PINK, 6) : Pal(R_SKY, 6);
                if (x % 40 == 0 || y % 40 == 0) v = Pal(R_LIGHT, 6);
                c.Set(x, y, v);
            }
        break;
    default:  // way: a road across fields
        Gradient(c, 0, 240, R_SKY, 4.0, 6.5);
        Gradient(c, 240, H, R_OLIVE, 4.0, 2.5);
        for (int y = 300; y < H; y++) {
            int half = 20 + (y - 300) / 2;
            // The remainder gives the signed distance to the nearest multiple of 320, so roads are
            // centred on columns 0 and 320: x 330 gives 10 and x 630 gives -10. In the last row
            // half is 109, below 160, so the two roads stay apart.
            for (int x = 0; x < W; x++) if (std::abs(((x + 160) % 320) - 160) < half) c.Set(x, y, Pal(R_SAND, 4 + ((x + y) % 5 == 0)));
        }
        break;
    }
    return c;
}

Canvas MakeTitleSheet() {
    Canvas c(W, H, 0);
    Gradient(c, 0, 416, R_SKY, 2.2, 7.4);
    Stars(c, 40, 5, 90);
    ShadedDisc(c, 520, 110, 34, 34, R_GOLD, 4, 7);
    Cloud(c, 90, 150, 0.9, R_LIGHT);
    Cloud(c, 400, 200, 0.7, R_LIGHT);
    Hills(c, 300, 50, 2, 3, 0.9, R_COOL, 4, 5);
    // a castle on the far hill
    int cx = 450, base = 262;
    c.Fill(cx - 40, base - 60, 80, 60, Pal(R_COOL, 3));
    for (int k = 0; k < 3; k++) {
        int tx = cx - 50 + 40 * k;
        c.Fill(tx, base - 95 + (k == 1) * -20, 20, 95 + (k == 1) * 20, Pal(R_COOL, 3 + (k == 1)));
        for (int j = 0; j < 16; j++) c.Fill(tx + 10 - (16 - j) * 12 / 16, base - 111 + (k == 1) * -20 + j, 2 * ((16 - j) * 12 / 16) + 1, 1, Pal(R_CRIMSON, 3));
        c.Fill(tx + 7, base - 75 + (k == 1) * -20, 6, 9, Pal(R_GOLD, 6));
    }
    c.Fill(cx - 10, base - 30, 20, 30, Pal(R_NIGHT, 2));
    Hills(c, 352, 26, 3, 4, 2.2, R_FOREST, 5, 6);
    // ground of grass blocks
    for (int x = 0; x < W; x += 32) {
        DrawBlock(c, 1, x, 416);
        DrawBlock(c, 2, x, 448);
    }
    // the hero, a slime and a bird, twice their size
    auto big = [&](int g, int frame, bool flip, int x, int y) {
        Canvas t(32, 32, 0);
        DrawCharacter(t, g, frame, false, 0, 0);
        if (flip) t.MirrorX(0, 0, 32, 32);
        // Halving the indices copies one source pixel to a 2 by 2 square; colour 0 counts as empty
        // and leaves the scene visible.
        for (int j = 0; j < 64; j++)
            for (int i = 0; i < 64; i++) { int v = t.Get(i / 2, j / 2); if (v) c.Set(x + i, y + j, v); }
    };
    big(1, 2, true, 70, 352);
    big(2, 0, false, 520, 352);
    big(5, 1, false, 330, 90);
    for (int k = 0; k < 4; k++) DrawItem(c, 1, k & 1, 150 + 36 * k, 330 - 10 * (k & 1));
    // a panel behind the menu rows (cursor at x 208, rows from y 320 to at most 479)
    c.Fill(196, 308, 248, 170, Pal(R_NAVY, 1));
    c.Frame(196, 308, 248, 170, Pal(R_COOL, 6));
    c.Frame(197, 309, 246, 168, Pal(R_NAVY, 4));
    return c;
}
