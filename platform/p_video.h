// The window's picture: a renderer on the game window that shows a 640 x 480 frame. In full
// screen the frame fills the display as far as 4:3 allows, centred between black bars: enlarged
// by the largest whole number with nearest pixels, and only a remaining fractional step
// smoothed. Also the display's refresh rate (reported and measured), the vertical blank, the
// mouse cursor's display count and the dialog mode over full screen.
#pragma once
#include "platform/p_types.h"
#include <cstdint>

// Opens the renderer on the window (accelerated: hardware renderer only, and a GL driver that
// rasterises on the processor is none; 0 = SDL's software renderer). With vsync, presents wait for the vertical blank and a short run of empty frames
// measures the display's real rate. 1 on success; 0 when that kind of renderer cannot be made.
int PVid_Open(PWND hwnd, int accelerated, int vsync);
void PVid_Close(void);
int PVid_IsOpen(void);
int PVid_IsAccelerated(void);                           // 1 hardware renderer, 0 software
// The renderer's name for the report ("" when none is open).
const char* PVid_RendererName(void);
// Shows a frame of 0x00RRGGBB pixels (pitch in pixels); 0 when no renderer is open.
int PVid_PresentPixels(const uint32_t* xrgb, int width, int height, int pitchPixels);
// Shows a frame that is a texture of the renderer (an SDL_Texture), for the other platform
// services only; 0 when no renderer is open.
int PVid_PresentTexture(void* texture, int width, int height);
// Shows the last presented frame again (the window was uncovered while the program does not
// present, e.g. under a dialog); no wait for the blank, no frame of the program. 0 when there
// is none.
int PVid_Repaint(void);
// The renderer (an SDL_Renderer), for the other platform services only.
void* PVid_NativeRenderer(void);
// The rate at which presents that wait for the vertical blank really show, in thousandths of a
// hertz, measured when the renderer was opened with vsync (a display may report 60 Hz and show
// at 62.5); 0 when not measured. Presents that do not wait measure as 1,000,000 (1 kHz).
unsigned PVid_RealRefreshMilliHz(void);
// Turns the renderer's wait for the vertical blank on or off; 1 on success.
int PVid_SetVSync(int on);
// WaitForVerticalBlank stand-in for the software back end, whose presents cannot wait for the
// display: sleeps until the next blank of a 60 Hz grid, the rate the program's frames are made for.
void PVid_WaitVerticalBlank(void);

// Refresh rate that the display reports in Hz (GetMonitorFrequency stand-in); 60 when it is
// unknown. Only a report: pacing trusts PVid_RealRefreshMilliHz.
unsigned PVid_RefreshRate(void);
// ShowCursor stand-in: show adds 1 to the display count, hide takes 1; the cursor shows while
// the count is 0 or more. Returns the new count (starts at 0).
int PVid_ShowCursor(int show);
// Dialog mode (dialogs and boxes visible over a full-screen picture): while on, a full-screen
// window leaves full screen; off brings it back. 1 on success.
int PVid_SetDialogMode(PWND hwnd, int on);

