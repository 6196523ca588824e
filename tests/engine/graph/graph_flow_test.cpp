// Flows through a graph: the order nodes are entered in, where value inputs read from,
// branches, and what a fault in one flow leaves of the others.

#include "engine/core/log.h"
#include "graph_fixture.h"

namespace engine::graph_test {
namespace {

// Each test builds a graph from JSON with MakeGraph, puts it on a machine and then runs a frame or
// triggers a custom event. The nodes that were entered show up in the shared trace, which the test
// compares with the expected order. SetUp clears the trace and the read counter once per test, so
// a test that loops over cases has to clear what it uses between rounds. Where a fault is
// expected, a LogCapture is opened before the frame or event that raises it. The fixture owns the
// graphs, so they outlive machines that are destroyed during a test.
class GraphFlow : public GraphTest {};

TEST_F(GraphFlow, AFlowRunsDepthFirstThroughEachOutputsTargetsInFileOrder) {
    Graph& g = MakeGraph(R"({"type": "Graph", "nodes": [
        {"id": "start", "node": "OnStart"},
        {"id": "a", "node": "Probe", "settings": {"label": "a"}},
        {"id": "b", "node": "Probe", "settings": {"label": "b"}},
        {"id": "c", "node": "Probe", "settings": {"label": "c"}},
        {"id": "d", "node": "Probe", "settings": {"label": "d"}}],
      "flows": [["start.trigger", "a.enter"], ["start.trigger", "b.enter"],
                ["a.exit", "c.enter"], ["b.exit", "d.enter"]]})");
    Machine(g);
    EXPECT_TRUE(trace.empty()) << "a graph starts with its component's first frame";

    Frame();

    // The trigger has two targets, a and b, and a's whole chain ends before b is entered. Going
    // level by level would give a, b, c, d instead.
    EXPECT_EQ(trace, (Trace{"a", "c", "b", "d"}));
}

// The two JSON fragments are pasted into the graph text as they stand, so `addInputs` must be a
// complete object and `values` a complete array.
struct ValueCase {
    const char* name;
    const char* addInputs;  // the "inputs" of node "add"
    const char* values;     // the "values" connections
    const char* expected;   // what the probe writes
};

TEST_F(GraphFlow, AValueInputReadsItsConnectionElseItsConstantElseItsDefault) {
    // Worked through: the defaults give 1 + 2 = 3; the constant replaces a's default, 10 + 2 = 12;
    // the connection feeds other.sum = 3 into a, 3 + 2 = 5. In the last case nothing reaches the
    // probe, whose own default is none, so it writes its bare label.
    const ValueCase cases[] = {
        {"defaults", "{}", R"([["add.sum", "p.value"]])", "p=3"},
        {"a constant", R"({"a": 10})", R"([["add.sum", "p.value"]])", "p=12"},
        {"a connection", "{}", R"([["add.sum", "p.value"], ["other.sum", "add.a"]])", "p=5"},
        {"the reader's own default (none)", "{}", "[]", "p"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one SetUp, so the engine is reset here to keep the last case's machine
        // out of this one. Without clearing the trace, "p=3" would still stand before "p=12". The
        // node types are not registered again, so this relies on registrations outlasting the
        // reset.
        ResetEngine();
        trace.clear();
        // The first piece must be a std::string, because + cannot join a raw literal and a `const
        // char*`.
        Graph& g = MakeGraph(std::string(R"({"type": "Graph", "nodes": [
            {"id": "start", "node": "OnStart"},
            {"id": "other", "node": "Add"},
            {"id": "add", "node": "Add", "inputs": )") +
                             c.addInputs + R"(},
            {"id": "p", "node": "Probe", "settings": {"label": "p"}}],
          "flows": [["start.trigger", "p.enter"]],
          "values": )" + c.values +
                             "}");
        Machine(g);
        Frame();
        EXPECT_EQ(trace, Trace{c.expected});
    }
}

