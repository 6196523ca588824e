// Matches without a window, timed whole: how many times real time they run on one core,
// where a frame's time goes (physics, navigation, animation, the rig, game logic), how many
// heap allocations a running frame makes, and the memory the process peaks at.
//
// Each benchmark plays once (one iteration) and reports counters:
//   x_realtime        simulated seconds per wall second, the whole run (scene load included)
//   frames, sim_s     frames and simulated seconds played
//   allocs_per_frame  heap allocations per frame once running (after a warm-up)
//   alloc_frames      how many of those frames allocated at all
//   peak_rss_MB       the process's peak resident memory after the run
//   us_<bucket>       with the frame profile on: microseconds per steady frame in each bucket
//   pose_hash         (Walkers) a hash of every transform's placement at the end: an
//                     optimisation that keeps the behaviour keeps it
//
// Walkers/N is the engine alone: N walking characters (animator, ragdoll puppet, controller)
// on a floor, circling, without the game.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "engine/anim/animator_controller.h"
#include "engine/character/character_types.h"
#include "engine/character/movement_input.h"
#include "engine/character/walking_character.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_system.h"
#include "engine/rig/rig_system.h"
#include "engine/scene/asset.h"
#include "engine/scene/frame_profile.h"
#include "engine/scene/world.h"
#include "toolkit/core/core_types.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::FrameProfile;
constexpr float kFrame = 1.0f / 60.0f;

double PeakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux reports kilobytes
}

// Counts the heap allocations of every frame, from the start of one frame's input step to
// the next, into room reserved beforehand, and switches the frame profile on once the
// warm-up is over.
class FrameRecorder final : public engine::FrameSystem {
  public:
    static FrameRecorder& Get() {
        static FrameRecorder* recorder = [] {
            auto* r = new FrameRecorder();
            engine::World::Get().AddSystem(r);
            return r;
        }();
        return *recorder;
    }

    // `profileFrom`: the frame from which the profile times (negative: never).
    void Begin(size_t maxFrames, int64_t profileFrom) {
        counts_.clear();
        counts_.reserve(maxFrames);
        profileFrom_ = profileFrom;
        FrameProfile::Enable(false);
        FrameProfile::Get().Reset();
        last_ = bench::Allocations();
        recording_ = true;
    }
    void End() {
        recording_ = false;
        FrameProfile::Enable(false);
    }

    void OnInput() override {
        if (!recording_) return;
        const uint64_t now = bench::Allocations();
        if (counts_.size() < counts_.capacity())
            counts_.push_back(static_cast<uint32_t>(now - last_));
        last_ = now;
        if (static_cast<int64_t>(counts_.size()) == profileFrom_) {
            FrameProfile::Get().Reset();
            FrameProfile::Enable(true);
        }
    }
    std::string_view systemName() const override { return "bench"; }

    // Allocations per frame over frames [from, to) of the recording.
    struct Allocs {
        double perFrame = 0;
        double framesAllocating = 0;
    };
    Allocs Between(size_t from, size_t to) const {
        Allocs a;
        to = std::min(to, counts_.size());
        if (from >= to) return a;
        double sum = 0;
        for (size_t i = from; i < to; ++i) {
            sum += counts_[i];
            a.framesAllocating += counts_[i] > 0 ? 1 : 0;
        }
        a.perFrame = sum / static_cast<double>(to - from);
        return a;
    }

  private:
    std::vector<uint32_t> counts_;
    uint64_t last_ = 0;
    int64_t profileFrom_ = -1;
    bool recording_ = false;
};

// The frame profile as per-frame microseconds, in the buckets the report names. Game logic
// is every component hook: first frames, updates, routines, tweens and contact hooks.
void ReportSplit(benchmark::State& state, const char* label) {
    const FrameProfile& p = FrameProfile::Get();
    if (p.frames() == 0) return;
    using Phase = FrameProfile::Phase;
    const double perFrame = 1e6 / static_cast<double>(p.frames());
    const double logic = p.seconds(Phase::Starts) + p.seconds(Phase::FixedUpdate) +
                         p.seconds(Phase::FixedRoutines) + p.seconds(Phase::Update) +
                         p.seconds(Phase::Routines) + p.seconds(Phase::Tweens) +
                         p.seconds(Phase::LateUpdate) + p.seconds("contact hooks");
    const double physics = p.seconds("physics"), navigation = p.seconds("navigation"),
                 animation = p.seconds("animation"), rig = p.seconds("rig");
    const double total = p.totalSeconds();
    state.counters["us_frame"] = total * perFrame;
    state.counters["us_physics"] = physics * perFrame;
    state.counters["us_navigation"] = navigation * perFrame;
    state.counters["us_animation"] = animation * perFrame;
    state.counters["us_rig"] = rig * perFrame;
    state.counters["us_logic"] = logic * perFrame;
    state.counters["us_rest"] = (total - physics - navigation - animation - rig - logic) * perFrame;

    // Every bucket, for the reader who wants the whole picture.
    std::fprintf(stderr, "-- %s: frame profile over %llu steady frames, microseconds per frame\n",
                 label, static_cast<unsigned long long>(p.frames()));
    for (int i = 0; i < FrameProfile::kPhaseCount; ++i) {
        const auto phase = static_cast<Phase>(i);
        if (p.seconds(phase) > 0)
            std::fprintf(stderr, "   phase  %-16s %9.2f\n", FrameProfile::PhaseName(phase),
                         p.seconds(phase) * perFrame);
    }
    for (int i = 0; i < p.nameCount(); ++i)
        if (p.namedSeconds(i) > 0)
            std::fprintf(stderr, "   named  %-16.*s %9.2f\n", static_cast<int>(p.name(i).size()),
                         p.name(i).data(), p.namedSeconds(i) * perFrame);
    std::fprintf(stderr, "   total  %-16s %9.2f\n", "", total * perFrame);
}

