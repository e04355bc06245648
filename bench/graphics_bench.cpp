// A game-like frame on each back end and depth: tiled background, two layers of 20 x 15 chips,
// 300 keyed sprites, 20 stretched and mirrored sprites and 30 fills; reports the time and the
// allocations (operator new) per frame.
#include "graphics/dd.h"
#include "shell/app.h"
#include "shell/bitmap_list.h"
#include "shell/trace.h"
#include "platform/p_system.h"
#include "platform/p_window.h"
#include "platform/p_test.h"
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::atomic<long> s_allocs{0};
}

// Counting replacements of the global allocation functions, on malloc and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
    s_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }

namespace {

// An 8-bit picture of w x h with a transparent corner in every 32-pixel chip.
void WriteSheet(const char* path, int w, int h) {
    const int stride = (w + 3) / 4 * 4;
    const unsigned off = 14 + 40 + 1024, size = off + (unsigned)(stride * h);
    FILE* fp = fopen(path, "wb");
    if (!fp) return;
    auto u16 = [&](unsigned v) { fputc((int)(v & 255), fp); fputc((int)(v >> 8 & 255), fp); };
    auto u32 = [&](unsigned v) { u16(v & 0xFFFF); u16(v >> 16); };
    fputs("BM", fp); u32(size); u32(0); u32(off);
    u32(40); u32((unsigned)w); u32((unsigned)h); u16(1); u16(8); u32(0); u32(0); u32(0); u32(0); u32(256); u32(0);
    for (int i = 0; i < 256; ++i) { fputc(i, fp); fputc(255 - i, fp); fputc(i == 0 ? 255 : i / 2, fp); fputc(0, fp); }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < stride; ++x) fputc((x % 32 < 4 && y % 32 < 4) ? 0 : 1 + (x / 32 + y / 32) % 200, fp);
    fclose(fp);
}

struct Layer {
    SD sheet, back;
    bool Start(int renderer, int bpp, int window) {
        static bool s_dir = false;
        if (!s_dir) {
            static char tmpl[] = "/tmp/gfxbench-XXXXXX";
            if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return false;
            // The folder goes when the run ends.
            std::atexit([] {
                if (chdir("/") == 0) std::filesystem::remove_all(tmpl);
            });
            mkdir("bmp", 0755);
            WriteSheet("bmp/Palette.bmp", 16, 24);
            WriteSheet("bmp/Sheet.bmp", 256, 256);
            WriteSheet("bmp/Back.bmp", 640, 480);
            s_dir = true;
        }
        if (!PWin_Init()) return false;
        g_hWndMain = g_hWnd = PWin_Create("Game", 640, 480, PMsg_DefProc);
        CreateReport("Report.txt");
        if (!DDInit(renderer, g_hWnd, 640, 480, bpp, 0, window, 1, 60, 0, g_SD, g_BitmapList, 33)) return false;
        DDLoadPaletteFromFile(g_BasePalette, "bmp\\Palette.bmp", 0);
        DDSetTransmit("bmp\\Palette.bmp");
        return DDCreateSurfaceFromFile(&sheet, "bmp\\Sheet.bmp", 1, bpp, 0, 0, 0, 0, 0, 0, 0) == 0 &&
               DDCreateSurfaceFromFile(&back, "bmp\\Back.bmp", 0, bpp, 0, 0, 0, 0, 0, 0, 0) == 0;
    }
    void Stop() {
        DDReleaseSurface(&sheet);
        DDReleaseSurface(&back);
        DDRelease();
        PWin_Destroy(g_hWnd);
    }
    void Frame(int n) {
        DDBltFast(&g_BackBuffer, 0, 0, 640, 480, &back, 0, 0, BLT_COPY);
        DDBeginSpriteBatch(0);
        for (int layer = 0; layer < 2; ++layer)
            for (int y = 0; y < 15; ++y)
                for (int x = 0; x < 20; ++x)
                    DDBltFast(&g_BackBuffer, x * 32, y * 32, 32, 32, &sheet, (x + layer) % 8 * 32, y % 8 * 32, BLT_TRANSMIT);
        for (int i = 0; i < 300; ++i)
            DDBltFast(&g_BackBuffer, (i * 37 + n) % 620, (i * 53) % 460, 32, 32, &sheet, i % 8 * 32, 0, BLT_TRANSMIT);
        for (int i = 0; i < 20; ++i)
            DDBlt(&g_BackBuffer, i * 30, 200, 48, 48, &sheet, 64, 32, i % 2 ? -32 : 32, 32, BLT_TRANSMIT);
        DDEndSpriteBatch();
        for (int i = 0; i < 30; ++i) DDFillRectPal(&g_BackBuffer, i * 20, 440, 16, 16, (uint32_t)(1 + i));
        // A frame's time passes on the virtual clock, so the present finds its frame due at once.
        PSys_AdvanceClock(17);
        if (lpDTCon) DDPresentD3D(60);
        else DDCopyBackToPrimary();
    }
};

void Frame(benchmark::State& state) {
    Layer layer;
    if (!layer.Start((int)state.range(0), (int)state.range(1), (int)state.range(2))) {
        state.SkipWithError("the back end did not start");
        return;
    }
    int n = 0;
    layer.Frame(n++);   // buffers that grow once are grown here
    const long before = s_allocs.load();
    for (auto _ : state) layer.Frame(n++);
    state.counters["allocs"] = benchmark::Counter((double)(s_allocs.load() - before), benchmark::Counter::kAvgIterations);
    layer.Stop();
}

}  // namespace

BENCHMARK(Frame)
    ->ArgNames({"accelerated", "bpp", "window"})
    ->Args({1, 32, 1})->Args({1, 16, 0})->Args({0, 8, 0})->Args({0, 16, 0})->Args({0, 32, 0})->Args({0, 32, 1})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    PTest_AllowHeadless(1);
    PSys_SetVirtualClock(1);   // frame pacing does not sleep: the figures are drawing and showing only
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
