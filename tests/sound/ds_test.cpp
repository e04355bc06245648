/*
 * Checks the sample mixer and the sound effect layer built on it. The mixer tests pull frames
 * through Render, so exact sample values can be compared without waiting on real playback. The
 * effect tests write waves into a game folder, load them into groups of buffers, then read back
 * play counts, volumes and ring positions. The output device and g_BufferGroups are shared by the
 * whole process, so the order is: choose the offline or no-device mode, open, load, play, then
 * release.
 */
#include "sound/ds.h"
#include "shell/input.h"
#include "tests/harness/harness.h"
#include "tests/sound/sound_util.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <filesystem>

using namespace soundtest;

namespace {

std::vector<int16_t> Render(int frames) {
    // Output is interleaved stereo: frame i is out[2 * i] on the left and out[2 * i + 1] on the
    // right.
    std::vector<int16_t> out((size_t)frames * 2);
    EXPECT_EQ(PAudio_Render(out.data(), frames), 1);
    return out;
}

PWaveFormat Mono16(uint32_t rate = 44100) {
    PWaveFormat f{};
    f.wFormatTag = 1;
    f.nChannels = 1;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 2;
    f.nAvgBytesPerSec = rate * 2;
    return f;
}

// Returns a buffer that the caller must release, or null when creation is refused. The copy uses
// the length the lock reported. The checks are EXPECT because ASSERT can only be used in a
// function returning void.
PSoundBuffer* MakeBuffer(PSoundDevice* dev, const PWaveFormat& f, const std::string& pcm) {
    PSoundBuffer* b = PAudio_CreateBuffer(dev, PSB_STATIC | PSB_CTRLVOLUME, &f, (uint32_t)pcm.size());
    if (!b) return nullptr;
    void* p = nullptr;
    uint32_t n = 0;
    EXPECT_EQ(PSound_Lock(b, 0, (uint32_t)pcm.size(), &p, &n), 1);
    memcpy(p, pcm.data(), n);
    EXPECT_EQ(PSound_Unlock(b), 1);
    return b;
}

// A fresh folder with the given waves, sound on through the offline mixer.
void SoundOn() {
    harness::EnterGameDir(false);
    // Set before DS_Init, which opens the output.
    PAudio_TestSetOffline(1);
    ASSERT_TRUE(DS_Init(nullptr, 22050, 8, 1));
}

// A ramp in steps of 10, so a rendered value tells its position: Tone(64, 1000) holds 1000 at
// frame 0 and 1100 at frame 10.
std::string Tone(int frames, int16_t first) {
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i) s.push_back((int16_t)(first + i * 10));
    return Pcm16(s);
}

}  // namespace

TEST(Mixer, RendersSamplesWithVolumeAndSharedDuplicates) {
    PAudio_TestSetOffline(1);
    PSoundDevice* dev = PAudio_OpenDevice();
    ASSERT_NE(dev, nullptr);
    PSoundBuffer* a = MakeBuffer(dev, Mono16(), Pcm16({1000, 2000, 3000, -4000}));
    ASSERT_NE(a, nullptr);

    // Mono plays on both sides, then silence after the end; the buffer stops by itself.
    ASSERT_EQ(PSound_Play(a, 0), 1);
    std::vector<int16_t> out = Render(6);
    std::vector<int16_t> want = {1000, 1000, 2000, 2000, 3000, 3000, -4000, -4000, 0, 0, 0, 0};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(out[i], want[i], 1) << i;
    EXPECT_EQ(PSound_IsPlaying(a), 0);

    // -6.02 dB halves the amplitude; -10000 is silence; out of range is refused.
    ASSERT_EQ(PSound_SetVolume(a, -602), 1);
    PSound_SetPosition(a, 0);
    PSound_Play(a, 0);
    out = Render(1);
    EXPECT_NEAR(out[0], 500, 2);
    EXPECT_EQ(PSound_SetVolume(a, -10001), 0);
    EXPECT_EQ(PSound_SetVolume(a, 1), 0);

    // A duplicate shares the data but keeps its own volume and position; two voices add up.
    PSoundBuffer* d = nullptr;
    ASSERT_EQ(PSound_Duplicate(a, &d), 1);
    // The duplicate was made while the original stood at -602. Raising the original afterwards
    // shows that the duplicate took that volume over and keeps it separately.
    PSound_SetVolume(a, 0);
    // Starts at 1, a volume the mixer refuses, so a call that wrote nothing could not pass the
    // check.
    int32_t vol = 1;
    PSound_GetVolume(d, &vol);
    EXPECT_EQ(vol, -602);
    PSound_SetVolume(d, 0);
    PSound_SetPosition(a, 0);
    // Positions count bytes, and one mono 16-bit frame is two bytes. The voices therefore overlap
    // as 1000 + 2000, then 2000 + 3000.
    PSound_SetPosition(d, 2);   // one frame in
    PSound_Play(a, 0);
    PSound_Play(d, 0);
    out = Render(2);
    EXPECT_NEAR(out[0], 1000 + 2000, 2);
    EXPECT_NEAR(out[2], 2000 + 3000, 2);

    // Releasing the original leaves the duplicate's sound intact.
    PSound_Release(a);
    PSound_SetPosition(d, 0);
    PSound_Play(d, PSB_PLAY_LOOPING);
    out = Render(5);
    // Index 8 is the left side of frame 4. The data has frames 0 to 3, so this is the first sample
    // again.
    EXPECT_NEAR(out[8], 1000, 1);   // looped back to the start
    PSound_Release(d);
    PAudio_CloseDevice(dev);
    EXPECT_EQ(PAudio_IsDeviceOpen(), 0);
}