void ReportRun(benchmark::State& state, double simSeconds, uint64_t frames, double wallSeconds) {
    state.SetIterationTime(wallSeconds);
    state.counters["x_realtime"] = wallSeconds > 0 ? simSeconds / wallSeconds : 0;
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["sim_s"] = simSeconds;
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}

// ---------------------------------------------------------------- the engine alone

// FNV-1a over the bits of the world placement of a tree, in child order; 32 bits, so a
// benchmark counter (a double) holds it exactly.
void HashTree(const engine::Transform& t, uint32_t& h) {
    const engine::Vector3 p = t.position();
    const engine::Quaternion q = t.rotation();
    const float values[7] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z};
    unsigned char bytes[sizeof values];
    std::memcpy(bytes, values, sizeof values);
    for (unsigned char b : bytes) h = (h ^ b) * 16777619u;
    for (int i = 0; i < t.childCount(); ++i) HashTree(t.GetChild(i), h);
}

constexpr float kWalkerSpacing = 4;
constexpr float kWalkerSeconds = 30;
constexpr int kWalkerWarmup = 60;  // frames: settle onto the floor, fill the buffers

void Walkers(benchmark::State& state, bool profiled) {
    engine::World& world = engine::World::Get();
    world.Reset();
    engine::PhysicsSystem::Install(world);
    engine::PhysicsSystem::Get().Reset();
    Korvel::RegisterCoreTypes();
    engine::RegisterRigTypes();
    engine::RegisterCharacterTypes();

    const int count = static_cast<int>(state.range(0));
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    engine::GameObject& floor = world.CreateObject("Floor");
    floor.transform().position({0, -0.5f, 0});
    floor.AddComponent<engine::BoxCollider>().size(
        {side * kWalkerSpacing + 10, 1, side * kWalkerSpacing + 10});
    auto& controller = engine::Assets::Load<engine::AnimatorController>("animators/guy");
    std::vector<engine::MovementInput*> inputs;
    std::vector<engine::GameObject*> roots;
    for (int i = 0; i < count; ++i) {
        const engine::Vector3 at{(i % side - side / 2) * kWalkerSpacing, 0,
                                 (i / side - side / 2) * kWalkerSpacing};
        const engine::WalkingCharacter walker =
            engine::BuildWalkingCharacter("Guy", at, controller);
        inputs.push_back(walker.input);
        roots.push_back(walker.root);
    }

    const int frames = static_cast<int>(kWalkerSeconds / kFrame);
    FrameRecorder& recorder = FrameRecorder::Get();
    for (auto _ : state) {
        recorder.Begin(frames + 1, profiled ? kWalkerWarmup : -1);
        const Clock::time_point start = Clock::now();
        for (int frame = 0; frame < frames; ++frame) {
            const float heading = frame * kFrame * 1.5f;  // a circle every four seconds or so
            for (engine::MovementInput* input : inputs)
                input->move = {std::sin(heading), std::cos(heading)};
            world.Frame(kFrame);
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        recorder.End();
        ReportRun(state, kWalkerSeconds, frames, wall);
        const FrameRecorder::Allocs allocs = recorder.Between(kWalkerWarmup, frames);
        state.counters["allocs_per_frame"] = allocs.perFrame;
        state.counters["alloc_frames"] = allocs.framesAllocating;
        uint32_t hash = 2166136261u;
        for (const engine::GameObject* root : roots) HashTree(root->transform(), hash);
        state.counters["pose_hash"] = hash;
        std::fprintf(stderr, "-- Walkers/%d: pose hash %08x\n", count, hash);
    }
    if (profiled) ReportSplit(state, ("Walkers/" + std::to_string(count)).c_str());
    world.Reset();
    engine::PhysicsSystem::Get().Reset();
}

void WalkersSpeed(benchmark::State& state) {
    Walkers(state, false);
}
void WalkersSplit(benchmark::State& state) {
    Walkers(state, true);
}

BENCHMARK(WalkersSpeed)
    ->Arg(8)
    ->Arg(64)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(WalkersSplit)
    ->Arg(8)
    ->Arg(64)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
