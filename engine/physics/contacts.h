#pragma once
// The records that contact hooks receive: a Collision for OnCollisionEnter/Exit, and a
// ControllerColliderHit for OnControllerColliderHit. Both describe the other party as seen
// from the object that receives the hook.

#include <array>
#include <span>

#include "engine/core/math.h"

namespace engine {

class CharacterController;
class Collider;
class GameObject;
class Rigidbody;
class Transform;
namespace physics_internal {
class Simulation;
}

class ContactPoint {
  public:
    Vector3 point() const { return point_; }
    // Points out of the other collider, towards the receiving one.
    Vector3 normal() const { return normal_; }
    float separation() const { return separation_; }  ///< negative when penetrating, metres
    Collider* thisCollider() const { return thisCollider_; }
    Collider* otherCollider() const { return otherCollider_; }

  private:
    friend class physics_internal::Simulation;
    Vector3 point_{0, 0, 0};
    Vector3 normal_{0, 1, 0};
    float separation_ = 0;
    Collider* thisCollider_ = nullptr;
    Collider* otherCollider_ = nullptr;
};

class Collision {
  public:
    static constexpr int kMaxContacts = 4;

    Collider* collider() const { return collider_; }  // the other collider
    GameObject* gameObject() const;
    Transform* transform() const;
    Rigidbody* rigidbody() const;  // the other collider's body, if it has one
    // The other party's velocity minus the receiver's, at the time of the contact.
    Vector3 relativeVelocity() const { return relativeVelocity_; }
    // An exit carries no contacts.
    int contactCount() const { return contactCount_; }
    const ContactPoint& GetContact(int index) const { return contacts_.at(index); }
    std::span<const ContactPoint> contacts() const {
        return {contacts_.data(), static_cast<size_t>(contactCount_)};
    }

  private:
    friend class physics_internal::Simulation;
    Collider* collider_ = nullptr;
    Vector3 relativeVelocity_{0, 0, 0};
    std::array<ContactPoint, kMaxContacts> contacts_{};
    int contactCount_ = 0;
};

class ControllerColliderHit {
  public:
    CharacterController* controller() const { return controller_; }
    Collider* collider() const { return collider_; }  // what the controller ran into
    GameObject* gameObject() const;                   // the hit collider's object
    Transform* transform() const;
    Rigidbody* rigidbody() const;
    Vector3 point() const { return point_; }
    Vector3 normal() const { return normal_; }                ///< out of the hit surface
    Vector3 moveDirection() const { return moveDirection_; }  ///< of the whole Move, unit length
    float moveLength() const { return moveLength_; }  ///< travelled in this Move before the hit

  private:
    friend class CharacterController;
    CharacterController* controller_ = nullptr;
    Collider* collider_ = nullptr;
    Vector3 point_{0, 0, 0};
    Vector3 normal_{0, 1, 0};
    Vector3 moveDirection_{0, 0, 0};
    float moveLength_ = 0;
};

}  // namespace engine
