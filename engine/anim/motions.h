#pragma once
// The procedural motions a state can play, each a pose of the humanoid as a function of
// its phase (normalised time: 0 at the start of a play, 1 at its end).
//
//   none        the rest pose
//   idle        standing, breathing (loops)
//   locomotion  walk blending into run by a float parameter; a negative value plays the
//               cycle backwards, which is what walking backwards looks like (loops)
//   leap        crouch, take-off, a dive with the arms ahead, belly landing (once)
//   lying       face down on the ground, breathing (loops)
//   getup       from face down to standing: push up, kneel, rise (once)
//   wave        standing, the right hand waving over the head (loops)
//   air         falling or jumping: knees up, arms out (loops)

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/anim/humanoid.h"
#include "engine/core/enum_names.h"

namespace engine {

enum class MotionKind : uint8_t { None, Idle, Locomotion, Leap, Lying, Getup, Wave, Air };

template <>
struct EnumNames<MotionKind> {
    static constexpr std::array<std::string_view, 8> names{"none",  "idle",  "locomotion", "leap",
                                                           "lying", "getup", "wave",       "air"};
};

// How a locomotion state reads its blend value (a speed, m/s, of either sign).
struct LocomotionBlend {
    float walkSpeed = 1.5f;  // full walk at this speed, a stand at 0. [Limit: > 0]
    float runSpeed = 4.5f;   // full run at this speed. [Limit: > walkSpeed]
};

// Cycles a locomotion state plays per play of its clip at this blend value: running
// steps come quicker than walking ones. 1 for every other motion.
float MotionCadence(MotionKind kind, float blendValue, const LocomotionBlend& blend);

// The pose of `kind` at `phase`. Looping motions take the phase modulo 1, one-shot
// motions clamp it to [0, 1]. `blendValue` is read by locomotion only (its sign is
// ignored here: backwards is a phase that runs down).
void SampleMotion(MotionKind kind, float phase, float blendValue, const LocomotionBlend& blend,
                  HumanPose& out);

}  // namespace engine
