// The game's logic per drawn frame on every built-in stage at hit-check level 10: ten logic steps
// of a scripted run (walking right with jumps, turning back, swinging and firing), headless.
// An attempt that ends in a death starts over outside the timing. Also the frame with its draw
// pass and the world's hash of a step, for what the replay check costs.
#include "scenes/game_scene.h"
#include "scenes/play_globals.h"
#include "shell/input.h"
#include "shell/scene_manager.h"
#include "stage/stage.h"
#include "stage/stage_file.h"
#include "tests/game/builtin_stages.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

using builtin::kStages;
using builtin::kLabels;


// Couples one scene with the frame counter that drives its scripted input. Header, cells and
// character list are globals, so two of these must not be alive together. Load has to succeed
// before Restart or Steps, because scene is null until then.
struct Stage {
    std::unique_ptr<GameScene> scene;
    long frame = 0;

    bool Load(const char* name) {
        const std::string path = std::string(GAME_DIR_PATH) + "\\data\\" + name + ".stg3k450";
        if (!ReadStageFile(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames,
                           g_szItemNames, nullptr, path.c_str(), g_UndoCells, false))
            return false;
        g_StageHeader.m_nHitCheckLevel = 10;
        g_nPlayMode = PLAYMODE_NORMAL;
        scene = std::make_unique<GameScene>();
        g_lpGameScene = scene.get();
        scene->m_nFps = 60;
        Restart();
        return true;
    }
    // Leaves frame alone, so after a restart the script goes on from where it was instead of from
    // its beginning.
    void Restart() {
        scene->SetStage(g_StageHeader, g_StageCells, &g_lpEnemyList, g_Items);
        scene->m_nState = GAMESTATE_PLAY;
    }
    void Steps() {
        // The counter moves once a call, so every step of a frame gets the same input word.
        const int32_t word = builtin::RunWord(frame++);
        for (int step = 1; step <= g_StageHeader.m_nSteps; ++step) {
            scene->m_nStepInFrame = step;
            if (scene->RunLogicStep(word) == STEP_END_FRAME) break;
        }
    }
    // This body runs before the scene member is destroyed, so the global pointer is cleared while
    // its scene still exists. It also runs after a failed Load.
    ~Stage() {
        g_lpGameScene = nullptr;
        delete g_lpEnemyList;
        g_lpEnemyList = nullptr;
    }
};

void LogicFrame(benchmark::State& state) {
    Stage s;
    if (!s.Load(kStages[state.range(0)])) {
        state.SkipWithError("stage not found (build the game's data first)");
        return;
    }
    state.SetLabel(std::string(kLabels[state.range(0)]) + ", " + std::to_string(g_StageHeader.m_nSteps) +
                   " steps a frame");
    for (auto _ : state) {
        s.Steps();
        // Tested after the frame, so the frame in which the attempt ends is still timed and only
        // the restart is left out.
        if (g_Player.m_bDead || s.scene->m_nState != GAMESTATE_PLAY) {
            state.PauseTiming();
            s.Restart();
            state.ResumeTiming();
        }
    }
}

void PlayFrame(benchmark::State& state) {
    Stage s;
    if (!s.Load(kStages[state.range(0)])) {
        state.SkipWithError("stage not found (build the game's data first)");
        return;
    }
    for (auto _ : state) {
        const int32_t word = builtin::RunWord(s.frame++);
        // StatePlay takes no argument, so the script's four bytes go into the pad, from m_wDir on.
        memcpy(&g_Pad.m_wDir, &word, sizeof word);
        s.scene->StatePlay();
        if (s.scene->m_nState != GAMESTATE_PLAY) {
            state.PauseTiming();
            s.Restart();
            state.ResumeTiming();
        }
    }
}

void WorldHashOfAStep(benchmark::State& state) {
    Stage s;
    if (!s.Load(kStages[0])) {
        state.SkipWithError("stage not found (build the game's data first)");
        return;
    }
    // Sixty untimed frames put the world in mid-play; the loop then hashes that one unchanged
    // world again and again.
    for (int i = 0; i < 60; ++i) s.Steps();
    for (auto _ : state) benchmark::DoNotOptimize(HashWorld(s.scene.get()));
}

}  // namespace

// Both ends of the range count: 18 runs, indices 0 to 17 into kStages and kLabels.
BENCHMARK(LogicFrame)->DenseRange(0, 17)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlayFrame)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorldHashOfAStep)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
