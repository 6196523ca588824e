// Matches without a window, timed whole: how many times real time they run on one core,
// where a frame's time goes (physics, navigation, animation, the rig, game logic), how many
// heap allocations a running frame makes, and the memory the process peaks at.
//
// Each benchmark plays once (one iteration) and reports counters:
//   x_realtime        simulated seconds per wall second, the whole run (scene load included)
//   x_realtime_cpu    the same per second of the process's CPU time
//   frames, sim_s     frames and simulated seconds played
//   allocs_per_frame  heap allocations per steady frame: from 10 s after the match starts
//                     (the spawns, first paths and pools filling) up to the frame in which
//                     it ends (the result, the leaderboard's log lines); 0 is the goal
//   alloc_frames      how many of those frames allocated at all
//   allocs_warmup, allocs_end, allocs_run
//                     allocations in the first 10 s of the match, from its end frame on,
//                     and in the whole run (scene load included)
//
// KH_BENCH_TRACE_ALLOCATIONS=1 prints the call stack of every steady-frame allocation of
// the unprofiled matches (raw addresses; `addr2line -Cfipe bench_match ADDRESS` names them).
//   peak_rss_MB       the process's peak resident memory after the run
//   trace_hash        (profiled matches) a hash of the run's trace, the same for the same
//                     match
//   us_<bucket>       with the frame profile on: microseconds per steady frame in each bucket
//                     (us_physics and us_navigation include the library's own share,
//                     us_bullet_step and us_crowd_update)
//   layer_ratio       (Bullet step + our physics + crowd + our navigation) / (Bullet step +
//                     DetourCrowd update): what our layers cost on top of the calls they wrap
//   pose_hash         (Walkers) a hash of every transform's placement at the end: an
//                     optimisation that keeps the behaviour keeps it
//
// Walkers/N is the engine alone: N walking characters (animator, ragdoll puppet, controller)
// on a floor, circling, without the game.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "app/headless.h"
#include "app/registration.h"
#include "engine/anim/animator_controller.h"
#include "engine/character/character_types.h"
#include "engine/character/movement_input.h"
#include "engine/character/walking_character.h"
#include "engine/core/log.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_system.h"
#include "engine/rig/rig_system.h"
#include "engine/runtime/engine.h"
#include "engine/scene/asset.h"
#include "engine/scene/frame_profile.h"
#include "engine/scene/world.h"
#include "game/match/game_reset.h"
#include "game/match/player_controller.h"
#include "large_arena.h"
#include "toolkit/core/core_types.h"
#include "toolkit/core/event_manager.h"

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
        static FrameRecorder* recorder = new FrameRecorder();
        return *recorder;
    }

    // `profileFrom`: the frame from which the profile times (negative: never). Joins the
    // frame after the engine's systems, again after each reset of the engine.
    void Begin(size_t maxFrames, int64_t profileFrom) {
        engine::World::Get().AddSystem(this);
        counts_.clear();
        counts_.reserve(maxFrames);
        profileFrom_ = profileFrom;
        FrameProfile::Enable(false);
        FrameProfile::Get().Reset();
        last_ = bench::Allocations();
        frames_ = 0;
        load_ = {};
        recording_ = true;
    }
    void ProfileFrom(int64_t frame) { profileFrom_ = frame; }
    // From that frame on, until End or StopTracing, every allocation prints its call stack
    // (bench::traceAllocations), when KH_BENCH_TRACE_ALLOCATIONS is set.
    void TraceFrom(int64_t frame) {
        traceFrom_ = std::getenv("KH_BENCH_TRACE_ALLOCATIONS") ? frame : -1;
    }
    void StopTracing() {
        traceFrom_ = -1;
        bench::traceAllocations = false;
    }
    // Frames begun since Begin.
    int64_t frames() const { return frames_; }
    void End() {
        StopTracing();
        recording_ = false;
        FrameProfile::Enable(false);
    }

    void OnInput() override {
        if (!recording_) return;
        const uint64_t now = bench::Allocations();
        if (counts_.size() < counts_.capacity())
            counts_.push_back(static_cast<uint32_t>(now - last_));
        last_ = now;
        if (FrameProfile::enabled()) SampleWorld();
        // counts_[i] holds what was allocated since the previous input step, so tracing from
        // frame i starts one input step earlier.
        if (frames_ + 1 == traceFrom_) {
            std::fprintf(stderr, "-- tracing allocations from frame %lld\n",
                         static_cast<long long>(frames_));
            bench::traceAllocations = true;
        }
        if (++frames_ == profileFrom_) {
            FrameProfile::Get().Reset();
            FrameProfile::Enable(true);
        }
    }
    std::string_view systemName() const override { return "bench"; }

    // What the physics world holds, summed over the profiled frames.
    struct WorldLoad {
        double awakeDynamic = 0, joints = 0, manifolds = 0, pairs = 0, triggerPairs = 0;
        int64_t samples = 0;
    };
    const WorldLoad& load() const { return load_; }

    // Allocations per frame over frames [from, to) of the recording.
    struct Allocs {
        double perFrame = 0;
        double framesAllocating = 0;
        double total = 0;
    };
    void SampleWorld() {
        btDiscreteDynamicsWorld& w = engine::PhysicsSystem::Get().bulletWorld();
        int awake = 0;
        const btCollisionObjectArray& objects = w.getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i)
            if (!objects[i]->isStaticOrKinematicObject() && objects[i]->isActive()) ++awake;
        load_.awakeDynamic += awake;
        load_.joints += w.getNumConstraints();
        load_.manifolds += w.getDispatcher()->getNumManifolds();
        load_.pairs += w.getPairCache()->getNumOverlappingPairs();
        load_.triggerPairs += static_cast<double>(engine::PhysicsSystem::Get().triggerPairCount());
        ++load_.samples;
    }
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
        a.total = sum;
        return a;
    }

  private:
    std::vector<uint32_t> counts_;
    uint64_t last_ = 0;
    int64_t frames_ = 0;
    int64_t profileFrom_ = -1;
    int64_t traceFrom_ = -1;
    WorldLoad load_;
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
    // The library calls are sections of their own inside the physics and navigation buckets,
    // which book time without their nested sections: each layer's whole is both.
    const double bullet = p.seconds("bullet step"), crowd = p.seconds("crowd update");
    const double physics = p.seconds("physics") + bullet,
                 navigation = p.seconds("navigation") + crowd, animation = p.seconds("animation"),
                 rig = p.seconds("rig");
    const double total = p.totalSeconds();
    state.counters["us_frame"] = total * perFrame;
    state.counters["us_physics"] = physics * perFrame;
    state.counters["us_navigation"] = navigation * perFrame;
    state.counters["us_animation"] = animation * perFrame;
    state.counters["us_rig"] = rig * perFrame;
    state.counters["us_logic"] = logic * perFrame;
    state.counters["us_rest"] = (total - physics - navigation - animation - rig - logic) * perFrame;
    // Our physics and navigation layers against the bare library calls they wrap.
    state.counters["us_bullet_step"] = bullet * perFrame;
    state.counters["us_crowd_update"] = crowd * perFrame;
    if (bullet + crowd > 0)
        state.counters["layer_ratio"] = (physics + navigation) / (bullet + crowd);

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
    const FrameRecorder::WorldLoad& load = FrameRecorder::Get().load();
    if (load.samples > 0) {
        const double n = static_cast<double>(load.samples);
        state.counters["awake_dynamic"] = load.awakeDynamic / n;
        state.counters["joints"] = load.joints / n;
        state.counters["manifolds"] = load.manifolds / n;
        state.counters["pairs"] = load.pairs / n;
        state.counters["trigger_pairs"] = load.triggerPairs / n;
        std::fprintf(stderr,
                     "   physics world per frame: %.1f awake dynamic bodies, %.1f joints, %.1f "
                     "manifolds, %.1f pairs, %.1f overlapping trigger pairs\n",
                     load.awakeDynamic / n, load.joints / n, load.manifolds / n, load.pairs / n,
                     load.triggerPairs / n);
    }
}

