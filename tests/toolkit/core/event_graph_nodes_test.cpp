// The hub's graph nodes: raising hub events from a flow (and going on after every
// listener), and the hook that pushes the match state into the graphs.

#include "toolkit/core/event_graph_nodes.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/log.h"
#include "engine/graph/events.h"
#include "engine/graph/graph.h"
#include "engine/graph/graph_machine.h"
#include "engine/graph/graph_types.h"
#include "engine/runtime/engine.h"
#include "engine/scene/fields.h"
#include "event_spy.h"
#include "tests/support/temp_dir.h"

namespace Korvel::event_test {
namespace {

using engine::World;
using engine::graph::Graph;
using engine::graph::GraphMachine;
using engine::graph::Value;
using nlohmann::json;

// Writes "<label>" or "<label>=<value>" to the spies' trace, so that listeners and flow
// steps land in one order.
struct EventProbe : engine::graph::Node {
    // Written to the trace as it is, or in front of the value when one arrives.
    std::string label = "after";
    void Fields(engine::FieldVisitor& v) override { v("label", label); }
    void Definition() override {
        // The None default lets the probe run with nothing connected; it then writes the label
        // alone.
        engine::graph::ValueInput& value =
            AddValueInput("value", engine::graph::ValueType::Any, Value());
        AddControlInput("enter", [this, &value](engine::graph::Flow& f) {
            const Value v = f.Read(value);
            trace.push_back(v.IsNone() ? label : label + "=" + v.ToString());
            // No next port: the flow ends at the probe.
            return nullptr;
        });
    }
};

class EventNodes : public ::testing::Test {
  protected:
    // Types are registered before any test parses a graph, since the loader looks up nodes by
    // name. The trace is a global shared by the tests, so it is cleared here.
    void SetUp() override {
        engine::ResetEngine();
        engine::Assets::Clear();
        engine::RegisterGraphTypes();
        RegisterEventGraphNodes();
        engine::graph::NodeRegistry::Register<EventProbe>("EventProbe");
        trace.clear();
    }
    void TearDown() override {
        // The machines hold plain pointers to graphs owned by this fixture. Resetting here removes
        // them before the fixture's members are destroyed.
        engine::ResetEngine();
        engine::Assets::Clear();
        // Later tests in this process read the real content again.
        if (temp_) engine::Assets::SetRoot(savedRoot_);
        // Goes last, once the asset root no longer points into the directory.
        temp_.reset();
    }

    // "Go" (one argument) -> raise -> probe "after"; arg0 feeds myValue when `argToValue`.
    GraphMachine& RaiseGraph(const std::string& node, const std::string& type,
                             const std::string& inputs = "{}", bool argToValue = false) {
        // The arguments are pasted into the JSON text unescaped, so inputs must itself be a valid
        // JSON object and the names must contain no quotes. With argToValue set, the argument
        // passed to Go arrives on myValue; otherwise myValue has only its constant or default.
        graphs_.push_back(Graph::FromJson(json::parse(R"({"type": "Graph", "nodes": [
            {"id": "on", "node": "CustomEvent", "settings": {"name": "Go", "argumentCount": 1}},
            {"id": "raise", "node": ")" + node + R"(", "settings": {"type": ")" +
                                                      type + R"("}, "inputs": )" + inputs +
                                                      R"(},
            {"id": "after", "node": "EventProbe"}],
          "flows": [["on.trigger", "raise.inputTrigger"], ["raise.outputTrigger", "after.enter"]],
          "values": )" + (argToValue ? R"([["on.arg0", "raise.myValue"]])" : "[]") +
                                                      "}"),
                                          "test.json"));
        GraphMachine& m = World::Get().CreateObject("UI").AddComponent<GraphMachine>();
        m.graph = graphs_.back().get();
        // One frame starts the machine, so callers can use its instance and trigger Go straight
        // away.
        World::Get().Frame(1 / 60.f);
        return m;
    }

