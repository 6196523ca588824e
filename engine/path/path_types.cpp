/*
 * Ties the PathCreator class to the "type" string that content files write.
 */
#include "engine/path/path_types.h"

#include "engine/path/path_creator.h"
#include "engine/scene/registry.h"

namespace engine {

void RegisterPathTypes() {
    TypeRegistry::RegisterComponent<PathCreator>("PathCreator");
}

}  // namespace engine
