// Many guys on one large generated arena (bench::LargeArena(guys)): the frame time of a
// running match with 64, 256 and 1,000 guys, on one core, and where it goes.
//
// Each plays the shipped scene headless with seed 7 on an arena sized for its guys, lets
// the match run `kWarmup` seconds (the spawns, the first paths, the first knock-downs),
// then times `kFrames` frames and stops: a whole 1,000-guy match would take many minutes.
//
//   ms_frame          wall milliseconds per timed frame
//   ms_<bucket>       the frame profile's split of it (physics, navigation, animation, rig,
//                     logic: every component hook; ui; rest), per frame; of physics and
//                     navigation, the bare library calls (ms_bullet_step, ms_crowd_update)
//   allocs_per_frame  heap allocations per timed frame (KH_BENCH_TRACE_ALLOCATIONS=1 prints
//                     each one's call stack, as bench_match does)
//   guys              in the roster when the match started

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "allocation_counter.h"
#include "app/headless.h"
#include "app/registration.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/asset.h"
#include "engine/scene/frame_profile.h"
#include "game/match/game_reset.h"
#include "game/match/player_controller.h"
#include "large_arena.h"
#include "toolkit/core/event_manager.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::FrameProfile;

constexpr double kWarmup = 4;  // seconds of the running match before the timed frames
constexpr int kFrames = 120;

double matchStart = -1;
size_t guysAtStart = 0;

void MatchTypeChanged(bool running) {
    if (running && matchStart < 0) {
        matchStart = engine::Time::time();
        guysAtStart = PlayerController::Players.size();
    }
}

void Setup() {
    static const bool done = [] {
        engine::Log::SetEcho(false);
        app::RegisterAllTypes();
        Korvel::EventManager::GameType.Add(&MatchTypeChanged);
        return true;
    }();
    (void)done;
}

void Report(benchmark::State& state, double wallSeconds) {
    const FrameProfile& p = FrameProfile::Get();
    using Phase = FrameProfile::Phase;
    const double perFrame = 1e3 / static_cast<double>(p.frames());
    const double logic = p.seconds(Phase::Starts) + p.seconds(Phase::FixedUpdate) +
                         p.seconds(Phase::FixedRoutines) + p.seconds(Phase::Update) +
                         p.seconds(Phase::Routines) + p.seconds(Phase::Tweens) +
                         p.seconds(Phase::LateUpdate) + p.seconds("contact hooks");
    // The library calls are sections of their own inside the physics and navigation buckets.
    const double bullet = p.seconds("bullet step"), crowd = p.seconds("crowd update");
    const struct {
        const char* name;
        double seconds;
    } buckets[] = {
        {"ms_physics", p.seconds("physics") + bullet},
        {"ms_navigation", p.seconds("navigation") + crowd},
        {"ms_animation", p.seconds("animation")},
        {"ms_rig", p.seconds("rig")},
        {"ms_logic", logic},
        {"ms_ui", p.seconds("ui")},
    };
    double named = 0;
    for (const auto& b : buckets) {
        state.counters[b.name] = b.seconds * perFrame;
        named += b.seconds;
    }
    state.counters["ms_rest"] = (p.totalSeconds() - named) * perFrame;
    state.counters["ms_bullet_step"] = bullet * perFrame;
    state.counters["ms_crowd_update"] = crowd * perFrame;
    state.counters["ms_frame"] = wallSeconds * 1e3 / kFrames;
    std::fprintf(stderr, "-- %lld guys: frame profile over %llu frames, ms per frame\n",
                 static_cast<long long>(state.range(0)),
                 static_cast<unsigned long long>(p.frames()));
    for (int i = 0; i < FrameProfile::kPhaseCount; ++i)
        if (p.seconds(static_cast<Phase>(i)) > 0)
            std::fprintf(stderr, "   phase  %-16s %9.3f\n",
                         FrameProfile::PhaseName(static_cast<Phase>(i)),
                         p.seconds(static_cast<Phase>(i)) * perFrame);
    for (int i = 0; i < p.nameCount(); ++i)
        if (p.namedSeconds(i) > 0)
            std::fprintf(stderr, "   named  %-16.*s %9.3f\n", static_cast<int>(p.name(i).size()),
                         p.name(i).data(), p.namedSeconds(i) * perFrame);
}

void LargeCrowd(benchmark::State& state) {
    Setup();
    ResetGame();
    const int guys = static_cast<int>(state.range(0));
    const bench::LargeArena arena(guys);
    // Every size has its level at the same path: none loaded for another size may stay.
    engine::Assets::Clear();
    for (auto _ : state) {
        matchStart = -1;
        int timed = -1;  // frames timed so far; -1 before the warm-up ends
        uint64_t allocsBefore = 0;
        Clock::time_point start;
        double wall = 0;
        const app::HeadlessResult result = app::RunHeadless(
            {.seed = 7, .scene = bench::kLargeScene, .play = {.guys = guys}, .afterFrame = [&] {
                 if (timed < 0) {
                     if (matchStart < 0 || engine::Time::time() - matchStart < kWarmup) return true;
                     timed = 0;
                     FrameProfile::Get().Reset();
                     FrameProfile::Enable(true);
                     allocsBefore = bench::Allocations();
                     bench::traceAllocations = std::getenv("KH_BENCH_TRACE_ALLOCATIONS") != nullptr;
                     start = Clock::now();
                     return true;
                 }
                 if (++timed < kFrames) return true;
                 wall = std::chrono::duration<double>(Clock::now() - start).count();
                 bench::traceAllocations = false;
                 FrameProfile::Enable(false);
                 state.counters["allocs_per_frame"] =
                     static_cast<double>(bench::Allocations() - allocsBefore) / kFrames;
                 return false;
             }});
        if (result.status != 0 || timed < kFrames) {
            state.SkipWithError(("the headless run stopped: " + result.error).c_str());
            break;
        }
        state.SetIterationTime(wall);
        state.counters["guys"] = static_cast<double>(guysAtStart);
        Report(state, wall);
    }
    FrameProfile::Enable(false);
    ResetGame();
    engine::Assets::Clear();
}
BENCHMARK(LargeCrowd)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
