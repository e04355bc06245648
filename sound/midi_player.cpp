/*
 * Packs the events of a MIDI file image into stream events and keeps a platform MIDI stream
 * supplied with them. Open queues the first buffer and Play the second; the last event packed into
 * a buffer asks for a notice, which the player's thread answers by packing the next stretch of the
 * image. The end event rewinds instead and, when looping, starts over. Callers and the thread
 * share the read position, state and buffers under one lock, which is recursive because the locked
 * methods call each other. A list at the end owns the players by channel.
 */
#include "sound/midi_player.h"
#include "platform/p_system.h"
#include "shell/paths.h"
#include "shell/trace.h"
#include <cstring>
#include <new>

namespace {

// How many times Open offers the thread its first message before it gives up.
constexpr int kHelloAttempts = 1000;

// End event of the image as a stream event: the short message FF 2F 00.
constexpr uint32_t kEndEvent = 0x2FFF;

// Writes delta time, a zero and the event code. memcpy through a byte pointer means the target
// needs no alignment as a PMidiEvent.
void PutEvent(uint8_t* p, uint32_t delta, uint32_t event) {
    PMidiEvent ev{delta, 0, event};
    memcpy(p, &ev, sizeof ev);
}

// Big-endian, as in MIDI files: bytes 01 E0 give 480.
uint32_t Be16(const uint8_t* p) { return (uint32_t)p[0] << 8 | p[1]; }

}  // namespace

MidiPlayer::MidiPlayer(const char* szFileName)
    : SmfData(szFileName), m_nNextBuffer(0), m_hStream(nullptr), m_lpHeaders(nullptr), m_nBufferCount(MIDI_BUFFER_COUNT),
      m_dwBufferSize(MIDI_BUFFER_SIZE), m_dwReadPos(SMF_IMAGE_EVENTS), m_nState(MIDISTATE_STOPPED), m_lpThread(nullptr),
      m_lpQueue(nullptr), m_bLoop(false) {
    // Without an image the stream stays null, and Play, Stop and QueueBuffer then do nothing.
    if (m_lpImage) Open();
}

MidiPlayer::~MidiPlayer() {
    if (!m_lpImage) return;
    // The thread may be waiting for the lock in a notice: end it without holding the lock.
    if (m_lpThread) {
        // The quit message ends the thread's loop, and join waits for a notice still being
        // handled, so no refill can touch the buffers deleted below.
        PMsgQueue_Post(m_lpQueue, WM_QUIT, 0, 0);
        m_lpThread->join();
        delete m_lpThread;
        m_lpThread = nullptr;
    }
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    if (m_hStream) {
        // Reset makes the stream give up its queued buffers; a header must be out of the queue
        // before it is unprepared, and its memory must last until then.
        int r = PMidiStream_Reset(m_hStream);
        if (r) Report("Reset", r);
        for (int i = 0; i < m_nBufferCount; ++i) {
            r = PMidiStream_Unprepare(m_hStream, &m_lpHeaders[i]);
            if (r) Report("Unprepare", r);
        }
        r = PMidiStream_Close(m_hStream);
        if (r) Report("Close", r);
        m_hStream = nullptr;
    }
    // Open may have failed halfway, leaving headers without a stream. The array starts zeroed, so
    // a buffer that was not allocated is a null pointer, and deleting it does nothing.
    if (m_lpHeaders) {
        for (int i = 0; i < m_nBufferCount; ++i) delete[] m_lpHeaders[i].lpData;
        delete[] m_lpHeaders;
        m_lpHeaders = nullptr;
    }
    // The queue goes after the stream, which was opened to post its notices there.
    PMsgQueue_Destroy(m_lpQueue);
    m_lpQueue = nullptr;
}

void MidiPlayer::ErrorText(int nCode, char* szText) { PMidi_ErrorText(nCode, szText, 512); }

void MidiPlayer::Report(const char* szWhat, int nCode) {
    char text[512];
    ErrorText(nCode, text);
    WriteReportTrace("Midi %s %s %s", m_szFileName, szWhat, text);
}

uint32_t MidiPlayer::ImageEnd() const {
    if (!m_lpImage) return 0;
    // The track's big-endian length is counted from the first event. A length that reaches past
    // the loaded bytes is cut to the image size, so FillBuffer does not read beyond the image.
    uint32_t len = (uint32_t)m_lpImage[18] << 24 | (uint32_t)m_lpImage[19] << 16 | (uint32_t)m_lpImage[20] << 8 | m_lpImage[21];
    uint32_t end = SMF_IMAGE_EVENTS + len;
    return end <= m_dwImageSize ? end : m_dwImageSize;
}

