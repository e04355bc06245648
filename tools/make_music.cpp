// Composes the game's music note by note: standard MIDI files of format 1 (a tempo track and
// one track per part, General MIDI programs), each ending exactly on a bar line so that the
// loop restarts cleanly; and one tune rendered as PCM for the Ogg encoder.
// make_music <game folder> <wave file for the Ogg tune>
#include "tools/synth.h"
#include "tools/canvas.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kDivision = 480;   // ticks per quarter note

struct Event {
    uint32_t tick;
    int order;                   // note-offs before note-ons at the same tick
    std::vector<uint8_t> bytes;
};

struct Track {
    std::vector<Event> ev;
    void Add(uint32_t tick, std::vector<uint8_t> b, int order = 1) { ev.push_back({tick, order, std::move(b)}); }
    void Note(uint32_t tick, uint32_t len, int ch, int note, int vel) {
        if (note < 0 || note > 127) return;
        Add(tick, {(uint8_t)(0x90 | ch), (uint8_t)note, (uint8_t)vel}, 1);
        Add(tick + len, {(uint8_t)(0x80 | ch), (uint8_t)note, 0}, 0);
    }
};

void PutVarLen(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t tmp[4];
    int n = 0;
    do { tmp[n++] = v & 0x7F; v >>= 7; } while (v && n < 4);
    for (int i = n - 1; i >= 0; i--) out.push_back(tmp[i] | (i ? 0x80 : 0));
}

std::vector<uint8_t> TrackChunk(Track t, uint32_t end) {
    std::stable_sort(t.ev.begin(), t.ev.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<uint8_t> data;
    uint32_t last = 0;
    for (const Event& e : t.ev) {
        uint32_t tick = std::min(e.tick, end);
        PutVarLen(data, tick - last);
        last = tick;
        data.insert(data.end(), e.bytes.begin(), e.bytes.end());
    }
    PutVarLen(data, end - last);
    data.insert(data.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
    uint32_t n = (uint32_t)data.size();
    chunk.insert(chunk.end(), {(uint8_t)(n >> 24), (uint8_t)(n >> 16), (uint8_t)(n >> 8), (uint8_t)n});
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
}

struct Tune {
    const char* szFile;
    int nTempo;                  // beats per minute
    int nKey;                    // MIDI note of the tonic (octave 4)
    bool bMinor;
    std::vector<int> chords;     // scale degree of each bar's chord (0-based)
    std::vector<std::pair<int, int>> motif;   // (scale step from the chord root, length in eighths), 2 bars
    int leadProgram, padProgram, bassProgram;
    int drumStyle;               // 0 none, 1 march, 2 rock, 3 soft
};

int ScaleNote(const Tune& t, int degree) {
    static const int major[7] = {0, 2, 4, 5, 7, 9, 11}, minor[7] = {0, 2, 3, 5, 7, 8, 10};
    const int* sc = t.bMinor ? minor : major;
    int oct = degree >= 0 ? degree / 7 : (degree - 6) / 7;
    int d = degree - oct * 7;
    return t.nKey + 12 * oct + sc[d];
}

std::vector<uint8_t> Compose(const Tune& t) {
    const uint32_t bar = 4 * kDivision, eighth = kDivision / 2;
    uint32_t bars = (uint32_t)t.chords.size(), end = bars * bar;
    Track meta, lead, pad, bass, drums;
    uint32_t us = 60000000u / (uint32_t)t.nTempo;
    meta.Add(0, {0xFF, 0x51, 0x03, (uint8_t)(us >> 16), (uint8_t)(us >> 8), (uint8_t)us});
    meta.Add(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});
    lead.Add(0, {0xC0, (uint8_t)t.leadProgram});
    lead.Add(0, {0xB0, 7, 100});
    pad.Add(0, {0xC1, (uint8_t)t.padProgram});
    pad.Add(0, {0xB1, 7, 70});
    bass.Add(0, {0xC2, (uint8_t)t.bassProgram});
    bass.Add(0, {0xB2, 7, 96});
    drums.Add(0, {0xB9, 7, 80});
    for (uint32_t b = 0; b < bars; b++) {
        int root = t.chords[b];
        uint32_t at = b * bar;
        // pad: the triad held for the bar
        for (int k = 0; k < 3; k++) pad.Note(at, bar - 20, 1, ScaleNote(t, root + 2 * k), 56);
        // bass: root and fifth in eighths
        for (int e = 0; e < 8; e++) {
            int deg = (e % 4 == 3) ? root + 4 : root;
            bass.Note(at + e * eighth, eighth - 30, 2, ScaleNote(t, deg) - 24, e % 2 ? 70 : 90);
        }
        // drums
        for (int e = 0; e < 8 && t.drumStyle; e++) {
            uint32_t d = at + e * eighth;
            if (t.drumStyle == 3) { if (e % 2 == 0) drums.Note(d, 60, 9, 42, 50); if (e == 0) drums.Note(d, 60, 9, 36, 70); continue; }
            drums.Note(d, 60, 9, 42, e % 2 ? 55 : 75);
            if (e == 0 || (t.drumStyle == 2 && e == 5)) drums.Note(d, 60, 9, 36, 100);
            if (e == 2 || e == 6) drums.Note(d, 60, 9, t.drumStyle == 1 ? 40 : 38, 90);
        }
        // lead: the two-bar motif on the bar's chord; the last bar of each group of four rests
        // on the chord's root so phrases close.
        if (b % 4 == 3) {
            lead.Note(at, bar / 2 - 40, 0, ScaleNote(t, root + 7), 96);
            lead.Note(at + bar / 2, bar / 2 - 40, 0, ScaleNote(t, root + 9), 80);
            continue;
        }
        uint32_t pos = 0, start = (b % 2) * bar;
        for (const auto& [step, len] : t.motif) {
            uint32_t l = (uint32_t)len * eighth;
            if (pos >= start && pos < start + bar) {
                int vel = 90 + (pos % bar == 0 ? 16 : 0);
                lead.Note(at + pos - start, l - 30, 0, ScaleNote(t, root + 7 + step), vel);
            }
            pos += l;
        }
    }
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 5, (uint8_t)(kDivision >> 8), (uint8_t)kDivision};
    for (Track* tr : {&meta, &lead, &pad, &bass, &drums}) {
        std::vector<uint8_t> c = TrackChunk(*tr, end);
        file.insert(file.end(), c.begin(), c.end());
    }
    return file;
}

