/*
 * Plays sound buffers and callback sources through one software mixer. Bytes written between
 * PSound_Lock and PSound_Unlock are converted at unlock to 16-bit stereo at the mixer's rate, and
 * MixLocked later sums the playing buffers as floats. That mix is pulled by SDL's audio thread
 * through DeviceCallback or, in offline mode, by calls to PAudio_Render. Device handles and
 * sources share one output, counted under s_device, while voices, sources and the scratch buffer
 * belong to s_mix. The output must not be closed while s_mix is held, as the callback needs that
 * lock to finish.
 */
#include "platform/p_audio.h"
#include "platform/p_test.h"
#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kMaxBufferBytes = 64u << 20;
// A stereo frame takes 4 bytes, so one converted sound stays within 64 MiB.
constexpr uint64_t kMaxMixFrames = 1u << 24;   // about six minutes at 44.1 kHz
constexpr int kDeviceFrames = 1024;

// Sound data shared by a buffer and its duplicates: the bytes as written and the same sound
// converted once to the mixer's rate and stereo.
struct SoundData {
    PWaveFormat fmt{};
    std::vector<uint8_t> raw;
    // Empty until the first PSound_Unlock; MixLocked stops a buffer that is played before then.
    std::vector<int16_t> mix;   // interleaved stereo at PAUDIO_MIX_RATE
};

}  // namespace

// A primary buffer has no data and is not entered in s_buffers, so the mixer does not see it; it
// just keeps a format and a volume.
struct PSoundBuffer {
    bool bPrimary = false;
    PWaveFormat primaryFmt{};
    std::shared_ptr<SoundData> data;
    bool bPlaying = false;
    bool bLooping = false;
    // Holds whole frames: MixLocked reads it as an integer and writes one back.
    double dPos = 0.0;         // in mixer frames
    int32_t nVolume = 0;
    // Derived from nVolume by GainOf when the volume is set, so the mixer need not compute a power
    // for each block.
    float fGain = 1.0f;
    int nPlays = 0;
};

// A handle without state of its own; each one handed out stands for one reference in s_refs.
struct PSoundDevice {
    int nUnused;
};

struct PAudioSource {
    PAudioSourceFn fn;
    void* user;
    // The source's own device handle, which keeps the output open for as long as the source is
    // registered.
    PSoundDevice* dev;
};

