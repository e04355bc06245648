#include "platform/p_video.h"
#include "platform/p_test.h"
#include "platform/p_window.h"
#include <SDL.h>

namespace {
SDL_Renderer* s_renderer = nullptr;
SDL_Texture* s_frame = nullptr;
int s_accelerated = 0;
int s_cursorCount = 0;
int s_failDialog = 0;
bool s_dialogLeftFullscreen = false;
}

int PVid_Open(PWND hwnd, int accelerated, int vsync) {
    PVid_Close();
    auto* win = (SDL_Window*)PWin_NativeHandle(hwnd);
    if (!win) return 0;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    Uint32 flags = (accelerated ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE) |
                   (vsync ? SDL_RENDERER_PRESENTVSYNC : 0) | SDL_RENDERER_TARGETTEXTURE;
    s_renderer = SDL_CreateRenderer(win, -1, flags);
    if (!s_renderer) return 0;
    SDL_RendererInfo info;
    s_accelerated = SDL_GetRendererInfo(s_renderer, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED);
    if (accelerated && !s_accelerated) {
        PVid_Close();
        return 0;
    }
    SDL_RenderSetLogicalSize(s_renderer, 640, 480);
    SDL_RenderSetIntegerScale(s_renderer, SDL_TRUE);
    s_frame = SDL_CreateTexture(s_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 640, 480);
    if (!s_frame) {
        PVid_Close();
        return 0;
    }
    return 1;
}

void PVid_Close(void) {
    if (s_frame) SDL_DestroyTexture(s_frame);
    if (s_renderer) SDL_DestroyRenderer(s_renderer);
    s_frame = nullptr;
    s_renderer = nullptr;
    s_accelerated = 0;
}

int PVid_IsOpen(void) { return s_renderer != nullptr; }
int PVid_IsAccelerated(void) { return s_accelerated; }
void* PVid_NativeRenderer(void) { return s_renderer; }

int PVid_PresentPixels(const uint32_t* xrgb, int width, int height, int pitch) {
    if (!s_renderer || !s_frame) return 0;
    SDL_Rect r{0, 0, width < 640 ? width : 640, height < 480 ? height : 480};
    SDL_SetRenderTarget(s_renderer, nullptr);
    SDL_UpdateTexture(s_frame, &r, xrgb, pitch * 4);
    SDL_SetRenderDrawColor(s_renderer, 0, 0, 0, 255);
    SDL_RenderClear(s_renderer);
    SDL_RenderCopy(s_renderer, s_frame, &r, &r);
    SDL_RenderPresent(s_renderer);
    PTest_StoreScreen(xrgb, width, height, pitch);
    PTest_CallFrameHook();
    return 1;
}

unsigned PVid_RefreshRate(void) {
    SDL_DisplayMode m;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetCurrentDisplayMode(0, &m) == 0 && m.refresh_rate > 0)
        return (unsigned)m.refresh_rate;
    return 60;
}

int PVid_ShowCursor(int show) {
    s_cursorCount += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(s_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return s_cursorCount;
}

int PVid_SetDialogMode(PWND hwnd, int on) {
    if (s_failDialog) {
        s_failDialog = 0;
        return 0;
    }
    if (on) {
        if (PWin_IsFullscreen(hwnd)) {
            PWin_SetFullscreen(hwnd, 0);
            s_dialogLeftFullscreen = true;
        }
    } else if (s_dialogLeftFullscreen) {
        s_dialogLeftFullscreen = false;
        PWin_SetFullscreen(hwnd, 1);
    }
    return 1;
}

void PVidTest_FailDialogMode(int fail) { s_failDialog = fail; }

const char* PVid_RendererName(void) {
    SDL_RendererInfo info;
    if (!s_renderer || SDL_GetRendererInfo(s_renderer, &info) != 0 || !info.name) return "";
    return info.name;
}
