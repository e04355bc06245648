// The palette picture, the accessory sheet (cursors, gauges, status icons, the editor's
// buttons), the special lettering sheet and the window pattern.
#include "tools/glyphs.h"
#include "tools/pictures.h"

#include <cmath>

namespace {

// Builds a two-colour lettering style: the top pair colours the upper half of the letters, the
// bottom pair the lower half. PaintMask adds one to shadeBottom in the lowest rows, which is why
// callers here pass 6 at most. An outline of 0 means none, and the width then has no effect.
TextStyle Style(int rampTop, int shadeTop, int rampBottom, int shadeBottom, int outline = OUT_DARK, int width = 1) {
    TextStyle s;
    s.rampTop = rampTop; s.shadeTop = shadeTop; s.rampBottom = rampBottom; s.shadeBottom = shadeBottom;
    s.outline = outline; s.outlineWidth = width;
    return s;
}

// Centres the text in the rectangle. The size is an upper limit, because PaintLettering shrinks a
// line that would not fit with its outline.
void Letter(Canvas& c, const SheetRect& r, const char* utf8, const TextStyle& st, int size) {
    PaintLettering(c, r.x, r.y, r.w, r.h, U32(utf8), st, size);
}

// A raised editor button face.
void ButtonFace(Canvas& c, const SheetRect& r, int ramp = R_NAVY) {
    // The dark bottom and right lines are drawn after the light top and left ones and so win the
    // shared corners; swapping them would change where the light seems to fall. The frame takes
    // the outermost pixel.
    c.Fill(r.x + 1, r.y + 1, r.w - 2, r.h - 2, Pal(ramp, 4));
    c.Fill(r.x + 1, r.y + 1, r.w - 2, 1, Pal(ramp, 6));
    c.Fill(r.x + 1, r.y + 1, 1, r.h - 2, Pal(ramp, 6));
    c.Fill(r.x + 1, r.y + r.h - 2, r.w - 2, 1, Pal(ramp, 2));
    c.Fill(r.x + r.w - 2, r.y + 1, 1, r.h - 2, Pal(ramp, 2));
    c.Frame(r.x, r.y, r.w, r.h, OUT_DARK);
}

// A solid triangle pointing left, right, up or down inside a box.
void Arrow(Canvas& c, int x, int y, int w, int h, int dir, int colour) {
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            // Pixel centres are mapped to the range 0 to 1, which keeps the triangle symmetric.
            // Pointing left in a 4 by 4 box, the columns have u 0.125, 0.375, 0.625 and 0.875,
            // while the rows are 0.75, 0.25, 0.25 and 0.75 from the middle line, so 0, 2, 2 and 4
            // pixels are set.
            double u = (i + 0.5) / w, v = (j + 0.5) / h;
            bool in = false;
            switch (dir) {
            case 0: in = std::fabs(v - 0.5) * 2 <= u; break;          // left
            case 1: in = std::fabs(v - 0.5) * 2 <= 1 - u; break;      // right
            case 2: in = std::fabs(u - 0.5) * 2 <= v; break;          // up
            default: in = std::fabs(u - 0.5) * 2 <= 1 - v; break;     // down
            }
            if (in) c.Set(x + i, y + j, colour);
        }
}

void ArrowOutlined(Canvas& c, int x, int y, int w, int h, int dir, int ramp) {
    // The scratch canvas is two pixels larger each way so the outline has room around the arrow.
    // Blitting to x - 1, y - 1 cancels that border: the arrow itself starts at x, y and the
    // outline spills one pixel outside the given box.
    Canvas a(w + 2, h + 2, 0);
    Arrow(a, 1, 1, w, h, dir, Pal(ramp, 6));
    // The smaller, darker arrow inside leaves a bright rim of the first one showing.
    Arrow(a, 2, 2, w - 3, h - 3, dir, Pal(ramp, 5));
    AutoOutline(a, 0, 0, w + 2, h + 2, OUT_DARK);
    c.Blit(a, 0, 0, w + 2, h + 2, x - 1, y - 1);
}

