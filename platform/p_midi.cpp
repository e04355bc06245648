/*
 * Plays queued buffers of packed MIDI events through one shared FluidSynth synth, and provides the
 * blocking message queue that carries the stream's notices. PMidiStream_Out appends a prepared
 * buffer to the stream's queue; the audio mixer calls Render, which takes events from the front,
 * renders sound up to each event's frame and then applies it. Finished buffers go back by their
 * header flags, and an event with the callback bit also posts a message. The stream's mutex guards
 * its queue and timing against the audio thread, while s_synthLock guards the shared synth and the
 * rule of one open stream at a time.
 */
#include "platform/p_midi.h"
#include "platform/p_test.h"
#include "platform/p_audio.h"
#include <fluidsynth.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <mutex>
#include <new>
#include <string>
#include <vector>

// ---- thread message queue ----

struct PMsgQueue {
    std::mutex m;
    std::condition_variable cv;
    std::deque<PMsg> q;
    bool bWaiting = false;               // the reader waits for a message
    std::condition_variable cvIdle;
};

PMsgQueue* PMsgQueue_Create(void) { return new (std::nothrow) PMsgQueue; }

void PMsgQueue_Destroy(PMsgQueue* q) { delete q; }

int PMsgQueue_Post(PMsgQueue* q, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!q) return 0;
    {
        std::lock_guard<std::mutex> g(q->m);
        try {
            q->q.push_back({nullptr, message, wParam, lParam});
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    // Notified after the lock is released, so that the reader does not wake straight into a held
    // mutex.
    q->cv.notify_one();
    return 1;
}

int PMsgQueue_Get(PMsgQueue* q, PMsg* msg) {
    std::unique_lock<std::mutex> g(q->m);
    if (q->q.empty()) {
        q->bWaiting = true;
        q->cvIdle.notify_all();
        q->cv.wait(g, [q] { return !q->q.empty(); });
        q->bWaiting = false;
    }
    *msg = q->q.front();
    q->q.pop_front();
    return msg->message == WM_QUIT ? 0 : 1;
}

int PMsgQueue_TestWaitIdle(PMsgQueue* q, uint32_t timeoutMs) {
    if (!q) return 0;
    std::unique_lock<std::mutex> g(q->m);
    // An empty queue alone is not enough: the reader may still be working on the message it just
    // took. bWaiting shows that it has come back for another.
    return q->cvIdle.wait_for(g, std::chrono::milliseconds(timeoutMs), [q] { return q->q.empty() && q->bWaiting; });
}

// ---- SoundFont and synth ----

namespace {

std::mutex s_fontLock;
std::string s_fontDir;   // empty: the system folders
bool s_fontDirSet = false;

std::mutex s_synthLock;             // creation of the shared synth, the one open stream
fluid_settings_t* s_settings = nullptr;
fluid_synth_t* s_synth = nullptr;   // kept for the life of the process once loaded
std::string s_synthFont;
bool s_streamOpen = false;

std::mutex s_logLock;
PMidiTestLogFn s_logFn = nullptr;
void* s_logUser = nullptr;

bool HasExt(const std::string& n) {
    if (n.size() < 4) return false;
    std::string e = n.substr(n.size() - 4);
    for (char& c : e) c = (char)tolower((unsigned char)c);
    return e == ".sf2" || e == ".sf3";
}

bool FindIn(const std::string& dir, std::string& out) {
    static const char* const kPreferred[] = {"TimGM6mb.sf2", "default-GM.sf2", "FluidR3_GM.sf2", "default-GM.sf3"};
    for (const char* name : kPreferred) {
        std::string p = dir + "/" + name;
        FILE* f = fopen(p.c_str(), "rb");
        if (f) {
            fclose(f);
            out = p;
            return true;
        }
    }
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (HasExt(e->d_name)) names.push_back(e->d_name);
    closedir(d);
    if (names.empty()) return false;
    // readdir gives no fixed order; sorting makes the choice repeatable.
    std::sort(names.begin(), names.end());
    out = dir + "/" + names.front();
    return true;
}

void Quiet() {
    static bool done = false;
    if (done) return;
    done = true;
    for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
}

// The shared synth with the SoundFont loaded; s_synthLock held.
int EnsureSynth() {
    char font[1024];
    if (!PMidi_FindSoundFont(font, sizeof font)) return PMIDI_ERR_NOSOUNDFONT;
    // The synth is reused while the search yields the same file, which avoids loading the
    // SoundFont again at each open.
    if (s_synth && s_synthFont == font) return PMIDI_OK;
    Quiet();
    // Replacing is possible here because PMidiStream_Open calls in only after finding no stream
    // open, so no open stream still points at the old synth.
    if (s_synth) {
        delete_fluid_synth(s_synth);
        s_synth = nullptr;
    }
    if (!s_settings) s_settings = new_fluid_settings();
    if (!s_settings) return PMIDI_ERR_NOMEM;
    fluid_settings_setnum(s_settings, "synth.sample-rate", (double)PAUDIO_MIX_RATE);
    fluid_settings_setint(s_settings, "synth.polyphony", 128);
    fluid_synth_t* synth = new_fluid_synth(s_settings);
    if (!synth) return PMIDI_ERR_NOMEM;
    if (fluid_synth_sfload(synth, font, 1) == FLUID_FAILED) {
        delete_fluid_synth(synth);
        return PMIDI_ERR_NOSOUNDFONT;
    }
    // Stored only after the font has loaded; on the failures above s_synth stays null and the next
    // open tries again.
    s_synth = synth;
    s_synthFont = font;
    return PMIDI_OK;
}

uint32_t LoadFlags(const PMidiHdr* h) { return __atomic_load_n(&h->dwFlags, __ATOMIC_ACQUIRE); }
// Each access is atomic, but changing a bit takes a load and a separate store, so the code that
// changes flags holds the stream's mutex. PMidi_HeaderFlags reads without it.
void StoreFlags(PMidiHdr* h, uint32_t f) { __atomic_store_n(&h->dwFlags, f, __ATOMIC_RELEASE); }

}  // namespace

struct PMidiStream {
    std::mutex m;
    PMsgQueue* notify = nullptr;
    PAudioSource* source = nullptr;
    fluid_synth_t* synth = nullptr;
    uint32_t nDivision = 96;
    uint32_t nTempo = 500000;
    bool bRunning = false;
    std::deque<PMidiHdr*> queue;
    uint32_t nOffset = 0;         // the current event in the front buffer
    bool bDue = false;            // nDueFrames is known for the current event
    uint64_t nDueFrames = 0;      // frames until the current event plays
    unsigned __int128 nRemainder = 0;
    uint64_t nPlayed = 0;         // frames of running time
    std::vector<float> scratch;
};

namespace {

void Log(uint64_t frame, uint32_t message) {
    std::lock_guard<std::mutex> g(s_logLock);
    if (s_logFn) s_logFn(s_logUser, frame, message);
}

void ReturnBuffers(PMidiStream* s) {
    // Unplayed buffers are marked done like played ones, but no position notice is posted for
    // them.
    for (PMidiHdr* h : s->queue) StoreFlags(h, (LoadFlags(h) & ~PMHDR_INQUEUE) | PMHDR_DONE);
    s->queue.clear();
    s->nOffset = 0;
    s->bDue = false;
    s->nRemainder = 0;
}

void ShortMessage(PMidiStream* s, uint32_t ev, uint64_t frame) {
    uint8_t status = ev & 0xFF;
    int d1 = (ev >> 8) & 0x7F, d2 = (ev >> 16) & 0x7F;
    // Each event must carry its own status byte: a first byte below 0x80 is dropped, not taken as
    // running status.
    if (status == 0xFF || status < 0x80) return;   // 0xFF would reset a real device
    Log(frame, ev & 0xFFFFFF);
    int ch = status & 0x0F;
    switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(s->synth, ch, d1); break;
    case 0x90: fluid_synth_noteon(s->synth, ch, d1, d2); break;
    case 0xA0: fluid_synth_key_pressure(s->synth, ch, d1, d2); break;
    case 0xB0: fluid_synth_cc(s->synth, ch, d1, d2); break;
    case 0xC0: fluid_synth_program_change(s->synth, ch, d1); break;
    case 0xD0: fluid_synth_channel_pressure(s->synth, ch, d1); break;
    // The low 7 bits come first: data bytes 0x00 and 0x40 give 0x40 << 7 = 8192, the centre of the
    // wheel.
    case 0xE0: fluid_synth_pitch_bend(s->synth, ch, d1 | d2 << 7); break;
    default: break;
    }
}

// The current event's time, once it is known.
bool MakeDue(PMidiStream* s) {
    // The time is computed once per event, so PMidiStream_SetTempo and PMidiStream_SetTimeDiv
    // affect the next event, not the one already being waited for.
    if (s->bDue) return true;
    if (s->queue.empty()) return false;
    PMidiHdr* h = s->queue.front();
    if (s->nOffset + sizeof(PMidiEvent) > h->dwBytesRecorded) return false;
    PMidiEvent ev;
    memcpy(&ev, h->lpData + s->nOffset, sizeof ev);
    // Ticks * microseconds per quarter * frames per second, over ticks per quarter * 1000000,
    // gives frames. With division 96 and tempo 500000, 48 ticks are 250000 us, a quarter of the
    // mix rate. The remainder is carried into the next event so that rounding down does not add up
    // to drift. The 128 bits leave room for the product: delta and tempo alone can reach about
    // 2^56.
    unsigned __int128 num = (unsigned __int128)ev.dwDeltaTime * s->nTempo * PAUDIO_MIX_RATE + s->nRemainder;
    unsigned __int128 den = (unsigned __int128)1000000 * s->nDivision;
    s->nDueFrames = (uint64_t)(num / den);
    s->nRemainder = num % den;
    s->bDue = true;
    return true;
}

// Plays the current event and moves to the next one.
void PlayEvent(PMidiStream* s, uint64_t frame) {
    PMidiHdr* h = s->queue.front();
    PMidiEvent ev;
    memcpy(&ev, h->lpData + s->nOffset, sizeof ev);
    uint32_t size = sizeof ev;
    // The callback bit can be combined with a type, so it is masked off first: 0x41000000 is
    // treated as a tempo event.
    uint32_t type = ev.dwEvent & ~PMEVT_F_CALLBACK;
    if (type & PMEVT_LONGMSG) {
        uint32_t len = ev.dwEvent & 0xFFFFFF;
        uint64_t padded = ((uint64_t)len + 3) & ~3ull;
        if (s->nOffset + size + padded > h->dwBytesRecorded) {
            padded = h->dwBytesRecorded - s->nOffset - size;   // a cut-off event ends the buffer
            len = 0;
        }
        const uint8_t* p = (const uint8_t*)h->lpData + s->nOffset + size;
        // Only a message framed by F0 and F7 is passed on. fluid_synth_sysex takes the bytes
        // without that frame, hence p + 1 and len - 2. A cut-off event has len 0 and fails this
        // test.
        if (len >= 2 && p[0] == 0xF0 && p[len - 1] == 0xF7) {
            Log(frame, 0xF0);
            fluid_synth_sysex(s->synth, (const char*)p + 1, (int)len - 2, nullptr, nullptr, nullptr, 0);
        }
        size += (uint32_t)padded;
    } else if ((type >> 24) == (PMEVT_TEMPO >> 24)) {
        uint32_t tempo = ev.dwEvent & 0xFFFFFF;
        // A tempo of 0 would leave later deltas without any duration, so the old tempo stays.
        if (tempo) s->nTempo = tempo;
    } else if ((type >> 24) == 0) {
        ShortMessage(s, ev.dwEvent, frame);
    }
    uint32_t at = s->nOffset;
    uint32_t next = at + size;
    bool last = next + sizeof(PMidiEvent) > h->dwBytesRecorded;
    if (last) {
        s->queue.pop_front();
        StoreFlags(h, (LoadFlags(h) & ~PMHDR_INQUEUE) | PMHDR_DONE);
        s->nOffset = 0;
    } else {
        s->nOffset = next;
    }
    s->bDue = false;
    if (ev.dwEvent & PMEVT_F_CALLBACK) {
        // The start offset was saved in at because nOffset has moved on by now. It is stored
        // before the post, so the receiver of the notice finds it in place.
        __atomic_store_n(&h->dwOffset, at, __ATOMIC_RELEASE);
        PMsgQueue_Post(s->notify, PMM_MOM_POSITIONCB, (uintptr_t)s, (intptr_t)h);
    }
}

void AddSynth(PMidiStream* s, float* mix, int frames) {
    if (frames <= 0) return;
    s->scratch.resize((size_t)frames * 2);
    // Left goes to even and right to odd positions, giving interleaved stereo. The call overwrites
    // its target, so it renders into scratch, which is then added to what mix already holds.
    fluid_synth_write_float(s->synth, frames, s->scratch.data(), 0, 2, s->scratch.data(), 1, 2);
    for (int i = 0; i < frames * 2; ++i) mix[i] += s->scratch[i];
}

void Render(void* user, float* mix, int frames) {
    auto* s = (PMidiStream*)user;
    std::lock_guard<std::mutex> g(s->m);
    int pos = 0;
    while (pos < frames) {
        // Paused or out of events, the synth still renders, so that released notes can fade;
        // nPlayed advances only while running.
        if (!s->bRunning || !MakeDue(s)) {
            if (s->bRunning) s->nPlayed += (uint64_t)(frames - pos);
            AddSynth(s, mix + pos * 2, frames - pos);
            break;
        }
        uint64_t left = (uint64_t)(frames - pos);
        // The event lies at or beyond the end of this block. With 512 frames left and 512 due, the
        // block is filled, nDueFrames becomes 0 and the event plays at the start of the next call.
        if (s->nDueFrames >= left && s->nDueFrames > 0) {
            s->nDueFrames -= left;
            s->nPlayed += left;
            AddSynth(s, mix + pos * 2, (int)left);
            break;
        }
        // Sound is rendered up to the event before it is applied, so it takes effect at its own
        // frame. An event due at once has n = 0, which renders nothing, and plays at the same
        // frame as the one before it.
        int n = (int)s->nDueFrames;
        AddSynth(s, mix + pos * 2, n);
        pos += n;
        s->nPlayed += (uint64_t)n;
        s->nDueFrames = 0;
        PlayEvent(s, s->nPlayed);
    }
}

}  // namespace

