#include "engine/graph/graph_machine.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

namespace engine::graph {

GraphMachine::GraphMachine() = default;
// Its object may be destroyed by one of the graph's own flows.
GraphMachine::~GraphMachine() {
    GraphInstance::Release(std::move(instance_));
}

void GraphMachine::Fields(FieldVisitor& v) {
    v("graph", graph);
}

void GraphMachine::Start() {
    if (!graph) {
        Log::Warning(fmt::format("GraphMachine on \"{}\" has no graph", gameObject().Path()));
        return;
    }
    instance_ = std::make_unique<GraphInstance>(*graph, this);
    instance_->Start();
}

void GraphMachine::OnEnable() {
    if (instance_) instance_->Resume();
}

void GraphMachine::OnDisable() {
    if (instance_) instance_->Pause();
}

void TriggerCustomEvent(GameObject& target, std::string_view name,
                        std::initializer_list<Value> args) {
    // Handles, not pointers: a flow may destroy a later machine of the same object.
    std::vector<Ref<GraphMachine>> machines;
    for (GraphMachine* m : target.GetComponents<GraphMachine>()) machines.emplace_back(m);
    for (const Ref<GraphMachine>& m : machines)
        if (m && m->instance())
            m->instance()->TriggerCustomEvent(name,
                                              std::span<const Value>(args.begin(), args.size()));
}

}  // namespace engine::graph
