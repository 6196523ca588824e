/*
 * Ties character component classes to the names content files know them by; changing a string here
 * would strand content that uses the old one.
 */
#include "engine/character/character_types.h"

#include "engine/character/kinematic_character_motor.h"
#include "engine/character/movement_input.h"
#include "engine/character/third_person_controller.h"
#include "engine/scene/registry.h"

namespace engine {

void RegisterCharacterTypes() {
    TypeRegistry::RegisterComponent<MovementInput>("MovementInput");
    TypeRegistry::RegisterComponent<ThirdPersonController>("ThirdPersonController");
    // Its Fields leave out the controller, so code has to set that.
    TypeRegistry::RegisterComponent<KinematicCharacterMotor>("KinematicCharacterMotor");
}

}  // namespace engine