uint32_t PMidi_HeaderFlags(const PMidiHdr* h) { return h ? LoadFlags(h) : 0; }

const char* PMidi_ErrorText(int code, char* out, size_t size) {
    static const char* const kText[] = {
        "The operation completed successfully.",
        "No sound output is available.",
        "Not enough memory.",
        "An invalid parameter was passed.",
        "The buffer is not prepared.",
        "The buffer is still in the queue.",
        "The synth is already in use.",
        "No General MIDI SoundFont was found.",
    };
    // The table is indexed by the PMIDI_ codes, so its order must match that enum.
    const char* t = code >= 0 && code < (int)(sizeof kText / sizeof kText[0]) ? kText[code] : "Unknown error.";
    if (out && size) snprintf(out, size, "%s", t);
    return out;
}

int PMidi_FindSoundFont(char* out, size_t size) {
    std::string dir;
    bool set;
    {
        std::lock_guard<std::mutex> g(s_fontLock);
        dir = s_fontDir;
        set = s_fontDirSet;
    }
    std::string found;
    bool ok = set ? FindIn(dir, found) : (FindIn("/usr/share/sounds/sf2", found) || FindIn("/usr/share/soundfonts", found));
    // The path must fit with its terminator; a longer one is reported as not found, not cut short.
    if (!ok || found.size() + 1 > size) return 0;
    memcpy(out, found.c_str(), found.size() + 1);
    return 1;
}

