// The per-frame cost of walking characters: for each, the animator's pose, the puppet's
// ragdoll following it, and the third-person controller's move with its physics. The
// characters walk in circles on a floor, spaced so they do not meet, and the whole frame
// is timed (fixed steps included), as a match would run it.

#include <benchmark/benchmark.h>

#include <cmath>

#include "allocation_counter.h"
#include "engine/anim/animator_controller.h"
#include "engine/character/character_types.h"
#include "engine/character/movement_input.h"
#include "engine/character/walking_character.h"
#include "engine/physics/colliders.h"
#include "engine/rig/rig_system.h"
#include "engine/runtime/engine.h"
#include "engine/scene/asset.h"
#include "engine/scene/world.h"
#include "toolkit/core/core_types.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kSpacing = 4;

void Characters(benchmark::State& state) {
    engine::World& world = engine::World::Get();
    engine::ResetEngine();
    Korvel::RegisterCoreTypes();  // the animator, and the state listeners the controller names
    engine::RegisterRigTypes();
    engine::RegisterCharacterTypes();

    const int count = static_cast<int>(state.range(0));
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    engine::GameObject& floor = world.CreateObject("Floor");
    floor.transform().position({0, -0.5f, 0});
    floor.AddComponent<engine::BoxCollider>().size({side * kSpacing + 10, 1, side * kSpacing + 10});

    auto& controller = engine::Assets::Load<engine::AnimatorController>("animators/guy");
    std::vector<engine::MovementInput*> inputs;
    for (int i = 0; i < count; ++i) {
        const engine::Vector3 at{(i % side - side / 2) * kSpacing, 0,
                                 (i / side - side / 2) * kSpacing};
        inputs.push_back(engine::BuildWalkingCharacter("Guy", at, controller).input);
    }
    // Settle onto the floor, then keep the allocations of the first steps out of the count.
    for (int i = 0; i < 30; ++i) world.Frame(kFrame);

    int frame = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const float heading = frame++ * kFrame * 1.5f;  // a circle every four seconds or so
        for (engine::MovementInput* input : inputs)
            input->move = {std::sin(heading), std::cos(heading)};
        const uint64_t before = bench::Allocations();
        world.Frame(kFrame);
        allocations += bench::Allocations() - before;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    state.counters["characters"] = count;
    engine::ResetEngine();
}
BENCHMARK(Characters)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
