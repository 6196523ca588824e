#pragma once
// The third-person controller of a walking character. Every frame (Update) it reads the
// MovementInput on its object and moves the CharacterController there: along the move
// vector at moveSpeed (sprintSpeed while sprinting, the vector's length as the share of
// it), speeding up and slowing down at `acceleration`, under gravity, jumping when asked
// on the ground. The body turns towards where it goes, or away from it while walking
// backwards. The controller's hits go out during the move, to the object's components.
// Switched on again, or with its capsule back on, it first feels for the ground under it:
// what the capsule last touched may be from long ago (the object walked by an agent
// meanwhile), and a jump asked for at once must be taken on the ground it stands on.
//
// It keeps two parameters of the character's animator current: the bool "Grounded" and
// the float "MotionSpeed", the planar speed in m/s, negative while walking backwards (the
// locomotion then plays backwards).
//
// Defaults: 2.7 m/s walking and 1.5 times that sprinting; full speed in about a fifth of a
// second; a 1.2 m jump; gravity of 15 m/s², stronger than the world's, which makes jumps
// quick and snappy, as arcade characters want; about an eighth of a second to come round.

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class Animator;
class CharacterController;
class MovementInput;

class ThirdPersonController : public Component {
  public:
    static constexpr float kSprintFactor = 1.5f;

    // -- speeds, m/s, and the jump, m [Limits: >= 0] --
    float moveSpeed() const { return moveSpeed_; }
    void moveSpeed(float v) { moveSpeed_ = v < 0 ? 0 : v; }
    // kSprintFactor x moveSpeed until set.
    float sprintSpeed() const {
        return sprintSpeed_ < 0 ? moveSpeed_ * kSprintFactor : sprintSpeed_;
    }
    void sprintSpeed(float v) { sprintSpeed_ = v < 0 ? 0 : v; }
    float jumpHeight() const { return jumpHeight_; }
    void jumpHeight(float v) { jumpHeight_ = v < 0 ? 0 : v; }

    // -- feel --
    float acceleration = 20;           ///< m/s², planar; 0 or less: at once
    float gravity = -15;               ///< m/s² along world Y [Limit: < 0]
    float terminalVelocity = 53;       ///< fastest fall, m/s [Limit: > 0]
    float rotationSmoothTime = 0.12f;  ///< seconds to come round; 0: at once [Limit: >= 0]

    // -- state, as of the last update --
    // The planar speed it moves at, m/s (walls do not slow it: its legs keep going).
    float speed() const { return glm::length(planar_); }
    Vector3 planarVelocity() const { return planar_; }
    float verticalVelocity() const { return vertical_; }
    bool grounded() const { return grounded_; }

    // The animator it keeps current; found on the object or below it when not set.
    Animator* animator() const;
    void animator(Animator* a);

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void Update() override;

  private:
    CharacterController* Controller();
    MovementInput* Input();
    void Turn(const Vector2& move, bool backward, float deltaTime);
    void Animate(bool backward);

    float moveSpeed_ = 2.7f;
    float sprintSpeed_ = -1;  // negative: kSprintFactor x moveSpeed
    float jumpHeight_ = 1.2f;

    Ref<CharacterController> controller_;
    Ref<MovementInput> input_;
    Ref<Animator> animator_;
    bool animatorLookedFor_ = false;

    Vector3 planar_{0, 0, 0};
    float vertical_ = 0;
    float yawVelocity_ = 0;  // degrees/s, of the smoothed turn
    bool grounded_ = false;
    bool groundKnown_ = false;  // the capsule has moved since it was enabled or came back
};

}  // namespace engine
