/*
 * Registers the input manager and the joystick display under their content names, together with
 * the engine input and UI types they are used with, so that a single call covers the set.
 */
#include "toolkit/movement/input_manager_types.h"

#include "engine/input/input_types.h"
#include "engine/scene/registry.h"
#include "engine/ui/ui_types.h"
#include "toolkit/movement/joystick_display.h"
#include "toolkit/movement/player_character_input_manager.h"

namespace Korvel {

void RegisterInputManagerTypes() {
    engine::RegisterInputTypes();
    engine::RegisterUiTypes();  // the joystick display's toggle
    engine::TypeRegistry::RegisterComponent<PlayerCharacterInputManager>(
        "PlayerCharacterInputManager");
    engine::TypeRegistry::RegisterComponent<JoystickDisplay>("JoystickDisplay");
}

}  // namespace Korvel
