// Least music layer: silent.
#include "sound/music.h"

MusicManager g_Music;
MidiSlot g_MidiSlots[3] = {{"midi\\Title.mid", 100}, {"midi\\Edit.mid", 100}, {"", 100}};
OggSlot g_OggSlots[3];

// Returns true without touching the slots it is given; the methods after it have empty bodies, so
// nothing is ever played.
bool MusicManager::Init(int, OggSlot*, MidiSlot*, int, int) { return true; }
void MusicManager::Register(int, const char*, int) {}
void MusicManager::Play(int, int, bool, int, bool) {}
void MusicManager::StopAll() {}
void MusicManager::Shutdown() {}
