// Every motion is written as a handful of joint angles (PoseParams), which one function
// turns into bone rotations. Cyclic motions compute the angles from sines of the phase;
// one-shot motions interpolate a few key poses. Angles are in degrees, with a sign
// convention that reads like a coach's: a positive swing takes a limb forward, a positive
// lean tips a body part forward, a positive bend folds a knee or an elbow.

#include "engine/anim/motions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

namespace engine {

namespace {

constexpr float kTau = 6.2831853f;
constexpr float kStandHeight = 0.97f;  // the hips' rest height (humanoid.cpp)

struct PoseParams {
    float hipsHeight = kStandHeight;
    float hipsForward = 0;
    float hipsLean = 0;   // the whole body about the hips; 90 is face down
    float hipsTwist = 0;  // yaw, positive brings the left hip forward
    float spineLean = 0;
    float chestLean = 0;
    float headLean = 0;
    float thigh[2] = {0, 0};  // [0] left, [1] right
    float knee[2] = {0, 0};
    float footPitch[2] = {0, 0};  // toes up, on top of keeping the foot level with the hips
    float arm[2] = {0, 0};
    float armOut[2] = {0, 0};  // raised sideways
    float elbow[2] = {0, 0};
    float forearmRoll[2] = {0, 0};  // rocks the forearm sideways about the arm's front axis
};

constexpr size_t kParamCount = sizeof(PoseParams) / sizeof(float);
using ParamArray = std::array<float, kParamCount>;
static_assert(sizeof(PoseParams) == sizeof(ParamArray));

PoseParams Lerp(const PoseParams& a, const PoseParams& b, float t) {
    const auto fa = std::bit_cast<ParamArray>(a);
    const auto fb = std::bit_cast<ParamArray>(b);
    ParamArray out;
    for (size_t i = 0; i < kParamCount; ++i) out[i] = fa[i] + (fb[i] - fa[i]) * t;
    return std::bit_cast<PoseParams>(out);
}

float Clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}
float Mix(float a, float b, float t) {
    return a + (b - a) * t;
}
float SmoothStep(float t) {
    return t * t * (3 - 2 * t);
}
float Fraction(float x) {
    return x - std::floor(x);
}

// A limb that hangs down swings forward (towards +Z) for positive degrees.
Quaternion Swing(float degrees) {
    return AngleAxis(-degrees, kRight);
}
// A part that points up tips forward for positive degrees.
Quaternion Lean(float degrees) {
    return AngleAxis(degrees, kRight);
}
// An arm rises away from the body's side.
Quaternion Raise(int side, float degrees) {
    return AngleAxis(side == 0 ? -degrees : degrees, kForward);
}

void Build(const PoseParams& p, HumanPose& out) {
    using B = HumanBone;
    out.hipsPosition = {0, p.hipsHeight, p.hipsForward};
    out[B::Hips] = AngleAxis(p.hipsTwist, kUp) * Lean(p.hipsLean);
    out[B::Spine] = Lean(p.spineLean);
    out[B::Spine2] = Lean(p.chestLean);
    out[B::Head] = Lean(p.headLean);
    out[B::HeadTopEnd] = Quaternion(1, 0, 0, 0);
    constexpr B kUpLeg[2] = {B::LeftUpLeg, B::RightUpLeg};
    constexpr B kLeg[2] = {B::LeftLeg, B::RightLeg};
    constexpr B kFoot[2] = {B::LeftFoot, B::RightFoot};
    constexpr B kArm[2] = {B::LeftArm, B::RightArm};
    constexpr B kForeArm[2] = {B::LeftForeArm, B::RightForeArm};
    constexpr B kHand[2] = {B::LeftHand, B::RightHand};
    for (int s = 0; s < 2; ++s) {
        out[kUpLeg[s]] = Swing(p.thigh[s]);
        out[kLeg[s]] = Swing(-p.knee[s]);
        // The foot undoes the thigh and the shin, so it stays level unless told otherwise.
        out[kFoot[s]] = Swing(p.knee[s] - p.thigh[s] - p.footPitch[s]);
        out[kArm[s]] = Raise(s, p.armOut[s]) * Swing(p.arm[s]);
        out[kForeArm[s]] = AngleAxis(p.forearmRoll[s], kForward) * Swing(p.elbow[s]);
        out[kHand[s]] = Quaternion(1, 0, 0, 0);
    }
}

// -- the motions as joint angles --

PoseParams Idle(float phase) {
    const float breath = std::sin(kTau * phase);
    PoseParams p;
    p.hipsHeight = kStandHeight - 0.005f - 0.005f * breath;
    p.spineLean = 2 + breath;
    p.chestLean = 1 + breath;
    p.headLean = -3 - breath;  // the gaze stays level while the chest rises
    for (int s = 0; s < 2; ++s) {
        p.thigh[s] = 2;
        p.knee[s] = 4;
        p.armOut[s] = 7 + 2 * breath;
        p.elbow[s] = 10;
    }
    return p;
}

float Gait(float speed, const LocomotionBlend& b) {
    return Clamp01((speed - b.walkSpeed) / std::max(b.runSpeed - b.walkSpeed, 1e-3f));
}

PoseParams Locomotion(float phase, float speed, const LocomotionBlend& b) {
    const float gait = Gait(speed, b);                                   // 0 walk, 1 run
    const float stride = Clamp01(speed / std::max(b.walkSpeed, 1e-3f));  // 0 stand, 1 walk
    const float s = std::sin(kTau * phase);
    const float c = std::cos(kTau * phase);
    PoseParams p;
    const float thighSwing = Mix(25, 40, gait);
    const float kneeSwing = Mix(40, 95, gait);
    const float kneeStance = Mix(5, 15, gait);
    // Left leg forward while s > 0; a leg bends its knee while it travels forward
    // (c > 0 for the left), so running the phase down bends it on the way back instead.
    p.thigh[0] = thighSwing * s + 5 * gait;
    p.thigh[1] = -thighSwing * s + 5 * gait;
    p.knee[0] = kneeStance + kneeSwing * std::max(0.0f, c);
    p.knee[1] = kneeStance + kneeSwing * std::max(0.0f, -c);
    const float armSwing = Mix(20, 45, gait);
    p.arm[0] = -armSwing * s;
    p.arm[1] = armSwing * s;
    for (int i = 0; i < 2; ++i) {
        p.elbow[i] = Mix(15, 85, gait);
        p.armOut[i] = 6;
    }
    p.spineLean = Mix(4, 14, gait);
    p.chestLean = 2;
    p.headLean = -0.6f * p.spineLean;
    p.hipsTwist = Mix(6, 10, gait) * s;
    // Highest while the legs pass each other, lowest with both feet apart.
    const float bob = Mix(0.02f, 0.05f, gait);
    p.hipsHeight =
        kStandHeight - Mix(0.005f, 0.04f, gait) - bob * (1 - std::cos(2 * kTau * phase)) / 2;
    return Lerp(Idle(0), p, stride);
}

struct Key {
    float time;
    PoseParams pose;
};

PoseParams AlongKeys(std::span<const Key> keys, float phase) {
    const float t = Clamp01(phase);
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const float span = keys[i].time - keys[i - 1].time;
            const float local = span > 0 ? (t - keys[i - 1].time) / span : 1;
            return Lerp(keys[i - 1].pose, keys[i].pose, SmoothStep(local));
        }
    }
    return keys.back().pose;
}

