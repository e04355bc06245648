// Replays: one input word per logic step (the direction word in the low 16 bits, the button
// word in the high 16 bits of the pad record), with a cursor.
#pragma once
#include <cstdint>
#include <vector>

struct Replay {
    std::vector<int32_t> m_Input;
    int m_nCursor = 0;

    void RecordInput(const int32_t* input);
    int ReadInput(int32_t* input);
    void Slide(const Replay& current);
    void Clear();
};

extern Replay g_ReplayCurrent;
extern Replay g_ReplayPrevious;

int ChooseReplaySaveFile(char* path, const char* stagePath);
// F1 saves the current replay, F2 the previous one, on the key's press; 1 when it handled one.
int SaveReplayOnKey();
int ChooseReplayFile(char* path);
