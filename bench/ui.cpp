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
//               start to its end): the simulation with the UI step, what the window adds
//               after it (the name labels and score pops of new guys and points), the 3D
//               picture built and submitted (the render step's call, made after the frame
//               to time it alone), the UI's quads built and submitted, all on the main
//               thread, into an offscreen target of 1280 x 720. llvmpipe rasterizes on its
//               own threads, as a GPU would, and each frame is finished outside the measure;
//               its vertex work runs inside the GL calls on the main thread, which a GPU's
//               driver would not do. Thread CPU time throughout:
//     us_frame_cpu   the main thread's CPU a frame, all of the above (goal: under 2,000)
//     us_frame_p99   the 99th percentile frame's
//     us_frame_wall  the same frames in wall time
//     us_world       the world's frame (simulation, UI step) and the labels and pops
//     us_ui_step     of which the UI step (its frame-profile bucket, wall time)
//     us_3d          the 3D picture: the renderer's gathering and its GL calls
//     us_3d_build    of which the gathering, before any GL call
//     us_ui_draw     the UI renderer's quads and GL calls
//     us_ui_build    of which the quads, before any GL call
//     us_ours        the frame without the driver's calls: world + 3d_build + ui_build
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

    // Thread CPU seconds of each measured frame, and sums of its parts.
    std::vector<double> frames;
    double world = 0, picture = 0, pictureBuild = 0, uiDraw = 0, uiBuild = 0, wall = 0;
    double hudCalls = 0, hudQuads = 0, calls = 0;
    int hudCallsMost = 0;
    double started = -1, frameCpu0 = 0;
    Clock::time_point frameWall0;
    for (auto _ : state) {
        engine::ResetEngine();
        // As a window run has it: the pages' rule, particles simulated. The render step's
        // one call, the renderer's frame, is made here after the frame, so it is timed alone.
        app::Screens pages;
        pages.keysPress = false;
        engine::World::Get().AddSystem(&pages);
        engine::ParticleSystem::SetSimulating(true);
        engine::RenderSystem::Get().renderer(nullptr);
        renderer.offscreenTarget(kWidth, kHeight);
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
            const double t1 = ThreadSeconds();
            renderer.DrawFrame();
            const double t2 = ThreadSeconds();
            gpu->ui->DrawOverlay(renderer.frameTarget());
            const double t3 = ThreadSeconds();
            const Clock::time_point wallEnd = Clock::now();
            // llvmpipe's rasterizing, on its own threads as a GPU's work, is not the frame's.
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
            frames.push_back(t3 - frameCpu0);
            world += t1 - frameCpu0;
            picture += t2 - t1;
            pictureBuild += renderer.stats().buildMilliseconds / 1e3;
            uiDraw += t3 - t2;
            uiBuild += gpu->ui->stats().buildMilliseconds / 1e3;
            wall += std::chrono::duration<double>(wallEnd - frameWall0).count();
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
        engine::ParticleSystem::SetSimulating(false);
        renderer.offscreenTarget(0, 0);
    }
    if (frames.empty()) return;
    const double n = static_cast<double>(frames.size());
    const auto us = [n](double seconds) { return seconds * 1e6 / n; };
    double total = 0;
    for (double f : frames) total += f;
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    state.counters["us_frame_cpu"] = us(total);
    state.counters["us_frame_p99"] = sorted[static_cast<size_t>(0.99 * (n - 1))] * 1e6;
    state.counters["us_frame_wall"] = us(wall);
    state.counters["us_world"] = us(world);
    state.counters["us_ui_step"] = BucketMicroseconds("ui");
    state.counters["us_3d"] = us(picture);
    state.counters["us_3d_build"] = us(pictureBuild);
    state.counters["us_ui_draw"] = us(uiDraw);
    state.counters["us_ui_build"] = us(uiBuild);
    // What is ours, the driver's calls left out: the frame less the GL calls of both.
    state.counters["us_ours"] = us(world + pictureBuild + uiBuild);
    state.counters["hud_draw_calls"] = hudCalls / n;
    state.counters["hud_draw_calls_most"] = hudCallsMost;
    state.counters["hud_quads"] = hudQuads / n;
    state.counters["draw_calls"] = calls / n;
    state.counters["frames"] = n;
    // The world's frame by profile bucket (wall time): where us_world goes.
    const engine::FrameProfile& profile = engine::FrameProfile::Get();
    for (int i = 0; i < profile.nameCount(); ++i)
        state.counters["b_" + std::string(profile.name(i))] = BucketMicroseconds(profile.name(i));
    engine::FrameProfile::Enable(false);
}

}  // namespace

BENCHMARK(WholeFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MatchHud)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
