// The waiting node and the random pick: how long each kind of wait holds the flow, what a
// wait refuses, and which element a list gives.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/routine/routine.h"
#include "engine/scene/game_object.h"
#include "tests/toolkit/hud/hud_fixture.h"
#include "toolkit/hud/yield_node.h"

namespace Korvel::hud_test {
namespace {

using engine::graph::PauseInstruction;
using engine::graph::PauseSequence;
using engine::graph::Value;
using engine::graph::ValueList;

struct WaitCase {
    const char* name;
    const char* node;  // the YieldNode's entry
    // Counted in frames of 1/60 s, so a wait of 0.5 s is 30.
    int frames;        // after the entering frame, until the flow goes on
    friend void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }
};

class YieldWait : public HudTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(YieldWait, GoesOnOnceWhenItsWaitIsOver) {
    const WaitCase& c = GetParam();
    auto& machine = NodeGraph(c.node, "");
    const uint64_t entered = Frame();
    Go(machine);
    EXPECT_TRUE(reached.empty()) << "never inside the entering flow";
    // The 30 frames beyond the wait would show a flow that went on twice, since the check below
    // wants a list of exactly one frame.
    Frames(c.frames + 30);
    EXPECT_EQ(reached, std::vector<uint64_t>{entered + c.frames});
}

// Timed waits are their seconds times 60, and the parts of a sequence add up: 6 + 1 + 12 = 19
// frames. Waits with nothing to wait for, such as zero seconds, an empty sequence or a null
// routine, still cost one frame, so the flow does not go on inside the call that entered the node.
INSTANTIATE_TEST_SUITE_P(
    Cases, YieldWait,
    ::testing::Values(
        WaitCase{"halfASecond",
                 R"({"id": "n", "node": "YieldNode", "inputs": {"instruction": 0.5}})", 30},
        WaitCase{"zeroSeconds", R"({"id": "n", "node": "YieldNode", "inputs": {"instruction": 0}})",
                 1},
        WaitCase{"nextFrame",
                 R"({"id": "n", "node": "YieldNode", "inputs": {"instruction": "NextFrame"}})", 1},
        // One frame of 1/60 s has run, so the next one owes a fixed step of 0.02 s.
        WaitCase{"fixedStep",
                 R"({"id": "n", "node": "YieldNode", "inputs": {"instruction": "FixedStep"}})", 1},
        // 0.1 s, then a frame, then 0.2 s.
        WaitCase{"aSequenceInTurn",
                 R"({"id": "n", "node": "YieldNode", "settings": {"type": "Enumerator"},
                     "inputs": {"enumerator": [0.1, "NextFrame", 0.2]}})",
                 6 + 1 + 12},
        WaitCase{"anEmptySequence",
                 R"({"id": "n", "node": "YieldNode", "settings": {"type": "Enumerator"},
                     "inputs": {"enumerator": []}})",
                 1},
        WaitCase{"aRoutineThatIsNone",
                 R"({"id": "n", "node": "YieldNode", "settings": {"type": "Coroutine"},
                     "inputs": {"coroutine": null}})",
                 1}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// Starts a routine that runs `seconds` when asked.
struct Runner : engine::Component {
    // `seconds` is taken by value, so the suspended coroutine keeps its own copy, and being static
    // it does not depend on the component that starts it.
    static engine::Routine Run(float seconds) { co_await engine::WaitForSeconds{seconds}; }
};

TEST_F(HudTest, AYieldOnARoutineGoesOnInTheFrameTheRoutineEnds) {
    auto& machine = NodeGraph(
        R"({"id": "n", "node": "YieldNode", "settings": {"type": "Coroutine"}})", "coroutine");
    Runner& runner = Object("Runner").AddComponent<Runner>();
    const uint64_t entered = Frame();
    // The routine starts before the flow reaches the node, and 0.25 s is 15 frames. After 14 it
    // must still be running with the flow held; in the 15th both the routine's end and the flow's
    // exit have to come, with no frame between them.
    const engine::RoutineHandle routine = runner.StartCoroutine(Runner::Run(0.25f));
    Go(machine, Value(routine));
    Frames(14);
    EXPECT_TRUE(reached.empty());
    EXPECT_TRUE(engine::RoutineScheduler::Get().IsRunning(routine));
    Frames(1);
    EXPECT_FALSE(engine::RoutineScheduler::Get().IsRunning(routine));
    EXPECT_EQ(reached, std::vector<uint64_t>{entered + 15});
}

