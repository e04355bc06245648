// A small deterministic synthesizer for the sound effects and the Ogg tune: tones with pitch
// sweeps and envelopes, noise, and a 16-bit PCM wave file writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum Wave { W_SINE, W_SQUARE, W_TRIANGLE, W_SAW, W_PULSE };

struct Sound {
    int nRate = 22050;
    std::vector<float> s;

    explicit Sound(int rate = 22050) : nRate(rate) {}
    void Reserve(double seconds);
    // A tone from f0 to f1 Hz (exponential sweep), with attack and release in seconds and an
    // optional vibrato (depth in semitones, rate in Hz).
    void Tone(double start, double dur, double f0, double f1, Wave w, double vol, double attack = 0.005,
              double release = 0.05, double vibDepth = 0.0, double vibRate = 0.0);
    // Noise; cutoff0..cutoff1 is a one-pole low-pass swept over the duration (0..1).
    void Noise(double start, double dur, double vol, double cutoff0, double cutoff1, double attack = 0.002,
               double release = 0.05, uint32_t seed = 1);
    // Scales the peak to the given level.
    void Normalize(double peak = 0.85);
};

double NoteHz(int midiNote);
bool WriteWave(const std::string& path, const Sound& snd);
