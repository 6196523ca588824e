#pragma once
// EasyRagdoll: switches a character between animated (alive) and ragdoll (dead). Its bone
// bodies go limp or kinematic and their colliders on or off; the character's own body,
// capsule and animator go the other way. Placed on character objects by content; the
// game's guys use the engine's puppet instead.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/handle.h"
#include "engine/scene/component.h"

namespace engine {
class Animator;
class Collider;
class Rigidbody;
}  // namespace engine

enum class EasyRagdollType : int32_t { Alive = 0, Dead = 1 };

template <>
struct engine::EnumNames<EasyRagdollType> {
    static constexpr std::array<std::string_view, 2> names{"Alive", "Dead"};
};

class EasyRagdoll : public engine::Component {
  public:
    // Wired by GetMuscle.
    engine::Ref<engine::Animator> ani;                           // on this object
    std::vector<engine::Ref<engine::Rigidbody>> muscles;         // below, not this object's
    std::vector<engine::Ref<engine::Collider>> muscleColliders;  // below, not this object's
    engine::Ref<engine::Rigidbody> myBody;                       // the character's own body
    engine::Ref<engine::Collider> myCollider;                    // the character's own capsule

    EasyRagdollType State() const { return state; }
    // Stores the mode and applies it at once.
    void State(EasyRagdollType value) { ChangeState(value); }

    // The editor's wiring step (tools and tests call it): the animator on this object, and
    // every body and collider on this object and below it (inactive ones too), the first
    // of each on this object itself taken out as the character's own.
    void GetMuscle();

    void Start() override;
    void Fields(engine::FieldVisitor& v) override;

  private:
    void ChangeState(EasyRagdollType value);
    void UpdateRagdoll();

    EasyRagdollType state = EasyRagdollType::Alive;
};
