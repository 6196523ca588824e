#pragma once
// The toolkit's character controller for the kinematic motor (engine/character): it keeps
// the last movement and facing intent set through SetInputs and, every fixed step the
// motor runs, turns it into a rotation and a velocity: exponential smoothing on the
// ground, air control, gravity and drag in the air, and jumps with grace times before
// landing and after leaving the ground. Ground speed, air velocity, landings and contacts
// go to an optional listener on the same object (IEasyCharacterMove), so game code can
// drive animation or effects without touching the motor.
//
// Its motor is `Motor`, or, when that is not set, the one on its own object; without
// either its Awake fails (logged with the object's path) and it does nothing.

#include <array>
#include <limits>
#include <vector>

#include "engine/character/kinematic_character_motor.h"
#include "engine/core/enum_names.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/physics/physics.h"
#include "engine/scene/component.h"

namespace Korvel {

enum class CharacterState : int32_t { Default = 0 };
enum class OrientationMethod : int32_t { TowardsCamera = 0, TowardsMovement = 1 };
enum class BonusOrientationMethod : int32_t {
    None = 0,
    TowardsGravity = 1,
    TowardsGroundSlopeAndGravity = 2
};

// Camera-relative intent of a player: the axes along the camera's planar forward and right.
struct PlayerCharacterInputs {
    float MoveAxisForward = 0;
    float MoveAxisRight = 0;
    bool MoveForwardBack = false;  // face away from the movement
    // All zero counts as no rotation (world axes).
    engine::Quaternion CameraRotation{0, 0, 0, 0};
    bool JumpDown = false;
    bool CrouchDown = false;
    bool CrouchUp = false;
};

// World-space intent of computer control.
struct AICharacterInputs {
    engine::Vector3 MoveVector{0, 0, 0};
    engine::Vector3 LookVector{0, 0, 0};
};

// What an EasyCharacterMove tells the component on its object that listens to it.
class IEasyCharacterMove {
  public:
    virtual ~IEasyCharacterMove() = default;
    // The velocity just computed while airborne.
    virtual void OnAir(const engine::Vector3& currentVelocity) = 0;
    // On stable ground: the new speed over MaxStableMoveSpeed (0 standing, 1 at full speed).
    virtual void OnGroundSpeed(float maxStableMoveSpeed) = 0;
    // A collider the motor is about to treat as solid.
    virtual void OnCharacterColliderHit(engine::Collider& other) = 0;
    virtual void OnLanded() {}
    virtual void OnLeaveStableGround() {}
    virtual void OnGroundHit(engine::Collider& hitCollider, const engine::Vector3& hitNormal,
                             const engine::Vector3& hitPoint,
                             engine::HitStabilityReport& hitStabilityReport) {
        (void)hitCollider, (void)hitNormal, (void)hitPoint, (void)hitStabilityReport;
    }
};

class EasyCharacterMove : public engine::Component, public engine::ICharacterController {
  public:
    engine::Ref<engine::KinematicCharacterMotor> Motor;

    // -- on stable ground --
    float MaxStableMoveSpeed = 2.7f;    ///< at full input, m/s [Limit: > 0]
    float StableMovementSharpness = 5;  ///< of the approach to it, per second
    float OrientationSharpness = 3;     ///< of the turn to the look direction, per second
    Korvel::OrientationMethod OrientationMethod = Korvel::OrientationMethod::TowardsMovement;

    // -- in the air --
    float MaxAirMoveSpeed = 2.7f;    ///< planar speed air control accelerates up to, m/s
    float AirAccelerationSpeed = 5;  ///< at full input, m/s²
    float Drag = 0.1f;               ///< per second

    // -- jumping --
    bool AllowJumpingWhenSliding = false;   ///< from ground too steep to stand on
    float JumpUpSpeed = 5;                  ///< m/s
    float JumpScalableForwardSpeed = 5.5f;  ///< extra take-off speed along the input, m/s
    float JumpPreGroundingGraceTime = 0;    ///< a request stays alive this long, s
    float JumpPostGroundingGraceTime = 0;   ///< a jump is still allowed this long after leaving, s

    // -- misc --
    std::vector<engine::Ref<engine::Collider>> IgnoredColliders;  ///< passed through
    Korvel::BonusOrientationMethod BonusOrientationMethod = Korvel::BonusOrientationMethod::None;
    float BonusOrientationSharpness = 10;              ///< per second
    engine::Vector3 Gravity{0, -30, 0};                ///< in the air, m/s²
    engine::Ref<engine::Transform> MeshRoot;           // the visual root; not used here
    engine::Ref<engine::Transform> CameraFollowPoint;  // for cameras; not read here
    float CrouchedCapsuleHeight = 1;                   // not used: this controller does not crouch