TEST(Mixer, ConvertsOtherFormatsOnceAtLoad) {
    PAudio_TestSetOffline(1);
    PSoundDevice* dev = PAudio_OpenDevice();
    // 8-bit stereo at 22050 Hz: every source frame becomes two mixer frames.
    PWaveFormat f{};
    f.wFormatTag = 1;
    f.nChannels = 2;
    f.nSamplesPerSec = 22050;
    f.wBitsPerSample = 8;
    f.nBlockAlign = 2;
    // 8-bit PCM is unsigned around 128, so 192 becomes 64 * 256 = 16384 and 64 becomes -16384.
    // Each side stays constant, so the result is the same whether the added frames are repeated or
    // interpolated.
    PSoundBuffer* b = MakeBuffer(dev, f, Bytes({128 + 64, 128 - 64, 128 + 64, 128 - 64}));
    ASSERT_NE(b, nullptr);
    PSound_Play(b, 0);
    std::vector<int16_t> out = Render(4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(out[i * 2], 16384, 2) << i;
        EXPECT_NEAR(out[i * 2 + 1], -16384, 2) << i;
    }
    // Formats the mixer cannot take are refused at creation.
    PWaveFormat bad = Mono16();
    bad.wBitsPerSample = 12;
    EXPECT_EQ(PAudio_CreateBuffer(dev, PSB_STATIC, &bad, 100), nullptr);
    bad = Mono16();
    bad.nChannels = 0;
    EXPECT_EQ(PAudio_CreateBuffer(dev, PSB_STATIC, &bad, 100), nullptr);
    // The format is the one accepted above; the zero size alone causes the refusal.
    EXPECT_EQ(PAudio_CreateBuffer(dev, PSB_STATIC, &f, 0), nullptr);
    PSound_Release(b);
    PAudio_CloseDevice(dev);
}

TEST(SoundEffects, NoDeviceMeansSilentSuccess) {
    harness::EnterGameDir(false);
    PAudio_TestSetNoDevice(1);
    EXPECT_FALSE(DS_Init(nullptr, 22050, 8, 1));
    EXPECT_FALSE(g_bSoundDevice);
    EXPECT_TRUE(DSCreateBufferGroup(g_BufferGroups, g_WaveTable));   // no files exist here
    for (const BufferGroup& g : g_BufferGroups) EXPECT_EQ(g.lpBuffers, nullptr);
    // Both forms of DSPlay must cope with a group whose lpBuffers is null.
    DSPlay(SE_DECIDE);
    DSPlay(&g_BufferGroups[SE_JUMP], 0);
    EXPECT_EQ(DSSetVolume(&g_BufferGroups[0], 0, -100, 0), 0);
    DSRelease();
}

TEST(SoundEffects, DummyDriverOpensOneSharedOutput) {
    harness::EnterGameDir(false);
    ASSERT_TRUE(DS_Init(nullptr, 22050, 8, 1));
    EXPECT_TRUE(g_bSoundDevice);
    EXPECT_EQ(PAudio_IsDeviceOpen(), 1);
    PSoundDevice* second = PAudio_OpenDevice();   // shares the output
    ASSERT_NE(second, nullptr);
    DSRelease();
    // DSRelease gives up only its own hold; the output closes when the last opener closes it.
    EXPECT_EQ(PAudio_IsDeviceOpen(), 1);
    PAudio_CloseDevice(second);
    EXPECT_EQ(PAudio_IsDeviceOpen(), 0);
}

