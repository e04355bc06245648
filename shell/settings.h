// Settings files: "System.ini" (eight values by position) and the construction settings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct SystemIni {
    int32_t m_nDirect3D;
    int32_t m_bWindow;
    int32_t m_nBpp;
    int32_t m_nVSync;
    int32_t m_nReserve;
    int32_t m_bFPS;
    int32_t m_nActionOffsetMode;
    int32_t m_nMidiDevice;
};
static_assert(sizeof(SystemIni) == 32);

struct Construction {
    int32_t m_bMusic;
    int32_t m_bMode[3];
    int32_t m_nWorldMax;
    int32_t m_nStageMax;
    int32_t m_nLife[3];
    int32_t m_bPauseHide;
    int32_t m_bWorldOpen;
    int32_t m_bStageOpen;
    int32_t m_bFrameRate;
    int32_t m_nFrameRate;
    int32_t m_nReserve[11];
};
static_assert(sizeof(Construction) == 100);
static_assert(offsetof(Construction, m_nFrameRate) == 52);

extern SystemIni g_SystemIni;
extern Construction g_Construction;

void SetDefaultSystemIni(SystemIni* out);
void SetDefaultConstruction(Construction* out);
int LoadSystemIni(const char* path, SystemIni* out);
int LoadConstruction(const char* path, Construction* out);
// The same on a stream open for reading at the file's start; the caller closes it.
int LoadSystemIniStream(FILE* fp, SystemIni* out);
int LoadConstructionStream(FILE* fp, Construction* out);
