/*
 * Turns text into one-bit ink masks with FreeType and paints them on a palette canvas. One library
 * and one face are kept in globals, so OpenGlyphFont has to succeed before masks are requested;
 * without a face there is simply no ink. Single glyphs are rendered and trimmed, while lettering
 * is decoded from UTF-8, joined into a line mask, scaled if it exceeds its box, and painted as
 * shadow, outline and fill in that order.
 */
#include "tools/glyphs.h"

#include <algorithm>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {
FT_Library g_ftLibrary = nullptr;
FT_Face g_ftFace = nullptr;
}

// A second call while a face is open returns true and keeps the first font, whatever path it gets.
// If the face cannot be loaded the library is released again, so a later call can retry.
bool OpenGlyphFont(const std::string& path) {
    if (g_ftFace) return true;
    if (FT_Init_FreeType(&g_ftLibrary) != 0) return false;
    if (FT_New_Face(g_ftLibrary, path.c_str(), 0, &g_ftFace) != 0) {
        FT_Done_FreeType(g_ftLibrary);
        g_ftLibrary = nullptr;
        return false;
    }
    return true;
}

// The face must go before the library that owns it. Clearing both pointers makes a repeated call
// harmless and lets the font be opened again.
void CloseGlyphFont() {
    if (g_ftFace) FT_Done_Face(g_ftFace);
    if (g_ftLibrary) FT_Done_FreeType(g_ftLibrary);
    g_ftFace = nullptr;
    g_ftLibrary = nullptr;
}

namespace {

// Renders one glyph into a mask placed on a canvas of the line: returns the bitmap with its
// offsets from the pen position and baseline.
struct RawGlyph {
    Mask m;
    int left = 0, top = 0, advance = 0;
};

// Without a face, or when loading fails, the result is an empty mask with zero advance. A
// character the font lacks maps to index 0, the font's missing-glyph shape.
RawGlyph Render(char32_t cp, int pixelSize) {
    RawGlyph g;
    if (!g_ftFace) return g;
    FT_Set_Pixel_Sizes(g_ftFace, 0, (FT_UInt)pixelSize);
    FT_UInt index = FT_Get_Char_Index(g_ftFace, cp);
    if (FT_Load_Glyph(g_ftFace, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) return g;
    FT_GlyphSlot slot = g_ftFace->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.m.w = (int)bm.width;
    g.m.h = (int)bm.rows;
    g.m.a.assign((size_t)g.m.w * g.m.h, 0);
    for (int y = 0; y < g.m.h; y++)
        for (int x = 0; x < g.m.w; x++) {
            const unsigned char* row = bm.buffer + (ptrdiff_t)y * bm.pitch;
            // Monochrome rows pack 8 pixels a byte, leftmost in the highest bit: x 10 is bit 5 of
            // byte 1.
            int bit = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x] > 127;
            g.m.a[(size_t)y * g.m.w + x] = (uint8_t)bit;
        }
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    // The advance is in 64ths of a pixel.
    g.advance = (int)(slot->advance.x >> 6);
    return g;
}

Mask Trim(const Mask& m) {
    int x0 = m.w, y0 = m.h, x1 = -1, y1 = -1;
    for (int y = 0; y < m.h; y++)
        for (int x = 0; x < m.w; x++)
            if (m.At(x, y)) { x0 = std::min(x0, x); x1 = std::max(x1, x); y0 = std::min(y0, y); y1 = std::max(y1, y); }
    Mask t;
    if (x1 < 0) return t;
    t.w = x1 - x0 + 1;
    t.h = y1 - y0 + 1;
    t.a.assign((size_t)t.w * t.h, 0);
    for (int y = 0; y < t.h; y++)
        for (int x = 0; x < t.w; x++) t.a[(size_t)y * t.w + x] = (uint8_t)m.At(x0 + x, y0 + y);
    return t;
}

}  // namespace

Mask GlyphMask(char32_t cp, int pixelSize) { return Trim(Render(cp, pixelSize).m); }