TEST(SoundEffects, RefusedDeviceStepsLeaveSoundOff) {
    for (int op : {PAUDIO_FAIL_OPEN, PAUDIO_FAIL_PRIORITY, PAUDIO_FAIL_PRIMARY}) {
        PAudio_TestSetOffline(1);
        // Arms one failure for the coming DS_Init. Whichever step fails, the steps before it must
        // be undone, leaving g_lpDS null and the output closed.
        PAudio_TestFailNext(op);
        EXPECT_FALSE(DS_Init(nullptr, 22050, 8, 1)) << op;
        EXPECT_EQ(g_lpDS, nullptr) << op;
        EXPECT_EQ(PAudio_IsDeviceOpen(), 0) << op;
    }
}

TEST(SoundEffects, WaveFilesAreReadOrRefused) {
    harness::EnterGameDir(false);
    WaveSpec good;
    good.data = Tone(8, 100);
    good.junkChunk = true;
    // Each variant changes one field of the good wave, so a wrong result points to that field.
    WaveSpec eighteen = good;
    eighteen.fmtSize = 18;
    WaveSpec big = good;
    big.fmtSize = 40;
    WaveSpec tag = good;
    tag.tag = 3;
    WaveSpec shortData = good;
    shortData.claimExtra = 1;
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"good", MakeWave(good), true},
        {"fmt18", MakeWave(eighteen), true},
        {"fmt40", MakeWave(big), false},
        {"float", MakeWave(tag), false},
        {"claims more data than the file holds", MakeWave(shortData), false},
        {"no data chunk", MakeWave(good).substr(0, MakeWave(good).find("data")), false},
        {"not RIFF", "RIFX" + MakeWave(good).substr(4), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        harness::WriteFile("w.wav", c.bytes);
        WaveData w{};
        EXPECT_EQ(DSReadWaveFile("w.wav", &w), c.ok) << c.name;
        if (c.ok) {
            // Eight 16-bit mono samples make 16 bytes; the junk chunk must not be counted or
            // copied.
            EXPECT_EQ(w.dwSize, 16u);
            EXPECT_EQ(w.wfx.nSamplesPerSec, 44100u);
            EXPECT_EQ(memcmp(w.lpData, good.data.data(), 16), 0);
        }
        // Runs after refused files too, so it must accept whatever a failed read leaves in w.
        DSFreeWaveData(&w);
    }
    WaveData w{};
    EXPECT_FALSE(DSReadWaveFile("missing.wav", &w));
}

TEST(SoundEffects, GroupLoadStopsAtTheFirstBadWave) {
    SoundOn();
    WaveSpec good;
    good.data = Tone(8, 100);
    WaveSpec bad = good;
    bad.fmtSize = 40;
    WaveEntry table[SE_MAX];
    std::vector<std::string> names;
    // All names are added before the table takes their c_str() pointers. Growing the vector later
    // could move the strings and leave those pointers dangling.
    for (int i = 0; i < SE_MAX; ++i) names.push_back("w" + std::to_string(i) + ".wav");
    for (int i = 0; i < SE_MAX; ++i) {
        harness::WriteFile(names[i], MakeWave(i == 5 ? bad : good));
        table[i] = {names[i].c_str(), i == 2 ? 3 : 1, i == 3 ? -500 : 0};
    }
    EXPECT_FALSE(DSCreateBufferGroup(g_BufferGroups, table));
    EXPECT_NE(g_BufferGroups[4].lpBuffers, nullptr);
    EXPECT_EQ(g_BufferGroups[5].lpBuffers, nullptr);
    EXPECT_EQ(g_BufferGroups[6].lpBuffers, nullptr);
    EXPECT_EQ(g_BufferGroups[2].nCopies, 3);
    EXPECT_EQ(DSGetVolume(&g_BufferGroups[3], 0), -500);

    // A second call only loads what is missing.
    PSoundBuffer* first = g_BufferGroups[0].lpBuffers[0];
    harness::WriteFile(names[5], MakeWave(good));
    EXPECT_TRUE(DSCreateBufferGroup(g_BufferGroups, table));
    EXPECT_EQ(g_BufferGroups[0].lpBuffers[0], first);
    for (const BufferGroup& g : g_BufferGroups) EXPECT_NE(g.lpBuffers, nullptr);
    DSRelease();
    EXPECT_EQ(g_BufferGroups[0].lpBuffers, nullptr);
    EXPECT_EQ(PAudio_IsDeviceOpen(), 0);
}

