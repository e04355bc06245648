/*
 * Builds one 256-colour palette and draws pictures whose pixels are indices into it, then saves
 * them as bitmap files. Pal turns a ramp and a shade into an index, and the drawing routines write
 * indices through Canvas::Set, which drops points outside the picture, while Get reads 0 there.
 * Index 0 stands for transparent, so routines that inspect existing pixels treat it as not drawn.
 * Luma and NearestIndex look colours up in the same palette that WriteBmp stores.
 */
#include "tools/canvas.h"
#include "tools/sheet_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

struct RampDef {
    Rgb dark, mid, light;   // shades 0, 4 and 7
};

// Ramps 1..23 and 30..31; ramp 0 holds the outline colours and 24..29 the animated groups.
const RampDef kRamps[RAMP_COUNT] = {
    {},
    {{88, 40, 24}, {232, 160, 120}, {255, 228, 200}},    // skin
    {{0, 0, 0}, {136, 136, 144}, {228, 228, 232}},       // grey (entry 16 is black)
    {{24, 28, 48}, {128, 140, 176}, {232, 236, 248}},    // cool white (entry 31 the outline)
    {{72, 48, 8}, {232, 176, 32}, {255, 240, 120}},      // gold (entry 39 bright yellow)
    {{96, 32, 0}, {240, 120, 24}, {255, 208, 136}},      // orange
    {{44, 22, 10}, {148, 88, 44}, {212, 164, 112}},      // brown
    {{96, 80, 48}, {208, 184, 128}, {248, 236, 204}},    // sand
    {{255, 96, 96}, {160, 24, 32}, {72, 0, 12}},         // red (reversed: entry 64 bright)
    {{8, 40, 16}, {56, 200, 72}, {200, 255, 180}},       // green (entry 76 vivid)
    {{8, 28, 20}, {40, 108, 52}, {124, 184, 100}},       // forest
    {{8, 16, 64}, {48, 96, 224}, {184, 216, 255}},       // blue
    {{24, 64, 120}, {100, 170, 240}, {216, 240, 255}},   // sky
    {{32, 8, 48}, {136, 64, 200}, {232, 200, 255}},      // purple
    {{8, 12, 24}, {72, 84, 136}, {164, 180, 220}},       // navy (entry 114 the panel)
    {{80, 16, 48}, {232, 96, 168}, {255, 216, 240}},     // pink
    {{0, 40, 40}, {32, 168, 152}, {176, 255, 232}},      // teal
    {{40, 36, 40}, {128, 120, 112}, {216, 208, 196}},    // stone
    {{56, 16, 8}, {176, 72, 40}, {248, 184, 144}},       // brick
    {{64, 112, 160}, {168, 224, 248}, {244, 252, 255}},  // ice
    {{4, 4, 16}, {32, 24, 88}, {100, 92, 180}},          // night
    {{20, 14, 10}, {80, 60, 44}, {152, 128, 104}},       // cave
    {{128, 112, 64}, {240, 224, 160}, {255, 252, 226}},  // cream
    {{32, 40, 8}, {120, 136, 40}, {216, 224, 128}},      // olive
    {}, {}, {}, {}, {}, {},
    {{40, 0, 8}, {168, 20, 44}, {255, 124, 140}},        // crimson
    {{168, 160, 152}, {222, 218, 210}, {255, 255, 255}}, // light (entry 255 white)
};

// Animated groups: a dark-light-dark cycle, so a rotation reads as a flowing ripple.
const Rgb kAnim[6][2] = {
    {{24, 72, 168}, {150, 206, 255}},   // water
    {{176, 24, 0}, {255, 224, 72}},     // lava
    {{136, 96, 16}, {255, 252, 200}},   // glitter
    {{88, 24, 136}, {255, 160, 248}},   // magic
    {{16, 112, 40}, {200, 255, 140}},   // glow
    {{96, 136, 200}, {255, 255, 248}},  // twinkle
};

const Rgb kOutlines[7] = {{20, 16, 28}, {52, 28, 16}, {12, 36, 20}, {16, 20, 60},
                          {64, 12, 20}, {44, 20, 60}, {72, 56, 12}};

