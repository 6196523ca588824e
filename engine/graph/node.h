#pragma once
// Graph nodes and their ports.
//
//   ControlInput / ControlOutput   where a flow enters a node and where it goes on
//   ValueInput / ValueOutput       values read through the flow, and values a node offers
//   Flow                           one run through the graph: reads value inputs
//   Node                           a node type: settings (Fields) and ports (Definition)
//   EventNode, HookEventNode       nodes that start flows (OnStart, custom events, hooks)
//   NodeRegistry                   node types by the name graph files use
//
// A node type in C++:
//
//   class Raise : public engine::graph::Node {
//   public:
//       Kind kind = Kind::A;                    // a setting, from the graph file
//       ControlInput* enter; ValueInput* amount; ControlOutput* exit;
//       void Fields(engine::FieldVisitor& v) override { v("kind", kind); }
//       void Definition() override {
//           enter = &AddControlInput("enter", &Raise::Run);
//           amount = &AddValueInput<int32_t>("amount", 1);
//           exit = &AddControlOutput("exit");
//           LeadsTo(*enter, *exit);
//       }
//       ControlOutput* Run(Flow& flow) { Use(flow.Read<int32_t>(*amount)); return exit; }
//   };
//
// Settings are read before Definition, so the ports may depend on them. Each running
// graph has its own node objects, so what a node keeps is per graph.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/graph/value.h"

namespace engine {
class Component;
class FieldVisitor;
}  // namespace engine

namespace engine::graph {

class ControlOutput;
class Flow;
class GraphInstance;
class Node;
class ValueOutput;

// Runs when a flow enters a control input; the flow goes on at the output it returns
// (nullptr: the flow ends here).
using Action = std::function<ControlOutput*(Flow&)>;

class ControlInput {
  public:
    const std::string& key() const { return key_; }
    Node& node() const { return *node_; }

  private:
    friend class Node;
    friend class GraphInstance;
    ControlInput(Node* node, std::string key, Action action)
        : node_(node), key_(std::move(key)), action_(std::move(action)) {}
    Node* node_;
    std::string key_;
    Action action_;
};

class ControlOutput {
  public:
    const std::string& key() const { return key_; }
    Node& node() const { return *node_; }
    // Entered one after another, each flow run to its end first, in graph-file order.
    const std::vector<ControlInput*>& targets() const { return targets_; }

  private:
    friend class Node;
    friend class GraphInstance;
    ControlOutput(Node* node, std::string key) : node_(node), key_(std::move(key)) {}
    Node* node_;
    std::string key_;
    std::vector<ControlInput*> targets_;
};

class ValueInput {
  public:
    const std::string& key() const { return key_; }
    Node& node() const { return *node_; }
    ValueType type() const { return type_; }
    const Value* defaultValue() const { return hasDefault_ ? &default_ : nullptr; }
    const Value* constant() const {
        return hasConstant_ ? &constant_ : nullptr;
    }  // from the graph file
    const ValueOutput* source() const { return source_; }
    // Whether a read finds something: a connection, a constant or a default.
    bool HasValue() const { return source_ || hasConstant_ || hasDefault_; }

  private:
    friend class Node;
    friend class Flow;
    friend class GraphInstance;
    ValueInput(Node* node, std::string key, ValueType type)
        : node_(node), key_(std::move(key)), type_(type) {}
    Node* node_;
    std::string key_;
    ValueType type_;
    // Flags beside plain values rather than std::optional<Value>, which g++ 12 warns
    // about falsely at -O1 wherever one is made from a temporary.
    Value default_;
    Value constant_;
    bool hasDefault_ = false;
    bool hasConstant_ = false;
    ValueOutput* source_ = nullptr;
};

class ValueOutput {
  public:
    using Compute = std::function<Value(Flow&)>;

    const std::string& key() const { return key_; }
    Node& node() const { return *node_; }
    ValueType type() const { return type_; }
    bool computed() const { return static_cast<bool>(compute_); }
    // For an output the node assigns (event arguments, results): what readers get until
    // the next assignment. None before the first.
    void Assign(Value v) { assigned_ = std::move(v); }
    const Value& assigned() const { return assigned_; }

  private:
    friend class Node;
    friend class Flow;
    ValueOutput(Node* node, std::string key, ValueType type, Compute compute)
        : node_(node), key_(std::move(key)), type_(type), compute_(std::move(compute)) {}
    Node* node_;
    std::string key_;
    ValueType type_;
    Compute compute_;
    Value assigned_;
};

// One run through a graph, from the event that started it. Reads of value inputs go
// through it: the connected output (assigned, or computed now), else the graph file's
// constant, else the port's default.
class Flow {
  public:
    // Nested node entries and computed reads one flow may make: far beyond any authored
    // screen, and the end of a graph that loops back into itself.
    static constexpr int kMaxDepth = 512;

    GraphInstance& graph() const { return *graph_; }

    Value Read(const ValueInput& input);
    Value Read(const ValueOutput& output);
    // Throws GraphError naming the node and the port when the value does not fit.
    template <class T>
    T Read(const ValueInput& input) {
        const Value v = Read(input);
        T out{};
        if (!v.TryGet(out)) ThrowMismatch(input, v, kValueTypeOf<T>);
        return out;
    }

  private:
    friend class GraphInstance;
    explicit Flow(GraphInstance& graph) : graph_(&graph) {}
    // False once the graph's owner has let it go during the flow (a scene load outside a
    // frame): the flow stops at its next step.
    bool alive() const;
    [[noreturn]] static void ThrowMismatch(const ValueInput& input, const Value& v,
                                           ValueType expected);

