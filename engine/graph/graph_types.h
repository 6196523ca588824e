#pragma once
// Makes the graph module known to content files and the world.

namespace engine {

class FrameSystem;

// The "Graph" asset, the "GraphMachine" component, the built-in nodes (see
// engine/graph/builtin_nodes.h) and the scene key "variables". Safe to call more than once.
void RegisterGraphTypes();

// The graph module's part in the frame: before each scene load it clears the scene
// variables, which belong to the outgoing scene.
FrameSystem& SceneVariablesSystem();

}  // namespace engine
