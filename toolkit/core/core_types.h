#pragma once
// One call that registers every type the engine layer and the core toolkit offer to
// content files (components, assets, graph nodes, scene keys) and installs the engine
// systems that take part in the frame.

namespace Korvel {

void RegisterCoreTypes();

}  // namespace Korvel
