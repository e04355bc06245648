/*
 * Draws and measures Shift-JIS lines with SDL_ttf in two font files found on the system.
 * PFont_Create picks a point size whose glyphs fit the cell height asked for, and both draw calls
 * raise the line by the offset found there. Text is converted to UTF-8, rendered once and kept in
 * a table of cached lines shared by all fonts: white images for the device, coloured when drawn,
 * and coverage masks for software surfaces. A font's cached lines are dropped when it is released,
 * and device lines through PFont_ForgetDeviceLines.
 */
#include "platform/p_font.h"
#include "platform/p_device.h"
#include "platform/p_file.h"
#include "platform/p_surface.h"
#include "platform/p_video.h"
#include <SDL.h>
#include <SDL_ttf.h>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

struct PFont {
    TTF_Font* lpTtf = nullptr;
    int nHeight = 0;
    int nOffset = 0;   // rows the rendered line is raised to fit the cell
};

namespace {
std::string s_fileGothic, s_fileProportional;
bool s_searched = false;

// Opens the file instead of only looking for it, so a path without read permission counts as not
// found.
bool Readable(const std::string& path) {
    FILE* fp = fopen(path.c_str(), "rb");
    if (!fp) return false;
    fclose(fp);
    return true;
}

// The package's path first, then fontconfig's answer for the family.
std::string FindFont(const char* file, const char* family) {
    std::string path = std::string("/usr/share/fonts/opentype/ipafont-gothic/") + file;
    if (Readable(path)) return path;
    // The format prints the path alone without a line end, so the output can be used as it comes.
    std::string cmd = std::string("fc-match -f '%{file}' '") + family + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    char buf[1024] = "";
    size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    buf[n] = 0;
    path = buf;
    // An output cut off at the buffer's end or naming no file fails this test and gives an empty
    // text.
    return (!path.empty() && Readable(path)) ? path : std::string();
}

void Search() {
    if (s_searched) return;
    // Set before the search, so a system without the fonts is not searched again on each call.
    s_searched = true;
    s_fileGothic = FindFont("ipag.ttf", "IPAGothic");
    s_fileProportional = FindFont("ipagp.ttf", "IPAPGothic");
    // Proportional faces fall back to the fixed-width file; both stay empty only when neither was
    // found.
    if (s_fileProportional.empty()) s_fileProportional = s_fileGothic;
}

bool IsLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// n Shift-JIS bytes as UTF-8, one character at a time; unconvertible characters are dropped.
std::string ToUtf8(const char* sjis, int n) {
    std::string out;
    for (int i = 0; i < n;) {
        const uint8_t b = (uint8_t)sjis[i];
        int len = 1;
        // A lead byte that is the last of the n bytes or has no valid trail byte is taken alone,
        // so a line cut inside a character never reads past n.
        if (IsLead(b) && i + 1 < n && IsTrail((uint8_t)sjis[i + 1])) len = 2;
        char one[3] = {sjis[i], len == 2 ? sjis[i + 1] : '\0', '\0'};
        char utf[8];
        // A real question mark is added here, because the next test treats a "?" in converted text
        // as the sign of a failed character. Control codes below 0x20 are dropped there too.
        if (b == '?') out += '?';
        else if (b >= 0x20 && PText_SjisToUtf8(one, utf, sizeof utf) > 0 && strchr(utf, '?') == nullptr) out += utf;
        i += len;
    }
    return out;
}
}

