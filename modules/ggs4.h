// The outside MIDI player library: a list of tunes by number and one player on a synth of its
// own. Every entry point has C linkage; 0 means success.
#pragma once
#include <cstdint>
#include <cwchar>

enum {
    GGS4_OK = 0,
    GGS4_ERR_NODEVICE = 1,     // no sound output or no SoundFont
    GGS4_ERR_NOTOPEN = 2,      // the device is not open
    GGS4_ERR_FILE = 3,         // the file cannot be read or is no standard MIDI file
    GGS4_ERR_NOTFOUND = 4,     // no tune of that number
    GGS4_ERR_PARAM = 5,
    GGS4_ERR_NOMEM = 6,
    GGS4_ERR_NOENTRY = 15,     // the program's answer for an entry point the library lacks
};
enum { GGS4_DEVICE_LIGHT = -1, GGS4_DEVICE_FULL = -1100 };   // the two synth configurations
enum { GGS4_PLAY_LOOP = 1 };
enum { GGS4_STATE_STOPPED = 0, GGS4_STATE_PLAYING = 1, GGS4_STATE_PAUSED = 2 };

struct GGS4PlayerStatus {
    int32_t nState;
    int32_t nTempo;        // microseconds per quarter note
    int32_t nTick;
    int32_t nMusicId;
    int32_t nLoop;         // 1 while looping
};
static_assert(sizeof(GGS4PlayerStatus) == 20, "player status block is 20 bytes");

struct GGS4SmfInformation {
    int32_t nFormat;
    int32_t nTracks;
    int32_t nTimeBase;
};

typedef int (*GGS4OpenDeviceFn)(int deviceId, void* window);
typedef int (*GGS4CloseDeviceFn)(void);
typedef int (*GGS4AddDlsWFn)(const wchar_t* file);
typedef int (*GGS4AddDlsAFn)(const char* file);
typedef int (*GGS4PlayFn)(int option, int musicId, int seek, int fadeInTime, int keyShift);
typedef int (*GGS4StopFn)(int fadeOutTime);
typedef int (*GGS4PauseFn)(void);
typedef int (*GGS4RestartFn)(void);
typedef int (*GGS4SetMasterTempoFn)(float tempo);
typedef int (*GGS4SetMasterVolumeFn)(int volume);     // -127 silent .. 0 full
typedef int (*GGS4SetMasterPitchFn)(int pitch);
typedef int (*GGS4GetPlayerStatusFn)(GGS4PlayerStatus* status, int size);
typedef int (*GGS4AddListFromFileWFn)(const wchar_t* file, int option, int musicId);
typedef int (*GGS4AddListFromFileAFn)(const char* file, int option, int musicId);   // Shift-JIS path
typedef int (*GGS4AddListFromMemoryFn)(const void* data, int size, int option, int musicId);
typedef int (*GGS4DeleteListItemFn)(int musicId);
typedef int (*GGS4ClearListFn)(void);
typedef int (*GGS4EnumListFn)(int* musicIds, int capacity);   // returns the number of tunes
typedef int (*GGS4GetSmfInformationFn)(GGS4SmfInformation* info, int size, int musicId);
