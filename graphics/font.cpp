// The Shift-JIS text font: proportional or grid layout, letter pictures and glyph caches.
#include "graphics/font.h"
#include "shell/app.h"
#include "shell/bitmap_list.h"
#include "shell/paths.h"
#include "shell/trace.h"
#include "platform/p_font.h"
#include "platform/p_window.h"
#include <algorithm>
#include <cstring>
#include <string>

// Holds plain addresses and owns nothing. Font::Create enters a font once and Font::Release takes
// it out, so a listed font must stay at the same address until then.
std::vector<Font*> g_FontList;

namespace {
// The double-byte cache's seed characters, in order.
const char kSeed[] =
    "０１２３４５６７８９ー～、。．！？「」（）・…※→↑↓←＋－＝○●×ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ"
    "ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚあいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむ"
    "めもやゆよらりるれろわをんがぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽぁぃぅぇぉっゃゅょアイウエオカキクケコ"
    "サシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲンガギグゲゴザジズゼゾダヂヅデドバビブベボヴ"
    "パピプペポァィゥェォッャュョ□■☆★％＆＜＞：";

// Bytes 0xA0 to 0xDF lie between the two lead ranges and stay single-byte characters.
bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// Zero is no trail byte, so testing p[1] after a lead byte at the end of a string fails on the
// terminator and the scan can't step past it.
bool IsTrail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// The pixel value of a GDI colour on the software back end's surfaces.
uint32_t SurfacePixel(uint32_t colorref, int colorIndex) {
    // A GDI colour keeps red in the low byte, so the channels are taken apart here and put back in
    // the surface's own order.
    const uint32_t r = colorref & 255, g = (colorref >> 8) & 255, b = (colorref >> 16) & 255;
    if (g_nDDBpp == 8) return (uint32_t)colorIndex;
    // Entries 4 to 6 of g_TexMask serve as each channel's largest value and entries 0 to 2 as its
    // shift. With a largest value of 31 and a shift of 11, red 255 becomes 31 << 11, or 0xF800.
    if (g_nDDBpp == 16)
        return (r * (uint32_t)g_TexMask[4] / 255) << g_TexMask[0] | (g * (uint32_t)g_TexMask[5] / 255) << g_TexMask[1] |
               (b * (uint32_t)g_TexMask[6] / 255) << g_TexMask[2];
    return r << 16 | g << 8 | b;
}
}

// Counts bytes, not characters, up to the newline or the terminator. Callers look at text[n] to
// tell which one ended the line, and step over a newline with n + 1.
int GetLineLength(const char* text) {
    int n = 0;
    while (text[n] && text[n] != '\n') ++n;
    return n;
}

FastFont::FastFont()
    : m_nKind(0), m_nCellWidth(0), m_nCellHeight(0), m_nColumns(0), m_nRows(0), m_nCapacity(0), m_nCount(0) {}

FastFont::~FastFont() { DDReleaseSurface(&m_CacheSD); }

// Makes the sheet surface only; it enters no characters and draws nothing. A grid without columns
// or rows fails before a surface is asked for, which also keeps the division by m_nColumns in Add
// valid.
bool FastFont::Create(int kind, int cellWidth, int cellHeight, int columns, int rows) {
    m_nKind = kind;
    m_nCellWidth = cellWidth;
    m_nCellHeight = cellHeight;
    m_nColumns = columns;
    m_nRows = rows;
    m_nCapacity = columns * rows;
    return columns > 0 && rows > 0 && DDCreateSurface(&m_CacheSD, cellWidth * columns, cellHeight * rows, 1, 0, 0, 0, 0);
}

