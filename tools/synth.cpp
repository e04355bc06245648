/*
 * Builds sounds by adding tones and filtered noise into one growing mono float buffer, then turns
 * that buffer into a 16-bit wave file. Tone and Noise mix on top of what is already there, so
 * overlapping calls layer and their order hardly matters. Normalize rescales the whole mix, so it
 * belongs after the last layer and before WriteWave, which clips samples beyond -1..1.
 */
#include "tools/synth.h"
#include "tools/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// The lower of the two ramps wins, so a sound shorter than attack plus release never reaches full
// level. With dur 0.1 and release 0.05, t = 0.075 gives 0.5.
double Envelope(double t, double dur, double attack, double release) {
    double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
    double r = release > 0 ? std::min(1.0, (dur - t) / release) : 1.0;
    return std::max(0.0, std::min(a, r));
}
}  // namespace

// Only grows, filling with silence, so earlier layers survive.
void Sound::Reserve(double seconds) {
    size_t n = (size_t)(seconds * nRate);
    if (s.size() < n) s.resize(n, 0.0f);
}

void Sound::Tone(double start, double dur, double f0, double f1, Wave w, double vol, double attack, double release,
                 double vibDepth, double vibRate) {
    // The two spare samples absorb rounding in the index arithmetic below.
    Reserve(start + dur + 2.0 / nRate);
    size_t i0 = (size_t)(start * nRate), n = (size_t)(dur * nRate);
    double phase = 0.0;
    for (size_t i = 0; i < n; i++) {
        double t = (double)i / nRate;
        // Equal times give equal pitch ratios: 220 to 880 Hz passes 440 halfway. Both frequencies
        // must be above zero.
        double f = f0 * std::pow(f1 / f0, t / dur);
        if (vibDepth > 0) f *= std::pow(2.0, vibDepth * std::sin(2 * M_PI * vibRate * t) / 12.0);
        // Summing cycles per sample keeps the wave continuous while the pitch moves.
        phase += f / nRate;
        phase -= std::floor(phase);
        double v;
        switch (w) {
        case W_SINE: v = std::sin(2 * M_PI * phase); break;
        case W_SQUARE: v = phase < 0.5 ? 0.6 : -0.6; break;
        case W_PULSE: v = phase < 0.25 ? 0.6 : -0.6; break;
        case W_TRIANGLE: v = 4 * std::fabs(phase - 0.5) - 1; break;
        default: v = (2 * phase - 1) * 0.7; break;
        }
        s[i0 + i] += (float)(v * vol * Envelope(t, dur, attack, release));
    }
}

void Sound::Noise(double start, double dur, double vol, double cutoff0, double cutoff1, double attack, double release,
                  uint32_t seed) {
    Reserve(start + dur + 2.0 / nRate);
    size_t i0 = (size_t)(start * nRate), n = (size_t)(dur * nRate);
    double y = 0.0;
    for (size_t i = 0; i < n; i++) {
        double t = (double)i / nRate;
        double k = cutoff0 + (cutoff1 - cutoff0) * (t / dur);
        double x = (Hash((uint32_t)i, seed) & 0xFFFF) / 32767.5 - 1.0;
        y += k * (x - y);
        // The last factor partly offsets the loudness lost to filtering: k = 0.2 gives 1.8.
        s[i0 + i] += (float)(y * vol * Envelope(t, dur, attack, release) * (1.0 + (1.0 - k)));
    }
}

void Sound::Normalize(double peak) {
    float m = 0.0f;
    for (float v : s) m = std::max(m, std::fabs(v));
    // Empty or silent buffers would divide by zero.
    if (m <= 0.0f) return;
    float k = (float)(peak / m);
    for (float& v : s) v *= k;
}

double NoteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

bool WriteWave(const std::string& path, const Sound& snd) {
    MakeParentDirs(path);
    std::vector<uint8_t> out(44 + snd.s.size() * 2);
    auto put16 = [&](size_t at, uint32_t v) { out[at] = v & 255; out[at + 1] = (v >> 8) & 255; };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
    uint32_t data = (uint32_t)(snd.s.size() * 2);
    std::copy_n("RIFF", 4, out.begin());
    // The RIFF size leaves out its own first 8 bytes.
    put32(4, 36 + data);
    std::copy_n("WAVEfmt ", 8, out.begin() + 8);
    put32(16, 16);
    put16(20, 1);                          // PCM
    put16(22, 1);                          // mono
    put32(24, (uint32_t)snd.nRate);
    put32(28, (uint32_t)snd.nRate * 2);
    put16(32, 2);
    put16(34, 16);
    std::copy_n("data", 4, out.begin() + 36);
    put32(40, data);
    for (size_t i = 0; i < snd.s.size(); i++) {
        int v = (int)std::lround(std::clamp(snd.s[i], -1.0f, 1.0f) * 32767.0f);
        put16(44 + 2 * i, (uint32_t)(uint16_t)(int16_t)v);
    }
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), fp) == out.size();
    // Closing comes first so the file is closed even after a short write.
    return std::fclose(fp) == 0 && ok;
}
