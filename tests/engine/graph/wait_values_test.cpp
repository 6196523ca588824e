// Lists, pauses, pause sequences and routines as graph values: typed reads, what connects
// to what, and how a graph file writes them as constants.

#include <functional>
#include <string>

#include "engine/routine/routine.h"
#include "graph_fixture.h"

namespace engine::graph_test {
namespace {

// Holds one input of each of the four types; "enter" notes what each reads as.
struct Holder : Node {
    // These stay null until Definition() fills them. The "enter" handler reaches them through
    // `this`, so it sees the ports as they are when a flow arrives.
    ValueInput* list = nullptr;
    ValueInput* pause = nullptr;
    ValueInput* sequence = nullptr;
    ValueInput* routine = nullptr;
    void Definition() override {
        ControlOutput& exit = AddControlOutput("exit");
        // Each of the four inputs has a default, so a graph may leave any of them out. An input
        // with no connection, constant or default would be a fault when read.
        list = &AddValueInput<ValueList>("list", ValueList{});
        pause = &AddValueInput<PauseInstruction>("pause", PauseInstruction::NextFrame());
        sequence = &AddValueInput<PauseSequence>("sequence", PauseSequence{});
        routine = &AddValueInput<RoutineHandle>("routine", RoutineHandle{});
        AddControlInput("enter", [this, &exit](Flow& f) {
            // The expected traces depend on this order: list, pause, sequence, routine.
            trace.push_back(f.Read(*list).ToString());
            trace.push_back(f.Read(*pause).ToString());
            // This is a typed read, wrapped in a Value again for its text, so the input also goes
            // through the conversion to a sequence.
            trace.push_back(Value(f.Read<PauseSequence>(*sequence)).ToString());
            // Describe() puts the type before the value, which is why the expected entry is "a
            // routine (#0)" and not just the number.
            trace.push_back(f.Read(*routine).Describe());
            return &exit;
        });
    }
};

class WaitValues : public GraphTest {
  protected:
    void SetUp() override {
        GraphTest::SetUp();
        // The base set-up registers Probe, Add and Call, so Holder has to be added before a graph
        // that names it is read.
        NodeRegistry::Register<Holder>("Holder");
    }
};

TEST(GraphWaitValues, TypedReadsTakeWhatFitsAndRefuseTheRest) {
    const PauseInstruction half = PauseInstruction::ForSeconds(0.5f);
    EXPECT_EQ(Value(half).As<PauseInstruction>(), half);
    EXPECT_EQ(Value(half).As<PauseSequence>(), PauseSequence{{half}}) << "one pause is a sequence";
    const PauseSequence two{{half, PauseInstruction::FixedStep()}};
    EXPECT_EQ(Value(two).As<PauseSequence>(), two);
    EXPECT_EQ(Value(RoutineHandle{7}).As<RoutineHandle>(), RoutineHandle{7});
    EXPECT_EQ(Value().As<RoutineHandle>(), RoutineHandle{}) << "none is a routine that has ended";
    // The elements have mixed types and one is itself a list, so the text has to nest. Strings are
    // written without quotes.
    const ValueList list{{Value(1), Value("a"), Value(ValueList{{Value(true)}})}};
    EXPECT_EQ(Value(list).As<ValueList>(), list);
    EXPECT_EQ(Value(list).ToString(), "[1, a, [True]]");
    EXPECT_EQ(Value(two).ToString(), "[0.5 s, FixedStep]");
    EXPECT_EQ(Value(list).type(), ValueType::List);
    EXPECT_EQ(Value(RoutineHandle{7}).type(), ValueType::Routine);

    struct Refusal {
        Value value;
        std::function<void(const Value&)> read;
        const char* message;
    };
    // A float is refused as a pause here, although a graph file may write a pause as a number of
    // seconds: that conversion belongs to loading a constant, not to As<T>(). None is refused as a
    // list, while it does read as an ended routine.
    const Refusal refusals[] = {
        {Value(0.5f), [](const Value& v) { v.As<PauseInstruction>(); },
         "expected a pause, not a float (0.5)"},
        {Value(two), [](const Value& v) { v.As<PauseInstruction>(); },
         "expected a pause, not a pause sequence ([0.5 s, FixedStep])"},
        {Value(), [](const Value& v) { v.As<ValueList>(); }, "expected a list, not none"},
        {Value(3), [](const Value& v) { v.As<RoutineHandle>(); },
         "expected a routine, not an int (3)"},
    };
    for (const Refusal& r : refusals) {
        try {
            r.read(r.value);
            ADD_FAILURE() << "read " << r.value;
        } catch (const GraphError& e) {
            EXPECT_STREQ(e.what(), r.message);
        }
    }
}

TEST(GraphWaitValues, APauseFeedsASequenceButNotTheOtherWayRound) {
    // This agrees with the typed reads, where one pause reads as a sequence of one and a sequence
    // does not read as a pause.
    EXPECT_TRUE(Connectable(ValueType::Pause, ValueType::PauseSequence));
    EXPECT_FALSE(Connectable(ValueType::PauseSequence, ValueType::Pause));
    // With Any on either side the connection is allowed, and whether the value fits is found out
    // when it is read.
    EXPECT_TRUE(Connectable(ValueType::Any, ValueType::List));
    EXPECT_TRUE(Connectable(ValueType::Routine, ValueType::Any));
    EXPECT_FALSE(Connectable(ValueType::List, ValueType::Routine));
}

TEST_F(WaitValues, AGraphFileWritesPausesSequencesAndListsAsConstants) {
    Graph& graph = MakeGraph(R"({"type": "Graph", "nodes": [
        {"id": "on", "node": "CustomEvent", "settings": {"name": "Go"}},
        {"id": "h", "node": "Holder", "inputs": {"list": [1, "a", null, [1, 2, 3]],
                                                 "pause": 0.25,
                                                 "sequence": [0.5, "NextFrame", "FixedStep"]}}],
      "flows": [["on.trigger", "h.enter"]]})");
    GraphMachine& machine = Machine(graph);
    Frame();
    TriggerCustomEvent(machine.gameObject(), "Go");
    // The inner [1, 2, 3] becomes a vector, hence the round brackets inside the list. A number for
    // a pause means seconds, and the other pauses go by name. The file gives no routine, so the
    // input's default shows as #0.
    EXPECT_EQ(trace, (Trace{"[1, a, null, (1, 2, 3)]", "0.25 s", "[0.5 s, NextFrame, FixedStep]",
                            "a routine (#0)"}));
}

