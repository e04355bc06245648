#include "sound/midi_player.h"
#include "platform/p_audio.h"
#include "platform/p_test.h"
#include "shell/trace.h"
#include "tests/harness/harness.h"
#include "tests/sound/sound_util.h"
#include <gtest/gtest.h>
#include <cstring>

using namespace soundtest;

namespace {

struct Logged {
    uint64_t frame;
    uint32_t msg;
};
std::mutex g_logLock;
std::vector<Logged> g_log;

void LogFn(void*, uint64_t frame, uint32_t msg) {
    std::lock_guard<std::mutex> g(g_logLock);
    g_log.push_back({frame, msg});
}

std::vector<Logged> TakeLog() {
    std::lock_guard<std::mutex> g(g_logLock);
    return g_log;
}

// Renders the offline mix in device-sized steps; after each step the player's thread has
// answered every notice the step gave it.
void RenderFrames(MidiPlayer& player, int frames) {
    std::vector<int16_t> buf(1024 * 2);
    for (int done = 0; done < frames; done += 1024) {
        PAudio_Render(buf.data(), 1024);
        ASSERT_TRUE(PMsgQueue_TestWaitIdle(player.m_lpQueue, 10000)) << "the player's thread does not answer";
    }
}

std::vector<PMidiEvent> Events(const PMidiHdr& h) {
    std::vector<PMidiEvent> out;
    for (uint32_t at = 0; at + 12 <= h.dwBytesRecorded;) {
        PMidiEvent ev;
        memcpy(&ev, h.lpData + at, 12);
        out.push_back(ev);
        at += 12;
        if (ev.dwEvent & PMEVT_LONGMSG) at += ((ev.dwEvent & 0xFFFFFF) + 3) & ~3u;
    }
    return out;
}

// A player without a stream (no sound device) over the given track, for packing tests.
struct Packed {
    MidiPlayer player;
    PMidiHdr hdr{};
    std::vector<char> data;
    explicit Packed(const std::string& file) : player((harness::WriteFile("p.mid", file), "p.mid")), data(MIDI_BUFFER_SIZE) {
        hdr.lpData = data.data();
        hdr.dwBufferLength = MIDI_BUFFER_SIZE;
    }
    uint32_t Fill(uint32_t pos) { return player.FillBuffer(pos, &hdr); }
};

std::string Notes(int n, int delta) {
    std::string s;
    for (int i = 0; i < n; ++i) s += VarLen(delta) + Bytes({0x90, 0x3C, 0x40});
    return s;
}

const std::string kEnd = Bytes({0x00, 0xFF, 0x2F, 0x00});

}  // namespace

TEST(MidiStream, SequencesNotesBySampleTimeAcrossATempoChangeAndLoops) {
    harness::EnterGameDir(false);
    PAudio_TestSetOffline(1);
    PMidi_TestSetLog(LogFn, nullptr);
    // 96 ticks per quarter: at 500,000 us a tick is 229.6875 frames, at 250,000 half that.
    harness::WriteFile("t.mid", Smf(0, 96, {Bytes({0x00, 0x90, 0x3C, 0x40, 0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,
                                                   0x00, 0x90, 0x3E, 0x40, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F,
                                                   0x00})}));
    MidiPlayer player("t.mid");
    ASSERT_NE(player.m_hStream, nullptr) << "no SoundFont or output";
    player.Play(true);
    RenderFrames(player, 44100 * 2);
    std::vector<Logged> log = TakeLog();
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0].frame, 0u);
    EXPECT_EQ(log[0].msg, 0x403C90u);
    EXPECT_EQ(log[1].frame, 22050u);
    EXPECT_EQ(log[1].msg, 0x403E90u);
    EXPECT_EQ(log[2].frame, 33075u);
    EXPECT_EQ(log[2].msg, 0x003C80u);
    // The end event reached the player's thread, which started the song over; the end
    // event's FF itself never reached the synth.
    EXPECT_GT(log[3].frame, 33075u);
    EXPECT_EQ(log[3].msg, 0x403C90u);
    for (const Logged& l : log) EXPECT_NE(l.msg & 0xFF, 0xFFu);
    // Pause keeps the place: nothing new is given while paused.
    player.Stop(1);
    size_t before = TakeLog().size();
    RenderFrames(player, 44100);
    EXPECT_EQ(TakeLog().size(), before);
    EXPECT_EQ(player.State(), MIDISTATE_PAUSED);
    player.Play(true);
    RenderFrames(player, 44100);
    EXPECT_GT(TakeLog().size(), before);
    PMidi_TestSetLog(nullptr, nullptr);
}

