/*
 * Assembles a walking humanoid under one root object: a character that is moved and animated, and
 * beside it a puppet with the ragdoll. Input written to the returned record drives the mover,
 * which moves the capsule and updates the animator.
 */
#include "engine/character/walking_character.h"

#include <stdexcept>

#include "engine/anim/animator.h"
#include "engine/anim/humanoid.h"
#include "engine/character/movement_input.h"
#include "engine/character/third_person_controller.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/scene/world.h"

namespace engine {

WalkingCharacter BuildWalkingCharacter(const std::string& name, const Vector3& position,
                                       AnimatorController& controller,
                                       const WalkingCharacterOptions& options) {
    // Checked before any object exists, so a throw leaves nothing behind. With both on layer 8,
    // the ignore call at the end would stop that layer's objects from colliding with each other.
    if (options.characterLayer == options.boneLayer)
        throw std::invalid_argument(
            "a walking character's capsule and bones need different layers");
    World& world = World::Get();
    WalkingCharacter c;
    c.root = &world.CreateObject(name, options.parent);
    c.root->transform().position(position);

    c.character = &world.CreateObject("Character", &c.root->transform());
    c.character->layer(options.characterLayer);
    c.controller = &c.character->AddComponent<CharacterController>();
    c.controller->radius(0.35f);
    c.controller->height(1.8f);
    // Half the height, 1.8 / 2 = 0.9, so the capsule stands on the object's origin.
    c.controller->center({0, 0.9f, 0});
    c.input = &c.character->AddComponent<MovementInput>();
    c.animator = &c.character->AddComponent<Animator>();
    c.animator->runtimeAnimatorController(&controller);
    BuildHumanoidSkeleton(c.character->transform());
    c.mover = &c.character->AddComponent<ThirdPersonController>();
    // Setting it here also spares the mover its own search for an animator.
    c.mover->animator(c.animator);

    GameObject& puppet = world.CreateObject("Puppet", &c.root->transform());
    puppet.layer(options.boneLayer);
    c.ragdoll =
        BuildHumanoidRagdoll(puppet, c.character->transform(), {.layer = options.boneLayer});
    // This holds for whole layers, not just this character's objects.
    Physics::IgnoreLayerCollision(options.characterLayer, options.boneLayer);
    return c;
}

}  // namespace engine