// Reserves the next slot, row by row, but leaves its pixels to the caller. With 32 columns, index
// 35 lands in column 3 of row 1. It doesn't look for duplicates, so call Find or DrawFull first.
// The push_back may move the entries, so pointers from an earlier Find don't outlive it.
bool FastFont::Add(const char* code) {
    if (m_nCount >= m_nCapacity) return false;
    FastFontEntry e{};
    snprintf(e.code, sizeof e.code, "%s", code);
    e.nIndex = m_nCount;
    e.x = (m_nCount % m_nColumns) * m_nCellWidth;
    e.y = (m_nCount / m_nColumns) * m_nCellHeight;
    m_Entries.push_back(e);
    ++m_nCount;
    return true;
}

// Searches from the front and compares at most two bytes, so code may point into a longer string.
const FastFontEntry* FastFont::Find(const char* code) const {
    for (const FastFontEntry& e : m_Entries)
        if (strncmp(e.code, code, 2) == 0) return &e;
    return nullptr;
}

// Needs no entry: the byte value itself gives the cell, so 0x41 is column 1 of row 4. This holds
// only for a sheet 16 columns wide and laid out as RenderHalfCache does it.
void FastFont::DrawHalf(SD* dst, int x, int y, unsigned char byte, int flags) {
    DDBltFast(dst, x, y, m_nCellWidth, m_nCellHeight, &m_CacheSD, (byte % 16) * m_nCellWidth, (byte / 16) * m_nCellHeight,
              flags);
}

// A false result means that the character has no slot yet and nothing was drawn; DrawString takes
// it as the cue to add one.
bool FastFont::DrawFull(SD* dst, int x, int y, const char* code, int flags) {
    const FastFontEntry* e = Find(code);
    if (!e) return false;
    DDBltFast(dst, x, y, m_nCellWidth, m_nCellHeight, &m_CacheSD, e->x, e->y, flags);
    return true;
}

Font::Font()
    : nID(0), hFont(nullptr), m_lpD3DXFont(nullptr), m_lpSprite(0), m_lpszFaceName(nullptr), m_nWidth(0), m_nHeight(0),
      m_nCellWidth(0), m_nLineHeight(0), m_nColorIndex(0), m_dwColor(0), m_lpPictureSD(nullptr), m_bPicture(0),
      m_bFastFont(0), m_lpFastFont_Half(nullptr), m_lpFastFont_FullAdd(nullptr), m_szFace{} {}

Font::~Font() { Release(); }

// Clears m_bFastFont along with the pointers, because DrawString uses both caches without a null
// check whenever that flag is set.
void Font::ReleaseCaches() {
    delete m_lpFastFont_Half;
    delete m_lpFastFont_FullAdd;
    m_lpFastFont_Half = m_lpFastFont_FullAdd = nullptr;
    m_bFastFont = 0;
}

void Font::Release() {
    PFont_Release(m_lpD3DXFont);
    PFont_Release(hFont);
    m_lpD3DXFont = hFont = nullptr;
    ReleaseCaches();
    DDReleaseSurface(&Work);
    // Without this the list would keep the address of a destroyed font, since the destructor ends
    // here too.
    g_FontList.erase(std::remove(g_FontList.begin(), g_FontList.end(), this), g_FontList.end());
}