    void Write(const std::string& path, const std::string& text) {
        // The first write switches the asset root to a new temporary directory and remembers the
        // old root; later writes go to the same directory. For example, "graphs/start_page"
        // becomes assets/graphs/start_page.json inside it.
        if (!temp_) {
            savedRoot_ = engine::Assets::Root();
            temp_.emplace();
            engine::Assets::SetRoot(temp_->path() / "assets");
        }
        const std::filesystem::path file = engine::Assets::Root() / (path + ".json");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

  private:
    // Keeps each graph alive until the test ends, as the machines only point to them.
    std::vector<std::unique_ptr<Graph>> graphs_;
    // Empty until a test writes a file, which also tells the teardown whether there is a root to
    // restore.
    std::optional<engine::test::TempDir> temp_;
    std::filesystem::path savedRoot_;
};

TEST_F(EventNodes, TheStartPagesGraphRaisesGameTypeTrueAndGoesOnOnceTheListenersReturned) {
    Write("graphs/start_page", R"({"type": "Graph",
      "nodes": [
        {"id": "start", "node": "CustomEvent", "settings": {"name": "StartGame"}},
        {"id": "raise", "node": "EventManagerBoolUnits", "settings": {"type": "GameType"}},
        {"id": "after", "node": "EventProbe"}],
      "flows": [["start.trigger", "raise.inputTrigger"], ["raise.outputTrigger", "after.enter"]]})");
    Write("scenes/main", R"({"scene": "Main", "objects": [
        {"name": "UIMapNew", "components": [{"type": "GraphMachine", "graph": "graphs/start_page"}]}]})");
    // Registers the scene under index 0; its content is read from the file above when the scene is
    // loaded.
    World::Get().SetBuildScene(0, "Main",
                               [](engine::Scene&) { engine::LoadSceneContent("scenes/main"); });
    World::Get().LoadSceneNow(0);
    Spy("GameManager").SubscribeAll();
    // Lets the loaded graph start listening before the event is triggered.
    World::Get().Frame(1 / 60.f);

    engine::graph::TriggerCustomEvent(*World::Get().Find("UIMapNew"), "StartGame");

    // The node has no input for myValue, so True is the port's default. The spy's line comes
    // before the probe's because the raise returns only after its listeners have run.
    EXPECT_EQ(trace, (Trace{"GameManager:GameType:True", "after"}));
}

struct BoolCase {
    const char* type;
    // An entry without a value at the end is an event that takes no argument.
    const char* heard;  // with myValue false
};

TEST_F(EventNodes, EachBoolNodeTypeRaisesItsEventTheTwoWithoutArgumentsIgnoringMyValue) {
    const BoolCase cases[] = {
        {"GameType", "spy:GameType:False"},       {"GameNext", "spy:GameNext"},
        {"GamePause", "spy:GamePause:False"},     {"GameLevelUp", "spy:GameLevelUp"},
        {"PlayerDeath", "spy:PlayerDeath:False"},
    };
    for (const BoolCase& c : cases) {
        SCOPED_TRACE(c.type);
        // Each round starts with an empty world, so the spy and graph of the round before cannot
        // add lines to this trace.
        engine::ResetEngine();
        trace.clear();
        Spy("spy").SubscribeAll();
        // False differs from the port's default of true, so the trace proves that the constant was
        // read.
        GraphMachine& m = RaiseGraph("EventManagerBoolUnits", c.type, R"({"myValue": false})");
        engine::graph::TriggerCustomEvent(m.gameObject(), "Go");
        EXPECT_EQ(trace, (Trace{c.heard, "after"}));
    }
}

