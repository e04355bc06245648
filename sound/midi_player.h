// The program's own MIDI player: a format-0 image fed to the MIDI stream in two alternating
// buffers of packed events, refilled by a thread of the player's own as they play out.
#pragma once
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>
#include "platform/p_midi.h"
#include "sound/smf.h"

enum { MIDISTATE_STOPPED = 0, MIDISTATE_PLAYING = 1, MIDISTATE_PAUSED = 2 };
constexpr int MIDI_BUFFER_COUNT = 2;
constexpr uint32_t MIDI_BUFFER_SIZE = 24000;
// Thread message that only tells that the thread's queue exists.
constexpr uint32_t MIDI_MSG_HELLO = 0x8000;

class MidiPlayer : public SmfData {
public:
    explicit MidiPlayer(const char* szFileName);
    ~MidiPlayer() override;

    void Open();
    void Play(bool bLoop);
    void Stop(int nPause);
    void QueueBuffer();
    // Packs image events from dwPos into the header's buffer; returns the image bytes taken.
    uint32_t FillBuffer(uint32_t dwPos, PMidiHdr* lpHdr);
    // One notice of the stream, as the player's thread handles it.
    void OnPositionNotice(PMidiHdr* lpHdr);
    // The platform's text for an error code (512 bytes).
    static void ErrorText(int nCode, char* szText);

    int State();
    uint32_t ReadPosition();
    uint32_t ImageEnd() const;

    int m_nNextBuffer;
    PMidiStream* m_hStream;
    PMidiHdr* m_lpHeaders;
    int m_nBufferCount;
    uint32_t m_dwBufferSize;
    uint32_t m_dwReadPos;
    int m_nState;
    std::thread* m_lpThread;
    PMsgQueue* m_lpQueue;
    bool m_bLoop;
    std::recursive_mutex m_Lock;

private:
    void Report(const char* szWhat, int nCode);
};

void MidiPlayerThread(MidiPlayer* lpPlayer);

class MidiPlayerList {
public:
    MidiPlayerList() = default;
    ~MidiPlayerList() { Clear(); }
    MidiPlayerList(const MidiPlayerList&) = delete;
    MidiPlayerList& operator=(const MidiPlayerList&) = delete;

    void Resize(int nChannels);
    void StopAll(int nPause);
    bool PlayFile(int nChannel, const char* szFileName, bool bLoop);
    // Deletes every player and empties the list.
    void Clear();
    MidiPlayer* At(int nChannel);
    int Size() const { return (int)m_Players.size(); }

    std::vector<MidiPlayer*> m_Players;
};