Mask CellGlyph(char32_t cp, int pixelSize, int cellW, int cellH, int baseline) {
    RawGlyph g = Render(cp, pixelSize);
    Mask cell;
    cell.w = cellW;
    cell.h = cellH;
    cell.a.assign((size_t)cellW * cellH, 0);
    Mask ink = Trim(g.m);
    if (ink.w == 0) return cell;
    // Centre the ink horizontally; keep the font's baseline so small kana sit low.
    int x0 = (cellW - ink.w) / 2;
    // Trim drops blank rows above the ink, so they are counted here and added back to keep the
    // glyph's height relative to the baseline.
    int inkTop = 0;
    for (int y = 0; y < g.m.h; y++) {
        bool any = false;
        for (int x = 0; x < g.m.w; x++) any = any || g.m.At(x, y);
        if (any) { inkTop = y; break; }
    }
    int y0 = baseline - g.top + inkTop;
    // Ink too tall for the cell starts at row 0 and is cropped below.
    y0 = std::clamp(y0, 0, std::max(0, cellH - ink.h));
    for (int y = 0; y < ink.h; y++)
        for (int x = 0; x < ink.w; x++) {
            int px = x0 + x, py = y0 + y;
            if (ink.At(x, y) && px >= 0 && py >= 0 && px < cellW && py < cellH) cell.a[(size_t)py * cellW + px] = 1;
        }
    return cell;
}

Mask LineMask(const std::u32string& text, int pixelSize, int spacing) {
    std::vector<RawGlyph> glyphs;
    int pen = 0, maxTop = 0, maxBottom = 0;
    for (char32_t cp : text) {
        RawGlyph g = Render(cp, pixelSize);
        maxTop = std::max(maxTop, g.top);
        maxBottom = std::max(maxBottom, g.m.h - g.top);
        glyphs.push_back(g);
    }
    int width = 0;
    for (const RawGlyph& g : glyphs) {
        // The width follows the ink's right edge, not the pen, so spacing after the last glyph
        // adds nothing.
        width = std::max(width, pen + g.left + g.m.w);
        pen += g.advance + spacing;
    }
    Mask line;
    line.w = std::max(1, width);
    line.h = std::max(1, maxTop + maxBottom);
    line.a.assign((size_t)line.w * line.h, 0);
    pen = 0;
    for (const RawGlyph& g : glyphs) {
        for (int y = 0; y < g.m.h; y++)
            for (int x = 0; x < g.m.w; x++) {
                int px = pen + g.left + x, py = maxTop - g.top + y;
                if (g.m.At(x, y) && px >= 0 && py >= 0 && px < line.w && py < line.h)
                    line.a[(size_t)py * line.w + px] = 1;
            }
        pen += g.advance + spacing;
    }
    return Trim(line);
}

Mask ScaleMask(const Mask& m, int w, int h) {
    Mask s;
    s.w = std::max(1, w);
    s.h = std::max(1, h);
    s.a.assign((size_t)s.w * s.h, 0);
    if (m.w == 0 || m.h == 0) return s;
    for (int y = 0; y < s.h; y++)
        for (int x = 0; x < s.w; x++) {
            // Any ink in the source footprint counts, so thin strokes survive the reduction.
            int sx0 = x * m.w / s.w, sx1 = std::max(sx0 + 1, (x + 1) * m.w / s.w);
            int sy0 = y * m.h / s.h, sy1 = std::max(sy0 + 1, (y + 1) * m.h / s.h);
            int ink = 0, total = 0;
            for (int j = sy0; j < sy1; j++)
                for (int i = sx0; i < sx1; i++) { ink += m.At(i, j); total++; }
            // A pixel is set when at least a third of its footprint is ink: 1 of 3 is enough, but
            // 4 need 2.
            s.a[(size_t)y * s.w + x] = (uint8_t)(ink * 3 >= total);
        }
    return s;
}

// Grows the ink by a square of r pixels each way. The result is shifted by r, which PaintMask
// subtracts again.
Mask DilateMask(const Mask& m, int r) {
    Mask d;
    d.w = m.w + 2 * r;
    d.h = m.h + 2 * r;
    d.a.assign((size_t)d.w * d.h, 0);
    for (int y = 0; y < m.h; y++)
        for (int x = 0; x < m.w; x++)
            if (m.At(x, y))
                for (int j = -r; j <= r; j++)
                    for (int i = -r; i <= r; i++) d.a[(size_t)(y + r + j) * d.w + (x + r + i)] = 1;
    return d;
}

