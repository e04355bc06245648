#include "platform/p_video.h"
#include "platform/p_test.h"
#include "platform/p_window.h"
#include <SDL.h>

namespace {
SDL_Renderer* s_renderer = nullptr;
SDL_Texture* s_frame = nullptr;
int s_accelerated = 0;
}

int PVid_Open(PWND hwnd, int accelerated, int vsync) {
    PVid_Close();
    auto* win = (SDL_Window*)PWin_NativeHandle(hwnd);
    if (!win) return 0;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    Uint32 flags = (accelerated ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE) | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    s_renderer = SDL_CreateRenderer(win, -1, flags);
    if (!s_renderer && accelerated) s_renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    if (!s_renderer) return 0;
    SDL_RendererInfo info;
    s_accelerated = SDL_GetRendererInfo(s_renderer, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED);
    SDL_RenderSetLogicalSize(s_renderer, 640, 480);
    SDL_RenderSetIntegerScale(s_renderer, SDL_TRUE);
    s_frame = SDL_CreateTexture(s_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 640, 480);
    return s_frame != nullptr;
}

void PVid_Close(void) {
    if (s_frame) SDL_DestroyTexture(s_frame);
    if (s_renderer) SDL_DestroyRenderer(s_renderer);
    s_frame = nullptr;
    s_renderer = nullptr;
}

int PVid_IsOpen(void) { return s_renderer != nullptr; }
int PVid_IsAccelerated(void) { return s_accelerated; }

int PVid_PresentPixels(const uint32_t* xrgb, int width, int height, int pitch) {
    if (!s_renderer || !s_frame) return 0;
    SDL_Rect r{0, 0, width < 640 ? width : 640, height < 480 ? height : 480};
    SDL_UpdateTexture(s_frame, &r, xrgb, pitch * 4);
    SDL_SetRenderDrawColor(s_renderer, 0, 0, 0, 255);
    SDL_RenderClear(s_renderer);
    SDL_RenderCopy(s_renderer, s_frame, nullptr, nullptr);
    SDL_RenderPresent(s_renderer);
    PTest_StoreScreen(xrgb, width, height, pitch);
    PTest_CallFrameHook();
    return 1;
}
