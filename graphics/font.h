// The Shift-JIS text font. (Least version; the text font replaces it.)
#pragma once

struct FontInfo {
    char m_szFaceName[256];
    int m_nWidth;
    int m_nHeight;
    int m_nCellWidth;
    int m_nLineHeight;
    int m_nColor;
    int m_nReserved[3];
    int m_nPictureIndex;
    int m_nCacheMode;
};

class Font {
public:
    Font();
    ~Font();
    bool Create(FontInfo* info);
    void Release();
    bool HasDoubleByteCache() const;
    int DoubleByteCacheCount() const;
};

bool CreateFonts(Font* fonts, FontInfo* infos, int count);
