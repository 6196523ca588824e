#pragma once
// How game code reaches the graphs: global hooks, heard by every running graph, and
// custom events, sent to the graphs on one object. Both run the flows they start to the
// end before returning.

#include <initializer_list>
#include <string_view>

#include "engine/graph/value.h"

namespace engine {
class GameObject;
}

namespace engine::graph {

// Every HookEventNode on hook `name` of every running graph: graphs in the order they
// started, nodes in graph-file order. A graph that starts during the raise misses it.
void RaiseHook(std::string_view name, const Value& value);

// The running graphs of the GraphMachines on `target` (not its children), in component
// order; in each, the CustomEvent nodes named `name`, in graph-file order. The arguments
// stay where the caller made them (a braced list lives on its stack), so an event sent to an
// object without graphs allocates nothing: the HUD sends some to every view in every frame
// of play, headless or not.
void TriggerCustomEvent(GameObject& target, std::string_view name,
                        std::initializer_list<Value> args = {});

}  // namespace engine::graph
