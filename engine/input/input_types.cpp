/*
 * Ties two joystick component classes to the text names by which the type registry can find them.
 */
#include "engine/input/input_types.h"

#include "engine/input/joystick.h"
#include "engine/input/scripted_joystick.h"
#include "engine/scene/registry.h"

namespace engine {

void RegisterInputTypes() {
    TypeRegistry::RegisterComponent<OnScreenJoystick>("OnScreenJoystick");
    TypeRegistry::RegisterComponent<ScriptedJoystick>("ScriptedJoystick");
}

}  // namespace engine