TEST_F(WaitValues, ConstantsThatAreNoPauseOrListAreRefusedAtLoad) {
    struct Case {
        const char* inputs;
        const char* field;
        const char* expected;
    };
    // A negative time and an unknown name are no pauses. A sequence must be an array, even for a
    // single pause, although a connected pause would do, and one bad element refuses the whole of
    // it.
    const Case cases[] = {
        {R"({"pause": -1})", "nodes[h].inputs.pause", "a pause constant, not -1"},
        {R"({"pause": "Soon"})", "nodes[h].inputs.pause", "a pause constant, not \"Soon\""},
        {R"({"sequence": 0.5})", "nodes[h].inputs.sequence", "a pause sequence constant"},
        {R"({"sequence": [0.5, "Later"]})", "nodes[h].inputs.sequence",
         "a pause sequence constant"},
        {R"({"list": {"a": 1}})", "nodes[h].inputs.list", "a list constant"},
        {R"({"routine": 3})", "nodes[h].inputs.routine", "a routine constant, not 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputs);
        try {
            // Graph::FromJson is called directly because no graph should come out of it to be
            // kept. The node's id appears in the error's field, as in "nodes[h]".
            Graph::FromJson(json::parse(std::string(R"({"nodes": [{"id": "h", "node": "Holder",
                "inputs": )") + c.inputs +
                                        "}]}"),
                            "assets/graphs/bad.json");
            ADD_FAILURE() << "loaded";
        } catch (const ContentError& e) {
            EXPECT_EQ(e.field(), c.field);
            // The field has to match exactly, but the expected text is searched for, so a case may
            // give just the start of it.
            EXPECT_NE(e.expected().find(c.expected), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace engine::graph_test