namespace {
// Rendered lines, so that text drawn every frame is rasterised once: white textures for the
// device (the colour is applied when drawn) and coverage masks for software surfaces.
struct CachedLine {
    // Null marks a free slot.
    PFont* font = nullptr;
    bool device = false;
    int n = 0;
    // Raw Shift-JIS bytes without a terminator; n gives their length. Colour is not part of the
    // key, so one rendering serves a line in all its colours.
    char key[256];
    uint32_t lastUse = 0;
    SDL_Texture* tex = nullptr;
    std::vector<uint32_t> argb;   // the white line where the device draws by itself
    int w = 0, h = 0;
    std::vector<uint8_t> mask;
};
constexpr int kCachedLines = 96;
CachedLine s_lines[kCachedLines];
// Counts uses, not time: each hit or newly claimed slot takes the next number, so the smallest
// lastUse is the line unused for longest.
uint32_t s_useClock = 0;

void Drop(CachedLine& c) {
    if (c.tex) SDL_DestroyTexture(c.tex);
    c.tex = nullptr;
    c.font = nullptr;
    c.n = 0;
    c.mask.clear();
    c.argb.clear();
}

// Needed before a font is deleted: a later font could get the same address and would then be
// served the old font's lines.
void ForgetLines(PFont* font) {
    for (CachedLine& c : s_lines)
        if (c.font == font) Drop(c);
}

// The cached line, or the slot to render it into (the one used longest ago); null for a line
// too long to keep.
CachedLine* FindLine(PFont* font, bool device, const char* sjis, int n, bool* hit) {
    *hit = false;
    // Lines over 256 bytes are not cached; the draw functions then render them on each call.
    if (n > (int)sizeof s_lines[0].key) return nullptr;
    CachedLine* oldest = &s_lines[0];
    for (CachedLine& c : s_lines) {
        if (c.font == font && c.device == device && c.n == n && memcmp(c.key, sjis, (size_t)n) == 0) {
            c.lastUse = ++s_useClock;
            *hit = true;
            return &c;
        }
        // A free slot beats any used one, and once one is held the age test below no longer
        // applies.
        if (!c.font) oldest = &c;
        else if (oldest->font && c.lastUse < oldest->lastUse) oldest = &c;
    }
    // The slot is claimed before anything is rendered. If the text then turns out to hold nothing
    // drawable, later calls hit this empty entry and skip the conversion.
    Drop(*oldest);
    oldest->font = font;
    oldest->device = device;
    oldest->n = n;
    memcpy(oldest->key, sjis, (size_t)n);
    oldest->lastUse = ++s_useClock;
    return oldest;
}
}

// A texture belongs to the renderer that made it and cannot serve another one. The masks for
// software surfaces do not depend on it and stay.
void PFont_ForgetDeviceLines(void) {
    for (CachedLine& c : s_lines)
        if (c.device) Drop(c);
}

