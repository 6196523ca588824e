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
//   WholeFrame  the window's whole frame in the same match (30 s, measured from 2 s after its
//               start to its end): the simulation, the UI step, the 3D picture built and
//               submitted by the render step, then what the window adds after the frame (the
//               name labels and score pops of new guys and points, the UI's quads built and
//               submitted), all on the main thread, into an offscreen target of 1280 x 720;
//               llvmpipe rasterizes on its own threads (as a GPU would) and each frame is
//               finished before the next begins, outside the measure
//     us_frame_cpu   the main thread's CPU a frame, all of the above (goal: under 2,000)
//     us_frame_p99   the 99th percentile frame's
//     us_frame_wall  the same frames in wall time
//     us_sim         the frame less its render and UI steps and the UI's drawing
//     us_ui_step     the UI step (its frame-profile bucket)
//     us_render      the render step: the renderer's gathering and its GL calls
//     us_ui_draw     the UI renderer's quads and GL calls, CPU time
//     hud_draw_calls, hud_quads   the UI's a frame (hud_draw_calls_most: in the worst frame);
//                    draw_calls the 3D picture's, its shadow pass included
//
// The frame of the match itself is bench_match's; the 3D picture alone bench_render's.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "app/headless.h"
#include "app/registration.h"
#include "app/window/name_labels.h"
#include "app/window/score_pops.h"
#include "app/window/screens.h"
#include "engine/core/time.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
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

void WholeFrame(benchmark::State& state) {
    Gpu* gpu = SharedGpu();
    if (!gpu->ui) {
        state.SkipWithError("no OpenGL context for the UI renderer");
        return;
    }
    app::RegisterAllTypes();
    engine::Renderer& renderer = *gpu->renderer;

    std::vector<double> cpu;  // each measured frame's, seconds
    double wallSeconds = 0, uiDrawSeconds = 0, hudCalls = 0, hudQuads = 0, calls = 0;
    int hudCallsMost = 0;
    double started = -1, frameCpu0 = 0;
    Clock::time_point frameWall0;
    for (auto _ : state) {
        engine::ResetEngine();
        // As a window run has it: the pages' rule, particles, the renderer in the frame.
        app::Screens pages;
        pages.keysPress = false;
        engine::World::Get().AddSystem(&pages);
        engine::ParticleSystem::SetSimulating(true);
        renderer.offscreenTarget(kWidth, kHeight);
        engine::RenderSystem::Get().renderer(&renderer);
        app::ScorePops pops;
        app::HeadlessOptions run;
        run.seed = 7;
        run.matchSeconds = 30;
        run.frameSeconds = [&] {
            frameWall0 = Clock::now();
            frameCpu0 = ThreadSeconds();
            return 1.0f / 60.0f;
        };
        run.afterFrame = [&] {
            app::AddNameLabels();
            pops.Frame();
            const double uiCpu0 = ThreadSeconds();
            gpu->ui->DrawOverlay(renderer.frameTarget());
            const double end = ThreadSeconds();
            const Clock::time_point wallEnd = Clock::now();
            // llvmpipe's part, as a GPU's, is not the frame's CPU.
            renderer.Finish();
            const double now = engine::Time::time();
            if (!GuyGameRunning()) return true;
            if (started < 0) started = now;
            if (now - started < 2) return true;
            if (!engine::FrameProfile::enabled()) {
                engine::FrameProfile::Enable(true);
                engine::FrameProfile::Get().Reset();
                return true;
            }
            cpu.push_back(end - frameCpu0);
            wallSeconds += std::chrono::duration<double>(wallEnd - frameWall0).count();
            uiDrawSeconds += end - uiCpu0;
            hudCalls += gpu->ui->stats().drawCalls;
            hudCallsMost = std::max(hudCallsMost, gpu->ui->stats().drawCalls);
            hudQuads += gpu->ui->stats().quads;
            calls += renderer.stats().drawCalls;
            return true;
        };
        const Clock::time_point t0 = Clock::now();
        const app::HeadlessResult result = app::RunHeadless(run);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        if (result.status != 0) state.SkipWithError(result.error.c_str());
        engine::World::Get().RemoveSystem(&pages);
        engine::RenderSystem::Get().renderer(nullptr);
        engine::ParticleSystem::SetSimulating(false);
        renderer.offscreenTarget(0, 0);
    }
    if (cpu.empty()) return;
    const double n = static_cast<double>(cpu.size());
    double total = 0;
    for (double c : cpu) total += c;
    std::vector<double> sorted = cpu;
    std::sort(sorted.begin(), sorted.end());
    const double step = BucketMicroseconds("ui"), render = BucketMicroseconds("render");
    const double frame = total * 1e6 / n, uiDraw = uiDrawSeconds * 1e6 / n;
    state.counters["us_frame_cpu"] = frame;
    state.counters["us_frame_p99"] = sorted[static_cast<size_t>(0.99 * (n - 1))] * 1e6;
    state.counters["us_frame_wall"] = wallSeconds * 1e6 / n;
    state.counters["us_sim"] = frame - step - render - uiDraw;
    state.counters["us_ui_step"] = step;
    state.counters["us_render"] = render;
    state.counters["us_ui_draw"] = uiDraw;
    state.counters["hud_draw_calls"] = hudCalls / n;
    state.counters["hud_draw_calls_most"] = hudCallsMost;
    state.counters["hud_quads"] = hudQuads / n;
    state.counters["draw_calls"] = calls / n;
    state.counters["frames"] = n;
    engine::FrameProfile::Enable(false);
}

}  // namespace

BENCHMARK(WholeFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MatchHud)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
