/*
 * Registers the NavMeshAgent component with the type registry under that same name.
 */
#include "engine/nav/nav_types.h"

#include "engine/nav/nav_mesh_agent.h"
#include "engine/scene/registry.h"

namespace engine {

void RegisterNavTypes() {
    TypeRegistry::RegisterComponent<NavMeshAgent>("NavMeshAgent");
}

}  // namespace engine
