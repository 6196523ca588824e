// A rendered frame of a match: the arena of the default level (floor, walls, blocks, holes
// with their rims, birth marks) and N guys of 16 limbs each plus a face mark, moving every
// frame, seen by a camera like the game's. Drawn offscreen at 1280 x 720 in a hidden window
// on SDL's offscreen driver, Mesa's llvmpipe unless the environment asks otherwise.
//
//   RenderBuild/N   the renderer's own CPU per frame: gathering the mesh renderers into
//                   instances and batches (us_build), and with the GL calls that submit
//                   them (us_submit); draw calls, triangles, instances; allocations per frame
//   RenderFrame/N   the whole frame until the picture is done (glFinish): ms_frame and fps,
//                   what llvmpipe makes of it
//   RenderHeadless/N  the render step without a renderer, as headless runs have it
//
// Set KH_BENCH_SCREENSHOT=folder to save each scene's last frame there as a PNG.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/runtime/engine.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::MeshKind;
using engine::MeshRenderer;
using engine::Vector3;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280, kHeight = 720;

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

MeshRenderer& Add(GameObject& o, MeshKind kind, const Color& color) {
    MeshRenderer& r = o.AddComponent<MeshRenderer>();
    r.mesh = kind;
    r.material.color = color;
    return r;
}

GameObject& Object(const std::string& name, const Vector3& at,
                   engine::Transform* parent = nullptr) {
    GameObject& o = engine::World::Get().CreateObject(name, parent);
    o.transform().localPosition(at);
    return o;
}

void Box(const std::string& name, const Vector3& at, const Vector3& size, const Color& color) {
    Add(Object(name, at), MeshKind::Box, color).size = size;
}

// A hole: a dark pit read as a hole (unlit, no shadow of its own) inside a rim.
void Hole(const Vector3& at, float size) {
    MeshRenderer& pit =
        Add(Object("Hole", at + Vector3(0, 0.005f, 0)), MeshKind::Plane, {0.02f, 0.02f, 0.03f, 1});
    pit.size = {size, 1, size};
    pit.material.unlit = true;
    pit.castShadows = false;
    const float h = size * 0.5f + 0.1f;
    for (const auto& [offset, extent] :
         {std::pair{Vector3(0, 0, h), Vector3(size + 0.4f, 0.1f, 0.2f)},
          std::pair{Vector3(0, 0, -h), Vector3(size + 0.4f, 0.1f, 0.2f)},
          std::pair{Vector3(h, 0, 0), Vector3(0.2f, 0.1f, size)},
          std::pair{Vector3(-h, 0, 0), Vector3(0.2f, 0.1f, size)}})
        Box("Rim", at + offset + Vector3(0, 0.05f, 0), extent, {0.85f, 0.8f, 0.7f, 1});
}

void BirthMark(const Vector3& at) {
    MeshRenderer& mark =
        Add(Object("Birth", at + Vector3(0, 0.004f, 0)), MeshKind::Plane, {0.9f, 0.9f, 0.95f, 1});
    mark.size = {0.9f, 1, 0.9f};
    mark.material.unlit = true;
    mark.castShadows = false;
    mark.receiveShadows = false;
}

// The bones of the shipped guy (templates/guys/rival.json, its puppet's colliders), placed
// as it stands: 13 capsules and 3 spheres.
struct Bone {
    const char* name;
    Vector3 at;
    MeshKind kind;
    float radius, height;
    int direction;
};
constexpr Bone kBones[] = {
    {"Hips", {0, 0.95f, 0}, MeshKind::Capsule, 0.11f, 0.26f, 0},
    {"Spine", {0, 1.13f, 0}, MeshKind::Capsule, 0.12f, 0.25f, 1},
    {"Spine2", {0, 1.37f, 0}, MeshKind::Capsule, 0.13f, 0.26f, 1},
    {"Head", {0, 1.62f, 0}, MeshKind::Sphere, 0.11f, 0, 1},
    {"LeftArm", {-0.2f, 1.3f, 0}, MeshKind::Capsule, 0.05f, 0.28f, 1},
    {"LeftForeArm", {-0.2f, 1.03f, 0}, MeshKind::Capsule, 0.045f, 0.26f, 1},
    {"LeftHand", {-0.2f, 0.85f, 0}, MeshKind::Sphere, 0.045f, 0, 1},
    {"RightArm", {0.2f, 1.3f, 0}, MeshKind::Capsule, 0.05f, 0.28f, 1},
    {"RightForeArm", {0.2f, 1.03f, 0}, MeshKind::Capsule, 0.045f, 0.26f, 1},
    {"RightHand", {0.2f, 0.85f, 0}, MeshKind::Sphere, 0.045f, 0, 1},
    {"LeftUpLeg", {-0.1f, 0.72f, 0}, MeshKind::Capsule, 0.065f, 0.42f, 1},
    {"LeftLeg", {-0.1f, 0.3f, 0}, MeshKind::Capsule, 0.055f, 0.42f, 1},
    {"LeftFoot", {-0.1f, 0.05f, 0.06f}, MeshKind::Capsule, 0.045f, 0.22f, 2},
    {"RightUpLeg", {0.1f, 0.72f, 0}, MeshKind::Capsule, 0.065f, 0.42f, 1},
    {"RightLeg", {0.1f, 0.3f, 0}, MeshKind::Capsule, 0.055f, 0.42f, 1},
    {"RightFoot", {0.1f, 0.05f, 0.06f}, MeshKind::Capsule, 0.045f, 0.22f, 2},
};

