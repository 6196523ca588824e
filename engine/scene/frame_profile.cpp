/*
 * Keeps a stack of open timings and one array of sums, with the phases in the first kPhaseCount
 * slots and the named buckets after them. Open pushes a start time; Close pops it and books the
 * elapsed time less its nested part. The state is one global without locks, so timing belongs on
 * one thread and scopes must close in reverse order.
 */
#include "engine/scene/frame_profile.h"

namespace engine {

namespace {
FrameProfile profile;  // a plain global: Scope must not pay for a guarded static
}

FrameProfile& FrameProfile::Get() {
    return profile;
}

void FrameProfile::Enable(bool on) {
    enabled_ = on;
}

void FrameProfile::Reset() {
    seconds_.fill(0);
    frames_ = 0;
}

double FrameProfile::seconds(std::string_view name) const {
    for (int i = 0; i < nameCount_; ++i)
        if (names_[i] == name) return seconds_[kPhaseCount + i];
    return 0;
}

double FrameProfile::totalSeconds() const {
    double sum = 0;
    for (double s : seconds_) sum += s;
    return sum;
}

const char* FrameProfile::PhaseName(Phase phase) {
    static constexpr const char* kNames[kPhaseCount] = {
        "other",          "input",        "starts",         "fixed update", "fixed systems",
        "fixed routines", "update",       "update systems", "routines",     "tweens",
        "late update",    "late systems", "render",         "destroy",      "scene load"};
    return kNames[static_cast<int>(phase)];
}

int FrameProfile::Bucket(std::string_view name) {
    for (int i = 0; i < nameCount_; ++i)
        if (names_[i] == name) return kPhaseCount + i;
    if (nameCount_ == kMaxNames) return kPhaseCount + kMaxNames - 1;
    names_[nameCount_] = name;
    return kPhaseCount + nameCount_++;
}

bool FrameProfile::Open(int bucket) {
    // On false the Scope stays inactive and never calls Close, so pushes and pops stay paired.
    if (depth_ == kMaxDepth) return false;
    stack_[depth_++] = {bucket, Clock::now(), Clock::duration::zero()};
    return true;
}

void FrameProfile::Close() {
    const Timing& open = stack_[--depth_];
    const Clock::duration elapsed = Clock::now() - open.start;
    // With 5 ms elapsed and 2 ms nested, 3 ms is booked here, while the parent's nested time grows
    // by the whole 5 ms.
    seconds_[open.bucket] += std::chrono::duration<double>(elapsed - open.nested).count();
    if (depth_ > 0) stack_[depth_ - 1].nested += elapsed;
}

}  // namespace engine
