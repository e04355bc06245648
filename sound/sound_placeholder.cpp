// Least sound layer: silent.
#include "sound/ds.h"
#include "sound/music.h"

BufferGroup* g_BufferGroups = nullptr;
const WaveEntry* g_WaveTable = nullptr;
MusicManager g_Music;
MidiSlot g_MidiSlots[3] = {{"midi\\Title.mid", 100}, {"midi\\Edit.mid", 100}, {"", 100}};
OggSlot g_OggSlots[3];

bool DS_Init(PWND, int, int, int) { return false; }
bool DSCreateBufferGroup(BufferGroup*, const WaveEntry*) { return true; }
void DSRelease() {}
void DSPlay(int) {}
bool MusicManager::Init(int, OggSlot*, MidiSlot*, int, int) { return true; }
void MusicManager::Register(int, const char*, int) {}
void MusicManager::Play(int, int, bool, int, bool) {}
void MusicManager::StopAll() {}
void MusicManager::Shutdown() {}
