#pragma once
// Registers the navigation module's component types with the type registry, so content
// files can name them ("NavMeshAgent"). Called once at start-up.

namespace engine {

void RegisterNavTypes();

}  // namespace engine
