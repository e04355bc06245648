// The window's picture: a renderer on the game window that shows a 640 x 480 frame, scaled by
// whole numbers and letterboxed (nearest neighbour) in full screen. Also the display's
// refresh rate, the mouse cursor's display count and the dialog mode over full screen.
#pragma once
#include "platform/p_types.h"
#include <cstdint>

// Opens the renderer on the window (accelerated: hardware renderer only; 0 = SDL's software
// renderer). 1 on success; 0 when that kind of renderer cannot be made.
int PVid_Open(PWND hwnd, int accelerated, int vsync);
void PVid_Close(void);
int PVid_IsOpen(void);
int PVid_IsAccelerated(void);                           // 1 hardware renderer, 0 software
// The renderer's name for the report ("" when none is open).
const char* PVid_RendererName(void);
// Shows a frame of 0x00RRGGBB pixels (pitch in pixels); 0 when no renderer is open.
int PVid_PresentPixels(const uint32_t* xrgb, int width, int height, int pitchPixels);
// The renderer (an SDL_Renderer), for the other platform services only.
void* PVid_NativeRenderer(void);

// Refresh rate of the display in Hz (GetMonitorFrequency stand-in); 60 when it is unknown.
unsigned PVid_RefreshRate(void);
// ShowCursor stand-in: show adds 1 to the display count, hide takes 1; the cursor shows while
// the count is 0 or more. Returns the new count (starts at 0).
int PVid_ShowCursor(int show);
// Dialog mode (dialogs and boxes visible over a full-screen picture): while on, a full-screen
// window leaves full screen; off brings it back. 1 on success.
int PVid_SetDialogMode(PWND hwnd, int on);

// Tests: make the next dialog-mode change fail.
void PVidTest_FailDialogMode(int fail);