// Draws either the empty gauge's frame or one coloured fill. Both keep rows 0 and 1 separate from
// the rest, because those two rows also serve alone as the thin gauge.
void HpPiece(Canvas& c, const SheetRect& r, int ramp, bool frame) {
    if (frame) {
        c.Fill(r.x, r.y, r.w, r.h, Pal(R_GREY, 1));
        c.Fill(r.x, r.y, r.w, 2, Pal(R_GREY, 2));
        c.Frame(r.x, r.y + 2, r.w, r.h - 2, OUT_DARK);
        c.Fill(r.x + 1, r.y + r.h - 2, r.w - 2, 1, Pal(R_GREY, 3));
        return;
    }
    // Rows 0-1 are the thin gauge over characters; the whole height is the status line's bar.
    c.Fill(r.x, r.y, r.w, 2, Pal(ramp, 6));
    // The bar is shaded in bands: shade 6 down to row 4, shade 4 for rows 5 to 10, shade 3 below.
    // Column 0 and the last row are left unpainted from row 2 on.
    for (int j = 2; j < r.h - 1; j++) c.Fill(r.x + 1, r.y + j, r.w - 1, 1, Pal(ramp, j < 5 ? 6 : (j < 11 ? 4 : 3)));
}

// kind is the index of the flight icon, and values from 4 up draw the cloud. Working on a 16 by 16
// scratch canvas keeps the outline from running into neighbouring icons on the sheet.
void DrawIcon16(Canvas& c, int x, int y, int kind) {
    Canvas t(16, 16, 0);
    switch (kind) {
    case 0:   // walking: a boot
        ShadedBox(t, 5, 2, 5, 9, R_BROWN, 2, 6); ShadedBox(t, 2, 9, 9, 4, R_BROWN, 2, 6); t.Fill(2, 13, 9, 1, Pal(R_GREY, 2));
        break;
    case 1:   // passing flight: a pale wing
        // Four discs step 2.5 pixels right and one up while their vertical radius shrinks from 4
        // to 2.2, which gives the slanted wing. Kinds 2 and 3 reuse the shape in other colours.
        for (int k = 0; k < 4; k++) ShadedDisc(t, 5 + 2.5 * k, 8 - k, 2.5, 4 - k * 0.6, R_ICE, 4, 7);
        for (int i = 1; i < 15; i += 2) t.Set(i, 14, Pal(R_ICE, 6));
        break;
    case 2:   // flight: a white wing
        for (int k = 0; k < 4; k++) ShadedDisc(t, 5 + 2.5 * k, 8 - k, 2.5, 4 - k * 0.6, R_LIGHT, 4, 7);
        break;
    case 3:   // fragile flight: a cracked wing
        for (int k = 0; k < 4; k++) ShadedDisc(t, 5 + 2.5 * k, 8 - k, 2.5, 4 - k * 0.6, R_PINK, 4, 7);
        t.Line(6, 3, 9, 12, OUT_RED);
        break;
    default:  // hovering: a cloud
        ShadedDisc(t, 6, 9, 4, 3, R_LIGHT, 4, 7); ShadedDisc(t, 10, 8, 4, 4, R_LIGHT, 4, 7);
        t.Fill(3, 12, 3, 2, Pal(R_SKY, 6)); t.Fill(9, 12, 3, 2, Pal(R_SKY, 6));
        break;
    }
    AutoOutline(t, 0, 0, 16, 16, OUT_DARK);
    c.Blit(t, 0, 0, 16, 16, x, y);
}