TEST_F(HudTest, OnlyThePortOfItsTypeExists) {
    const std::map<std::string, std::string> ports = {{"YieldInstruction", "instruction"},
                                                      {"Enumerator", "enumerator"},
                                                      {"Coroutine", "coroutine"}};
    for (const auto& [type, port] : ports) {
        SCOPED_TRACE(type);
        // The type is spliced into the JSON: the raw string stops after the opening quote of the
        // value, and the last piece closes the quote, the settings and the node.
        auto& machine = NodeGraph(
            R"({"id": "n", "node": "YieldNode", "settings": {"type": ")" + type + "\"}}", "");
        YieldNode& node = *machine.instance()->Find<YieldNode>("n");
        // An assertion, because the next line indexes the list. Exactly one input means that the
        // ports of the other two types are absent, not just unused.
        ASSERT_EQ(node.valueInputs().size(), 1u);
        EXPECT_EQ(node.valueInputs()[0]->key(), port);
    }
}

TEST_F(HudTest, AGraphThatLoopsThroughAYieldWaitsAFrameATurn) {
    // The exit of the yield leads both to the spy and back to the yield's own entry. The empty
    // sequence still takes a frame, and that is what keeps this loop from turning endlessly inside
    // one flow.
    graph_ = engine::graph::Graph::FromJson(nlohmann::json::parse(R"({"type": "Graph", "nodes": [
        {"id": "go", "node": "CustomEvent", "settings": {"name": "Go"}},
        {"id": "n", "node": "YieldNode", "settings": {"type": "Enumerator"}, "inputs": {"enumerator": []}},
        {"id": "spy", "node": "FrameSpy"}],
      "flows": [["go.trigger", "n.enter"], ["n.exit", "spy.enter"], ["n.exit", "n.enter"]]})"));
    engine::GameObject& o = Object("Graph");
    o.AddComponent<engine::graph::GraphMachine>().graph = graph_.get();
    Frames(1);
    const uint64_t entered = Frame();
    engine::graph::TriggerCustomEvent(o, "Go");
    Frames(5);
    // One arrival a frame: entered at frame N, the spy sees N + 1 to N + 5 in the five frames run.
    EXPECT_EQ(reached, (std::vector<uint64_t>{entered + 1, entered + 2, entered + 3, entered + 4,
                                              entered + 5}));
}

TEST_F(HudTest, AWaitOnWhatIsNoPauseIsAFaultAndTheFlowStops) {
    auto& machine = NodeGraph(R"({"id": "n", "node": "YieldNode"})", "instruction");
    engine::LogCapture log;
    // The same 0.5 written into the node's inputs is a wait of half a second, as in the table
    // above, but a plain float that arrives over a connection is refused. The 40 frames outlast
    // the 30 such a wait would take.
    Go(machine, Value(0.5f));
    Frames(40);
    EXPECT_TRUE(reached.empty());
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_NE(log.entries()[0].text.find("expected a pause, not a float (0.5)"), std::string::npos)
        << log.entries()[0].text;
}

TEST_F(HudTest, AWaitOnAGraphThatRunsOnNoComponentIsAFault) {
    struct Case {
        const char* node;
        const char* values;
    };
    const Case cases[] = {
        {R"({"id": "n", "node": "YieldNode", "inputs": {"instruction": 0.1}})", "[]"},
        {R"({"id": "n", "node": "DoPageScale", "inputs": {"immediately": false}})",
         R"([["go.arg0", "n.target"]])"},
    };
    // Both nodes would have to wait: the first on a pause, the second on a scale change that is
    // told not to be immediate. The event carries the page in both cases, but just the second
    // graph connects it to the node.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        const auto graph =
            engine::graph::Graph::FromJson(nlohmann::json::parse(std::string(
                                                                     R"({"type": "Graph", "nodes": [
                {"id": "go", "node": "CustomEvent", "settings": {"name": "Go", "argumentCount": 1}},
                )") + c.node + R"(, {"id": "spy", "node": "FrameSpy"}],
              "flows": [["go.trigger", "n.enter"], ["n.exit", "spy.enter"]],
              "values": )" + c.values + "}"));
        // The instance is made straight from the graph, without a GraphMachine, so there is no
        // component for a wait to run on. It refers to `graph`, which is declared first and so
        // outlives it.
        engine::graph::GraphInstance running(*graph);
        running.Start();
        engine::LogCapture log;
        engine::GameObject& page = Object("Page");
        running.TriggerCustomEvent("Go", std::vector<Value>{Value(&page.transform())});
        Frames(30);
        EXPECT_TRUE(reached.empty());
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_NE(log.entries()[0].text.find("it waits, and its graph runs on no component"),
                  std::string::npos)
            << log.entries()[0].text;
        // The refusal has to come before the node does any of its work. A scale already moving
        // after 30 frames would mean that the change had begun before the fault was raised.
        EXPECT_EQ(page.transform().localScale(), engine::Vector3(1, 1, 1)) << "nothing started";
    }
}