PoseParams Both(PoseParams p, float thigh, float knee, float arm, float elbow, float armOut) {
    for (int s = 0; s < 2; ++s) {
        p.thigh[s] = thigh;
        p.knee[s] = knee;
        p.arm[s] = arm;
        p.elbow[s] = elbow;
        p.armOut[s] = armOut;
    }
    return p;
}

PoseParams Body(float height, float hipsLean, float spineLean, float headLean) {
    PoseParams p;
    p.hipsHeight = height;
    p.hipsLean = hipsLean;
    p.spineLean = spineLean;
    p.headLean = headLean;
    return p;
}

PoseParams Lying(float phase) {
    PoseParams p = Both(Body(0.14f, 90, 0, -35), 0, 10, 20, 30, 60);
    p.spineLean = std::sin(kTau * phase);
    return p;
}

const std::array<Key, 5>& LeapKeys() {
    static const std::array<Key, 5> keys{{
        {0.0f, Idle(0)},
        {0.15f, Both(Body(0.72f, 25, 15, -25), 60, 95, -45, 20, 8)},  // crouch
        {0.35f, Both(Body(0.95f, 45, 5, -35), -10, 10, 160, 5, 10)},  // take-off
        {0.7f, Both(Body(0.9f, 80, 0, -60), -15, 30, 175, 0, 15)},    // dive
        {1.0f, Both(Body(0.18f, 90, 0, -50), -5, 20, 165, 10, 30)},   // on the belly
    }};
    return keys;
}

