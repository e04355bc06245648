// Sound effects. (Least version: no device; the sound layer replaces it.)
#pragma once
#include "platform/p_types.h"

struct BufferGroup;
struct WaveEntry;

extern BufferGroup* g_BufferGroups;
extern const WaveEntry* g_WaveTable;

bool DS_Init(PWND hwnd, int sampleRate, int bits, int channels);
bool DSCreateBufferGroup(BufferGroup* groups, const WaveEntry* table);
void DSRelease();
void DSPlay(int group);