struct Scene {
    std::vector<engine::Transform*> guys;
    std::vector<engine::Transform*> limbs;
};

engine::Transform& Guy(const Vector3& at, const Color& color) {
    GameObject& root = Object("Guy", at);
    for (const Bone& b : kBones) {
        MeshRenderer& r = Add(Object(b.name, b.at, &root.transform()), b.kind, color);
        r.radius = b.radius;
        r.height = b.height;
        r.direction = b.direction;
    }
    // The face side: a dark visor on the front of the head.
    MeshRenderer& face = Add(Object("Face", {0, 1.64f, 0.09f}, &root.transform()), MeshKind::Box,
                             {0.1f, 0.1f, 0.12f, 1});
    face.size = {0.14f, 0.05f, 0.04f};
    face.material.unlit = true;
    return root.transform();
}

// The default level's yard (20 x 20 m, 8 birth places, 3 holes, 2 blocks) with 8 guys, or a
// 48 x 48 m arena of the same density with 64.
Scene BuildScene(int guys) {
    engine::ResetEngine();
    Scene scene;
    const float half = guys <= 8 ? 10 : 24;
    engine::RenderSettings& look = Object("Look", {}).AddComponent<engine::RenderSettings>();
    look.fogStart = 40;
    look.fogEnd = 160;
    Box("Floor", {0, -0.25f, 0}, {2 * half, 0.5f, 2 * half}, {0.55f, 0.62f, 0.5f, 1});
    const Color wall{0.75f, 0.72f, 0.68f, 1};
    Box("North", {0, 0.6f, half - 0.25f}, {2 * half, 1.2f, 0.5f}, wall);
    Box("South", {0, 0.6f, -half + 0.25f}, {2 * half, 1.2f, 0.5f}, wall);
    Box("East", {half - 0.25f, 0.6f, 0}, {0.5f, 1.2f, 2 * half - 1}, wall);
    Box("West", {-half + 0.25f, 0.6f, 0}, {0.5f, 1.2f, 2 * half - 1}, wall);
    const Color block{0.6f, 0.55f, 0.5f, 1};
    if (guys <= 8) {
        Box("Block", {-4, 0.6f, 0}, {1.2f, 1.2f, 1.2f}, block);
        Box("Block", {4, 0.6f, 0}, {1.2f, 1.2f, 1.2f}, block);
        for (float x : {-7.0f, 0.0f, 7.0f}) Hole({x, 0, 0}, 2.4f);
    } else {
        for (float x : {-11.0f, 0.0f, 11.0f})
            for (float z : {-11.0f, 0.0f, 11.0f})
                Box("Block", {x, 0.6f, z}, {1.2f, 1.2f, 1.2f}, block);
        for (float x : {-16.5f, -5.5f, 5.5f, 16.5f})
            for (float z : {-16.5f, -5.5f, 5.5f, 16.5f}) Hole({x, 0, z}, 2.4f);
    }
    const int side = guys <= 8 ? 4 : 8;
    const float step = guys <= 8 ? 4.5f : 5.5f;
    for (int i = 0; i < guys; ++i) {
        const Vector3 at{
            (static_cast<float>(i % side) - (side - 1) * 0.5f) * step, 0,
            (static_cast<float>(i / side) - ((guys + side - 1) / side - 1) * 0.5f) * 3.5f};
        BirthMark(at);
        engine::Transform& guy =
            Guy(at + Vector3(0.8f, 0, 0.8f),
                i == 0 ? Color{0.2f, 0.45f, 1, 1} : Color{0.95f, 0.25f, 0.2f, 1});
        scene.guys.push_back(&guy);
        for (int c = 0; c < guy.childCount(); ++c) scene.limbs.push_back(&guy.GetChild(c));
    }
    GameObject& camera = Object("Camera", guys <= 8 ? Vector3(0, 13, -15) : Vector3(0, 34, -36));
    camera.transform().LookAt({0, 0, 0});
    engine::Camera& c = camera.AddComponent<engine::Camera>();
    c.mainCamera(true);
    c.fieldOfView(40);
    return scene;
}

