// The music manager and its three slots. (Least version; the music layer replaces it.)
#pragma once

enum { MUSIC_TITLE = 0, MUSIC_EDIT = 1, MUSIC_STAGE = 2 };

struct MidiSlot {
    char szFileName[260];
    int nVolume;
};
struct OggSlot {
    char szFileName[260];
    int nVolume;
};

class MusicManager {
public:
    bool Init(int channels, OggSlot* ogg, MidiSlot* midi, int slotCount, int midiDevice);
    void Register(int slot, const char* file, int volume);
    void Play(int channel, int slot, bool loop, int stopMode, bool force);
    void StopAll();
    void Shutdown();
};

extern MusicManager g_Music;
extern MidiSlot g_MidiSlots[3];
extern OggSlot g_OggSlots[3];