const std::array<Key, 4>& GetupKeys() {
    static const std::array<Key, 4> keys = [] {
        PoseParams kneel = Both(Body(0.52f, 20, 15, -10), 20, 90, 30, 20, 10);
        kneel.thigh[0] = 100;  // the left foot planted ahead, the right knee down
        kneel.knee[0] = 100;
        return std::array<Key, 4>{{
            {0.0f, Lying(0)},
            {0.3f, Both(Body(0.32f, 70, 0, -40), 10, 30, 85, 5, 15)},  // push up
            {0.6f, kneel},
            {1.0f, Idle(0)},
        }};
    }();
    return keys;
}

PoseParams Wave(float phase) {
    PoseParams p = Idle(phase);
    p.armOut[1] = 150;
    p.elbow[1] = 20;
    p.forearmRoll[1] = 25 * std::sin(2 * kTau * phase);
    return p;
}

PoseParams Air(float phase) {
    const float flail = std::sin(kTau * phase);
    PoseParams p = Both(Body(0.95f, 0, 5, -5), 30, 50, 20, 30, 45);
    p.thigh[0] += 8 * flail;
    p.thigh[1] -= 8 * flail;
    return p;
}

}  // namespace

float MotionCadence(MotionKind kind, float blendValue, const LocomotionBlend& blend) {
    if (kind != MotionKind::Locomotion) return 1;
    const float speed = std::fabs(blendValue);
    float cadence = Mix(1.0f, 1.4f, Gait(speed, blend));
    // Past a full run the legs keep up by stepping quicker still.
    if (speed > blend.runSpeed && blend.runSpeed > 0) cadence *= speed / blend.runSpeed;
    return cadence;
}

void SampleMotion(MotionKind kind, float phase, float blendValue, const LocomotionBlend& blend,
                  HumanPose& out) {
    switch (kind) {
        case MotionKind::None:
            out = HumanPose::Rest();
            return;
        case MotionKind::Idle:
            return Build(Idle(Fraction(phase)), out);
        case MotionKind::Locomotion:
            return Build(Locomotion(Fraction(phase), std::fabs(blendValue), blend), out);
        case MotionKind::Leap:
            return Build(AlongKeys(LeapKeys(), phase), out);
        case MotionKind::Lying:
            return Build(Lying(Fraction(phase)), out);
        case MotionKind::Getup:
            return Build(AlongKeys(GetupKeys(), phase), out);
        case MotionKind::Wave:
            return Build(Wave(Fraction(phase)), out);
        case MotionKind::Air:
            return Build(Air(Fraction(phase)), out);
    }
    out = HumanPose::Rest();
}

}  // namespace engine
