// Graph files are read in two passes. ReadContent checks the shape of the file (keys,
// ids, node types, "node.port" strings) and keeps it; building a GraphInstance makes the
// nodes, reads their settings, lets them declare their ports and wires the connections,
// which is where ports are checked. A loaded graph is built once straight away so that
// every error surfaces at load, never when a screen first runs it.
//
// Running graphs are listed in the order they started; that list is what hooks walk.
// A flow may end its own graph's life (a listener that loads a scene outside a frame):
// the owner then releases the graph, which outlives the flows still inside it, and each
// of them stops at its next step.

#include "engine/graph/graph.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/graph/builtin_nodes.h"
#include "engine/graph/graph_json.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/json_fields.h"

namespace engine::graph {

using nlohmann::json;

// The file's content after the shape check. Links refer to nodes by index, so GraphInstance::Build
// must create its nodes in this same order.
struct Graph::Data {
    struct NodeSpec {
        std::string id;
        std::string type;
        // A node that leaves out settings or inputs gets an empty object, so building needs no
        // case for a missing one.
        json settings = json::object();
        json inputs = json::object();
    };
    struct Link {
        std::string field;  // "flows[2]", for messages
        size_t from, to;    // node indices
        std::string fromPort, toPort;
    };
    // Node indices by id, for the links; only while the file is read.
    using Index = std::map<std::string, size_t, std::less<>>;

    Index ReadNodes(const json& content);
    void ReadLinks(const json& content, const char* list, const Index& index);
    NodeSpec ReadNode(const json& n, size_t i, const Index& index) const;
    Link ReadLink(const json& l, std::string field, const Index& index) const;

