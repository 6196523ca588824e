#pragma once
// A kinematic, always upright capsule moved by Move(): collide and slide against solid
// colliders (other controllers included: they stop each other), climbing steps up to
// stepOffset and slopes up to slopeLimit. Every collider it runs into during a move is
// reported once, synchronously before Move returns, through OnControllerColliderHit on
// the components of its own object.
//
// Its capsule is a collider like any other: triggers see it, other controllers' moves
// collide with it, dynamic bodies are pushed by it. Setting its transform teleports it; a
// disabled controller is no collider at all.

#include <cstdint>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/contacts.h"

namespace engine {

enum class CollisionFlags : uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool HasAny(CollisionFlags set, CollisionFlags bits) {
    return (static_cast<uint8_t>(set) & static_cast<uint8_t>(bits)) != 0;
}

class CharacterController final : public Collider {
  public:
    // Moves by `motion` (world space, metres). Gravity is the caller's business. Does
    // nothing while the controller is disabled or its object inactive.
    CollisionFlags Move(const Vector3& motion);

    // Touched walkable ground during the last move.
    bool isGrounded() const { return HasAny(collisionFlags_, CollisionFlags::Below); }
    CollisionFlags collisionFlags() const { return collisionFlags_; }
    // Distance actually moved by the last move over that frame's delta time.
    Vector3 velocity() const { return velocity_; }

    const Vector3& center() const { return center_; }
    void center(const Vector3& c);  ///< in the object's space
    float radius() const { return radius_; }
    void radius(float r);  ///< [Limit: > 0]
    float height() const { return height_; }
    void height(float h);  ///< end to end [Limit: >= 2 x radius]
    float slopeLimit() const { return slopeLimit_; }
    void slopeLimit(float degrees) { slopeLimit_ = degrees; }  ///< steepest walkable slope
    float stepOffset() const { return stepOffset_; }
    void stepOffset(float metres) { stepOffset_ = metres; }  ///< highest step climbed
    float skinWidth() const { return skinWidth_; }
    void skinWidth(float metres) { skinWidth_ = metres; }  ///< gap kept to what it touches
    float minMoveDistance() const { return minMoveDistance_; }
    void minMoveDistance(float metres) { minMoveDistance_ = metres; }

    void Fields(FieldVisitor& v) override;
    void Describe(ColliderShape& shape) const override;

  private:
    struct Mover;
    struct Pass;

    Vector3 center_{0, 0, 0};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    float slopeLimit_ = 45;
    float stepOffset_ = 0.3f;
    float skinWidth_ = 0.02f;
    float minMoveDistance_ = 0;
    CollisionFlags collisionFlags_ = CollisionFlags::None;
    Vector3 velocity_{0, 0, 0};
    std::vector<ControllerColliderHit> hits_;  // reused by every move
};

}  // namespace engine
