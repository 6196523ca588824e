#pragma once
// A ball joint with swing and twist limits between this object's Rigidbody and a connected
// body, as ragdolls and carried bodies use. Without a connected body the joint holds
// nothing (it does not pin its body to the world). Setting the connected body takes hold at
// the next physics step, where the two bodies then are; clearing it lets go at once.

#include <memory>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class Rigidbody;
namespace physics_internal {
class Simulation;
struct JointState;
}  // namespace physics_internal

class CharacterJoint final : public Component {
  public:
    CharacterJoint();
    ~CharacterJoint() override;

    Rigidbody* connectedBody() const { return connectedBody_.Get(); }
    void connectedBody(Rigidbody* body);
    // True while the constraint is in the simulation.
    bool isConnected() const;

    // In this object's own space.
    const Vector3& anchor() const { return anchor_; }
    void anchor(const Vector3& a);
    const Vector3& axis() const { return axis_; }  ///< the twist axis
    void axis(const Vector3& a);
    const Vector3& swingAxis() const { return swingAxis_; }
    void swingAxis(const Vector3& a);
    // In the connected body's object space; worked out from the current placement when
    // autoConfigureConnectedAnchor is on.
    const Vector3& connectedAnchor() const { return connectedAnchor_; }
    void connectedAnchor(const Vector3& a);
    bool autoConfigureConnectedAnchor() const { return autoConfigure_; }
    void autoConfigureConnectedAnchor(bool on);

    // Degrees. Twist is about `axis`, swing 1 about `swingAxis`, swing 2 about the third
    // axis. A swing limit of 0 locks that swing; 180 or more leaves it free.
    float lowTwistLimit() const { return lowTwist_; }
    void lowTwistLimit(float degrees);  ///< [Limit: -180..0]
    float highTwistLimit() const { return highTwist_; }
    void highTwistLimit(float degrees);  ///< [Limit: 0..180]
    float swing1Limit() const { return swing1_; }
    void swing1Limit(float degrees);  ///< [Limit: 0..180]
    float swing2Limit() const { return swing2_; }
    void swing2Limit(float degrees);  ///< [Limit: 0..180]
    // Whether the two joined bodies still collide with each other.
    bool enableCollision() const { return enableCollision_; }
    void enableCollision(bool on);

    void Fields(FieldVisitor& v) override;
    void OnEnable() final;
    void OnDisable() final;

  private:
    friend class physics_internal::Simulation;
    void Changed();

    Ref<Rigidbody> connectedBody_;
    Vector3 anchor_{0, 0, 0};
    Vector3 axis_{1, 0, 0};
    Vector3 swingAxis_{0, 1, 0};
    Vector3 connectedAnchor_{0, 0, 0};
    bool autoConfigure_ = true;
    float lowTwist_ = -20;
    float highTwist_ = 70;
    float swing1_ = 40;
    float swing2_ = 40;
    bool enableCollision_ = false;
    std::unique_ptr<physics_internal::JointState> state_;
};

}  // namespace engine
