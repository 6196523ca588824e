/*
 * Binds the two wait trigger component classes to the type names content files use, in a single
 * start-up call.
 */
#include "toolkit/economy/wait_trigger_types.h"

#include "engine/scene/registry.h"
#include "toolkit/economy/wait_trigger.h"
#include "toolkit/economy/wait_trigger_multi.h"

namespace Korvel {

void RegisterWaitTriggerTypes() {
    engine::TypeRegistry::RegisterComponent<WaitTrigger>("WaitTrigger");
    engine::TypeRegistry::RegisterComponent<WaitTriggerMulti>("WaitTriggerMulti");
}

}  // namespace Korvel
