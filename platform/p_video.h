// The window's picture: a renderer on the game window that shows a 640 x 480 frame, scaled by
// whole numbers and letterboxed (nearest neighbour) in full screen.
#pragma once
#include "platform/p_types.h"
#include <cstdint>

int PVid_Open(PWND hwnd, int accelerated, int vsync);   // 1 on success
void PVid_Close(void);
int PVid_IsOpen(void);
int PVid_IsAccelerated(void);                           // 1 hardware renderer, 0 software
// Shows a frame of 0x00RRGGBB pixels (pitch in pixels); 0 when no renderer is open.
int PVid_PresentPixels(const uint32_t* xrgb, int width, int height, int pitchPixels);
