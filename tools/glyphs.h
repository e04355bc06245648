// Text for the data generator: glyphs rasterised from the IPA Gothic font and painted into
// pictures with an outline, as bitmap-font cells or as lettering that fills a rectangle.
#pragma once
#include "tools/canvas.h"
#include <string>

// Coverage mask, 0 or 1 per pixel.
struct Mask {
    int w = 0, h = 0;
    std::vector<uint8_t> a;
    int At(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : a[(size_t)y * w + x]; }
};

// Opens the font file once; false when it cannot be read.
bool OpenGlyphFont(const std::string& path);
void CloseGlyphFont();

// One glyph at a pixel size, trimmed to its ink box (an empty mask for blanks).
Mask GlyphMask(char32_t cp, int pixelSize);
// One glyph placed in a cell: centred horizontally, its baseline on the given row.
Mask CellGlyph(char32_t cp, int pixelSize, int cellW, int cellH, int baseline);
// A line of text at a pixel size, on one baseline, with extra letter spacing.
Mask LineMask(const std::u32string& text, int pixelSize, int spacing = 0);
// Nearest-neighbour scale.
Mask ScaleMask(const Mask& m, int w, int h);
// Grows the mask by r pixels (square neighbourhood).
Mask DilateMask(const Mask& m, int r);

struct TextStyle {
    int rampTop = R_LIGHT, shadeTop = 7;     // body gradient from the top ...
    int rampBottom = R_GOLD, shadeBottom = 6; // ... to the bottom
    int outline = OUT_DARK;                   // 0 = none
    int outlineWidth = 1;
    int shadow = 0;                           // drop shadow colour (down-right), 0 = none
};

// Paints a mask with its top-left at (x, y).
void PaintMask(Canvas& c, const Mask& m, int x, int y, const TextStyle& st);
// Lettering fitted into a rectangle (scaled down to fit, centred).
void PaintLettering(Canvas& c, int x, int y, int w, int h, const std::u32string& text, const TextStyle& st,
                    int pixelSize);
// The largest pixel size up to pixelSize at which the text fits the rectangle as it is drawn,
// so that it need not be squeezed (at least 8).
int FittingPixelSize(int w, int h, const std::u32string& text, const TextStyle& st, int pixelSize);
// UTF-8 to code points.
std::u32string U32(const char* utf8);