void ToolIcon(Canvas& c, const SheetRect& r, int tool) {
    ButtonFace(c, r, R_TEAL);
    Canvas t(24, 24, 0);
    switch (tool) {
    case 0:   // pen: a pencil
        for (int k = 0; k < 14; k++) t.Fill(5 + k, 17 - k, 3, 3, Pal(R_GOLD, 5 + (k & 1)));
        t.Fill(3, 19, 3, 2, Pal(R_CREAM, 6)); t.Set(2, 21, OUT_DARK);
        t.Fill(18, 3, 3, 3, Pal(R_PINK, 6));
        break;
    case 1:   // fill: a bucket pouring
        ShadedBox(t, 6, 8, 11, 11, R_COOL, 3, 6);
        t.Line(6, 8, 11, 3, Pal(R_GREY, 5)); t.Line(17, 8, 11, 3, Pal(R_GREY, 5));
        t.Fill(2, 14, 4, 7, Pal(R_BLUE, 5)); t.Fill(1, 20, 6, 2, Pal(R_BLUE, 6));
        break;
    case 2:   // flip: two arrows
        Arrow(t, 2, 3, 9, 8, 0, Pal(R_GOLD, 6)); t.Fill(11, 6, 9, 2, Pal(R_GOLD, 6));
        Arrow(t, 13, 13, 9, 8, 1, Pal(R_SKY, 6)); t.Fill(4, 16, 9, 2, Pal(R_SKY, 6));
        break;
    default:  // parameters: a gear
        for (int k = 0; k < 8; k++) {
            double a = k * M_PI / 4;
            t.Disc(12 + 8 * std::cos(a), 12 + 8 * std::sin(a), 2.2, 2.2, Pal(R_GREY, 5));
        }
        ShadedDisc(t, 12, 12, 7, 7, R_GREY, 3, 6);
        // The hub has the same colour as the button face painted by ButtonFace, so the gear looks
        // pierced. It must come after the body disc, which would cover it.
        t.Disc(12, 12, 2.5, 2.5, Pal(R_TEAL, 4));
        break;
    }
    AutoOutline(t, 0, 0, 24, 24, OUT_DARK);
    c.Blit(t, 0, 0, 24, 24, r.x + 4, r.y + 4);
}

}  // namespace

// Colour k also stands at (k mod 16, 8 + k div 16): the colour-depth paths that read the palette
// from the picture's pixels take it from that swatch; the top-left pixel is entry 0.
Canvas MakePaletteSheet() {
    Canvas c(16, 24, 0);
    for (int i = 0; i < 128; i++) c.Set(i % 16, i / 16, i);
    // The full table starts below the 8 rows of the first one, so entries 0 to 127 appear twice:
    // entry 20 is at (4, 1) and (4, 9), while entry 130 is only at (2, 16).
    for (int i = 0; i < 256; i++) c.Set(i % 16, 8 + i / 16, i);
    return c;
}

Canvas MakeWindowSheet() {
    Canvas c(640, 480, 0);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            int v = Pal(R_NAVY, 1);
            if (((x + y) & 7) == 0) v = Pal(R_NAVY, 2);
            if (((x - y) & 15) == 0 && ((x + y) & 3) == 0) v = Pal(R_NAVY, 3);
            c.Set(x, y, v);
        }
    return c;
}