void Font::Create(const char* face, int width, int height, int cellWidth, int lineHeight, int colorIndex, int, int, int,
                  SD* picture, int cache) {
    snprintf(m_szFace, sizeof m_szFace, "%s", face ? face : "");
    // This points into the object itself, so a bytewise copy of a Font would still refer to the
    // first one's buffer.
    m_lpszFaceName = m_szFace;
    m_nWidth = width;
    m_nHeight = height;
    m_nCellWidth = cellWidth;
    m_nLineHeight = lineHeight;
    // An index outside 0 to 255 falls back to entry 0, which keeps the palette lookup in range.
    m_nColorIndex = colorIndex < 0 || colorIndex > 255 ? 0 : colorIndex;
    const PaletteEntry& e = g_BasePalette[m_nColorIndex];
    if (lpDTCon) {
        // The device path wants alpha, red, green, blue from the top byte down, while the surface
        // path below builds a GDI colour with blue on top. Red 255, green 128, blue 0 gives
        // 0xFFFF8000 here and 0x000080FF there.
        m_dwColor = 0xFF000000u | (uint32_t)e.peRed << 16 | (uint32_t)e.peGreen << 8 | e.peBlue;
    } else {
        uint32_t r = e.peRed, g = e.peGreen, b = e.peBlue;
        if (g_nDDBpp == 16) {
            // Stretches a channel from the surface's range to 0..255, which SurfacePixel later
            // undoes: with a largest value of 31, 31 becomes 255 and then 31 again. A zero range
            // is left alone to avoid dividing by it.
            r = g_TexMask[4] ? r * 255 / (uint32_t)g_TexMask[4] : r;
            g = g_TexMask[5] ? g * 255 / (uint32_t)g_TexMask[5] : g;
            b = g_TexMask[6] ? b * 255 / (uint32_t)g_TexMask[6] : b;
        }
        m_dwColor = (b & 255) << 16 | (g & 255) << 8 | (r & 255);
    }
    m_lpPictureSD = picture;
    m_bPicture = picture != nullptr;
    char face32[33] = {};
    // The last byte of face32 stays zero, so the name is terminated even when all 32 copied bytes
    // are used.
    memcpy(face32, m_szFace, 32);
    if (lpDTCon) {
        // Handles that exist are kept, here and on the surface path. A second Create with another
        // face or height therefore shows the new one only if Release ran in between.
        if (!m_lpD3DXFont) m_lpD3DXFont = PFont_Create(face32, height);
        if (!hFont) hFont = PFont_Create(m_szFace, height);
        if (!Work.lpDT) DDCreateSurface(&Work, g_BackBuffer.nWidth, g_BackBuffer.nHeight, 1, 0, 0, 0, 0);
        nID = lpDTCon->nNextFontID++;
    } else if (lpDDCon) {
        if (!hFont) hFont = PFont_Create(m_szFace, height);
        // Work must exist before the caches are rendered further down, because on this path Draw
        // composes text there before copying it to its destination.
        if (!Work.lpDDSurf && !DDCreateSurface(&Work, g_BackBuffer.nWidth, g_BackBuffer.nHeight, 1, 0, 0, 0, 0)) {
            TraceLogF("%s", "DDCreateSurface Font::Work");
            PMsg_Post(g_hWndMain, WM_CLOSE, 0, 0);
            return;
        }
        nID = lpDDCon->nNextFontID++;
    }
    // Create may run again on the same font, so it is listed only if it isn't there yet.
    if (std::find(g_FontList.begin(), g_FontList.end(), this) == g_FontList.end()) g_FontList.push_back(this);
    if (!cache) {
        ReleaseCaches();
        return;
    }
    // Caches need a fixed cell: both values are divisors for the grid size below.
    if (m_nCellWidth == 0 || m_nLineHeight == 0) {
        TraceLogF("%s", "※フォントクラスで文字間が未設定！");
        return;
    }
    ReleaseCaches();
    m_lpFastFont_Half = new FastFont;
    if (!m_lpFastFont_Half->Create(0, m_nCellWidth, m_nLineHeight, 16, 16)) {
        TraceLogF("%s", "m_lpFastFont_Half Err");
        PMsg_Post(g_hWndMain, WM_CLOSE, 0, 0);
        ReleaseCaches();
        return;
    }
    // On the surface path the whole sheet is drawn in one pass through Work, which is as large as
    // the back buffer, so the grid is held to that size. For example, 640 / 24 gives 26 columns,
    // while 640 / 16 gives 40 and is cut to 32.
    const int columns = std::min((lpDTCon ? 1024 : g_BackBuffer.nWidth) / m_nCellWidth, 32);
    const int rows = std::min((lpDTCon ? 1024 : g_BackBuffer.nHeight) / m_nLineHeight, lpDTCon ? 32 : 30);
    m_lpFastFont_FullAdd = new FastFont;
    if (!m_lpFastFont_FullAdd->Create(1, m_nCellWidth, m_nLineHeight, columns, rows)) {
        TraceLogF("%s", "m_lpFastFont_FullAdd Err");
        PMsg_Post(g_hWndMain, WM_CLOSE, 0, 0);
        ReleaseCaches();
        return;
    }
    RenderHalfCache();
    RenderFullCache(0);
    // Set only after both sheets are filled, so a failure above leaves the font drawing without
    // caches.
    m_bFastFont = 1;
}

