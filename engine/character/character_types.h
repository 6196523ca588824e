#pragma once

namespace engine {

// Registers MovementInput, ThirdPersonController and KinematicCharacterMotor for content
// files.
void RegisterCharacterTypes();

}  // namespace engine
