#include "platform/p_video.h"
#include "platform/p_font.h"
#include "platform/p_system.h"
#include "platform/p_test.h"
#include "platform/p_window.h"
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
SDL_Renderer* s_renderer = nullptr;
SDL_Texture* s_frame = nullptr;       // the software back end's streaming frame
SDL_Texture* s_step = nullptr;        // whole-number enlargement of the frame (full screen)
SDL_Texture* s_kept = nullptr;        // the last presented texture frame, for repaints
SDL_Texture* s_shown = nullptr;       // what the window shows: s_frame or s_kept
SDL_Rect s_shownRect{0, 0, 640, 480};
int s_stepScale = 0;
int s_accelerated = 0;
int s_vsync = 0;                      // the renderer waits for the vertical blank now
unsigned s_realMilliHz = 0;           // measured rate of vertical-blank presents
int s_cursorCount = 0;
int s_failDialog = 0;
bool s_dialogLeftFullscreen = false;

// Tests: a display of their own, with the rate it reports and the rate it really shows at.
unsigned s_testReportedHz = 0, s_testRealMilliHz = 0;
uint64_t s_testBlankOrigin = 0;
// The software back end's vertical blank: a grid at the program's frame rate of 60.
uint64_t s_blankOrigin = 0;
bool s_blankStarted = false;

constexpr int kMeasurePresents = 13;

// Ticks of a grid of period 1e9 / milliHz microseconds: the first tick after now.
uint64_t NextTick(uint64_t origin, uint64_t now, unsigned milliHz) {
    const double period = 1e9 / milliHz;
    uint64_t n = (uint64_t)((double)(now - origin) / period);
    uint64_t tick = origin + (uint64_t)llround((double)n * period);
    while (tick <= now) tick = origin + (uint64_t)llround((double)++n * period);
    return tick;
}

void WaitTestBlank() {
    if (!s_vsync || !s_testRealMilliHz) return;
    const uint64_t now = PSys_PerfCounter();
    if (!s_testBlankOrigin) s_testBlankOrigin = now;
    PSys_SleepUntilMicros(NextTick(s_testBlankOrigin, now, s_testRealMilliHz));
}

void PresentNow() {
    WaitTestBlank();
    SDL_RenderPresent(s_renderer);
}

// Shows a frame filling the renderer's output as far as 4:3 allows, centred on black: the
// logical size scales it; at a size that is no whole multiple the frame is first enlarged by
// the largest whole number with nearest pixels, and only the remaining step is smoothed.
void DrawFrame(SDL_Texture* frame, const SDL_Rect* src) {
    SDL_SetRenderTarget(s_renderer, nullptr);
    SDL_SetRenderDrawColor(s_renderer, 0, 0, 0, 255);
    SDL_RenderClear(s_renderer);
    float sx = 1, sy = 1;
    SDL_RenderGetScale(s_renderer, &sx, &sy);
    const float scale = std::min(sx, sy);
    const int whole = (int)scale;
    SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(frame, SDL_ScaleModeNearest);
    if (whole < 1 || scale - (float)whole < 0.001f) {
        SDL_RenderCopy(s_renderer, frame, src, src);
    } else {
        if (s_step && s_stepScale != whole) {
            SDL_DestroyTexture(s_step);
            s_step = nullptr;
        }
        if (!s_step) {
            s_step = SDL_CreateTexture(s_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 640 * whole,
                                       480 * whole);
            s_stepScale = whole;
        }
        if (s_step && SDL_SetRenderTarget(s_renderer, s_step) == 0) {
            SDL_RenderCopy(s_renderer, frame, src, nullptr);
            SDL_SetRenderTarget(s_renderer, nullptr);
            SDL_SetTextureBlendMode(s_step, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(s_step, SDL_ScaleModeLinear);
            SDL_RenderCopy(s_renderer, s_step, nullptr, src);
        } else {
            SDL_RenderCopy(s_renderer, frame, src, src);
        }
    }
    SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_BLEND);
}

// A GL renderer whose driver rasterises on the processor (a machine without a graphics unit):
// it costs many times the device's own drawing, spread over threads, so it counts as none.
bool RasterisesInSoftware(const SDL_RendererInfo& info) {
    if (!info.name || strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = (GetString)SDL_GL_GetProcAddress("glGetString");
    if (!getString || !SDL_GL_GetCurrentContext()) return false;
    const char* name = (const char*)getString(0x1F01);   // the renderer's name
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SWR"})
        if (strstr(name, soft)) return true;
    return false;
}

// The real interval of vertical-blank presents: the median of a short run of empty frames.
void MeasureRefresh() {
    s_realMilliHz = 0;
    uint64_t times[kMeasurePresents];
    for (int i = 0; i < kMeasurePresents; ++i) {
        SDL_SetRenderDrawColor(s_renderer, 0, 0, 0, 255);
        SDL_RenderClear(s_renderer);
        PresentNow();
        times[i] = PSys_PerfCounter();
    }
    uint64_t gaps[kMeasurePresents - 1];
    for (int i = 1; i < kMeasurePresents; ++i) gaps[i - 1] = times[i] - times[i - 1];
    std::sort(gaps, gaps + kMeasurePresents - 1);
    const uint64_t median = gaps[(kMeasurePresents - 1) / 2];
    // A present that does not wait at all measures as no rate the program can use.
    s_realMilliHz = median > 0 ? (unsigned)std::min<uint64_t>(1000000000ull / median, 1000000u) : 1000000u;
}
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
    const bool infoOk = SDL_GetRendererInfo(s_renderer, &info) == 0;
    const bool softwareGL = infoOk && RasterisesInSoftware(info);
    // The window's own picture then goes to the display directly, not through that GL driver.
    if (softwareGL) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    s_accelerated = infoOk && (info.flags & SDL_RENDERER_ACCELERATED) && !softwareGL;
    if (accelerated && !s_accelerated) {
        PVid_Close();
        return 0;
    }
    SDL_RenderSetLogicalSize(s_renderer, 640, 480);
    SDL_RenderSetIntegerScale(s_renderer, SDL_FALSE);
    s_frame = SDL_CreateTexture(s_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 640, 480);
    if (!s_frame) {
        PVid_Close();
        return 0;
    }
    s_vsync = vsync ? 1 : 0;
    if (s_vsync) MeasureRefresh();
    return 1;
}

