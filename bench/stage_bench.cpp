// Writes and reads a 512 x 512 stage whose every cell holds a block, a character with all twelve
// slots used and an item with a message, and reads and writes the file's bytes plainly for
// comparison. The reads run as the game and as the editor do them, into records that were read
// before (a first read also asks the system for the grids' memory). The run ends with the ratios
// to the plain figures. Everything is made in a folder of its own, removed at the end.
#include "stage/stage.h"
#include "stage/stage_file.h"
#include "platform/p_file.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* kPath = "bench_stage.stg3k450";
std::map<std::string, double> g_Figures;   // ms per iteration, by name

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
    FreeItemMessages(g_UndoCells, true);
    StageCells().swap(g_UndoCells);
    WriteStageFile(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames,
                   nullptr, kPath);
}

void BM_WriteFullStage(benchmark::State& state) {
    BuildFullStage();
    for (auto _ : state)
        if (!WriteStageFile(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames,
                            g_szItemNames, nullptr, kPath))
            state.SkipWithError("write failed");
}

// Reads into records of their own; arg 0: as the game does, 1: with the editor's undo grid,
// 2: a first read into empty records each time.
void BM_ReadFullStage(benchmark::State& state) {
    BuildFullStage();
    const bool editor = state.range(0) == 1, fresh = state.range(0) == 2;
    StageHeader header;
    StageCells grid, palette, undo;
    PenNames names[3];
    auto read = [&] {
        return ReadStageFile(&header, grid, palette, names[0], names[1], names[2], nullptr, kPath, undo, editor);
    };
    if (!fresh && !read()) state.SkipWithError("read failed");
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            for (StageCells* cells : {&grid, &palette, &undo}) {
                FreeItemMessages(*cells, true);
                StageCells().swap(*cells);
            }
            state.ResumeTiming();
        }
        if (!read()) state.SkipWithError("read failed");
    }
    state.counters["file_MB"] = (double)std::filesystem::file_size(kPath) / (1 << 20);
    for (StageCells* cells : {&grid, &palette, &undo}) FreeItemMessages(*cells, true);
}

// The disk limits: the same bytes read and written with no parsing at all.
void BM_PlainReadOfTheFile(benchmark::State& state) {
    BuildFullStage();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        FILE* fp = PFile_Open(kPath, "rb");
        size_t total = 0, n;
        while ((n = fread(buffer.data(), 1, buffer.size(), fp)) > 0) total += n;
        fclose(fp);
        benchmark::DoNotOptimize(total);
    }
}

void BM_PlainWriteOfTheFile(benchmark::State& state) {
    BuildFullStage();
    std::vector<char> bytes(std::filesystem::file_size(kPath), 'x');
    for (auto _ : state) {
        FILE* fp = PFile_Open("bench_plain.bin", "wb");
        for (size_t at = 0; at < bytes.size(); at += 1 << 20)
            fwrite(bytes.data() + at, 1, std::min<size_t>(1 << 20, bytes.size() - at), fp);
        fclose(fp);
    }
    PFile_Remove("bench_plain.bin");
}

// Keeps each benchmark's time per iteration for the ratios printed at the end.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            g_Figures[r.benchmark_name()] = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond ? 1 : 1e-6);
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_WriteFullStage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadFullStage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainReadOfTheFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainWriteOfTheFile)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    char folder[] = "/tmp/stagebench-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) return 1;
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto ms = [](const char* name) {
        auto it = g_Figures.find(name);
        return it == g_Figures.end() ? 0.0 : it->second;
    };
    const double plainRead = ms("BM_PlainReadOfTheFile/iterations:5"), plainWrite = ms("BM_PlainWriteOfTheFile/iterations:5");
    if (plainRead > 0 && plainWrite > 0) {
        printf("read as the game / plain read:    %.1f (target 5)\n", ms("BM_ReadFullStage/0/iterations:10") / plainRead);
        printf("read as the editor / plain read:  %.1f\n", ms("BM_ReadFullStage/1/iterations:10") / plainRead);
        printf("first read / plain read:          %.1f\n", ms("BM_ReadFullStage/2/iterations:10") / plainRead);
        printf("write / plain write:              %.1f (target 3)\n", ms("BM_WriteFullStage/iterations:5") / plainWrite);
    }
    FreeItemMessages(g_StageCells, true);
    FreeItemMessages(g_PaletteCells, true);
    if (chdir("/") != 0) return 1;
    std::filesystem::remove_all(folder);
    return 0;
}
