// Bitmap-font sheets: 16 x 16 cells, one per byte; ASCII as full-width forms (half-width in the
// frame-rate font), the half-width katakana as katakana in their own cells and as hiragana in
// the cells the hiragana mode reads.
#include "tools/glyphs.h"
#include "tools/pictures.h"

namespace {

const char* const kKatakana =   // 0xA1 .. 0xDF
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
const char* const kHiragana =   // for 0xA6 .. 0xDD
    "をぁぃぅぇぉゃゅょっーあいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわん";

}  // namespace

char32_t FontCellCodePoint(int cell, bool debugFont) {
    static const std::u32string kata = U32(kKatakana), hira = U32(kHiragana);
    if (cell >= 0x21 && cell <= 0x7E) {
        if (debugFont) return cell == 0x5C ? 0xA5 : (char32_t)cell;
        return cell == 0x5C ? 0xFFE5 : (char32_t)(0xFF01 + (cell - 0x21));
    }
    if (debugFont) return 0;
    if (cell >= 0xA1 && cell <= 0xDF) return kata[cell - 0xA1];
    if (cell >= 0x06 && cell <= 0x1F) return hira[cell - 0x06];
    if (cell >= 0x80 && cell <= 0x9D) return hira[cell + 0x40 - 0xA6];
    return 0;
}

Canvas MakeFontSheet(int sheet) {
    const SheetInfo& s = g_Sheets[sheet];
    Canvas c(s.nWidth, s.nHeight, 0);
    bool debug = sheet == SHEET_DEBUG;
    int size, baseline;
    TextStyle st;
    switch (sheet) {
    case SHEET_FONT32:
        size = 26; baseline = 26;
        st.rampTop = R_LIGHT; st.shadeTop = 7; st.rampBottom = R_CREAM; st.shadeBottom = 5;
        st.outline = OUT_DARK; st.outlineWidth = 2;
        break;
    case SHEET_FONT16:
        size = 14; baseline = 13;
        st.rampTop = R_LIGHT; st.shadeTop = 7; st.rampBottom = R_LIGHT; st.shadeBottom = 5;
        st.outline = OUT_DARK; st.outlineWidth = 1;
        break;
    case SHEET_FONT10:
        size = 10; baseline = 9;
        st.rampTop = R_LIGHT; st.shadeTop = 7; st.rampBottom = R_LIGHT; st.shadeBottom = 6;
        st.outline = 0; st.shadow = OUT_DARK;
        break;
    default:   // the frame-rate font, 8 x 16
        size = 14; baseline = 12;
        st.rampTop = R_LIGHT; st.shadeTop = 7; st.rampBottom = R_GREEN; st.shadeBottom = 6;
        st.outline = 0; st.shadow = OUT_DARK;
        break;
    }
    int inset = st.outline ? st.outlineWidth : 0;
    int glyphW = s.nCellW - 2 * inset - (st.shadow ? 1 : 0);
    int glyphH = s.nCellH - 2 * inset - (st.shadow ? 1 : 0);
    for (int b = 0; b < 256; b++) {
        char32_t cp = FontCellCodePoint(b, debug);
        if (cp == 0) continue;
        Mask m;
        if (cp == 0x309B || cp == 0x309C) {
            // Voicing marks hug the left of their cell, next to the kana they follow.
            Mask mark = GlyphMask(cp, size);
            m.w = glyphW; m.h = glyphH; m.a.assign((size_t)glyphW * glyphH, 0);
            for (int y = 0; y < mark.h && y < glyphH; y++)
                for (int x = 0; x < mark.w && x < glyphW; x++) m.a[(size_t)y * glyphW + x] = (uint8_t)mark.At(x, y);
        } else {
            m = CellGlyph(cp, size, glyphW, glyphH, baseline - inset);
        }
        int x = (b & 15) * s.nCellW + inset, y = (b >> 4) * s.nCellH + inset;
        PaintMask(c, m, x, y, st);
    }
    return c;
}
