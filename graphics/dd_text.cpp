// Bitmap-font text from sheets of 16 x 16 cells.
#include "graphics/dd.h"
#include <cstdarg>
#include <cstdio>

// Takes text byte by byte: control bytes move the position or switch the mode, and the rest each
// blit one sheet cell. A null text draws nothing.
void DDDrawText(SD* dst, int x, int y, int cellWidth, int cellHeight, SD* sheet, const char* text) {
    if (lpDTCon) DDBeginSpriteBatch(0);
    bool hiragana = true;
    int offset = 0, cy = y;
    for (const unsigned char* p = (const unsigned char*)text; p && *p; ++p) {
        const unsigned char b = *p;
        if (b == '\n' || b == ':') {
            cy += cellHeight;
            offset = 0;
        } else if (b == '@') {
            hiragana = true;
        } else if (b == '^') {
            hiragana = false;
        } else if (b == '$') {
        } else {
            const int column = b & 0x0F;
            int row = b >> 4;
            // While hiragana is on, these bytes take their cell from other rows: 0xB1 has column 1
            // and row 11, and 11 - 10 gives row 1.
            if (hiragana && b >= 0xA6 && b <= 0xBF) row -= 10;
            else if (hiragana && b >= 0xC0 && b <= 0xDD) row -= 4;
            DDBltFast(dst, x + offset, cy, cellWidth, cellHeight, sheet, column * cellWidth, row * cellHeight, BLT_TRANSMIT);
            offset += cellWidth;
            // The wrap counts from x: 8-pixel cells and a width of 640 give 80 cells a line.
            if (offset >= g_nScreenWidth) {
                cy += cellHeight;
                offset = 0;
            }
        }
    }
    if (lpDTCon) DDEndSpriteBatch();
}

void DDDrawTextF(SD* dst, int x, int y, int cellWidth, int cellHeight, SD* sheet, const char* format, ...) {
    char text[256];
    va_list ap;
    va_start(ap, format);
    // Longer results are cut to 255 characters and a terminator.
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    DDDrawText(dst, x, y, cellWidth, cellHeight, sheet, text);
}