const Tune kTunes[] = {
    // title: bright and stately
    {"midi/Title.mid", 112, 60, false, {0, 4, 5, 3, 0, 4, 3, 4, 5, 3, 0, 4, 3, 4, 0, 0},
     {{0, 2}, {2, 1}, {4, 1}, {7, 3}, {4, 1}, {5, 2}, {4, 2}, {2, 2}, {1, 2}}, 56, 48, 33, 1},
    // editor: calm and light
    {"midi/Edit.mid", 96, 65, false, {0, 5, 3, 4, 0, 5, 1, 4},
     {{0, 1}, {2, 1}, {4, 2}, {2, 1}, {4, 1}, {5, 2}, {4, 4}, {2, 4}}, 11, 89, 32, 3},
    // the default stage music: a cheerful run
    {"midi/Stage.mid", 140, 67, false, {0, 3, 4, 0, 5, 3, 1, 4, 0, 3, 4, 5, 3, 4, 0, 4},
     {{0, 1}, {0, 1}, {2, 1}, {4, 1}, {5, 2}, {4, 2}, {2, 1}, {1, 1}, {0, 2}, {2, 2}, {-1, 2}}, 80, 48, 38, 2},
    // forest: a lilting minor walk
    {"midi/Forest.mid", 120, 64, true, {0, 5, 2, 6, 0, 3, 4, 0},
     {{0, 2}, {2, 1}, {3, 1}, {4, 2}, {2, 2}, {3, 1}, {2, 1}, {0, 2}, {-1, 2}, {0, 2}}, 73, 49, 32, 3},
    // cave: slow and echoing
    {"midi/Cave.mid", 88, 57, true, {0, 0, 5, 4, 3, 3, 4, 4},
     {{0, 3}, {4, 1}, {3, 2}, {2, 2}, {0, 4}, {-2, 4}}, 12, 89, 33, 3},
    // castle: a driving march
    {"midi/Castle.mid", 132, 62, true, {0, 6, 5, 4, 0, 6, 5, 4, 3, 4, 0, 0},
     {{0, 1}, {0, 1}, {0, 1}, {2, 1}, {4, 2}, {3, 1}, {2, 1}, {1, 2}, {2, 2}, {4, 4}}, 61, 48, 34, 1},
    // the single stages: tense and fast
    {"midi/Hell.mid", 150, 53, true, {0, 1, 0, 6, 5, 4, 5, 4},
     {{0, 1}, {1, 1}, {0, 1}, {-1, 1}, {0, 2}, {4, 2}, {3, 1}, {4, 1}, {5, 2}, {4, 2}}, 30, 50, 38, 2},
};

// The Ogg tune: an airy arpeggio over a soft pad, rendered directly.
Sound RenderSkyTune() {
    Sound s(22050);
    const int chords[8][3] = {{60, 64, 67}, {57, 60, 64}, {65, 69, 72}, {67, 71, 74},
                              {60, 64, 67}, {57, 60, 64}, {62, 65, 69}, {67, 71, 74}};
    const double beat = 60.0 / 100.0;
    for (int b = 0; b < 8; b++) {
        double at = b * 4 * beat;
        for (int k = 0; k < 3; k++) s.Tone(at, 4 * beat, NoteHz(chords[b][k] - 12), NoteHz(chords[b][k] - 12), W_TRIANGLE, 0.12, 0.3, 0.3);
        s.Tone(at, 4 * beat, NoteHz(chords[b][0] - 24), NoteHz(chords[b][0] - 24), W_SINE, 0.3, 0.05, 0.2);
        for (int e = 0; e < 8; e++) {
            int n = chords[b][e % 3] + (e >= 4 ? 12 : 0);
            s.Tone(at + e * beat / 2, beat / 2, NoteHz(n), NoteHz(n), W_SINE, 0.18, 0.005, 0.2);
        }
    }
    s.Reserve(32 * beat);
    s.s.resize((size_t)(32 * beat * s.nRate));   // exactly eight bars, so the loop is seamless
    s.Normalize(0.7);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_music <game folder> <wave file for the Ogg tune>\n");
        return 2;
    }
    int failed = 0;
    for (const Tune& t : kTunes) {
        std::string path = std::string(argv[1]) + "/" + t.szFile;
        MakeParentDirs(path);
        std::vector<uint8_t> bytes = Compose(t);
        FILE* fp = std::fopen(path.c_str(), "wb");
        if (!fp || std::fwrite(bytes.data(), 1, bytes.size(), fp) != bytes.size()) failed = 1;
        if (fp && std::fclose(fp) != 0) failed = 1;
        if (failed) std::fprintf(stderr, "make_music: cannot write %s\n", path.c_str());
    }
    if (!WriteWave(argv[2], RenderSkyTune())) {
        std::fprintf(stderr, "make_music: cannot write %s\n", argv[2]);
        failed = 1;
    }
    return failed;
}
