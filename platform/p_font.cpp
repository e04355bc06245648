#include "platform/p_font.h"
#include "platform/p_file.h"
#include "platform/p_surface.h"
#include "platform/p_video.h"
#include <SDL.h>
#include <SDL_ttf.h>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

struct PFont {
    TTF_Font* lpTtf = nullptr;
    int nHeight = 0;
};

namespace {
std::string s_fileGothic, s_fileProportional;
bool s_searched = false;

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
    std::string cmd = std::string("fc-match -f '%{file}' '") + family + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    char buf[1024] = "";
    size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    buf[n] = 0;
    path = buf;
    return (!path.empty() && Readable(path)) ? path : std::string();
}

void Search() {
    if (s_searched) return;
    s_searched = true;
    s_fileGothic = FindFont("ipag.ttf", "IPAGothic");
    s_fileProportional = FindFont("ipagp.ttf", "IPAPGothic");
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
        if (IsLead(b) && i + 1 < n && IsTrail((uint8_t)sjis[i + 1])) len = 2;
        char one[3] = {sjis[i], len == 2 ? sjis[i + 1] : '\0', '\0'};
        char utf[8];
        if (b == '?') out += '?';
        else if (b >= 0x20 && PText_SjisToUtf8(one, utf, sizeof utf) > 0 && strchr(utf, '?') == nullptr) out += utf;
        i += len;
    }
    return out;
}
}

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
    TTF_Font* ttf = TTF_OpenFont(file, height);
    if (!ttf) return nullptr;
    auto* f = new (std::nothrow) PFont;
    if (!f) {
        TTF_CloseFont(ttf);
        return nullptr;
    }
    f->lpTtf = ttf;
    f->nHeight = height;
    return f;
}

void PFont_Release(PFont* font) {
    if (!font) return;
    if (font->lpTtf) TTF_CloseFont(font->lpTtf);
    delete font;
}

int PFont_Measure(PFont* font, const char* sjis, int n, int* width, int* height) {
    *width = 0;
    *height = font ? font->nHeight : 0;
    if (!font || !sjis || n <= 0) return font != nullptr;
    const std::string utf = ToUtf8(sjis, n);
    int w = 0, h = 0;
    if (!utf.empty() && TTF_SizeUTF8(font->lpTtf, utf.c_str(), &w, &h) == 0) *width = w;
    return 1;
}

int PFont_DrawDevice(PFont* font, int x, int y, const char* sjis, int n, uint32_t argb) {
    auto* r = (SDL_Renderer*)PVid_NativeRenderer();
    if (!font || !r || !sjis || n <= 0) return 0;
    const std::string utf = ToUtf8(sjis, n);
    if (utf.empty()) return 1;
    SDL_Color c{(Uint8)(argb >> 16), (Uint8)(argb >> 8), (Uint8)argb, 255};
    SDL_Surface* s = TTF_RenderUTF8_Blended(font->lpTtf, utf.c_str(), c);
    if (!s) return 0;
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    SDL_Rect dst{x, y, s->w, s->h};
    SDL_FreeSurface(s);
    if (!t) return 0;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(t, (Uint8)(argb >> 24));
    const int rc = SDL_RenderCopy(r, t, nullptr, &dst);
    SDL_DestroyTexture(t);
    return rc == 0;
}

int PFont_DrawSurface(PFont* font, PSurface* surf, int x, int y, const char* sjis, int n, uint32_t pixel) {
    if (!font || !surf || !sjis || n <= 0) return 0;
    const std::string utf = ToUtf8(sjis, n);
    if (utf.empty()) return 1;
    SDL_Surface* s = TTF_RenderUTF8_Solid(font->lpTtf, utf.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return 0;
    void* bits = nullptr;
    int pitch = 0;
    int w, h, bpp;
    PSurf_GetSize(surf, &w, &h, &bpp);
    if (PSurf_Lock(surf, &bits, &pitch) != 0) {
        SDL_FreeSurface(s);
        return 0;
    }
    SDL_LockSurface(s);
    for (int j = 0; j < s->h; ++j) {
        const int py = y + j;
        if (py < 0 || py >= h) continue;
        const uint8_t* row = (const uint8_t*)s->pixels + (size_t)j * s->pitch;
        for (int i = 0; i < s->w; ++i) {
            const int px = x + i;
            if (px < 0 || px >= w || row[i] == 0) continue;
            uint8_t* p = (uint8_t*)bits + (size_t)py * pitch + (size_t)px * (bpp / 8);
            if (bpp == 8) *p = (uint8_t)pixel;
            else if (bpp == 16) { uint16_t v = (uint16_t)pixel; memcpy(p, &v, 2); }
            else memcpy(p, &pixel, 4);
        }
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    PSurf_Unlock(surf);
    return 1;
}
