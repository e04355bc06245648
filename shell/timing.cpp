#include "shell/timing.h"
#include "shell/app.h"
#include "graphics/dd.h"
#include "platform/p_system.h"
#include <cstdint>

namespace {
// Signed distance from b to a on the wrapping millisecond clock.
int32_t Since(uint32_t a, uint32_t b) { return (int32_t)(a - b); }
}

int CountFrame(int mode, unsigned count) {
    static unsigned s_nCount = 0;
    if (mode == 0) {
        s_nCount = 0;
        return 0;
    }
    if (mode == 2) return s_nCount == 0 ? 1 : 0;
    ++s_nCount;
    if (s_nCount >= count) {
        s_nCount = 0;
        return 1;
    }
    return 0;
}

namespace {
// A gap between two measured frames this long, and three times the frame before it, is a
// wait (a dialog, a load, an inactive window), not a slow frame.
constexpr uint32_t kFrameWaitMs = 250;

struct FpsState {
    bool bStarted = false;
    uint32_t dwStart = 0;       // start of the window
    uint32_t dwLast = 0;        // the previous measured frame
    uint32_t dwLastGap = 0;
    int nCount = 0;
    int nPublished = 0;
};
FpsState s_Fps;

struct DueState {
    bool bStarted = false;
    uint32_t dwTime_OneSec = 0;
    unsigned nFrameCt_OneSec = 0;
};
DueState s_Due;

struct FrameTimeState {
    bool bStarted = false;
    uint32_t dwNext = 0;
};
FrameTimeState s_FrameTime;

int TargetRate() { return g_nFrameRate > 0 ? g_nFrameRate : 60; }

void RestartFps(uint32_t now) {
    s_Fps.bStarted = true;
    s_Fps.dwStart = now;
    s_Fps.dwLast = now;
    s_Fps.dwLastGap = 0;
    s_Fps.nCount = 0;
    s_Fps.nPublished = TargetRate();
}
}

void RestartFrameTiming() {
    const uint32_t now = PSys_TimeMs();
    RestartFps(now);
    s_Due.bStarted = true;
    s_Due.dwTime_OneSec = now;
    s_Due.nFrameCt_OneSec = 0;
    s_FrameTime.bStarted = true;
    s_FrameTime.dwNext = now;
}

int CountFPS(int measure) {
    if (!s_Fps.bStarted) RestartFps(PSys_TimeMs());
    if (measure == 0) return s_Fps.nPublished;
    uint32_t now = PSys_TimeMs();
    const uint32_t gap = now - s_Fps.dwLast;
    if (gap >= kFrameWaitMs && gap > 3 * s_Fps.dwLastGap) {
        RestartFps(now);
        s_Fps.dwLastGap = gap;   // frames as slow as this gap are measured, not taken as waits
        s_Fps.nCount = 1;        // opens the new window, as the very first call does
        return s_Fps.nPublished;
    }
    s_Fps.dwLastGap = gap;
    s_Fps.dwLast = now;
    if (now - s_Fps.dwStart >= 1000) {
        s_Fps.nPublished = s_Fps.nCount;
        s_Fps.dwStart = now;
        s_Fps.nCount = 0;
        return s_Fps.nPublished;
    }
    ++s_Fps.nCount;
    return s_Fps.nPublished;
}

bool IsFrameTime(unsigned rate) {
    if (!s_FrameTime.bStarted) {
        s_FrameTime.bStarted = true;
        s_FrameTime.dwNext = PSys_TimeMs();
    }
    uint32_t now = PSys_TimeMs();
    if (rate == 0) return true;
    if (Since(now, s_FrameTime.dwNext) < 0) return false;
    s_FrameTime.dwNext = now + 1000 / rate;
    return true;
}

bool IsFrameDue(unsigned rate) {
    if (!lpDTCon || rate == 0) return true;
    if (!s_Due.bStarted) {
        s_Due.bStarted = true;
        s_Due.dwTime_OneSec = PSys_TimeMs();
    }
    uint32_t now = PSys_TimeMs();
    const double period = 1000.0 / rate;
    const double due = s_Due.nFrameCt_OneSec * period;
    const double elapsed = (double)Since(now, s_Due.dwTime_OneSec);
    if (due > elapsed) return false;
    if (elapsed - due > period) {
        // More than a frame late (a wait, a slow stretch): a new run starts with this frame
        // instead of the missed frames following in a burst.
        s_Due.dwTime_OneSec = now;
        s_Due.nFrameCt_OneSec = 1;
        if (s_Due.nFrameCt_OneSec >= rate) s_Due.nFrameCt_OneSec = 0;
        return true;
    }
    ++s_Due.nFrameCt_OneSec;
    if (s_Due.nFrameCt_OneSec >= rate) {
        // The next run starts where its first frame is due, a second after this run's start,
        // so that a run of rate frames takes a whole second.
        s_Due.nFrameCt_OneSec = 0;
        s_Due.dwTime_OneSec += 1000;
    }
    return true;
}

namespace {
const AnimFrame* Entry(AnimCounter* c, int step) {
    if (!c || !c->m_lpPattern || !c->m_lpPattern[c->m_nPattern]) return nullptr;
    return &c->m_lpPattern[c->m_nPattern][step];
}
}

void SetAnimPattern(AnimCounter* c, int n) {
    c->m_nPattern = n;
    c->m_nStep = 0;
    c->m_nCount = 0;
}

int GetAnimPattern(AnimCounter* c) { return c->m_nPattern; }

int GetAnimValue(AnimCounter* c) {
    const AnimFrame* e = Entry(c, c->m_nStep);
    return e ? e->m_nValue : 0;
}

int StepAnim(AnimCounter* c) {
    const AnimFrame* e = Entry(c, c->m_nStep);
    if (!e) return 0;
    ++c->m_nCount;
    if (c->m_nCount >= e->m_nTime) {
        c->m_nCount = 0;
        ++c->m_nStep;
        const AnimFrame* next = Entry(c, c->m_nStep);
        switch (next->m_nValue) {
        case ANIM_SWITCH: SetAnimPattern(c, next->m_nTime); break;
        case ANIM_RESTART: c->m_nStep = 0; break;
        case ANIM_STAY: --c->m_nStep; break;
        default: break;
        }
    }
    return GetAnimValue(c);
}

int PeekAnimValue(AnimCounter* c) {
    const AnimFrame* e = Entry(c, c->m_nStep);
    if (!e) return 0;
    if (c->m_nCount + 1 >= e->m_nTime) return Entry(c, c->m_nStep + 1)->m_nValue;
    return e->m_nValue;
}
