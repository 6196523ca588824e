/*
 * Gives the built-in nodes their settings, ports and actions. GraphInstance::MakeNode reads the
 * settings through Fields and then calls Definition, which checks them and adds the ports. The
 * port pointers are kept in members, and the lambdas follow those once a flow enters the node or a
 * value is asked for. A bad setting throws NodeSettingError while the graph is built; what depends
 * on the scene or the host throws GraphError while it runs.
 */
#include "engine/graph/builtin_nodes.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/graph/scene_variables.h"
#include "engine/scene/component.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

namespace engine::graph {

namespace {

// The field name travels in the exception, so MakeNode can point at the exact setting, such as
// nodes[start].settings.name.
void RequireName(const std::string& name, const char* field, const char* what) {
    if (name.empty()) throw NodeSettingError(field, what);
}

}  // namespace

void CustomEvent::Fields(FieldVisitor& v) {
    v("name", name);
    v("argumentCount", argumentCount);
}

void CustomEvent::Definition() {
    RequireName(name, "name", "the name of the custom event (a non-empty string)");
    if (argumentCount < 0 || argumentCount > kMaxArguments)
        throw NodeSettingError("argumentCount", fmt::format("a count from 0 to {}, not {}",
                                                            kMaxArguments, argumentCount));
    EventNode::Definition();
    // A count of 2 adds arg0 and arg1. args keeps that order, which lets Assign pair outputs with
    // values by index.
    for (int32_t i = 0; i < argumentCount; ++i)
        args.push_back(&AddValueOutput(fmt::format("arg{}", i), ValueType::Any));
}

void CustomEvent::Assign(std::span<const Value> values) {
    // Each output is written on every trigger so no earlier value lingers: with three outputs and
    // one value, arg1 and arg2 are reset to an empty Value.
    for (size_t i = 0; i < args.size(); ++i)
        args[i]->Assign(i < values.size() ? values[i] : Value());
}

void OnHook::Fields(FieldVisitor& v) {
    v("hook", hook);
}

void OnHook::Definition() {
    RequireName(hook, "hook", "the name of the hook (a non-empty string)");
    EventNode::Definition();
    value = &AddValueOutput("value", ValueType::Any);
}

void Branch::Definition() {
    // The lambda captures this, not the ports, so it may use condition, ifTrue and ifFalse
    // although they are added further down.
    enter = &AddControlInput(
        "enter", [this](Flow& f) { return f.Read<bool>(*condition) ? ifTrue : ifFalse; });
    condition = &AddValueInput<bool>("condition");
    ifTrue = &AddControlOutput("true");
    ifFalse = &AddControlOutput("false");
    LeadsTo(*enter, *ifTrue);
    LeadsTo(*enter, *ifFalse);
}

void LogNode::Definition() {
    enter = &AddControlInput("enter", [this](Flow& f) {
        Log::Info(f.Read(*message).ToString());
        return exit;
    });
    message = &AddValueInput("message", ValueType::Any, Value(""));
    exit = &AddControlOutput("exit");
    LeadsTo(*enter, *exit);
}

void GetSceneVariable::Fields(FieldVisitor& v) {
    v("name", name);
}

void GetSceneVariable::Definition() {
    RequireName(name, "name", "the name of a scene variable (a non-empty string)");
    value = &AddValueOutput("value", ValueType::Any, [this](Flow&) {
        if (!SceneVariables::IsDefined(name))
            throw GraphError(fmt::format("the active scene has no variable \"{}\"", name));
        return SceneVariables::Get(name);
    });
}

void SetSceneVariable::Fields(FieldVisitor& v) {
    v("name", name);
}

void SetSceneVariable::Definition() {
    RequireName(name, "name", "the name of a scene variable (a non-empty string)");
    enter = &AddControlInput("enter", [this](Flow& f) {
        SceneVariables::Set(name, f.Read(*value));
        return exit;
    });
    value = &AddValueInput("value", ValueType::Any);
    exit = &AddControlOutput("exit");
    LeadsTo(*enter, *exit);
}

void ThisNode::Definition() {
    self = &AddValueOutput<Ref<Transform>>("self", [this](Flow&) {
        // This cannot be checked in Definition: the trial build in Graph::ReadContent has no host.
        Component* owner = host();
        if (!owner) throw GraphError("its graph runs on no object");
        return Ref<Transform>(owner->transform());
    });
}

}  // namespace engine::graph
