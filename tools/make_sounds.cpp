// Writes the 31 sound effects under the names of the program's wave table:
// make_sounds <game folder>
#include "platform/p_file.h"
#include "sound/wave_table.h"
#include "tools/synth.h"

#include <cstdio>
#include <string>

namespace {

// Synthesises each effect as tones and noise bursts placed at times in seconds within one Sound,
// then levels the result. The main loop walks the effect numbers from 0 to SE_MAX - 1, which index
// both this switch and the wave table, so sound and file name stay paired by number. A failed
// effect is reported and the loop goes on, leaving the failure in the exit code.
Sound MakeEffect(int se) {
    Sound s;
    switch (se) {
    case SE_CURSOR: s.Tone(0, 0.04, 1320, 1320, W_SQUARE, 0.5, 0.002, 0.02); break;
    case SE_DECIDE:
        s.Tone(0, 0.06, 880, 880, W_SQUARE, 0.5, 0.002, 0.02);
        s.Tone(0.06, 0.12, 1320, 1320, W_SQUARE, 0.5, 0.002, 0.08);
        break;
    case SE_CANCEL:
        s.Tone(0, 0.07, 660, 660, W_SQUARE, 0.5, 0.002, 0.02);
        s.Tone(0.07, 0.12, 440, 440, W_SQUARE, 0.5, 0.002, 0.08);
        break;
    case SE_ERROR:
        s.Tone(0, 0.09, 140, 140, W_SAW, 0.8, 0.002, 0.02);
        s.Tone(0.12, 0.14, 140, 130, W_SAW, 0.8, 0.002, 0.06);
        break;
    case SE_CLEAR: {
        const int notes[] = {72, 76, 79, 84, 79, 84, 88};
        const double at[] = {0, 0.12, 0.24, 0.36, 0.6, 0.72, 0.84};
        for (int i = 0; i < 7; i++) {
            // The first six notes last 0.13 s against steps of 0.12 s, so neighbours overlap
            // slightly. The fourth ends at 0.49 s and the fifth starts at 0.6 s, which leaves a
            // short rest, and the last rings until 0.84 + 0.7 = 1.54 s.
            double d = i == 6 ? 0.7 : 0.13;
            s.Tone(at[i], d, NoteHz(notes[i]), NoteHz(notes[i]), W_SQUARE, 0.3, 0.003, 0.05);
            s.Tone(at[i], d, NoteHz(notes[i] - 12), NoteHz(notes[i] - 12), W_TRIANGLE, 0.4, 0.003, 0.05);
        }
        break;
    }
    case SE_COUNT:
        s.Tone(0, 0.03, 2000, 2000, W_SQUARE, 0.4, 0.001, 0.01);
        s.Tone(0.03, 0.05, 1000, 1000, W_SINE, 0.5, 0.001, 0.04);
        break;
    case SE_SWORD: s.Noise(0, 0.16, 0.9, 0.05, 0.6, 0.02, 0.08, 6); break;
    case SE_JUMP: s.Tone(0, 0.16, 300, 900, W_SQUARE, 0.5, 0.004, 0.05); break;
    case SE_SCREAM: s.Tone(0, 0.5, 900, 280, W_SAW, 0.7, 0.02, 0.15, 0.8, 12); break;
    case SE_DAMAGE:
        s.Noise(0, 0.12, 0.6, 0.5, 0.2, 0.001, 0.05, 9);
        s.Tone(0, 0.2, 400, 120, W_SQUARE, 0.5, 0.002, 0.08);
        break;
    case SE_DEATH: {
        const int notes[] = {76, 72, 67, 64, 60, 55};
        // Each note is given a second frequency one semitone below its first, and lasts 0.02 s
        // longer than the 0.1 s step. The sixth ends at 0.62 s, just after the low closing tone
        // has begun at 0.6 s.
        for (int i = 0; i < 6; i++) s.Tone(0.1 * i, 0.12, NoteHz(notes[i]), NoteHz(notes[i] - 1), W_SQUARE, 0.45, 0.003, 0.04);
        s.Tone(0.6, 0.4, NoteHz(48), NoteHz(36), W_TRIANGLE, 0.6, 0.01, 0.3);
        break;
    }
    case SE_SHOT: s.Tone(0, 0.1, 1400, 380, W_SQUARE, 0.5, 0.001, 0.04); break;
    case SE_FIRE:
        s.Noise(0, 0.32, 0.9, 0.15, 0.05, 0.01, 0.15, 12);
        s.Tone(0, 0.3, 120, 70, W_SAW, 0.3, 0.01, 0.15);
        break;
    case SE_LIGHT:
        // Three voices start 0.03 s apart, and each has a second frequency twice its first: 1200
        // to 2400, 1600 to 3200 and 2000 to 4000 Hz.
        for (int k = 0; k < 3; k++) s.Tone(0.03 * k, 0.3, 1200 + 400 * k, 2400 + 800 * k, W_SINE, 0.35, 0.01, 0.15, 0.3, 18);
        break;
    case SE_WIND: s.Noise(0, 0.45, 0.9, 0.02, 0.12, 0.15, 0.2, 14); break;
    case SE_THUNDER:
        s.Noise(0, 0.08, 1.0, 0.9, 0.6, 0.001, 0.03, 15);
        s.Noise(0.05, 0.9, 1.0, 0.06, 0.015, 0.02, 0.6, 16);
        break;
    case SE_DARK:
        s.Tone(0, 0.5, 160, 80, W_SAW, 0.4, 0.02, 0.2);
        // This saw lies 6 Hz above the first one at the start and 2 Hz at the end, so the pair
        // beats, more slowly as it falls.
        s.Tone(0, 0.5, 166, 82, W_SAW, 0.4, 0.02, 0.2);
        s.Tone(0, 0.5, 240, 120, W_TRIANGLE, 0.3, 0.02, 0.2);
        break;
    case SE_INVISIBLE: s.Tone(0, 0.32, 400, 1600, W_SINE, 0.6, 0.01, 0.12, 1.0, 20); break;
    case SE_WARCRY: s.Tone(0, 0.32, 380, 600, W_SQUARE, 0.55, 0.01, 0.1, 0.7, 9); break;
    case SE_UP:
    case SE_UP2:
    case SE_DOWN:
    case SE_DOWN2: {
        bool up = se == SE_UP || se == SE_UP2, second = se == SE_UP2 || se == SE_DOWN2;
        const int major[] = {0, 4, 7, 12, 16};
        int base = second ? 72 : 64, n = second ? 5 : 4;
        double step = second ? 0.07 : 0.06;
        for (int i = 0; i < n; i++) {
            // Falling effects read the same chord backwards. SE_DOWN has n = 4, so i = 0 gives k =
            // 3 and the notes are 76, 71, 68, 64; SE_UP2 climbs 72, 76, 79, 84, 88.
            int k = up ? i : n - 1 - i;
            s.Tone(step * i, step + 0.05, NoteHz(base + major[k]), NoteHz(base + major[k]), W_SQUARE, 0.4, 0.002, 0.04);
        }
        break;
    }
    case SE_RECOVER: {
        const int notes[] = {72, 76, 79, 84};
        for (int i = 0; i < 4; i++) s.Tone(0.08 * i, 0.35, NoteHz(notes[i]), NoteHz(notes[i]), W_SINE, 0.4, 0.01, 0.25);
        break;
    }
    case SE_GEM:
        s.Tone(0, 0.3, 1568, 1568, W_SINE, 0.5, 0.001, 0.25);
        s.Tone(0.05, 0.3, 2093, 2093, W_SINE, 0.4, 0.001, 0.25);
        break;
    case SE_GEM2:
        s.Tone(0, 0.2, 2093, 2093, W_SINE, 0.5, 0.001, 0.15);
        s.Tone(0.1, 0.3, 2637, 2637, W_SINE, 0.5, 0.001, 0.25);
        s.Tone(0.1, 0.3, 3136, 3136, W_TRIANGLE, 0.2, 0.001, 0.25);
        break;
    case SE_SWITCH:
        s.Noise(0, 0.02, 0.6, 0.9, 0.9, 0.001, 0.01, 26);
        s.Tone(0.02, 0.12, 700, 700, W_PULSE, 0.4, 0.002, 0.06);
        break;
    case SE_MESSAGE:
        s.Tone(0, 0.12, 988, 988, W_TRIANGLE, 0.6, 0.003, 0.06);
        s.Tone(0.1, 0.18, 1319, 1319, W_TRIANGLE, 0.6, 0.003, 0.12);
        break;
    case SE_EQUIP:
    case SE_EQUIP2:
        // The upper three frequencies are not whole multiples of 523 Hz, so the mix rings like
        // struck metal instead of blending into one pitch.
        for (double f : {523.0, 1307.0, 2137.0, 3011.0}) s.Tone(0, 0.3, f, f, W_SINE, 0.3, 0.001, 0.28);
        s.Noise(0, 0.03, 0.5, 0.8, 0.8, 0.001, 0.02, 28);
        if (se == SE_EQUIP2) s.Tone(0.15, 0.25, 600, 1200, W_SQUARE, 0.3, 0.005, 0.1);
        break;
    // An effect number without a case of its own also ends up here and gets this sound, so a new
    // table entry needs a case added above.
    default:   // SE_SCROLL
        s.Tone(0, 0.07, 500, 800, W_TRIANGLE, 0.5, 0.003, 0.03);
        break;
    }
    // This runs once the layers are all in place: the volumes above set the balance between them,
    // and this call sets the level of the whole.
    s.Normalize(0.8);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_sounds <game folder>\n");
        return 2;
    }
    int failed = 0;
    for (int se = 0; se < SE_MAX; se++) {
        // The program's own name, converted as the program converts it when it opens the file.
        char native[1024];
        // A negative result means the name could not be converted; the effect is then neither
        // synthesised nor written.
        if (PFile_NativePath(g_WaveTable[se].szFileName, native, sizeof native) < 0 ||
            !WriteWave(std::string(argv[1]) + "/" + native, MakeEffect(se))) {
            std::fprintf(stderr, "make_sounds: cannot write effect %d\n", se);
            failed = 1;
        }
    }
    return failed;
}