TEST_F(EventNodes, GameNextDoesNotEvenReadMyValue) {
    // A string on myValue would be a fault if it were read.
    Spy("spy").SubscribeAll();
    // The last argument connects arg0 to myValue, so the string below really does reach the port.
    GraphMachine& m = RaiseGraph("EventManagerBoolUnits", "GameNext", "{}", true);
    // Capturing starts after the graph is built, so only messages from the trigger count.
    engine::LogCapture log;
    engine::graph::TriggerCustomEvent(m.gameObject(), "Go", {Value("not a bool")});
    EXPECT_EQ(trace, (Trace{"spy:GameNext", "after"}));
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(EventNodes, ATypeOutsideTheEnumerationRaisesNothingAndTheFlowStillGoesOn) {
    Spy("spy").SubscribeAll();
    GraphMachine& boolNode = RaiseGraph("EventManagerBoolUnits", "GameType");
    GraphMachine& transformNode = RaiseGraph("EventManagerTransformUnits", "EnemyInfo");
    // The loader refuses unknown type names, so the bad value can only be set on the running
    // instance. One node gets a value above the range and the other a value below it.
    boolNode.instance()->Find<EventManagerBoolUnits>("raise")->type =
        static_cast<EventManagerBoolUnits::EventManagerType>(5);
    transformNode.instance()->Find<EventManagerTransformUnits>("raise")->type =
        static_cast<EventManagerTransformUnits::EventManagerType>(-1);

    engine::graph::TriggerCustomEvent(boolNode.gameObject(), "Go");
    engine::graph::TriggerCustomEvent(transformNode.gameObject(), "Go");

    // One line from each probe and none from the spy: the flow passes through although no event
    // was raised.
    EXPECT_EQ(trace, (Trace{"after", "after"}));
}

TEST_F(EventNodes, EachTransformNodeTypeRaisesItsEventWithTheTransformOnMyValue) {
    for (const char* type : {"EnemyDeath", "EnemyInfo", "PlayerInfo"}) {
        SCOPED_TRACE(type);
        engine::ResetEngine();
        trace.clear();
        Spy("spy").SubscribeAll();
        // Created after the reset, which would otherwise take it away.
        engine::GameObject& rival = World::Get().CreateObject("Rival");
        GraphMachine& m = RaiseGraph("EventManagerTransformUnits", type, "{}", true);
        // The transform travels as arg0 over the connection to myValue, and the spy prints its
        // name, as in "spy:EnemyInfo:Rival".
        engine::graph::TriggerCustomEvent(m.gameObject(), "Go", {Value(&rival.transform())});
        EXPECT_EQ(trace, (Trace{std::string("spy:") + type + ":Rival", "after"}));
    }
}

TEST_F(EventNodes, ATransformNodeWithNothingOnMyValueIsAFaultThatRaisesNothing) {
    Spy("spy").SubscribeAll();
    GraphMachine& m = RaiseGraph("EventManagerTransformUnits", "PlayerInfo");
    engine::LogCapture log;
    engine::graph::TriggerCustomEvent(m.gameObject(), "Go");
    // The probe is silent too: a fault stops the flow at the node, unlike a type outside the
    // enumeration, which lets it go on.
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(log.Contains(
        "Fault in graph \"test.json\" on \"UI\", node \"raise\" (EventManagerTransformUnits): "
        "input \"myValue\" has no connection, constant or default"));
}

// One graph with a single faulty node, and the path of the field that the error must name.
struct RefusedNode {
    const char* name;
    const char* node;
    const char* type;
    const char* inputs;
    const char* field;
};

TEST_F(EventNodes, BadSettingsAndConstantsAreRefusedAtLoad) {
    const RefusedNode cases[] = {
        {"a type name with a typo", "EventManagerBoolUnits", "Gamepause", "{}",
         "nodes[raise].settings.type"},
        {"a bool type on the transform node", "EventManagerTransformUnits", "GameType", "{}",
         "nodes[raise].settings.type"},
        {"a scene object named in the file", "EventManagerTransformUnits", "EnemyInfo",
         R"({"myValue": "Player"})", "nodes[raise].inputs.myValue"},
        {"a number for the bool", "EventManagerBoolUnits", "GamePause", R"({"myValue": 1})",
         "nodes[raise].inputs.myValue"},
    };
    // Each case must fail while the graph is being parsed, before any machine runs it, and the
    // error must carry both the file name passed in and the exact field.
    for (const RefusedNode& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            std::string(R"({"type": "Graph", "nodes": [{"id": "raise", "node": ")") + c.node +
            R"(", "settings": {"type": ")" + c.type + R"("}, "inputs": )" + c.inputs + "}]}";
        try {
            Graph::FromJson(json::parse(text), "assets/graphs/bad.json");
            // Reached only when the parser accepted the bad graph. An exception of another type is
            // not caught here and fails the test as well.
            ADD_FAILURE() << "loaded";
        } catch (const engine::ContentError& e) {
            EXPECT_EQ(e.file(), "assets/graphs/bad.json");
            EXPECT_EQ(e.field(), c.field);
        }
    }
}