// The process's CPU seconds: on a busy machine a steadier clock of the work than the wall.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void ReportRun(benchmark::State& state, double simSeconds, uint64_t frames, double wallSeconds,
               double cpuSeconds) {
    state.SetIterationTime(wallSeconds);
    state.counters["x_realtime"] = wallSeconds > 0 ? simSeconds / wallSeconds : 0;
    state.counters["x_realtime_cpu"] = cpuSeconds > 0 ? simSeconds / cpuSeconds : 0;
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
    engine::ResetEngine();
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
        const double cpuStart = CpuSeconds();
        for (int frame = 0; frame < frames; ++frame) {
            const float heading = frame * kFrame * 1.5f;  // a circle every four seconds or so
            for (engine::MovementInput* input : inputs)
                input->move = {std::sin(heading), std::cos(heading)};
            world.Frame(kFrame);
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = CpuSeconds() - cpuStart;
        recorder.End();
        ReportRun(state, kWalkerSeconds, frames, wall, cpu);
        const FrameRecorder::Allocs allocs = recorder.Between(kWalkerWarmup, frames);
        state.counters["allocs_per_frame"] = allocs.perFrame;
        state.counters["alloc_frames"] = allocs.framesAllocating;
        uint32_t hash = 2166136261u;
        for (const engine::GameObject* root : roots) HashTree(root->transform(), hash);
        state.counters["pose_hash"] = hash;
        std::fprintf(stderr, "-- Walkers/%d: pose hash %08x\n", count, hash);
    }
    if (profiled) ReportSplit(state, ("Walkers/" + std::to_string(count)).c_str());
    engine::ResetEngine();
}

void WalkersSpeed(benchmark::State& state) {
    Walkers(state, false);
}
void WalkersSplit(benchmark::State& state) {
    Walkers(state, true);
}

// ---------------------------------------------------------------- the game's matches

