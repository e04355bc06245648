// Basic types shared by every platform service header.
#pragma once
#include <cstdint>
#include <cstddef>

struct PWindow;                 // one top-level window
typedef PWindow* PWND;          // window handle as the game passes it around

struct PRect { int32_t left, top, right, bottom; };

typedef intptr_t (*PWndProc)(PWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
