/*
 * Hands the engine's character and input types to the registry first, then the three movement
 * components, each under its class name, with "Controler" spelled the way the class spells it.
 */
#include "toolkit/movement/movement_types.h"

#include "engine/character/character_types.h"
#include "engine/input/input_types.h"
#include "engine/scene/registry.h"
#include "toolkit/movement/easy_character_controller.h"
#include "toolkit/movement/easy_character_move.h"

namespace Korvel {

void RegisterMovementTypes() {
    engine::RegisterCharacterTypes();
    engine::RegisterInputTypes();
    engine::TypeRegistry::RegisterComponent<EasyCharacterMove>("EasyCharacterMove");
    engine::TypeRegistry::RegisterComponent<EasyCharacterController>("EasyCharacterController");
    engine::TypeRegistry::RegisterComponent<EasyCharacterTargetControler>(
        "EasyCharacterTargetControler");
}

}  // namespace Korvel