// Measures proportional text: the widest line, and one line height per line. An empty string
// counts as one line, and a newline at the end adds another.
void Font::GetTextExtent(const char* text, int* width, int* height) {
    int w = 0, lines = 0;
    for (const char* p = text;; ) {
        const int n = GetLineLength(p);
        int lw = 0, lh = 0;
        PFont_Measure(hFont, p, n, &lw, &lh);
        if (lw > w) w = lw;
        ++lines;
        if (p[n] == 0) break;
        p += n + 1;
    }
    *width = w;
    *height = lines * m_nLineHeight;
}

// The grid counterpart of GetTextExtent: the largest character count of a line times the cell
// width. At most 511 bytes of a line are counted, the size of the local copy.
void Font::GetFixedExtent(const char* text, int* width, int* height) {
    int most = 0, lines = 0;
    for (const char* p = text;; ) {
        const int n = GetLineLength(p);
        char line[512];
        const int k = std::min(n, 511);
        memcpy(line, p, (size_t)k);
        line[k] = 0;
        most = std::max(most, CountMBChars(line));
        ++lines;
        if (p[n] == 0) break;
        p += n + 1;
    }
    *width = most * m_nCellWidth;
    *height = lines * m_nLineHeight;
}

// On the device path the target argument goes unused: glyphs land on whatever render target is
// current, so the caller must have set it. On the surface path the target is drawn on directly,
// and one without a surface is skipped.
void Font::DrawRun(SD* target, int x, int y, const char* bytes, int count) {
    if (count <= 0) return;
    if (lpDTCon) {
        PFont_DrawDevice(m_lpD3DXFont, x, y, bytes, count, m_dwColor);
    } else if (target && target->lpDDSurf && target->lpDDSurf->lpDDSurface) {
        // At 8 bits the text entry shows the base colour while the glyphs are drawn.
        PFont_DrawSurface(hFont, target->lpDDSurf->lpDDSurface, x, y, bytes, count, SurfacePixel(m_dwColor, m_nColorIndex));
    }
}

void Font::DrawChar(SD* target, int x, int y, const char* bytes, int count) {
    // With caches on, Draw leaves the render target alone, so a character drawn outside them has
    // to set it and put the default back. With caches off, Draw has done so for the whole string.
    const bool bracket = m_bFastFont && lpDTCon;
    if (bracket && (!DDBeginScene() || !DDSetRenderTarget(target))) return;
    // Single-byte glyphs are shifted within their cell: a 16 by 32 cell moves them 2 pixels right
    // and 1 down.
    if (count == 1) DrawRun(target, x + (m_nCellWidth >> 3), y + (m_nLineHeight >> 4) - 1, bytes, 1);
    else DrawRun(target, x, y, bytes, 2);
    if (bracket) DDSetRenderTarget(lpDTCon->lpRenderTarget);
}

