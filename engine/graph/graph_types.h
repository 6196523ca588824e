#pragma once
// Makes the graph module known to content files and the world.

namespace engine {

// The "Graph" asset, the "GraphMachine" component, the built-in nodes (see
// engine/graph/builtin_nodes.h), the scene key "variables", and the clearing of scene
// variables before each scene load. Safe to call more than once.
void RegisterGraphTypes();

}  // namespace engine
