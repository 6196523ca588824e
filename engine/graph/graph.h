#pragma once
// Graphs: the asset (a content file) and a running copy of it.
//
// A graph file:
//
//   {
//     "type": "Graph",
//     "nodes": [
//       {"id": "start", "node": "CustomEvent", "settings": {"name": "StartGame"}},
//       {"id": "raise", "node": "EventManagerBoolUnits", "settings": {"type": "GameType"},
//        "inputs": {"myValue": true}}
//     ],
//     "flows":  [["start.trigger", "raise.inputTrigger"]],
//     "values": [["other.result", "raise.myValue"]]
//   }
//
//   nodes   in order; the order is the one events reach them in. "id": unique, without
//           dots. "node": a registered node type. "settings": the node's declared
//           fields, read like a component's. "inputs": constants for value inputs, by key.
//   flows   [from, to]: a control output to a control input, as "node.port". An output
//           may lead to several inputs (entered in the listed order), an input may be
//           entered from several outputs.
//   values  [from, to]: a value output to a value input. An input has one source: a
//           connection or a constant, not both.
//
// Constants follow the port's type: true/false, integers, numbers, strings, [x, y, z];
// a list port an array of such constants; a pause port seconds (0 or more), "NextFrame"
// or "FixedStep", a pause sequence port an array of those; a reference or routine port
// takes only null (a graph file cannot name scene objects or start routines; the node
// "This" gives a graph its own object). Anything that does not fit is a ContentError
// naming the file, the node id and the field, raised when the graph loads.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graph/events.h"
#include "engine/graph/node.h"
#include "engine/scene/asset.h"

namespace engine::graph {

class CustomEvent;
class OnStart;

class Graph : public Asset {
  public:
    Graph();
    ~Graph() override;

    // A graph made in code, checked like a file; `file` names it in errors.
    static std::unique_ptr<Graph> FromJson(const nlohmann::json& content,
                                           std::string file = "<code>");
    void ReadContent(const nlohmann::json& content, const std::string& file) override;

    const std::string& file() const;  // for messages
    size_t nodeCount() const;

  private:
    friend class GraphInstance;
    struct Data;
    std::unique_ptr<Data> data_;
};

// One graph running on one host: its own node objects, wired as the file says. Until
// Start it hears nothing; paused, it hears nothing but keeps its nodes' state.
class GraphInstance {
  public:
    // Throws ContentError, which a loaded graph has already been checked for.
    explicit GraphInstance(const Graph& graph, Component* host = nullptr);
    ~GraphInstance();
    // How an owner lets a graph go that may be inside one of its own flows (a listener
    // that destroys the graph's object): it stops hearing at once, its flows stop at
    // their next step, and it is freed when the last one has unwound.
    static void Release(std::unique_ptr<GraphInstance> graph);
    GraphInstance(const GraphInstance&) = delete;
    GraphInstance& operator=(const GraphInstance&) = delete;

    const Graph& graph() const { return *graph_; }
    Component* host() const { return host_; }
    const std::vector<std::unique_ptr<Node>>& nodes() const { return nodes_; }
    Node* Find(std::string_view id) const;
    template <class T>
    T* Find(std::string_view id) const {
        return dynamic_cast<T*>(Find(id));
    }

    // Starts hearing hooks and custom events, then runs the OnStart nodes. Once; a second
    // call does nothing.
    void Start();
    void Pause();
    void Resume();
    bool started() const { return started_; }
    bool running() const { return started_ && !paused_ && !released_; }

    // The CustomEvent nodes of that name, in file order, with the arguments on their
    // outputs; only while running.
    void TriggerCustomEvent(std::string_view name, std::span<const Value> args);
    // Starts a flow at an output (a trigger, or a waiting node going on); a fault stops
    // that flow and is logged with the graph, its host and the node.
    void Run(ControlOutput& from);

    // "graph "graphs/start" on "UI/Start"", for messages.
    std::string Describe() const;

  private:
    friend class Flow;
    friend void RaiseHook(std::string_view name, const Value& value);
    struct FlowScope;
    template <class F>
    void Guarded(Flow& flow, F&& body);
    void Enter(ControlInput& input, Flow& flow);
    void Continue(ControlOutput& output, Flow& flow);
    void Build();
    std::unique_ptr<Node> MakeNode(const std::string& id, const std::string& type,
                                   const nlohmann::json& settings);
    void SetConstants(Node& node, const nlohmann::json& inputs);
    void ConnectFlows();
    void ConnectValues();
    void ReceiveHook(std::string_view name, const Value& value);

    const Graph* graph_;
    Component* host_;
    std::vector<std::unique_ptr<Node>> nodes_;
    std::vector<OnStart*> startNodes_;
    std::vector<CustomEvent*> customEvents_;
    std::vector<HookEventNode*> hookNodes_;
    uint64_t serial_ = 0;  // tells a graph from a later one at the same address
    int flows_ = 0;        // flows inside this graph right now
    bool released_ = false;
    bool started_ = false;
    bool paused_ = false;
};

}  // namespace engine::graph