void PMidi_TestSetSoundFontDir(const char* dir) {
    std::lock_guard<std::mutex> g(s_fontLock);
    s_fontDirSet = dir != nullptr;
    s_fontDir = dir ? dir : "";
}

void PMidi_TestSetLog(PMidiTestLogFn fn, void* user) {
    std::lock_guard<std::mutex> g(s_logLock);
    s_logFn = fn;
    s_logUser = user;
}

int PMidiStream_Open(PMidiStream** out, PMsgQueue* notify) {
    if (!out) return PMIDI_ERR_INVALPARAM;
    *out = nullptr;
    auto* s = new (std::nothrow) PMidiStream;
    if (!s) return PMIDI_ERR_NOMEM;
    {
        std::lock_guard<std::mutex> g(s_synthLock);
        if (s_streamOpen) {
            delete s;
            return PMIDI_ERR_ALLOCATED;
        }
        int r = EnsureSynth();
        if (r != PMIDI_OK) {
            delete s;
            return r;
        }
        s_streamOpen = true;
        fluid_synth_system_reset(s_synth);
        s->synth = s_synth;
    }
    s->notify = notify;
    // The stream's fields must be set before this call, because the audio thread may call Render
    // as soon as the source is added.
    s->source = PAudio_AddSource(Render, s);
    if (!s->source) {
        std::lock_guard<std::mutex> g(s_synthLock);
        s_streamOpen = false;
        delete s;
        return PMIDI_ERR_NODEVICE;
    }
    *out = s;
    return PMIDI_OK;
}