namespace {
// The first and last rows with ink of a line holding the font's tallest and lowest glyphs.
bool InkRows(TTF_Font* ttf, int* top, int* bottom) {
    // Solid rendering gives one byte per pixel with 0 as background, so any other value is ink.
    SDL_Surface* s = TTF_RenderUTF8_Solid(ttf, "_|gjy([\xE3\x81\x82\xE6\x97\xA5\xE2\x86\x91\xE2\x86\x93\xE3\x80\x90",
                                          SDL_Color{255, 255, 255, 255});
    if (!s) return false;
    *top = -1;
    *bottom = -1;
    SDL_LockSurface(s);
    for (int j = 0; j < s->h; ++j) {
        const uint8_t* row = (const uint8_t*)s->pixels + (size_t)j * s->pitch;
        bool ink = false;
        for (int i = 0; i < s->w && !ink; ++i) ink = row[i] != 0;
        if (!ink) continue;
        if (*top < 0) *top = j;
        *bottom = j;
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return *top >= 0;
}
}

// "MS PGothic" gets the proportional file, "MS Gothic" the fixed one; a null or unconvertible name
// also gets the fixed one. The text belongs to this module, stays valid, and is empty when no font
// was found.
const char* PFont_FileOf(const char* sjisFace) {
    Search();
    char face[512] = "";
    if (sjisFace) PText_SjisToUtf8(sjisFace, face, sizeof face);
    if (strstr(face, "Ｐ") || strstr(face, "P Gothic") || strstr(face, "PGothic")) return s_fileProportional.c_str();
    return s_fileGothic.c_str();
}

PFont* PFont_Create(const char* sjisFace, int height) {
    if (height <= 0 || height > 512) return nullptr;
    if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
    const char* file = PFont_FileOf(sjisFace);
    if (!*file) return nullptr;
    // The largest size whose glyphs, descenders and underscore included, fit the line's cell
    // height, raised by the blank rows above them where the rendered line is taller than that.
    TTF_Font* ttf = nullptr;
    int offset = 0;
    // Steps down one point at a time from the cell height, since a font's point size says little
    // about the rows its ink takes.
    for (int pt = height; pt >= 1; --pt) {
        if (ttf) TTF_CloseFont(ttf);
        ttf = TTF_OpenFont(file, pt);
        if (!ttf) break;
        int top = 0, bottom = 0;
        if (!InkRows(ttf, &top, &bottom) || bottom - top < height) {
            // For a height of 16 with ink in rows 2 to 17 the difference is 15, so it fits, and
            // the offset is 17 - 16 + 1 = 2: the ink lands in rows 0 to 15. The offset cannot
            // exceed the first ink row, so no ink is pushed above the cell.
            offset = bottom >= height ? bottom - height + 1 : 0;
            break;
        }
    }
    if (!ttf) return nullptr;
    auto* f = new (std::nothrow) PFont;
    if (!f) {
        TTF_CloseFont(ttf);
        return nullptr;
    }
    f->lpTtf = ttf;
    f->nHeight = height;
    f->nOffset = offset;
    return f;
}

void PFont_Release(PFont* font) {
    if (!font) return;
    // Goes first, while the font's address still identifies its lines.
    ForgetLines(font);
    if (font->lpTtf) TTF_CloseFont(font->lpTtf);
    delete font;
}

// The height is the cell height passed to PFont_Create, not that of the rendered line. An empty
// line succeeds with width 0; only a null font returns 0.
int PFont_Measure(PFont* font, const char* sjis, int n, int* width, int* height) {
    *width = 0;
    *height = font ? font->nHeight : 0;
    if (!font || !sjis || n <= 0) return font != nullptr;
    const std::string utf = ToUtf8(sjis, n);
    int w = 0, h = 0;
    if (!utf.empty() && TTF_SizeUTF8(font->lpTtf, utf.c_str(), &w, &h) == 0) *width = w;
    return 1;
}

// Returns 1 when the line was drawn or had nothing to draw. On a cache miss it renders the line in
// white, then either keeps ARGB pixels for a device that draws by itself or makes a texture.
int PFont_DrawDevice(PFont* font, int x, int y, const char* sjis, int n, uint32_t argb) {
    auto* r = (SDL_Renderer*)PVid_NativeRenderer();
    if (!font || !r || !sjis || n <= 0) return 0;
    bool hit = false;
    CachedLine* line = FindLine(font, true, sjis, n, &hit);
    const bool own = PDev_DrawsItself() != 0;
    // Holds the pixels of lines too long for the cache; being static, its memory is reused by the
    // next such line.
    static std::vector<uint32_t> s_uncached;
    std::vector<uint32_t>& pixels = line ? line->argb : s_uncached;
    SDL_Texture* t = hit ? line->tex : nullptr;
    int w = hit ? line->w : 0, h = hit ? line->h : 0;
    if (!hit) {
        const std::string utf = ToUtf8(sjis, n);
        if (utf.empty()) return 1;
        SDL_Surface* s = TTF_RenderUTF8_Blended(font->lpTtf, utf.c_str(), SDL_Color{255, 255, 255, 255});
        if (!s) return 0;
        // The antialiased line loses strokes thinner than a pixel (an underscore): every pixel
        // of the solid rendering is made fully covered.
        if (SDL_Surface* solid = TTF_RenderUTF8_Solid(font->lpTtf, utf.c_str(), SDL_Color{255, 255, 255, 255})) {
            // The two renderings are merged pixel by pixel, which needs equal sizes and 32-bit
            // pixels; otherwise the antialiased line is used as it is.
            if (solid->w == s->w && solid->h == s->h && s->format->BytesPerPixel == 4) {
                SDL_LockSurface(s);
                SDL_LockSurface(solid);
                for (int j = 0; j < s->h; ++j) {
                    const uint8_t* m = (const uint8_t*)solid->pixels + (size_t)j * solid->pitch;
                    uint32_t* row = (uint32_t*)((uint8_t*)s->pixels + (size_t)j * s->pitch);
                    for (int i = 0; i < s->w; ++i)
                        if (m[i]) row[i] |= s->format->Amask;
                }
                SDL_UnlockSurface(solid);
                SDL_UnlockSurface(s);
            }
            SDL_FreeSurface(solid);
        }
        w = s->w;
        h = s->h;
        if (own) {
            pixels.resize((size_t)w * h);
            if (SDL_ConvertPixels(w, h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                  w * 4) != 0)
                pixels.clear();
        } else {
            t = SDL_CreateTextureFromSurface(r, s);
        }
        SDL_FreeSurface(s);
        if (own ? pixels.empty() : !t) return 0;
        if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        if (line) {
            line->tex = t;
            line->w = w;
            line->h = h;
        }
    }
    if (own) return pixels.empty() || PDev_DrawPixels(pixels.data(), w, h, x, y - font->nOffset, argb) == 0;
    if (!t) return 1;   // a line of nothing drawable
    // The texture is white, so the modulation yields the text colour itself: 0x80FF0000 gives red
    // FF, green and blue 0, and alpha 80.
    SDL_SetTextureColorMod(t, (Uint8)(argb >> 16), (Uint8)(argb >> 8), (Uint8)argb);
    SDL_SetTextureAlphaMod(t, (Uint8)(argb >> 24));
    SDL_Rect dst{x, y - font->nOffset, w, h};
    const int rc = SDL_RenderCopy(r, t, nullptr, &dst);
    // Without a cache slot nothing else holds this texture.
    if (!line) SDL_DestroyTexture(t);
    return rc == 0;
}

namespace {
// Writes value wherever the mask has ink and leaves other pixels alone. T is the surface's pixel
// type, so the row index steps by whole pixels while pitch counts bytes.
template <typename T> void PlotMask(uint8_t* bits, int pitch, int w, int h, int x, int y, const uint8_t* mask, int mw,
                                    int mh, T value) {
    for (int j = 0; j < mh; ++j) {
        const int py = y + j;
        if (py < 0 || py >= h) continue;
        const uint8_t* m = mask + (size_t)j * mw;
        T* row = reinterpret_cast<T*>(bits + (size_t)py * pitch);
        // Clips left and right: x = -3 starts at mask column 3, and x = 630 with a 20 pixel mask
        // on a 640 wide surface stops after 10. A line wholly outside gives an empty range.
        const int i0 = x < 0 ? -x : 0, i1 = x + mw > w ? w - x : mw;
        for (int i = i0; i < i1; ++i)
            if (m[i]) row[x + i] = value;
    }
}
}

// Draws without blending, as pixel is a finished value in the surface's own format. The mask is
// completed before the surface is locked, so no early return leaves it locked.
int PFont_DrawSurface(PFont* font, PSurface* surf, int x, int y, const char* sjis, int n, uint32_t pixel) {
    if (!font || !surf || !sjis || n <= 0) return 0;
    bool hit = false;
    CachedLine* line = FindLine(font, false, sjis, n, &hit);
    static std::vector<uint8_t> s_uncached;
    std::vector<uint8_t>& mask = line ? line->mask : s_uncached;
    int mw = hit ? line->w : 0, mh = hit ? line->h : 0;
    if (!hit) {
        const std::string utf = ToUtf8(sjis, n);
        if (utf.empty()) return 1;
        SDL_Surface* s = TTF_RenderUTF8_Solid(font->lpTtf, utf.c_str(), SDL_Color{255, 255, 255, 255});
        if (!s) return 0;
        mw = s->w;
        mh = s->h;
        mask.assign((size_t)mw * mh, 0);
        SDL_LockSurface(s);
        // Copied row by row because SDL may pad its rows, while the mask is packed at exactly mw
        // bytes each.
        for (int j = 0; j < mh; ++j) memcpy(&mask[(size_t)j * mw], (const uint8_t*)s->pixels + (size_t)j * s->pitch, (size_t)mw);
        SDL_UnlockSurface(s);
        SDL_FreeSurface(s);
        if (line) {
            line->w = mw;
            line->h = mh;
        }
    }
    if (mask.empty()) return 1;
    void* bits = nullptr;
    int pitch = 0;
    int w, h, bpp;
    PSurf_GetSize(surf, &w, &h, &bpp);
    if (PSurf_Lock(surf, &bits, &pitch) != 0) return 0;
    // The same raise as in PFont_DrawDevice, so a line sits on the same rows either way.
    y -= font->nOffset;
    if (bpp == 8) PlotMask<uint8_t>((uint8_t*)bits, pitch, w, h, x, y, mask.data(), mw, mh, (uint8_t)pixel);
    else if (bpp == 16) PlotMask<uint16_t>((uint8_t*)bits, pitch, w, h, x, y, mask.data(), mw, mh, (uint16_t)pixel);
    else PlotMask<uint32_t>((uint8_t*)bits, pitch, w, h, x, y, mask.data(), mw, mh, pixel);
    PSurf_Unlock(surf);
    return 1;
}
