#pragma once
// Game time. The world advances it once per frame; everything that runs in game time
// (updates, routine waits, tweens, timers) reads it here. Only the real-time values and the
// system timer ignore the time scale.

#include <cstdint>

namespace engine {

class Time {
  public:
    static constexpr float kDefaultFixedDeltaTime = 0.02f;
    // A stalled frame counts as this much real time at most, so the fixed steps it owes
    // stay bounded.
    static constexpr float kMaximumDeltaTime = 0.25f;

    // Scaled seconds of this frame; inside a fixed step, the fixed step's length.
    static float deltaTime() { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    static float unscaledDeltaTime() { return unscaledDeltaTime_; }
    static float fixedDeltaTime() { return fixedDeltaTime_; }
    static void fixedDeltaTime(float v) { fixedDeltaTime_ = v; }
    // Scaled seconds since the world started (it never goes back, across scene loads too).
    static double time() { return time_; }
    static double fixedTime() { return fixedTime_; }
    static double unscaledTime() { return unscaledTime_; }
    static float timeScale() { return timeScale_; }
    static void timeScale(float v) { timeScale_ = v < 0 ? 0 : v; }
    static uint64_t frameCount() { return frameCount_; }
    static bool inFixedStep() { return inFixedStep_; }
    // Wall-clock seconds since the process started.
    static double realtimeSinceStartup();

    // -- driven by the world's frame loop --
    static void BeginFrame(float unscaledDelta);
    static void BeginFixedStep();
    static void EndFixedStep();
    static void Reset();

  private:
    static inline float deltaTime_ = 0;
    static inline float unscaledDeltaTime_ = 0;
    static inline float fixedDeltaTime_ = kDefaultFixedDeltaTime;
    static inline float timeScale_ = 1;
    static inline double time_ = 0;
    static inline double fixedTime_ = 0;
    static inline double unscaledTime_ = 0;
    static inline uint64_t frameCount_ = 0;
    static inline bool inFixedStep_ = false;
};

}  // namespace engine
