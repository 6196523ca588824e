#pragma once
// RogdollToggle: the ragdoll switch of a character, one bool. On: the animator stops, every
// body on the character and below it is simulated under gravity with its collider on, and
// the character's own collider goes off. Off: the reverse, the animation driving kinematic
// bones. It gathers its parts itself when created and starts off.

#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/component.h"

namespace engine {
class Animator;
class Collider;
class Rigidbody;
}  // namespace engine

namespace Korvel {

class RogdollToggle : public engine::Component {
  public:
    bool Toggle() const { return _toggle; }
    void Toggle(bool value) { SetRog(value); }

    void Awake() override;
    void Fields(engine::FieldVisitor& v) override;

  private:
    void SetRog(bool val);

    bool _toggle = false;
    engine::Ref<engine::Animator> _ani;
    // Every body on this object and below it (inactive ones too), and for each the
    // collider on the same object, none where there is none.
    std::vector<engine::Ref<engine::Rigidbody>> _rigs;
    std::vector<engine::Ref<engine::Collider>> _colliders;
};

}  // namespace Korvel
