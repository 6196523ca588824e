#pragma once
// Registers the wait trigger components with the engine's type registry, so content files
// can name them ("WaitTrigger", "WaitTriggerMulti"). Called once at start-up; calling it
// again changes nothing.

namespace Korvel {

void RegisterWaitTriggerTypes();

}  // namespace Korvel
