#pragma once
// What the graph tests share: test nodes that write to one trace, graphs made from JSON in
// code, machines on fresh objects, and an asset root in a temporary folder for file tests.
//
//   Probe  enter -> exit; writes its `label` (and "=value" when its "value" has one)
//   Add    sum = a + b (defaults 1 and 2), computed when read; counts its reads
//   Call   enter -> exit; runs the test's `onCall`

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/graph/builtin_nodes.h"
#include "engine/graph/events.h"
#include "engine/graph/graph.h"
#include "engine/graph/graph_machine.h"
#include "engine/graph/graph_types.h"
#include "engine/graph/scene_variables.h"
#include "engine/runtime/engine.h"
#include "engine/scene/fields.h"
#include "engine/scene/world.h"
#include "tests/support/temp_dir.h"

namespace engine::graph_test {

using namespace engine::graph;
using nlohmann::json;
using Trace = std::vector<std::string>;

inline Trace trace;
inline int addReads = 0;
inline std::function<void()> onCall;

struct Probe : Node {
    std::string label = "probe";
    ValueInput* value = nullptr;
    ControlOutput* exit = nullptr;

    void Fields(FieldVisitor& v) override { v("label", label); }
    void Definition() override {
        AddControlInput("enter", [this](Flow& f) {
            const Value v = f.Read(*value);
            trace.push_back(v.IsNone() ? label : label + "=" + v.ToString());
            return exit;
        });
        value = &AddValueInput("value", ValueType::Any, Value());
        exit = &AddControlOutput("exit");
    }
};

struct Add : Node {
    void Definition() override {
        ValueInput& a = AddValueInput<int32_t>("a", 1);
        ValueInput& b = AddValueInput<int32_t>("b", 2);
        AddValueOutput<int32_t>("sum", [&a, &b](Flow& f) {
            ++addReads;
            return f.Read<int32_t>(a) + f.Read<int32_t>(b);
        });
    }
};

struct Call : Node {
    void Definition() override {
        ControlOutput& exit = AddControlOutput("exit");
        AddControlInput("enter", [&exit](Flow&) {
            if (onCall) onCall();
            return &exit;
        });
    }
};

class GraphTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngine();
        Assets::Clear();
        RegisterGraphTypes();
        NodeRegistry::Register<Probe>("Probe");
        NodeRegistry::Register<Add>("Add");
        NodeRegistry::Register<Call>("Call");
        trace.clear();
        addReads = 0;
        onCall = nullptr;
    }
    void TearDown() override {
        ResetEngine();
        onCall = nullptr;
        Assets::Clear();
        // Later tests in this process read the real content again.
        if (temp_) Assets::SetRoot(savedRoot_);
        temp_.reset();
    }

    // The graph (JSON text) lives as long as the test.
    Graph& MakeGraph(const std::string& text) {
        graphs_.push_back(Graph::FromJson(json::parse(text), "test.json"));
        return *graphs_.back();
    }

    // A machine on a new object; it starts at the next frame.
    GraphMachine& Machine(Graph& graph, const std::string& name = "UI",
                          Transform* parent = nullptr) {
        GraphMachine& m = World::Get().CreateObject(name, parent).AddComponent<GraphMachine>();
        m.graph = &graph;
        return m;
    }

    static void Frame() { World::Get().Frame(1 / 60.f); }

    // Files under a fresh asset root.
    void Write(const std::string& path, const std::string& text) {
        if (!temp_) {
            savedRoot_ = Assets::Root();
            temp_.emplace();
            Assets::SetRoot(temp_->path() / "assets");
        }
        const std::filesystem::path file = Assets::Root() / (path + ".json");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

  private:
    std::vector<std::unique_ptr<Graph>> graphs_;
    std::optional<test::TempDir> temp_;
    std::filesystem::path savedRoot_;
};

// A graph that writes `label` on every custom event `event`.
inline std::string ProbeOn(const std::string& event, const std::string& label) {
    return R"({"type": "Graph", "nodes": [
        {"id": "on", "node": "CustomEvent", "settings": {"name": ")" +
           event + R"("}},
        {"id": "p", "node": "Probe", "settings": {"label": ")" +
           label + R"("}}],
      "flows": [["on.trigger", "p.enter"]]})";
}

}  // namespace engine::graph_test
