// Least text font until the real one: no glyphs are drawn.
#include "graphics/font.h"

// Gives the font interface empty bodies. The constructor zeroes the fields, and CreateFonts
// reports success without creating a font or touching g_FontList, so callers carry on and loops
// over the list find nothing added here.
std::vector<Font*> g_FontList;

Font::Font() : nID(0), hFont(nullptr), m_lpD3DXFont(nullptr), m_lpSprite(0), m_lpszFaceName(nullptr), m_nWidth(0),
    m_nHeight(0), m_nCellWidth(0), m_nLineHeight(0), m_nColorIndex(0), m_dwColor(0), m_lpPictureSD(nullptr),
    m_bPicture(0), m_bFastFont(0), m_lpFastFont_Half(nullptr), m_lpFastFont_FullAdd(nullptr), m_szFace{} {}
Font::~Font() {}
void Font::Release() {}
void Font::Refresh() {}
void Font::OnLostDevice() {}
void Font::OnResetDevice() {}
bool Font::HasDoubleByteCache() const { return false; }
int Font::DoubleByteCacheCount() const { return 0; }
bool CreateFonts(Font*, FontInfo*, int) { return true; }
