// The UI's cost in a match: the shipped scene's HUD (the timer, the leaderboard's rows of
// eight guys, the follow toggle; the window's page rule shows it and fades the others out)
// while an 8-guy match runs headless,
// with the UI drawn after every frame into a hidden window's offscreen target on SDL's
// offscreen driver (Mesa's llvmpipe unless the environment asks otherwise).
//
//   MatchHud   one match of 30 s, measured from 2 s after its start to its end:
//     us_ui_step    the UI's part of the frame (pointer events, selectables, sliders, the
//                   layout of every canvas): its frame-profile bucket, per frame
//     us_ui_draw    the UI renderer: the quads built, the glyph atlas, the upload and the
//                   draw calls submitted, per frame: the main thread's CPU time, with
//                   llvmpipe's rasterizing of the frame before finished beforehand (its
//                   worker threads do that part, as a GPU would)
//     us_ui_wall    the same in wall time
//     us_ui_build   of which building the quads, before any GL call
//     us_ui         the two together: what the UI costs the CPU a frame
//     draw_calls, quads   of the last frame
//     allocs_per_frame    heap allocations of the UI's drawing a frame: a glyph new to the
//                         atlas (a pulse of the timer at a size not seen yet) takes one
//
// The frame of the match itself is bench_match's; the 3D picture bench_render's.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "allocation_counter.h"
#include "app/headless.h"
#include "app/registration.h"
#include "app/window/screens.h"
#include "engine/core/time.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/runtime/engine.h"
#include "engine/scene/frame_profile.h"
#include "engine/ui/ui_renderer.h"
#include "game/guys/player_body.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1280, kHeight = 720;

struct Gpu {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Renderer> renderer;
    std::unique_ptr<engine::UiRenderer> ui;
};

// One window for the process, kept to the end (closing it unloads the driver).
Gpu* SharedGpu() {
    static Gpu* gpu = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        auto* g = new Gpu();
        std::string error;
        g->window = engine::Window::Open(
            {.width = kWidth, .height = kHeight, .vsync = false, .hidden = true}, &error);
        if (g->window) g->renderer = engine::Renderer::Create(*g->window, &error);
        if (g->renderer) g->ui = engine::UiRenderer::Create(&error);
        if (!g->ui)
            std::fprintf(stderr, "-- no UI renderer: %s\n", error.c_str());
        else
            std::fprintf(stderr, "-- %s, %s\n", g->window->glRenderer().c_str(),
                         g->window->glVersion().c_str());
        return g;
    }();
    return gpu;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double BucketMicroseconds(std::string_view name) {
    const engine::FrameProfile& p = engine::FrameProfile::Get();
    if (p.frames() == 0) return 0;
    for (int i = 0; i < p.nameCount(); ++i)
        if (p.name(i) == name) return p.namedSeconds(i) * 1e6 / static_cast<double>(p.frames());
    return 0;
}

void MatchHud(benchmark::State& state) {
    Gpu* gpu = SharedGpu();
    if (!gpu->ui) {
        state.SkipWithError("no OpenGL context for the UI renderer");
        return;
    }
    app::RegisterAllTypes();
    // A target to draw into, bound as the frames of a window run leave theirs.
    gpu->renderer->DrawOffscreen(kWidth, kHeight);
    const engine::OverlayTarget target = gpu->renderer->frameTarget();

    double drawSeconds = 0, wallSeconds = 0, buildMilliseconds = 0;
    uint64_t frames = 0, allocations = 0;
    double started = -1;
    for (auto _ : state) {
        engine::ResetEngine();
        app::Screens pages;
        pages.keysPress = false;
        engine::World::Get().AddSystem(&pages);
        app::HeadlessOptions run;
        run.seed = 7;
        run.matchSeconds = 30;
        run.afterFrame = [&] {
            const double now = engine::Time::time();
            if (!GuyGameRunning()) return true;
            if (started < 0) started = now;
            if (now - started < 2) return true;
            if (!engine::FrameProfile::enabled()) {
                // The first draw compiles the program in the driver: not a frame's cost.
                gpu->ui->DrawOverlay(target);
                engine::FrameProfile::Enable(true);
                engine::FrameProfile::Get().Reset();
                return true;
            }
            gpu->renderer->Finish();
            const uint64_t before = bench::Allocations();
            const Clock::time_point t0 = Clock::now();
            const double cpu0 = ThreadSeconds();
            gpu->ui->DrawOverlay(target);
            drawSeconds += ThreadSeconds() - cpu0;
            wallSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
            buildMilliseconds += gpu->ui->stats().buildMilliseconds;
            allocations += bench::Allocations() - before;
            ++frames;
            return true;
        };
        const Clock::time_point t0 = Clock::now();
        const app::HeadlessResult result = app::RunHeadless(run);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        if (result.status != 0) state.SkipWithError(result.error.c_str());
        engine::World::Get().RemoveSystem(&pages);
    }
    gpu->renderer->Finish();
    const double step = BucketMicroseconds("ui");
    const double draw = frames ? drawSeconds * 1e6 / static_cast<double>(frames) : 0;
    state.counters["us_ui_step"] = step;
    state.counters["us_ui_draw"] = draw;
    state.counters["us_ui_wall"] = frames ? wallSeconds * 1e6 / static_cast<double>(frames) : 0;
    state.counters["us_ui_build"] =
        frames ? buildMilliseconds * 1e3 / static_cast<double>(frames) : 0;
    state.counters["us_ui"] = step + draw;
    state.counters["draw_calls"] = gpu->ui->stats().drawCalls;
    state.counters["quads"] = gpu->ui->stats().quads;
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
    engine::FrameProfile::Enable(false);
}

}  // namespace

BENCHMARK(MatchHud)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
