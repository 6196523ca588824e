// What starts flows: a graph's start, global hooks and custom events, and which graphs
// hear them (running ones only: started, component enabled, object active).

#include "graph_fixture.h"

namespace engine::graph_test {
namespace {

class GraphEvents : public GraphTest {
  protected:
    // Writes `label=value` on hook "Ping", and `label.second=value` from a second hook node.
    Graph& HookGraph(const std::string& label) {
        // The label is spliced into the JSON text, so it must not contain quotes or backslashes.
        // Label "A" gives the probes "A" and "A.second". The Pong node leads to the first probe as
        // well, so a hook delivered under the wrong name would add an extra entry to the trace.
        return MakeGraph(R"({"type": "Graph", "nodes": [
            {"id": "hook", "node": "OnHook", "settings": {"hook": "Ping"}},
            {"id": "p", "node": "Probe", "settings": {"label": ")" +
                         label + R"("}},
            {"id": "other", "node": "OnHook", "settings": {"hook": "Pong"}},
            {"id": "again", "node": "OnHook", "settings": {"hook": "Ping"}},
            {"id": "q", "node": "Probe", "settings": {"label": ")" +
                         label + R"(.second"}}],
          "flows": [["hook.trigger", "p.enter"], ["other.trigger", "p.enter"], ["again.trigger", "q.enter"]],
          "values": [["hook.value", "p.value"], ["again.value", "q.value"]]})");
    }
};

TEST_F(GraphEvents, OnStartFiresAtTheFirstFrameOnlyEvenAcrossDisableAndEnable) {
    Graph& g = MakeGraph(R"({"type": "Graph", "nodes": [
        {"id": "start", "node": "OnStart"}, {"id": "p", "node": "Probe", "settings": {"label": "start"}}],
      "flows": [["start.trigger", "p.enter"]]})");
    GraphMachine& m = Machine(g);
    // The machine creates its instance at the first frame, not when the component is added.
    EXPECT_EQ(m.instance(), nullptr);
    Frame();
    // A whole frame passes while the machine is disabled and another after it is enabled, so a
    // start that fired on every enable would write a second entry.
    m.enabled(false);
    Frame();
    m.enabled(true);
    Frame();
    EXPECT_EQ(trace, Trace{"start"});
}

TEST_F(GraphEvents, AHookReachesEveryRunningGraphInStartOrderAndItsNodesInFileOrder) {
    // B is created second but starts first: A is disabled until B has started.
    GraphMachine& a = Machine(HookGraph("A"), "A");
    GraphMachine& b = Machine(HookGraph("B"), "B");
    // Disabled before any frame has run, so the first Frame starts B alone and the second starts
    // A.
    a.enabled(false);
    Frame();
    a.enabled(true);
    Frame();
    // A pause does not change a graph's place.
    b.enabled(false);
    // Disabling and enabling without a frame in between must not move B behind A, as removing it
    // from a list and appending it again would do.
    b.enabled(true);

    RaiseHook("Ping", Value(7));

    // B comes first because it started first. Within each graph the node "hook" precedes "again"
    // in the file, so the plain label comes before the ".second" one.
    EXPECT_EQ(trace, (Trace{"B=7", "B.second=7", "A=7", "A.second=7"}));
}

struct Hearing {
    const char* name;
    // Brings a running machine into the state under test. It may run further frames, as the
    // destroyed case does.
    std::function<void(GraphMachine&)> make;  // after the machine's first frame
    bool hears;
};

TEST_F(GraphEvents, OnlyRunningGraphsHearHooksAndCustomEvents) {
    const Hearing cases[] = {
        {"running", [](GraphMachine&) {}, true},
        {"component disabled", [](GraphMachine& m) { m.enabled(false); }, false},
        {"object inactive", [](GraphMachine& m) { m.gameObject().SetActive(false); }, false},
        {"parent inactive",
         [](GraphMachine& m) { m.transform().parent()->gameObject().SetActive(false); }, false},
        {"enabled again",
         [](GraphMachine& m) {
             m.enabled(false);
             m.enabled(true);
         },
         true},
        {"destroyed",
         [](GraphMachine& m) {
             // The frame after Destroy lets the removal take effect before the hook is raised.
             World::Get().Destroy(m.gameObject());
             Frame();
         },
         false},
    };
    for (const Hearing& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh world. Machines left over from an earlier case would hear the
        // hook too and add to the trace.
        ResetEngine();
        trace.clear();
        Graph& g = MakeGraph(R"({"type": "Graph", "nodes": [
            {"id": "hook", "node": "OnHook", "settings": {"hook": "Ping"}},
            {"id": "on", "node": "CustomEvent", "settings": {"name": "Show"}},
            {"id": "h", "node": "Probe", "settings": {"label": "hook"}},
            {"id": "e", "node": "Probe", "settings": {"label": "event"}}],
          "flows": [["hook.trigger", "h.enter"], ["on.trigger", "e.enter"]]})");
        // The machine gets a parent object just so that one case can deactivate the parent while
        // the machine's own object stays active.
        GameObject& root = World::Get().CreateObject("Canvas");
        GraphMachine& m = Machine(g, "Page", &root.transform());
        Frame();
        c.make(m);

        RaiseHook("Ping", Value());
        if (c.hears) TriggerCustomEvent(m.gameObject(), "Show");

        // No value is linked to either probe, so each writes its label alone, without an equals
        // sign.
        EXPECT_EQ(trace, c.hears ? (Trace{"hook", "event"}) : Trace{});
    }
}

