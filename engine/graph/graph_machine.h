#pragma once
// The component that runs a graph on its object. The graph starts with the component's
// first frame (its OnStart nodes fire then), hears hooks and custom events only while the
// component is enabled and its object active, and picks up where it was when re-enabled
// (no second OnStart). Each machine runs its own copy of the graph's nodes.

#include <memory>

#include "engine/graph/graph.h"
#include "engine/scene/component.h"

namespace engine::graph {

class GraphMachine : public Component {
  public:
    Graph* graph = nullptr;  ///< the graph asset; none runs nothing

    GraphMachine();
    ~GraphMachine() override;

    void Fields(FieldVisitor& v) override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    // The running copy, from the first frame on; nullptr before, or without a graph.
    GraphInstance* instance() const { return instance_.get(); }

  private:
    std::unique_ptr<GraphInstance> instance_;
};

}  // namespace engine::graph
