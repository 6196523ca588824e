// Navigation costs on a 30 x 30 m arena with walls and blocks: the bake, and one crowd
// step with 20, 200 and 1,000 agents, each against the bare dtCrowd::update it wraps on
// the same mesh, the same agents and the same destinations. Both crowd runs step the
// same 240 frames from the same start, so they cost the same stretch of walking. The
// table at the end gives our step over the bare one.

#include <DetourCrowd.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <string>

#include "allocation_counter.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/navigation.h"
#include "engine/nav/navigation_system.h"
#include "engine/runtime/engine.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace {

using engine::Vector3;

constexpr float kStep = 1.0f / 60.0f;
// The names looked up in PrintRatios end in "/iterations:240", so a change here has to be made
// there too, or the ratio table loses its rows without a word.
constexpr int kFrames = 240;

// `size` is the full edge length; Places halves it. Every block's centre lies at half its height,
// so it stands on the floor.
struct Block {
    Vector3 centre, size;
};
const Block kBlocks[] = {
    {{-7, 0.75f, -7}, {3, 1.5f, 3}}, {{7, 0.75f, -6}, {2, 1.5f, 4}}, {{-6, 0.75f, 7}, {4, 1.5f, 2}},
    {{6, 0.75f, 7}, {3, 1.5f, 3}},   {{0, 0.5f, 0}, {2, 1, 2}},
};

engine::NavBakeInput Arena() {
    using engine::NavSurface;
    engine::NavBakeInput in;
    // The floor's top lies at y = 0 (-0.25 + 0.5 / 2), the height at which Places puts the agents.
    in.AddBox(Vector3(0, -0.25f, 0), Vector3(30, 0.5f, 30), NavSurface::Walkable);
    // Each wall's inner face lies on the floor's edge (15.25 - 0.25 = 15), and the length of 31
    // makes the walls overlap at the corners, leaving no gap.
    in.AddBox(Vector3(0, 1, 15.25f), Vector3(31, 2, 0.5f), NavSurface::Obstacle);
    in.AddBox(Vector3(0, 1, -15.25f), Vector3(31, 2, 0.5f), NavSurface::Obstacle);
    in.AddBox(Vector3(15.25f, 1, 0), Vector3(0.5f, 2, 31), NavSurface::Obstacle);
    in.AddBox(Vector3(-15.25f, 1, 0), Vector3(0.5f, 2, 31), NavSurface::Obstacle);
    for (const Block& b : kBlocks) in.AddBox(b.centre, b.size, NavSurface::Obstacle);
    return in;
}

// Free standing places on a 0.8 m grid, in a fixed shuffled order: starts are the first
// `count`, destinations the same places reversed.
std::vector<Vector3> Places(int count) {
    std::vector<Vector3> out;
    for (float x = -14; x <= 14; x += 0.8f)
        for (float z = -14; z <= 14; z += 0.8f) {
            // A place is free of a block when it clears it by 0.5 m on at least one axis. For the
            // middle block the limit is 2 / 2 + 0.5 = 1.5: (1.2, 1.2) is dropped, (2.0, 1.2)
            // stays.
            bool free = true;
            for (const Block& b : kBlocks)
                free = free && (std::abs(x - b.centre.x) > b.size.x / 2 + 0.5f ||
                                std::abs(z - b.centre.z) > b.size.z / 2 + 0.5f);
            if (free) out.emplace_back(x, 0, z);
        }
    // Shuffled before the cut to `count`, so that even 20 agents spread over the whole arena
    // instead of filling the first columns. The fixed seed gives both crowd benchmarks the same
    // places.
    std::shuffle(out.begin(), out.end(), std::mt19937(1987));
    // With too few free places, resize would pad the list with default points and the agents would
    // pile up there.
    if (static_cast<int>(out.size()) < count) std::abort();
    out.resize(count);
    return out;
}

void Bake(benchmark::State& state) {
    const engine::NavBakeInput arena = Arena();
    for (auto _ : state) engine::Navigation::Bake(arena, "arena");
    state.counters["polygons"] = engine::Navigation::current()->polygonCount();
    engine::Navigation::Clear();
}
BENCHMARK(Bake)->Unit(benchmark::kMillisecond);

void Setup() {
    engine::ResetEngine();
    engine::Navigation::Bake(Arena(), "arena");
}