// Every guy turns and every limb swings a little: every transform is dirty each frame, as
// in a match.
void Move(const Scene& scene, int frame) {
    const float t = static_cast<float>(frame) / 60.0f;
    for (size_t i = 0; i < scene.guys.size(); ++i)
        scene.guys[i]->localEulerAngles({0, t * 40 + static_cast<float>(i) * 30, 0});
    for (size_t i = 0; i < scene.limbs.size(); ++i)
        scene.limbs[i]->localEulerAngles({std::sin(t * 6 + static_cast<float>(i)) * 20, 0, 0});
}

void MaybeSave(engine::Renderer& renderer, int guys) {
    const char* folder = std::getenv("KH_BENCH_SCREENSHOT");
    if (!folder) return;
    const std::string path = std::string(folder) + "/render_" + std::to_string(guys) + ".png";
    std::string error;
    if (!renderer.Screenshot(path, &error)) std::fprintf(stderr, "-- %s\n", error.c_str());
}

void Report(benchmark::State& state, const engine::Renderer::Stats& s) {
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["shadow_draws"] = s.shadowDrawCalls;
    state.counters["triangles"] = static_cast<double>(s.triangles);
    state.counters["instances"] = s.instances;
}

void RenderBuild(benchmark::State& state) {
    Gpu* gpu = SharedGpu();
    if (!gpu->renderer) {
        state.SkipWithError("no OpenGL 3.3 core context");
        return;
    }
    engine::Renderer& renderer = *gpu->renderer;
    const Scene scene = BuildScene(static_cast<int>(state.range(0)));
    int frame = 0;
    for (int i = 0; i < 5; ++i) {
        Move(scene, frame++);
        renderer.DrawOffscreen(kWidth, kHeight);
    }
    double build = 0, submit = 0;
    const uint64_t allocsBefore = bench::Allocations();
    for (auto _ : state) {
        Move(scene, frame++);
        renderer.DrawOffscreen(kWidth, kHeight);
        build += renderer.stats().buildMilliseconds;
        submit += renderer.stats().cpuMilliseconds;
        // Not timed: the GPU's share, so that frames do not pile up in the driver.
        state.PauseTiming();
        renderer.Finish();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["us_build"] = build * 1000 / n;
    state.counters["us_submit"] = submit * 1000 / n;
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::Allocations() - allocsBefore) / n;
    Report(state, renderer.stats());
    engine::ResetEngine();
}
BENCHMARK(RenderBuild)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

void RenderFrame(benchmark::State& state) {
    Gpu* gpu = SharedGpu();
    if (!gpu->renderer) {
        state.SkipWithError("no OpenGL 3.3 core context");
        return;
    }
    engine::Renderer& renderer = *gpu->renderer;
    const int guys = static_cast<int>(state.range(0));
    const Scene scene = BuildScene(guys);
    int frame = 0;
    for (int i = 0; i < 5; ++i) {
        Move(scene, frame++);
        renderer.DrawOffscreen(kWidth, kHeight);
        renderer.Finish();
    }
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Move(scene, frame++);
        renderer.DrawOffscreen(kWidth, kHeight);
        renderer.Finish();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    MaybeSave(renderer, guys);
    Report(state, renderer.stats());
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    engine::ResetEngine();
}
BENCHMARK(RenderFrame)->Arg(8)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);

void RenderHeadless(benchmark::State& state) {
    engine::Renderer* attached = engine::RenderSystem::Get().renderer();
    engine::RenderSystem::Get().renderer(nullptr);
    BuildScene(static_cast<int>(state.range(0)));
    for (auto _ : state) engine::RenderSystem::Get().OnRender();
    state.counters["mesh_renderers"] =
        static_cast<double>(engine::RenderSystem::Get().meshRenderers().size());
    engine::RenderSystem::Get().renderer(attached);
    engine::ResetEngine();
}
BENCHMARK(RenderHeadless)->Arg(64)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
