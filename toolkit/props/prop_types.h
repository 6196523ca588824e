#pragma once
// Registers the scene props with the engine's type registry, so content files can name
// them ("FloatingStuff", "RotateSelf", "RandomActiveChild", "RandomMaterals",
// "TriggerInnOut", "WheelAgentRotate", "MagnifyingGlass", "FinalPart",
// "AutoDefaultAnimation", "BuildManager", "ResetPosition"). Called once at start-up;
// calling it again changes nothing.

namespace Korvel {

void RegisterPropTypes();

}  // namespace Korvel