TEST(SoundEffects, PlayRingRestartVolumeAndCursor) {
    SoundOn();
    WaveSpec w;
    w.data = Tone(64, 1000);
    harness::WriteFile("t.wav", MakeWave(w));
    BufferGroup three{}, one{};
    ASSERT_TRUE(DSCreateBufferGropeFromFile(&three, "t.wav", 3, 0));
    ASSERT_TRUE(DSCreateBufferGropeFromFile(&one, "t.wav", 1, 0));

    // The ring plays copies 0, 1, 2, 0, which gives counts of 2, 1 and 1 and leaves nPos at 1, the
    // next copy.
    for (int i = 0; i < 4; ++i) DSPlay(&three, 0);
    EXPECT_EQ(PAudio_TestPlayCount(three.lpBuffers[0]), 2);
    EXPECT_EQ(PAudio_TestPlayCount(three.lpBuffers[1]), 1);
    EXPECT_EQ(PAudio_TestPlayCount(three.lpBuffers[2]), 1);
    EXPECT_EQ(three.nPos, 1);
    // Silences this group, since its voices would add to the samples checked next.
    for (int i = 0; i < 3; ++i) PSound_Stop(three.lpBuffers[i]);

    // A sounding one-copy group starts again from its first sample.
    DSPlay(&one, 0);
    // Moves the voice on to frame 10, so without a restart the next sample would be 1100.
    Render(10);
    DSPlay(&one, 0);
    EXPECT_NEAR(Render(1)[0], 1000, 1);

    // A nonzero relative adds to the current volume, and the result is clamped to -10000..0: -200
    // + 500 gives 0, while -200 - 300 gives -500.
    struct { int start, volume, relative, want; } vols[] = {
        {0, -20000, 0, -10000}, {-200, 500, 1, 0}, {-200, -300, 1, -500}, {-200, -300, 0, -300}, {0, 100, 0, 0},
    };
    for (auto& v : vols) {
        DSSetVolume(&one, 0, v.start, 0);
        EXPECT_EQ(DSSetVolume(&one, 0, v.volume, v.relative), v.want);
        EXPECT_EQ(DSGetVolume(&one, 0), v.want);
    }

    // Cursor sound: one play per axis that has a direction set.
    g_BufferGroups[SE_CURSOR] = one;
    // Axis bit 1 covers directions 1 and 2, and axis bit 2 covers 4 and 8. Directions 1 | 4 with
    // axis 3 thus play twice, while direction 2 with axis 2 plays nothing.
    struct { uint16_t dir; int axis, plays; } cur[] = {
        {1 | 4, 3, 2}, {2, 1, 1}, {2, 2, 0}, {8, 2, 1}, {0, 3, 0},
    };
    for (auto& c : cur) {
        // Play counts keep growing over the cases, so only the difference is compared.
        int before = PAudio_TestPlayCount(one.lpBuffers[0]);
        PadState pad{};
        pad.m_wDir = c.dir;
        DSPlayCursorSound(&pad, c.axis, SE_CURSOR);
        EXPECT_EQ(PAudio_TestPlayCount(one.lpBuffers[0]) - before, c.plays) << c.dir << "/" << c.axis;
    }
    // Drops the shared pointers first; otherwise DSRelease would release buffers already freed
    // through one.
    g_BufferGroups[SE_CURSOR] = {};
    DSReleaseBufferGroup(&three);
    DSReleaseBufferGroup(&one);
    DSRelease();
}

TEST(SoundEffects, AllGameWavesLoadWithTheDummyDriver) {
    if (!std::filesystem::exists(std::string(GAME_DIR_PATH) + "/wave")) GTEST_SKIP() << "game waves not built";
    harness::EnterGameDir(true);
    ASSERT_TRUE(DS_Init(nullptr, 22050, 8, 1));
    EXPECT_TRUE(DSCreateBufferGroup(g_BufferGroups, g_WaveTable));
    for (int i = 0; i < SE_MAX; ++i) EXPECT_NE(g_BufferGroups[i].lpBuffers, nullptr) << g_WaveTable[i].szFileName;
    DSPlay(SE_DECIDE);
    // The first play of a freshly loaded group uses copy 0.
    EXPECT_EQ(PAudio_TestPlayCount(g_BufferGroups[SE_DECIDE].lpBuffers[0]), 1);
    DSRelease();
}
