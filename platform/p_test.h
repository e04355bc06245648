// Hooks for driving the real program headless from tests: input through the real event path,
// a call after every presented frame, and a read-back of the presented picture.
#pragma once
#include <cstdint>

typedef void (*PTestFrameHook)(void* user);
// Called after each presented frame (and while the loader waits, after each pumped turn).
void PTest_SetFrameHook(PTestFrameHook fn, void* user);
void PTest_CallFrameHook(void);        // for the presenting services
int PTest_FrameCount(void);            // frames presented so far

// Puts a key event into the system queue, as a keyboard would.
void PTest_PushKey(int vk, int down);
// Puts a close-box event for the main window into the system queue.
void PTest_PushClose(void);

// The last presented picture as 640 x 480 pixels 0x00RRGGBB; 0 when nothing was presented.
int PTest_ReadScreen(uint32_t* pixels);
// For the presenting service: stores the picture that was just shown.
void PTest_StoreScreen(const uint32_t* xrgb, int width, int height, int pitchPixels);

// Tests: the start-up probes skip their long waits (the processor clock is measured over a few
// milliseconds instead of a second). Off unless a test turns it on.
void PTest_SetQuickProbes(int on);
int PTest_QuickProbes(void);

// Tests: a log of what the program asked for (sound effects, music), in order. Nothing is kept
// unless a test turns it on.
void PTest_SetNotes(int on);
void PTest_Note(const char* text);
int PTest_NoteCount(void);
const char* PTest_NoteAt(int index);
