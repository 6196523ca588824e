/*
 * Links graph flows and the event hub in both directions. The event node takes a raised value in
 * Receive and puts it on its output; the two raising nodes pick an EventManager event by `type`,
 * invoke it and return the control output on which the flow goes on. Definition fills the port
 * pointers that Receive and Raise use, so it must run before them.
 */
#include "toolkit/core/event_graph_nodes.h"

#include "engine/scene/fields.h"

namespace Korvel {

using engine::graph::ControlOutput;
using engine::graph::Flow;

void EventMangerUnitBool::Definition() {
    HookEventNode::Definition();
    result = &AddValueOutput<bool>("result");
}

void EventMangerUnitBool::Receive(const engine::graph::Value& value) {
    result->Assign(value.As<bool>());
}

void EventManagerBoolUnits::Fields(engine::FieldVisitor& v) {
    v("type", type);
}

void EventManagerBoolUnits::Definition() {
    inputTrigger = &AddControlInput("inputTrigger", &EventManagerBoolUnits::Raise);
    myValue = &AddValueInput<bool>("myValue", true);
    outputTrigger = &AddControlOutput("outputTrigger");
    LeadsTo(*inputTrigger, *outputTrigger);
}

ControlOutput* EventManagerBoolUnits::Raise(Flow& flow) {
    // GameNext and GameLevelUp carry no argument, so `myValue` is not read for them. With `type`
    // GamePause and `myValue` false, the call becomes GamePause.Invoke(false).
    switch (type) {
        case EventManagerType::GameType:
            EventManager::GameType.Invoke(flow.Read<bool>(*myValue));
            break;
        case EventManagerType::GameNext:
            EventManager::GameNext.Invoke();
            break;
        case EventManagerType::GamePause:
            EventManager::GamePause.Invoke(flow.Read<bool>(*myValue));
            break;
        case EventManagerType::GameLevelUp:
            EventManager::GameLevelUp.Invoke();
            break;
        case EventManagerType::PlayerDeath:
            EventManager::PlayerDeath.Invoke(flow.Read<bool>(*myValue));
            break;
    }
    return outputTrigger;
}

void EventManagerTransformUnits::Fields(engine::FieldVisitor& v) {
    v("type", type);
}

void EventManagerTransformUnits::Definition() {
    inputTrigger = &AddControlInput("inputTrigger", &EventManagerTransformUnits::Raise);
    myValue = &AddValueInput<engine::Ref<engine::Transform>>("myValue");
    outputTrigger = &AddControlOutput("outputTrigger");
    LeadsTo(*inputTrigger, *outputTrigger);
}

ControlOutput* EventManagerTransformUnits::Raise(Flow& flow) {
    using Ref = engine::Ref<engine::Transform>;
    // This enum has its own numbering: 0 is EnemyDeath here but GameType in the bool node, so a
    // stored number means nothing without its node class.
    switch (type) {
        case EventManagerType::EnemyDeath:
            EventManager::EnemyDeath.Invoke(flow.Read<Ref>(*myValue));
            break;
        case EventManagerType::EnemyInfo:
            EventManager::EnemyInfo.Invoke(flow.Read<Ref>(*myValue));
            break;
        case EventManagerType::PlayerInfo:
            EventManager::PlayerInfo.Invoke(flow.Read<Ref>(*myValue));
            break;
    }
    return outputTrigger;
}

void RegisterEventGraphNodes() {
    using engine::graph::NodeRegistry;
    // This string names the node class; the equal text in EventNames names the hook it listens on.
    // They are separate values, and changing one does not change the other.
    NodeRegistry::Register<EventMangerUnitBool>("EventMangerUnitBool");
    NodeRegistry::Register<EventManagerBoolUnits>("EventManagerBoolUnits");
    NodeRegistry::Register<EventManagerTransformUnits>("EventManagerTransformUnits");
}

}  // namespace Korvel