TEST(MidiStream, OpenFailsCleanlyWithoutSoundFontOrOutput) {
    harness::EnterGameDir(false);
    PAudio_TestSetOffline(1);
    PMidi_TestSetSoundFontDir(".");
    PMidiStream* s = nullptr;
    EXPECT_EQ(PMidiStream_Open(&s, nullptr), PMIDI_ERR_NOSOUNDFONT);
    EXPECT_EQ(s, nullptr);
    PMidi_TestSetSoundFontDir(nullptr);
    PAudio_TestSetNoDevice(1);
    EXPECT_EQ(PMidiStream_Open(&s, nullptr), PMIDI_ERR_NODEVICE);
    EXPECT_EQ(PAudio_IsDeviceOpen(), 0);
    // A player on such a stream writes one line and plays nothing.
    ASSERT_EQ(CreateReport("Report.txt"), 1);
    harness::WriteFile("t.mid", Smf(0, 96, {Bytes({0x00, 0x90, 0x3C, 0x40}) + kEnd}));
    MidiPlayer player("t.mid");
    player.Play(true);
    player.Stop(1);
    EXPECT_EQ(player.State(), MIDISTATE_STOPPED);
    EXPECT_EQ(harness::ReadFile("Report.txt"), "Midi t.mid Open No sound output is available.\n");
}

TEST(MidiStream, BuffersQueuePrepareAndReturn) {
    PAudio_TestSetOffline(1);
    PMsgQueue* q = PMsgQueue_Create();
    PMidiStream* s = nullptr;
    ASSERT_EQ(PMidiStream_Open(&s, q), PMIDI_OK);
    EXPECT_EQ(PMidiStream_Open(nullptr, q), PMIDI_ERR_INVALPARAM);
    std::vector<char> data(24);
    PMidiHdr h{data.data(), 24, 24, 0, 0, 0};
    PMidiEvent ev[2] = {{0, 0, 0x403C90}, {96, 0, 0x003C80 | PMEVT_F_CALLBACK}};
    memcpy(data.data(), ev, sizeof ev);
    EXPECT_EQ(PMidiStream_Out(s, &h), PMIDI_ERR_UNPREPARED);
    EXPECT_EQ(PMidiStream_Prepare(s, &h), PMIDI_OK);
    EXPECT_EQ(PMidiStream_Prepare(s, &h), PMIDI_OK);
    EXPECT_EQ(PMidiStream_Out(s, &h), PMIDI_OK);
    EXPECT_EQ(PMidiStream_Out(s, &h), PMIDI_ERR_STILLPLAYING);
    EXPECT_EQ(PMidiStream_Unprepare(s, &h), PMIDI_ERR_STILLPLAYING);
    // Stop returns the buffer; then it can be unprepared twice.
    EXPECT_EQ(PMidiStream_Stop(s), PMIDI_OK);
    EXPECT_EQ(PMidi_HeaderFlags(&h) & PMHDR_INQUEUE, 0u);
    EXPECT_EQ(PMidiStream_Unprepare(s, &h), PMIDI_OK);
    EXPECT_EQ(PMidiStream_Unprepare(s, &h), PMIDI_OK);
    // Played through: the notice of the last event finds the buffer already returned.
    PMidiStream_Prepare(s, &h);
    PMidiStream_Out(s, &h);
    PMidiStream_Restart(s);
    std::vector<int16_t> buf(30000 * 2);
    PAudio_Render(buf.data(), 4096);
    PAudio_Render(buf.data(), 30000);
    PMsg m{};
    ASSERT_EQ(PMsgQueue_Get(q, &m), 1);
    EXPECT_EQ(m.message, PMM_MOM_POSITIONCB);
    EXPECT_EQ((PMidiHdr*)m.lParam, &h);
    EXPECT_EQ(h.dwOffset, 12u);
    EXPECT_EQ(PMidi_HeaderFlags(&h) & (PMHDR_INQUEUE | PMHDR_DONE), PMHDR_DONE);
    EXPECT_EQ(PMidiStream_Close(s), PMIDI_OK);
    EXPECT_EQ(PAudio_IsDeviceOpen(), 0);
    PMsgQueue_Destroy(q);
}