int PMidiStream_SetTimeDiv(PMidiStream* s, uint32_t ticks) {
    if (!s || ticks == 0 || ticks > 0x7FFF) return PMIDI_ERR_INVALPARAM;
    std::lock_guard<std::mutex> g(s->m);
    s->nDivision = ticks;
    return PMIDI_OK;
}

int PMidiStream_SetTempo(PMidiStream* s, uint32_t us) {
    if (!s || us == 0 || us > 0xFFFFFF) return PMIDI_ERR_INVALPARAM;
    std::lock_guard<std::mutex> g(s->m);
    s->nTempo = us;
    return PMIDI_OK;
}

int PMidiStream_Prepare(PMidiStream* s, PMidiHdr* h) {
    if (!s || !h || !h->lpData || h->dwBufferLength == 0) return PMIDI_ERR_INVALPARAM;
    std::lock_guard<std::mutex> g(s->m);
    StoreFlags(h, LoadFlags(h) | PMHDR_PREPARED);
    return PMIDI_OK;
}

int PMidiStream_Unprepare(PMidiStream* s, PMidiHdr* h) {
    if (!s || !h) return PMIDI_ERR_INVALPARAM;
    std::lock_guard<std::mutex> g(s->m);
    uint32_t f = LoadFlags(h);
    if (f & PMHDR_INQUEUE) return PMIDI_ERR_STILLPLAYING;
    StoreFlags(h, f & ~PMHDR_PREPARED);
    return PMIDI_OK;
}

