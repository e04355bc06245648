// The table of the program's 33 bitmaps and their surfaces, known by number everywhere.
#pragma once
#include "graphics/dd.h"
#include "graphics/font.h"

struct BitmapInfo {
    char m_szFileName[260];
    int m_bTransmit;
    int m_nDDMemory;
    int m_nDTMemoryType;
    int m_bShare;
    int m_lpIndexMap;
    int m_bOptional;
    int m_nMirrorX;
    int m_nMirrorY;
    int m_nWidth;
    int m_nHeight;

    void Set(const char* file, int transmit, int ddMemory, int dtMemoryType, int share, int indexMap,
             int optional, int mirrorX, int mirrorY, int width, int height);
};

constexpr int BITMAP_COUNT = 33;

// The bitmap numbers: entry n of g_BitmapList makes surface n of g_SD. The _M entries are the
// horizontally mirrored copies in 32-pixel cells, the _SYS entries the system-memory copies.
enum {
    BMP_PALETTE = 0,
    BMP_DEBUG = 1,
    BMP_FONT32 = 2,
    BMP_FONT16 = 3,
    BMP_FONT10 = 4,
    BMP_BLOCK = 5,
    BMP_CHARACTER1 = 6,
    BMP_CHARACTER1_M = 7,
    BMP_CHARACTER2 = 8,
    BMP_CHARACTER2_M = 9,
    BMP_CHARACTER3 = 10,
    BMP_CHARACTER3_M = 11,
    BMP_CHARACTER4 = 12,
    BMP_CHARACTER4_M = 13,
    BMP_SHOT = 14,
    BMP_CHARACTER1_SYS = 15,
    BMP_CHARACTER1_SYS_M = 16,
    BMP_CHARACTER2_SYS = 17,
    BMP_CHARACTER2_SYS_M = 18,
    BMP_CHARACTER3_SYS = 19,
    BMP_CHARACTER3_SYS_M = 20,
    BMP_CHARACTER4_SYS = 21,
    BMP_CHARACTER4_SYS_M = 22,
    BMP_SHOT_SYS = 23,
    BMP_ITEM = 24,
    BMP_ITEM_SYS = 25,
    BMP_ACCESSORY = 26,
    BMP_WINDOW = 27,
    BMP_TITLE = 28,
    BMP_FONTSP = 29,
    BMP_BACKGROUND = 30,  // file name replaced by the stage's background before creation
    BMP_SIGHTMASK = 31,   // the limited-sight mask, sized by the game scene
    BMP_SIGHTCIRCLE = 32, // the circle the mask is cut from
};

extern BitmapInfo g_BitmapList[BITMAP_COUNT];
extern SD g_SD[BITMAP_COUNT];
extern FontInfo g_FontInfo;
extern Font g_Font;

void InitBitmapList();
void InitFontInfo(FontInfo* info);
void LinkSharedSurfaces();
