#pragma once
// What the widget and graph-node tests share: a fresh engine, frames of 1/60 s, objects
// made in code, and for the nodes a graph whose custom event "Go" enters the node under
// test with its one argument on "target", and whose node's "exit" leads to a spy that notes
// the frame it was reached in.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/graph/events.h"
#include "engine/graph/graph.h"
#include "engine/graph/graph_machine.h"
#include "engine/graph/graph_types.h"
#include "engine/graph/node.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "toolkit/hud/hud_types.h"

namespace Korvel::hud_test {

inline constexpr float kStep = 1.0f / 60.0f;

// The frames in which the flow reached the spy.
inline std::vector<uint64_t> reached;

// Enter -> exit; notes the frame.
struct FrameSpy : engine::graph::Node {
    void Definition() override {
        engine::graph::ControlOutput& exit = AddControlOutput("exit");
        AddControlInput("enter", [&exit](engine::graph::Flow&) {
            reached.push_back(engine::Time::frameCount());
            return &exit;
        });
    }
};

class HudTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetEngine();
        engine::RegisterGraphTypes();
        RegisterHudTypes();
        engine::graph::NodeRegistry::Register<FrameSpy>("FrameSpy");
        reached.clear();
    }
    void TearDown() override { engine::ResetEngine(); }

    engine::GameObject& Object(const std::string& name, engine::GameObject* parent = nullptr) {
        return world.CreateObject(name, parent ? &parent->transform() : nullptr);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kStep);
    }
    static uint64_t Frame() { return engine::Time::frameCount(); }

    // A graph on a machine of its own object, started by one frame: "Go" enters node
    // `id`, described by `node` (a graph file's node entry), whose "exit" leads to the spy.
    // The event's argument goes to the node's input `wire` (none when empty).
    engine::graph::GraphMachine& NodeGraph(const std::string& node,
                                           const std::string& wire = "target",
                                           const std::string& id = "n") {
        const std::string values =
            wire.empty() ? "[]" : R"([["go.arg0", ")" + id + "." + wire + R"("]])";
        graphs_.push_back(
            engine::graph::Graph::FromJson(nlohmann::json::parse(R"({"type": "Graph", "nodes": [
                {"id": "go", "node": "CustomEvent", "settings": {"name": "Go", "argumentCount": 1}},
                )" + node + R"(,
                {"id": "spy", "node": "FrameSpy"}],
              "flows": [["go.trigger", ")" + id + R"(.enter"], [")" +
                                                                 id +
                                                                 R"(.exit", "spy.enter"]],
              "values": )" + values + "}"),
                                           "test.json"));
        engine::graph::GraphMachine& machine =
            Object("Graph").AddComponent<engine::graph::GraphMachine>();
        machine.graph = graphs_.back().get();
        Frames(1);
        return machine;
    }
    static void Go(engine::graph::GraphMachine& machine, engine::graph::Value arg = {}) {
        engine::graph::TriggerCustomEvent(machine.gameObject(), "Go", {std::move(arg)});
    }

    engine::World& world = engine::World::Get();
    std::unique_ptr<engine::graph::Graph> graph_;  // for a test's own graph

  private:
    std::vector<std::unique_ptr<engine::graph::Graph>> graphs_;
};

}  // namespace Korvel::hud_test
