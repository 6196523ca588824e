/*
 * Makes the graph module's types reachable by name and ties the scene variables to the scene's
 * lifetime. RegisterGraphTypes fills the type, node and scene-key registries that content loading
 * looks names up in. SceneVariablesSystem supplies the frame system that empties the variable
 * table on unload.
 */
#include "engine/graph/graph_types.h"

#include "engine/graph/builtin_nodes.h"
#include "engine/graph/graph.h"
#include "engine/graph/graph_machine.h"
#include "engine/graph/scene_variables.h"
#include "engine/scene/asset.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace engine {

namespace {

// Scene variables belong to the scene: the outgoing one takes its own along.
class SceneVariablesReset final : public FrameSystem {
  public:
    // Has to run before the next scene's "variables" key is read, or it would wipe the values just
    // declared.
    void OnSceneUnloading(Scene&) override { graph::SceneVariables::Clear(); }
};

}  // namespace

void RegisterGraphTypes() {
    using namespace graph;
    TypeRegistry::RegisterAsset<Graph>("Graph");
    TypeRegistry::RegisterComponent<GraphMachine>("GraphMachine");

    // Graph files must use these strings, which can differ from the class: LogNode is found as
    // "Log", ThisNode as "This".
    NodeRegistry::Register<OnStart>("OnStart");
    NodeRegistry::Register<CustomEvent>("CustomEvent");
    NodeRegistry::Register<OnHook>("OnHook");
    NodeRegistry::Register<Branch>("Branch");
    NodeRegistry::Register<LogNode>("Log");
    NodeRegistry::Register<GetSceneVariable>("GetSceneVariable");
    NodeRegistry::Register<SetSceneVariable>("SetSceneVariable");
    NodeRegistry::Register<ThisNode>("This");

    RegisterSceneKey("variables", &SceneVariables::ReadSceneKey);
}

FrameSystem& SceneVariablesSystem() {
    // Made on the first call and never deleted, so the returned reference stays good even during
    // static destruction.
    static auto* system = new SceneVariablesReset();  // in the world's frame until exit
    return *system;
}

}  // namespace engine
