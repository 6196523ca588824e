#pragma once
// Makes the input module's types known to content files by name.

namespace engine {

// "OnScreenJoystick", "ScriptedJoystick"; and puts the input system into the frame. Safe
// to call more than once.
void RegisterInputTypes();

}  // namespace engine