TEST_F(EventNodes, TheRaisingNodesDeclareTheirPorts) {
    GraphMachine& m = RaiseGraph("EventManagerBoolUnits", "GameType");
    // Ports are looked at on the machine's instance, the copy that runs.
    const auto& node = *m.instance()->Find<EventManagerBoolUnits>("raise");
    EXPECT_EQ(node.inputTrigger->key(), "inputTrigger");
    EXPECT_EQ(node.myValue->key(), "myValue");
    EXPECT_EQ(node.myValue->type(), engine::graph::ValueType::Bool);
    ASSERT_NE(node.myValue->defaultValue(), nullptr);
    EXPECT_EQ(*node.myValue->defaultValue(), Value(true));
    EXPECT_EQ(node.outputTrigger->key(), "outputTrigger");
    // The only path through the node leads from its trigger input to its trigger output.
    ASSERT_EQ(node.successions().size(), 1u);
    EXPECT_EQ(node.successions()[0].input, node.inputTrigger);
    EXPECT_EQ(node.successions()[0].output, node.outputTrigger);

    GraphMachine& t = RaiseGraph("EventManagerTransformUnits", "EnemyDeath");
    const auto& transformNode = *t.instance()->Find<EventManagerTransformUnits>("raise");
    EXPECT_EQ(transformNode.myValue->type(), engine::graph::ValueType::Transform);
    // With no default, an unconnected myValue is a fault on this node, while the bool node falls
    // back to true.
    EXPECT_EQ(transformNode.myValue->defaultValue(), nullptr);
}

TEST_F(EventNodes, TheMatchStateHookReachesEveryRunningGraphsEventMangerUnitBoolWithResult) {
    const json hooked = json::parse(R"({"type": "Graph", "nodes": [
        {"id": "state", "node": "EventMangerUnitBool"},
        {"id": "show", "node": "EventProbe", "settings": {"label": "result"}}],
      "flows": [["state.trigger", "show.enter"]], "values": [["state.result", "show.value"]]})");
    auto graph = Graph::FromJson(hooked, "test.json");
    GraphMachine& page = World::Get().CreateObject("Result").AddComponent<GraphMachine>();
    GraphMachine& hud = World::Get().CreateObject("Hud").AddComponent<GraphMachine>();
    GraphMachine& off = World::Get().CreateObject("Off").AddComponent<GraphMachine>();
    // All three machines share one graph asset, yet each runs its own instance, so one hook can be
    // heard several times.
    page.graph = hud.graph = off.graph = graph.get();
    // All three start while active; only then is one switched off, which shows that deactivating a
    // running graph stops it from hearing hooks.
    World::Get().Frame(1 / 60.f);
    off.gameObject().SetActive(false);
    EXPECT_TRUE(page.instance()->Find<EventMangerUnitBool>("state")->Register());

    engine::graph::RaiseHook(EventNames::EventMangerUnitBool, Value(false));
    engine::graph::RaiseHook("SomeOtherHook", Value(true));

    // One line each from the two active graphs. The switched-off graph adds none, and neither does
    // the hook of another name.
    EXPECT_EQ(trace, (Trace{"result=False", "result=False"}));
    engine::ResetEngine();  // before the graph goes
}

}  // namespace
}  // namespace Korvel::event_test
