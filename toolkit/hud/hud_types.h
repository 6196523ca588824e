#pragma once
// Makes the HUD's component types and graph nodes known to content files by name. Called
// once at start-up.

namespace Korvel {

// The components: "UITimerView", "UITimerCountView", "UIEffectController",
// "UiLookAtCamera", "UISkillCD", "UIHealth", "UIMoveDown", "UIButtonAnimate", "UIShowName",
// "VideoHandCtr"; and the graph nodes of RegisterHudGraphNodes. Safe to call more than once.
void RegisterHudTypes();

// The graph nodes: "DoPageFade", "DoPageMove", "DoPageScale", "YieldNode", "ListRandom".
// Needs engine::RegisterGraphTypes for the rest of a graph.
void RegisterHudGraphNodes();

}  // namespace Korvel
