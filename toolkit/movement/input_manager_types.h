#pragma once
// Makes the input manager's types known to content files by name.

namespace Korvel {

// "PlayerCharacterInputManager", "JoystickDisplay", the engine's input types, and the
// "Toggle" UI element they wire to. Safe to call more than once.
void RegisterInputManagerTypes();

}  // namespace Korvel
