#pragma once
// A rigid body: the solid colliders on its object become its shape. Dynamic bodies are
// moved by the simulation and written back to their transform after each step (parents
// before children, so ragdoll bones nest); setting a dynamic body's transform teleports it.
// Kinematic bodies go where their transform is put and push dynamic bodies out of the way.

#include <cstdint>
#include <limits>
#include <memory>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

namespace physics_internal {
class Simulation;
struct BodyState;
}  // namespace physics_internal

// Freezing is along and about world axes.
enum class RigidbodyConstraints : int32_t {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints bits) {
    return (static_cast<int32_t>(set) & static_cast<int32_t>(bits)) != 0;
}

enum class ForceMode : uint8_t {
    Force,           // newtons, over the step
    Acceleration,    // metres per second squared, over the step, whatever the mass
    Impulse,         // newton seconds, at once
    VelocityChange,  // metres per second, at once, whatever the mass
};

class Rigidbody final : public Component {
  public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void mass(float kilograms);  ///< [Limit: > 0]
    float drag() const { return drag_; }
    void drag(float perSecond);  ///< linear slow-down [Limit: >= 0]
    float angularDrag() const { return angularDrag_; }
    void angularDrag(float perSecond);  ///< [Limit: >= 0]
    bool useGravity() const { return useGravity_; }
    void useGravity(bool on);
    bool isKinematic() const { return isKinematic_; }
    void isKinematic(bool on);
    RigidbodyConstraints constraints() const {
        return static_cast<RigidbodyConstraints>(constraints_);
    }
    void constraints(RigidbodyConstraints c);
    // Simulated by the engine's own position-based solver instead of Bullet's (content field
    // "positionBased"): a cheap body meant for ragdolls, whose joints are solved with it and
    // which collides with the colliders around it (boxes, spheres, capsules; not meshes),
    // treating all of them as immovable. Bullet sees it as a kinematic body, so triggers,
    // queries and Bullet's own bodies meet it as before, and switching it between
    // kinematic and simulated rebuilds nothing. Joints between such bodies, or between one
    // and a kinematic body, are solved by the same solver; a joint to a Bullet-simulated
    // body stays Bullet's and pulls only that body. While kinematic and far (a metre or
    // more) from every limp or Bullet-simulated body, it takes part in no contacts at all,
    // triggers included: a bone that follows an animation only matters near something that
    // moves by itself, and parked it costs the broadphase nothing.
    bool positionBased() const { return positionBased_; }
    void positionBased(bool on);
    // The fastest the simulation lets the body move, whatever pushes or pulls it: a cap on
    // what a solver step can hand a light body wedged between heavy ones. No limit until
    // set. Applied after the solver, before the step moves the body.
    float maxLinearVelocity() const { return maxLinearVelocity_; }
    void maxLinearVelocity(float metresPerSecond) {  ///< [Limit: >= 0]
        maxLinearVelocity_ = metresPerSecond < 0 ? 0 : metresPerSecond;
    }
    float maxAngularVelocity() const { return maxAngularVelocity_; }
    void maxAngularVelocity(float radiansPerSecond) {  ///< [Limit: >= 0]
        maxAngularVelocity_ = radiansPerSecond < 0 ? 0 : radiansPerSecond;
    }

    // For a kinematic body, the velocity its transform moved at over the last step.
    Vector3 velocity() const;
    void velocity(const Vector3& metresPerSecond);  // ignored while kinematic
    Vector3 angularVelocity() const;                // radians per second
    void angularVelocity(const Vector3& radiansPerSecond);

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    // Same as setting the transform; named for callers that think in bodies.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);
    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    void Fields(FieldVisitor& v) override;
    void OnEnable() final;
    void OnDisable() final;

  private:
    friend class physics_internal::Simulation;
    void Changed();

    float mass_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    int32_t constraints_ = 0;
    bool positionBased_ = false;
    float maxLinearVelocity_ = std::numeric_limits<float>::infinity();
    float maxAngularVelocity_ = std::numeric_limits<float>::infinity();
    std::unique_ptr<physics_internal::BodyState> state_;
};

}  // namespace engine
