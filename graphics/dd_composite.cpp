// Composite draws: frames, windows, numbers, the card flip, the split picture and the circle.
#include "graphics/dd.h"
#include <algorithm>
#include <cmath>

// Builds larger drawings out of rectangle fills, text and the basic copies, and keeps no state of
// its own. Frames and windows are layered in call order, with later parts on top. The split
// picture and the circle bracket their copies in a sprite batch, so an early return between begin
// and end would leave the batch open. The flip and the number work out positions first and then
// issue ordinary copies.
void DDDrawFrame(SD* dst, int x, int y, int w, int h, int t, uint32_t pal) {
    DDBeginRectBatch();
    DDFillRectPal(dst, x, y, w, t, pal);
    DDFillRectPal(dst, x, y + h - t, w, t, pal);
    DDFillRectPal(dst, x, y, t, h, pal);
    DDFillRectPal(dst, x + w - t, y, t, h, pal);
    DDEndRectBatch();
}

// The picture fills exactly x, y, w, h and the frame lies outside it: x 100, w 200 and t 2 give a
// frame from 98 that is 204 wide.
void DDDrawWindow(SD* dst, int x, int y, int w, int h, SD* src, int t, uint32_t pal) {
    DDBltFast(dst, x, y, w, h, src, 0, 0, BLT_COPY);
    DDDrawFrame(dst, x - t, y - t, w + 2 * t, h + 2 * t, t, pal);
}

void DDDrawWindowText(SD* dst, int x, int y, int w, int h, SD* src, int t, uint32_t pal, SD* sheet, int cellWidth,
                      int cellHeight, const char* text, int margin) {
    DDDrawWindow(dst, x, y, w, h, src, t, pal);
    DDDrawText(dst, x + margin, y, cellWidth, cellHeight, sheet, text);
}

void DDDrawNumber(SD* dst, int x, int y, int cellWidth, int cellHeight, SD* src, int sx, int sy, int flags, int value,
                  int minDigits, int centre) {
    int digits[10];
    int count = 0;
    unsigned v = value < 0 ? 0u : (unsigned)value;
    // Digits are stored lowest first. The loop body runs at least once, so zero and negative
    // values show a single 0, and ten places hold the largest 32-bit int.
    do {
        digits[count++] = (int)(v % 10);
        v /= 10;
    } while (v && count < 10);
    int offset = 0;
    if (count < minDigits) {
        // Short numbers are shifted, not padded with zeros. For 42 with minDigits 5 and cells 8
        // wide the offset is 24, or 12 when centred.
        offset = (minDigits - count) * cellWidth;
        if (centre) offset /= 2;
    }
    for (int k = 0; k < count; ++k) {
        const int d = digits[count - 1 - k];
        DDBltFast(dst, x + offset + k * cellWidth, y, cellWidth, cellHeight, src, sx + d * cellWidth, sy, flags);
    }
}

void DDDrawFlip(SD* dst, int x, int y, int w, int h, SD* srcA, int ax, int ay, SD* srcB, int bx, int by, int sw, int sh,
                int flags, int r, int axis) {
    const int size = axis == 0 ? w : h;
    const int u = size / 2;
    if ((axis != 0 && axis != 1) || u <= 0) return;
    // The inset v grows to half the size and shrinks again, and the picture changes where it is
    // narrowest. With w 64, r 31 shows srcA 2 pixels wide, r 32 shows srcB 2 wide and r 63 shows
    // srcB in full.
    const int v = (r / u) % 2 == 0 ? r % u : u - (r % u) - 1;
    const bool second = ((r + u) / size) % 2 == 1;
    SD* src = second ? srcB : srcA;
    const int px = second ? bx : ax, py = second ? by : ay;
    if (axis == 0) DDBlt(dst, x + v, y, w - 2 * v, h, src, px, py, sw, sh, flags);
    else DDBlt(dst, x, y + v, w, h - 2 * v, src, px, py, sw, sh, flags);
}

void DDDrawSplit(SD* dst, int x, int y, int w, int h, SD* src, int sx, int sy, int gap, int flags) {
    DDBeginSpriteBatch(0);
    // Each quarter moves outwards by the gap; halves round down, so an odd last column or row is
    // not drawn.
    const int hw = w / 2, hh = h / 2, g = gap;
    DDBltFast(dst, x - g, y - g, hw, hh, src, sx, sy, flags);
    DDBltFast(dst, x + hw + g, y - g, hw, hh, src, sx + hw, sy, flags);
    DDBltFast(dst, x - g, y + hh + g, hw, hh, src, sx, sy + hh, flags);
    DDBltFast(dst, x + hw + g, y + hh + g, hw, hh, src, sx + hw, sy + hh, flags);
    DDEndSpriteBatch();
}

namespace {
int HalfChord(int radius, int row) {
    // The row must lie within the radius or the root has no real value. Radius 10 gives 8 at row
    // 6, and 9 instead of 10 at row 0.
    int e = (int)std::sqrt((double)radius * radius - (double)row * row);
    if (e >= radius) e -= 1;
    return e;
}

void CopySpan(SD* dst, int cx, int cy, SD* src, int scx, int scy, int left, int right, int e, int row, int rows,
              int flags) {
    // The destination moves by a - scx, so a span cut at the source edge stays in place around the
    // centre.
    const int a = std::max(scx - e, left), b = std::min(scx + e, right);
    if (b <= a || rows <= 0) return;
    if (lpDTCon) DDBlt(dst, cx + (a - scx), cy + row, b - a, rows, src, a, scy + row, b - a, rows, flags);
    else DDBltFast(dst, cx + (a - scx), cy + row, b - a, rows, src, a, scy + row, flags);
}
}

void DDBltCircle(SD* dst, int cx, int cy, int halfWidth, int halfHeight, int radius, int rowStep, SD* src, int scx,
                 int scy, int flags) {
    if (radius <= 0 || rowStep <= 0 || !dst || !src) return;
    // The limits below use the width of the resolved record, so aliases are replaced first.
    DDResolveAlias(&dst);
    DDResolveAlias(&src);
    const int left = std::max(scx - halfWidth, 0), right = std::min(scx + halfWidth, src->nWidth);
    DDBeginSpriteBatch(0);
    if (rowStep == 1) {
        for (int i = radius - 1; i >= -radius && i >= -halfHeight; --i) {
            if (i >= halfHeight) continue;
            CopySpan(dst, cx, cy, src, scx, scy, left, right, HalfChord(radius, i), i, 1, flags);
        }
    } else {
        const int s = rowStep;
        for (int h = radius - s; h >= -radius; h -= s) {
            if (h + s <= -halfHeight) break;
            int top = h, rows = s;
            // A band that passes the lower limit is moved up whole, while one above the upper
            // limit is cut. With halfHeight 10 and step 4, h 12 is drawn at 6, and h -12 becomes
            // two rows from -10.
            if (top + rows > halfHeight) top = halfHeight - rows;
            if (top < -halfHeight) {
                rows -= -halfHeight - top;
                top = -halfHeight;
            }
            // The width of a whole band comes from its middle row: radius 16 and h 12 with step 4
            // use row 14, which gives 7.
            CopySpan(dst, cx, cy, src, scx, scy, left, right, HalfChord(radius, h + s / 2), top, rows, flags);
        }
    }
    DDEndSpriteBatch();
}
