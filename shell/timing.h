// Frame timing on the millisecond clock, the shared frame counter and the animation-pattern
// stepper that the game objects embed.
#pragma once

// One entry of an animation pattern: a value shown for m_nTime ticks, or a control value.
struct AnimFrame {
    int m_nValue;
    int m_nTime;
    int m_nLoop;
};
// Control values of m_nValue.
enum { ANIM_STAY = -1, ANIM_RESTART = -2, ANIM_SWITCH = -3 };
// An entry shown for good.
constexpr int ANIM_FOREVER = 2147483647;

struct AnimCounter {
    int m_nStep;
    int m_nCount;
    AnimFrame** m_lpPattern;   // the owner's table of patterns
    int m_nPattern;
};

// mode 0 resets (0), mode 2 asks whether the counter is at 0, any other mode counts: 1 once
// every count calls.
int CountFrame(int mode, unsigned count);
// The frames counted in the last window of at least 1000 ms (measure 0: only read it). Until
// a first full window has been measured, and again after a wait, it gives the target rate
// g_nFrameRate. A wait is noticed by the measuring call itself (a gap of 250 ms or more that
// is over three times the frame before it) or announced with RestartFrameTiming.
int CountFPS(int measure);
// Starts the pacing and the frame-rate measurement anew after a wait longer than a frame (the
// window was inactive, a dialog or box was open, a file was loaded): the next frame is due at
// once, later ones at the frame rate from it, and CountFPS gives the target rate until a new
// full window has been measured. The main loop calls it when the window becomes active again,
// dialog mode calls it when a dialog or box closes.
void RestartFrameTiming();
// Next-deadline pacing: true at most every 1000 / rate ms (rate 0: always).
bool IsFrameTime(unsigned rate);
// Scheduled pacing: frame n of each run of rate frames is due at the run's start + n * 1000 / rate
// ms and the next run starts a second after this one; a frame more than one period late
// starts a new run at once. Always true outside the
// accelerated back end or with rate 0.
bool IsFrameDue(unsigned rate);

void SetAnimPattern(AnimCounter* counter, int pattern);
int GetAnimPattern(AnimCounter* counter);
// One tick; returns the value now shown.
int StepAnim(AnimCounter* counter);
// The value the next tick will show (a control value as it is stored); nothing changes.
int PeekAnimValue(AnimCounter* counter);
int GetAnimValue(AnimCounter* counter);