int MidiPlayer::State() {
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    return m_nState;
}

uint32_t MidiPlayer::ReadPosition() {
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    return m_dwReadPos;
}

// Builds headers, thread and stream in that order. A failure leaves m_hStream null, which the
// other methods take as a silent player, and the destructor releases what was made.
void MidiPlayer::Open() {
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    m_nNextBuffer = 0;
    m_lpHeaders = new (std::nothrow) PMidiHdr[m_nBufferCount]();
    if (!m_lpHeaders) return;
    for (int i = 0; i < m_nBufferCount; ++i) {
        m_lpHeaders[i].lpData = new (std::nothrow) char[m_dwBufferSize]();
        m_lpHeaders[i].dwBufferLength = m_dwBufferSize;
        m_lpHeaders[i].dwUser = (uintptr_t)i;
    }
    m_lpQueue = PMsgQueue_Create();
    // std::thread throws when no thread can be started; the null pointer then leads to the error
    // exit below.
    try {
        if (m_lpQueue) m_lpThread = new std::thread(MidiPlayerThread, this);
    } catch (...) {
        m_lpThread = nullptr;
    }
    bool ready = false;
    // Posting can fail until the thread has its queue, so it is retried after 1 ms, for about a
    // second or more in all. The thread ignores the message itself.
    for (int i = 0; m_lpThread && i < kHelloAttempts && !ready; ++i) {
        ready = PMsgQueue_Post(m_lpQueue, MIDI_MSG_HELLO, 0, 0) != 0;
        if (!ready) PSys_Sleep(1);
    }
    bool buffers = true;
    for (int i = 0; i < m_nBufferCount; ++i) buffers = buffers && m_lpHeaders[i].lpData;
    if (!ready || !buffers) {
        // Without its thread the player could never refill or loop: it stays silent.
        Report("Open", PMIDI_ERR_NOMEM);
        return;
    }
    int r = PMidiStream_Open(&m_hStream, m_lpQueue);
    if (r) {
        Report("Open", r);
        m_hStream = nullptr;
        return;
    }
    // Bytes 12 and 13 of the file header hold the time division. Delta times are counted in it, so
    // it is set before a buffer goes out.
    r = PMidiStream_SetTimeDiv(m_hStream, Be16(m_lpImage + 12));
    if (r) Report("Property", r);
    m_dwReadPos = SMF_IMAGE_EVENTS;
    m_nState = MIDISTATE_STOPPED;
    QueueBuffer();
}

// Buffer index and read position advance together, so the buffers go out in image order.
void MidiPlayer::QueueBuffer() {
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    if (!m_hStream || m_dwReadPos >= ImageEnd()) return;
    PMidiHdr* h = &m_lpHeaders[m_nNextBuffer];
    // Refilling a buffer still in the queue would overwrite events not yet played. The read
    // position stays put, so a later call sends the same stretch.
    if (PMidi_HeaderFlags(h) & PMHDR_INQUEUE) return;
    uint32_t n = FillBuffer(m_dwReadPos, h);
    int r = PMidiStream_Prepare(m_hStream, h);
    if (r) Report("Prepare", r);
    r = PMidiStream_Out(m_hStream, h);
    if (r) Report("Out", r);
    m_dwReadPos += n;
    m_nNextBuffer = (m_nNextBuffer + 1) % m_nBufferCount;
}

