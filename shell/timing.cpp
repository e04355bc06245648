// Least pacing that lets the frame loop run at its rate.
#include "shell/timing.h"
#include "platform/p_system.h"
#include <cstdint>

bool IsFrameTime(unsigned rate) {
    static uint32_t next = 0;
    static bool started = false;
    if (rate == 0) return true;
    uint32_t now = PSys_TimeMs();
    if (!started) { started = true; next = now; }
    if ((int32_t)(now - next) < 0) return false;
    next = now + 1000 / rate;
    return true;
}

bool IsFrameDue(unsigned rate) { return IsFrameTime(rate); }

int CountFPS(int) {
    static uint32_t start = 0;
    static int frames = 0, published = 0;
    static bool started = false;
    uint32_t now = PSys_TimeMs();
    if (!started) { started = true; start = now; }
    if (now - start >= 1000) { published = frames; frames = 0; start = now; }
    else ++frames;
    return published;
}