    // Every step does nothing in a state other than Default.
    CharacterState CurrentCharacterState() const { return currentCharacterState_; }
    void CurrentCharacterState(CharacterState s) { currentCharacterState_ = s; }
    void TransitionToState(CharacterState newState);
    void OnStateEnter(CharacterState state, CharacterState fromState);
    void OnStateExit(CharacterState state, CharacterState toState);

    // -- for callers --
    void SetInputs(const PlayerCharacterInputs& inputs);
    void SetInputs(const AICharacterInputs& inputs);
    // Added to the velocity at the end of the next velocity update.
    void AddVelocity(const engine::Vector3& velocity);

    // The intent as it stands, for debugging views and tests.
    const engine::Vector3& moveInputVector() const { return _moveInputVector; }
    const engine::Vector3& lookInputVector() const { return _lookInputVector; }
    bool jumpRequested() const { return _jumpRequested; }
    bool jumpConsumed() const { return _jumpConsumed; }
    IEasyCharacterMove* listener() const;

    // -- the motor's controller --
    void BeforeCharacterUpdate(float deltaTime) override;
    void UpdateRotation(engine::Quaternion& currentRotation, float deltaTime) override;
    void UpdateVelocity(engine::Vector3& currentVelocity, float deltaTime) override;
    void PostGroundingUpdate(float deltaTime) override;
    void AfterCharacterUpdate(float deltaTime) override;
    bool IsColliderValidForCollisions(engine::Collider& coll) override;
    void OnGroundHit(engine::Collider& hitCollider, const engine::Vector3& hitNormal,
                     const engine::Vector3& hitPoint,
                     engine::HitStabilityReport& hitStabilityReport) override;
    void OnMovementHit(engine::Collider& hitCollider, const engine::Vector3& hitNormal,
                       const engine::Vector3& hitPoint,
                       engine::HitStabilityReport& hitStabilityReport) override;
    void ProcessHitStabilityReport(engine::Collider& hitCollider, const engine::Vector3& hitNormal,
                                   const engine::Vector3& hitPoint,
                                   const engine::Vector3& atCharacterPosition,
                                   const engine::Quaternion& atCharacterRotation,
                                   engine::HitStabilityReport& hitStabilityReport) override;
    void OnDiscreteCollisionDetected(engine::Collider& hitCollider) override;

    void OnLanded();
    void OnLeaveStableGround();

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;

  private:
    bool GroundedForJumping() const;

    CharacterState currentCharacterState_ = CharacterState::Default;
    // Scratch for overlap and ray queries, made once.
    std::array<engine::Collider*, 8> _probedColliders{};
    std::array<engine::RaycastHit, 8> _probedHits{};
    engine::Vector3 _moveInputVector{0, 0, 0};
    engine::Vector3 _lookInputVector{0, 0, 0};
    bool _jumpRequested = false;
    bool _jumpConsumed = false;
    bool _jumpedThisFrame = false;
    float _timeSinceJumpRequested = std::numeric_limits<float>::infinity();
    float _timeSinceLastAbleToJump = 0;
    engine::Vector3 _internalVelocityAdd{0, 0, 0};
    bool _shouldBeCrouching = false;
    bool _isCrouching = false;
    engine::Vector3 lastInnerNormal{0, 0, 0};
    engine::Vector3 lastOuterNormal{0, 0, 0};
    IEasyCharacterMove* iMove = nullptr;
    engine::Ref<engine::Component> iMoveOwner_;  // to notice the listener die
    engine::Quaternion _tmpTransientRot{1, 0, 0, 0};
};

}  // namespace Korvel

template <>
struct engine::EnumNames<Korvel::CharacterState> {
    static constexpr std::array<std::string_view, 1> names{"Default"};
};
template <>
struct engine::EnumNames<Korvel::OrientationMethod> {
    static constexpr std::array<std::string_view, 2> names{"TowardsCamera", "TowardsMovement"};
};
template <>
struct engine::EnumNames<Korvel::BonusOrientationMethod> {
    static constexpr std::array<std::string_view, 3> names{"None", "TowardsGravity",
                                                           "TowardsGroundSlopeAndGravity"};
};
