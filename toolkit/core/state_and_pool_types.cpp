#include "toolkit/core/state_and_pool_types.h"

#include "engine/scene/registry.h"
#include "toolkit/core/dict_pool.h"
#include "toolkit/core/state_machine.h"

namespace Korvel {

// Singleton<T> and SingletonState<T, S> are templates: each deriving class registers itself.
void RegisterStateAndPoolTypes() {
    engine::TypeRegistry::RegisterComponent<DictPool>("DictPool");
    engine::TypeRegistry::RegisterComponent<SingletonMachine>("SingletonMachine");
}

}  // namespace Korvel