void PVid_Close(void) {
    PFont_ForgetDeviceLines();
    if (s_kept) SDL_DestroyTexture(s_kept);
    s_kept = nullptr;
    s_shown = nullptr;
    if (s_step) SDL_DestroyTexture(s_step);
    if (s_frame) SDL_DestroyTexture(s_frame);
    if (s_renderer) SDL_DestroyRenderer(s_renderer);
    s_step = nullptr;
    s_stepScale = 0;
    s_frame = nullptr;
    s_renderer = nullptr;
    s_accelerated = 0;
    s_vsync = 0;
    s_realMilliHz = 0;
}

int PVid_IsOpen(void) { return s_renderer != nullptr; }
int PVid_IsAccelerated(void) { return s_accelerated; }
void* PVid_NativeRenderer(void) { return s_renderer; }

int PVid_PresentPixels(const uint32_t* xrgb, int width, int height, int pitch) {
    if (!s_renderer || !s_frame) return 0;
    SDL_Rect r{0, 0, width < 640 ? width : 640, height < 480 ? height : 480};
    SDL_UpdateTexture(s_frame, &r, xrgb, pitch * 4);
    DrawFrame(s_frame, &r);
    s_shown = s_frame;
    s_shownRect = r;
    PresentNow();
    if (PTest_ReadBackOn()) PTest_StoreScreen(xrgb, width, height, pitch);
    PTest_CallFrameHook();
    return 1;
}

int PVid_PresentTexture(void* texture, int width, int height) {
    if (!s_renderer || !texture) return 0;
    SDL_Rect r{0, 0, width < 640 ? width : 640, height < 480 ? height : 480};
    // The caller draws into its texture again after the present: the picture is kept apart,
    // so a repaint shows what was presented and not a frame half drawn.
    if (!s_kept)
        s_kept = SDL_CreateTexture(s_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 640, 480);
    SDL_Texture* shown = (SDL_Texture*)texture;
    if (s_kept && SDL_SetRenderTarget(s_renderer, s_kept) == 0) {
        SDL_SetTextureBlendMode(shown, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(s_renderer, shown, &r, &r);
        SDL_SetTextureBlendMode(shown, SDL_BLENDMODE_BLEND);
        shown = s_kept;
    }
    DrawFrame(shown, &r);
    s_shown = shown == s_kept ? s_kept : nullptr;
    s_shownRect = r;
    PresentNow();
    return 1;
}

int PVid_Repaint(void) {
    if (!s_renderer || !s_shown) return 0;
    SDL_Texture* target = SDL_GetRenderTarget(s_renderer);
    DrawFrame(s_shown, &s_shownRect);
    SDL_RenderPresent(s_renderer);
    SDL_SetRenderTarget(s_renderer, target);
    return 1;
}

unsigned PVid_RealRefreshMilliHz(void) { return s_renderer && s_vsync ? s_realMilliHz : 0; }

int PVid_SetVSync(int on) {
    if (!s_renderer) return 0;
    on = on ? 1 : 0;
    if (on == s_vsync) return 1;
    if (SDL_RenderSetVSync(s_renderer, on) != 0) return 0;
    s_vsync = on;
    return 1;
}

void PVid_WaitVerticalBlank(void) {
    const uint64_t now = PSys_PerfCounter();
    if (!s_blankStarted) {
        s_blankStarted = true;
        s_blankOrigin = now;
    }
    PSys_SleepUntilMicros(NextTick(s_blankOrigin, now, 60000));
}

unsigned PVid_RefreshRate(void) {
    if (s_testReportedHz) return s_testReportedHz;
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

const char* PVid_RendererName(void) {
    SDL_RendererInfo info;
    if (!s_renderer || SDL_GetRendererInfo(s_renderer, &info) != 0 || !info.name) return "";
    return info.name;
}

void PVidTest_FailDialogMode(int fail) { s_failDialog = fail; }

void PTest_SetDisplay(unsigned reportedHz, unsigned realMilliHz) {
    s_testReportedHz = reportedHz;
    s_testRealMilliHz = realMilliHz;
    s_testBlankOrigin = 0;
}
