#include "engine/character/third_person_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/character/movement_input.h"
#include "engine/core/time.h"
#include "engine/physics/character_controller.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {

// Held against the ground while standing, so the controller's move keeps finding it.
constexpr float kGroundedFall = -2;
constexpr float kNoInput = 1e-4f;
// How far below its feet a capsule taken over looks for the ground, m.
constexpr float kGroundProbe = 0.05f;

float DeltaAngle(float from, float to) {
    float d = std::fmod(to - from, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

// A critically damped spring towards `target`: eases in and out and never overshoots.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(smoothTime, 1e-4f);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = 0;
    }
    return out;
}

Vector3 MoveTowards(const Vector3& from, const Vector3& to, float maxDelta) {
    const Vector3 d = to - from;
    const float l = glm::length(d);
    return l <= maxDelta || l < 1e-6f ? to : from + d / l * maxDelta;
}

}  // namespace

Animator* ThirdPersonController::animator() const {
    return animator_.Get();
}

void ThirdPersonController::animator(Animator* a) {
    animator_ = a;
    animatorLookedFor_ = true;
}

void ThirdPersonController::Fields(FieldVisitor& v) {
    // Faster than this a guy crosses any arena between two frames.
    v("moveSpeed", moveSpeed_, Range::AtLeast(0).AtMost(100));
    v("sprintSpeed", sprintSpeed_);
    v("jumpHeight", jumpHeight_, Range::AtLeast(0));
    v("acceleration", acceleration);
    v("gravity", gravity, Range().Below(0));
    v("terminalVelocity", terminalVelocity, Range::Above(0));
    v("rotationSmoothTime", rotationSmoothTime, Range::AtLeast(0));
    v("animator", animator_);
}

void ThirdPersonController::OnEnable() {
    // Switched on again (a character taken over from its agent), it starts from rest rather
    // than with what it had when it was switched off.
    planar_ = Vector3(0);
    vertical_ = 0;
    yawVelocity_ = 0;
    groundKnown_ = false;
}

CharacterController* ThirdPersonController::Controller() {
    if (!controller_) controller_ = gameObject().GetComponent<CharacterController>();
    return controller_.Get();
}

MovementInput* ThirdPersonController::Input() {
    if (!input_) input_ = gameObject().GetComponent<MovementInput>();
    return input_.Get();
}

void ThirdPersonController::Update() {
    const float dt = Time::deltaTime();
    CharacterController* cc = Controller();
    if (dt <= 0 || !cc) return;
    MovementInput* in = Input();
    if (!cc->isActiveAndEnabled()) {
        // A capsule switched off (a character lying limp) moves nowhere: gravity must not pile up,
        // and a jump asked for meanwhile must not fire when it comes back.
        vertical_ = 0;
        grounded_ = false;
        groundKnown_ = false;
        if (in) in->jump = false;
        return;
    }
    if (!groundKnown_) {
        // What the capsule last touched is from before it was handed over (to an agent, or
        // off while its character lay limp) or put somewhere: feel for the ground first, or a
        // jump asked for at once would be turned down on the ground it stands on.
        const Ref<ThirdPersonController> self(this);
        cc->Move(kUp * -kGroundProbe);
        if (!self) return;
        groundKnown_ = true;
    }
    const Vector2 move = in ? in->move : Vector2(0);
    const bool sprint = in && in->sprint;
    const bool backward = in && in->walkBackward;
    const bool wasGrounded = cc->isGrounded();

    const float length = glm::length(move);
    Vector3 wish(0);
    if (length > kNoInput) {
        const float share = std::min(length, 1.0f);
        wish = Vector3(move.x, 0, move.y) / length * share * (sprint ? sprintSpeed() : moveSpeed());
    }
    planar_ = acceleration > 0 ? MoveTowards(planar_, wish, acceleration * dt) : wish;

    if (wasGrounded && vertical_ < 0) vertical_ = kGroundedFall;
    if (in && in->jump) {
        // Taken on the ground; in the air it is turned down, so a jump asked for in flight
        // does not fire on landing.
        if (wasGrounded) vertical_ = std::sqrt(2 * std::abs(gravity) * jumpHeight_);
        in->jump = false;
    }
    const float before = vertical_;
    vertical_ = std::max(vertical_ + gravity * dt, -std::abs(terminalVelocity));

    if (length > kNoInput) Turn(move, backward, dt);

    // The average of the two vertical speeds traces the jump's parabola exactly.
    const Vector3 motion = planar_ * dt + kUp * (0.5f * (before + vertical_) * dt);
    const Ref<ThirdPersonController> self(this);
    const CollisionFlags flags = cc->Move(motion);
    if (!self) return;
    grounded_ = cc->isGrounded();
    if (HasAny(flags, CollisionFlags::Above) && vertical_ > 0) vertical_ = 0;
    Animate(backward);
}

void ThirdPersonController::Turn(const Vector2& move, bool backward, float deltaTime) {
    float target = glm::degrees(std::atan2(move.x, move.y));
    if (backward) target += 180;
    const Vector3 f = transform().forward();
    const float yaw = glm::degrees(std::atan2(f.x, f.z));
    const float next = rotationSmoothTime > 0
                           ? SmoothDamp(yaw, yaw + DeltaAngle(yaw, target), yawVelocity_,
                                        rotationSmoothTime, deltaTime)
                           : target;
    transform().rotation(AngleAxis(next, kUp));
}

void ThirdPersonController::Animate(bool backward) {
    if (!animatorLookedFor_) {
        if (!animator_) animator_ = gameObject().GetComponentInChildren<Animator>(true);
        animatorLookedFor_ = true;
    }
    Animator* a = animator_.Get();
    if (!a) return;
    static const int grounded = Animator::StringToHash("Grounded");
    static const int motionSpeed = Animator::StringToHash("MotionSpeed");
    a->SetBool(grounded, grounded_);
    a->SetFloat(motionSpeed, backward ? -speed() : speed());
}

}  // namespace engine
