/*
 * Ties the names that content files use to the component classes behind them, one registry call
 * per prop.
 */
#include "toolkit/props/prop_types.h"

#include "engine/scene/registry.h"
#include "toolkit/props/auto_default_animation.h"
#include "toolkit/props/build_manager.h"
#include "toolkit/props/final_part.h"
#include "toolkit/props/floating_stuff.h"
#include "toolkit/props/magnifying_glass.h"
#include "toolkit/props/random_active_child.h"
#include "toolkit/props/random_materals.h"
#include "toolkit/props/reset_position.h"
#include "toolkit/props/rotate_self.h"
#include "toolkit/props/trigger_inn_out.h"
#include "toolkit/props/wheel_agent_rotate.h"

namespace Korvel {

// Each string is a name content may already carry, so renaming a class must leave its string
// alone, or those files no longer match a registered type. A new prop needs its include and its
// own line here.
void RegisterPropTypes() {
    using engine::TypeRegistry;
    TypeRegistry::RegisterComponent<FloatingStuff>("FloatingStuff");
    TypeRegistry::RegisterComponent<RotateSelf>("RotateSelf");
    // Declared outside Korvel; lookup from inside the namespace still finds it.
    TypeRegistry::RegisterComponent<RandomActiveChild>("RandomActiveChild");
    TypeRegistry::RegisterComponent<RandomMaterals>("RandomMaterals");
    TypeRegistry::RegisterComponent<TriggerInnOut>("TriggerInnOut");
    TypeRegistry::RegisterComponent<WheelAgentRotate>("WheelAgentRotate");
    TypeRegistry::RegisterComponent<MagnifyingGlass>("MagnifyingGlass");
    TypeRegistry::RegisterComponent<FinalPart>("FinalPart");
    TypeRegistry::RegisterComponent<AutoDefaultAnimation>("AutoDefaultAnimation");
    TypeRegistry::RegisterComponent<BuildManager>("BuildManager");
    TypeRegistry::RegisterComponent<ResetPosition>("ResetPosition");
}

}  // namespace Korvel