// No frame runs between adding the machine and the calls, so the graph has no instance yet. The
// event is dropped and not kept for later.
TEST_F(GraphEvents, AGraphNotYetStartedHearsNothing) {
    GraphMachine& m = Machine(MakeGraph(ProbeOn("Show", "shown")));
    TriggerCustomEvent(m.gameObject(), "Show");
    RaiseHook("Ping", Value());
    EXPECT_TRUE(trace.empty());
}

TEST_F(GraphEvents, ACustomEventReachesTheGraphsOnItsTargetOnlyWithItsArguments) {
    // The two probes are chained through p.exit, so one event writes both arguments in a fixed
    // order: arg0 first, then arg1.
    const char* withArgs = R"({"type": "Graph", "nodes": [
        {"id": "on", "node": "CustomEvent", "settings": {"name": "Show", "argumentCount": 2}},
        {"id": "p", "node": "Probe", "settings": {"label": "first"}},
        {"id": "q", "node": "Probe", "settings": {"label": "second"}}],
      "flows": [["on.trigger", "p.enter"], ["p.exit", "q.enter"]],
      "values": [["on.arg0", "p.value"], ["on.arg1", "q.value"]]})";
    GraphMachine& target = Machine(MakeGraph(withArgs), "Score");
    // A second machine on the same object has to hear the event too, after the first one has
    // finished its flow.
    target.gameObject().AddComponent<GraphMachine>().graph = &MakeGraph(ProbeOn("Show", "also"));
    // A child object and an unrelated one listen for the same name. An event that spread down the
    // hierarchy or through the whole scene would add "child" or "elsewhere".
    Machine(MakeGraph(ProbeOn("Show", "child")), "Row", &target.transform());
    Machine(MakeGraph(ProbeOn("Show", "elsewhere")), "Timer");
    Frame();

    TriggerCustomEvent(target.gameObject(), "Show", {Value(true), Value("now")});
    // No graph on the target has a node for this name, so the call leaves no trace.
    TriggerCustomEvent(target.gameObject(), "Hide", {Value(false)});
    // Passes one argument where the node declares two. The missing arg1 arrives as an empty value,
    // so the second probe writes "second" with nothing after it.
    TriggerCustomEvent(target.gameObject(), "Show", {Value(false)});

    EXPECT_EQ(trace, (Trace{"first=True", "second=now", "also", "first=False", "second", "also"}));
}

TEST_F(GraphEvents, AHookRaisedInsideAFlowRunsToItsEndBeforeTheFlowGoesOn) {
    Graph& g = MakeGraph(R"({"type": "Graph", "nodes": [
        {"id": "on", "node": "CustomEvent", "settings": {"name": "Go"}},
        {"id": "call", "node": "Call"},
        {"id": "after", "node": "Probe", "settings": {"label": "after"}}],
      "flows": [["on.trigger", "call.enter"], ["call.exit", "after.enter"]]})");
    GraphMachine& m = Machine(g);
    Machine(HookGraph("hook"));
    Frame();
    // The Call node runs this function in the middle of the flow, between the event and the
    // "after" probe.
    onCall = [] { RaiseHook("Ping", Value(1)); };

    TriggerCustomEvent(m.gameObject(), "Go");

    // A hook that was queued for later would put "after" first. The nested flows have to finish
    // before Call passes control on.
    EXPECT_EQ(trace, (Trace{"hook=1", "hook.second=1", "after"}));
}

// Covers a listener added while a hook is being delivered: it must not receive that same hook, but
// it must receive the next one.
TEST_F(GraphEvents, AGraphStartedDuringAHookMissesIt) {
    Graph& hooked = HookGraph("late");
    // The instance is built directly, without a machine or an object, so Start alone has to
    // register its hooks.
    std::unique_ptr<GraphInstance> late;
    Graph& g = MakeGraph(R"({"type": "Graph", "nodes": [
        {"id": "hook", "node": "OnHook", "settings": {"hook": "Ping"}}, {"id": "call", "node": "Call"}],
      "flows": [["hook.trigger", "call.enter"]]})");
    Machine(g);
    Frame();
    onCall = [&] {
        // The second Ping runs this function again. The check keeps the running instance instead
        // of replacing it with a new one.
        if (!late) (late = std::make_unique<GraphInstance>(hooked))->Start();
    };

    RaiseHook("Ping", Value(1));
    // The late graph was already running when the first Ping ended, so an empty trace shows that
    // delivery kept to the graphs present when it began.
    EXPECT_TRUE(trace.empty());
    RaiseHook("Ping", Value(2));
    EXPECT_EQ(trace, (Trace{"late=2", "late.second=2"}));
}

}  // namespace
}  // namespace engine::graph_test