// Our step: NavigationSystem::OnUpdate on agents of scene objects.
void CrowdStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Setup();
    const std::vector<Vector3> places = Places(count);
    for (int i = 0; i < count; ++i) {
        engine::GameObject& o = engine::World::Get().CreateObject("Guy");
        o.transform().position(places[i]);
        // Agents trade places in pairs: of 20, agent 0 heads for places[19] and agent 19 for
        // places[0]. An odd count would leave the middle agent with its own start as its
        // destination.
        o.AddComponent<engine::NavMeshAgent>().SetDestination(places[count - 1 - i]);
    }
    engine::NavigationSystem& nav = engine::NavigationSystem::Get();
    const uint64_t before = bench::Allocations();
    // Called directly rather than through World::Frame, so no other system's time is counted.
    for (auto _ : state) nav.OnUpdate(kStep);
    // An average over the whole loop, first steps included: 240 allocations in the first step
    // alone would read as 1 per step.
    state.counters["allocs_per_step"] = static_cast<double>(bench::Allocations() - before) /
                                        static_cast<double>(state.iterations());
    engine::ResetEngine();
}
BENCHMARK(CrowdStep)->Arg(20)->Arg(200)->Arg(1000)->Iterations(kFrames)->Unit(
    benchmark::kMicrosecond);

// The library alone: the same crowd set-up, agents, parameters and requests.
void BareCrowdStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Setup();
    const std::vector<Vector3> places = Places(count);
    engine::GameObject& holder = engine::World::Get().CreateObject("Defaults");
    // Serves only as the source of the default parameters; the timed loop steps the bare crowd,
    // which this agent is not part of.
    const engine::NavMeshAgent& defaults = holder.AddComponent<engine::NavMeshAgent>();
    const engine::BakedNavMesh& mesh = *engine::Navigation::current();

    dtCrowd* crowd = dtAllocCrowd();
    // Doubles from 32 until everyone fits: 32, 256 and 1024 slots for 20, 200 and 1,000 agents.
    int capacity = 32;
    while (capacity < count) capacity *= 2;
    crowd->init(capacity, 1, mesh.detourMesh());
    // Has to follow init, which fills in Detour's own defaults over earlier settings.
    engine::NavigationSystem::ConfigureCrowd(*crowd);
    dtCrowdAgentParams params;
    engine::NavigationSystem::MakeParams(defaults, defaults.speed(), params);
    for (int i = 0; i < count; ++i) {
        Vector3 at, to;
        uint32_t polygon = 0;
        mesh.NearestPoint(places[i], Vector3(2), engine::kNavAllAreas, at);
        // Detour wants the target's polygon as well as its point, and refuses a request whose
        // polygon is 0.
        mesh.NearestPoint(places[count - 1 - i], Vector3(5), engine::kNavAllAreas, to, &polygon);
        const int index = crowd->addAgent(&at.x, &params);
        crowd->requestMoveTarget(index, polygon, &to.x);
    }
    const uint64_t before = bench::Allocations();
    // requestMoveTarget only records the target; the path searches run inside update, so they are
    // part of the timed steps.
    for (auto _ : state) crowd->update(kStep, nullptr);
    state.counters["allocs_per_step"] = static_cast<double>(bench::Allocations() - before) /
                                        static_cast<double>(state.iterations());
    // The crowd points to a mesh it does not own, so it is freed before the engine is reset.
    dtFreeCrowd(crowd);
    engine::ResetEngine();
}
BENCHMARK(BareCrowdStep)
    ->Arg(20)
    ->Arg(200)
    ->Arg(1000)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMicrosecond);

// Prints as usual and keeps each run's time per iteration for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Colour only on a terminal, which keeps escape codes out of redirected output.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Aggregate rows such as means are skipped, and so are runs without iterations, which
        // would divide by zero. With repetitions under one name, the last one stays.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                seconds_[r.benchmark_name()] =
                    r.real_accumulated_time / static_cast<double>(r.iterations);
    }

    void PrintRatios() const {
        std::printf("\n%-8s %12s %12s %8s\n", "agents", "ours (us)", "bare (us)", "ratio");
        for (const char* n : {"20", "200", "1000"}) {
            const auto ours = seconds_.find(std::string("CrowdStep/") + n + "/iterations:240");
            const auto bare = seconds_.find(std::string("BareCrowdStep/") + n + "/iterations:240");
            // A benchmark filter can leave out either side; that row is then dropped.
            if (ours == seconds_.end() || bare == seconds_.end()) continue;
            std::printf("%-8s %12.1f %12.1f %8.3f\n", n, ours->second * 1e6, bare->second * 1e6,
                        ours->second / bare->second);
        }
    }

  private:
    std::map<std::string, double> seconds_;
};

}  // namespace

// Written out instead of BENCHMARK_MAIN because the ratios need our own reporter, still alive once
// all the runs are done.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
