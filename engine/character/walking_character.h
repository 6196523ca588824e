#pragma once
// A humanoid that walks: the pieces of the character platform put together the way a game
// character is built, for demos, benchmarks and tests that need a whole character.
//
//   root                       at `position`
//     Character                CharacterController, MovementInput, ThirdPersonController,
//                              Animator with its skeleton (on `characterLayer`)
//     Puppet                   Puppet with the ragdoll, hips first (on `boneLayer`)
//
// The capsule and its own bones are kept from colliding through the layer matrix.

#include <string>

#include "engine/core/math.h"
#include "engine/rig/humanoid_ragdoll.h"

namespace engine {

class Animator;
class AnimatorController;
class CharacterController;
class GameObject;
class MovementInput;
class ThirdPersonController;
class Transform;

struct WalkingCharacter {
    GameObject* root = nullptr;
    GameObject* character = nullptr;
    CharacterController* controller = nullptr;
    MovementInput* input = nullptr;
    ThirdPersonController* mover = nullptr;
    Animator* animator = nullptr;
    HumanoidRagdoll ragdoll;
};

struct WalkingCharacterOptions {
    int characterLayer = 8;  ///< [Limit: 0..31]
    int boneLayer = 9;       ///< [Limit: 0..31, not characterLayer]
    Transform* parent = nullptr;
};

WalkingCharacter BuildWalkingCharacter(const std::string& name, const Vector3& position,
                                       AnimatorController& controller,
                                       const WalkingCharacterOptions& options = {});

}  // namespace engine
