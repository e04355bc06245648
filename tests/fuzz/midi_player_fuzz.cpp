// The MIDI player's event walk on the image of arbitrary bytes: every buffer it packs holds
// whole stream events inside its room, asks for a notice with its last event, and the walk
// reaches the end of the image.
#include "platform/p_midi.h"
#include "sound/midi_player.h"
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
// A player without a file or a stream, given images directly.
struct WalkPlayer : MidiPlayer {
    WalkPlayer() : MidiPlayer("") {}
    void Give(uint8_t* image, uint32_t size) {
        delete[] m_lpImage;
        m_lpImage = image;
        m_dwImageSize = size;
    }
};

void CheckBuffer(const PMidiHdr& h) {
    if (h.dwBytesRecorded > h.dwBufferLength) __builtin_trap();
    uint32_t at = 0, last = UINT32_MAX;
    while (at < h.dwBytesRecorded) {
        if (h.dwBytesRecorded - at < sizeof(PMidiEvent)) __builtin_trap();
        PMidiEvent ev;
        memcpy(&ev, h.lpData + at, sizeof ev);
        if (ev.dwStreamID != 0) __builtin_trap();
        last = at;
        at += sizeof ev;
        if (ev.dwEvent & PMEVT_LONGMSG) {
            uint32_t padded = ((ev.dwEvent & 0xFFFFFF) + 3) & ~3u;
            if (padded > h.dwBytesRecorded - at) __builtin_trap();
            at += padded;
        }
    }
    if (last != UINT32_MAX) {
        PMidiEvent ev;
        memcpy(&ev, h.lpData + last, sizeof ev);
        if (!(ev.dwEvent & PMEVT_F_CALLBACK)) __builtin_trap();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static WalkPlayer* s_player = new WalkPlayer;
    static std::vector<char> s_buffer(MIDI_BUFFER_SIZE);
    uint32_t n = 0;
    uint8_t* image = s_player->Check(data, size, &n);
    if (!image) return 0;
    s_player->Give(image, n);
    PMidiHdr h{};
    h.lpData = s_buffer.data();
    h.dwBufferLength = MIDI_BUFFER_SIZE;
    const uint32_t end = s_player->ImageEnd();
    uint32_t pos = SMF_IMAGE_EVENTS;
    // Each buffer takes at least one event, so the walk ends within one buffer per image byte.
    for (uint32_t buffers = 0; pos < end; ++buffers) {
        if (buffers > end) __builtin_trap();
        uint32_t used = s_player->FillBuffer(pos, &h);
        CheckBuffer(h);
        if (used == 0 || used > end - pos) __builtin_trap();
        pos += used;
    }
    s_player->Give(nullptr, 0);
    return 0;
}