TEST(MidiPlayer, PacksEventsIntoStreamBuffers) {
    harness::EnterGameDir(false);
    PAudio_TestSetNoDevice(1);
    {
        // Sysex of 5 data bytes: 12 + 8 bytes; a lyric's delta moves to the note after it.
        Packed p(Smf(0, 96, {Bytes({0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x60, 0xFF, 0x05, 0x01, 'a', 0x00,
                                    0xC0, 0x05}) +
                             kEnd}));
        uint32_t used = p.Fill(SMF_IMAGE_EVENTS);
        EXPECT_EQ(used, p.player.ImageEnd() - SMF_IMAGE_EVENTS);
        ASSERT_EQ(p.hdr.dwBytesRecorded, 20u + 12 + 12);
        EXPECT_EQ(std::string(p.data.data() + 12, 8), Bytes({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0, 0}));
        std::vector<PMidiEvent> ev = Events(p.hdr);
        ASSERT_EQ(ev.size(), 3u);
        EXPECT_EQ(ev[0].dwEvent, PMEVT_LONGMSG | 6);
        EXPECT_EQ(ev[1].dwDeltaTime, 96u);
        EXPECT_EQ(ev[1].dwEvent, 0x05C0u);
        EXPECT_EQ(ev[2].dwEvent, 0x2FFFu | PMEVT_F_CALLBACK);
    }
    {
        // 2000 notes fill a buffer; a lyric after them is read again with the next buffer
        // so its delta still reaches the note that follows; the last event asks for a notice.
        Packed p(Smf(0, 96, {Notes(2000, 1) + Bytes({0x0A, 0xFF, 0x05, 0x00, 0x05, 0x90, 0x3E, 0x40}) + kEnd}));
        uint32_t first = p.Fill(SMF_IMAGE_EVENTS);
        std::vector<PMidiEvent> ev = Events(p.hdr);
        ASSERT_EQ(ev.size(), 2000u);
        EXPECT_EQ(ev[1998].dwEvent & PMEVT_F_CALLBACK, 0u);
        EXPECT_EQ(ev[1999].dwEvent, 0x403C90u | PMEVT_F_CALLBACK);
        EXPECT_EQ(first, 2000u * 4);
        p.Fill(SMF_IMAGE_EVENTS + first);
        ev = Events(p.hdr);
        ASSERT_EQ(ev.size(), 2u);
        EXPECT_EQ(ev[0].dwDeltaTime, 15u);
        EXPECT_EQ(ev[0].dwEvent, 0x403E90u);
    }
    {
        // A long event that no buffer can hold is skipped; its time is kept.
        std::string huge = Bytes({0x07, 0xF0}) + VarLen(30000) + std::string(29999, '\x01') + Bytes({0xF7});
        Packed p(Smf(0, 96, {huge + Bytes({0x03, 0x90, 0x3E, 0x40}) + kEnd}));
        p.Fill(SMF_IMAGE_EVENTS);
        std::vector<PMidiEvent> ev = Events(p.hdr);
        ASSERT_EQ(ev.size(), 2u);
        EXPECT_EQ(ev[0].dwDeltaTime, 10u);
        EXPECT_EQ(ev[0].dwEvent, 0x403E90u | 0);
    }
}

