#include "platform/p_window.h"
#include "platform/p_file.h"
#include "platform/p_input.h"
#include "platform/p_events.h"
#include "platform/p_test.h"
#include "platform/p_video.h"
#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

struct PWindow {
    SDL_Window* sdl = nullptr;
    PWndProc proc = nullptr;
    bool alive = true;
    bool shown = false;
    bool fullscreen = false;
    bool coverDisplay = false;   // full screen as a borderless window covering the display
    SDL_Rect windowed{0, 0, 0, 0};
};

namespace {
std::mutex s_lock;
std::deque<PMsg> s_queue;
std::vector<PWindow*> s_windows;
PWND s_main = nullptr;
bool s_videoUp = false;
Uint32 s_wakeEvent = (Uint32)-1;

std::mutex s_threadLock;
std::map<uint32_t, std::deque<PMsg>> s_threadQueues;
thread_local uint32_t t_threadId = 1;   // the UI thread is 1

bool Alive(PWND w) {
    return w && std::find(s_windows.begin(), s_windows.end(), w) != s_windows.end() && w->alive;
}

void Push(const PMsg& m) {
    {
        std::lock_guard<std::mutex> g(s_lock);
        s_queue.push_back(m);
    }
    if (s_videoUp && s_wakeEvent != (Uint32)-1) {
        SDL_Event e{};
        e.type = s_wakeEvent;
        SDL_PushEvent(&e);
    }
}

PWND FromSdl(Uint32 windowId) {
    for (PWindow* w : s_windows)
        if (w->alive && w->sdl && SDL_GetWindowID(w->sdl) == windowId) return w;
    return s_main && s_main->alive ? s_main : nullptr;
}

int s_modal = 0;

// The system window's real size, as the X server has it.
bool CoversDisplay(SDL_Window* w, const SDL_Rect& b) {
    int x = 0, y = 0, ww = 0, hh = 0;
    SDL_GetWindowPosition(w, &x, &y);
    SDL_GetWindowSize(w, &ww, &hh);
    return ww >= b.w && hh >= b.h;
}

void Translate(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        if (Alive(s_main)) Push({s_main, WM_CLOSE, 0, 0});
        break;
    case SDL_WINDOWEVENT: {
        PWND w = FromSdl(e.window.windowID);
        if (!w) break;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Push({w, WM_CLOSE, 0, 0}); break;
        case SDL_WINDOWEVENT_MOVED: Push({w, WM_MOVE, 0, 0}); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Push({w, WM_ACTIVATEAPP, 1, 0}); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Our own dialogs take the focus without the program becoming inactive.
            if (!s_modal) Push({w, WM_ACTIVATEAPP, 0, 0});
            break;
        case SDL_WINDOWEVENT_EXPOSED: Push({w, WM_PAINT, 0, 0}); break;
        default: break;
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int vk = PKey_FromScancode(e.key.keysym.scancode);
        PKey_Set(vk, e.type == SDL_KEYDOWN);
        if (vk) {
            PWND w = FromSdl(e.key.windowID);
            if (w) Push({w, e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, (uintptr_t)vk, 0});
        }
        break;
    }
    default:
        PEvent_Dispatch(&e);
        break;
    }
}

bool s_modalEnded = false;

// After our own dialog has closed: the focus changes it caused (queued while it was open, or
// the window losing the focus to it) are not the program going inactive. They are dropped, the
// main window takes the input focus back, and the program counts as active again. The main
// window takes no input while the dialog is up: key and button presses queued for it then are
// dropped (an Esc would close the program), their releases stay so that nothing is left down.
void EndModal() {
    s_modalEnded = false;
    if (!Alive(s_main) || !s_main->shown) return;
    SDL_PumpEvents();
    static SDL_Event s_events[256];
    const int n = SDL_PeepEvents(s_events, 256, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const SDL_Event& e = s_events[i];
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) continue;
        if (e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEWHEEL) continue;
        s_events[kept++] = e;
    }
    if (kept > 0) SDL_PeepEvents(s_events, kept, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (!(SDL_GetWindowFlags(s_main->sdl) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))) {
        SDL_RaiseWindow(s_main->sdl);
        SDL_SetWindowInputFocus(s_main->sdl);
        Push({s_main, WM_ACTIVATEAPP, 1, 0});
    }
}

// The X server keeps no copy of a window's picture: an uncovered part is drawn anew from the
// last presented frame, also while the program does not present (a dialog over it, inactive).
std::atomic<bool> s_exposed{false};

int NoteExposed(void*, SDL_Event* e) {
    if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_EXPOSED) s_exposed = true;
    return 0;
}

void RepaintIfExposed() {
    if (s_exposed.exchange(false)) PVid_Repaint();
}

void Pump() {
    if (!s_videoUp) return;
    if (s_modalEnded && !s_modal) EndModal();
    SDL_Event e;
    while (SDL_PollEvent(&e)) Translate(e);
    RepaintIfExposed();
}
}