    std::string file;
    std::vector<NodeSpec> nodes;
    std::vector<Link> flows, values;
};

namespace {

// The list is allocated once and not freed, so a graph destroyed during program exit can still
// take itself off it.
std::vector<GraphInstance*>& Running() {
    static auto* list = new std::vector<GraphInstance*>();
    return *list;
}

// Start hands these out from 1 upwards; a serial_ of 0 belongs to a graph that has not started.
uint64_t nextSerial = 1;

// Errors name a node by its id once that is known, as in nodes[start]; before that ReadNode uses
// the position, as in nodes[2].
std::string NodeField(const std::string& id) {
    return "nodes[" + id + "]";
}

template <class Port>
std::string KeyList(const std::vector<std::unique_ptr<Port>>& ports) {
    // Joins the keys for a message: ports "a" and "b" give "a, b", and a node without such ports
    // gives "none".
    std::string out;
    for (const auto& p : ports) out += (out.empty() ? "" : ", ") + p->key();
    return out.empty() ? "none" : out;
}

// What else a mistyped port key names, so the message can say "that is a value output".
std::string KindOf(const Node& node, std::string_view key) {
    if (node.FindControlInput(key)) return " (a control input)";
    if (node.FindControlOutput(key)) return " (a control output)";
    if (node.FindValueInput(key)) return " (a value input)";
    if (node.FindValueOutput(key)) return " (a value output)";
    return "";
}

// Unknown keys are refused, so a misspelt "flow" is an error instead of a list that is silently
// ignored.
void CheckTopLevel(const json& content, const std::string& file) {
    if (!content.is_object())
        throw ContentError(
            file, "", "",
            "a graph ({\"type\": \"Graph\", \"nodes\": [...]}), not " + DescribeJson(content));
    for (const auto& [key, v] : content.items())
        if (key != "type" && key != "nodes" && key != "flows" && key != "values")
            throw ContentError(file, "", key,
                               "only the keys type, nodes, flows and values in a graph");
}

// A node's id: the links name nodes as "id.port", so it has no dots.
const std::string& NodeId(const json& n, const std::string& file, const std::string& at) {
    auto id = n.find("id");
    if (id == n.end() || !id->is_string() || id->get_ref<const std::string&>().empty() ||
        id->get_ref<const std::string&>().find('.') != std::string::npos)
        throw ContentError(file, "", at + ".id",
                           "the node's id: a non-empty string without dots" +
                               (id == n.end() ? std::string() : ", not " + DescribeJson(*id)));
    // The reference points into the json, so it is valid only as long as n is.
    return id->get_ref<const std::string&>();
}

const std::string& NodeType(const json& v, const std::string& file, const std::string& field) {
    if (!v.is_string() || !NodeRegistry::Find(v.get_ref<const std::string&>())) {
        std::string known;
        for (const std::string& name : NodeRegistry::Names())
            known += (known.empty() ? "" : ", ") + name;
        throw ContentError(
            file, "", field + ".node",
            fmt::format("a registered node type ({}), not {}", known, DescribeJson(v)));
    }
    return v.get_ref<const std::string&>();
}

// Builds the error and leaves the throw to the caller. A mistyped port on an OnStart node reads: a
// control output of node "start" (OnStart: trigger), not "triger". When the key names another kind
// of port, KindOf adds that at the end.
ContentError PortError(const std::string& file, const std::string& field, const Node& node,
                       std::string_view what, const std::string& ports, std::string_view key) {
    return ContentError(file, "", field,
                        fmt::format("{} of node \"{}\" ({}: {}), not \"{}\"{}", what, node.id(),
                                    node.typeName(), ports, key, KindOf(node, key)));
}

}  // namespace

// ---------------------------------------------------------------- the asset

Graph::Graph() : data_(std::make_unique<Data>()) {}
Graph::~Graph() = default;

std::unique_ptr<Graph> Graph::FromJson(const json& content, std::string file) {
    auto g = std::make_unique<Graph>();
    g->ReadContent(content, file);
    return g;
}

const std::string& Graph::file() const {
    return data_->file;
}
size_t Graph::nodeCount() const {
    return data_->nodes.size();
}

void Graph::ReadContent(const json& content, const std::string& file) {
    // The content is read into a separate Data, so a throw while reading leaves data_ as it was.
    auto data = std::make_unique<Data>();
    data->file = file;
    CheckTopLevel(content, file);
    const Data::Index index = data->ReadNodes(content);
    // Nodes come first because the links look up their ids in the index.
    for (const char* list : {"flows", "values"}) data->ReadLinks(content, list, index);

    // The ports are only known once the nodes exist; a graph that fails keeps what it had.
    std::swap(data_, data);
    // GraphInstance reads through data_, which is why the new content is swapped in before the
    // trial build and swapped back if that throws. The trial instance is never started, so it runs
    // no flow and hears no hook.
    try {
        GraphInstance check(*this);
    } catch (...) {
        std::swap(data_, data);
        throw;
    }
}

Graph::Data::Index Graph::Data::ReadNodes(const json& content) {
    Index index;
    // A file without "nodes" is a valid empty graph; only a "nodes" that is not an array is an
    // error.
    if (auto list = content.find("nodes"); list != content.end()) {
        if (!list->is_array())
            throw ContentError(file, "", "nodes", "an array of nodes, not " + DescribeJson(*list));
        for (size_t i = 0; i < list->size(); ++i) {
            NodeSpec spec = ReadNode((*list)[i], i, index);
            // nodes.size() is the index the spec takes on the next line, so the id must be entered
            // before the push. The first node gets 0.
            index.emplace(spec.id, nodes.size());
            nodes.push_back(std::move(spec));
        }
    }
    return index;
}

Graph::Data::NodeSpec Graph::Data::ReadNode(const json& n, size_t i, const Index& index) const {
    const std::string at = fmt::format("nodes[{}]", i);
    if (!n.is_object())
        throw ContentError(file, "", at,
                           "a node ({\"id\": ..., \"node\": ...}), not " + DescribeJson(n));
    NodeSpec spec;
    spec.id = NodeId(n, file, at);
    const std::string field = NodeField(spec.id);
    // The index holds only the nodes read before this one, so of two equal ids the second is
    // reported.
    if (index.count(spec.id))
        throw ContentError(file, "", field + ".id",
                           fmt::format("an id no other node has (\"{}\" is given twice)", spec.id));
    for (const auto& [key, v] : n.items()) {
        if (key == "id") continue;
        if (key == "node") {
            spec.type = NodeType(v, file, field);
        } else if (key == "settings" || key == "inputs") {
            if (!v.is_object())
                throw ContentError(file, "", field + "." + key,
                                   "an object by name, not " + DescribeJson(v));
            (key == "settings" ? spec.settings : spec.inputs) = v;
        } else {
            throw ContentError(file, "", field + "." + key,
                               "only id, node, settings and inputs in a node");
        }
    }
    // Checked after the loop because a missing "node" key never reaches NodeType.
    if (spec.type.empty())
        throw ContentError(file, "", field + ".node", "the node's type (\"node\": \"Branch\")");
    return spec;
}

void Graph::Data::ReadLinks(const json& content, const char* list, const Index& index) {
    auto links = content.find(list);
    if (links == content.end()) return;
    if (!links->is_array())
        throw ContentError(
            file, "", list,
            "an array of [\"node.port\", \"node.port\"] pairs, not " + DescribeJson(*links));
    // The list name is both the key in the file and the choice of vector; both kinds of link have
    // the same shape.
    std::vector<Link>& into = std::string_view(list) == "flows" ? flows : values;
    for (size_t i = 0; i < links->size(); ++i)
        into.push_back(ReadLink((*links)[i], fmt::format("{}[{}]", list, i), index));
}

Graph::Data::Link Graph::Data::ReadLink(const json& l, std::string field,
                                        const Index& index) const {
    // Only the node half of each end is resolved here. The port half is kept as text until
    // ConnectFlows or ConnectValues can ask the built nodes for it.
    Link link;
    link.field = std::move(field);
    if (!l.is_array() || l.size() != 2 || !l[0].is_string() || !l[1].is_string())
        throw ContentError(file, "", link.field,
                           "a pair [\"node.port\", \"node.port\"], not " + DescribeJson(l));
    for (int end = 0; end < 2; ++end) {
        const std::string& text = l[end].get_ref<const std::string&>();
        // Ids have no dots, so the first dot ends the id: "start.trigger" has its dot at 5 and
        // splits into "start" and "trigger". ".trigger" and "start." are refused, as either half
        // would be empty.
        const size_t dot = text.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
            throw ContentError(file, "", link.field,
                               fmt::format("\"node.port\", not \"{}\"", text));
        // The index compares with std::less<>, so it can be searched by string_view without making
        // a string.
        auto node = index.find(std::string_view(text).substr(0, dot));
        if (node == index.end())
            throw ContentError(
                file, "", link.field,
                fmt::format("the id of a node of this graph, not \"{}\"", text.substr(0, dot)));
        (end == 0 ? link.from : link.to) = node->second;
        (end == 0 ? link.fromPort : link.toPort) = text.substr(dot + 1);
    }
    return link;
}

// ---------------------------------------------------------------- building

GraphInstance::GraphInstance(const Graph& graph, Component* host) : graph_(&graph), host_(host) {
    // The instance is not on the running list until Start, so when Build throws there is nothing
    // to take back, although the destructor does not run.
    Build();
}

GraphInstance::~GraphInstance() {
    // Release takes a graph off the list and clears started_, so a graph freed by its last flow
    // skips this.
    if (started_) std::erase(Running(), this);
}

// Counts a flow in; the last one out frees a released graph. Nothing of the graph may be
// touched after the scope ends.
struct GraphInstance::FlowScope {
    GraphInstance* graph;
    explicit FlowScope(GraphInstance& g) : graph(&g) { ++g.flows_; }
    ~FlowScope() {
        // Scopes nest: a Run inside Start takes flows_ from 1 to 2 and back to 1, and only the end
        // of Start's own scope reaches 0 and may delete.
        if (--graph->flows_ == 0 && graph->released_) delete graph;
    }
    FlowScope(const FlowScope&) = delete;
    FlowScope& operator=(const FlowScope&) = delete;
};

void GraphInstance::Release(std::unique_ptr<GraphInstance> graph) {
    // With no flow inside, the by-value unique_ptr destroys the graph as this function returns.
    if (!graph || graph->flows_ == 0) return;  // freed on the way out
    // From here no unique_ptr owns the graph; the last FlowScope deletes it. The host is cleared
    // because it may be gone before the flows have unwound, and leaving the list now keeps hooks
    // from finding the graph.
    GraphInstance* g = graph.release();
    g->released_ = true;
    g->host_ = nullptr;
    if (g->started_) std::erase(Running(), g);
    g->started_ = false;
}

// Reads the graph itself, so it may only be asked while a FlowScope keeps that graph in memory.
bool Flow::alive() const {
    return !graph_->released_;
}

void GraphInstance::Build() {
    for (const Graph::Data::NodeSpec& spec : graph_->data_->nodes) {
        std::unique_ptr<Node> node = MakeNode(spec.id, spec.type, spec.settings);
        // MakeNode has already run Definition, so the value inputs exist and can take their
        // constants.
        SetConstants(*node, spec.inputs);
        // The lists hold plain pointers for quick access when events arrive. They stay valid
        // because the nodes are owned through unique_ptr in nodes_, whose growth does not move
        // them.
        if (auto* n = dynamic_cast<OnStart*>(node.get())) startNodes_.push_back(n);
        if (auto* n = dynamic_cast<CustomEvent*>(node.get())) customEvents_.push_back(n);
        if (auto* n = dynamic_cast<HookEventNode*>(node.get())) hookNodes_.push_back(n);
        nodes_.push_back(std::move(node));
    }
    // Links wait until all nodes exist, as a link may lead to a node later in the file. Constants
    // are already set by then, which lets ConnectValues notice an input that has one.
    ConnectFlows();
    ConnectValues();
}

std::unique_ptr<Node> GraphInstance::MakeNode(const std::string& id, const std::string& type,
                                              const json& settings) {
    const std::string& file = graph_->file();
    // The spec keeps the type's name, not its factory, so the registry is asked again for each
    // build.
    const NodeRegistry::Factory factory = NodeRegistry::Find(type);
    const std::string field = NodeField(id);
    if (!factory)
        throw ContentError(file, "", field + ".node",
                           fmt::format("a registered node type, not \"{}\"", type));
    std::unique_ptr<Node> node = factory();
    node->id_ = id;
    node->type_ = type;
    node->graph_ = this;
    // Fields must come before Definition, since ports can depend on settings: argumentCount
    // decides how many outputs a CustomEvent has.
    try {
        ReadJsonFields(
            settings, [&](FieldVisitor& v) { node->Fields(v); }, file, field + ".settings");
        node->Definition();
    } catch (const ContentError&) {
        // A ContentError already names its place in the file; this handler comes before the
        // general one so it is not wrapped in a vaguer message.
        throw;
    } catch (const NodeSettingError& e) {
        throw ContentError(file, "", field + ".settings." + e.field(), e.what());
    } catch (const std::exception& e) {
        throw ContentError(
            file, "", field,
            fmt::format("{} node that can be built ({})", WithArticle(type), e.what()));
    }
    return node;
}

void GraphInstance::SetConstants(Node& node, const json& inputs) {
    const std::string& file = graph_->file();
    const std::string field = NodeField(node.id());
    for (const auto& [key, v] : inputs.items()) {
        ValueInput* input = node.FindValueInput(key);
        if (!input)
            throw ContentError(
                file, "", field + ".inputs." + key,
                fmt::format("a value input of {} ({}), not \"{}\"{}", node.typeName(),
                            KeyList(node.valueInputs()), key, KindOf(node, key)));
        Value constant;
        // The port's type decides how the json is read, so the same constant may fit one input and
        // be refused by another.
        if (!ValueFromJson(v, input->type(), constant))
            throw ContentError(
                file, "", field + ".inputs." + key,
                input->type() == ValueType::Transform || input->type() == ValueType::GameObject
                    ? "null (a graph file cannot name scene objects; connect the input "
                      "instead), not " +
                          DescribeJson(v)
                    : fmt::format("{} constant, not {}", WithArticle(ValueTypeName(input->type())),
                                  DescribeJson(v)));
        input->constant_ = std::move(constant);
        // Kept apart from the value, so that a null given in the file still counts as the input's
        // one source.
        input->hasConstant_ = true;
    }
}

void GraphInstance::ConnectFlows() {
    const std::string& file = graph_->file();
    for (const Graph::Data::Link& link : graph_->data_->flows) {
        Node& from = *nodes_[link.from];
        Node& to = *nodes_[link.to];
        ControlOutput* out = from.FindControlOutput(link.fromPort);
        if (!out)
            throw PortError(file, link.field, from, "a control output",
                            KeyList(from.controlOutputs()), link.fromPort);
        ControlInput* in = to.FindControlInput(link.toPort);
        if (!in)
            throw PortError(file, link.field, to, "a control input", KeyList(to.controlInputs()),
                            link.toPort);
        // The order of pushing is the order Continue enters the targets in. Repeats are not
        // filtered: a pair listed twice is entered twice.
        out->targets_.push_back(in);
    }
}

void GraphInstance::ConnectValues() {
    const std::string& file = graph_->file();
    for (const Graph::Data::Link& link : graph_->data_->values) {
        Node& from = *nodes_[link.from];
        Node& to = *nodes_[link.to];
        ValueOutput* out = from.FindValueOutput(link.fromPort);
        if (!out)
            throw PortError(file, link.field, from, "a value output", KeyList(from.valueOutputs()),
                            link.fromPort);
        ValueInput* in = to.FindValueInput(link.toPort);
        if (!in)
            throw PortError(file, link.field, to, "a value input", KeyList(to.valueInputs()),
                            link.toPort);
        // Constants and connections share this check, so a second link to the same input fails
        // here too, whichever output it comes from.
        if (in->source_ || in->hasConstant_)
            throw ContentError(
                file, "", link.field,
                fmt::format("one source for input \"{}\" of node \"{}\" (it already has {})",
                            in->key(), to.id(), in->source_ ? "a connection" : "a constant"));
        if (!Connectable(out->type(), in->type()))
            throw ContentError(
                file, "", link.field,
                fmt::format(
                    "an output that fits input \"{}\" of node \"{}\" ({}), not one of type {}",
                    in->key(), to.id(), ValueTypeName(in->type()), ValueTypeName(out->type())));
        in->source_ = out;
    }
}

// ---------------------------------------------------------------- running

Node* GraphInstance::Find(std::string_view id) const {
    for (const auto& n : nodes_)
        if (n->id() == id) return n.get();
    return nullptr;
}

std::string GraphInstance::Describe() const {
    // A graph without an asset path, such as one made by FromJson, is named by the file text it
    // was given.
    const std::string& name = graph_->path().empty() ? graph_->file() : graph_->path();
    if (!host_) return fmt::format("graph \"{}\"", name);
    return fmt::format("graph \"{}\" on \"{}\"", name, host_->gameObject().Path());
}

void GraphInstance::Start() {
    if (started_) return;
    started_ = true;
    serial_ = nextSerial++;
    // Listed before the OnStart nodes run, so a hook raised by one of their flows reaches this
    // graph as well.
    Running().push_back(this);
    // Holds the graph between two Run calls; without it a release in the first flow would free the
    // graph and the loop would read released_ from freed memory.
    FlowScope scope(*this);
    // Only a release ends this loop. A flow that pauses the graph does not keep the remaining
    // OnStart nodes from running.
    for (size_t i = 0; i < startNodes_.size() && !released_; ++i) Run(*startNodes_[i]->trigger);
}

void GraphInstance::Pause() {
    // Just a flag: hooks and custom events check it through running(), while a flow already inside
    // goes on, since Flow::alive looks only at released_.
    paused_ = true;
}
void GraphInstance::Resume() {
    paused_ = false;
}

void GraphInstance::TriggerCustomEvent(std::string_view name, std::span<const Value> args) {
    FlowScope scope(*this);
    // running() is asked again before each node, because the previous node's flow may have paused
    // or released the graph.
    for (size_t i = 0; i < customEvents_.size() && running(); ++i) {
        CustomEvent& node = *customEvents_[i];
        if (node.name != name) continue;
        // The arguments must be on the outputs before the flow starts, as the nodes behind the
        // trigger read them from there.
        node.Assign(args);
        Run(*node.trigger);
    }
}

template <class F>
void GraphInstance::Guarded(Flow& flow, F&& body) {
    try {
        // An exception ends this one flow and goes no further, so the caller's loop moves on to
        // its next node. Enter keeps current_ up to date, which is how the message can name the
        // node at fault.
        body();
    } catch (const std::exception& e) {
        if (const Node* node = flow.current_) {
            Log::Error(fmt::format("Fault in {}, node \"{}\" ({}): {}", Describe(), node->id(),
                                   node->typeName(), e.what()));
        } else {
            Log::Error(fmt::format("Fault in {}: {}", Describe(), e.what()));
        }
    }
}

void GraphInstance::Run(ControlOutput& from) {
    // Declared first so that it is destroyed last: the graph must outlive the flow and the logging
    // in Guarded.
    FlowScope scope(*this);
    Flow flow(*this);
    flow.current_ = &from.node();
    Guarded(flow, [&] { Continue(from, flow); });
}

void GraphInstance::Continue(ControlOutput& output, Flow& flow) {
    // Depth first: everything behind the first target runs to its end before the second target is
    // entered. A release anywhere on the way skips the targets that are left.
    for (size_t i = 0; i < output.targets_.size(); ++i) {
        Enter(*output.targets_[i], flow);
        if (!flow.alive()) return;
    }
}

void GraphInstance::Enter(ControlInput& input, Flow& flow) {
    // Set before the depth check, so that a fault there names this node and not the one before it.
    flow.current_ = input.node_;
    if (flow.depth_ >= Flow::kMaxDepth)
        throw GraphError(fmt::format("the flow runs {} nodes deep at input \"{}\" (a loop?)",
                                     Flow::kMaxDepth, input.key()));
    if (!input.action_) return;
    // Counts nesting, not nodes visited: a chain of three nodes goes three levels down, while
    // three targets of one output each run at the same level.
    ++flow.depth_;
    // The action returns the output to go on from, as Branch does with ifTrue or ifFalse; null
    // ends this path here.
    ControlOutput* next = input.action_(flow);
    // depth_ is not lowered on this way out, nor when an action throws; the flow is over in both
    // cases.
    if (!flow.alive()) return;
    // Enter and Continue call each other, so kMaxDepth also bounds how far a looping graph can
    // grow the call stack.
    if (next) Continue(*next, flow);
    --flow.depth_;
}

void RaiseHook(std::string_view name, const Value& value) {
    struct Entry {
        GraphInstance* graph;
        uint64_t serial;
    };
    // Graphs that start during the raise miss it; graphs that stop during it are left out.
    std::vector<Entry> snapshot;
    // A copy is walked because the flows may start or release graphs, which changes Running()
    // under the loop.
    snapshot.reserve(Running().size());
    for (GraphInstance* g : Running()) snapshot.push_back({g, g->serial_});

    for (const Entry& e : snapshot) {
        const auto& running = Running();
        // The pointer is looked up before it is followed, so serial_ is read only from a graph
        // still on the list. The serial then tells apart a new graph at a freed address: an entry
        // with serial 5 does not match a graph there with serial 9.
        if (std::find(running.begin(), running.end(), e.graph) == running.end() ||
            e.graph->serial_ != e.serial)
            continue;
        e.graph->ReceiveHook(name, value);
    }
}

void GraphInstance::ReceiveHook(std::string_view name, const Value& value) {
    FlowScope scope(*this);
    for (size_t i = 0; i < hookNodes_.size() && running(); ++i) {
        HookEventNode& node = *hookNodes_[i];
        // A node whose Register() returns false is passed over before its hook name is compared.
        if (!node.Register() || node.HookName() != name) continue;
        Flow flow(*this);
        flow.current_ = &node;
        // Receive is inside the guard, which is why Run is not used here: a fault while taking the
        // value is logged against this node. It comes before Continue so the nodes behind the
        // trigger find the new value.
        Guarded(flow, [&] {
            node.Receive(value);
            Continue(*node.trigger, flow);
        });
    }
}

}  // namespace engine::graph
