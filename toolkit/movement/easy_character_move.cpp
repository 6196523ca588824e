/*
 * Turns stored intent into motion. SetInputs only records vectors and a jump request; the motor
 * later calls back, and UpdateRotation and UpdateVelocity write their results through their
 * reference arguments. Jump flags and timers carry over between steps: UpdateVelocity starts a
 * jump, then AfterCharacterUpdate expires the request or permits the next jump, so it has to run
 * second.
 */
#include "toolkit/movement/easy_character_move.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "engine/physics/collider.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "toolkit/movement/movement_math.h"

namespace Korvel {

using engine::Quaternion;
using engine::Vector3;
using namespace movement_math;

// -- set-up --

void EasyCharacterMove::Fields(engine::FieldVisitor& v) {
    v("Motor", Motor);
    v("MaxStableMoveSpeed", MaxStableMoveSpeed, engine::Range::Above(0).AtMost(100));
    v("StableMovementSharpness", StableMovementSharpness);
    v("OrientationSharpness", OrientationSharpness);
    v("OrientationMethod", OrientationMethod);
    v("MaxAirMoveSpeed", MaxAirMoveSpeed);
    v("AirAccelerationSpeed", AirAccelerationSpeed);
    v("Drag", Drag);
    v("AllowJumpingWhenSliding", AllowJumpingWhenSliding);
    v("JumpUpSpeed", JumpUpSpeed);
    v("JumpScalableForwardSpeed", JumpScalableForwardSpeed);
    v("JumpPreGroundingGraceTime", JumpPreGroundingGraceTime);
    v("JumpPostGroundingGraceTime", JumpPostGroundingGraceTime);
    v("IgnoredColliders", IgnoredColliders);
    v("BonusOrientationMethod", BonusOrientationMethod);
    v("BonusOrientationSharpness", BonusOrientationSharpness);
    v("Gravity", Gravity);
    v("MeshRoot", MeshRoot);
    v("CameraFollowPoint", CameraFollowPoint);
    v("CrouchedCapsuleHeight", CrouchedCapsuleHeight);
}

void EasyCharacterMove::Awake() {
    TransitionToState(CharacterState::Default);
    iMove = gameObject().GetComponent<IEasyCharacterMove>();
    // The interface pointer cannot tell when its object dies, so the same object is also held as a
    // component reference.
    iMoveOwner_ = dynamic_cast<engine::Component*>(iMove);
    if (!Motor) Motor = gameObject().GetComponent<engine::KinematicCharacterMotor>();
    if (!Motor)
        throw std::runtime_error("EasyCharacterMove has no KinematicCharacterMotor to drive");
    Motor->controller(this);
}

// Gives null once the owner was set and has since died. A listener that is not a Component never
// had an owner set, and its pointer is returned as it is.
IEasyCharacterMove* EasyCharacterMove::listener() const {
    if (!iMove || (iMoveOwner_.WasSet() && !iMoveOwner_)) return nullptr;
    return iMove;
}

// The exit hook runs while the old state is still current, the enter hook once the new one is. The
// CurrentCharacterState setter runs neither.
void EasyCharacterMove::TransitionToState(CharacterState newState) {
    const CharacterState from = currentCharacterState_;
    OnStateExit(from, newState);
    currentCharacterState_ = newState;
    OnStateEnter(newState, from);
}

void EasyCharacterMove::OnStateEnter(CharacterState, CharacterState) {}
void EasyCharacterMove::OnStateExit(CharacterState, CharacterState) {}

// -- intent --

void EasyCharacterMove::SetInputs(const PlayerCharacterInputs& inputs) {
    Vector3 m(inputs.MoveAxisRight, 0, inputs.MoveAxisForward);
    // Only long input is shortened: a diagonal (1, 1) is cut to length 1, while (0.5, 0.5) keeps
    // its 0.71 and so gives partial speed.
    if (glm::length(m) > 1) m = Normalise(m);
    const Vector3 up = Motor ? Motor->characterUp() : engine::kUp;
    Vector3 c = Normalise(Project(Rotate(inputs.CameraRotation, {0, 0, 1}), up));
    // A camera looking straight along the up axis has no planar forward; its own up axis then
    // supplies the heading.
    if (c == Vector3(0)) c = Normalise(Project(Rotate(inputs.CameraRotation, {0, 1, 0}), up));
    if (currentCharacterState_ != CharacterState::Default) return;
    _moveInputVector = Rotate(Look(c, up), m);
    switch (OrientationMethod) {
        case Korvel::OrientationMethod::TowardsCamera:
            _lookInputVector = c;
            break;
        case Korvel::OrientationMethod::TowardsMovement:
            // With no movement this is zero, which UpdateRotation takes as "keep the present
            // facing".
            _lookInputVector = Normalise(_moveInputVector);
            if (inputs.MoveForwardBack) _lookInputVector = -_lookInputVector;
            break;
    }
    if (inputs.JumpDown) {
        _timeSinceJumpRequested = 0;
        _jumpRequested = true;
    }
}

// The vectors are taken unclamped, so a MoveVector longer than 1 asks for more than
// MaxStableMoveSpeed. A pending jump request is left as it is.
void EasyCharacterMove::SetInputs(const AICharacterInputs& inputs) {
    _moveInputVector = inputs.MoveVector;
    _lookInputVector = inputs.LookVector;
}

// Calls made before the next velocity update add up.
void EasyCharacterMove::AddVelocity(const Vector3& velocity) {
    if (currentCharacterState_ == CharacterState::Default) _internalVelocityAdd += velocity;
}

// -- the motor's steps --

void EasyCharacterMove::BeforeCharacterUpdate(float) {}

void EasyCharacterMove::UpdateRotation(Quaternion& currentRotation, float deltaTime) {
    if (currentCharacterState_ != CharacterState::Default) return;
    engine::KinematicCharacterMotor& motor = *Motor;
    const Vector3 up = motor.characterUp();
    if (_lookInputVector != Vector3(0) && OrientationSharpness > 0) {
        const Vector3 s = Normalise(Slerp(motor.characterForward(), _lookInputVector,
                                          Sharpness(OrientationSharpness, deltaTime)));
        currentRotation = Look(s, up);
    }
    // Read after the turn above, so the tilt below builds on the new facing.
    const Vector3 u = Rotate(currentRotation, {0, 1, 0});
    const float b = Sharpness(BonusOrientationSharpness, deltaTime);
    const engine::CharacterGroundingReport& ground = motor.groundingStatus();
    if (BonusOrientationMethod == Korvel::BonusOrientationMethod::TowardsGroundSlopeAndGravity &&
        ground.isStableOnGround) {
        // Turn about the centre of the bottom sphere rather than the feet, so the capsule
        // does not swing into the slope.
        const float r = motor.capsuleRadius();
        const Vector3 pivot = motor.transientPosition() + u * r;
        const Vector3 n = Slerp(up, ground.groundNormal, b);
        currentRotation = FromTo(u, n) * currentRotation;
        // Puts the feet back one radius from the pivot along the new down axis. With r = 0.5, the
        // sphere's centre stays where it was and only the feet move round it.
        motor.transientPosition(pivot + Rotate(currentRotation, {0, -1, 0}) * r);
    } else if (BonusOrientationMethod != Korvel::BonusOrientationMethod::None) {
        // TowardsGroundSlopeAndGravity also comes here while the ground is not stable.
        const Vector3 g = -Normalise(Gravity);
        currentRotation = FromTo(u, Slerp(u, g, b)) * currentRotation;
    } else {
        // With no bonus method, any remaining tilt eases back to world up.
        currentRotation = FromTo(u, Slerp(u, {0, 1, 0}, b)) * currentRotation;
    }
}

// Shared by the start of a jump and its re-arming, so both go by the same idea of ground.
bool EasyCharacterMove::GroundedForJumping() const {
    const engine::CharacterGroundingReport& g = Motor->groundingStatus();
    return AllowJumpingWhenSliding ? g.foundAnyGround : g.isStableOnGround;
}

// The order matters: ground or air motion first, then the jump, then AddVelocity's sum, which
// therefore escapes this step's smoothing and drag. The listener is told the speed before the last
// two.
void EasyCharacterMove::UpdateVelocity(Vector3& v, float deltaTime) {
    if (currentCharacterState_ != CharacterState::Default) return;
    engine::KinematicCharacterMotor& motor = *Motor;
    const engine::CharacterGroundingReport& ground = motor.groundingStatus();
    const Vector3 up = motor.characterUp();
    IEasyCharacterMove* listen = listener();

    if (ground.isStableOnGround) {
        const float speed = glm::length(v);
        Vector3 n = ground.groundNormal;
        if (speed > 0 && ground.snappingPrevented) {
            // On an edge: keep to the face it is coming from.
            n = glm::dot(motor.transientPosition() - ground.groundPoint, v) >= 0
                    ? ground.outerGroundNormal
                    : ground.innerGroundNormal;
        }
        // Bends the velocity along the surface but keeps its speed, so a change of slope alone
        // does not slow the character.
        v = motor.GetDirectionTangentToSurface(v, n) * speed;
        // Two cross products lay the input along the surface without changing its heading; its
        // length is put back separately. On flat ground, input (0, 0, 1) gives right (-1, 0, 0)
        // and target (0, 0, 1) times MaxStableMoveSpeed.
        const Vector3 right = glm::cross(_moveInputVector, up);
        const Vector3 target =
            Normalise(glm::cross(n, right)) * glm::length(_moveInputVector) * MaxStableMoveSpeed;
        v = v +
            (target - v) * std::clamp(Sharpness(StableMovementSharpness, deltaTime), 0.0f, 1.0f);
        // A zero maximum would make the ratio meaningless; standing reports 0.
        if (listen)
            listen->OnGroundSpeed(MaxStableMoveSpeed > 0 ? glm::length(v) / MaxStableMoveSpeed : 0);
    } else {
        if (_moveInputVector != Vector3(0)) {
            Vector3 added = _moveInputVector * AirAccelerationSpeed * deltaTime;
            const Vector3 planar = Project(v, up);
            if (glm::length(planar) < MaxAirMoveSpeed) {
                // Only the part that fits under the limit is added: at 2.65 m/s with a limit of
                // 2.7, a push of 0.1 shrinks to 0.05.
                const Vector3 total = ClampLength(planar + added, MaxAirMoveSpeed);
                added = total - planar;
            } else if (glm::dot(planar, added) > 0) {
                // Already at or over the limit, the character may steer sideways but not gain
                // speed along its motion. Speed from elsewhere is not cut, and a push against the
                // motion stays whole, so braking works.
                added = Project(added, planar);
            }
            if (ground.foundAnyGround && glm::dot(v + added, added) > 0) {
                // No climbing a slope too steep to stand on by air control.
                const Vector3 o = Normalise(glm::cross(glm::cross(up, ground.groundNormal), up));
                // o is the horizontal part of the ground normal; without the push along it, only
                // movement across the slope remains.
                added = Project(added, o);
            }
            v += added;
        }
        v += Gravity * deltaTime;
        // In this form drag shrinks the velocity but cannot reverse it, however long the step, as
        // long as Drag is not negative.
        v *= 1 / (1 + Drag * deltaTime);
        if (listen) listen->OnAir(v);
    }

    _jumpedThisFrame = false;
    _timeSinceJumpRequested += deltaTime;
    // _jumpConsumed stops a second jump within the grace time. Even with a grace of 0, the first
    // step off the ground still allows a jump, because the timer was last set to 0.
    if (_jumpRequested && !_jumpConsumed &&
        (GroundedForJumping() || _timeSinceLastAbleToJump <= JumpPostGroundingGraceTime)) {
        const Vector3 direction =
            ground.foundAnyGround && !ground.isStableOnGround ? ground.groundNormal : up;
        // Lets go of the ground first, so that snapping does not hold the character down.
        motor.ForceUnground(0.1f);
        // The old vertical speed is removed, so an upward jump has the same lift each time:
        // falling at 3 with JumpUpSpeed 5 gives -3 + 5 + 3 = 5.
        v = v + direction * JumpUpSpeed - up * glm::dot(v, up);
        v = v + _moveInputVector * JumpScalableForwardSpeed;
        _jumpRequested = false;
        _jumpConsumed = true;
        _jumpedThisFrame = true;
    }

    if (_internalVelocityAdd != Vector3(0)) {
        v += _internalVelocityAdd;
        _internalVelocityAdd = Vector3(0);
    }
}

void EasyCharacterMove::AfterCharacterUpdate(float deltaTime) {
    if (currentCharacterState_ != CharacterState::Default) return;
    // Checked after UpdateVelocity, so a request gets at least one try even with a grace of 0.
    if (_jumpRequested && _timeSinceJumpRequested > JumpPreGroundingGraceTime)
        _jumpRequested = false;
    if (GroundedForJumping()) {
        // In the take-off step the status can still report ground; re-arming then would allow
        // another jump at once.
        if (!_jumpedThisFrame) _jumpConsumed = false;
        _timeSinceLastAbleToJump = 0;
    } else {
        _timeSinceLastAbleToJump += deltaTime;
    }
}

// Compares this step's grounding with the last, so each event fires on the change only. Ground too
// steep to stand on counts as none.
void EasyCharacterMove::PostGroundingUpdate(float) {
    const bool now = Motor->groundingStatus().isStableOnGround;
    const bool before = Motor->lastGroundingStatus().isStableOnGround;
    if (now && !before) OnLanded();
    if (!now && before) OnLeaveStableGround();
}

void EasyCharacterMove::OnLanded() {
    if (IEasyCharacterMove* l = listener()) l->OnLanded();
}

void EasyCharacterMove::OnLeaveStableGround() {
    if (IEasyCharacterMove* l = listener()) l->OnLeaveStableGround();
}

// Ignored colliders are turned away before the listener hears of them. It is told whenever the
// motor asks, which need not mean a new contact.
bool EasyCharacterMove::IsColliderValidForCollisions(engine::Collider& coll) {
    if (!IgnoredColliders.empty()) {
        for (const engine::Ref<engine::Collider>& c : IgnoredColliders)
            if (c.Get() == &coll) return false;
    }
    if (IEasyCharacterMove* l = listener()) l->OnCharacterColliderHit(coll);
    return true;
}

void EasyCharacterMove::OnGroundHit(engine::Collider& hitCollider, const Vector3& hitNormal,
                                    const Vector3& hitPoint,
                                    engine::HitStabilityReport& hitStabilityReport) {
    if (IEasyCharacterMove* l = listener())
        l->OnGroundHit(hitCollider, hitNormal, hitPoint, hitStabilityReport);
}

// Empty, so hits while moving reach the listener only through IsColliderValidForCollisions.
void EasyCharacterMove::OnMovementHit(engine::Collider&, const Vector3&, const Vector3&,
                                      engine::HitStabilityReport&) {}

void EasyCharacterMove::ProcessHitStabilityReport(engine::Collider&, const Vector3&, const Vector3&,
                                                  const Vector3&, const Quaternion&,
                                                  engine::HitStabilityReport&) {}

void EasyCharacterMove::OnDiscreteCollisionDetected(engine::Collider&) {}

}  // namespace Korvel
