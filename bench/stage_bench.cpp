// Writes and reads a 512 x 512 stage whose every cell holds a block, a character with all twelve
// slots used and an item with a message, and reads the file's bytes plainly for comparison.
#include "stage/stage.h"
#include "stage/stage_file.h"
#include "platform/p_file.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char* kPath = "bench_stage.stg3k450";

void BuildFullStage() {
    static bool s_bBuilt = false;
    if (s_bBuilt) return;
    s_bBuilt = true;
    BuildDefaultPalette(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames);
    NewStage(&g_StageHeader, g_StageCells, g_UndoCells);
    SetStageMemoryProbe([]() -> unsigned { return 0xFFFFFFFFu; });
    SetStageWidth(&g_StageHeader, g_StageCells, 512, &g_UndoCells);
    SetStageHeight(&g_StageHeader, g_StageCells, 512, &g_UndoCells);
    for (size_t i = 0; i < g_StageCells.size(); ++i) {
        StageCell& c = g_StageCells[i];
        CopyStageCell(&c, &g_PaletteCells[2 + i % 60]);
        for (ActionEntry& a : c.m_Character.m_Actions) a.m_nKind = ACTION_SHOT;
        SetItemMessage(&c.m_Item, "a message of some length\r\nwith two lines");
    }
}

void BM_WriteFullStage(benchmark::State& state) {
    BuildFullStage();
    for (auto _ : state)
        if (!WriteStageFile(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames,
                            g_szItemNames, nullptr, kPath))
            state.SkipWithError("write failed");
}

void BM_ReadFullStage(benchmark::State& state) {
    BuildFullStage();
    WriteStageFile(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames,
                   nullptr, kPath);
    StageHeader header;
    StageCells grid, palette, undo;
    PenNames names[3];
    for (auto _ : state)
        if (!ReadStageFile(&header, grid, palette, names[0], names[1], names[2], nullptr, kPath, undo, true))
            state.SkipWithError("read failed");
    FILE* fp = PFile_Open(kPath, "rb");
    fseek(fp, 0, SEEK_END);
    state.counters["file_MB"] = (double)ftell(fp) / (1 << 20);
    fclose(fp);
    FreeItemMessages(grid, true);
    FreeItemMessages(palette, true);
}

// The disk limit: the same bytes read with no parsing at all.
void BM_PlainReadOfTheFile(benchmark::State& state) {
    BuildFullStage();
    WriteStageFile(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames,
                   nullptr, kPath);
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        FILE* fp = PFile_Open(kPath, "rb");
        size_t total = 0, n;
        while ((n = fread(buffer.data(), 1, buffer.size(), fp)) > 0) total += n;
        fclose(fp);
        benchmark::DoNotOptimize(total);
    }
}

}  // namespace

BENCHMARK(BM_WriteFullStage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadFullStage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainReadOfTheFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
