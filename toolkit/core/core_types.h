#pragma once
// One call that registers every type the engine layer and the core toolkit offer to
// content files: components, assets, graph nodes and scene keys.

namespace Korvel {

void RegisterCoreTypes();

}  // namespace Korvel
