// Program entry, the main window, start-up and shutdown.
#pragma once
#include "platform/p_types.h"
#include "platform/p_window.h"
#include <cstdint>
#include <cstdio>

enum : uint32_t {
    WM_USER_MUSIC = WM_USER + 6,
    WM_USER_RESTORE = WM_USER + 100,
};

struct BootData {
    int32_t m_nDirect3D;
    int32_t m_bNoDialog;
};
static_assert(sizeof(BootData) == 8);

extern void* g_hInstance;
extern PWND g_hWndMain;
extern PWND g_hWnd;
extern int g_bActive;
extern int g_bWindow;
extern int g_nBpp;
extern int g_nFrameRate;
extern int g_bNoFlip;
extern PRect g_rcClient;
extern BootData g_BootData;

int WinMain(void* hInstance, void* hPrevInstance, char* lpCmdLine, int nCmdShow);
intptr_t WndProc(PWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
bool AppInit(PWND hwnd, int nCmdShow);
void AppRelease(PWND hwnd);

void InitBootData(BootData* data);
int SaveBootData(BootData* data);
int LoadBootData(BootData* data);
// The same on a stream open at the file's start; the caller closes it.
int LoadBootDataStream(FILE* fp, BootData* data);

// Window show commands the start-up uses.
enum { SW_SHOWNORMAL = 1, SW_MAXIMIZE = 3 };