    GraphInstance* graph_;
    Node* current_ = nullptr;  // innermost node entered or read, for fault reports
    int depth_ = 0;
};

class Node {
  public:
    struct Succession {
        ControlInput* input;
        ControlOutput* output;
    };

    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    virtual ~Node();

    // Settings, read from the node's "settings" in the graph file before Definition.
    virtual void Fields(FieldVisitor&) {}
    // Declares the ports. Runs once per node object.
    virtual void Definition() = 0;

    const std::string& id() const { return id_; }          // as in the graph file
    const std::string& typeName() const { return type_; }  // as registered
    GraphInstance& graph() const { return *graph_; }
    // The component running the graph (routines of waiting nodes belong to it), or none.
    Component* host() const;

    ControlInput* FindControlInput(std::string_view key) const;
    ControlOutput* FindControlOutput(std::string_view key) const;
    ValueInput* FindValueInput(std::string_view key) const;
    ValueOutput* FindValueOutput(std::string_view key) const;
    const std::vector<std::unique_ptr<ControlInput>>& controlInputs() const {
        return controlInputs_;
    }
    const std::vector<std::unique_ptr<ControlOutput>>& controlOutputs() const {
        return controlOutputs_;
    }
    const std::vector<std::unique_ptr<ValueInput>>& valueInputs() const { return valueInputs_; }
    const std::vector<std::unique_ptr<ValueOutput>>& valueOutputs() const { return valueOutputs_; }
    const std::vector<Succession>& successions() const { return successions_; }

    // Starts a new flow at one of this node's outputs, now: how a node that waits goes on
    // later. Faults are logged like those of any flow.
    void Continue(ControlOutput& output);

  protected:
    ControlInput& AddControlInput(std::string key, Action action);
    template <class N>
    ControlInput& AddControlInput(std::string key, ControlOutput* (N::*step)(Flow&)) {
        static_assert(std::is_base_of_v<Node, N>);
        N* self = static_cast<N*>(this);
        return AddControlInput(std::move(key), [self, step](Flow& f) { return (self->*step)(f); });
    }
    ControlOutput& AddControlOutput(std::string key);

    ValueInput& AddValueInput(std::string key, ValueType type);
    ValueInput& AddValueInput(std::string key, ValueType type, Value defaultValue);
    template <class T>
    ValueInput& AddValueInput(std::string key) {
        return AddValueInput(std::move(key), kValueTypeOf<T>);
    }
    template <class T>
    ValueInput& AddValueInput(std::string key, T defaultValue) {
        return AddValueInput(std::move(key), kValueTypeOf<T>, Value(std::move(defaultValue)));
    }

    // Without `compute` the node assigns the output itself.
    ValueOutput& AddValueOutput(std::string key, ValueType type, ValueOutput::Compute compute = {});
    template <class T>
    ValueOutput& AddValueOutput(std::string key) {
        return AddValueOutput(std::move(key), kValueTypeOf<T>);
    }
    template <class T, class F>
    ValueOutput& AddValueOutput(std::string key, F compute) {
        return AddValueOutput(
            std::move(key), kValueTypeOf<T>,
            [compute = std::move(compute)](Flow& f) { return Value(compute(f)); });
    }

    // Entering `input` may go on at `output` (for tools and checks; the action decides).
    void LeadsTo(ControlInput& input, ControlOutput& output);

  private:
    friend class GraphInstance;
    void CheckNewKey(const std::string& key) const;

    std::string id_;
    std::string type_;
    GraphInstance* graph_ = nullptr;
    std::vector<std::unique_ptr<ControlInput>> controlInputs_;
    std::vector<std::unique_ptr<ControlOutput>> controlOutputs_;
    std::vector<std::unique_ptr<ValueInput>> valueInputs_;
    std::vector<std::unique_ptr<ValueOutput>> valueOutputs_;
    std::vector<Succession> successions_;
};

// A node that starts flows at its output "trigger". Subclasses call EventNode::Definition
// first, then add their own outputs.
class EventNode : public Node {
  public:
    ControlOutput* trigger = nullptr;
    void Definition() override;
};

// An event node on a global hook (RaiseHook): while its graph runs, every raise of its
// hook assigns the raised value (Receive) and starts a flow at "trigger".
class HookEventNode : public EventNode {
  public:
    virtual std::string_view HookName() const = 0;
    // Whether the node takes part in its hook while the graph runs.
    virtual bool Register() const { return true; }
    // Takes the raised value before the flow starts; throws GraphError when it does not fit.
    virtual void Receive(const Value& value) = 0;
};

// A node setting that cannot be used (thrown by Fields or Definition); the graph loader
// turns it into a ContentError naming the file, the node and the field.
class NodeSettingError : public std::runtime_error {
  public:
    NodeSettingError(std::string field, std::string expected)
        : std::runtime_error(expected), field_(std::move(field)) {}
    const std::string& field() const { return field_; }

  private:
    std::string field_;
};

class NodeRegistry {
  public:
    using Factory = std::unique_ptr<Node> (*)();

    // Registering a name again replaces its type.
    template <class T>
    static void Register(std::string_view name) {
        static_assert(std::is_base_of_v<Node, T>, "a node type derives from engine::graph::Node");
        Add(name, [] { return std::unique_ptr<Node>(new T()); });
    }
    static Factory Find(std::string_view name);  // nullptr when unknown
    static std::vector<std::string> Names();     // sorted

  private:
    static void Add(std::string_view name, Factory factory);
};

}  // namespace engine::graph
