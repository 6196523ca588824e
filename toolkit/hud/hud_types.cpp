/*
 * Ties HUD component classes and graph node classes to the names content files use for them.
 * Components go into the engine's TypeRegistry and nodes into the graph's own NodeRegistry.
 * RegisterHudTypes ends by calling RegisterHudGraphNodes, so one call covers both.
 */
#include "toolkit/hud/hud_types.h"

#include "engine/graph/node.h"
#include "engine/scene/registry.h"
#include "toolkit/hud/list_random.h"
#include "toolkit/hud/page_nodes.h"
#include "toolkit/hud/ui_button_animate.h"
#include "toolkit/hud/ui_effect_controller.h"
#include "toolkit/hud/ui_health.h"
#include "toolkit/hud/ui_look_at_camera.h"
#include "toolkit/hud/ui_move_down.h"
#include "toolkit/hud/ui_show_name.h"
#include "toolkit/hud/ui_skill_cd.h"
#include "toolkit/hud/ui_timer_count_view.h"
#include "toolkit/hud/ui_timer_view.h"
#include "toolkit/hud/video_hand_ctr.h"
#include "toolkit/hud/yield_node.h"

namespace Korvel {

void RegisterHudTypes() {
    using engine::TypeRegistry;
    // The strings are the names content is matched by, separate from the C++ class names: a class
    // can be renamed freely, but changing a string breaks content that uses it.
    TypeRegistry::RegisterComponent<UITimerView>("UITimerView");
    TypeRegistry::RegisterComponent<UITimerCountView>("UITimerCountView");
    TypeRegistry::RegisterComponent<UIEffectController>("UIEffectController");
    TypeRegistry::RegisterComponent<UiLookAtCamera>("UiLookAtCamera");
    TypeRegistry::RegisterComponent<UISkillCD>("UISkillCD");
    TypeRegistry::RegisterComponent<UIHealth>("UIHealth");
    TypeRegistry::RegisterComponent<UIMoveDown>("UIMoveDown");
    TypeRegistry::RegisterComponent<UIButtonAnimate>("UIButtonAnimate");
    TypeRegistry::RegisterComponent<UIShowName>("UIShowName");
    TypeRegistry::RegisterComponent<VideoHandCtr>("VideoHandCtr");
    RegisterHudGraphNodes();
}

void RegisterHudGraphNodes() {
    using engine::graph::NodeRegistry;
    // These calls depend on no component registration above, so the nodes can also be registered
    // alone.
    NodeRegistry::Register<DoPageFade>("DoPageFade");
    NodeRegistry::Register<DoPageMove>("DoPageMove");
    NodeRegistry::Register<DoPageScale>("DoPageScale");
    NodeRegistry::Register<YieldNode>("YieldNode");
    NodeRegistry::Register<ListRandom>("ListRandom");
}

}  // namespace Korvel