void PWin_PumpWhileModal(void) {
    if (!s_videoUp) return;
    // The events stay queued for the program; only the picture is shown again.
    SDL_PumpEvents();
    RepaintIfExposed();
}

void PThread_SetMessageId(uint32_t id) { t_threadId = id; }
void PWin_SetModal(int on) {
    s_modal += on ? 1 : -1;
    if (!on && s_modal == 0) s_modalEnded = true;
}

int PWin_Init(void) {
    if (s_videoUp) return 1;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // No pointer grab on a press: a click that opens a dialog (the editor's buttons) would
    // keep the grab while the dialog runs, and the dialog would take no mouse input.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 0;
    // A window nobody can see or close is no window: without a display the program ends as
    // when its window cannot be made, unless a test runs it headless.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (strcmp(driver, "dummy") == 0 || strcmp(driver, "offscreen") == 0) && !PTest_HeadlessAllowed()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return 0;
    }
    s_wakeEvent = SDL_RegisterEvents(1);
    SDL_AddEventWatch(NoteExposed, nullptr);
    s_videoUp = true;
    return 1;
}

void PWin_Quit(void) {
    for (PWindow* w : s_windows) {
        if (w->sdl) SDL_DestroyWindow(w->sdl);
        delete w;
    }
    s_windows.clear();
    s_main = nullptr;
    if (s_videoUp) {
        SDL_DelEventWatch(NoteExposed, nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    s_videoUp = false;
    s_exposed = false;
}

PWND PWin_Create(const char* sjisTitle, int w, int h, PWndProc proc) {
    if (!PWin_Init()) return nullptr;
    char title[512];
    PText_SjisToUtf8(sjisTitle, title, sizeof title);
    // Made ready for GL drawing at once: a renderer that needs it would otherwise make the
    // system window anew and lose its position.
    SDL_Window* sdl = SDL_CreateWindow(title, 100, 100, w, h, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (!sdl) sdl = SDL_CreateWindow(title, 100, 100, w, h, SDL_WINDOW_HIDDEN);
    if (!sdl) return nullptr;
    auto* win = new PWindow;
    win->sdl = sdl;
    win->proc = proc;
    s_windows.push_back(win);
    if (!s_main) s_main = win;
    return win;
}

void PWin_Destroy(PWND hwnd) {
    if (!Alive(hwnd)) return;
    PMsg_Send(hwnd, WM_DESTROY, 0, 0);
    hwnd->alive = false;
    // The SDL window stays until PWin_Quit, so drawing objects made on it can still be released.
    if (hwnd->sdl) SDL_HideWindow(hwnd->sdl);
}

int PWin_IsWindow(PWND hwnd) { return Alive(hwnd); }

void PWin_Show(PWND hwnd, int show) {
    if (!Alive(hwnd)) return;
    if (show) {
        SDL_ShowWindow(hwnd->sdl);
        if (!hwnd->shown) {
            hwnd->shown = true;
            // The dummy driver reports no focus; the first show makes the program active.
            Push({hwnd, WM_ACTIVATEAPP, 1, 0});
            Push({hwnd, WM_MOVE, 0, 0});
        }
    } else {
        SDL_HideWindow(hwnd->sdl);
    }
}

void PWin_Minimize(PWND hwnd) {
    if (Alive(hwnd)) SDL_MinimizeWindow(hwnd->sdl);
}

void PWin_GetDesktopRect(PRect* rc) {
    SDL_Rect r{0, 0, 1024, 768};
    if (s_videoUp) SDL_GetDisplayBounds(0, &r);
    *rc = {r.x, r.y, r.x + r.w, r.y + r.h};
}

void PWin_GetWindowRect(PWND hwnd, PRect* rc) {
    *rc = {0, 0, 0, 0};
    if (!Alive(hwnd)) return;
    int x, y, w, h, top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowPosition(hwnd->sdl, &x, &y);
    SDL_GetWindowSize(hwnd->sdl, &w, &h);
    SDL_GetWindowBordersSize(hwnd->sdl, &top, &left, &bottom, &right);
    *rc = {x - left, y - top, x + w + right, y + h + bottom};
}

void PWin_Move(PWND hwnd, int x, int y) {
    if (!Alive(hwnd)) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(hwnd->sdl, &top, &left, &bottom, &right);
    SDL_SetWindowPosition(hwnd->sdl, x + left, y + top);
}

void PWin_GetClientScreenRect(PWND hwnd, PRect* rc) {
    *rc = {0, 0, 0, 0};
    if (!Alive(hwnd)) return;
    int x, y, w, h;
    SDL_GetWindowPosition(hwnd->sdl, &x, &y);
    SDL_GetWindowSize(hwnd->sdl, &w, &h);
    *rc = {x, y, x + w, y + h};
}

int PWin_GetDesktopBpp(void) {
    SDL_DisplayMode m;
    if (!s_videoUp || SDL_GetDesktopDisplayMode(0, &m) != 0) return 32;
    int bytes = SDL_BYTESPERPIXEL(m.format);
    if (bytes == 4) return 32;
    if (bytes == 2) return 16;
    return SDL_BITSPERPIXEL(m.format);
}

void PWin_SetFullscreen(PWND hwnd, int on) {
    if (!Alive(hwnd)) return;
    if (!on && hwnd->coverDisplay) {
        hwnd->coverDisplay = false;
        SDL_SetWindowBordered(hwnd->sdl, SDL_TRUE);
        SDL_SetWindowSize(hwnd->sdl, hwnd->windowed.w, hwnd->windowed.h);
        SDL_SetWindowPosition(hwnd->sdl, hwnd->windowed.x, hwnd->windowed.y);
    }
    if (on && !hwnd->fullscreen) {
        SDL_GetWindowPosition(hwnd->sdl, &hwnd->windowed.x, &hwnd->windowed.y);
        SDL_GetWindowSize(hwnd->sdl, &hwnd->windowed.w, &hwnd->windowed.h);
    }
    SDL_SetWindowFullscreen(hwnd->sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    hwnd->fullscreen = on != 0;
    if (!on || !hwnd->shown || strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) return;
    // A window manager makes a full-screen window cover its display. Without one (a bare X
    // server) the window would keep its size: it is then made a borderless window that covers
    // the display itself.
    SDL_Rect b;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(hwnd->sdl), &b) != 0) return;
    for (int i = 0; i < 20; ++i) {
        SDL_PumpEvents();
        if (CoversDisplay(hwnd->sdl, b)) return;
        SDL_Delay(5);
    }
    SDL_SetWindowFullscreen(hwnd->sdl, 0);
    SDL_SetWindowBordered(hwnd->sdl, SDL_FALSE);
    SDL_SetWindowPosition(hwnd->sdl, b.x, b.y);
    SDL_SetWindowSize(hwnd->sdl, b.w, b.h);
    hwnd->coverDisplay = true;
}

int PWin_IsFullscreen(PWND hwnd) { return Alive(hwnd) && hwnd->fullscreen; }

void PWin_SetTitle(PWND hwnd, const char* sjisTitle) {
    if (!Alive(hwnd)) return;
    char title[512];
    PText_SjisToUtf8(sjisTitle, title, sizeof title);
    SDL_SetWindowTitle(hwnd->sdl, title);
}

void PWin_SetIcon(PWND hwnd, const uint32_t* argb, int width, int height) {
    if (!Alive(hwnd) || !argb || width <= 0 || height <= 0) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(hwnd->sdl, icon);
    SDL_FreeSurface(icon);
}

void* PWin_NativeHandle(PWND hwnd) { return hwnd ? hwnd->sdl : nullptr; }
PWND PWin_Main(void) { return s_main; }

int PMsg_Post(PWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    Push({hwnd, message, wParam, lParam});
    return 1;
}

intptr_t PMsg_Send(PWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!hwnd || !hwnd->alive || !hwnd->proc) return 0;
    return hwnd->proc(hwnd, message, wParam, lParam);
}

int PMsg_Peek(PMsg* msg, int remove) {
    Pump();
    std::lock_guard<std::mutex> g(s_lock);
    if (s_queue.empty()) return 0;
    *msg = s_queue.front();
    if (remove) s_queue.pop_front();
    return 1;
}

void PMsg_Wait(void) {
    {
        std::lock_guard<std::mutex> g(s_lock);
        if (!s_queue.empty()) return;
    }
    if (!s_videoUp) return;
    if (s_modalEnded && !s_modal) {
        EndModal();
        return;
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 100)) Translate(e);
    RepaintIfExposed();
}

void PMsg_Translate(const PMsg*) {}

intptr_t PMsg_Dispatch(const PMsg* msg) {
    if (!msg->hwnd) return 0;
    if (!Alive(msg->hwnd)) return 0;
    return PMsg_Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PMsg_PostQuit(int exitCode) { Push({nullptr, WM_QUIT, (uintptr_t)exitCode, 0}); }

intptr_t PMsg_DefProc(PWND, uint32_t, uintptr_t, intptr_t) { return 0; }

uint32_t PThread_CurrentId(void) { return t_threadId; }

int PMsg_PostThread(uint32_t threadId, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::mutex> g(s_threadLock);
    s_threadQueues[threadId].push_back({nullptr, message, wParam, lParam});
    return 1;
}

int PMsg_PeekThread(PMsg* msg) {
    std::lock_guard<std::mutex> g(s_threadLock);
    auto it = s_threadQueues.find(t_threadId);
    if (it == s_threadQueues.end() || it->second.empty()) return 0;
    *msg = it->second.front();
    it->second.pop_front();
    return 1;
}