// Takes two destinations: target at x, y gets glyphs drawn with the font itself, and dst at dx, dy
// gets those copied from the caches. Draw passes the same surface for both when it can draw
// straight onto it.
void Font::DrawString(SD* target, int x, int y, SD* dst, int dx, int dy, const char* text, int pictures) {
    DDBeginSpriteBatch(1);
    // A cell width of zero means proportional text, so whole lines go to the font in one run and
    // neither caches nor letter pictures play a part.
    if (m_nCellWidth == 0) {
        int k = 0;
        for (const char* p = text;; ++k) {
            const int n = GetLineLength(p);
            DrawRun(target, x, y + k * m_nLineHeight, p, n);
            if (p[n] == 0) break;
            p += n + 1;
        }
    } else {
        int ox = 0, oy = 0;
        const bool cache = m_bFastFont && dst;
        for (const unsigned char* p = (const unsigned char*)text; *p;) {
            const unsigned char b = *p;
            // A lead byte without a valid trail byte falls through and is handled as a single-byte
            // character.
            if (IsLead(b) && IsTrail(p[1])) {
                const char code[3] = {(char)b, (char)p[1], 0};
                // 0x8140 is the full-width space: it moves on by a cell but is neither drawn nor
                // given a cache slot.
                if (!(b == 0x81 && p[1] == 0x40)) {
                    if (cache) {
                        if (!m_lpFastFont_FullAdd->DrawFull(dst, dx + ox, dy + oy, code, BLT_TRANSMIT)) {
                            if (m_lpFastFont_FullAdd->Add(code)) {
                                const FastFontEntry& e = m_lpFastFont_FullAdd->m_Entries.back();
                                SD* cacheSD = &m_lpFastFont_FullAdd->m_CacheSD;
                                if (lpDTCon) {
                                    // With the flag off, the nested Draw renders the glyph with
                                    // the font and sets the render target itself, instead of
                                    // coming back to this cache. The sprite batch is closed around
                                    // it because that Draw opens its own.
                                    const int saved = m_bFastFont;
                                    m_bFastFont = 0;
                                    DDEndSpriteBatch();
                                    Draw(cacheSD, e.x, e.y, code, 1);
                                    DDBeginSpriteBatch(1);
                                    m_bFastFont = saved;
                                } else {
                                    // Straight onto the cache: the work surface holds the text being drawn.
                                    DrawRun(cacheSD, e.x, e.y, code, 2);
                                }
                                m_lpFastFont_FullAdd->DrawFull(dst, dx + ox, dy + oy, code, BLT_TRANSMIT);
                            } else {
                                // The sheet is full, so this character is drawn with the font each
                                // time it appears.
                                DrawChar(dst, dx + ox, dy + oy, code, 2);
                            }
                        }
                    } else {
                        DrawChar(target, x + ox, y + oy, code, 2);
                    }
                }
                ox += m_nCellWidth;
                p += 2;
                continue;
            }
            if (b == '\n') {
                oy += m_nLineHeight;
                ox = 0;
            } else if (b == ' ' || (pictures && m_lpPictureSD && b >= 'a' && b <= 'z')) {
                // Picture letters only take up their cell here; DrawPictureGlyphs paints them in a
                // separate pass.
                ox += m_nCellWidth;
            } else {
                const char one[2] = {(char)b, 0};
                if (cache) m_lpFastFont_Half->DrawHalf(dst, dx + ox, dy + oy, b, BLT_TRANSMIT);
                else DrawChar(target, x + ox, y + oy, one, 1);
                ox += m_nCellWidth;
            }
            ++p;
        }
    }
    DDEndSpriteBatch();
}

// Must step through the text just as DrawString does, with the same pair test, cell advance and
// newline handling, or the pictures would miss the gaps left for them.
void Font::DrawPictureGlyphs(SD* dst, int x, int y, const char* text) {
    if (!m_bPicture || !m_lpPictureSD || m_nCellWidth == 0) return;
    const bool has = (m_lpPictureSD->lpDT && (m_lpPictureSD->lpDT->lpTexture || m_lpPictureSD->lpAlias)) ||
                     (m_lpPictureSD->lpDDSurf && m_lpPictureSD->lpDDSurf->lpDDSurface);
    if (!has) return;
    DDBeginSpriteBatch(0);
    int ox = 0, oy = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p;) {
        if (IsLead(*p) && IsTrail(p[1])) {
            ox += m_nCellWidth;
            p += 2;
            continue;
        }
        if (*p == '\n') {
            oy += m_nLineHeight;
            ox = 0;
        } else {
            // The picture sheet is one row of cells in letter order, so 'c' is read from x = 2 *
            // m_nCellWidth.
            if (*p >= 'a' && *p <= 'z')
                DDBltFast(dst, x + ox, y + oy, m_nCellWidth, m_nLineHeight, m_lpPictureSD, (*p - 'a') * m_nCellWidth, 0,
                          BLT_TRANSMIT);
            ox += m_nCellWidth;
        }
        ++p;
    }
    DDEndSpriteBatch();
}

