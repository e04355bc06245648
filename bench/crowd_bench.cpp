// Crowded stages at the entity limit: logic steps with 1,000, 10,000 and 50,000 characters and
// as many shots, at hit-check levels 1 and 10, timed one by one with the broad phase and with the
// plain loops over whole lists (the reference), whose worlds must hash alike after every step.
// Two crowds: as a stage wakes its characters (one in ten always awake, the others while the
// view shows them), and every character awake at every step. Also the allocations per step, the
// peak heap of each crowd and a frame of every built-in stage at level 10 in both modes. The
// summary at the end sets every figure beside its target. Times are the thread's processor
// time: the machine is shared.
//
// The reference runs only as many steps as fit its budget (--reference_budget=SECONDS, 30 by
// default), estimated from the smaller crowd at the same level; a crowd whose one step would not
// fit is skipped, and the output says so.
#include "tests/game/builtin_stages.h"
#include "tests/game/crowd_stage.h"
#include "scenes/game_broadphase.h"
#include "stage/stage_file.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {
std::atomic<long> s_nAllocs{0};
std::atomic<long> s_nLiveBytes{0};
std::atomic<long> s_nPeakBytes{0};
}

// Counting replacements of the global allocation functions, on malloc and free: calls, and the
// bytes live and at their peak.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
void* Counted(void* p) {
    if (!p) return p;
    s_nAllocs.fetch_add(1, std::memory_order_relaxed);
    const long live = s_nLiveBytes.fetch_add((long)malloc_usable_size(p), std::memory_order_relaxed) +
                      (long)malloc_usable_size(p);
    long peak = s_nPeakBytes.load(std::memory_order_relaxed);
    while (live > peak && !s_nPeakBytes.compare_exchange_weak(peak, live)) {
    }
    return p;
}
// The aligned forms serve the object lists' large blocks.
void* AlignedAlloc(size_t n, std::align_val_t a) {
    const size_t align = (size_t)a;
    return Counted(aligned_alloc(align, ((n ? n : 1) + align - 1) / align * align));
}
}
void* operator new(size_t n) {
    void* p = Counted(malloc(n ? n : 1));
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new(size_t n, std::align_val_t a) {
    void* p = AlignedAlloc(n, a);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return AlignedAlloc(n, a); }
void operator delete(void* p) noexcept {
    if (!p) return;
    s_nLiveBytes.fetch_sub((long)malloc_usable_size(p), std::memory_order_relaxed);
    free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { operator delete(p); }

namespace {

double g_dReferenceBudget = 30;   // seconds of reference steps per crowd
constexpr int kWarmFrames = 10;   // frames played before the timing (storage grows there)
int g_nTimedSteps = 20;            // --steps=N

// Seconds of this thread's processor time: on a machine shared with other work the wall clock
// also counts the time the thread waited for a core.
double Now() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

std::string LoadAverage() {
    char text[128] = "?";
    if (FILE* f = fopen("/proc/loadavg", "r")) {
        if (!fgets(text, sizeof text, f)) text[0] = 0;
        fclose(f);
    }
    text[strcspn(text, "\n")] = 0;
    return text;
}

// About 0.6 characters a cell, twice as wide as high; awake: the share always awake, in percent.
crowd::Spec CrowdSpec(int count, int level, int awake) {
    crowd::Spec spec;
    const double cells = count / 0.6;
    int width = 32;
    while (width < 512 && (double)width * width < 2 * cells) width *= 2;
    spec.width = width;
    spec.height = (int)(cells / width) + 1;
    if (spec.height < 15) spec.height = 15;
    spec.characters = count;
    spec.shots = count;
    spec.level = level;
    spec.seed = 20250 + (uint32_t)count;
    spec.mortal = 0;
    spec.calm = 1;
    spec.awake = awake;
    return spec;
}

struct CrowdResult {
    int count = 0, level = 0, awake = 0;
    double broadMs = 0, broadMaxMs = 0, referenceMs = 0;
    double aloneMs = 0, aloneReferenceMs = 0;   // the interaction and the push-outs alone
    std::vector<double> aloneSamples;           // each time they were timed alone
    std::vector<uint64_t> aloneHashes;          // the world's hash after each
    int referenceSteps = 0, compared = 0, same = 1;
    double allocsPerStep = 0, peakMB = 0;
    size_t characters = 0, shots = 0;
    int playerAlive = 1;
    std::string note;
};
std::vector<CrowdResult> g_Crowds;

size_t ShotCount(const GameScene& s) { return s.m_lpEnemyShots.size() + g_Player.m_lpShotList->size(); }

// The collision work of a step alone, timed between two steps: the team interaction, then the
// push-out of every character that the other characters' pass would move, with the solid index
// open, as in the step. With the grids, the marks of the last step's first walk tell, as in the
// step, which characters may take part (they hold until the next step's walk).
double CollisionAlone(crowd::World& world, uint64_t& hash) {
    GameScene& s = *world.scene;
    EnemyList& list = *g_lpEnemyList;
    const int marks = IsBroadPhaseOn();
    s.m_bPassMarks = marks;
    const double t0 = Now();
    s.InteractTeams();
    {
        const SolidIndexScope solids(&list, marks ? PASSMARK_SOLID : 0, &s.m_RestEntries);
        s.PushOutOfBlocks(&g_Player, &list);
        for (auto it = list.begin(); it != list.end(); ++it) {
            const uint8_t mark = list.Mark(it);
            if (marks && mark && !(mark & PASSMARK_OTHERS)) continue;
            Enemy& e = *it;
            if (!e.m_bDead && e.m_Record.m_nBlockMode != 1 && s.IsSwitchOn(e.m_dwSwitchMask) && e.IsActive(s.m_dwGroupMask))
                s.PushOutOfBlocks(&e, &list);
        }
    }
    const double ms = (Now() - t0) * 1000;
    s.m_bPassMarks = 0;
    hash = HashWorld(&s);
    return ms;
}

// The collision work is timed alone at a few points of the timed steps, the same in both runs
// (so that they play the same worlds): before steps every - 1, 2 every - 1 ..., after the
// storage has grown for the shots put in when the timing starts.
constexpr int kAloneSamples = 5;
bool TimesAloneBefore(int step) {
    const int every = std::max(1, g_nTimedSteps / kAloneSamples);
    return (step + 1) % every == 0 && step / every < kAloneSamples;
}

double Mean(const std::vector<double>& v, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n && i < v.size(); ++i) sum += v[i];
    return n ? sum / (double)std::min(n, v.size()) : 0;
}

// The timed steps begin with as many shots in flight as the crowd has characters.
void TopUpShots(crowd::World& world, const crowd::Spec& spec) {
    const int missing = spec.shots - (int)ShotCount(*world.scene);
    if (missing > 0) crowd::SeedShots(*world.scene, spec, missing, 1);
}

// A step, and the draw pass after the last step of a frame (as the play frame runs them).
void StepAndDraw(crowd::World& world, long index) {
    world.Step(index);
    if ((index + 1) % g_StageHeader.m_nSteps == 0) world.Draw();
}

CrowdResult RunCrowd(int count, int level, int awake) {
    CrowdResult r;
    r.count = count;
    r.level = level;
    r.awake = awake;
    const crowd::Spec spec = CrowdSpec(count, level, awake);
    std::vector<uint64_t> hashes;
    {
        SetBroadPhase(1);
        // The stage of the crowd before goes first, so that the peak is this crowd's own.
        StageCells().swap(g_StageCells);
        s_nPeakBytes.store(s_nLiveBytes.load());
        crowd::World world(spec);
        const int perFrame = g_StageHeader.m_nSteps;
        long index = 0;
        for (; index < kWarmFrames * perFrame; ++index) StepAndDraw(world, index);
        TopUpShots(world, spec);
        r.characters = g_lpEnemyList->size();
        r.shots = ShotCount(*world.scene);
        double total = 0;
        long allocs = 0;
        for (int i = 0; i < g_nTimedSteps; ++i, ++index) {
            if (TimesAloneBefore(i)) {
                uint64_t hash = 0;
                r.aloneSamples.push_back(CollisionAlone(world, hash));
                r.aloneHashes.push_back(hash);
            }
            const long before = s_nAllocs.load();
            const double t0 = Now();
            world.Step(index);
            const double t = (Now() - t0) * 1000;
            allocs += s_nAllocs.load() - before;
            total += t;
            if (t > r.broadMaxMs) r.broadMaxMs = t;
            if (g_dReferenceBudget > 0) hashes.push_back(HashWorld(world.scene.get()));
            if ((index + 1) % perFrame == 0) world.Draw();
        }
        r.playerAlive = !g_Player.m_bDead && world.scene->m_nState == GAMESTATE_PLAY;
        r.broadMs = total / g_nTimedSteps;
        r.aloneMs = Mean(r.aloneSamples, r.aloneSamples.size());
        r.allocsPerStep = (double)allocs / g_nTimedSteps;
        r.peakMB = (double)s_nPeakBytes.load() / (1024.0 * 1024.0);
    }
    // The reference plays the same world: the same warm-up (with the grids, which give the same
    // worlds), then the timed steps with the plain loops.
    double estimate = -1;
    for (const CrowdResult& smaller : g_Crowds)
        if (smaller.level == level && smaller.awake == awake && smaller.referenceSteps > 0 && smaller.count < count)
            estimate = smaller.referenceMs / 1000 * ((double)count / smaller.count) * ((double)count / smaller.count);
    int steps = g_dReferenceBudget > 0 ? g_nTimedSteps : 0;
    if (estimate > 0) {
        steps = (int)(g_dReferenceBudget / estimate);
        if (steps > g_nTimedSteps) steps = g_nTimedSteps;
    }
    if (steps < 1) {
        char text[160];
        snprintf(text, sizeof text, "reference skipped: about %.0f s a step (from the smaller crowd), over the %.0f s budget",
                 estimate, g_dReferenceBudget);
        r.note = text;
        return r;
    }
    {
        crowd::World world(spec);
        const int perFrame = g_StageHeader.m_nSteps;
        long index = 0;
        for (; index < kWarmFrames * perFrame; ++index) StepAndDraw(world, index);
        TopUpShots(world, spec);
        SetBroadPhase(0);
        std::vector<double> alone;
        double total = 0;
        for (int i = 0; i < steps; ++i, ++index) {
            if (TimesAloneBefore(i)) {
                uint64_t hash = 0;
                alone.push_back(CollisionAlone(world, hash));
                if (hash != r.aloneHashes[alone.size() - 1]) r.same = 0;
            }
            const double t0 = Now();
            world.Step(index);
            total += (Now() - t0) * 1000;
            ++r.compared;
            if (HashWorld(world.scene.get()) != hashes[(size_t)i]) r.same = 0;
            if ((index + 1) % perFrame == 0) world.Draw();
        }
        SetBroadPhase(1);
        r.referenceSteps = steps;
        r.referenceMs = total / steps;
        // Both over the points the reference reached.
        r.aloneReferenceMs = Mean(alone, alone.size());
        r.aloneMs = Mean(r.aloneSamples, alone.size());
    }
    if (steps < g_nTimedSteps) r.note = "reference: " + std::to_string(steps) + " steps in its budget";
    return r;
}

void Crowd(benchmark::State& state) {
    CrowdResult r;
    for (auto _ : state) {
        r = RunCrowd((int)state.range(0), (int)state.range(1), (int)state.range(2));
        state.SetIterationTime(r.broadMs / 1000);
    }
    state.counters["max_ms"] = r.broadMaxMs;
    state.counters["ref_ms"] = r.referenceMs;
    state.counters["ratio"] = r.referenceMs > 0 ? r.referenceMs / r.broadMs : 0;
    state.counters["alone_ms"] = r.aloneMs;
    state.counters["alone_ratio"] = r.aloneReferenceMs > 0 ? r.aloneReferenceMs / r.aloneMs : 0;
    state.counters["same_hash"] = r.compared ? r.same : -1;
    state.counters["allocs/step"] = r.allocsPerStep;
    state.counters["peak_MB"] = r.peakMB;
    state.counters["characters"] = (double)r.characters;
    state.counters["shots"] = (double)r.shots;
    state.SetLabel(r.note);
    g_Crowds.push_back(r);
}

// ---- the built-in stages ----

using builtin::kStages;
using builtin::kLabels;
constexpr int kStageFrames = 600;


struct StageResult {
    std::string label;
    size_t characters = 0;
    double broadUs = 0, referenceUs = 0;
    int same = 1;
};
std::vector<StageResult> g_Stages;

// Microseconds of logic a frame (ten steps) over the run; an attempt that ends starts over
// outside the timing.
double PlayStage(int index, int broad, std::vector<uint64_t>& hashes, int compare, int& same, size_t& characters) {
    const std::string path = std::string(GAME_DIR_PATH) + "\\data\\" + kStages[index] + ".stg3k450";
    if (!ReadStageFile(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames,
                       g_szItemNames, nullptr, path.c_str(), g_UndoCells, false))
        return -1;
    g_StageHeader.m_nHitCheckLevel = 10;
    g_nPlayMode = PLAYMODE_NORMAL;
    SetBroadPhase(broad);
    auto scene = std::make_unique<GameScene>();
    g_lpGameScene = scene.get();
    scene->m_nFps = 60;
    auto restart = [&] {
        scene->SetStage(g_StageHeader, g_StageCells, &g_lpEnemyList, g_Items);
        scene->m_nState = GAMESTATE_PLAY;
    };
    restart();
    characters = g_lpEnemyList->size();
    double total = 0;
    size_t h = 0;
    for (long frame = 0; frame < kStageFrames; ++frame) {
        const int32_t word = builtin::RunWord(frame);
        const double t0 = Now();
        for (int step = 1; step <= g_StageHeader.m_nSteps; ++step) {
            scene->m_nStepInFrame = step;
            if (scene->RunLogicStep(word) == STEP_END_FRAME) break;
        }
        total += Now() - t0;
        const uint64_t hash = HashWorld(scene.get());
        if (!compare) hashes.push_back(hash);
        else if (h >= hashes.size() || hashes[h] != hash) same = 0;
        ++h;
        if (g_Player.m_bDead || scene->m_nState != GAMESTATE_PLAY) restart();
    }
    SetBroadPhase(1);
    g_lpGameScene = nullptr;
    delete g_lpEnemyList;
    g_lpEnemyList = nullptr;
    return total * 1e6 / kStageFrames;
}

void BuiltInStage(benchmark::State& state) {
    StageResult r;
    r.label = kLabels[state.range(0)];
    for (auto _ : state) {
        std::vector<uint64_t> hashes;
        int same = 1;
        r.broadUs = PlayStage((int)state.range(0), 1, hashes, 0, same, r.characters);
        if (r.broadUs < 0) {
            state.SkipWithError("stage not found (build the game's data first)");
            return;
        }
        r.referenceUs = PlayStage((int)state.range(0), 0, hashes, 1, same, r.characters);
        r.same = same;
        state.SetIterationTime(r.broadUs / 1e6);
    }
    state.counters["ref_us"] = r.referenceUs;
    state.counters["same_hash"] = r.same;
    state.counters["characters"] = (double)r.characters;
    state.SetLabel(r.label + ", a frame of 10 steps");
    g_Stages.push_back(r);
}

}  // namespace

BENCHMARK(BuiltInStage)->DenseRange(0, 17)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Crowd)
    ->ArgNames({"characters", "level", "awake"})
    ->ArgsProduct({{1000, 10000, 50000}, {1, 10}, {10, 100}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "--reference_budget=", 19) == 0) g_dReferenceBudget = atof(argv[i] + 19);
        else if (strncmp(argv[i], "--steps=", 8) == 0) g_nTimedSteps = atoi(argv[i] + 8) > 0 ? atoi(argv[i] + 8) : 1;
        else args.push_back(argv[i]);
    }
    int n = (int)args.size();
    const std::string loadBefore = LoadAverage();
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    printf("\nload average before: %s, after: %s (15 cores shared)\n", loadBefore.c_str(), LoadAverage().c_str());
    double worstStage = 0;
    if (!g_Stages.empty()) {
        printf("\nBuilt-in stages at level 10, logic of a frame (ten steps), us:\n");
        printf("  %-6s %10s %10s %12s %8s %6s\n", "stage", "characters", "grid", "reference", "ratio", "same");
        for (const StageResult& s : g_Stages) {
            printf("  %-6s %10zu %10.1f %12.1f %8.2f %6s\n", s.label.c_str(), s.characters, s.broadUs, s.referenceUs,
                   s.broadUs > 0 ? s.referenceUs / s.broadUs : 0, s.same ? "yes" : "NO");
            if (s.broadUs > worstStage) worstStage = s.broadUs;
        }
    }
    if (!g_Crowds.empty()) {
        printf("\nCrowds, ms a logic step (as many shots in flight as characters when the timing starts):\n");
        printf("  %-6s %10s %5s %8s %8s %10s %7s | %8s %10s %7s | %5s %11s %8s %7s %6s\n", "crowd", "characters",
               "level", "grid", "max", "reference", "ratio", "alone", "reference", "ratio", "same", "allocs/step",
               "peak MB", "shots", "alive");
        for (const CrowdResult& c : g_Crowds) {
            char ref[32] = "skipped", ratio[32] = "-", alone[32] = "skipped", aloneRatio[32] = "-";
            if (c.referenceSteps > 0) {
                snprintf(ref, sizeof ref, "%.1f", c.referenceMs);
                snprintf(ratio, sizeof ratio, "%.0f", c.referenceMs / c.broadMs);
                snprintf(alone, sizeof alone, "%.1f", c.aloneReferenceMs);
                snprintf(aloneRatio, sizeof aloneRatio, "%.0f", c.aloneReferenceMs / c.aloneMs);
            }
            printf("  %-6s %10zu %5d %8.2f %8.2f %10s %7s | %8.2f %10s %7s | %5s %11.2f %8.0f %7zu %6s  %s\n",
                   c.awake == 100 ? "awake" : "stage", c.characters, c.level, c.broadMs, c.broadMaxMs, ref, ratio,
                   c.aloneMs, alone, aloneRatio, c.compared ? (c.same ? "yes" : "NO") : "-", c.allocsPerStep, c.peakMB,
                   c.shots, c.playerAlive ? "yes" : "no", c.note.c_str());
        }
        printf("  stage: one character in ten always awake, the others while the view shows them; awake: all.\n"
               "  alone: the team interaction and the push-out of every moving character by themselves, timed\n"
               "  between steps at up to five points of the timed steps after the first (the same in both\n"
               "  runs), the mean.\n");
    }
    // Every target beside its figure.
    printf("\nTargets:\n");
    for (const CrowdResult& c : g_Crowds)
        if (c.count == 50000 && c.level == 1)
            printf("  a step with 50,000 characters and 50,000 shots at level 1 within 16 ms: %.2f ms (%s crowd)\n",
                   c.broadMs, c.awake == 100 ? "awake" : "stage");
    for (const CrowdResult& c : g_Crowds)
        if (c.count == 10000) {
            if (!c.referenceSteps) {
                printf("  at 10,000 the grid 100 times faster than the reference: reference skipped (%s crowd, level %d)\n",
                       c.awake == 100 ? "awake" : "stage", c.level);
                continue;
            }
            printf("  at 10,000 the grid 100 times faster than the reference, hashes identical: the collision work %.0f "
                   "times, the whole step %.0f times, %s (%s crowd, level %d)\n",
                   c.aloneReferenceMs / c.aloneMs, c.referenceMs / c.broadMs, c.same ? "identical" : "DIFFERENT",
                   c.awake == 100 ? "awake" : "stage", c.level);
        }
    if (!g_Stages.empty())
        printf("  a frame of ten logic steps of a built-in stage well under 1 ms: at most %.0f us\n", worstStage);
    double allocs = 0, peak = 0;
    for (const CrowdResult& c : g_Crowds) {
        if (c.allocsPerStep > allocs) allocs = c.allocsPerStep;
        if (c.count == 50000 && c.peakMB > peak) peak = c.peakMB;
    }
    if (!g_Crowds.empty())
        printf("  no allocation a step in the steady state: at most %.2f a step; peak heap at the limit %.0f MB\n", allocs,
               peak);
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) == 0) printf("peak resident memory of the run: %.0f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
