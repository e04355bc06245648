// The MIDI player library on FluidSynth's own file player. The synth renders inside the
// program's sound output (given through PModuleAttach), which also drives the player.
#include "modules/ggs4.h"
#include "platform/p_module.h"
#include <fluidsynth.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Plays MIDI files from memory through one synth whose sound is mixed into the host's output.
// Tunes are stored as whole file images under a number; starting one hands its bytes to a new
// player on the synth, and the host's audio thread then pulls samples through Render. The host
// must be attached before the device opens, and the device must be open before a tune plays or
// another SoundFont loads, while tunes may be listed earlier. The audio thread and the entry
// points meet in state guarded by one mutex, so file reading and source registration are kept
// outside it.
#define GGS4_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// 16 MiB (16 << 20 = 16777216 bytes), the largest tune accepted from a file or from memory.
constexpr size_t kMaxTune = 16u << 20;

const PModuleHost* s_host = nullptr;
std::mutex s_lock;                 // everything below; the audio thread takes it to render
fluid_settings_t* s_settings = nullptr;
fluid_synth_t* s_synth = nullptr;
fluid_player_t* s_player = nullptr;
void* s_source = nullptr;
std::map<int, std::vector<uint8_t>> s_list;
std::vector<float> s_scratch;
float s_gain = 1.0f;
float s_tempo = 1.0f;
int s_state = GGS4_STATE_STOPPED;
int s_musicId = -1;
int s_loop = 0;

// Adds to mix rather than overwriting it, since other sources may share the buffer. Left and right
// go to the same scratch array at offsets 0 and 1 with stride 2, giving L R L R. Without a synth
// the mix stays untouched.
void Render(void*, float* mix, int frames) {
    std::lock_guard<std::mutex> g(s_lock);
    if (!s_synth || frames <= 0) return;
    s_scratch.resize((size_t)frames * 2);
    fluid_synth_write_float(s_synth, frames, s_scratch.data(), 0, 2, s_scratch.data(), 1, 2);
    for (int i = 0; i < frames * 2; ++i) mix[i] += s_scratch[i] * s_gain;
}

// The caller holds s_lock. The player goes before the synth it plays on. s_musicId and s_loop are
// kept, so the status still names the last tune after a stop.
void DropPlayer() {
    if (s_player) {
        fluid_player_stop(s_player);
        delete_fluid_player(s_player);
        s_player = nullptr;
    }
    if (s_synth) fluid_synth_all_sounds_off(s_synth, -1);
    s_state = GGS4_STATE_STOPPED;
}

bool ReadFile(const char* path, std::vector<uint8_t>& out) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    bool ok = false;
    if (fseek(f, 0, SEEK_END) == 0) {
        long n = ftell(f);
        // 14 bytes is a complete MThd chunk: 4 of tag, 4 of length, 6 of data.
        // GGS4GetSmfInformation relies on this minimum to read the header without a check of its
        // own.
        if (n >= 14 && (size_t)n <= kMaxTune && fseek(f, 0, SEEK_SET) == 0) {
            out.resize((size_t)n);
            ok = fread(out.data(), 1, out.size(), f) == out.size();
        }
    }
    fclose(f);
    // ok is tested first, so memcmp sees only a fully read buffer.
    return ok && memcmp(out.data(), "MThd", 4) == 0;
}

// A wide path as UTF-8, "\" turned into "/".
std::string Utf8Of(const wchar_t* w) {
    // Each wchar_t is taken as a whole code point and surrogate pairs are not joined. For example
    // U+3042 becomes E3 81 82. Null gives an empty string, and values from 0x110000 up are
    // dropped.
    std::string s;
    for (; w && *w; ++w) {
        uint32_t c = (uint32_t)*w;
        if (c == '\\') c = '/';
        if (c < 0x80) {
            s += (char)c;
        } else if (c < 0x800) {
            s += (char)(0xC0 | c >> 6);
            s += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += (char)(0xE0 | c >> 12);
            s += (char)(0x80 | ((c >> 6) & 0x3F));
            s += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x110000) {
            s += (char)(0xF0 | c >> 18);
            s += (char)(0x80 | ((c >> 12) & 0x3F));
            s += (char)(0x80 | ((c >> 6) & 0x3F));
            s += (char)(0x80 | (c & 0x3F));
        }
    }
    return s;
}

