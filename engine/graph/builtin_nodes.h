#pragma once
// The nodes every graph can use, by the names graph files give them:
//
//   OnStart           trigger, when the graph starts
//   CustomEvent       trigger, arg0..argN-1    settings: name, argumentCount
//   OnHook            trigger, value           settings: hook
//   Branch            enter, condition -> true, false
//   Log               enter, message -> exit   (an info line in the engine log)
//   GetSceneVariable  value                    settings: name
//   SetSceneVariable  enter, value -> exit     settings: name
//   This              self                     (the transform of the graph's own object)

#include <span>
#include <string>
#include <vector>

#include "engine/graph/node.h"

namespace engine::graph {

class OnStart : public EventNode {};

class CustomEvent : public EventNode {
  public:
    static constexpr int32_t kMaxArguments = 16;

    std::string name;
    int32_t argumentCount = 0;  ///< outputs arg0.. [Limit: 0..kMaxArguments]
    std::vector<ValueOutput*> args;

    void Fields(FieldVisitor& v) override;
    void Definition() override;
    // Arguments beyond argumentCount are dropped; missing ones read as none.
    void Assign(std::span<const Value> values);
};

// Any hook by name, its value on "value".
class OnHook : public HookEventNode {
  public:
    std::string hook;
    ValueOutput* value = nullptr;

    void Fields(FieldVisitor& v) override;
    void Definition() override;
    std::string_view HookName() const override { return hook; }
    void Receive(const Value& v) override { value->Assign(v); }
};

class Branch : public Node {
  public:
    ControlInput* enter = nullptr;
    ValueInput* condition = nullptr;
    ControlOutput* ifTrue = nullptr;   // "true"
    ControlOutput* ifFalse = nullptr;  // "false"

    void Definition() override;
};

class LogNode : public Node {
  public:
    ControlInput* enter = nullptr;
    ValueInput* message = nullptr;
    ControlOutput* exit = nullptr;

    void Definition() override;
};

class GetSceneVariable : public Node {
  public:
    std::string name;
    ValueOutput* value = nullptr;  // read when asked for; a variable the scene lacks is a fault

    void Fields(FieldVisitor& v) override;
    void Definition() override;
};

class SetSceneVariable : public Node {
  public:
    std::string name;
    ControlInput* enter = nullptr;
    ValueInput* value = nullptr;
    ControlOutput* exit = nullptr;

    void Fields(FieldVisitor& v) override;
    void Definition() override;
};

// What a graph file cannot name, its own object: the panel a screen's graph animates.
class ThisNode : public Node {
  public:
    ValueOutput* self = nullptr;  // read when asked for; a graph on no object is a fault

    void Definition() override;
};

}  // namespace engine::graph