// -- ListRandom --

// What "value" reads as, each time the flow enters.
inline std::vector<std::string> picks;

struct PickSpy : engine::graph::Node {
    void Definition() override {
        engine::graph::ValueInput& value = AddValueInput("value", engine::graph::ValueType::Any);
        engine::graph::ControlOutput& exit = AddControlOutput("exit");
        // The captured names are references to the ports, so the lambda goes on referring to the
        // ports themselves after Definition returns; it needs them to live as long as the node.
        AddControlInput("enter", [&value, &exit](engine::graph::Flow& f) {
            // The input is read at each entry, so each entry asks the connected node for a new
            // pick. If that read fails, nothing has been added to `picks`.
            picks.push_back(f.Read(value).ToString());
            return &exit;
        });
    }
};

class ListRandomTest : public HudTest {
  protected:
    void SetUp() override {
        HudTest::SetUp();
        // The type has to be registered before a graph that names it is parsed. `picks` is shared
        // by the whole program, so it is cleared here to drop what an earlier test left.
        engine::graph::NodeRegistry::Register<PickSpy>("PickSpy");
        picks.clear();
    }
    // "Go" reads the pick `reads` times; the list is the event's argument.
    std::vector<std::string> Pick(const Value& list, int reads) {
        // The graph and its machine are built at the first call and reused by later ones. The
        // frame that follows lets the machine start before it gets its first event.
        if (!machine_) {
            graph_ =
                engine::graph::Graph::FromJson(nlohmann::json::parse(R"({"type": "Graph", "nodes": [
                {"id": "go", "node": "CustomEvent", "settings": {"name": "Go", "argumentCount": 1}},
                {"id": "pick", "node": "ListRandom"},
                {"id": "spy", "node": "PickSpy"}],
              "flows": [["go.trigger", "spy.enter"]],
              "values": [["go.arg0", "pick.list"], ["pick.one", "spy.value"]]})"));
            machine_ = &Object("Graph").AddComponent<engine::graph::GraphMachine>();
            machine_->graph = graph_.get();
            Frames(1);
        }
        picks.clear();
        for (int i = 0; i < reads; ++i) Go(*machine_, list);
        // Returned as a copy, so a result kept by the caller survives the clearing at the next
        // call.
        return picks;
    }

  private:
    engine::graph::GraphMachine* machine_ = nullptr;
};

TEST_F(ListRandomTest, AListOfOneAlwaysGivesItsElement) {
    EXPECT_EQ(Pick(Value(ValueList{{Value("only")}}), 50), std::vector<std::string>(50, "only"));
}

TEST_F(ListRandomTest, EveryElementComesUpAndTheSameSeedPicksTheSame) {
    const Value list(ValueList{{Value("a"), Value(2), Value(true)}});
    // Seeded before the call that also builds the graph and runs a frame, while the second seeding
    // comes before picks alone. The two runs match as long as neither that building nor that frame
    // draws a random number.
    engine::Random::InitState(7);
    const std::vector<std::string> first = Pick(list, 300);
    std::map<std::string, int> counts;
    for (const std::string& p : first) ++counts[p];
    EXPECT_EQ(counts.size(), 3u);
    // Even picking gives each of the three elements about 100 of the 300 reads, so more than 60
    // leaves wide room for chance while still catching an element that is rarely picked.
    for (const auto& [value, count] : counts) EXPECT_GT(count, 60) << value;
    engine::Random::InitState(7);
    EXPECT_EQ(Pick(list, 300), first);
}

TEST_F(ListRandomTest, AnEmptyListHasNothingToPickAndTheFlowStops) {
    engine::LogCapture log;
    EXPECT_TRUE(Pick(Value(ValueList{}), 1).empty());
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_NE(log.entries()[0].text.find("input \"list\" is empty"), std::string::npos)
        << log.entries()[0].text;
}

}  // namespace
}  // namespace Korvel::hud_test
