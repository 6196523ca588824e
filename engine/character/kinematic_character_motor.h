#pragma once
// A kinematic capsule that a controller (character_motor_controller.h) drives. Every fixed
// step it asks the controller for a rotation and a velocity, probes the ground under it,
// and moves with collide and slide, climbing steps and standing on slopes up to its
// limits; what it finds goes back to the controller through the callbacks.
//
// The object's position is the bottom of the capsule (the character's feet) and its
// rotation turns the capsule with it, so a controller may tilt the character. The capsule
// itself is a CapsuleCollider on the same object, made at Awake when there is none, so
// triggers and other characters see the character like any collider. The motor keeps a
// small gap to what it touches, passes through triggers, through colliders of its own
// object and below, and through those the controller declines, and treats everything
// else solid as immovable (rigid bodies are not pushed).
//
// After each step it writes its transform and pushes moved transforms into the physics
// world (Physics::SyncTransforms), so a second motor stepping next already collides with
// this one where it now is. That sync walks every collider; the motor is meant for a few
// characters, not crowds.
//
// With no controller, or one that is a disabled or destroyed component, the motor does
// not step.

#include <algorithm>
#include <array>

#include "engine/character/character_motor_controller.h"
#include "engine/core/math.h"
#include "engine/physics/layers.h"
#include "engine/scene/component.h"

namespace engine {

class CapsuleCollider;

class KinematicCharacterMotor : public Component {
  public:
    // -- capsule, metres; the radius and height are what the CapsuleCollider gets --
    float capsuleRadius() const { return capsuleRadius_; }
    float capsuleHeight() const { return capsuleHeight_; }
    float capsuleYOffset() const { return capsuleYOffset_; }  ///< capsule centre above the feet
    // [Limits: radius > 0, height >= 2 x radius]
    void SetCapsuleDimensions(float radius, float height, float yOffset);
    CapsuleCollider* capsule() const;

    // -- ground --
    float maxStableSlopeAngle = 60;  ///< degrees from the character's up [Limit: 0..89]
    bool stepHandling = true;
    float maxStepHeight = 0.3f;  ///< metres climbed without a jump [Limit: >= 0]
    // Walk off ledges and sharp crests instead of being pulled down round them.
    bool ledgeAndDenivelationHandling = true;
    // Standing on an edge counts as stable up to this far from the capsule's axis (the
    // radius or more: always, while it touches). [Limit: >= 0]
    float maxStableDistanceFromLedge = 0.5f;
    // Between the two faces of a crest, degrees; sharper crests stop the snapping.
    float maxStableDenivelationAngle = 60;
    // Looked for below the feet beyond the motor's own small probe, while in the air.
    float groundDetectionExtraDistance = 0;  ///< metres [Limit: >= 0]
    int32_t maxMovementIterations = 5;       ///< slides in one step's move [Limit: >= 1]
    int32_t collidableLayers = kAllLayers;   ///< also limited by the layer matrix

    // -- the character this step (its transient state) and as of the last step --
    Vector3 characterUp() const { return transientRotation_ * kUp; }
    Vector3 characterForward() const { return transientRotation_ * kForward; }
    Vector3 characterRight() const { return transientRotation_ * kRight; }
    // Where the step has got to; written back to the transform at the end of the step.
    // Controllers may move it (a pivot during UpdateRotation).
    const Vector3& transientPosition() const { return transientPosition_; }
    void transientPosition(const Vector3& p) { transientPosition_ = p; }
    const Quaternion& transientRotation() const { return transientRotation_; }
    // The velocity the controller set, as the last move left it (walls take away what
    // runs into them). m/s.
    const Vector3& baseVelocity() const { return baseVelocity_; }
    void baseVelocity(const Vector3& v) { baseVelocity_ = v; }
    const CharacterGroundingReport& groundingStatus() const { return groundingStatus_; }
    const CharacterGroundingReport& lastGroundingStatus() const { return lastGroundingStatus_; }

    // Places the character at once (transform included); the next step starts there.
    void SetPosition(const Vector3& position);
    void SetRotation(const Quaternion& rotation);
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);

    // Skips ground probing and snapping for `time` seconds of fixed steps, so a jump can
    // leave the ground. The current step's grounding status stays as it is.
    void ForceUnground(float time = 0.1f);
    bool mustUnground() const { return mustUngroundTime_ > 0; }

    // The direction along the surface with normal `surfaceNormal` that goes the way
    // `direction` goes across the character's up: normalise(n x (d x up)).
    Vector3 GetDirectionTangentToSurface(const Vector3& direction,
                                         const Vector3& surfaceNormal) const;

    ICharacterController* controller() const;
    void controller(ICharacterController* c);

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void FixedUpdate() override;

    // One step of `deltaTime` seconds, as FixedUpdate runs it.
    void Step(float deltaTime);

  private:
    struct Hit;
    struct Surface;

    bool Collidable(Collider& c);
    bool CastCapsule(const Vector3& position, const Vector3& direction, float distance, Hit& out);
    bool CastRay(const Vector3& origin, const Vector3& direction, float distance, Hit& out);
    bool Overlaps(const Vector3& position, bool report);
    int32_t QueryMask() const;
    bool StableNormal(const Vector3& normal) const;

    void ResolveOverlaps();
    void ProbeGround(float deltaTime);
    Surface EvaluateGround(const Hit& hit, const Vector3& touching, HitStabilityReport& report);
    void EvaluateMovementHit(const Hit& hit, HitStabilityReport& report);
    // From the feet up to the bottom sphere's centre.
    float BottomCentre() const {
        return capsuleYOffset_ - std::max(0.0f, capsuleHeight_ * 0.5f - capsuleRadius_);
    }
    bool FindStep(const Hit& hit, const Vector3& position, const Vector3& direction,
                  float remaining, Vector3& landing);
    void MoveAndSlide(float deltaTime);
    void ApplyCapsule();

    float capsuleRadius_ = 0.5f;
    float capsuleHeight_ = 2;
    float capsuleYOffset_ = 1;

    Ref<CapsuleCollider> capsule_;
    ICharacterController* controller_ = nullptr;
    Ref<Component> controllerComponent_;  // when the controller is one, to notice it die

    Vector3 transientPosition_{0, 0, 0};
    Quaternion transientRotation_{1, 0, 0, 0};
    Vector3 baseVelocity_{0, 0, 0};
    CharacterGroundingReport groundingStatus_;
    CharacterGroundingReport lastGroundingStatus_;
    float mustUngroundTime_ = 0;
    std::array<Collider*, 8> overlaps_{};
};

}  // namespace engine
