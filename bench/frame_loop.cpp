// The frame loop's fixed cost: an empty frame, and frames of many components whose update
// does nothing. Reports the cost per component and the heap allocations per frame, which
// must be zero in steady state.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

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

}  // namespace

BENCHMARK_MAIN();
