// The frame loop's fixed cost: an empty frame, and frames of many components whose update
// does nothing. Reports the cost per component and the heap allocations per frame, which
// must be zero in steady state. Then the cost of taking objects apart: one parent with N
// children torn down at once, and N objects marked in one frame and destroyed at its end,
// each beside as many objects that stay; the cost per destroyed object must not grow with N.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "allocation_counter.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"

namespace {

struct Idle : engine::Component {
    int ticks = 0;
    void Update() override { benchmark::DoNotOptimize(ticks); }
};

void FrameLoop(benchmark::State& state) {
    engine::World& world = engine::World::Get();
    engine::ResetEngine();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) world.CreateObject("idle").AddComponent<Idle>();
    // Let every Start run and the loop's vectors reach their steady size.
    for (int i = 0; i < 3; ++i) world.Frame(1.0f / 60.0f);

    const uint64_t before = bench::Allocations();
    for (auto _ : state) world.Frame(1.0f / 60.0f);
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::Allocations() - before) / frames;
    if (count > 0)
        state.counters["ns_per_component"] = benchmark::Counter(
            frames * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    engine::ResetEngine();
}
BENCHMARK(FrameLoop)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

// N objects of one component each, started, beside N that stay; `under` parents them all
// to one object (null: each is a root).
void Populate(int count, engine::GameObject* under) {
    engine::World& world = engine::World::Get();
    for (int i = 0; i < count; ++i) world.CreateObject("stays").AddComponent<Idle>();
    for (int i = 0; i < count; ++i)
        world.CreateObject("goes", under ? &under->transform() : nullptr).AddComponent<Idle>();
    world.Frame(1.0f / 60.0f);
}

void ReportPerObject(benchmark::State& state, int count) {
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void DestroyTree(benchmark::State& state) {
    engine::World& world = engine::World::Get();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        engine::ResetEngine();
        engine::GameObject& parent = world.CreateObject("parent");
        Populate(count, &parent);
        state.ResumeTiming();
        world.DestroyImmediate(parent);
    }
    ReportPerObject(state, count);
    engine::ResetEngine();
}
BENCHMARK(DestroyTree)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void DestroyMarked(benchmark::State& state) {
    engine::World& world = engine::World::Get();
    const int count = static_cast<int>(state.range(0));
    std::vector<engine::GameObject*> goes;
    for (auto _ : state) {
        state.PauseTiming();
        engine::ResetEngine();
        Populate(count, nullptr);
        goes.clear();
        for (engine::GameObject* o : world.activeScene().GetRootGameObjects())
            if (o->name() == "goes") goes.push_back(o);
        state.ResumeTiming();
        for (engine::GameObject* o : goes) engine::Destroy(*o);
        world.Frame(1.0f / 60.0f);
    }
    ReportPerObject(state, count);
    engine::ResetEngine();
}
BENCHMARK(DestroyMarked)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
