// A rendered frame of real matches: the default match as the game loads it (the shipped
// scene's first arena and its eight guys, dressed by the content tools, their dust, stars
// and the holes' puffs) and the 64 guys of the large arena (large_arena.h). Each case plays
// its match headless from the start with seed 7, as `knockhaul --headless --seed 7` does,
// the particles simulated as in a window. From a few seconds into the match on, when guys
// lie fainted, are dragged and dropped into holes, each frame the world has stepped is
// drawn offscreen at 1280 x 720 through the game's camera, in a hidden window on SDL's
// offscreen driver (Mesa's llvmpipe unless the environment asks otherwise). Drawing never
// changes the match; the window's names and leaderboard (ImGui) are not drawn.
//
//   RenderMatch/N   one iteration a frame of the match of N guys; its time is the whole frame
//                   until the picture is done (glFinish), what llvmpipe makes of it, and its
//                   CPU the submitting thread's CPU time in that frame, the driver's included
//     us_build          the renderer's own CPU: gathering the mesh renderers into instances
//                       and batches
//     us_submit         the same with the GL calls that submit them (the driver's work inside
//                       those calls included)
//     ms_frame, fps     from the start of the draw until glFinish
//     ms_process_cpu    the CPU time of every thread of the process over the same span,
//                       llvmpipe's rasterising threads included: the work a frame is, which
//                       a loaded machine stretches less than it does ms_frame
//     draw_calls, shadow_draws, triangles, instances, particles   per frame
//     allocs_per_frame  heap allocations while drawing
//     guys              in the match's roster
//   RenderMagnifiedMatch/N   the same with a magnifier over the arena's middle: a flat
//                   camera drawing into a 256 x 256 render texture before each frame's main
//                   view, read back as a window's UI would show it (its draws counted in)
//   RenderHeadless  the render step without a renderer, as headless runs have it
//
// Set KH_BENCH_SCREENSHOT=folder to save each case's last frame there as a PNG.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "allocation_counter.h"
#include "app/headless.h"
#include "app/registration.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "game/match/game_reset.h"
#include "game/match/player_controller.h"
#include "large_arena.h"
#include "toolkit/core/event_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int kWidth = 1280, kHeight = 720;
constexpr uint64_t kSeed = 7;
// Seconds of the match played before the measured frames: by then guys have fainted and
// the first are being dragged to a hole (seed 7: the first delivery at about 11 s).
constexpr double kWarmup = 8;
// Frames drawn unmeasured just before, so that buffers and the shadow map are made.
constexpr int kUnmeasuredFrames = 30;
// Measured frames: ten seconds of the match, deliveries and rebirths included.
constexpr int kFrames = 600;

struct Gpu {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Renderer> renderer;
};

// One window for the process, kept to the end (closing it unloads the driver).
Gpu* SharedGpu() {
    static Gpu* gpu = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        auto* g = new Gpu();
        std::string error;
        g->window = engine::Window::Open(
            {.width = kWidth, .height = kHeight, .vsync = false, .hidden = true}, &error);
        if (g->window) g->renderer = engine::Renderer::Create(*g->window, &error);
        if (!g->renderer)
            std::fprintf(stderr, "-- no renderer: %s\n", error.c_str());
        else
            std::fprintf(stderr, "-- %s, %s\n", g->window->glRenderer().c_str(),
                         g->window->glVersion().c_str());
        return g;
    }();
    return gpu;
}

// Game time when the current run's match started (negative before), and its roster then:
// every birth place's guy.
double matchStart = -1;
size_t matchGuys = 0;

void Setup() {
    static const bool done = [] {
        engine::Log::SetEcho(false);
        app::RegisterAllTypes();
        // Listeners stay for the process; each run sets the start anew.
        Korvel::EventManager::GameType.Add([](bool running) {
            if (!running || matchStart >= 0) return;
            matchStart = engine::Time::time();
            matchGuys = PlayerController::Players.size();
        });
        return true;
    }();
    (void)done;
}

// Plays `scene` ("": the default match) from its start, headless, with particles; after
// each frame from `fromSeconds` into the match on, calls `frame` until it returns false.
// The run's error, or empty when `frame` ended it.
std::string Play(const std::string& scene, double fromSeconds, const std::function<bool()>& frame) {
    Setup();
    ResetGame();
    // After the reset, which drops every system a run added.
    engine::ParticleSystem::SetSimulating(true);
    matchStart = -1;
    bool ended = false;
    // Set field by field: GCC's optimiser takes the fields a designated temporary leaves to
    // their defaults for uninitialised, and -Werror stops the build.
    app::HeadlessOptions run;
    run.seed = kSeed;
    run.scene = scene;
    run.afterFrame = [&] {
        if (matchStart < 0 || engine::Time::time() - matchStart < fromSeconds) return true;
        ended = !frame();
        return !ended;
    };
    const app::HeadlessResult result = app::RunHeadless(run);
    engine::ParticleSystem::SetSimulating(false);
    ResetGame();
    if (result.status != 0) return "the headless run stopped: " + result.error;
    return ended ? "" : "the match ended before the frames were drawn";
}

