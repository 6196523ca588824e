// The start of a headless match: what `knockhaul --headless` spends before the first match
// can be played.
//
//   ToFirstMesh    RunHeadless from nothing until the frame in which the first level's
//                  navigation mesh exists: the scene file, the level build, the bake, the
//                  frames before it. `ms_first` is the process's first run (nothing read
//                  yet), the time column every later one (content files cached)
//   *Bake/0        engine::BakeLevel alone on the shipped yard (and the large arena), every
//                  time from nothing: gathering the colliders, Recast's build, Detour's
//                  tile. `polygons` says what it baked, so a cheaper bake can show it bakes
//                  the same mesh
//   *Bake/1        the same level baked again in the same process: the tile kept from
//                  the first bake (BakedNavMesh::Bake), as every match after the scene's
//                  content check gets it
//   YardBuildAndBake  the played level alone, as the level builder makes it: the yard
//                  placed in the world from its template, then baked from nothing
//
//   The scene's content check bakes every level of the list when the scene loads; those
//   bakes run side by side on threads (game/match/content_checks.cpp), so `ms_first`
//   carries about one bake, not one per level.
//
// Each reports its heap allocations (`allocs`) per run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "allocation_counter.h"
#include "app/headless.h"
#include "app/registration.h"
#include "engine/core/log.h"
#include "engine/nav/level_geometry.h"
#include "engine/nav/navigation.h"
#include "engine/runtime/engine.h"
#include "engine/scene/asset.h"
#include "engine/scene/world.h"
#include "game/match/game_reset.h"
#include "large_arena.h"

namespace {

using Clock = std::chrono::steady_clock;

void Setup() {
    static const bool done = [] {
        engine::Log::SetEcho(false);
        app::RegisterAllTypes();
        return true;
    }();
    (void)done;
}

double first = -1;

void ToFirstMesh(benchmark::State& state) {
    Setup();
    ResetGame();
    uint64_t allocs = 0;
    for (auto _ : state) {
        const uint64_t before = bench::Allocations();
        const Clock::time_point start = Clock::now();
        // Set field by field: GCC's optimiser takes the fields a designated temporary leaves to
        // their defaults for uninitialised, and -Werror stops the build.
        app::HeadlessOptions run;
        run.seed = 7;
        run.afterFrame = [] { return !engine::Navigation::HasMesh(); };
        const app::HeadlessResult result = app::RunHeadless(run);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        allocs += bench::Allocations() - before;
        if (result.status != 0) {
            state.SkipWithError(("the headless run stopped: " + result.error).c_str());
            break;
        }
        if (first < 0) first = seconds;
        state.SetIterationTime(seconds);
        state.counters["frames"] = static_cast<double>(result.frames);
        ResetGame();
    }
    state.counters["ms_first"] = first * 1e3;
    state.counters["allocs"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations());
}
BENCHMARK(ToFirstMesh)->UseManualTime()->Unit(benchmark::kMillisecond);

void LevelBake(benchmark::State& state, const char* level) {
    Setup();
    ResetGame();
    engine::GameObject& root = engine::Instantiate(engine::Assets::Load<engine::Template>(level));
    const bool kept = state.range(0) != 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        if (!kept) engine::BakedNavMesh::ForgetBakes();
        const uint64_t before = bench::Allocations();
        engine::BakeLevel(root.transform(), level);
        allocs += bench::Allocations() - before;
    }
    state.counters["polygons"] = engine::Navigation::current()->polygonCount();
    state.counters["allocs"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations());
    ResetGame();
}
void YardBake(benchmark::State& state) {
    LevelBake(state, bench::kYardLevel);
}
void LargeArenaBake(benchmark::State& state) {
    const bench::LargeArena arena;
    LevelBake(state, bench::kLargeLevel);
}
BENCHMARK(YardBake)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The played level alone, as the level builder makes it: the yard's template (read once)
// placed in the world, then baked from nothing; the level is destroyed again between runs,
// outside the time.
void YardBuildAndBake(benchmark::State& state) {
    Setup();
    ResetGame();
    const engine::Template& level = engine::Assets::Load<engine::Template>(bench::kYardLevel);
    uint64_t allocs = 0;
    for (auto _ : state) {
        engine::BakedNavMesh::ForgetBakes();
        const uint64_t before = bench::Allocations();
        const Clock::time_point start = Clock::now();
        engine::GameObject& root = engine::Instantiate(level);
        engine::BakeLevel(root.transform(), bench::kYardLevel);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        allocs += bench::Allocations() - before;
        engine::World::Get().DestroyImmediate(root);
    }
    state.counters["allocs"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations());
    ResetGame();
}
BENCHMARK(YardBuildAndBake)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LargeArenaBake)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