// Seconds of a running match left out of the steady-state counts: the spawns, the first
// paths, the pools filling.
constexpr double kMatchWarmup = 10;
constexpr uint64_t kSeed = 7;

struct MatchWindow {
    int64_t start = -1, end = -1;  // recorder frames of the hub's GameType true and false
    size_t guys = 0;               // in the roster when the match starts: every birth place's guy
    bool profiled = false;
};
MatchWindow window;
int logErrors = 0;

// Listens to the hub for the whole process (listeners are never removed): the window of the
// first match of a run, and the profile switched off when it ends.
void MatchTypeChanged(bool running) {
    FrameRecorder& recorder = FrameRecorder::Get();
    if (running && window.start < 0) {
        window.start = recorder.frames();
        window.guys = PlayerController::Players.size();
        const int64_t steady = window.start + static_cast<int64_t>(kMatchWarmup / kFrame);
        if (window.profiled)
            recorder.ProfileFrom(steady);
        else
            recorder.TraceFrom(steady);
    } else if (!running && window.start >= 0 && window.end < 0) {
        window.end = recorder.frames();
        FrameProfile::Enable(false);
        recorder.StopTracing();
    }
}

void Setup() {
    static const bool done = [] {
        engine::Log::SetEcho(false);
        engine::Log::AddSink([](const engine::LogEntry& e) {
            if (e.level == engine::LogLevel::Error) ++logErrors;
        });
        app::RegisterAllTypes();
        Korvel::EventManager::GameType.Add(&MatchTypeChanged);
        return true;
    }();
    (void)done;
}

const char* Label(const std::string& scene) {
    return scene.empty() ? "default match" : scene.c_str();
}

void Match(benchmark::State& state, const std::string& scene, bool profiled) {
    Setup();
    ResetGame();
    FrameRecorder& recorder = FrameRecorder::Get();
    for (auto _ : state) {
        window = {};
        window.profiled = profiled;
        const int errorsBefore = logErrors;
        recorder.Begin(60 * 60 * 30, -1);
        const Clock::time_point start = Clock::now();
        const double cpuStart = CpuSeconds();
        // The profiled run also writes the trace, whose hash shows a faster engine plays the
        // same match; its lines would count as allocations, so the other run has none.
        std::ostringstream trace;
        // Set field by field: GCC's optimiser takes the fields a designated temporary leaves to
        // their defaults for uninitialised, and -Werror stops the build.
        app::HeadlessOptions run;
        run.seed = kSeed;
        run.trace = profiled ? &trace : nullptr;
        run.scene = scene;
        const app::HeadlessResult result = app::RunHeadless(run);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = CpuSeconds() - cpuStart;
        recorder.End();
        if (result.status != 0) {
            state.SkipWithError(("the headless run stopped: " + result.error).c_str());
            break;
        }
        ReportRun(state, result.seconds, result.frames, wall, cpu);
        state.counters["guys"] = static_cast<double>(window.guys);
        state.counters["log_errors"] = logErrors - errorsBefore;
        if (profiled) {
            const std::string lines = trace.str();
            uint32_t hash = 2166136261u;
            for (unsigned char c : lines) hash = (hash ^ c) * 16777619u;
            state.counters["trace_hash"] = hash;
            std::fprintf(stderr, "-- %s: trace of %zu bytes, hash %08x\n", Label(scene),
                         lines.size(), hash);
            continue;
        }
        const FrameRecorder::Allocs allocs = recorder.Between(
            static_cast<size_t>(window.start + static_cast<int64_t>(kMatchWarmup / kFrame)),
            static_cast<size_t>(window.end));
        state.counters["allocs_per_frame"] = allocs.perFrame;
        state.counters["alloc_frames"] = allocs.framesAllocating;
        // The frames left out of the steady count, for the whole picture: the match's first
        // seconds (the level build, the spawns, the pools filling) and its end (the result,
        // the leaderboard's log lines, the scene reloaded), then the whole run.
        const size_t matchStart = static_cast<size_t>(window.start);
        state.counters["allocs_warmup"] =
            recorder.Between(matchStart, matchStart + static_cast<size_t>(kMatchWarmup / kFrame))
                .total;
        state.counters["allocs_end"] =
            recorder.Between(static_cast<size_t>(window.end), SIZE_MAX).total;
        state.counters["allocs_run"] = recorder.Between(0, SIZE_MAX).total;
    }
    if (profiled) ReportSplit(state, Label(scene));
    ResetGame();
}

void DefaultMatch(benchmark::State& state) {
    Match(state, "", false);
}
void DefaultMatchSplit(benchmark::State& state) {
    Match(state, "", true);
}
void LargeArenaMatch(benchmark::State& state) {
    const bench::LargeArena arena;
    Match(state, bench::kLargeScene, false);
}
void LargeArenaMatchSplit(benchmark::State& state) {
    const bench::LargeArena arena;
    Match(state, bench::kLargeScene, true);
}

// The default match first: its peak memory is read before anything bigger has run.
BENCHMARK(DefaultMatch)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LargeArenaMatch)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DefaultMatchSplit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LargeArenaMatchSplit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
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
