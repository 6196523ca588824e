#pragma once
// What a KinematicCharacterMotor tells and asks the controller that drives it, and the
// reports it passes along. The motor calls these from its fixed step, in this order:
//
//   BeforeCharacterUpdate
//   OnDiscreteCollisionDetected   for each collider found overlapping the capsule
//   OnGroundHit                   after ProcessHitStabilityReport on the ground found
//   PostGroundingUpdate           the grounding status of this step is known from here
//   UpdateRotation                the rotation for this step
//   UpdateVelocity                the velocity for this step
//   OnMovementHit                 after ProcessHitStabilityReport, for each surface the
//                                 capsule's move runs into
//   AfterCharacterUpdate          the move is done; the transform is written after it
//
// IsColliderValidForCollisions is asked, any time during the step, before a collider
// found by a query is treated as solid; false lets the capsule pass through it.

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/physics/collider.h"

namespace engine {

// What the motor made of one surface it touched. The controller may change it in
// ProcessHitStabilityReport; the motor acts on what it holds afterwards.
struct HitStabilityReport {
    // Standable: within the motor's maxStableSlopeAngle of the character's up.
    bool isStable = false;
    // The faces around the contact, found by short rays: inner under the capsule's axis
    // (down to a step's height below the feet), outer at the contact itself. On an edge
    // the character stands on (its axis out beyond it), the outer face is the top it
    // stands on and the inner one what lies below the edge.
    bool foundInnerNormal = false;
    Vector3 innerNormal{0, 1, 0};
    bool foundOuterNormal = false;
    Vector3 outerNormal{0, 1, 0};
    // A step low enough to climb, and whether climbing it was found possible.
    bool validStepDetected = false;
    Ref<Collider> steppedCollider;
    // An edge with a drop beyond the step height on the axis side.
    bool ledgeDetected = false;
    float distanceFromLedge = 0;  ///< axis to edge, across the character's up, metres
};

// The ground under the character, as the probe of one step found it.
struct CharacterGroundingReport {
    bool foundAnyGround = false;
    bool isStableOnGround = false;
    // Standing on a ledge or a sharp crest: the motor does not pull the capsule down onto
    // the surface below it, so the character walks off rather than rolling down the edge.
    bool snappingPrevented = false;
    Vector3 groundNormal{0, 1, 0};  ///< the face it stands on (the top face on an edge)
    Vector3 innerGroundNormal{0, 1, 0};
    Vector3 outerGroundNormal{0, 1, 0};
    Vector3 groundPoint{0, 0, 0};
    Ref<Collider> groundCollider;
};

class ICharacterController {
  public:
    virtual ~ICharacterController() = default;

    virtual void UpdateRotation(Quaternion& currentRotation, float deltaTime) = 0;
    virtual void UpdateVelocity(Vector3& currentVelocity, float deltaTime) = 0;
    virtual void BeforeCharacterUpdate(float deltaTime) = 0;
    virtual void PostGroundingUpdate(float deltaTime) = 0;
    virtual void AfterCharacterUpdate(float deltaTime) = 0;
    virtual bool IsColliderValidForCollisions(Collider& coll) = 0;
    virtual void OnGroundHit(Collider& hitCollider, const Vector3& hitNormal,
                             const Vector3& hitPoint, HitStabilityReport& hitStabilityReport) = 0;
    virtual void OnMovementHit(Collider& hitCollider, const Vector3& hitNormal,
                               const Vector3& hitPoint, HitStabilityReport& hitStabilityReport) = 0;
    virtual void ProcessHitStabilityReport(Collider& hitCollider, const Vector3& hitNormal,
                                           const Vector3& hitPoint,
                                           const Vector3& atCharacterPosition,
                                           const Quaternion& atCharacterRotation,
                                           HitStabilityReport& hitStabilityReport) = 0;
    virtual void OnDiscreteCollisionDetected(Collider& hitCollider) = 0;
};

}  // namespace engine
