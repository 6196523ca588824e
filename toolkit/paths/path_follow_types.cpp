/*
 * Registers the engine's path types first, then the builder and the follower, each under its class
 * name.
 */
#include "toolkit/paths/path_follow_types.h"

#include "engine/path/path_types.h"
#include "engine/scene/registry.h"
#include "toolkit/paths/path_builder.h"
#include "toolkit/paths/path_new_follower.h"

namespace Korvel {

void RegisterPathFollowTypes() {
    engine::RegisterPathTypes();
    engine::TypeRegistry::RegisterComponent<PathBuilder>("PathBuilder");
    engine::TypeRegistry::RegisterComponent<PathNewFollower>("PathNewFollower");
}

}  // namespace Korvel