// Positions come from the rectangle table, but the offsets and sizes inside a part are fixed
// numbers, so resizing a rectangle there also means adjusting the drawing here.
Canvas MakeAccessorySheet() {
    Canvas c(g_Sheets[SHEET_ACCESSORY].nWidth, g_Sheets[SHEET_ACCESSORY].nHeight, 0);
    const SheetRect* a = g_AccessoryRects;
    // menu cursor: a gold arrow pointing at the row
    ArrowOutlined(c, a[ACC_CURSOR].x + 6, a[ACC_CURSOR].y + 6, 20, 20, 1, R_GOLD);
    // selection frame
    c.Frame(a[ACC_SELECT_FRAME].x, a[ACC_SELECT_FRAME].y, 32, 32, Pal(R_GOLD, 7));
    c.Frame(a[ACC_SELECT_FRAME].x + 1, a[ACC_SELECT_FRAME].y + 1, 30, 30, Pal(R_RED, 6));
    c.Frame(a[ACC_SELECT_FRAME].x + 2, a[ACC_SELECT_FRAME].y + 2, 28, 28, Pal(R_GOLD, 7));
    // lives: the hero's face
    {
        Canvas t(16, 16, 0);
        ShadedDisc(t, 8, 9, 6, 6, R_SKIN, 3, 7);
        ShadedDisc(t, 8.5, 5, 6, 3.5, R_RED, 3, 6);
        t.Fill(2, 5, 5, 2, Pal(R_RED, 4));
        Eye(t, 5, 8); Eye(t, 9, 8);
        AutoOutline(t, 0, 0, 16, 16, OUT_DARK);
        c.Blit(t, 0, 0, 16, 16, a[ACC_LIFE].x, a[ACC_LIFE].y);
    }
    ArrowOutlined(c, a[ACC_SMALL_CURSOR].x + 3, a[ACC_SMALL_CURSOR].y + 2, 10, 12, 1, R_GOLD);
    // mouse pointer
    for (int j = 0; j < 8; j++) c.Fill(a[ACC_POINTER].x, a[ACC_POINTER].y + j, std::min(j + 1, 8 - j / 2), 1, C_WHITE);
    // This darkens column 0 of the white rows above, whose widths are 1, 2, 3, 4, 5, 6, 5, 5; the
    // first row becomes outline only.
    c.Line(a[ACC_POINTER].x, a[ACC_POINTER].y, a[ACC_POINTER].x, a[ACC_POINTER].y + 7, OUT_DARK);
    // collectible: a gem
    {
        Canvas t(32, 32, 0);
        DrawItem(t, 3, 0, 0, 0);
        HalfSize(t, 0, 0, 32, 32, c, a[ACC_COLLECT].x, a[ACC_COLLECT].y, 1);
    }
    HpPiece(c, a[ACC_HP_FRAME], R_GREY, true);
    HpPiece(c, a[ACC_HP_FILL], R_GREEN, false);
    HpPiece(c, a[ACC_HP_LOW], R_ORANGE, false);
    HpPiece(c, a[ACC_HP_DAMAGE], R_RED, false);
    HpPiece(c, a[ACC_HP_HEAL], R_SKY, false);
    for (int f = 0; f < FLIGHT_ICONS; f++) {
        SheetRect r = FlightIconRect(f);
        DrawIcon16(c, r.x, r.y, f);
    }
    // view scrolling buttons: tall ones left and right, wide ones above and below
    TextStyle small = Style(R_LIGHT, 7, R_LIGHT, 6);
    // The order carries meaning: the first two entries point left and the last two right, and the
    // outer two are the page buttons with a double arrow and the label 20.
    const int tall[4] = {ACC_VIEW_LEFT20, ACC_VIEW_LEFT1, ACC_VIEW_RIGHT1, ACC_VIEW_RIGHT20};
    for (int k = 0; k < 4; k++) {
        const SheetRect& r = a[tall[k]];
        ButtonFace(c, r);
        int dir = k < 2 ? 0 : 1;
        bool page = k == 0 || k == 3;
        ArrowOutlined(c, r.x + 9, r.y + (page ? 34 : 50), 14, 20, dir, R_GOLD);
        if (page) ArrowOutlined(c, r.x + 9, r.y + 62, 14, 20, dir, R_GOLD);
        Letter(c, {SHEET_ACCESSORY, r.x + 2, r.y + 96, r.w - 4, 14}, page ? "20" : "1", small, 12);
    }
    // Arranged like the tall buttons, with up before down and the 15-step buttons at both ends.
    const int wide[4] = {ACC_VIEW_UP15, ACC_VIEW_UP1, ACC_VIEW_DOWN1, ACC_VIEW_DOWN15};
    for (int k = 0; k < 4; k++) {
        const SheetRect& r = a[wide[k]];
        ButtonFace(c, r);
        int dir = k < 2 ? 2 : 3;
        bool page = k == 0 || k == 3;
        ArrowOutlined(c, r.x + (page ? 52 : 70), r.y + 7, 20, 18, dir, R_GOLD);
        if (page) ArrowOutlined(c, r.x + 80, r.y + 7, 20, 18, dir, R_GOLD);
        Letter(c, {SHEET_ACCESSORY, r.x + 116, r.y + 8, 36, 16}, page ? "15" : "1", small, 12);
    }
    TextStyle label = Style(R_LIGHT, 7, R_CREAM, 6);
    struct { int part; const char* text; int ramp; } buttons[] = {
        {ACC_BTN_MENU, "メニュー", R_NAVY}, {ACC_BTN_TEST, "テスト", R_GREEN}, {ACC_BTN_SAVE, "セーブ", R_BLUE},
        {ACC_BTN_UNDO, "もどす", R_NAVY}, {ACC_BTN_GRID, "グリッド", R_NAVY}, {ACC_BTN_PALSAVE, "保存", R_PURPLE},
        {ACC_BTN_NAME, "なまえ", R_NAVY},
    };
    for (auto& b : buttons) {
        const SheetRect& r = a[b.part];
        ButtonFace(c, r, b.ramp);
        // Buttons at least 32 pixels high get the larger lettering; longer words are narrowed to
        // the button's width.
        Letter(c, {SHEET_ACCESSORY, r.x + 2, r.y + 1, r.w - 4, r.h - 2}, b.text, label, r.h >= 32 ? 15 : 12);
    }
    {
        const SheetRect& r = a[ACC_BTN_NEXT];
        ButtonFace(c, r, R_TEAL);
        Letter(c, {SHEET_ACCESSORY, r.x + 2, r.y + 6, r.w - 4, 20}, "ページ", label, 16);
        ArrowOutlined(c, r.x + 22, r.y + 32, 20, 24, 1, R_GOLD);
    }
    // This needs the four tool parts to be numbered consecutively from ACC_TOOL_PEN, in the order
    // of the cases in ToolIcon.
    for (int t = 0; t < 4; t++) ToolIcon(c, a[ACC_TOOL_PEN + t], t);
    ButtonFace(c, a[ACC_BTN_MINUS], R_RED);
    ButtonFace(c, a[ACC_BTN_PLUS], R_GREEN);
    c.Fill(a[ACC_BTN_MINUS].x + 4, a[ACC_BTN_MINUS].y + 7, 8, 2, C_WHITE);
    c.Fill(a[ACC_BTN_PLUS].x + 4, a[ACC_BTN_PLUS].y + 7, 8, 2, C_WHITE);
    c.Fill(a[ACC_BTN_PLUS].x + 7, a[ACC_BTN_PLUS].y + 4, 2, 8, C_WHITE);
    struct { int part; const char* text; int ramp; } copies[] = {
        {ACC_COPY_A, "写A", R_BLUE}, {ACC_PASTE_A, "貼A", R_GREEN}, {ACC_COPY_B, "写B", R_BLUE}, {ACC_PASTE_B, "貼B", R_GREEN},
    };
    for (auto& b : copies) {
        const SheetRect& r = a[b.part];
        ButtonFace(c, r, b.ramp);
        Letter(c, {SHEET_ACCESSORY, r.x + 1, r.y + 1, r.w - 2, r.h - 2}, b.text, label, 12);
    }
    return c;
}

