#pragma once
// Registers the component types of the singletons, state machines and object pool with
// the engine's type registry, so content files can name them. Called once at start-up.

namespace Korvel {

void RegisterStateAndPoolTypes();

}  // namespace Korvel
