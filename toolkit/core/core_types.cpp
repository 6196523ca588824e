/*
 * Runs the engine's type registrations first and the toolkit's own after them. The event graph
 * nodes build on the engine's graph types, so RegisterGraphTypes has to stay ahead of
 * RegisterEventGraphNodes when calls are added or moved.
 */
#include "toolkit/core/core_types.h"

#include "engine/anim/animator_system.h"
#include "engine/graph/graph_types.h"
#include "engine/nav/nav_types.h"
#include "engine/physics/physics_system.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_types.h"
#include "toolkit/core/animator_helper_types.h"
#include "toolkit/core/event_graph_nodes.h"
#include "toolkit/core/state_and_pool_types.h"

namespace Korvel {

void RegisterCoreTypes() {
    engine::RegisterPhysicsTypes();
    engine::RegisterNavTypes();
    engine::RegisterUiTypes();
    engine::RegisterRenderTypes();
    engine::RegisterGraphTypes();
    RegisterEventGraphNodes();
    RegisterStateAndPoolTypes();
    RegisterAnimatorHelperTypes();
}

}  // namespace Korvel
