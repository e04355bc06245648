// The music manager: three music slots played through the outside Ogg library, the outside
// MIDI library, or the program's own MIDI player.
#pragma once
#include <vector>
#include "modules/ggs4.h"
#include "modules/vox.h"
#include "sound/midi_player.h"

struct PModule;

// Slot numbers, used as indexes into both slot tables.
enum { MUSIC_TITLE = 0, MUSIC_EDIT = 1, MUSIC_STAGE = 2 };
// UNKNOWN for a slot means that Play tries Ogg and then MIDI; for a channel, that no back end is
// recorded.
enum { MUSICKIND_UNKNOWN = 0, MUSICKIND_OGG = 1, MUSICKIND_MIDI = 2 };

// The volume reaches only the outside library; the built-in player's PlayFile takes none.
struct MidiSlot {
    char szFileName[260];
    int nVolume;       // percent
};
struct OggSlot {
    char szFileName[260];
    int nVolume;       // percent
};

// Owns the Ogg library and one object per channel. Call Init, then SetChannels, before Play.
class VoxPlayer {
public:
    ~VoxPlayer() { Release(); }
    bool Init();
    bool SetChannels(int nChannels);
    bool Play(int nChannel, const OggSlot* lpSlot, bool bLoop, int nVolume);
    void Stop();
    void Release();

    // Array of m_nCount objects; an entry is null if its creation failed.
    VoxObject** m_lpVox = nullptr;
    int m_nCount = 0;
    // Channel last started, or -1 after a stop or a failed load.
    int m_nPlaying = -1;
    PModule* m_hModule = nullptr;
    CreateVoxFn m_lpCreateVox = nullptr;
};

// Holds no handle of its own: the library and its function pointers are global, and
// MusicManager::Shutdown unloads them.
class Ggs4Player {
public:
    bool Init(int nMidiDevice);
    bool Play(int nNumber, const char* szFileName, bool bLoop, int nVolume);
    void Stop(int nPause);

    int m_nMusicNumber = -1;
};

// The library's entry points, each a stand-in answering 15 (or doing nothing) until resolved.
extern GGS4OpenDeviceFn g_lpfnGGS4OpenDevice;
extern GGS4CloseDeviceFn g_lpfnGGS4CloseDevice;
extern GGS4AddDlsWFn g_lpfnGGS4AddDlsW;
extern GGS4AddDlsAFn g_lpfnGGS4AddDlsA;
extern GGS4PlayFn g_lpfnGGS4Play;
extern GGS4StopFn g_lpfnGGS4Stop;
extern GGS4PauseFn g_lpfnGGS4Pause;
extern GGS4RestartFn g_lpfnGGS4Restart;
extern GGS4SetMasterTempoFn g_lpfnGGS4SetMasterTempo;
extern GGS4SetMasterVolumeFn g_lpfnGGS4SetMasterVolume;
extern GGS4SetMasterPitchFn g_lpfnGGS4SetMasterPitch;
extern GGS4GetPlayerStatusFn g_lpfnGGS4GetPlayerStatus;
extern GGS4AddListFromFileWFn g_lpfnGGS4AddListFromFileW;
extern GGS4AddListFromFileAFn g_lpfnGGS4AddListFromFileA;
extern GGS4AddListFromMemoryFn g_lpfnGGS4AddListFromMemory;
extern GGS4DeleteListItemFn g_lpfnGGS4DeleteListItem;
extern GGS4ClearListFn g_lpfnGGS4ClearList;
extern GGS4EnumListFn g_lpfnGGS4EnumList;
extern GGS4GetSmfInformationFn g_lpfnGGS4GetSmfInformation;
// Loads the library from the program's folder once; 0 on success, 1 when not loadable.
int LoadGgs4();
void UnloadGgs4();

// Init comes first; before it, the other public methods do nothing, and those returning bool
// answer true.
class MusicManager {
public:
    ~MusicManager() { Shutdown(); }
    bool Init(int nChannels, OggSlot* lpOggSlots, MidiSlot* lpMidiSlots, int nSlots, int nMidiDevice);
    bool SetChannels(int nChannels);
    bool Register(int nSlot, const char* szFileName, int nVolume);
    bool Play(int nChannel, int nSlot, bool bLoop, int nStopMode, bool bForce);
    void StopAll();
    void Shutdown();

    int m_bInit = 0;
    VoxPlayer m_Vox;
    // Parallel tables owned by the caller; one slot number selects an entry in each.
    OggSlot* m_lpOggSlots = nullptr;
    MidiSlot* m_lpMidiSlots = nullptr;
    // Nonzero when the outside library plays MIDI; otherwise m_MidiList does. Init decides this.
    int m_bGgs4 = 0;
    Ggs4Player m_Ggs4;
    MidiPlayerList m_MidiList;
    // The slot last started, or -1 before the first Play and after a failed one.
    int m_nCurrentSlot = -1;
    // One MUSICKIND_ value per slot, set by Register.
    std::vector<int> m_SlotKinds;
    // One value per channel for the back end last started there.
    std::vector<int> m_ChannelBackEnds;

private:
    // Both expect a slot number already checked by Play, since they index the tables directly.
    bool PlayOgg(int nChannel, int nSlot, bool bLoop, int nStopMode);
    bool PlayMidi(int nChannel, int nSlot, bool bLoop);
    void StopMidi(int nPause);
};

extern MusicManager g_Music;
extern MidiSlot g_MidiSlots[3];
extern OggSlot g_OggSlots[3];
