// The game window and its message queue. Stand-in for window creation, the message loop,
// activation and the close box, on SDL2 windows and events.
#pragma once
#include "platform/p_types.h"

// Messages the game's window procedure knows. WM_USER + n are the program's own.
enum : uint32_t {
    WM_NULL = 0x0000,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_QUERYNEWPALETTE = 0x030F,
    WM_PALETTECHANGED = 0x0311,
    WM_ACTIVATEAPP = 0x001C,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_USER = 0x0400,
};

struct PMsg {
    PWND hwnd;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

// Window. Created hidden; the client area is exactly width x height.
// Video subsystem; 1 on success. 0 without a display: SDL's dummy and offscreen drivers are
// refused unless a test allows a headless run (PTest_AllowHeadless).
int PWin_Init(void);
void PWin_Quit(void);
PWND PWin_Create(const char* sjisTitle, int clientWidth, int clientHeight, PWndProc proc);
void PWin_Destroy(PWND hwnd);          // sends WM_DESTROY to the procedure, then removes the window
int PWin_IsWindow(PWND hwnd);
void PWin_Show(PWND hwnd, int show);   // first show also activates (WM_ACTIVATEAPP 1)
void PWin_Minimize(PWND hwnd);
void PWin_Move(PWND hwnd, int x, int y);
void PWin_GetDesktopRect(PRect* rc);   // the desktop in screen coordinates
void PWin_GetWindowRect(PWND hwnd, PRect* rc);   // outer frame in screen coordinates
void PWin_GetClientScreenRect(PWND hwnd, PRect* rc);  // client area in screen coordinates
int PWin_GetDesktopBpp(void);
// Full screen as desktop full screen; the picture is scaled by whole numbers and letterboxed.
void PWin_SetFullscreen(PWND hwnd, int on);
int PWin_IsFullscreen(PWND hwnd);
void PWin_SetTitle(PWND hwnd, const char* sjisTitle);
// The window's icon from width x height pixels 0xAARRGGBB.
void PWin_SetIcon(PWND hwnd, const uint32_t* argb, int width, int height);
void* PWin_NativeHandle(PWND hwnd);    // the SDL window, for other platform services only
PWND PWin_Main(void);                  // the first window created, or null

// Messages. Post may be called from any thread; the others belong to the UI thread.
int PMsg_Post(PWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t PMsg_Send(PWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
int PMsg_Peek(PMsg* msg, int remove);  // pumps system events first; 1 when a message is there
void PMsg_Wait(void);                  // blocks until a message or a system event arrives
void PMsg_Translate(const PMsg* msg);
intptr_t PMsg_Dispatch(const PMsg* msg);
void PMsg_PostQuit(int exitCode);
intptr_t PMsg_DefProc(PWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Thread messages: each thread has its own small queue (used to ask a worker to quit).
uint32_t PThread_CurrentId(void);
int PMsg_PostThread(uint32_t threadId, uint32_t message, uintptr_t wParam, intptr_t lParam);
int PMsg_PeekThread(PMsg* msg);        // the calling thread's own queue