bool NativeOf(const char* sjis, std::string& out) {
    char buf[4096];
    if (!s_host || !sjis || s_host->NativePath(sjis, buf, sizeof buf) < 0) return false;
    out = buf;
    return true;
}

int AddList(const std::string& path, int musicId) {
    std::vector<uint8_t> bytes;
    // The file is read before the lock is taken, so a slow disk does not hold up Render. A tune
    // already stored under the number is replaced.
    if (!ReadFile(path.c_str(), bytes)) return GGS4_ERR_FILE;
    std::lock_guard<std::mutex> g(s_lock);
    s_list[musicId] = std::move(bytes);
    return GGS4_OK;
}

int AddDls(const std::string& path) {
    std::lock_guard<std::mutex> g(s_lock);
    if (!s_synth) return GGS4_ERR_NOTOPEN;
    // The last argument makes the channels look up their presets again, so the added font takes
    // effect on them; the most recently loaded font is searched first.
    return fluid_synth_sfload(s_synth, path.c_str(), 1) == FLUID_FAILED ? GGS4_ERR_FILE : GGS4_OK;
}

}  // namespace

GGS4_EXPORT void PModuleAttach(const PModuleHost* host) {
    // Only the pointer is kept, so the host block must outlive its use here. A host with too low a
    // version is ignored, and opening the device then fails.
    if (host && host->nVersion >= PMODULE_HOST_VERSION) s_host = host;
}

GGS4_EXPORT int GGS4OpenDevice(int deviceId, void*) {
    if (!s_host) return GGS4_ERR_NODEVICE;
    {
        std::lock_guard<std::mutex> g(s_lock);
        // Opening an open device succeeds but keeps its present configuration, even if deviceId
        // differs.
        if (s_synth) return GGS4_OK;
    }
    char font[4096];
    if (!s_host->FindSoundFont(font, sizeof font)) return GGS4_ERR_NODEVICE;
    // A null log function silences the library at that level.
    for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return GGS4_ERR_NOMEM;
    // Render does no resampling, so the synth must run at the output's rate. The settings are made
    // before the synth because it reads them when created.
    fluid_settings_setnum(settings, "synth.sample-rate", (double)s_host->nSampleRate);
    // Any id other than GGS4_DEVICE_LIGHT gets the full configuration.
    bool full = deviceId != GGS4_DEVICE_LIGHT;
    fluid_settings_setint(settings, "synth.polyphony", full ? 256 : 64);
    fluid_settings_setint(settings, "synth.reverb.active", full ? 1 : 0);
    fluid_settings_setint(settings, "synth.chorus.active", full ? 1 : 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth || fluid_synth_sfload(synth, font, 1) == FLUID_FAILED) {
        // The synth refers to its settings, so it is deleted first.
        if (synth) delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return GGS4_ERR_NODEVICE;
    }
    {
        std::lock_guard<std::mutex> g(s_lock);
        s_settings = settings;
        s_synth = synth;
    }
    // The output's lock is taken before ours in the audio thread: add without holding ours.
    void* source = s_host->AddSource(Render, nullptr);
    if (!source) {
        std::lock_guard<std::mutex> g(s_lock);
        delete_fluid_synth(s_synth);
        delete_fluid_settings(s_settings);
        s_synth = nullptr;
        s_settings = nullptr;
        return GGS4_ERR_NODEVICE;
    }
    std::lock_guard<std::mutex> g(s_lock);
    s_source = source;
    return GGS4_OK;
}