void MaybeSave(engine::Renderer& renderer, int guys) {
    const char* folder = std::getenv("KH_BENCH_SCREENSHOT");
    if (!folder) return;
    const std::string path = std::string(folder) + "/render_" + std::to_string(guys) + ".png";
    std::string error;
    if (!renderer.Screenshot(path, &error)) std::fprintf(stderr, "-- %s\n", error.c_str());
}

// Sums of the measured frames.
struct Totals {
    double build = 0, submit = 0, frame = 0, processCpu = 0;
    double drawCalls = 0, shadowDraws = 0, triangles = 0, instances = 0, particles = 0;
    uint64_t allocations = 0;

    void Add(const engine::Renderer::Stats& s, double frameSeconds, double cpuSeconds,
             uint64_t allocs) {
        build += s.buildMilliseconds;
        submit += s.cpuMilliseconds;
        frame += frameSeconds;
        processCpu += cpuSeconds;
        drawCalls += s.drawCalls;
        shadowDraws += s.shadowDrawCalls;
        triangles += static_cast<double>(s.triangles);
        instances += s.instances;
        particles += s.particles;
        allocations += allocs;
    }
    void Report(benchmark::State& state, int64_t frames) const {
        const double n = static_cast<double>(frames);
        state.counters["us_build"] = build * 1000 / n;
        state.counters["us_submit"] = submit * 1000 / n;
        state.counters["ms_frame"] = frame * 1000 / n;
        state.counters["fps"] = frame > 0 ? n / frame : 0;
        state.counters["ms_process_cpu"] = processCpu * 1000 / n;
        state.counters["draw_calls"] = drawCalls / n;
        state.counters["shadow_draws"] = shadowDraws / n;
        state.counters["triangles"] = triangles / n;
        state.counters["instances"] = instances / n;
        state.counters["particles"] = particles / n;
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
    }
};

// A magnifier as the props' MagnifyingGlass makes one: straight down on the arena's middle,
// 3 units each way, into a 256 x 256 picture.
void AddMagnifier() {
    engine::GameObject& o = engine::World::Get().CreateObject("Magnifier");
    o.transform().position({0, 10, 0});
    o.transform().eulerAngles({90, 0, 0});
    engine::Camera& camera = o.AddComponent<engine::Camera>();
    camera.orthographic(true);
    camera.orthographicSize(3);
    camera.targetTexture(std::make_shared<engine::RenderTexture>(256, 256, 16));
}

void RenderFrames(benchmark::State& state, bool magnifier) {
    Gpu* gpu = SharedGpu();
    if (!gpu->renderer) {
        state.SkipWithError("no OpenGL 3.3 core context");
        return;
    }
    engine::Renderer& renderer = *gpu->renderer;
    const int guys = static_cast<int>(state.range(0));
    std::unique_ptr<bench::LargeArena> arena;
    if (guys > 8) arena = std::make_unique<bench::LargeArena>();
    // The match's own frames draw nothing: the frames measured here are drawn after them.
    engine::RenderSystem::Get().renderer(nullptr);

    Totals totals;
    int unmeasured = kUnmeasuredFrames;
    const std::string error =
        Play(guys > 8 ? bench::kLargeScene : "", kWarmup - kUnmeasuredFrames / 60.0, [&] {
            if (unmeasured > 0) {
                if (magnifier && unmeasured == kUnmeasuredFrames) AddMagnifier();
                --unmeasured;
                renderer.DrawOffscreen(kWidth, kHeight);
                renderer.Finish();
                return true;
            }
            // Only the draw is timed, so the CPU column is the submitting thread's time in
            // it (the driver's share on that thread included, its waits not).
            if (state.iterations() > 0) state.ResumeTiming();
            if (!state.KeepRunning()) return false;
            const uint64_t allocsBefore = bench::Allocations();
            const double cpuBefore = ProcessCpuSeconds();
            const Clock::time_point start = Clock::now();
            renderer.DrawOffscreen(kWidth, kHeight);
            renderer.Finish();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            state.SetIterationTime(seconds);
            totals.Add(renderer.stats(), seconds, ProcessCpuSeconds() - cpuBefore,
                       bench::Allocations() - allocsBefore);
            state.PauseTiming();
            // The last frame: the picture is still there to be read.
            if (state.iterations() == state.max_iterations) MaybeSave(renderer, guys);
            return true;
        });
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    totals.Report(state, state.iterations());
    state.counters["guys"] = static_cast<double>(matchGuys);
}

void RenderMatch(benchmark::State& state) {
    RenderFrames(state, false);
}
BENCHMARK(RenderMatch)
    ->Arg(8)
    ->Arg(64)
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void RenderMagnifiedMatch(benchmark::State& state) {
    RenderFrames(state, true);
}
BENCHMARK(RenderMagnifiedMatch)
    ->Arg(8)
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void RenderHeadless(benchmark::State& state) {
    engine::Renderer* attached = engine::RenderSystem::Get().renderer();
    engine::RenderSystem::Get().renderer(nullptr);
    size_t meshRenderers = 0;
    const std::string error = Play("", kWarmup, [&] {
        for (auto _ : state) engine::RenderSystem::Get().OnRender();
        meshRenderers = engine::RenderSystem::Get().meshRenderers().size();
        return false;
    });
    engine::RenderSystem::Get().renderer(attached);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["mesh_renderers"] = static_cast<double>(meshRenderers);
}
BENCHMARK(RenderHeadless)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
