#pragma once
// One call that registers every type the engine layer and the core toolkit offer to
// content files (components, assets, graph nodes, scene keys). The systems that take part
// in the frame are the engine's to start (engine::StartEngine).

namespace Korvel {

void RegisterCoreTypes();

}  // namespace Korvel