// Draws straight onto a device render target; other destinations go through Work. With caches on,
// cached glyphs are copied to dst directly in either case.
void Font::Draw(SD* dst, int x, int y, const char* text, int noPictures) {
    if (!dst || !text) return;
    const int pictures = noPictures ? 0 : m_bPicture;
    int w = 0, h = 0;
    if (lpDTCon) {
        DDResolveAlias(&dst);
        DDRedirectBackBuffer(&dst);
        if (!dst->lpDT) return;
        if (dst->lpDT->bRenderTarget) {
            // The target is set once here for an uncached string. If the scene or the target can't
            // be had, nothing is drawn.
            if (!m_bFastFont && (!DDBeginScene() || !DDSetRenderTarget(dst))) return;
            m_lpSprite = 1;
            DrawString(dst, x, y, dst, x, y, text, pictures);
            m_lpSprite = 0;
            DrawPictureGlyphs(dst, x, y, text);
            if (!m_bFastFont) DDSetRenderTarget(lpDTCon->lpRenderTarget);
            return;
        }
        if (m_nCellWidth) GetFixedExtent(text, &w, &h);
        else GetTextExtent(text, &w, &h);
        // Work is shared by all Draw calls of this font, so the area is cleared of earlier text
        // first.
        DDFillRectPal(&Work, 0, 0, w, h, 0);
        if (!m_bFastFont && (!DDBeginScene() || !DDSetRenderTarget(&Work))) return;
        DrawString(&Work, 0, 0, dst, x, y, text, pictures);
        DrawPictureGlyphs(dst, x, y, text);
        if (!m_bFastFont) DDSetRenderTarget(lpDTCon->lpRenderTarget);
        DDBltFast(dst, x, y, w, h, &Work, 0, 0, BLT_TRANSMIT);
        return;
    }
    if (m_nCellWidth) GetFixedExtent(text, &w, &h);
    else GetTextExtent(text, &w, &h);
    DDFillRectPal(&Work, 0, 0, w, h, 0);
    // A null dst makes DrawString put every glyph on Work, which the next line then copies over.
    DrawString(&Work, 0, 0, m_bFastFont ? dst : nullptr, x, y, text, pictures);
    DDBltFast(dst, x, y, w, h, &Work, 0, 0, BLT_TRANSMIT);
    DrawPictureGlyphs(dst, x, y, text);
}

void Font::RenderHalfCache() {
    if (!m_lpFastFont_Half) return;
    SD* cache = &m_lpFastFont_Half->m_CacheSD;
    DDFillSurfacePal(cache, 0);
    // With m_bFastFont on, Draw would read from the very sheet being filled. m_bPicture is cleared
    // too because DrawPictureGlyphs goes by that flag, and pictures would otherwise end up in the
    // cells of 'a' to 'z'.
    const int savedPicture = m_bPicture, savedFast = m_bFastFont;
    m_bPicture = m_bFastFont = 0;
    // One byte at a time, so no two codes pair up as a double-byte character.
    for (int b = 16; b < 256; ++b) {
        const char one[2] = {(char)b, 0};
        Draw(cache, (b % 16) * m_nCellWidth, (b / 16) * m_nLineHeight, one, 1);
    }
    m_bPicture = savedPicture;
    m_bFastFont = savedFast;
}

