#pragma once
// Makes the input module's types known to content files by name.

namespace engine {

// "OnScreenJoystick", "ScriptedJoystick". Safe to call more than once.
void RegisterInputTypes();

}  // namespace engine