TEST_F(GraphFlow, AConstantIsReadAsThePortsType) {
    Graph& g = MakeGraph(R"({"type": "Graph", "nodes": [
        {"id": "start", "node": "OnStart"},
        {"id": "p", "node": "Probe", "settings": {"label": "p"}, "inputs": {"value": [1, 2, 3]}}],
      "flows": [["start.trigger", "p.enter"]]})");
    Machine(g);
    Frame();
    // The probe's port takes any type, so the array itself decides: three numbers become a vector,
    // written in round brackets, where a list would have square ones.
    EXPECT_EQ(trace, Trace{"p=(1, 2, 3)"});
}

TEST_F(GraphFlow, AComputedOutputIsWorkedOutAtEveryRead) {
    Graph& g = MakeGraph(R"({"type": "Graph", "nodes": [
        {"id": "start", "node": "OnStart"},
        {"id": "add", "node": "Add"},
        {"id": "p", "node": "Probe", "settings": {"label": "p"}},
        {"id": "q", "node": "Probe", "settings": {"label": "q"}}],
      "flows": [["start.trigger", "p.enter"], ["p.exit", "q.enter"]],
      "values": [["add.sum", "p.value"], ["add.sum", "q.value"]]})");
    Machine(g);
    Frame();
    EXPECT_EQ(trace, (Trace{"p=3", "q=3"}));
    // The trace would look the same if the first sum were kept and reused. The counter tells the
    // two apart: two probes read the output, so Add's function runs twice.
    EXPECT_EQ(addReads, 2);
}

TEST_F(GraphFlow, ABranchGoesOnAtTheOutputOfItsCondition) {
    for (const bool condition : {true, false}) {
        SCOPED_TRACE(condition);
        ResetEngine();
        trace.clear();
        // Both outputs are wired to a probe, so taking the wrong one, or both, would show in the
        // trace.
        Graph& g = MakeGraph(std::string(R"({"type": "Graph", "nodes": [
            {"id": "start", "node": "OnStart"},
            {"id": "if", "node": "Branch", "inputs": {"condition": )") +
                             (condition ? "true" : "false") + R"(}},
            {"id": "yes", "node": "Probe", "settings": {"label": "yes"}},
            {"id": "no", "node": "Probe", "settings": {"label": "no"}}],
          "flows": [["start.trigger", "if.enter"], ["if.true", "yes.enter"], ["if.false", "no.enter"]]})");
        Machine(g);
        Frame();
        EXPECT_EQ(trace, Trace{condition ? "yes" : "no"});
    }
}

TEST_F(GraphFlow, AFaultStopsItsFlowWithTheGraphObjectAndNodeInTheLogAndTheOthersGoOn) {
    // The branch's condition has nothing to read; the second start node still runs.
    Graph& g = MakeGraph(R"({"type": "Graph", "nodes": [
        {"id": "first", "node": "OnStart"},
        {"id": "second", "node": "OnStart"},
        {"id": "if", "node": "Branch"},
        {"id": "after", "node": "Probe", "settings": {"label": "after"}},
        {"id": "other", "node": "Probe", "settings": {"label": "other"}}],
      "flows": [["first.trigger", "if.enter"], ["if.true", "after.enter"], ["if.false", "after.enter"],
                ["second.trigger", "other.enter"]]})");
    // The parent is there for the log text, which gives the object by its path, "Canvas/Start".
    Machine(g, "Start", &World::Get().CreateObject("Canvas").transform());
    LogCapture log;

    Frame();

    // Both outputs of the branch lead to "after", so its absence shows that the fault was not
    // taken as either true or false.
    EXPECT_EQ(trace, Trace{"other"});
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
    EXPECT_EQ(log.entries()[0].text,
              "Fault in graph \"test.json\" on \"Canvas/Start\", node \"if\" (Branch): input "
              "\"condition\" has no "
              "connection, constant or default");
}

TEST_F(GraphFlow, AValueOfTheWrongTypeIsAFaultNamingThePort) {
    // An event argument can be anything, so only the read can tell.
    Graph& g = MakeGraph(R"({"type": "Graph", "nodes": [
        {"id": "on", "node": "CustomEvent", "settings": {"name": "Go", "argumentCount": 1}},
        {"id": "if", "node": "Branch"}],
      "flows": [["on.trigger", "if.enter"]],
      "values": [["on.arg0", "if.condition"]]})");
    GraphMachine& m = Machine(g);
    // The machine starts in its first frame, so the event is sent after that.
    Frame();
    LogCapture log;
    TriggerCustomEvent(m.gameObject(), "Go", {Value(3)});
    ASSERT_EQ(log.entries().size(), 1u);
    // The text is searched for this part alone, which leaves the wording around it free. The
    // refused value itself, 3, is part of the message.
    EXPECT_NE(log.entries()[0].text.find(
                  "input \"condition\" of node \"if\": expected a bool, not an int (3)"),
              std::string::npos)
        << log.entries()[0].text;
}

