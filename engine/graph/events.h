#pragma once
// How game code reaches the graphs: global hooks, heard by every running graph, and
// custom events, sent to the graphs on one object. Both run the flows they start to the
// end before returning.

#include <string_view>
#include <vector>

#include "engine/graph/value.h"

namespace engine {
class GameObject;
}

namespace engine::graph {

// Every HookEventNode on hook `name` of every running graph: graphs in the order they
// started, nodes in graph-file order. A graph that starts during the raise misses it.
void RaiseHook(std::string_view name, const Value& value);

// The running graphs of the GraphMachines on `target` (not its children), in component
// order; in each, the CustomEvent nodes named `name`, in graph-file order.
void TriggerCustomEvent(GameObject& target, std::string_view name, std::vector<Value> args = {});

}  // namespace engine::graph
