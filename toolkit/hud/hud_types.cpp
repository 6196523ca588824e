#include "toolkit/hud/hud_types.h"

#include "engine/scene/registry.h"
#include "toolkit/hud/ui_timer_count_view.h"
#include "toolkit/hud/ui_timer_view.h"

namespace Korvel {

void RegisterHudTypes() {
    engine::TypeRegistry::RegisterComponent<UITimerView>("UITimerView");
    engine::TypeRegistry::RegisterComponent<UITimerCountView>("UITimerCountView");
}

}  // namespace Korvel
