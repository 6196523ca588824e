#include "toolkit/hud/hud_types.h"

#include "engine/scene/registry.h"
#include "toolkit/hud/ui_button_animate.h"
#include "toolkit/hud/ui_effect_controller.h"
#include "toolkit/hud/ui_skill_cd.h"
#include "toolkit/hud/ui_timer_count_view.h"
#include "toolkit/hud/ui_timer_view.h"

namespace Korvel {

void RegisterHudTypes() {
    using engine::TypeRegistry;
    TypeRegistry::RegisterComponent<UITimerView>("UITimerView");
    TypeRegistry::RegisterComponent<UITimerCountView>("UITimerCountView");
    TypeRegistry::RegisterComponent<UIEffectController>("UIEffectController");
    TypeRegistry::RegisterComponent<UISkillCD>("UISkillCD");
    TypeRegistry::RegisterComponent<UIButtonAnimate>("UIButtonAnimate");
}

}  // namespace Korvel
