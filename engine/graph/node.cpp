/*
 * Builds the ports of nodes, reads values across them and keeps the node types by name. A node's
 * Definition calls the Add functions, which check the key and store the port in the node. Reading
 * pulls values backwards: an input asks its source output, whose compute function may read further
 * inputs through the same Flow. The Flow carries the current node for fault reports and a depth
 * that bounds this recursion.
 */
#include "engine/graph/node.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "engine/graph/graph.h"
#include "engine/graph/graph_json.h"

namespace engine::graph {

namespace {

// A const vector of unique_ptr still yields writable ports, which is how the const Find functions
// of Node can return non-const pointers.
template <class Port>
Port* FindKey(const std::vector<std::unique_ptr<Port>>& ports, std::string_view key) {
    for (const auto& p : ports)
        if (p->key() == key) return p.get();
    return nullptr;
}

// Created on first use, so registration works from any static initialiser. std::less<> lets find
// take a string_view without building a string.
std::map<std::string, NodeRegistry::Factory, std::less<>>& Factories() {
    static auto* factories = new std::map<std::string, NodeRegistry::Factory, std::less<>>();
    return *factories;
}

}  // namespace

// ---------------------------------------------------------------- flow

Value Flow::Read(const ValueInput& input) {
    // A connection decides even when it yields none; the constant and the default are not tried
    // then.
    if (input.source_) return Read(*input.source_);
    if (input.hasConstant_) return input.constant_;
    if (input.hasDefault_) return input.default_;
    // Moves the blame to the node that owns the input before throwing, since current_ may still be
    // another node.
    current_ = input.node_;
    throw GraphError(
        fmt::format("input \"{}\" has no connection, constant or default", input.key_));
}

Value Flow::Read(const ValueOutput& output) {
    if (!output.compute_) return output.assigned_;
    // Turns a loop of computed outputs into a GraphError before it exhausts the stack. With depth_
    // at 511 the read still goes ahead; at 512 it throws.
    if (depth_ >= Flow::kMaxDepth) {
        current_ = output.node_;
        throw GraphError(fmt::format("output \"{}\" reads itself through its inputs", output.key_));
    }
    // Restored only on a normal return. If compute_ throws, current_ stays on the innermost node,
    // the one a fault report should name.
    Node* const outer = current_;
    current_ = output.node_;
    ++depth_;
    Value v = output.compute_(*this);
    --depth_;
    current_ = outer;
    return v;
}

// `expected` is the type the node's code asked for, which may differ from the port's declared
// type. Reading text as an int gives: expected an int, not a string (hi).
void Flow::ThrowMismatch(const ValueInput& input, const Value& v, ValueType expected) {
    throw GraphError(fmt::format("input \"{}\" of node \"{}\": expected {}, not {}", input.key_,
                                 input.node_->id(), WithArticle(ValueTypeName(expected)),
                                 v.Describe()));
}

// ---------------------------------------------------------------- nodes

Node::~Node() = default;

// graph_ starts out null, so a node that no graph has taken on yet has no host either.
Component* Node::host() const {
    return graph_ ? graph_->host() : nullptr;
}

ControlInput* Node::FindControlInput(std::string_view key) const {
    return FindKey(controlInputs_, key);
}
ControlOutput* Node::FindControlOutput(std::string_view key) const {
    return FindKey(controlOutputs_, key);
}
ValueInput* Node::FindValueInput(std::string_view key) const {
    return FindKey(valueInputs_, key);
}
ValueOutput* Node::FindValueOutput(std::string_view key) const {
    return FindKey(valueOutputs_, key);
}

void Node::CheckNewKey(const std::string& key) const {
    // Connections name ports by key alone, so a key names one port of any kind.
    if (key.empty() || key.find('.') != std::string::npos)
        throw std::logic_error(fmt::format("node type {} declares a port key \"{}\"", type_, key));
    // Looks through all four port lists, so a value input "x" clashes with a control output "x".
    // The check comes before the port is stored, so a refused key adds nothing.
    if (FindControlInput(key) || FindControlOutput(key) || FindValueInput(key) ||
        FindValueOutput(key))
        throw std::logic_error(fmt::format("node type {} declares port \"{}\" twice", type_, key));
}

ControlInput& Node::AddControlInput(std::string key, Action action) {
    CheckNewKey(key);
    // Plain new, because the port constructors are private and open to Node but not to
    // std::make_unique. Holding ports by pointer keeps the returned reference valid when the
    // vector grows.
    controlInputs_.push_back(
        std::unique_ptr<ControlInput>(new ControlInput(this, std::move(key), std::move(action))));
    return *controlInputs_.back();
}

ControlOutput& Node::AddControlOutput(std::string key) {
    CheckNewKey(key);
    controlOutputs_.push_back(
        std::unique_ptr<ControlOutput>(new ControlOutput(this, std::move(key))));
    return *controlOutputs_.back();
}

ValueInput& Node::AddValueInput(std::string key, ValueType type) {
    CheckNewKey(key);
    valueInputs_.push_back(std::unique_ptr<ValueInput>(new ValueInput(this, std::move(key), type)));
    return *valueInputs_.back();
}

// The flag, not the value, marks a default as present, so a default of none still satisfies a
// read.
ValueInput& Node::AddValueInput(std::string key, ValueType type, Value defaultValue) {
    ValueInput& input = AddValueInput(std::move(key), type);
    input.default_ = std::move(defaultValue);
    input.hasDefault_ = true;
    return input;
}

ValueOutput& Node::AddValueOutput(std::string key, ValueType type, ValueOutput::Compute compute) {
    CheckNewKey(key);
    valueOutputs_.push_back(std::unique_ptr<ValueOutput>(
        new ValueOutput(this, std::move(key), type, std::move(compute))));
    return *valueOutputs_.back();
}

void Node::LeadsTo(ControlInput& input, ControlOutput& output) {
    successions_.push_back({&input, &output});
}

// Only for a node that already belongs to a graph instance; unlike host(), this does not check
// graph_ for null.
void Node::Continue(ControlOutput& output) {
    graph_->Run(output);
}

// Until this has run `trigger` is null, so a subclass that overrides Definition must call it. The
// port belongs to the node, and `trigger` only points at it.
void EventNode::Definition() {
    trigger = &AddControlOutput("trigger");
}

// ---------------------------------------------------------------- registry

void NodeRegistry::Add(std::string_view name, Factory factory) {
    Factories()[std::string(name)] = factory;
}

NodeRegistry::Factory NodeRegistry::Find(std::string_view name) {
    auto it = Factories().find(name);
    return it == Factories().end() ? nullptr : it->second;
}

std::vector<std::string> NodeRegistry::Names() {
    std::vector<std::string> out;
    for (const auto& [name, f] : Factories()) out.push_back(name);
    return out;
}

}  // namespace engine::graph
