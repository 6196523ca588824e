#pragma once
// Where the wall time of the frames goes: each phase of World::Frame, each frame system
// (by the name it reports) and each named section that engine code opens. Off by default;
// while off, every timing point is one untaken branch.
//
//   engine::FrameProfile::Enable(true);
//   world.Frame(dt); ...
//   double physics = engine::FrameProfile::Get().seconds("physics");
//
// Times are exclusive: a system's step is booked to the system, not to the phase that
// calls it, and a section (a character controller's move inside Update) to the section,
// not to the hook around it. So the buckets add up to the frames' whole wall time.
// Nothing is allocated while timing; names live in a fixed table and are never dropped.

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace engine {

class FrameProfile {
  public:
    // The phases of World::Frame, in frame order. Other is the frame's own bookkeeping
    // (time, the fixed-step accumulator) outside every other phase.
    enum class Phase : uint8_t {
        Other,
        Input,          // main-thread work and the systems' input step
        Starts,         // first frames
        FixedUpdate,    // components' FixedUpdate
        FixedSystems,   // the systems' fixed step, less what the systems book themselves
        FixedRoutines,  // routines waiting for a fixed step
        Update,         // components' Update
        UpdateSystems,
        Routines,
        Tweens,
        LateUpdate,
        LateSystems,
        Render,
        Destroy,    // end of frame: destruction of what was marked
        SceneLoad,  // a scene load requested during the frame
    };
    static constexpr int kPhaseCount = 15;
    static constexpr int kMaxNames = 32;  // named buckets beyond this share the last one

    static FrameProfile& Get();
    static bool enabled() { return enabled_; }
    // Scopes already open when it is turned off still book their time; the sums stay
    // until Reset.
    static void Enable(bool on);

    // Zeroes every sum and the frame count; names stay known.
    void Reset();

    uint64_t frames() const { return frames_; }
    double seconds(Phase phase) const { return seconds_[static_cast<int>(phase)]; }
    // The time of a named bucket (a system or a section); 0 for a name never seen.
    double seconds(std::string_view name) const;
    double totalSeconds() const;
    static const char* PhaseName(Phase phase);

    // The named buckets, in the order they were first seen.
    int nameCount() const { return nameCount_; }
    std::string_view name(int index) const { return names_[index]; }
    double namedSeconds(int index) const { return seconds_[kPhaseCount + index]; }

    // The bucket of a name, made on first use. `name` must outlive the process (a literal).
    int Bucket(std::string_view name);
    static int Bucket(Phase phase) { return static_cast<int>(phase); }

    // Books the time from construction to destruction to a bucket, less what nested
    // scopes book. Cheap enough for per-object code: when the profile is off it reads
    // one flag.
    class Scope {
      public:
        explicit Scope(int bucket) {
            if (enabled_) active_ = Get().Open(bucket);
        }
        explicit Scope(Phase phase) : Scope(Bucket(phase)) {}
        ~Scope() {
            if (active_) Get().Close();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        bool active_ = false;
    };

    // World::Frame counts its frames here.
    void CountFrame() { ++frames_; }

  private:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxDepth = 16;  // deeper scopes are folded into their parent

    struct Timing {
        int bucket;
        Clock::time_point start;
        Clock::duration nested;
    };

    bool Open(int bucket);
    void Close();

    static inline bool enabled_ = false;

    std::array<double, kPhaseCount + kMaxNames> seconds_{};
    std::array<std::string_view, kMaxNames> names_{};
    int nameCount_ = 0;
    uint64_t frames_ = 0;
    std::array<Timing, kMaxDepth> stack_{};
    int depth_ = 0;
};

}  // namespace engine
