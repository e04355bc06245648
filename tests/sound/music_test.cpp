#include "sound/music.h"
#include "platform/p_audio.h"
#include "platform/p_module.h"
#include "shell/app.h"
#include "tests/harness/harness.h"
#include "tests/sound/sound_util.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>

using namespace soundtest;

namespace {

const std::string kTestModules = std::string(GAME_DIR_PATH) + "/../test_modules";

const std::string kTune = Smf(0, 96, {Bytes({0x00, 0xC0, 0x00, 0x00, 0x90, 0x3C, 0x7F, 0x60, 0x80, 0x3C, 0x00,
                                             0x00, 0xFF, 0x2F, 0x00})});

// Music slots of this test, started like the game with the modules of folder.
struct Music {
    MidiSlot midi[3] = {{"midi\\Title.mid", 100}, {"midi\\Edit.mid", 100}, {"midi\\Stage.mid", 100}};
    OggSlot ogg[3] = {{"midi\\Title.ogg", 0}, {"midi\\Edit.ogg", 0}, {"midi\\Stage.ogg", 0}};
    MusicManager m;
    explicit Music(const std::string& folder, int device = 1) {
        PModule_TestSetFolder(folder.c_str());
        m.Init(1, ogg, midi, 3, device);
    }
    ~Music() { m.Shutdown(); }
};

void Enter() {
    harness::EnterGameDir(false);
    PAudio_TestSetOffline(1);
    harness::WriteFile("midi/a.mid", kTune);
    harness::WriteFile("midi/b.wav", kTune);
}

// The loudest sample of the next frames of the mix.
int Peak(int frames) {
    std::vector<int16_t> buf(1024 * 2);
    int peak = 0;
    for (int done = 0; done < frames; done += 1024) {
        PAudio_Render(buf.data(), 1024);
        for (int16_t v : buf) peak = std::max(peak, std::abs((int)v));
        usleep(200);
    }
    return peak;
}

int Ggs4State() {
    GGS4PlayerStatus st{};
    g_lpfnGGS4GetPlayerStatus(&st, (int)sizeof st);
    return st.nState;
}

}  // namespace

TEST(MusicManager, RegisterSortsNamesByExtension) {
    Enter();
    Music mu(".");
    struct Case {
        int slot;
        const char* name;
        bool ok;
        int kind;
        const char* midi;
        const char* ogg;
        int midiVol, oggVol;
    } cases[] = {
        {0, "midi\\x.MID", true, MUSICKIND_MIDI, "midi\\x.mid", "midi\\Title.ogg", 70, 0},
        {1, "midi\\x.OGG", true, MUSICKIND_OGG, "midi\\Edit.mid", "midi\\x.OGG", 100, 70},
        {2, "midi\\x.wav", false, MUSICKIND_UNKNOWN, "midi\\x.wav", "midi\\x.wav", 70, 70},
        {2, "midi\\none", false, MUSICKIND_UNKNOWN, "", "", 0, 0},
        {2, "", false, MUSICKIND_UNKNOWN, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mu.m.Register(c.slot, c.name, 70), c.ok) << c.name;
        EXPECT_EQ(mu.m.m_SlotKinds[c.slot], c.kind) << c.name;
        EXPECT_STREQ(mu.midi[c.slot].szFileName, c.midi) << c.name;
        EXPECT_STREQ(mu.ogg[c.slot].szFileName, c.ogg) << c.name;
        EXPECT_EQ(mu.midi[c.slot].nVolume, c.midiVol) << c.name;
        EXPECT_EQ(mu.ogg[c.slot].nVolume, c.oggVol) << c.name;
    }
    // The window procedure hands a slot its own name.
    EXPECT_TRUE(mu.m.Register(0, mu.midi[0].szFileName, 100));
    EXPECT_STREQ(mu.midi[0].szFileName, "midi\\x.mid");
}

