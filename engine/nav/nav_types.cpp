#include "engine/nav/nav_types.h"

#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/navigation_system.h"
#include "engine/scene/registry.h"

namespace engine {

void RegisterNavTypes() {
    TypeRegistry::RegisterComponent<NavMeshAgent>("NavMeshAgent");
    // Joins the world's systems now, so its place among them does not depend on when the
    // first agent appears.
    NavigationSystem::Get();
}

}  // namespace engine
