// MIDI stream output. Stand-in for the MIDI stream interface on the default synth: queued
// buffers of packed events with time division and tempo, sequenced by sample time inside the
// audio callback (platform/p_audio.h) into a FluidSynth synth with a General MIDI SoundFont.
// Also the message queue of a thread that receives the stream's notices.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/p_window.h"

// A thread's own message queue (stand-in for a thread's message queue and its blocking get).
struct PMsgQueue;
PMsgQueue* PMsgQueue_Create(void);                 // null on memory failure
void PMsgQueue_Destroy(PMsgQueue* q);
// Never waits for the reader; 1 when posted.
int PMsgQueue_Post(PMsgQueue* q, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Waits for the next message; 0 when it is WM_QUIT, 1 otherwise.
int PMsgQueue_Get(PMsgQueue* q, PMsg* msg);

// A stream buffer header. While the header is queued the stream owns dwFlags and dwOffset:
// read them with PMidi_HeaderFlags.
struct PMidiHdr {
    char* lpData;
    uint32_t dwBufferLength;
    uint32_t dwBytesRecorded;
    uintptr_t dwUser;
    uint32_t dwFlags;
    uint32_t dwOffset;        // byte offset of the event the last position notice names
};
enum : uint32_t { PMHDR_DONE = 0x01, PMHDR_PREPARED = 0x02, PMHDR_INQUEUE = 0x04 };
uint32_t PMidi_HeaderFlags(const PMidiHdr* h);

// One packed stream event; a long event is followed by its bytes padded to 4.
struct PMidiEvent {
    uint32_t dwDeltaTime;     // ticks after the event before it
    uint32_t dwStreamID;      // 0
    uint32_t dwEvent;
};
static_assert(sizeof(PMidiEvent) == 12, "packed stream event is 12 bytes");
enum : uint32_t {
    PMEVT_SHORTMSG = 0x00000000u,   // status, data 1, data 2 in the low three bytes
    PMEVT_TEMPO = 0x01000000u,      // microseconds per quarter note in the low 24 bits
    PMEVT_LONGMSG = 0x80000000u,    // byte count in the low 24 bits
    PMEVT_F_CALLBACK = 0x40000000u, // post a position notice when the event is played
};
// Notice posted to the stream's queue: wParam = the stream, lParam = the header (PMidiHdr*),
// whose dwOffset names the event. A buffer's in-queue flag is cleared before the notice of
// its last event is posted.
enum : uint32_t { PMM_MOM_POSITIONCB = 0x3CA };

enum {
    PMIDI_OK = 0,
    PMIDI_ERR_NODEVICE = 1,    // no sound output
    PMIDI_ERR_NOMEM = 2,
    PMIDI_ERR_INVALPARAM = 3,
    PMIDI_ERR_UNPREPARED = 4,
    PMIDI_ERR_STILLPLAYING = 5,
    PMIDI_ERR_ALLOCATED = 6,   // the synth is in use by another stream
    PMIDI_ERR_NOSOUNDFONT = 7,
};
// The text for an error code into out (always terminated); returns out.
const char* PMidi_ErrorText(int code, char* out, size_t size);

struct PMidiStream;
// Opens a stream on the default synth; it starts paused, 96 ticks per quarter note, tempo
// 500,000 us. Notices go to notify (may be null). Fails cleanly without SoundFont or output.
int PMidiStream_Open(PMidiStream** out, PMsgQueue* notify);
int PMidiStream_SetTimeDiv(PMidiStream* s, uint32_t ticksPerQuarter);   // 1..32767
int PMidiStream_SetTempo(PMidiStream* s, uint32_t usPerQuarter);        // 1..0xFFFFFF
int PMidiStream_Prepare(PMidiStream* s, PMidiHdr* h);    // safe to repeat
int PMidiStream_Unprepare(PMidiStream* s, PMidiHdr* h);  // safe to repeat; queued: STILLPLAYING
int PMidiStream_Out(PMidiStream* s, PMidiHdr* h);        // queues a prepared buffer
int PMidiStream_Restart(PMidiStream* s);                 // time runs
int PMidiStream_Pause(PMidiStream* s);                   // time stands, notes off
int PMidiStream_Stop(PMidiStream* s);                    // notes off, buffers returned, rewound
int PMidiStream_Reset(PMidiStream* s);                   // all notes off, buffers returned
int PMidiStream_Close(PMidiStream* s);                   // returns every buffer first

// The General MIDI SoundFont of the system (or of the test folder); 1 when found.
int PMidi_FindSoundFont(char* out, size_t size);
