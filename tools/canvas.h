// 8-bit pictures for the data generator: the shared palette, drawing primitives in the pixel
// art style of the game, and the bitmap file writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Colour ramps of the palette: ramp r, shade s (0 darkest .. 7 lightest).
enum Ramp {
    R_OUTLINE, R_SKIN, R_GREY, R_COOL, R_GOLD, R_ORANGE, R_BROWN, R_SAND,
    R_RED, R_GREEN, R_FOREST, R_BLUE, R_SKY, R_PURPLE, R_NAVY, R_PINK,
    R_TEAL, R_STONE, R_BRICK, R_ICE, R_NIGHT, R_CAVE, R_CREAM, R_OLIVE,
    R_WATER, R_LAVA, R_GLITTER, R_MAGIC, R_GLOW, R_TWINKLE, R_CRIMSON, R_LIGHT,
    RAMP_COUNT
};

// Palette index of shade s (clamped to 0..7) of ramp r.
int Pal(int ramp, int shade);
// Outline colours (the dark entries 1..7).
enum { OUT_DARK = 1, OUT_BROWN = 2, OUT_GREEN = 3, OUT_BLUE = 4, OUT_RED = 5, OUT_PURPLE = 6, OUT_GOLD = 7 };
constexpr int C_BLACK = 16;
constexpr int C_WHITE = 255;

struct Rgb { uint8_t r, g, b; };
// The 256 colours of "bmp\Palette.bmp"; entry 0 is the transparent colour.
const std::vector<Rgb>& GamePalette();

struct Canvas {
    int w = 0, h = 0;
    std::vector<uint8_t> px;

    Canvas() = default;
    Canvas(int width, int height, int fill = 0) : w(width), h(height), px((size_t)width * height, (uint8_t)fill) {}
    int Get(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : px[(size_t)y * w + x]; }
    void Set(int x, int y, int c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[(size_t)y * w + x] = (uint8_t)c;
    }
    void Fill(int x, int y, int fw, int fh, int c);
    void Frame(int x, int y, int fw, int fh, int c);
    void Line(int x0, int y0, int x1, int y1, int c);
    void Disc(double cx, double cy, double rx, double ry, int c);
    // Copies a region; transparent pixels of the source are skipped unless opaque is set.
    void Blit(const Canvas& src, int sx, int sy, int bw, int bh, int dx, int dy, bool opaque = false);
    // The region mirrored left to right in place.
    void MirrorX(int x, int y, int bw, int bh);
    // Every pixel of the region whose index is from becomes to.
    void Replace(int x, int y, int bw, int bh, int from, int to);
};

// Ellipse filled with a ramp, lit from the upper left (shades lo..hi).
void ShadedDisc(Canvas& c, double cx, double cy, double rx, double ry, int ramp, int lo = 1, int hi = 6);
// Box filled with a ramp: lighter top-left edge, darker bottom-right edge.
void ShadedBox(Canvas& c, int x, int y, int bw, int bh, int ramp, int lo = 2, int hi = 5);
// A two-pixel eye: white glint over a dark pupil (two columns wide when big).
void Eye(Canvas& c, int x, int y, bool big = false);
// Transparent pixels of the region that touch a drawn pixel (4-neighbours) get the colour.
void AutoOutline(Canvas& c, int x, int y, int bw, int bh, int colour);
// Recolours the region: each pixel of ramp a takes the same shade of ramp b.
void Recolour(Canvas& c, int x, int y, int bw, int bh, int rampFrom, int rampTo);
// Maps every drawn pixel of the region to a shade of one ramp by its brightness.
void Tint(Canvas& c, int x, int y, int bw, int bh, int ramp, int shift = 0);
// Half-size copy of a region (each 2 x 2 block becomes its most frequent drawn colour).
void HalfSize(const Canvas& src, int sx, int sy, int sw, int sh, Canvas& dst, int dx, int dy, int minDrawn = 2);
// Brightness 0..255 of a palette entry.
int Luma(int index);
// Nearest palette entry (1..255) to a colour.
int NearestIndex(int r, int g, int b);
// Deterministic pseudo-random numbers for textures.
uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0);

// Writes an 8-bit bitmap file with the game palette; false on failure.
bool WriteBmp(const std::string& path, const Canvas& c);
// Makes every folder on the way to path.
void MakeParentDirs(const std::string& path);
