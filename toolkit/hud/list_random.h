#pragma once
// A graph value node: "one" is an element of "list" picked at random, afresh at each read,
// uniformly over its indices with the engine's shared random source (so the same seed
// picks the same). An empty list has nothing to pick: the read is a fault of the flow.

#include "engine/graph/node.h"

namespace Korvel {

class ListRandom : public engine::graph::Node {
  public:
    engine::graph::ValueInput* list = nullptr;  // "list", a list of any values
    engine::graph::ValueOutput* one = nullptr;  // "one", any value

    void Definition() override;
};

}  // namespace Korvel
