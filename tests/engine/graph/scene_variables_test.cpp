// Scene variables: declared by a scene (its file, or its builder in code), read and
// written by graphs, and back to the declared values whenever the scene loads again.

#include "engine/core/log.h"
#include "graph_fixture.h"

namespace engine::graph_test {
namespace {

// A scene's builder fills the static SceneVariables table while the scene loads: SetBuildScene
// stores the builder under an index and LoadSceneNow runs it. The tests then change the table
// directly or through graph nodes, and read it back after another load or event. A builder has to
// be set before the load that is to run it. Setting one for an index already in use replaces it,
// as the tests with their own scene 0 do.
class SceneVariablesTest : public GraphTest {
  protected:
    // Scene 0 declares GameType true in code; scene 1 declares nothing.
    void SetUp() override {
        // The base set-up resets the engine, so the scenes are registered after it.
        GraphTest::SetUp();
        // The Set sits inside the builder, so it runs at each load of scene 0 and not here. The
        // same call made outside a builder is a change that the next load undoes.
        World::Get().SetBuildScene(0, "Main",
                                   [](Scene&) { SceneVariables::Set("GameType", Value(true)); });
        World::Get().SetBuildScene(1, "Empty", [](Scene&) {});
    }
};

TEST_F(SceneVariablesTest, ALoadRestoresWhatTheSceneDeclaresAndNothingElse) {
    World::Get().LoadSceneNow(0);
    EXPECT_EQ(SceneVariables::Get("GameType"), Value(true));

    // One declared variable is changed and one undeclared is added, so the reload has to restore
    // the first and drop the second.
    SceneVariables::Set("GameType", Value(false));
    SceneVariables::Set("lives", Value(3));
    World::Get().LoadSceneNow(0);
    EXPECT_EQ(SceneVariables::Get("GameType"), Value(true));
    EXPECT_FALSE(SceneVariables::IsDefined("lives"));

    World::Get().LoadSceneNow(1);
    EXPECT_TRUE(SceneVariables::Names().empty());
    // Reading a missing variable from code gives none. The same read through a graph node is a
    // fault.
    EXPECT_TRUE(SceneVariables::Get("GameType").IsNone());
}

TEST_F(SceneVariablesTest, ASceneFileDeclaresThemUnderVariables) {
    Write("scenes/main", R"({"scene": "Main", "objects": [{"name": "UIMapNew"}],
        "variables": {"GameType": true, "lives": 3, "speed": 1.5, "title": "Go", "spawn": [1, 0, 2]}})");
    World::Get().SetBuildScene(0, "Main", [](Scene&) { LoadSceneContent("scenes/main"); });
    World::Get().LoadSceneNow(0);
    // Without this change, the second load would have nothing to put back and the check of
    // GameType would prove little.
    SceneVariables::Set("GameType", Value(false));
    World::Get().LoadScene(0);  // outside a frame: at once

    // The names come back sorted, not in file order: "spawn" is last in the file but stands before
    // "speed" here.
    EXPECT_EQ(SceneVariables::Names(),
              (std::vector<std::string>{"GameType", "lives", "spawn", "speed", "title"}));
    EXPECT_EQ(SceneVariables::Get("GameType"), Value(true));
    EXPECT_EQ(SceneVariables::Get("lives"), Value(3));
    EXPECT_EQ(SceneVariables::Get("speed"), Value(1.5f));
    EXPECT_EQ(SceneVariables::Get("title"), Value("Go"));
    // As with graph constants, an array of three numbers is read as a Vector3.
    EXPECT_EQ(SceneVariables::Get("spawn"), Value(Vector3(1, 0, 2)));
}

TEST_F(SceneVariablesTest, ABadVariableIsRefusedNamingIt) {
    Write("scenes/bad", R"({"scene": "Bad", "variables": {"GameType": {"on": true}}})");
    try {
        LoadSceneContent("scenes/bad");
        // Reached when nothing was thrown, so that a load that succeeds fails the test.
        ADD_FAILURE() << "loaded";
    } catch (const ContentError& e) {
        // The error gives the file from the "assets" folder down, not by its full path in the
        // temporary folder.
        EXPECT_EQ(e.file(), "assets/scenes/bad.json");
        EXPECT_EQ(e.field(), "variables.GameType");
    }
}

TEST_F(SceneVariablesTest, GraphsReadAndWriteTheActiveScenesVariables) {
    Graph& g = MakeGraph(R"({"type": "Graph", "nodes": [
        {"id": "on", "node": "CustomEvent", "settings": {"name": "End"}},
        {"id": "get", "node": "GetSceneVariable", "settings": {"name": "GameType"}},
        {"id": "before", "node": "Probe", "settings": {"label": "before"}},
        {"id": "set", "node": "SetSceneVariable", "settings": {"name": "GameType"}, "inputs": {"value": false}},
        {"id": "after", "node": "Probe", "settings": {"label": "after"}}],
      "flows": [["on.trigger", "before.enter"], ["before.exit", "set.enter"], ["set.exit", "after.enter"]],
      "values": [["get.value", "before.value"], ["get.value", "after.value"]]})");
    // The graph is captured by reference and the machine keeps a pointer to it. Both hold because
    // the fixture owns the graph until the test ends.
    World::Get().SetBuildScene(0, "Main", [&g](Scene&) {
        SceneVariables::Set("GameType", Value(true));
        World::Get().CreateObject("UIMapNew").AddComponent<GraphMachine>().graph = &g;
    });
    World::Get().LoadSceneNow(0);
    Frame();

    TriggerCustomEvent(*World::Get().Find("UIMapNew"), "End");

    // One "get" node feeds both probes within a single flow, so the two different values show that
    // the variable is read anew each time and that the write takes effect at once.
    EXPECT_EQ(trace, (Trace{"before=True", "after=False"}));
    EXPECT_EQ(SceneVariables::Get("GameType"), Value(false));
}

TEST_F(SceneVariablesTest, ReadingAVariableTheSceneLacksIsAFault) {
    Graph& g = MakeGraph(R"({"type": "Graph", "nodes": [
        {"id": "start", "node": "OnStart"},
        {"id": "get", "node": "GetSceneVariable", "settings": {"name": "Missing"}},
        {"id": "p", "node": "Probe"}],
      "flows": [["start.trigger", "p.enter"]], "values": [["get.value", "p.value"]]})");
    World::Get().LoadSceneNow(1);
    Machine(g);
    LogCapture log;
    Frame();
    // The probe reads its input before it writes to the trace, so a fault in that read leaves no
    // entry.
    EXPECT_TRUE(trace.empty());
    // The fault is reported on "get", the node that was computing the value, and not on the probe
    // that asked for it.
    EXPECT_TRUE(
        log.Contains("Fault in graph \"test.json\" on \"UI\", node \"get\" (GetSceneVariable): the "
                     "active scene has no variable "
                     "\"Missing\""));
}

}  // namespace
}  // namespace engine::graph_test