TEST_F(GraphFlow, AGraphThatLoopsIntoItselfIsStoppedAndReported) {
    Graph& g = MakeGraph(R"({"type": "Graph", "nodes": [
        {"id": "start", "node": "OnStart"},
        {"id": "p", "node": "Probe"}],
      "flows": [["start.trigger", "p.enter"], ["p.exit", "p.enter"]]})");
    Machine(g);
    LogCapture log;
    Frame();
    // Each exit enters the same probe one level deeper, and the probe writes one entry each time,
    // so the trace length is the number of entries allowed before the flow is stopped.
    EXPECT_EQ(trace.size(), static_cast<size_t>(Flow::kMaxDepth));
    // One error for the whole loop, not one for each level it unwinds through.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_NE(log.entries()[0].text.find("(a loop?)"), std::string::npos) << log.entries()[0].text;
}

// The message is a constant on the input, so no value connection is needed. The capture has to be
// open before the frame, because the start node fires in it.
TEST_F(GraphFlow, TheLogNodeWritesItsMessage) {
    Graph& g = MakeGraph(R"({"type": "Graph", "nodes": [
        {"id": "start", "node": "OnStart"},
        {"id": "log", "node": "Log", "inputs": {"message": "Start page shown"}}],
      "flows": [["start.trigger", "log.enter"]]})");
    Machine(g);
    LogCapture log;
    Frame();
    EXPECT_TRUE(log.Contains("Start page shown"));
}

TEST_F(GraphFlow, AFlowThatDestroysItsOwnGraphEndsThere) {
    Graph& g = MakeGraph(R"({"type": "Graph", "nodes": [
        {"id": "on", "node": "CustomEvent", "settings": {"name": "Go"}},
        {"id": "call", "node": "Call"},
        {"id": "after", "node": "Probe", "settings": {"label": "after"}}],
      "flows": [["on.trigger", "call.enter"], ["on.trigger", "after.enter"], ["call.exit", "after.enter"]]})");
    GraphMachine& m = Machine(g);
    Frame();
    // `m` is captured by reference and its object is destroyed in the middle of the flow, so
    // nothing may use `m` once the event has been triggered.
    onCall = [&m] { World::Get().DestroyImmediate(m.gameObject()); };

    TriggerCustomEvent(m.gameObject(), "Go");

    // "after" can be reached in two ways, from call.exit and as the trigger's second target. An
    // empty trace shows that both the rest of the chain and the waiting sibling were dropped.
    EXPECT_TRUE(trace.empty());
}

TEST_F(GraphFlow, ThisGivesEachMachineTheTransformOfItsOwnObject) {
    // One graph asset on two objects: each running copy reads its own.
    Graph& g = MakeGraph(R"({"type": "Graph", "nodes": [
        {"id": "show", "node": "CustomEvent", "settings": {"name": "Show"}},
        {"id": "page", "node": "This"},
        {"id": "p", "node": "Probe"}],
      "flows": [["show.trigger", "p.enter"]], "values": [["page.self", "p.value"]]})");
    Transform& canvas = World::Get().CreateObject("Canvas").transform();
    GraphMachine& start = Machine(g, "StartPage", &canvas);
    GraphMachine& result = Machine(g, "ResultPage", &canvas);
    Frame();

    // The triggers go out in the reverse of the order the machines were made, so the trace can
    // only match if each event reached the object it was sent to. The transform is written as its
    // object's name.
    TriggerCustomEvent(result.gameObject(), "Show");
    TriggerCustomEvent(start.gameObject(), "Show");

    EXPECT_EQ(trace, (Trace{"probe=ResultPage", "probe=StartPage"}));
}

}  // namespace
}  // namespace engine::graph_test