TEST(MusicManager, OwnPlayerServesMidiWhenTheLibraryIsMissing) {
    Enter();
    Music mu(".");   // no modules there
    EXPECT_EQ(mu.m.m_bGgs4, 0);
    EXPECT_EQ(mu.m.m_Vox.m_lpCreateVox, nullptr);
    ASSERT_EQ(mu.m.m_MidiList.Size(), 1);

    mu.m.Register(0, "midi\\a.mid", 100);
    ASSERT_TRUE(mu.m.Play(0, 0, true, 0, true));
    MidiPlayer* first = mu.m.m_MidiList.At(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->State(), MIDISTATE_PLAYING);
    EXPECT_EQ(mu.m.m_ChannelBackEnds[0], MUSICKIND_MIDI);
    EXPECT_GT(Peak(44100), 100);
    // The same slot without force changes nothing; with force it starts over.
    EXPECT_TRUE(mu.m.Play(0, 0, true, 0, false));
    EXPECT_EQ(mu.m.m_MidiList.At(0), first);

    // wav: tried as Ogg (no library), then refused by the MIDI player: all stopped.
    mu.m.Register(2, "midi\\b.wav", 100);
    EXPECT_FALSE(mu.m.Play(0, 2, true, 0, true));
    EXPECT_EQ(mu.m.m_nCurrentSlot, -1);
    EXPECT_EQ(mu.m.m_ChannelBackEnds[0], MUSICKIND_UNKNOWN);
    EXPECT_EQ(mu.m.m_MidiList.At(0), nullptr);

    // A name without a dot empties the slot; playing it fails.
    mu.m.Register(0, "midi\\a.mid", 100);
    ASSERT_TRUE(mu.m.Play(0, 0, true, 0, true));
    mu.m.Register(1, "nothing", 100);
    EXPECT_FALSE(mu.m.Play(0, 1, true, 0, true));
    EXPECT_EQ(mu.m.m_MidiList.At(0), nullptr);

    mu.m.Register(0, "midi\\a.mid", 100);
    mu.m.Play(0, 0, true, 0, true);
    mu.m.StopAll();
    EXPECT_EQ(mu.m.m_MidiList.At(0)->State(), MIDISTATE_STOPPED);
    EXPECT_EQ(mu.m.m_nCurrentSlot, 0);
}

TEST(MusicManager, OutsideLibrariesPlayMidiAndOgg) {
    if (!std::filesystem::exists(kTestModules + "/tone.ogg")) GTEST_SKIP() << "modules not built";
    Enter();
    std::filesystem::copy_file(kTestModules + "/tone.ogg", "midi/t.ogg");
    std::filesystem::copy_file(kTestModules + "/tone.ogg", "midi/t.dat");
    Music mu(GAME_DIR_PATH);
    ASSERT_EQ(mu.m.m_bGgs4, 1);
    ASSERT_NE(mu.m.m_Vox.m_lpCreateVox, nullptr);
    EXPECT_EQ(mu.m.m_MidiList.Size(), 0);

    mu.m.Register(0, "midi\\a.mid", 100);
    ASSERT_TRUE(mu.m.Play(0, 0, true, 0, true));
    EXPECT_EQ(Ggs4State(), GGS4_STATE_PLAYING);
    EXPECT_GT(Peak(22050), 100);

    // Ogg at half volume: the MIDI library stops.
    mu.m.Register(1, "midi\\t.ogg", 50);
    ASSERT_TRUE(mu.m.Play(0, 1, true, 0, true));
    EXPECT_EQ(mu.m.m_ChannelBackEnds[0], MUSICKIND_OGG);
    EXPECT_EQ(Ggs4State(), GGS4_STATE_STOPPED);
    int half = Peak(8192);
    EXPECT_GT(half, 1000);
    EXPECT_LT(half, 16384 * 0.5 * 1.3);
    // Looping: still sounding well past the tone's half second.
    Peak(44100);
    EXPECT_GT(Peak(4096), 1000);

    // Another extension is tried as Ogg first; a stop in between pauses the MIDI library.
    mu.m.Register(0, "midi\\a.mid", 100);
    ASSERT_TRUE(mu.m.Play(0, 0, true, 0, true));
    mu.m.Register(2, "midi\\t.dat", 100);
    ASSERT_TRUE(mu.m.Play(0, 2, false, 1, true));
    EXPECT_EQ(mu.m.m_ChannelBackEnds[0], MUSICKIND_OGG);
    EXPECT_EQ(Ggs4State(), GGS4_STATE_PAUSED);
    // Without loop the tone ends by itself.
    Peak(44100);
    EXPECT_LT(Peak(4096), 50);

    // A wav is refused by both back ends.
    mu.m.Register(2, "midi\\b.wav", 100);
    EXPECT_FALSE(mu.m.Play(0, 2, true, 0, true));
    EXPECT_EQ(mu.m.m_nCurrentSlot, -1);
    EXPECT_LT(Peak(4096), 50);
}

