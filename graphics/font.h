// The Shift-JIS text font with its glyph caches.
#pragma once
#include "graphics/dd.h"
#include <list>
#include <vector>

struct PFont;

// The settings of one font.
struct FontInfo {
    char m_szFaceName[256];
    int m_nWidth;
    int m_nHeight;
    int m_nCellWidth;
    int m_nLineHeight;
    int m_nColor;           // palette entry of the text colour
    int m_nReserved[3];     // kept by the font, not used
    int m_nPictureIndex;    // surface of the letter pictures; 0 = none
    int m_nCacheMode;       // 0 off, 1 on, 2 decided at start-up
};

// One cached glyph: its Shift-JIS code and its cell in the cache picture.
struct FastFontEntry {
    char code[4];
    int nIndex;
    int x, y;
};

// A glyph cache: a keyed picture of equal cells.
class FastFont {
public:
    int m_nKind;            // 0 single-byte, 1 double-byte
    int m_nCellWidth, m_nCellHeight;
    int m_nColumns, m_nRows;
    int m_nCapacity;
    SD m_CacheSD;
    std::list<FastFontEntry> m_Entries;
    int m_nCount;

    FastFont();
    ~FastFont();
    bool Create(int kind, int cellWidth, int cellHeight, int columns, int rows);
    bool Add(const char* code);
    const FastFontEntry* Find(const char* code) const;
    void DrawHalf(SD* dst, int x, int y, unsigned char byte, int flags);
    bool DrawFull(SD* dst, int x, int y, const char* code, int flags);
};

class Font {
public:
    int nID;
    PFont* hFont;
    PFont* m_lpD3DXFont;
    int m_lpSprite;         // the sprite bracket is open
    const char* m_lpszFaceName;
    int m_nWidth, m_nHeight;
    int m_nCellWidth;
    int m_nLineHeight;
    int m_nColorIndex;
    uint32_t m_dwColor;
    SD Work;
    SD* m_lpPictureSD;
    int m_bPicture;
    int m_bFastFont;
    FastFont* m_lpFastFont_Half;
    FastFont* m_lpFastFont_FullAdd;

    Font();
    ~Font();
    void Create(const char* face, int width, int height, int cellWidth, int lineHeight, int colorIndex, int reserved1,
                int reserved2, int reserved3, SD* picture, int cache);
    void Release();
    void Draw(SD* dst, int x, int y, const char* text, int noPictures);
    void GetTextExtent(const char* text, int* width, int* height);
    void GetFixedExtent(const char* text, int* width, int* height);
    void Refresh();
    void OnLostDevice();
    void OnResetDevice();
    bool HasDoubleByteCache() const;
    int DoubleByteCacheCount() const;

    void DrawString(SD* target, int x, int y, SD* dst, int dx, int dy, const char* text, int pictures);
    void DrawChar(SD* target, int x, int y, const char* bytes, int count);
    void DrawPictureGlyphs(SD* dst, int x, int y, const char* text);
    void RenderHalfCache();
    void RenderFullCache(int keep);

private:
    char m_szFace[256];
    void ReleaseCaches();
    void DrawRun(SD* target, int x, int y, const char* bytes, int count);
};

// Every created font, for device restores.
extern std::vector<Font*> g_FontList;

bool CreateFonts(Font* fonts, FontInfo* infos, int count);
int GetLineLength(const char* text);
