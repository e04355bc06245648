/*
 * Holds the table of game bitmaps and the default font settings, and fills both before WinMain
 * starts, through the constructor of s_init. The position of a row in kRows is the index of its
 * entry in g_BitmapList and of its surface in g_SD, so rows, links and index constants have to
 * change together. LinkSharedSurfaces comes later, called by AppInit when Direct3D is running.
 */
#include "shell/bitmap_list.h"
#include <cstdio>
#include <cstring>

BitmapInfo g_BitmapList[BITMAP_COUNT];
SD g_SD[BITMAP_COUNT];
FontInfo g_FontInfo;
Font g_Font;

void BitmapInfo::Set(const char* file, int transmit, int ddMemory, int dtMemoryType, int share,
                     int indexMap, int optional, int mirrorX, int mirrorY, int width, int height) {
    // A name longer than the field is cut and still ends with a NUL.
    snprintf(m_szFileName, sizeof m_szFileName, "%s", file);
    m_bTransmit = transmit;
    m_nDDMemory = ddMemory;
    m_nDTMemoryType = dtMemoryType;
    m_bShare = share;
    m_lpIndexMap = indexMap;
    m_bOptional = optional;
    m_nMirrorX = mirrorX;
    m_nMirrorY = mirrorY;
    m_nWidth = width;
    m_nHeight = height;
}

namespace {
// Only the settings that differ between bitmaps; InitBitmapList passes 0 for the others.
struct Row { const char* file; int transmit, ddMemory, dtMemory, share, mirrorX; };
constexpr int V = DDMEMORYTYPE_VIDEO, S = DDMEMORYTYPE_SYSTEM;
constexpr int RT = DTMEMORYTYPE_VIDEO_RT, NORT = DTMEMORYTYPE_VIDEO_NORT;
const Row kRows[BITMAP_COUNT] = {
    {"bmp\\Palette.bmp", 0, V, RT, 0, 0},     {"bmp\\Debug.bmp", 1, V, RT, 0, 0},
    {"bmp\\Font32.bmp", 1, V, RT, 0, 0},      {"bmp\\Font16.bmp", 1, V, RT, 0, 0},
    {"bmp\\Font10.bmp", 1, V, RT, 0, 0},      {"bmp\\Block.bmp", 1, V, RT, 0, 0},
    {"bmp\\Character1.bmp", 1, V, RT, 0, 0},  {"bmp\\Character1.bmp", 1, V, RT, 1, 32},
    {"bmp\\Character2.bmp", 1, V, RT, 0, 0},  {"bmp\\Character2.bmp", 1, V, RT, 1, 32},
    {"bmp\\Character3.bmp", 1, V, RT, 0, 0},  {"bmp\\Character3.bmp", 1, V, RT, 1, 32},
    {"bmp\\Character4.bmp", 1, V, RT, 0, 0},  {"bmp\\Character4.bmp", 1, V, RT, 1, 32},
    {"bmp\\Shot.bmp", 1, V, RT, 0, 0},        {"bmp\\Character1.bmp", 1, S, RT, 1, 0},
    {"bmp\\Character1.bmp", 1, S, RT, 1, 32}, {"bmp\\Character2.bmp", 1, S, RT, 1, 0},
    {"bmp\\Character2.bmp", 1, S, RT, 1, 32}, {"bmp\\Character3.bmp", 1, S, RT, 1, 0},
    {"bmp\\Character3.bmp", 1, S, RT, 1, 32}, {"bmp\\Character4.bmp", 1, S, RT, 1, 0},
    {"bmp\\Character4.bmp", 1, S, RT, 1, 32}, {"bmp\\Shot.bmp", 1, S, RT, 1, 0},
    {"bmp\\Item.bmp", 1, V, RT, 0, 0},        {"bmp\\Item.bmp", 1, S, RT, 1, 0},
    {"bmp\\Accessory.bmp", 1, V, RT, 0, 0},   {"bmp\\Window.bmp", 0, V, RT, 0, 0},
    {"bmp\\Title.bmp", 0, V, RT, 0, 0},       {"bmp\\FontSP.bmp", 1, V, RT, 0, 0},
    {"bmp\\Back_Way.bmp", 0, S, RT, 0, 0},    {"E", 1, V, NORT, 0, 0},
    {"E", 1, V, NORT, 0, 0},
};

// Defined after the globals above, so they are constructed before it fills them. Initialisers in
// other source files have no such guarantee and should not read the lists.
struct StaticInit {
    StaticInit() {
        InitBitmapList();
        InitFontInfo(&g_FontInfo);
    }
} s_init;
}

void InitBitmapList() {
    for (int i = 0; i < BITMAP_COUNT; ++i) {
        const Row& r = kRows[i];
        g_BitmapList[i].Set(r.file, r.transmit, r.ddMemory, r.dtMemory, r.share, 0, 0, r.mirrorX, 0, 0, 0);
    }
}

void InitFontInfo(FontInfo* info) {
    memset(info, 0, sizeof *info);
    snprintf(info->m_szFaceName, sizeof info->m_szFaceName, "%s", "ＭＳ ゴシック");
    info->m_nWidth = 0;
    info->m_nHeight = 16;
    info->m_nCellWidth = 0;
    info->m_nLineHeight = 16;
    info->m_nColor = 255;
    info->m_nReserved[0] = 27;
    info->m_nReserved[1] = 1;
    info->m_nReserved[2] = 255;
    info->m_nPictureIndex = 0;
    // 2 leaves the choice to AppInit, which replaces it with 1 or 0 once it knows which display is
    // running.
    info->m_nCacheMode = 2;
}

void LinkSharedSurfaces() {
    // Each pair is {alias, owner}, and both rows name the same file: 7, 15 and 16 all use the
    // surface of 6, Character1.bmp. The 14 aliases are exactly the rows with share set to 1, and
    // no owner is itself an alias, so one step reaches the real surface.
    static const int kLinks[][2] = {{7, 6},   {9, 8},   {11, 10}, {13, 12}, {15, 6},  {16, 6},
                                    {17, 8},  {18, 8},  {19, 10}, {20, 10}, {21, 12}, {22, 12},
                                    {23, 14}, {25, 24}};
    for (const auto& l : kLinks) g_SD[l[0]].lpAlias = &g_SD[l[1]];
}
