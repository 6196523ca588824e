#pragma once
// Makes the HUD's component types known to content files by name. Called once at start-up.

namespace Korvel {

// "UITimerView", "UITimerCountView". Safe to call more than once.
void RegisterHudTypes();

}  // namespace Korvel