// Blends in floating point and rounds, so a falling channel works as well as a rising one; t must
// stay within 0..1 for the result to fit a byte.
Rgb Mix(Rgb a, Rgb b, double t) {
    auto m = [t](int x, int y) { return (uint8_t)std::lround(x + (y - x) * t); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// Ramp r fills entries 8 * r to 8 * r + 7, so ramps 1 to 31 cover 8 to 255. Shade 2 of skin, for
// example, lies halfway from dark to mid and becomes 160, 100, 72.
std::vector<Rgb> BuildPalette() {
    std::vector<Rgb> p(256);
    p[0] = {255, 0, 255};
    for (int i = 0; i < 7; i++) p[1 + i] = kOutlines[i];
    for (int r = 1; r < RAMP_COUNT; r++) {
        for (int s = 0; s < 8; s++) {
            Rgb c;
            if (r >= R_WATER && r <= R_TWINKLE) {
                const Rgb* a = kAnim[r - R_WATER];
                // Rises from 0 at s = 0 to 1 at s = 4 and falls back, so the last entry leads
                // smoothly into the first when the group rotates.
                double t = (1.0 - std::cos(2.0 * M_PI * s / 8.0)) / 2.0;
                c = Mix(a[0], a[1], t);
                // Steps 5, 6 and 7 have the same t as 3, 2 and 1 and would repeat their colours.
                // For water, step 3 has green 186 and step 5 gets 192.
                if (s > 4) c.g = (uint8_t)std::min(255, c.g + 6);   // keep the falling half distinct
            } else {
                const RampDef& d = kRamps[r];
                c = s <= 4 ? Mix(d.dark, d.mid, s / 4.0) : Mix(d.mid, d.light, (s - 4) / 3.0);
            }
            p[8 * r + s] = c;
        }
    }
    p[C_BLACK] = {0, 0, 0};
    return p;
}

}  // namespace

// Built on the first call and kept until the program ends, so references to it stay valid.
const std::vector<Rgb>& GamePalette() {
    static const std::vector<Rgb> s_palette = BuildPalette();
    return s_palette;
}

// The ramp is not checked, only the shade. Outlines have seven colours, so shades 6 and 7 share
// entry 7. Red is stored bright to dark and is flipped here: shade 7 gives entry 64 and shade 0
// gives 71.
int Pal(int ramp, int shade) {
    shade = std::clamp(shade, 0, 7);
    if (ramp == R_OUTLINE) return 1 + std::min(shade, 6);
    if (ramp == R_RED) return 8 * ramp + (7 - shade);
    if (ramp >= R_WATER && ramp <= R_TWINKLE) {
        // Sorts the cycle by brightness for still shading. Code that wants the ripple itself
        // writes 8 * ramp + phase and bypasses this order.
        static const int kOrder[8] = {0, 1, 7, 2, 6, 3, 5, 4};   // dark to light in the cycle
        return 8 * ramp + kOrder[shade];
    }
    return 8 * ramp + shade;
}

// The weights add up to 100, so white gives exactly 255. Entry 0 yields the brightness of its
// magenta, about 104, so callers must test for transparency first.
int Luma(int index) {
    const Rgb& c = GamePalette()[index & 255];
    return (c.r * 30 + c.g * 59 + c.b * 11) / 100;
}

// The search starts at 1 so that a colour near magenta cannot turn transparent. On equal distance
// the lowest index stays.
int NearestIndex(int r, int g, int b) {
    int best = 1, bestD = 1 << 30;
    const auto& p = GamePalette();
    for (int i = 1; i < 256; i++) {
        int dr = p[i].r - r, dg = p[i].g - g, db = p[i].b - b;
        int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (d < bestD) { bestD = d; best = i; }
    }
    return best;
}

// Depends on its arguments alone, with arithmetic that wraps at 32 bits, so a texture comes out
// the same on each run. Changing a constant changes the textures drawn from it.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15; h *= 0x2C1B3C6Du; h ^= h >> 12; h *= 0x297A2D39u; h ^= h >> 15;
    return h;
}

// A width or height of zero or less draws nothing, and colour 0 erases to transparent.
void Canvas::Fill(int x, int y, int fw, int fh, int c) {
    for (int j = y; j < y + fh; j++)
        for (int i = x; i < x + fw; i++) Set(i, j, c);
}

void Canvas::Frame(int x, int y, int fw, int fh, int c) {
    Fill(x, y, fw, 1, c);
    Fill(x, y + fh - 1, fw, 1, c);
    Fill(x, y, 1, fh, c);
    Fill(x + fw - 1, y, 1, fh, c);
}