GGS4_EXPORT int GGS4CloseDevice(void) {
    void* source;
    {
        std::lock_guard<std::mutex> g(s_lock);
        source = s_source;
        s_source = nullptr;
    }
    // Removed without holding s_lock, for the same lock order as in GGS4OpenDevice: Render may be
    // waiting for s_lock while the output's lock is held. A non-null source also implies that
    // s_host was set.
    if (source) s_host->RemoveSource(source);
    std::lock_guard<std::mutex> g(s_lock);
    DropPlayer();
    if (s_synth) delete_fluid_synth(s_synth);
    if (s_settings) delete_fluid_settings(s_settings);
    s_synth = nullptr;
    s_settings = nullptr;
    // Closing forgets the tunes, so they must be added again after reopening; master volume and
    // tempo survive.
    s_list.clear();
    return GGS4_OK;
}

GGS4_EXPORT int GGS4AddDlsW(const wchar_t* file) { return AddDls(Utf8Of(file)); }

GGS4_EXPORT int GGS4AddDlsA(const char* file) {
    std::string path;
    return NativeOf(file, path) ? AddDls(path) : GGS4_ERR_PARAM;
}

GGS4_EXPORT int GGS4Play(int option, int musicId, int, int, int) {
    std::lock_guard<std::mutex> g(s_lock);
    if (!s_synth) return GGS4_ERR_NOTOPEN;
    auto it = s_list.find(musicId);
    // Checked before DropPlayer, so an unknown number leaves the current tune playing.
    if (it == s_list.end()) return GGS4_ERR_NOTFOUND;
    DropPlayer();
    s_player = new_fluid_player(s_synth);
    if (!s_player) return GGS4_ERR_NOMEM;
    // The player copies the bytes, so the list entry can be replaced or deleted while its tune
    // plays.
    if (fluid_player_add_mem(s_player, it->second.data(), it->second.size()) != FLUID_OK) {
        DropPlayer();
        return GGS4_ERR_FILE;
    }
    s_loop = (option & GGS4_PLAY_LOOP) ? 1 : 0;
    // -1 repeats without end, 1 plays once.
    fluid_player_set_loop(s_player, s_loop ? -1 : 1);
    // Each play creates a new player, so the stored tempo factor has to be applied again.
    fluid_player_set_tempo(s_player, FLUID_PLAYER_TEMPO_INTERNAL, s_tempo);
    fluid_player_play(s_player);
    s_state = GGS4_STATE_PLAYING;
    s_musicId = musicId;
    return GGS4_OK;
}

GGS4_EXPORT int GGS4Stop(int) {
    std::lock_guard<std::mutex> g(s_lock);
    DropPlayer();
    return GGS4_OK;
}

GGS4_EXPORT int GGS4Pause(void) {
    std::lock_guard<std::mutex> g(s_lock);
    if (s_player && s_state == GGS4_STATE_PLAYING) {
        // Stopping a FluidSynth player keeps its position, which lets GGS4Restart carry on from
        // there. Notes still held are released, as their note-offs will not arrive during the
        // pause.
        fluid_player_stop(s_player);
        fluid_synth_all_notes_off(s_synth, -1);
        s_state = GGS4_STATE_PAUSED;
    }
    return GGS4_OK;
}

GGS4_EXPORT int GGS4Restart(void) {
    std::lock_guard<std::mutex> g(s_lock);
    if (s_player && s_state == GGS4_STATE_PAUSED) {
        fluid_player_play(s_player);
        s_state = GGS4_STATE_PLAYING;
    }
    return GGS4_OK;
}

GGS4_EXPORT int GGS4SetMasterTempo(float tempo) {
    // A factor, 1.0 being the tune's own tempo. The negated test also rejects NaN.
    if (!(tempo >= 0.01f && tempo <= 100.0f)) return GGS4_ERR_PARAM;
    std::lock_guard<std::mutex> g(s_lock);
    s_tempo = tempo;
    if (s_player) fluid_player_set_tempo(s_player, FLUID_PLAYER_TEMPO_INTERNAL, tempo);
    return GGS4_OK;
}

