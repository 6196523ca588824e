#pragma once
// Makes the HUD's component types known to content files by name. Called once at start-up.

namespace Korvel {

// The timer views and the HUD widgets, by their class names. Safe to call more than once.
void RegisterHudTypes();

}  // namespace Korvel