// Bresenham's line with both ends drawn. From 0,0 to 4,2 it sets 0,0, 1,1, 2,1, 3,2 and 4,2.
void Canvas::Line(int x0, int y0, int x1, int y1, int c) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
        Set(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        // Taken once before both tests, because the first one changes err; when both pass, the
        // step is diagonal.
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

// Tests pixel centres, so a whole-number centre lies on a pixel border: centre 4,4 with radii 2
// covers columns 2 to 5. The radii are divisors and must be above zero.
void Canvas::Disc(double cx, double cy, double rx, double ry, int c) {
    for (int j = (int)std::floor(cy - ry); j <= (int)std::ceil(cy + ry); j++)
        for (int i = (int)std::floor(cx - rx); i <= (int)std::ceil(cx + rx); i++) {
            double u = (i + 0.5 - cx) / rx, v = (j + 0.5 - cy) / ry;
            if (u * u + v * v <= 1.0) Set(i, j, c);
        }
}

// When source and target are the same canvas the two regions must not overlap, since pixels
// already written would be read again. With opaque set, source points outside the picture are
// copied as 0 and erase the target.
void Canvas::Blit(const Canvas& src, int sx, int sy, int bw, int bh, int dx, int dy, bool opaque) {
    for (int j = 0; j < bh; j++)
        for (int i = 0; i < bw; i++) {
            int v = src.Get(sx + i, sy + j);
            if (v != 0 || opaque) Set(dx + i, dy + j, v);
        }
}

// Swaps pairs from the outside in, hence only half the width; going further would swap them back.
// The middle column of an odd width stays.
void Canvas::MirrorX(int x, int y, int bw, int bh) {
    for (int j = y; j < y + bh; j++)
        for (int i = 0; i < bw / 2; i++) {
            int a = Get(x + i, j), b = Get(x + bw - 1 - i, j);
            Set(x + i, j, b);
            Set(x + bw - 1 - i, j, a);
        }
}

void Canvas::Replace(int x, int y, int bw, int bh, int from, int to) {
    for (int j = y; j < y + bh; j++)
        for (int i = x; i < x + bw; i++)
            if (Get(i, j) == from) Set(i, j, to);
}

void ShadedDisc(Canvas& c, double cx, double cy, double rx, double ry, int ramp, int lo, int hi) {
    for (int j = (int)std::floor(cy - ry); j <= (int)std::ceil(cy + ry); j++)
        for (int i = (int)std::floor(cx - rx); i <= (int)std::ceil(cx + rx); i++) {
            double u = (i + 0.5 - cx) / rx, v = (j + 0.5 - cy) / ry;
            double d = u * u + v * v;
            if (d > 1.0) continue;
            // Height of a dome over the ellipse, 1 at the centre and 0 at the rim, which gives the
            // surface direction for the light.
            double nz = std::sqrt(std::max(0.0, 1.0 - d));
            double light = (-0.55 * u - 0.65 * v + 0.52 * nz);   // light from the upper left
            // Stretches the useful range of light to 0..1. At the centre light is 0.52, so t is
            // about 0.75, and with shades 1 to 6 the pixel gets shade 5.
            double t = std::clamp((light + 0.45) / 1.3, 0.0, 1.0);
            c.Set(i, j, Pal(ramp, lo + (int)std::lround(t * (hi - lo))));
        }
}

void ShadedBox(Canvas& c, int x, int y, int bw, int bh, int ramp, int lo, int hi) {
    int mid = (lo + hi) / 2;
    c.Fill(x, y, bw, bh, Pal(ramp, mid));
    c.Fill(x, y, bw, 1, Pal(ramp, hi));
    c.Fill(x, y, 1, bh, Pal(ramp, hi));
    // The dark edges come last, so they own the top right and bottom left corners.
    c.Fill(x, y + bh - 1, bw, 1, Pal(ramp, lo));
    c.Fill(x + bw - 1, y, 1, bh, Pal(ramp, lo));
}

void Eye(Canvas& c, int x, int y, bool big) {
    c.Set(x, y, C_WHITE);
    c.Set(x, y + 1, OUT_DARK);
    if (big) { c.Set(x + 1, y, C_WHITE); c.Set(x + 1, y + 1, OUT_DARK); }
}

// Marks first and paints afterwards; painting at once would make each new outline pixel count as
// drawn and spread the outline. Pixels outside the region count as empty, so a neighbouring
// picture causes no outline here.
void AutoOutline(Canvas& c, int x, int y, int bw, int bh, int colour) {
    std::vector<uint8_t> mark((size_t)bw * bh, 0);
    auto drawn = [&](int i, int j) {
        return i >= x && j >= y && i < x + bw && j < y + bh && c.Get(i, j) != 0;
    };
    for (int j = y; j < y + bh; j++)
        for (int i = x; i < x + bw; i++)
            if (c.Get(i, j) == 0 && (drawn(i - 1, j) || drawn(i + 1, j) || drawn(i, j - 1) || drawn(i, j + 1)))
                mark[(size_t)(j - y) * bw + (i - x)] = 1;
    for (int j = 0; j < bh; j++)
        for (int i = 0; i < bw; i++)
            if (mark[(size_t)j * bw + i]) c.Set(x + i, y + j, colour);
}

void Recolour(Canvas& c, int x, int y, int bw, int bh, int rampFrom, int rampTo) {
    int map[256];
    for (int i = 0; i < 256; i++) map[i] = i;
    // Goes through Pal, so reversed and animated ramps match by brightness: green shade 6 (78)
    // becomes red shade 6 (65). Recolouring the grey or light ramp also changes C_BLACK or
    // C_WHITE, which lie in them.
    for (int s = 0; s < 8; s++) map[Pal(rampFrom, s)] = Pal(rampTo, s);
    for (int j = y; j < y + bh; j++)
        for (int i = x; i < x + bw; i++) c.Set(i, j, map[c.Get(i, j)]);
}

void Tint(Canvas& c, int x, int y, int bw, int bh, int ramp, int shift) {
    for (int j = y; j < y + bh; j++)
        for (int i = x; i < x + bw; i++) {
            int v = c.Get(i, j);
            if (v == 0) continue;
            if (v >= 1 && v <= 7) continue;   // outlines stay
            // Brightness 100 gives shade 3, and a shift of 2 makes it 5; Pal clamps what falls
            // outside 0..7.
            c.Set(i, j, Pal(ramp, Luma(v) * 8 / 256 + shift));
        }
}

// The target is written even when the result is 0, so old pixels there are cleared. An odd last
// row or column is dropped. Blocks with fewer than minDrawn drawn pixels become transparent.
void HalfSize(const Canvas& src, int sx, int sy, int sw, int sh, Canvas& dst, int dx, int dy, int minDrawn) {
    for (int j = 0; j < sh / 2; j++)
        for (int i = 0; i < sw / 2; i++) {
            int v[4] = {src.Get(sx + 2 * i, sy + 2 * j), src.Get(sx + 2 * i + 1, sy + 2 * j),
                        src.Get(sx + 2 * i, sy + 2 * j + 1), src.Get(sx + 2 * i + 1, sy + 2 * j + 1)};
            int drawn = 0, best = 0, bestCount = 0;
            for (int a = 0; a < 4; a++) {
                if (v[a] == 0) continue;
                drawn++;
                int n = 0;
                for (int b = 0; b < 4; b++) n += v[b] == v[a];
                // Outlines win ties so that shapes keep their edges at half size.
                if (n > bestCount || (n == bestCount && v[a] >= 1 && v[a] <= 7)) { bestCount = n; best = v[a]; }
            }
            dst.Set(dx + i, dy + j, drawn >= minDrawn ? best : 0);
        }
}

// Makes outer folders first: "a/b/c.bmp" gives "a" and then "a/b". Results are ignored since a
// folder may exist already; a real failure shows when the file is opened.
void MakeParentDirs(const std::string& path) {
    for (size_t i = 1; i < path.size(); i++)
        if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

bool WriteBmp(const std::string& path, const Canvas& c) {
    MakeParentDirs(path);
    // Bitmap rows are padded to a multiple of four bytes, so a width of 5 takes 8. The pixels
    // start after the two headers and 256 four-byte colours, at 1078.
    int stride = (c.w + 3) & ~3;
    uint32_t dataSize = (uint32_t)stride * c.h, offset = 14 + 40 + 1024;
    // Zero-filled, which supplies the padding and the header fields not set below, such as no
    // compression.
    std::vector<uint8_t> out(offset + dataSize, 0);
    auto put16 = [&](size_t at, uint32_t v) { out[at] = v & 255; out[at + 1] = (v >> 8) & 255; };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
    out[0] = 'B'; out[1] = 'M';
    put32(2, offset + dataSize);
    put32(10, offset);
    put32(14, 40);
    put32(18, (uint32_t)c.w);
    put32(22, (uint32_t)c.h);
    put16(26, 1);
    put16(28, 8);
    put32(34, dataSize);
    put32(38, 2835);
    put32(42, 2835);
    put32(46, 256);
    const auto& pal = GamePalette();
    for (int i = 0; i < 256; i++) {
        out[54 + 4 * i] = pal[i].b;
        out[54 + 4 * i + 1] = pal[i].g;
        out[54 + 4 * i + 2] = pal[i].r;
    }
    // A positive height means rows run bottom up, so the top row of the canvas goes last.
    for (int y = 0; y < c.h; y++)
        std::memcpy(&out[offset + (size_t)(c.h - 1 - y) * stride], &c.px[(size_t)y * c.w], (size_t)c.w);
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), fp) == out.size();
    // Closes the file even after a short write, and counts a failed close as an error because
    // buffered data may be written only then.
    return std::fclose(fp) == 0 && ok;
}
