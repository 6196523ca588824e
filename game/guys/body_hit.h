#pragma once
// The pick-up trigger on a guy's ragdoll, a direct child of the puppet's object: while its
// guy is limp, a guy whose ragdoll touches it is offered the body, and takes it if it is
// Idle. Registered with the radar (RegisterRadarTypes).

#include "engine/core/handle.h"
#include "engine/scene/component.h"

class PlayerBody;
namespace engine {
class CapsuleCollider;
class Collider;
class Puppet;
}  // namespace engine

class BodyHit : public engine::Component {
  public:
    engine::Ref<PlayerBody> myBody;               ///< the guy this ragdoll belongs to
    engine::Ref<engine::Puppet> puppet;           ///< the puppet on this object's parent
    engine::Ref<engine::CapsuleCollider> capCld;  ///< this object's trigger capsule

    // The editor's wiring step (tools and tests call it): the puppet from the parent, the
    // guy from the grandparent down, a trigger capsule as wide as the guy's.
    void OnValidate();

    // The pick-up rule.
    void OnTriggerEnter(engine::Collider& other) override;

    void Fields(engine::FieldVisitor& v) override;
};
