/*
 * Enters the two state behaviours and the watcher component in the engine's registries under
 * string names. These strings are separate from the C++ identifiers, so changing one breaks the
 * content files that use it.
 */
#include "toolkit/core/animator_helper_types.h"

#include "engine/anim/animator_system.h"
#include "engine/anim/state_machine_behaviour.h"
#include "engine/scene/registry.h"
#include "toolkit/core/animator_extend.h"
#include "toolkit/core/animator_state_listeners.h"

namespace Korvel {

void RegisterAnimatorHelperTypes() {
    engine::RegisterAnimTypes();
    engine::BehaviourRegistry::Register<SingleStateMachineBehaviour>("SingleStateMachineBehaviour");
    engine::BehaviourRegistry::Register<StateMachineBehaviorListener>(
        "StateMachineBehaviorListener");
    engine::TypeRegistry::RegisterComponent<AnimatorOverCallback>("AnimatorOverCallback");
}

}  // namespace Korvel