GGS4_EXPORT int GGS4SetMasterVolume(int volume) {
    if (volume < -127) volume = -127;
    if (volume > 0) volume = 0;
    std::lock_guard<std::mutex> g(s_lock);
    // Linear in the volume: -127 gives 0, -64 gives 63/127 or about 0.5, and 0 gives 1.
    s_gain = (float)(volume + 127) / 127.0f;
    return GGS4_OK;
}

GGS4_EXPORT int GGS4SetMasterPitch(int pitch) {
    return pitch >= -12 && pitch <= 12 ? GGS4_OK : GGS4_ERR_PARAM;
}

GGS4_EXPORT int GGS4GetPlayerStatus(GGS4PlayerStatus* status, int size) {
    if (!status || size < (int)sizeof *status) return GGS4_ERR_PARAM;
    std::lock_guard<std::mutex> g(s_lock);
    // A player that ran out of its tune counts as stopped.
    if (s_player && s_state == GGS4_STATE_PLAYING && fluid_player_get_status(s_player) == FLUID_PLAYER_DONE)
        s_state = GGS4_STATE_STOPPED;
    status->nState = s_state;
    // 500000 microseconds per quarter note is 120 beats a minute, the MIDI default.
    status->nTempo = s_player ? fluid_player_get_midi_tempo(s_player) : 500000;
    status->nTick = s_player ? fluid_player_get_current_tick(s_player) : 0;
    status->nMusicId = s_musicId;
    status->nLoop = s_loop;
    return GGS4_OK;
}

GGS4_EXPORT int GGS4AddListFromFileW(const wchar_t* file, int, int musicId) { return AddList(Utf8Of(file), musicId); }

GGS4_EXPORT int GGS4AddListFromFileA(const char* file, int, int musicId) {
    std::string path;
    return NativeOf(file, path) ? AddList(path, musicId) : GGS4_ERR_PARAM;
}

GGS4_EXPORT int GGS4AddListFromMemory(const void* data, int size, int, int musicId) {
    if (!data || size < 14 || (size_t)size > kMaxTune || memcmp(data, "MThd", 4) != 0) return GGS4_ERR_FILE;
    std::lock_guard<std::mutex> g(s_lock);
    // Copies the data, so the caller may free its buffer on return.
    s_list[musicId].assign((const uint8_t*)data, (const uint8_t*)data + size);
    return GGS4_OK;
}

GGS4_EXPORT int GGS4DeleteListItem(int musicId) {
    std::lock_guard<std::mutex> g(s_lock);
    return s_list.erase(musicId) ? GGS4_OK : GGS4_ERR_NOTFOUND;
}

GGS4_EXPORT int GGS4ClearList(void) {
    std::lock_guard<std::mutex> g(s_lock);
    s_list.clear();
    return GGS4_OK;
}

GGS4_EXPORT int GGS4EnumList(int* musicIds, int capacity) {
    std::lock_guard<std::mutex> g(s_lock);
    int n = 0;
    for (const auto& item : s_list) {
        // Counting goes on past capacity: with 5 tunes and room for 3, the 3 lowest numbers are
        // written and 5 is returned. A null array just counts.
        if (musicIds && n < capacity) musicIds[n] = item.first;
        ++n;
    }
    return n;
}

GGS4_EXPORT int GGS4GetSmfInformation(GGS4SmfInformation* info, int size, int musicId) {
    if (!info || size < (int)sizeof *info) return GGS4_ERR_PARAM;
    std::lock_guard<std::mutex> g(s_lock);
    auto it = s_list.find(musicId);
    if (it == s_list.end()) return GGS4_ERR_NOTFOUND;
    const uint8_t* b = it->second.data();   // at least 14 bytes, checked when added
    // Header fields are big-endian: bytes 01 E0 give a time base of 480.
    info->nFormat = b[8] << 8 | b[9];
    info->nTracks = b[10] << 8 | b[11];
    info->nTimeBase = b[12] << 8 | b[13];
    return GGS4_OK;
}