TEST(MidiPlayer, QueuesTwoBuffersRewindsOnStopAndResumesAfterPause) {
    harness::EnterGameDir(false);
    PAudio_TestSetOffline(1);
    harness::WriteFile("long.mid", Smf(0, 96, {Notes(3000, 1) + kEnd}));
    {
        MidiPlayer player("long.mid");
        ASSERT_NE(player.m_hStream, nullptr);
        // Open queues the first buffer; Play the second.
        EXPECT_EQ(player.ReadPosition(), SMF_IMAGE_EVENTS + 2000u * 4);
        EXPECT_TRUE(PMidi_HeaderFlags(&player.m_lpHeaders[0]) & PMHDR_INQUEUE);
        player.Play(true);
        EXPECT_EQ(player.ReadPosition(), player.ImageEnd());
        EXPECT_TRUE(PMidi_HeaderFlags(&player.m_lpHeaders[1]) & PMHDR_INQUEUE);
        player.Stop(1);
        EXPECT_EQ(player.State(), MIDISTATE_PAUSED);
        player.Play(true);   // resumes: nothing refilled
        EXPECT_EQ(player.State(), MIDISTATE_PLAYING);
        EXPECT_EQ(player.ReadPosition(), player.ImageEnd());
        player.Stop(0);
        EXPECT_EQ(player.State(), MIDISTATE_STOPPED);
        EXPECT_EQ(player.ReadPosition(), SMF_IMAGE_EVENTS + 2000u * 4);
    }

    // The synth serves one stream at a time, so the player above is gone first. A song
    // shorter than one buffer is sent whole by the first buffer; Play sends nothing more.
    harness::WriteFile("short.mid", Smf(0, 96, {Notes(3, 1) + kEnd}));
    MidiPlayerList list;
    list.Resize(1);
    ASSERT_TRUE(list.PlayFile(0, "short.mid", false));
    MidiPlayer* p = list.At(0);
    EXPECT_EQ(p->ReadPosition(), p->ImageEnd());
    int queued = 0;
    for (int i = 0; i < 2; ++i) queued += (PMidi_HeaderFlags(&p->m_lpHeaders[i]) & PMHDR_INQUEUE) ? 1 : 0;
    EXPECT_EQ(queued, 1);
}

// The end of the song reaches the player's thread after the UI has paused or stopped it: the
// player rewinds and stays where the UI left it; only a playing, looping player starts over.
TEST(MidiPlayer, ALateEndNoticeNeverRestartsAPausedOrStoppedPlayer) {
    harness::EnterGameDir(false);
    PAudio_TestSetOffline(1);
    harness::WriteFile("short.mid", Smf(0, 96, {Notes(3, 1) + kEnd}));
    struct Case { int before; bool loop; int after; } cases[] = {
        {MIDISTATE_PLAYING, true, MIDISTATE_PLAYING}, {MIDISTATE_PLAYING, false, MIDISTATE_STOPPED},
        {MIDISTATE_PAUSED, true, MIDISTATE_STOPPED}, {MIDISTATE_STOPPED, true, MIDISTATE_STOPPED},
    };
    for (const Case& c : cases) {
        MidiPlayer player("short.mid");
        ASSERT_NE(player.m_hStream, nullptr);
        player.Play(c.loop);
        if (c.before == MIDISTATE_PAUSED) player.Stop(1);
        if (c.before == MIDISTATE_STOPPED) player.Stop(0);
        // The first buffer holds the whole song: its last event is the end.
        PMidiHdr* h = &player.m_lpHeaders[0];
        __atomic_store_n(&h->dwOffset, h->dwBytesRecorded - (uint32_t)sizeof(PMidiEvent), __ATOMIC_RELEASE);
        player.OnPositionNotice(h);
        EXPECT_EQ(player.State(), c.after) << c.before << " " << c.loop;
        EXPECT_EQ(player.ReadPosition(), player.ImageEnd()) << "rewound, the short song queued again";
    }
}

TEST(MidiPlayer, PlayerListRefusesOtherExtensionsAfterDeletingThePlayer) {
    harness::EnterGameDir(false);
    PAudio_TestSetOffline(1);
    harness::WriteFile("a.mid", Smf(0, 96, {Notes(3, 1) + kEnd}));
    harness::WriteFile("b.MID", Smf(0, 96, {Notes(3, 1) + kEnd}));
    harness::WriteFile("bad.mid", "not midi");
    MidiPlayerList list;
    list.Resize(2);
    struct { const char* file; int channel; bool ok; bool player; } cases[] = {
        {"a.mid", 0, true, true}, {"b.MID", 0, false, false}, {"bad.mid", 1, false, true},
        {"a.mid", 5, true, true}, {"a", 0, false, false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(list.PlayFile(c.channel, c.file, true), c.ok) << c.file;
        int players = 0;
        for (MidiPlayer* p : list.m_Players) players += p ? 1 : 0;
        EXPECT_EQ(players, c.player ? 1 : 0) << c.file;
    }
    // An index outside the list falls back to slot 0.
    list.PlayFile(7, "a.mid", true);
    EXPECT_NE(list.At(0), nullptr);
    list.StopAll(0);
    EXPECT_EQ(list.At(0)->State(), MIDISTATE_STOPPED);
}