TEST(MusicManager, ChainedOggWhoseLinksDifferInFormatPlaysEveryLink) {
    if (!std::filesystem::exists(kTestModules + "/chained.ogg")) GTEST_SKIP() << "modules not built";
    Enter();
    std::filesystem::copy_file(kTestModules + "/chained.ogg", "midi/c.ogg");
    Music mu(GAME_DIR_PATH);
    mu.m.Register(2, "midi\\c.ogg", 100);
    ASSERT_TRUE(mu.m.Play(0, 2, false, 0, true));
    // A stereo tenth of a second, then half a second of mono at half the rate: the second
    // link still sounds after the first has ended, then the file ends by itself.
    Peak(4410 + 4096);
    EXPECT_GT(Peak(8192), 1000);
    Peak(22050);
    EXPECT_LT(Peak(4096), 50);
}

TEST(MusicManager, OggWhosePagesBreakTheStreamRulesIsRefusedAndLeavesEverythingStopped) {
    if (!std::filesystem::exists(kTestModules + "/tone.ogg")) GTEST_SKIP() << "modules not built";
    Enter();
    // Whole pages of two links shuffled and repeated: the decoding library would run past its
    // buffers on them.
    std::filesystem::copy_file(std::string(TEST_SOURCE_DIR) + "/fuzz/corpus/vox_fuzz/pages_out_of_order.ogg",
                               "midi/bad.ogg");
    Music mu(GAME_DIR_PATH);
    mu.m.Register(0, "midi\\a.mid", 100);
    ASSERT_TRUE(mu.m.Play(0, 0, true, 0, true));
    mu.m.Register(2, "midi\\bad.ogg", 100);
    EXPECT_FALSE(mu.m.Play(0, 2, true, 0, true));
    EXPECT_EQ(mu.m.m_nCurrentSlot, -1);
    EXPECT_EQ(Ggs4State(), GGS4_STATE_STOPPED);
    Peak(8192);
    EXPECT_LT(Peak(4096), 50);
}

TEST(MusicManager, OggLibraryWithoutEntryPointShowsTheBoxThenFallsBackToMidi) {
    if (!std::filesystem::exists(kTestModules + "/nocreate/libVox.so")) GTEST_SKIP() << "modules not built";
    Enter();
    Music mu(kTestModules + "/nocreate");
    bool shown = false;
    for (const std::string& b : harness::Boxes()) shown = shown || b.find("oggの初期化に失敗！") != std::string::npos;
    EXPECT_TRUE(shown);
    EXPECT_EQ(mu.m.m_Vox.m_lpCreateVox, nullptr);
    harness::WriteFile("midi/c.ogg", "OggS");
    mu.m.Register(0, "midi\\c.ogg", 100);
    EXPECT_FALSE(mu.m.Play(0, 0, true, 0, true));
    // A name of another kind still reaches the MIDI player, which takes only "mid".
    mu.m.Register(0, "midi\\a.mid", 100);
    EXPECT_TRUE(mu.m.Play(0, 0, true, 0, true));
}

TEST(MusicManager, NothingBeforeInitOrAfterShutdown) {
    Enter();
    MusicManager m;
    EXPECT_TRUE(m.Register(0, "midi\\a.mid", 100));
    EXPECT_TRUE(m.Play(0, 0, true, 0, true));
    m.StopAll();
    m.Shutdown();
    {
        Music mu(".");
        mu.m.Shutdown();
        EXPECT_TRUE(mu.m.Play(0, 0, true, 0, true));
        EXPECT_EQ(mu.m.m_MidiList.Size(), 0);
    }
    EXPECT_EQ(PAudio_IsDeviceOpen(), 0);
}