namespace {

std::mutex s_mix;                       // voices and sources; held briefly by both threads
// These pointers do not own the buffers; PSound_Release takes a buffer out before deleting it.
std::vector<PSoundBuffer*> s_buffers;   // every live secondary buffer
std::vector<PAudioSource*> s_sources;
std::vector<float> s_scratch;

std::mutex s_device;                    // open and close of the output
int s_refs = 0;
SDL_AudioDeviceID s_dev = 0;
// Records how the output was opened, so that switching s_offline meanwhile does not change how
// CloseLocked ends it.
bool s_offlineOpen = false;

std::atomic<int> s_noDevice{0};
std::atomic<int> s_offline{0};
std::atomic<int> s_failNext{0};

// A planned failure is used up by the first call with the matching op; other operations leave it
// pending. The exchange is atomic, so two threads cannot both take it.
bool TakeFailure(int op) {
    int expected = op;
    return s_failNext.compare_exchange_strong(expected, 0);
}

// Volume counts hundredths of a decibel: 0 gives 1.0, -2000 gives 10^-1 = 0.1. The minimum is made
// exact silence rather than a tiny gain.
float GainOf(int32_t volume) {
    if (volume <= PAUDIO_VOLUME_MIN) return 0.0f;
    return (float)std::pow(10.0, volume / 2000.0);
}

// Mixes frames stereo frames into s_scratch; s_mix is held.
void MixLocked(int frames) {
    s_scratch.assign((size_t)frames * 2, 0.0f);
    float* out = s_scratch.data();
    for (PSoundBuffer* b : s_buffers) {
        if (!b->bPlaying || !b->data) continue;
        const std::vector<int16_t>& pcm = b->data->mix;
        size_t total = pcm.size() / 2;
        if (total == 0) { b->bPlaying = false; continue; }
        size_t pos = (size_t)b->dPos;
        for (int i = 0; i < frames; ++i) {
            // The test comes before the read, so it also covers a start position at the very end:
            // a loop wraps to 0, a one-shot stops and is rewound for its next play.
            if (pos >= total) {
                if (!b->bLooping) { b->bPlaying = false; pos = 0; break; }
                pos = 0;
            }
            out[i * 2] += pcm[pos * 2] * (b->fGain / 32768.0f);
            out[i * 2 + 1] += pcm[pos * 2 + 1] * (b->fGain / 32768.0f);
            ++pos;
        }
        // Catches a one-shot whose last frame falls on the end of the block: 1024 frames mixed in
        // a block of 1024 leave pos at total, and without this it would count as playing until the
        // next mix.
        if (b->bPlaying && pos >= total && !b->bLooping) { b->bPlaying = false; pos = 0; }
        b->dPos = (double)pos;
    }
    // Sources get the block with the buffers already in it, so they have to add to it, not
    // overwrite it. They run with s_mix held and must not call functions here that lock it, as the
    // mutex is not recursive.
    for (PAudioSource* s : s_sources) s->fn(s->user, out, frames);
}

void ToInt16(const float* in, int16_t* out, int samples) {
    for (int i = 0; i < samples; ++i) {
        float v = in[i] * 32767.0f;
        // Summed voices can pass full scale; clamping makes 1.5 come out as 32767, where the bare
        // conversion to 16 bits would wrap.
        v = std::clamp(v, -32768.0f, 32767.0f);
        out[i] = (int16_t)std::lrint(v);
    }
}

void SDLCALL DeviceCallback(void*, Uint8* stream, int len) {
    // One frame is two 16-bit samples, 4 bytes: a len of 4096 asks for 1024 frames.
    int frames = len / 4;
    std::lock_guard<std::mutex> g(s_mix);
    MixLocked(frames);
    ToInt16(s_scratch.data(), (int16_t*)stream, frames * 2);
}

// Accepted formats have a block size and a rate above zero, on which the divisions in
// PAudio_CreateBuffer, Convert and PSound_SetPosition rely.
bool FormatAccepted(const PWaveFormat* f) {
    if (!f || f->wFormatTag != PWAVE_FORMAT_PCM) return false;
    if (f->nChannels < 1 || f->nChannels > 8) return false;
    if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16 && f->wBitsPerSample != 24 && f->wBitsPerSample != 32)
        return false;
    if (f->nSamplesPerSec < 100 || f->nSamplesPerSec > 384000) return false;
    return true;
}

int BlockOf(const PWaveFormat& f) { return f.nChannels * (f.wBitsPerSample / 8); }

// Bytes are read low byte first. 8-bit samples are unsigned around 128, so 0 gives -1.0 and 128
// gives 0. 24-bit ones are shifted into the top of 32 bits so that their sign bit lands in the
// right place.
float SampleAt(const uint8_t* p, int bits) {
    switch (bits) {
    case 8: return (p[0] - 128) / 128.0f;
    case 16: return (int16_t)(p[0] | (p[1] << 8)) / 32768.0f;
    case 24: return (int32_t)((uint32_t)p[0] << 8 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 24) / 2147483648.0f;
    default: return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24) / 2147483648.0f;
    }
}

// The raw bytes in the mixer's form: first two channels (mono on both sides), linear
// interpolation to the mixer's rate.
void Convert(const PWaveFormat& f, const std::vector<uint8_t>& raw, std::vector<int16_t>& mix) {
    int block = BlockOf(f);
    size_t inFrames = raw.size() / (size_t)block;
    // Rounded up so that the tail of the sound is kept. Bytes that do not fill a whole frame are
    // left out, and with no whole frame the result is empty and the loop below does not run.
    uint64_t outFrames = inFrames ? ((uint64_t)inFrames * PAUDIO_MIX_RATE + f.nSamplesPerSec - 1) / f.nSamplesPerSec : 0;
    if (outFrames > kMaxMixFrames) outFrames = kMaxMixFrames;
    mix.assign((size_t)outFrames * 2, 0);
    int bytes = f.wBitsPerSample / 8;
    int right = f.nChannels > 1 ? 1 : 0;
    auto frame = [&](size_t i, int ch) { return SampleAt(&raw[i * block + ch * bytes], f.wBitsPerSample); };
    for (uint64_t o = 0; o < outFrames; ++o) {
        // At a mixer rate twice the sound's, output frame 3 reads position 1.5: half of frame 1
        // and half of frame 2. Past the last frame there is no neighbour, so that frame is blended
        // with itself.
        double src = (double)o * f.nSamplesPerSec / (double)PAUDIO_MIX_RATE;
        size_t i0 = (size_t)src;
        if (i0 >= inFrames) i0 = inFrames - 1;
        size_t i1 = i0 + 1 < inFrames ? i0 + 1 : i0;
        float t = (float)(src - (double)i0);
        for (int ch = 0; ch < 2; ++ch) {
            int c = ch ? right : 0;
            float v = frame(i0, c) * (1.0f - t) + frame(i1, c) * t;
            mix[o * 2 + ch] = (int16_t)std::lrint(std::clamp(v * 32767.0f, -32768.0f, 32767.0f));
        }
    }
}

