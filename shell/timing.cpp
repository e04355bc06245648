#include "shell/timing.h"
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

int CountFPS(int measure) {
    static bool s_bStarted = false;
    static uint32_t s_dwStart = 0;
    static int s_nCount = 0, s_nPublished = 0;
    if (!s_bStarted) {
        s_bStarted = true;
        s_dwStart = PSys_TimeMs();
    }
    if (measure == 0) return s_nPublished;
    uint32_t now = PSys_TimeMs();
    if (now - s_dwStart >= 1000) {
        s_nPublished = s_nCount;
        s_dwStart = now;
        s_nCount = 0;
        return s_nPublished;
    }
    ++s_nCount;
    return s_nPublished;
}

bool IsFrameTime(unsigned rate) {
    static bool s_bStarted = false;
    static uint32_t s_dwNext = 0;
    if (!s_bStarted) {
        s_bStarted = true;
        s_dwNext = PSys_TimeMs();
    }
    uint32_t now = PSys_TimeMs();
    if (rate == 0) return true;
    if (Since(now, s_dwNext) < 0) return false;
    s_dwNext = now + 1000 / rate;
    return true;
}

bool IsFrameDue(unsigned rate) {
    static bool s_bStarted = false;
    static uint32_t dwTime_OneSec = 0;
    static unsigned nFrameCt_OneSec = 0;
    if (!lpDTCon || rate == 0) return true;
    if (!s_bStarted) {
        s_bStarted = true;
        dwTime_OneSec = PSys_TimeMs();
    }
    uint32_t now = PSys_TimeMs();
    double due = nFrameCt_OneSec * (1000.0 / rate);
    if (due > (double)Since(now, dwTime_OneSec)) return false;
    ++nFrameCt_OneSec;
    if (nFrameCt_OneSec >= rate) {
        nFrameCt_OneSec = 0;
        dwTime_OneSec = now;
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
