#pragma once
// What the countdown tests share: a view on an object "Timer" whose graph hears "Show" and
// writes its argument to a spy list, with its text on a child "Time"; frames of 1/60 s.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/graph/graph.h"
#include "engine/graph/graph_machine.h"
#include "engine/graph/graph_types.h"
#include "engine/graph/node.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "toolkit/hud/ui_timer_count_view.h"
#include "toolkit/hud/ui_timer_view.h"

namespace Korvel::hud_test {

constexpr float kFrame = 1.0f / 60.0f;

inline std::vector<bool> shows;

// Enter -> exit; records the bool on "shown".
struct ShowSpy : engine::graph::Node {
    engine::graph::ValueInput* shown = nullptr;
    void Definition() override {
        engine::graph::ControlOutput& exit = AddControlOutput("exit");
        AddControlInput("enter", [this, &exit](engine::graph::Flow& f) {
            shows.push_back(f.Read<bool>(*shown));
            return &exit;
        });
        shown = &AddValueInput<bool>("shown", false);
    }
};

class TimerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetEngine();
        engine::RegisterGraphTypes();
        engine::graph::NodeRegistry::Register<ShowSpy>("ShowSpy");
        shows.clear();
        graph_ = engine::graph::Graph::FromJson(nlohmann::json::parse(R"({"type": "Graph",
            "nodes": [{"id": "on", "node": "CustomEvent", "settings": {"name": "Show", "argumentCount": 1}},
                      {"id": "spy", "node": "ShowSpy"}],
            "flows": [["on.trigger", "spy.enter"]],
            "values": [["on.arg0", "spy.shown"]]})"));
    }
    void TearDown() override { engine::ResetEngine(); }

    // The view, its graph started by one frame, nothing counting yet.
    template <class View = UITimerView>
    View& MakeView() {
        engine::GameObject& timer = world.CreateObject("Timer");
        timer.AddComponent<engine::graph::GraphMachine>().graph = graph_.get();
        View& view = timer.AddComponent<View>();
        view.text = world.CreateObject("Time", &timer.transform()).AddComponent<engine::Text>();
        Frames(1);
        return view;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }

    static engine::Text& Label(const UITimerView& view) { return *view.text; }
    static float Scale(const UITimerView& view) { return view.text->transform().localScale().x; }

    engine::World& world = engine::World::Get();

  private:
    std::unique_ptr<engine::graph::Graph> graph_;
};

}  // namespace Korvel::hud_test