// Needs s_device held. The first reference opens the output, later ones just count; a failed open
// leaves the count at 0 and the SDL subsystem released.
bool OpenLocked() {
    if (s_refs > 0) { ++s_refs; return true; }
    if (s_offline.load()) {
        s_offlineOpen = true;
        s_refs = 1;
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = PAUDIO_MIX_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = DeviceCallback;
    // The last 0 allows no changes to the format, so SDL converts for the hardware itself and the
    // callback can rely on 16-bit stereo.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    s_dev = dev;
    s_refs = 1;
    // SDL opens a device paused; without this call the callback would not run.
    SDL_PauseAudioDevice(dev, 0);
    return true;
}

void CloseLocked() {
    if (s_refs <= 0) return;
    if (--s_refs > 0) return;
    if (s_offlineOpen) {
        s_offlineOpen = false;
        return;
    }
    // The callback may be waiting for s_mix: close without holding it.
    SDL_CloseAudioDevice(s_dev);
    s_dev = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Stops the audio thread before other static records of the process go away.
struct DeviceGuard {
    // s_guard is defined after the mutexes and vectors and is therefore destroyed before them,
    // while the callback can still use them.
    ~DeviceGuard() {
        std::lock_guard<std::mutex> g(s_device);
        if (s_dev) {
            SDL_CloseAudioDevice(s_dev);
            s_dev = 0;
        }
        s_refs = 0;
    }
} s_guard;

}  // namespace

// The result is 1 in every case; fn ends the listing by returning 0. The first entry, with a null
// id, is offered even when no device exists.
int PAudio_EnumDevices(PAudioEnumFn fn, void* user) {
    if (!fn) return 1;
    if (!fn(nullptr, "Primary Sound Driver", user)) return 1;
    if (s_noDevice.load()) return 1;
    if (s_offline.load()) {
        fn("offline", "Offline mixer", user);
        return 1;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 1;
    int n = SDL_GetNumAudioDevices(0);
    if (n < 0) {
        // The driver cannot list its devices: offer its default output.
        fn("default", SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "default", user);
    }
    for (int i = 0; i < n; ++i) {
        // SDL owns this string and may invalidate it later, so fn has to copy a name it wants to
        // keep.
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (!fn(name ? name : "", name ? name : "", user)) break;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 1;
}

PSoundDevice* PAudio_OpenDevice(void) {
    if (s_noDevice.load() || TakeFailure(PAUDIO_FAIL_OPEN)) return nullptr;
    auto* dev = new (std::nothrow) PSoundDevice{0};
    if (!dev) return nullptr;
    std::lock_guard<std::mutex> g(s_device);
    if (OpenLocked()) return dev;
    delete dev;
    return nullptr;
}

void PAudio_CloseDevice(PSoundDevice* dev) {
    if (!dev) return;
    delete dev;
    std::lock_guard<std::mutex> g(s_device);
    CloseLocked();
}

int PAudio_IsDeviceOpen(void) {
    std::lock_guard<std::mutex> g(s_device);
    return s_refs > 0;
}

int PAudio_SetPriority(PSoundDevice* dev, PWND) {
    if (!dev || TakeFailure(PAUDIO_FAIL_PRIORITY)) return 0;
    return 1;
}

PSoundBuffer* PAudio_CreateBuffer(PSoundDevice* dev, uint32_t flags, const PWaveFormat* fmt, uint32_t bytes) {
    if (!dev) return nullptr;
    if (flags & PSB_PRIMARY) {
        if (TakeFailure(PAUDIO_FAIL_PRIMARY)) return nullptr;
        auto* b = new (std::nothrow) PSoundBuffer;
        if (b) b->bPrimary = true;
        return b;
    }
    if (TakeFailure(PAUDIO_FAIL_BUFFER)) return nullptr;
    if (!FormatAccepted(fmt) || bytes == 0 || bytes > kMaxBufferBytes) return nullptr;
    // The converted length is checked as well as the byte count, since a low rate grows a lot: at
    // 100 Hz each frame becomes hundreds in the mix. 64-bit arithmetic keeps the product from
    // overflowing.
    uint64_t frames = bytes / (uint32_t)BlockOf(*fmt);
    if (frames * PAUDIO_MIX_RATE / fmt->nSamplesPerSec > kMaxMixFrames) return nullptr;
    std::unique_ptr<PSoundBuffer> b;
    try {
        b = std::make_unique<PSoundBuffer>();
        b->data = std::make_shared<SoundData>();
        b->data->fmt = *fmt;
        // Silence is 0x80 for unsigned 8-bit samples and 0 for the signed widths.
        b->data->raw.assign(bytes, fmt->wBitsPerSample == 8 ? 0x80 : 0);
        std::lock_guard<std::mutex> g(s_mix);
        // Entered last, because the audio thread may see the buffer as soon as s_mix is free. If
        // this throws, the unique_ptr still owns the buffer and frees it.
        s_buffers.push_back(b.get());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return b.release();
}

int PSound_SetFormat(PSoundBuffer* b, const PWaveFormat* fmt) {
    if (!b || !b->bPrimary || !fmt) return 0;
    b->primaryFmt = *fmt;
    return 1;
}

int PSound_Duplicate(PSoundBuffer* src, PSoundBuffer** out) {
    if (out) *out = nullptr;
    if (!src || !out || src->bPrimary || TakeFailure(PAUDIO_FAIL_DUPLICATE)) return 0;
    auto* b = new (std::nothrow) PSoundBuffer;
    if (!b) return 0;
    std::lock_guard<std::mutex> g(s_mix);
    // The samples are shared, not copied, so a later PSound_Unlock on either buffer changes both.
    // Volume is taken over, while position, playing state and play count start afresh.
    b->data = src->data;
    b->nVolume = src->nVolume;
    b->fGain = src->fGain;
    try {
        s_buffers.push_back(b);
    } catch (const std::bad_alloc&) {
        delete b;
        return 0;
    }
    *out = b;
    return 1;
}

// The pointer leads into the raw bytes, which the mixer does not read, so nothing is heard until
// PSound_Unlock. The range is cut at the end and does not wrap: offset 900 of 1000 with 200 bytes
// asked gives 100.
int PSound_Lock(PSoundBuffer* b, uint32_t offset, uint32_t bytes, void** data, uint32_t* size) {
    if (!b || b->bPrimary || !data || !size) return 0;
    uint32_t total = (uint32_t)b->data->raw.size();
    if (offset >= total) return 0;
    *data = b->data->raw.data() + offset;
    *size = std::min(bytes, total - offset);
    return 1;
}

int PSound_Unlock(PSoundBuffer* b) {
    if (!b || b->bPrimary) return 0;
    std::vector<int16_t> mix;
    try {
        // The slow conversion runs without s_mix so that the audio thread is not held up; the lock
        // covers just the swap. If memory runs out, the previous samples stay in use.
        Convert(b->data->fmt, b->data->raw, mix);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::lock_guard<std::mutex> g(s_mix);
    b->data->mix.swap(mix);
    return 1;
}

// Playback goes on from the current position, so PSound_Stop followed by this resumes. To start
// over, call PSound_SetPosition with 0 first.
int PSound_Play(PSoundBuffer* b, uint32_t flags) {
    if (!b || b->bPrimary) return b ? 1 : 0;
    std::lock_guard<std::mutex> g(s_mix);
    b->bPlaying = true;
    b->bLooping = (flags & PSB_PLAY_LOOPING) != 0;
    ++b->nPlays;
    return 1;
}

int PSound_Stop(PSoundBuffer* b) {
    if (!b) return 0;
    std::lock_guard<std::mutex> g(s_mix);
    b->bPlaying = false;
    return 1;
}

int PSound_SetPosition(PSoundBuffer* b, uint32_t byteOffset) {
    if (!b || b->bPrimary) return 0;
    std::lock_guard<std::mutex> g(s_mix);
    if (byteOffset > b->data->raw.size()) return 0;
    // An offset inside a frame rounds down to its start: byte 1001 with a block of 4 is frame 250,
    // which becomes 500 at twice the rate. An offset equal to the size is accepted and handled by
    // MixLocked as the end.
    uint64_t frame = byteOffset / (uint32_t)BlockOf(b->data->fmt);
    b->dPos = (double)(frame * PAUDIO_MIX_RATE / b->data->fmt.nSamplesPerSec);
    return 1;
}

int PSound_SetVolume(PSoundBuffer* b, int32_t volume) {
    if (!b || volume < PAUDIO_VOLUME_MIN || volume > PAUDIO_VOLUME_MAX) return 0;
    std::lock_guard<std::mutex> g(s_mix);
    b->nVolume = volume;
    b->fGain = GainOf(volume);
    return 1;
}

int PSound_GetVolume(PSoundBuffer* b, int32_t* volume) {
    if (!b || !volume) return 0;
    std::lock_guard<std::mutex> g(s_mix);
    *volume = b->nVolume;
    return 1;
}

// The end of a one-shot is noticed while mixing, so offline it reads as playing until
// PAudio_Render gets there.
int PSound_IsPlaying(PSoundBuffer* b) {
    if (!b) return 0;
    std::lock_guard<std::mutex> g(s_mix);
    return b->bPlaying ? 1 : 0;
}

void PSound_Release(PSoundBuffer* b) {
    if (!b) return;
    {
        std::lock_guard<std::mutex> g(s_mix);
        // MixLocked uses these pointers under the same lock, so once it is released here the audio
        // thread no longer holds this one and it can be deleted.
        s_buffers.erase(std::remove(s_buffers.begin(), s_buffers.end(), b), s_buffers.end());
    }
    delete b;
}

PAudioSource* PAudio_AddSource(PAudioSourceFn fn, void* user) {
    if (!fn) return nullptr;
    PSoundDevice* dev = PAudio_OpenDevice();
    if (!dev) return nullptr;
    auto* s = new (std::nothrow) PAudioSource{fn, user, dev};
    if (s) {
        std::lock_guard<std::mutex> g(s_mix);
        try {
            s_sources.push_back(s);
            return s;
        } catch (const std::bad_alloc&) {
            delete s;
        }
    }
    // Reached when the record or its list entry could not be allocated. s_mix has been released by
    // then, as closing the output requires.
    PAudio_CloseDevice(dev);
    return nullptr;
}

// After the return fn is not running and will not be called again for this source, so user may be
// freed. Calling this from within fn would lock s_mix twice.
void PAudio_RemoveSource(PAudioSource* s) {
    if (!s) return;
    {
        std::lock_guard<std::mutex> g(s_mix);
        s_sources.erase(std::remove(s_sources.begin(), s_sources.end(), s), s_sources.end());
    }
    PSoundDevice* dev = s->dev;
    delete s;
    PAudio_CloseDevice(dev);
}

void PAudio_TestSetNoDevice(int on) { s_noDevice.store(on ? 1 : 0); }
// Takes effect when the output is next opened from zero references; one already open stays as it
// is.
void PAudio_TestSetOffline(int on) { s_offline.store(on ? 1 : 0); }

int PAudio_Render(int16_t* out, int frames) {
    {
        std::lock_guard<std::mutex> g(s_device);
        // Works just for an output opened offline, as otherwise the SDL callback advances the same
        // voices. s_device is released before s_mix is taken, so the two are not held together.
        if (!s_offlineOpen || !out || frames <= 0) return 0;
    }
    std::lock_guard<std::mutex> g(s_mix);
    MixLocked(frames);
    ToInt16(s_scratch.data(), out, frames * 2);
    return 1;
}

// Holds one operation at a time: a new call replaces a failure not yet used.
void PAudio_TestFailNext(int op) { s_failNext.store(op); }

int PAudio_TestPlayCount(const PSoundBuffer* b) {
    if (!b) return 0;
    std::lock_guard<std::mutex> g(s_mix);
    return b->nPlays;
}
