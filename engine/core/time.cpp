/*
 * Advances the static game clocks: BeginFrame moves scaled and unscaled time, while BeginFixedStep
 * and EndFixedStep bracket a fixed step.
 */
#include "engine/core/time.h"

#include <algorithm>
#include <chrono>

namespace engine {

namespace {
const auto kProcessStart = std::chrono::steady_clock::now();
}

double Time::realtimeSinceStartup() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - kProcessStart).count();
}

void Time::BeginFrame(float unscaledDelta) {
    // A 0.4 s stall counts as 0.25 and a negative delta as 0; at time scale 0.5 the stall adds
    // 0.125 to time_.
    unscaledDeltaTime_ = std::clamp(unscaledDelta, 0.0f, kMaximumDeltaTime);
    deltaTime_ = unscaledDeltaTime_ * timeScale_;
    unscaledTime_ += unscaledDeltaTime_;
    time_ += deltaTime_;
    ++frameCount_;
}

void Time::BeginFixedStep() {
    inFixedStep_ = true;
    // Advanced before the step's work, which therefore reads the time at the step's end.
    fixedTime_ += fixedDeltaTime_;
}

void Time::EndFixedStep() {
    inFixedStep_ = false;
}

void Time::Reset() {
    deltaTime_ = unscaledDeltaTime_ = 0;
    fixedDeltaTime_ = kDefaultFixedDeltaTime;
    timeScale_ = 1;
    time_ = fixedTime_ = unscaledTime_ = 0;
    frameCount_ = 0;
    inFixedStep_ = false;
}

}  // namespace engine