// Converts events until the buffer is full or the image ends. A record takes 12 bytes, plus the
// data of a long message, so 24000 bytes hold up to 2000 short ones. The result counts up to
// committed, not pos, which may have run ahead over skipped events.
uint32_t MidiPlayer::FillBuffer(uint32_t dwPos, PMidiHdr* lpHdr) {
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    uint8_t* out = (uint8_t*)lpHdr->lpData;
    const uint32_t room = lpHdr->dwBufferLength;
    memset(out, 0, room);
    const uint8_t* img = m_lpImage;
    const uint32_t end = ImageEnd();
    uint32_t used = 0;          // bytes written
    uint32_t pos = dwPos;       // image position of the next event
    uint32_t committed = dwPos; // image position after the last event written
    uint32_t carry = 0;         // delta of skipped events, added to the next one written
    int64_t lastEvent = -1;
    bool ended = false;
    while (pos < end) {
        uint32_t delta = 0;
        int vl = ReadVarLen(img + pos, end - pos, &delta);
        // A delta that cannot be read, or has no status byte after it, ends the music: committing
        // to the end keeps QueueBuffer from trying the same bytes again.
        if (vl == 0 || pos + (uint32_t)vl >= end) {
            committed = end;
            break;
        }
        uint32_t q = pos + (uint32_t)vl;
        // The image must give each event its own status byte; running status is not handled here.
        uint8_t status = img[q++];
        uint32_t len = SmfEventLength(status, img + q, img + end);
        if (len == 0) {   // a cut-off event: nothing after it can be read
            committed = end;
            break;
        }
        uint32_t next = q + len;
        // The sum stops at the maximum, since wrapping would turn a very long wait into a short
        // one.
        uint32_t total = delta > UINT32_MAX - carry ? UINT32_MAX : carry + delta;
        if (status == 0xF0 || status == 0xF7) {
            uint32_t count = 0;
            int cl = ReadVarLen(img + q, len, &count);
            // Status byte plus data, padded to a multiple of four for the next record. With count
            // 5, bytes is 6, padded is 8 and the record takes 20 bytes; the event code keeps the
            // unpadded 6.
            uint32_t bytes = 1 + count;
            uint32_t padded = (bytes + 3) & ~3u;
            // This message would not fit even an empty buffer, and the break below would then stop
            // at it again in each new buffer. It is dropped and its time carried on.
            if (12 + padded > room) {
                TraceLogF("Midi %s Long %u バイトのメッセージを飛ばします", m_szFileName, bytes);
                carry = total;
                pos = next;
                continue;
            }
            if (used + 12 + padded > room) break;
            PutEvent(out + used, total, PMEVT_LONGMSG | bytes);
            out[used + 12] = status;
            memcpy(out + used + 13, img + q + cl, count);
            lastEvent = used;
            used += 12 + padded;
        } else if (status == 0xFF) {
            uint8_t type = img[q];
            uint32_t count = 0;
            int cl = ReadVarLen(img + q + 1, len - 1, &count);
            // The end of the track gets a record with its own notice, from which OnPositionNotice
            // learns that the music has played out.
            if (type == 0x2F && count == 0) {
                if (used + 12 > room) break;
                PutEvent(out + used, total, kEndEvent | PMEVT_F_CALLBACK);
                lastEvent = used;
                used += 12;
                committed = next;
                carry = 0;
                ended = true;
                break;
            }
            // Tempo is three big-endian bytes, microseconds per quarter note: 07 A1 20 packs as
            // 0x07A120, or 500000. Other meta events leave just their delta in carry.
            if (type == 0x51 && count >= 3) {
                if (used + 12 > room) break;
                const uint8_t* t = img + q + 1 + cl;
                PutEvent(out + used, total, PMEVT_TEMPO | (uint32_t)t[0] << 16 | (uint32_t)t[1] << 8 | t[2]);
                lastEvent = used;
                used += 12;
            } else {
                carry = total;
                pos = next;
                continue;
            }
        } else {
            if (used + 12 > room) break;
            // Packed low byte first: 90 3C 64 becomes 0x643C90. Status C0 to DF has a single data
            // byte, so no second one is read.
            uint32_t word = status | (uint32_t)img[q] << 8;
            if (status < 0xC0 || status > 0xDF) word |= (uint32_t)img[q + 1] << 16;
            PutEvent(out + used, total, PMEVT_SHORTMSG | word);
            lastEvent = used;
            used += 12;
        }
        carry = 0;
        pos = next;
        committed = next;
    }
    // Skipped events with nothing written after them are read again by the next buffer, so
    // their time is not lost; at the end of the image nothing follows them.
    if (pos >= end) committed = end;
    // Which record is last is known only after the loop. Its notice brings in the next buffer; an
    // end event already carries the flag.
    if (lastEvent >= 0 && !ended) {
        PMidiEvent ev;
        memcpy(&ev, out + lastEvent, sizeof ev);
        ev.dwEvent |= PMEVT_F_CALLBACK;
        memcpy(out + lastEvent, &ev, sizeof ev);
    }
    lpHdr->dwBytesRecorded = used;
    lpHdr->dwFlags = 0;
    lpHdr->dwOffset = 0;
    return committed - dwPos;
}

// While playing, only the loop flag changes. After a pause the queued buffers are still in place;
// from a stop, one buffer is waiting and the second is added here.
void MidiPlayer::Play(bool bLoop) {
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    if (!m_hStream) return;
    m_bLoop = bLoop;
    if (m_nState == MIDISTATE_PLAYING) return;
    int r = PMidiStream_Restart(m_hStream);
    if (r) Report("Restart", r);
    int prev = m_nState;
    m_nState = MIDISTATE_PLAYING;
    if (prev == MIDISTATE_STOPPED && m_dwReadPos < ImageEnd()) QueueBuffer();
}