void PaintMask(Canvas& c, const Mask& m, int x, int y, const TextStyle& st) {
    if (st.shadow) {
        Mask d = st.outline ? DilateMask(m, st.outlineWidth) : m;
        int o = st.outline ? st.outlineWidth : 0;
        for (int j = 0; j < d.h; j++)
            for (int i = 0; i < d.w; i++)
                if (d.At(i, j)) c.Set(x - o + i + 1, y - o + j + 1, st.shadow);
    }
    if (st.outline) {
        int r = st.outlineWidth;
        Mask d = DilateMask(m, r);
        for (int j = 0; j < d.h; j++)
            for (int i = 0; i < d.w; i++)
                if (d.At(i, j)) c.Set(x - r + i, y - r + j, st.outline);
    }
    for (int j = 0; j < m.h; j++) {
        double t = m.h > 1 ? (double)j / (m.h - 1) : 0.0;
        // In a mask 21 rows high, rows 0 to 9 use the top colour, 10 to 17 the bottom one, and 18
        // to 20 one shade more.
        int colour = t < 0.5 ? Pal(st.rampTop, st.shadeTop - (int)(t * 2)) : Pal(st.rampBottom, st.shadeBottom + (t > 0.85));
        for (int i = 0; i < m.w; i++)
            if (m.At(i, j)) c.Set(x + i, y + j, colour);
    }
}

static int LetteringMargin(const TextStyle& st) { return (st.outline ? st.outlineWidth : 0) + (st.shadow ? 1 : 0); }

// Tries sizes downwards with the same spacing rule as PaintLettering, or the fit would not hold
// there. Size 8 is returned untested.
int FittingPixelSize(int w, int h, const std::u32string& text, const TextStyle& st, int pixelSize) {
    const int margin = LetteringMargin(st);
    for (int size = pixelSize; size > 8; --size) {
        Mask m = LineMask(text, size, size / 10);
        if (m.w <= w - 2 * margin && m.h <= h - 2 * margin) return size;
    }
    return 8;
}

void PaintLettering(Canvas& c, int x, int y, int w, int h, const std::u32string& text, const TextStyle& st,
                    int pixelSize) {
    Mask m = LineMask(text, pixelSize, pixelSize / 10);
    int margin = LetteringMargin(st);
    int maxW = w - 2 * margin, maxH = h - 2 * margin;
    if (m.w > maxW || m.h > maxH) {
        // One factor keeps the proportions: a 112 by 56 mask in a 96 by 28 space gives 0.5, hence
        // 56 by 28.
        double k = std::min((double)maxW / m.w, (double)maxH / m.h);
        int nw = std::max(1, (int)(m.w * k)), nh = std::max(1, (int)(m.h * k));
        // Keep the height when only the width is too large: narrower letters read better than small ones.
        if (m.h <= maxH) { nh = m.h; nw = maxW; }
        m = ScaleMask(m, nw, nh);
    }
    PaintMask(c, m, x + (w - m.w) / 2, y + (h - m.h) / 2, st);
}

std::u32string U32(const char* s) {
    std::u32string out;
    const unsigned char* p = (const unsigned char*)s;
    while (*p) {
        char32_t cp = *p;
        int extra = 0;
        if (cp >= 0xF0) { cp &= 0x07; extra = 3; }
        else if (cp >= 0xE0) { cp &= 0x0F; extra = 2; }
        else if (cp >= 0xC0) { cp &= 0x1F; extra = 1; }
        p++;
        // Each following byte adds 6 bits: E3 82 A2 gives 3, then C2, then 30A2 in hex. The test
        // for zero stops a cut-off sequence at the terminator.
        for (int i = 0; i < extra && *p; i++, p++) cp = (cp << 6) | (*p & 0x3F);
        out.push_back(cp);
    }
    return out;
}
