// Sound device, mixer and sound buffers. Stand-in for the sound device interface (device
// enumeration, the device object, its cooperative level, primary and static secondary buffers)
// on one SDL2 audio device with a mixer of our own. The same mixer also carries other sources
// (the MIDI stream, the outside music libraries), so the program opens one output only.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/p_types.h"

// The 18-byte PCM format header as a wave file's "fmt " chunk stores it.
#pragma pack(push, 1)
struct PWaveFormat {
    uint16_t wFormatTag;       // 1 = PCM
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(PWaveFormat) == 18, "PCM format header is 18 bytes");

enum { PWAVE_FORMAT_PCM = 1 };
enum { PAUDIO_MIX_RATE = 44100 };   // the mixer's output: 44.1 kHz, stereo, 16-bit
enum { PAUDIO_VOLUME_MIN = -10000, PAUDIO_VOLUME_MAX = 0 };   // hundredths of a decibel

struct PSoundDevice;   // one reference on the shared output
struct PSoundBuffer;

// Buffer description flags.
enum : uint32_t {
    PSB_PRIMARY = 0x01,        // the primary buffer: its format is recorded, the mix stays 44.1 kHz
    PSB_STATIC = 0x02,
    PSB_CTRLVOLUME = 0x04,
    PSB_CTRLPAN = 0x08,
    PSB_CTRLFREQUENCY = 0x10,
    PSB_ACCURATEPOSITION = 0x20,
};
enum : uint32_t { PSB_PLAY_LOOPING = 0x01 };

// Device enumeration: fn gets the default entry first (id null), then every output device
// with an id and a description; fn returns 1 to go on. In "no device" mode only the default
// entry is reported. Returns 1.
typedef int (*PAudioEnumFn)(const char* id, const char* description, void* user);
int PAudio_EnumDevices(PAudioEnumFn fn, void* user);

// Device object: one reference on the shared output (opened by the first reference); null
// when no device can be opened.
PSoundDevice* PAudio_OpenDevice(void);
// Drops the reference; the output closes with the last one.
void PAudio_CloseDevice(PSoundDevice* dev);
int PAudio_IsDeviceOpen(void);
// Cooperative level: accepted (1).
int PAudio_SetPriority(PSoundDevice* dev, PWND hwnd);

// Creates a buffer: the primary buffer (fmt may be null, bytes 0) or a secondary buffer of
// bytes bytes in the PCM format fmt (8, 16, 24 or 32 bits, 1 to 8 channels, 100 Hz to 384 kHz).
// Null on a refused format, a size of 0 or more than 64 MiB, or memory.
PSoundBuffer* PAudio_CreateBuffer(PSoundDevice* dev, uint32_t flags, const PWaveFormat* fmt, uint32_t bytes);
// Primary buffer only: records the wanted output format; 1 on success.
int PSound_SetFormat(PSoundBuffer* b, const PWaveFormat* fmt);
// A new buffer sharing the sound data of src, with its own position, volume and play state.
int PSound_Duplicate(PSoundBuffer* src, PSoundBuffer** out);
// Lock the whole buffer for writing (offset and bytes are clipped to it); Unlock converts the
// written bytes once into the mixer's form. 1 on success.
int PSound_Lock(PSoundBuffer* b, uint32_t offset, uint32_t bytes, void** data, uint32_t* size);
int PSound_Unlock(PSoundBuffer* b);
int PSound_Play(PSoundBuffer* b, uint32_t flags);     // from the current position; 1 on success
int PSound_Stop(PSoundBuffer* b);                      // keeps the position
int PSound_SetPosition(PSoundBuffer* b, uint32_t byteOffset);  // beyond the end: 0
int PSound_SetVolume(PSoundBuffer* b, int32_t volume); // -10000..0, else 0 and no change
int PSound_GetVolume(PSoundBuffer* b, int32_t* volume);
int PSound_IsPlaying(PSoundBuffer* b);
// Frees the buffer (a duplicate's shared data lives on while any sharer lives).
void PSound_Release(PSoundBuffer* b);

// Other sources of the mix. fn adds frames stereo frames (interleaved left, right, float
// -1..1) into mix; it runs on the audio thread (or inside PAudio_Render) and must not block.
// AddSource takes a device reference; null when no device can be opened.
typedef void (*PAudioSourceFn)(void* user, float* mix, int frames);
struct PAudioSource;
PAudioSource* PAudio_AddSource(PAudioSourceFn fn, void* user);
// After it returns fn is never called again; drops the device reference.
void PAudio_RemoveSource(PAudioSource* s);