// Nonzero pauses a playing stream and keeps its place. Zero stops, rewinds and queues the opening
// stretch at once, so the next Play has data ready.
void MidiPlayer::Stop(int nPause) {
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    if (!m_hStream) return;
    if (nPause == 0) {
        int r = PMidiStream_Stop(m_hStream);
        if (r) Report("Stop", r);
        m_nState = MIDISTATE_STOPPED;
        m_dwReadPos = SMF_IMAGE_EVENTS;
        QueueBuffer();
    } else if (m_nState == MIDISTATE_PLAYING) {
        int r = PMidiStream_Pause(m_hStream);
        if (r) Report("Pause", r);
        m_nState = MIDISTATE_PAUSED;
    }
}

void MidiPlayer::OnPositionNotice(PMidiHdr* lpHdr) {
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    if (!m_hStream || !lpHdr) return;
    uint32_t at = __atomic_load_n(&lpHdr->dwOffset, __ATOMIC_ACQUIRE);
    // The offset is where the event behind the notice lies in the buffer; without room for a whole
    // record there, the notice is dropped.
    if (at + sizeof(PMidiEvent) > lpHdr->dwBufferLength) return;
    PMidiEvent ev;
    memcpy(&ev, lpHdr->lpData + at, sizeof ev);
    // The mask removes the top byte with its type and flag bits, leaving the message bytes FF 2F
    // 00.
    if ((ev.dwEvent & 0xFFFFFF) == kEndEvent) {
        // The end rewinds; only a player that is still playing starts over. A notice that
        // arrives after a pause or a stop never starts the music again by itself.
        const bool playing = m_nState == MIDISTATE_PLAYING;
        // Stop sets the stopped state, from which Play restarts the stream and queues the second
        // buffer.
        Stop(0);
        if (playing && m_bLoop) Play(true);
    } else if (m_dwReadPos < ImageEnd()) {
        QueueBuffer();
    }
}

void MidiPlayerThread(MidiPlayer* lpPlayer) {
    PMsg msg;
    while (PMsgQueue_Get(lpPlayer->m_lpQueue, &msg)) {
        if (msg.message == PMM_MOM_POSITIONCB) lpPlayer->OnPositionNotice((PMidiHdr*)msg.lParam);
    }
}

// The vector holds plain owning pointers, so the players are deleted before it is refilled with
// nulls.
void MidiPlayerList::Resize(int nChannels) {
    Clear();
    m_Players.assign(nChannels > 0 ? (size_t)nChannels : 0, nullptr);
}

void MidiPlayerList::Clear() {
    for (MidiPlayer*& p : m_Players) {
        delete p;
        p = nullptr;
    }
    m_Players.clear();
}

// Null means either a number outside the list or a channel with no player.
MidiPlayer* MidiPlayerList::At(int nChannel) {
    if (nChannel < 0 || nChannel >= (int)m_Players.size()) return nullptr;
    return m_Players[nChannel];
}

void MidiPlayerList::StopAll(int nPause) {
    for (MidiPlayer* p : m_Players)
        if (p) p->Stop(nPause);
}

// The old players go before the name is checked, so a refused file leaves silence. Afterwards the
// list holds at most one player.
bool MidiPlayerList::PlayFile(int nChannel, const char* szFileName, bool bLoop) {
    StopAll(1);
    for (MidiPlayer*& p : m_Players) {
        delete p;
        p = nullptr;
    }
    char ext[260] = {};
    // The length is tested first because this call passes no buffer size for ext.
    if (strlen(szFileName) >= sizeof ext || !GetExtension(ext, szFileName) || strcmp(ext, "mid") != 0) return false;
    if (m_Players.empty()) return false;
    if (nChannel < 0 || nChannel >= (int)m_Players.size()) {
        TraceLog("||||||||||||||||||||||| 配列外参照 |||||||||||||||||||||||");
        nChannel = 0;
    }
    MidiPlayer* p = new (std::nothrow) MidiPlayer(szFileName);
    if (!p) return false;
    m_Players[nChannel] = p;
    // A player without an image stays in its channel, silent, until the next PlayFile or Clear
    // deletes it.
    if (!p->Image()) return false;
    p->Play(bLoop);
    return true;
}
