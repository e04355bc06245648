// Sound effects: groups of sound buffers loaded from the wave table and played by number.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/p_audio.h"
#include "platform/p_types.h"
#include "sound/wave_table.h"

struct PadState;

// One effect: copy 0 loaded from the file, copies 1.. duplicates sharing its sound data,
// played in turn from the ring position.
struct BufferGroup {
    char szFileName[260];
    PSoundBuffer** lpBuffers;   // none = group not loaded
    int nCopies;
    int nPos;
};

// A wave file's sound: its PCM format header and the whole data chunk.
struct WaveData {
    PWaveFormat wfx;
    uint8_t* lpData;
    uint32_t dwSize;
};

extern PSoundDevice* g_lpDS;
extern PSoundBuffer* g_lpDSPrimary;
extern bool g_bSoundDevice;
extern BufferGroup g_BufferGroups[SE_MAX];

bool DS_Init(PWND hwnd, int nSampleRate, int nBits, int nChannels);
bool DSCreateBufferGroup(BufferGroup* lpGroups, const WaveEntry* lpTable);
bool DSCreateBufferGropeFromFile(BufferGroup* lpGroup, const char* szFileName, int nCopies, int nVolume);
bool DSCreateBufferFromFile(PSoundBuffer** lplpBuffer, const char* szFileName);
bool DSReadWaveFile(const char* szFileName, WaveData* lpWave);
// The RIFF "WAVE" layout of a whole file in memory; lpWave's data is allocated on success.
bool DSParseWave(const uint8_t* lpBytes, size_t nSize, WaveData* lpWave);
void DSFreeWaveData(WaveData* lpWave);
bool DSDuplicateBuffer(PSoundBuffer** lplpBuffer, PSoundBuffer* lpShared);
void DSPlay(BufferGroup* lpGroup, uint32_t dwFlags = 0);
// The same by SE_ number; numbers outside the table do nothing.
void DSPlay(int nGroup, uint32_t dwFlags = 0);
void DSPlayCursorSound(const PadState* lpPad, int nAxis, int nGroup);
int DSSetVolume(BufferGroup* lpGroup, int nCopy, int nVolume, int bRelative);
int DSGetVolume(BufferGroup* lpGroup, int nCopy);
void DSReleaseBufferGroup(BufferGroup* lpGroup);
void DSRelease();
