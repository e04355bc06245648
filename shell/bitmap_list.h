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

extern BitmapInfo g_BitmapList[BITMAP_COUNT];
extern SD g_SD[BITMAP_COUNT];
extern FontInfo g_FontInfo;
extern Font g_Font;

void InitBitmapList();
void InitFontInfo(FontInfo* info);
void LinkSharedSurfaces();