int PMidiStream_Out(PMidiStream* s, PMidiHdr* h) {
    if (!s || !h || h->dwBytesRecorded > h->dwBufferLength) return PMIDI_ERR_INVALPARAM;
    std::lock_guard<std::mutex> g(s->m);
    uint32_t f = LoadFlags(h);
    if (!(f & PMHDR_PREPARED)) return PMIDI_ERR_UNPREPARED;
    if (f & PMHDR_INQUEUE) return PMIDI_ERR_STILLPLAYING;
    if (h->dwBytesRecorded < sizeof(PMidiEvent)) {   // nothing to play: returned at once
        StoreFlags(h, (f | PMHDR_DONE) & ~PMHDR_INQUEUE);
        return PMIDI_OK;
    }
    try {
        s->queue.push_back(h);
    } catch (const std::bad_alloc&) {
        return PMIDI_ERR_NOMEM;
    }
    // Flags change only after push_back has succeeded, so a failed call leaves the header as it
    // was. Render cannot reach the buffer in between, since s->m is held.
    StoreFlags(h, (f | PMHDR_INQUEUE) & ~PMHDR_DONE);
    return PMIDI_OK;
}

int PMidiStream_Restart(PMidiStream* s) {
    if (!s) return PMIDI_ERR_INVALPARAM;
    std::lock_guard<std::mutex> g(s->m);
    s->bRunning = true;
    return PMIDI_OK;
}

int PMidiStream_Pause(PMidiStream* s) {
    if (!s) return PMIDI_ERR_INVALPARAM;
    std::lock_guard<std::mutex> g(s->m);
    // The queue, the offset and the frames still to wait are kept, so PMidiStream_Restart resumes
    // in the middle of a delta.
    s->bRunning = false;
    fluid_synth_all_notes_off(s->synth, -1);
    return PMIDI_OK;
}

int PMidiStream_Stop(PMidiStream* s) {
    if (!s) return PMIDI_ERR_INVALPARAM;
    std::lock_guard<std::mutex> g(s->m);
    s->bRunning = false;
    ReturnBuffers(s);
    // Notes off lets notes fade through their release; PMidiStream_Reset uses sounds off, which
    // silences them at once, and leaves bRunning as it is.
    fluid_synth_all_notes_off(s->synth, -1);
    return PMIDI_OK;
}

int PMidiStream_Reset(PMidiStream* s) {
    if (!s) return PMIDI_ERR_INVALPARAM;
    std::lock_guard<std::mutex> g(s->m);
    ReturnBuffers(s);
    fluid_synth_all_sounds_off(s->synth, -1);
    return PMIDI_OK;
}

int PMidiStream_Close(PMidiStream* s) {
    if (!s) return PMIDI_ERR_INVALPARAM;
    // The mixer's lock is taken before the stream's in the audio thread: remove the source
    // without holding the stream's lock.
    PAudio_RemoveSource(s->source);
    {
        std::lock_guard<std::mutex> g(s->m);
        ReturnBuffers(s);
        fluid_synth_all_sounds_off(s->synth, -1);
    }
    delete s;
    std::lock_guard<std::mutex> g(s_synthLock);
    // Released last, after this stream's final use of the shared synth, so that a new stream
    // cannot reset the synth under it. The synth itself stays loaded for the next open.
    s_streamOpen = false;
    return PMIDI_OK;
}