// Draws the fixed words as ready-made pictures, with lettering sizes chosen per part. Lettering
// that exceeds its rectangle is scaled down, not clipped, so a new text needs no size change to
// stay inside.
Canvas MakeSpecialSheet() {
    Canvas c(g_Sheets[SHEET_FONTSP].nWidth, g_Sheets[SHEET_FONTSP].nHeight, 0);
    const SheetRect* s = g_SpecialRects;
    TextStyle title = Style(R_LIGHT, 7, R_GOLD, 5, OUT_BROWN, 3);
    // With an outline of 3, the shadow raises the margin kept free on every side from 3 to 4
    // pixels.
    title.shadow = OUT_DARK;
    Letter(c, s[SP_TITLE], "ロカテラ", title, 60);
    TextStyle menu = Style(R_LIGHT, 7, R_SKY, 5, OUT_BLUE, 2);
    Letter(c, s[SP_MODE_NORMAL], "通常モード", menu, 24);
    Letter(c, s[SP_MODE_HELL], "地獄モード", Style(R_LIGHT, 7, R_RED, 6, OUT_RED, 2), 24);
    Letter(c, s[SP_MODE_EDIT], "エディット", Style(R_LIGHT, 7, R_GREEN, 5, OUT_GREEN, 2), 24);
    // One table entry covers two words, stacked as rows of 160 by 32.
    Letter(c, {SHEET_FONTSP, s[SP_REPLAY_EXIT].x, s[SP_REPLAY_EXIT].y, 160, 32}, "リプレイ", menu, 24);
    Letter(c, {SHEET_FONTSP, s[SP_REPLAY_EXIT].x, s[SP_REPLAY_EXIT].y + 32, 160, 32}, "おわる", menu, 24);
    TextStyle card = Style(R_LIGHT, 7, R_GOLD, 6, OUT_BROWN, 2);
    Letter(c, s[SP_STAGE], "ステージ", card, 26);
    Letter(c, s[SP_STAGE_EDIT], "Ｎｏ．", card, 24);
    // The two banners have narrow rectangles: rather than squeezed, their letters are drawn as
    // their neighbours' are, at the largest size the rectangle holds.
    auto banner = [&](const SheetRect& r, const char* text, const TextStyle& st) {
        // Choosing the size first means PaintLettering normally finds a line that fits and does
        // not rescale it. The same style must go to both calls, because its outline and shadow
        // count towards the margin.
        Letter(c, r, text, st, FittingPixelSize(r.w, r.h, U32(text), st, 26));
    };
    banner(s[SP_START], "スタート", Style(R_LIGHT, 7, R_GREEN, 5, OUT_GREEN, 2));
    Letter(c, s[SP_CLEAR_A], "クリア！", Style(R_LIGHT, 7, R_GOLD, 5, OUT_RED, 2), 28);
    Letter(c, s[SP_CLEAR_B], "おめでとう", Style(R_LIGHT, 7, R_PINK, 5, OUT_PURPLE, 2), 26);
    Letter(c, s[SP_PERCENT], "達成率", Style(R_LIGHT, 7, R_SKY, 5, OUT_BLUE, 2), 26);
    banner(s[SP_GAMEOVER], "ゲームオーバー", Style(R_LIGHT, 7, R_CRIMSON, 5, OUT_RED, 2));
    for (int d = 0; d < 10; d++) {
        char digit[2] = {(char)('0' + d), 0};
        const SheetRect& t = s[SP_DIGITS_TIME];
        const SheetRect& p = s[SP_DIGITS_PERCENT];
        // Digits sit 32 pixels apart in order of value, so digit d is found at offset 32 * d. The
        // outline of 2 leaves 28 by 28 pixels for the ink.
        Letter(c, {SHEET_FONTSP, t.x + 32 * d, t.y, 32, 32}, digit, Style(R_LIGHT, 7, R_GOLD, 5, OUT_DARK, 2), 30);
        Letter(c, {SHEET_FONTSP, p.x + 32 * d, p.y, 32, 32}, digit, Style(R_LIGHT, 7, R_GREEN, 5, OUT_GREEN, 2), 30);
    }
    // The switch strip: a numbered row of the 32 switch flags and a row of the 31 groups.
    const SheetRect& st = s[SP_SWITCH_STRIP];
    c.Fill(st.x, st.y, st.w, st.h, Pal(R_NAVY, 2));
    c.Frame(st.x, st.y, st.w, st.h, Pal(R_COOL, 5));
    TextStyle tiny;
    tiny.rampTop = R_LIGHT; tiny.shadeTop = 7; tiny.rampBottom = R_LIGHT; tiny.shadeBottom = 6; tiny.outline = 0;
    for (int i = 0; i < 32; i++) {
        // Column 0 of the strip is kept for the S and G row letters, so flag i starts at 16 + 16 *
        // i; the last cell begins at 512 and ends at 528.
        int x = st.x + 16 + 16 * i;
        char num[4];
        std::snprintf(num, sizeof num, "%d", i + 1);
        Letter(c, {SHEET_FONTSP, x, st.y + 2, 16, 12}, num, tiny, 10);
        c.Frame(x + 1, st.y + 17, 14, 14, Pal(R_COOL, 4));
        c.Fill(x + 2, st.y + 18, 12, 12, Pal(R_NAVY, 1));
        // The group row is one cell shorter than the flag row, so the last column has no lower
        // box.
        if (i < 31) {
            c.Frame(x + 2, st.y + 34, 12, 12, Pal(R_NAVY, 5));
            c.Fill(x + 3, st.y + 35, 10, 10, Pal(R_NAVY, 0));
        }
    }
    Letter(c, {SHEET_FONTSP, st.x + 1, st.y + 17, 14, 14}, "S", Style(R_GOLD, 7, R_GOLD, 6, 0), 12);
    Letter(c, {SHEET_FONTSP, st.x + 1, st.y + 33, 14, 14}, "G", Style(R_SKY, 7, R_SKY, 6, 0), 12);
    const SheetRect& used = s[SP_TICK_USED];
    const SheetRect& on = s[SP_TICK_ON];
    ShadedDisc(c, used.x + 8, used.y + 8, 3, 3, R_SKY, 4, 7);
    ShadedDisc(c, on.x + 8, on.y + 8, 5.5, 5.5, R_GOLD, 4, 7);
    c.Set(on.x + 6, on.y + 5, C_WHITE);
    return c;
}