// With keep at 0 the seed characters are entered, which expects a cache without entries. Otherwise
// the codes already entered are drawn again in their old order, so each slot's position stays
// valid.
void Font::RenderFullCache(int keep) {
    FastFont* c = m_lpFastFont_FullAdd;
    if (!c) return;
    std::vector<std::string> codes;
    if (keep) {
        for (const FastFontEntry& e : c->m_Entries) codes.emplace_back(e.code);
    } else {
        // The seed is read in steps of two bytes, so the literal has to be compiled as Shift-JIS
        // with no single-byte characters in it.
        for (const unsigned char* p = (const unsigned char*)kSeed; p[0] && p[1] && (int)codes.size() < c->m_nCapacity; p += 2) {
            const char code[3] = {(char)p[0], (char)p[1], 0};
            if (c->Add(code)) codes.emplace_back(code);
        }
    }
    std::string text;
    for (size_t i = 0; i < codes.size() && (int)i < c->m_nCapacity; ++i) {
        text += codes[i];
        // The break after each full row makes Draw's layout agree with the slots from Add: with 32
        // columns, index 32 starts the second line, at x 0 and one cell down.
        if ((int)(i + 1) % c->m_nColumns == 0) text += '\n';
    }
    DDFillSurfacePal(&c->m_CacheSD, 0);
    const int savedPicture = m_bPicture, savedFast = m_bFastFont;
    m_bPicture = m_bFastFont = 0;
    Draw(&c->m_CacheSD, 0, 0, text.c_str(), 1);
    m_bPicture = savedPicture;
    m_bFastFont = savedFast;
}

// Brings back sheets whose pixels were lost. On the device each cache has its own bLost flag, and
// only flagged ones are redrawn.
void Font::Refresh() {
    FastFont* caches[2] = {m_lpFastFont_Half, m_lpFastFont_FullAdd};
    if (lpDTCon) {
        for (FastFont* c : caches) {
            if (!c || !c->m_CacheSD.bLost) continue;
            if (c == m_lpFastFont_Half) RenderHalfCache();
            else RenderFullCache(1);
            c->m_CacheSD.bLost = 0;
        }
        return;
    }
    // Work comes first, because redrawing the caches goes through it.
    if (Work.lpDDSurf && PSurf_IsLost(Work.lpDDSurf->lpDDSurface)) PSurf_Restore(Work.lpDDSurf->lpDDSurface);
    for (FastFont* c : caches)
        if (c && c->m_CacheSD.lpDDSurf && PSurf_IsLost(c->m_CacheSD.lpDDSurf->lpDDSurface))
            PSurf_Restore(c->m_CacheSD.lpDDSurf->lpDDSurface);
    // On this path both sheets are redrawn at each call, lost or not; the entries stay, so
    // characters added while drawing come back as well.
    if (m_lpFastFont_Half) RenderHalfCache();
    if (m_lpFastFont_FullAdd) RenderFullCache(1);
}

// The renderer's fonts keep nothing on the device; a reset needs no step of theirs.
void Font::OnLostDevice() {}
void Font::OnResetDevice() {}

bool Font::HasDoubleByteCache() const { return m_lpFastFont_FullAdd != nullptr; }
// Includes seed characters as well as those added while drawing; without a cache it is 0.
int Font::DoubleByteCacheCount() const { return m_lpFastFont_FullAdd ? m_lpFastFont_FullAdd->m_nCount : 0; }

// Both arrays must hold count elements. Picture index 0 or one outside g_SD's range means no
// letter pictures. The result is true in every case; Create reports its own failures by log and by
// posting WM_CLOSE.
bool CreateFonts(Font* fonts, FontInfo* infos, int count) {
    for (int i = 0; i < count; ++i) {
        const FontInfo& f = infos[i];
        SD* picture = (f.m_nPictureIndex > 0 && f.m_nPictureIndex < BITMAP_COUNT) ? &g_SD[f.m_nPictureIndex] : nullptr;
        fonts[i].Create(f.m_szFaceName, f.m_nWidth, f.m_nHeight, f.m_nCellWidth, f.m_nLineHeight, f.m_nColor,
                        f.m_nReserved[0], f.m_nReserved[1], f.m_nReserved[2], picture, f.m_nCacheMode);
    }
    return true;
}
