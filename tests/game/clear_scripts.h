// Scripted clears of the built-in stages and the player that feeds them to the real program.
// A script is the pad of every play frame as runs of "<keys><frames>": R right, L left, J button 1
// (the jump), N nothing. While a pausing message is up the player presses and releases button 1
// on alternate frames and the script waits. The scripts were found with a beam search over the
// headless logic step; a stage whose characters move in its way needs its script found anew.
#pragma once
#include "tests/game/game_driver.h"
#include "shell/input.h"
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace gametest {

struct ClearScript {
    const char* stage;   // the file's base name under data
    const char* keys;
};

inline const ClearScript kClearScripts[] = {
    {"通常1-1", "R6 RJ12 R24 RJ18 R24 RJ12 R18 RJ12 R30 RJ12 R24 RJ12 R12 RJ6 R18 RJ6 R42 RJ12 R18 RJ12 R24 RJ12 R24 RJ18 R36 RJ12 R23"},
    {"通常1-2", "R6 RJ12 R30 RJ12 R24 RJ18 R24 RJ12 R12 RJ6 L6 N24 J6 LJ18 L6 RJ18 R42 N12 RJ12 R18 RJ12 R18 L6 RJ12 R18 RJ12 R24 RJ12 R30 RJ12 R18 RJ6 R30 RJ18 R24 RJ18 R6 RJ6"},
    {"通常1-3", "R6 RJ18 R30 RJ6 R36 RJ12 R42 RJ18 R78 RJ18 R48 RJ12 R18 RJ12 R24 RJ12 R12 RJ12 R27"},
    {"通常2-1", "R6 RJ12 R24 RJ12 R18 L6 RJ12 R12 RJ6 R18 RJ12 R18 RJ12 R36 RJ12 R24 RJ12 R24 RJ12 R24 RJ18 R24 RJ12 R24 RJ12 R18 L6 LJ6 RJ12 R6 RJ12 R6 L6 N6 RJ12 N6 L12 RJ12 N6 L12 RJ12 N6 L12 RJ12 N6 L12 RJ12 N6 L12 RJ12 N6 L12 N6 L6 R12 RJ12 R14"},
    {"通常2-2", "R30 N6 RJ12 R6 RJ6 R54 RJ6 R42 RJ12 R36 RJ6 R18 RJ18 R24 N6 RJ6 L6 R6 L12 N6 RJ6 L6 R6 L6 N12 RJ6 R6 L6 N12 RJ12 R6 N6 L12 R6 L6 RJ12 R42 RJ6 R30 RJ6 R24 RJ6 R42 RJ6 R30"},
    {"通常3-1", "R24 RJ12 R78 RJ12 R66 RJ6 R108 RJ6 R150"},
    {"通常3-2", "R24 RJ12 R24 RJ12 R36 RJ18 R6 N6 L12 RJ18 R42 RJ12 R36 RJ18 R24 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R6 L6 R12 RJ12 R18 RJ6 R54 RJ12 R18 RJ6 R30 RJ12 R19"},
    {"通常3-3", "R24 RJ18 R36 RJ18 R36 RJ18 R36 RJ18 R36 RJ18 R36 RJ18 R36 RJ12 R24 RJ12 R16"},
    {"通常4-1", "R6 RJ6 R30 RJ6 R30 RJ6 R30 RJ6 R30 RJ6 R30 RJ12 R78 RJ12 R6 L12 RJ12 R54 RJ6 R30 RJ6 R30 RJ12 R28"},
    {"通常4-2", "R6 RJ12 R12 RJ18 R60 RJ12 R24 RJ18 R24 RJ12 R18 RJ6 R30 RJ6 R30 RJ12 R30 RJ12 R24 RJ12 R24 RJ12 R24 RJ11"},
    {"地獄1", "R6 RJ12 R12 RJ12 R36 RJ12 R12 RJ18 R54 RJ6 R18 N6 R6 RJ12 R72 RJ6 R18 L6 R18 RJ12 R6 N12 R6 RJ12 R102 RJ6"},
    {"地獄2", "R6 RJ6 R108 RJ6 R18 RJ6 R60 RJ6"},
    {"地獄3", "R24 RJ18 R36 RJ18 R36 RJ18 R36 RJ18 R36 RJ18 R36 RJ18 R36 RJ18 R36 RJ12 R24 RJ12 R18"},
    {"地獄4", "R24 RJ18 R36 RJ18 R36 RJ18 R36 RJ18 R36 RJ12 R24 RJ6 R36 RJ12 R36 RJ12 R24 RJ6 R30 N6 RJ12 R18 RJ6 R8"},
    {"地獄5", "R6 RJ12 R30 RJ18 R18 L6 R6 N6 L6 R6 RJ18 R24 L6 R12 RJ18 R30 RJ6 R36 RJ18 R36 RJ12 R12 RJ12 R78 RJ6 R30 RJ12 R27"},
    {"地獄6", "R6 RJ6 R90 RJ6 R30 RJ6 R30 RJ6 R30 RJ6 R30 RJ6 R24 RJ6 R24 RJ6 R30 RJ6 R18 RJ6 R24 RJ12 R18 N6 RJ12 R15"},
    {"地獄7", "R6 RJ6 R24 RJ6 R30 N6 RJ18 R36 RJ18 R36 RJ18 R36 RJ18 R36 RJ12 R12 L12 RJ12 R30 RJ12 R48 RJ12 R24 RJ12 R10"},
    {"地獄8", "R6 RJ12 R24 RJ12 R24 RJ12 R24 RJ12 R24 RJ12 R24 RJ12 R24 RJ12 R24 RJ12 R24 RJ12 R24 RJ12 R24 RJ12 R24 RJ12 R24 RJ12 R18 L6 RJ18 R10"},
};

inline const ClearScript* FindClearScript(const char* stage) {
    for (const ClearScript& s : kClearScripts)
        if (strcmp(s.stage, stage) == 0) return &s;
    return nullptr;
}

constexpr int32_t kScriptJump = (int32_t)(PAD_BUTTON1 << 16);

// The pad words of every play frame.
inline std::vector<int32_t> DecodeScript(const char* keys) {
    std::vector<int32_t> frames;
    for (const char* p = keys; *p;) {
        while (*p == ' ') ++p;
        int32_t word = 0;
        for (; *p && !isdigit((unsigned char)*p); ++p) {
            if (*p == 'R') word |= PAD_RIGHT;
            if (*p == 'L') word |= PAD_LEFT;
            if (*p == 'J') word |= kScriptJump;
        }
        char* end;
        const long n = strtol(p, &end, 10);
        p = end;
        frames.insert(frames.end(), (size_t)n, word);
    }
    return frames;
}

// Holds the keys of the next frame's script word, or the message keys; call after every frame
// with the game's state. Done once the script is used up.
struct ScriptPlayer {
    std::vector<int32_t> m_Frames;
    size_t m_nNext = 0;
    bool m_bPressed = false;

    explicit ScriptPlayer(const char* keys) : m_Frames(DecodeScript(keys)) {}
    bool Done() const { return m_nNext >= m_Frames.size(); }

    static void Set(Keys& keys, int vk, bool down) {
        if (down) keys.Hold(vk);
        else keys.Release(vk);
    }
    void Pad(Keys& keys, int32_t word) {
        Set(keys, VK_RIGHT, word & PAD_RIGHT);
        Set(keys, VK_LEFT, word & PAD_LEFT);
        Set(keys, 'Z', word & kScriptJump);
    }
    // 1 when it set the keys of a play or message frame.
    int Next(Keys& keys, int state) {
        if (state == GAMESTATE_MESSAGE) {
            Pad(keys, m_bPressed ? 0 : kScriptJump);
            m_bPressed = !m_bPressed;
            return 1;
        }
        if (state != GAMESTATE_PLAY || Done()) {
            keys.ReleaseAll();
            return 0;
        }
        Pad(keys, m_Frames[m_nNext++]);
        return 1;
    }
};

}  // namespace gametest
