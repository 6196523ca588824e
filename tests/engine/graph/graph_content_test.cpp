// Graph files: a graph loaded from its file and run by a scene's machine, and the files
// refused at load with the file, the node and the field named.

#include "graph_fixture.h"

namespace engine::graph_test {
namespace {

class GraphContent : public GraphTest {};

// Follows the whole path from files to a running flow: the scene file names the graph, the machine
// component loads it, and an event sent by name reaches the probe.
TEST_F(GraphContent, AGraphFileRunsOnTheMachineASceneFileGivesIt) {
    // The file holds one flow: the event node's trigger enters the probe, whose value input is the
    // constant 2.5 and not a link.
    Write("graphs/start", R"({"type": "Graph",
      "nodes": [
        {"id": "on", "node": "CustomEvent", "settings": {"name": "StartGame"}},
        {"id": "p", "node": "Probe", "settings": {"label": "started"}, "inputs": {"value": 2.5}}],
      "flows": [["on.trigger", "p.enter"]]})");
    Write("scenes/main", R"({"scene": "Main", "objects": [
        {"name": "UIMapNew", "components": [{"type": "GraphMachine", "graph": "graphs/start"}]}]})");
    // Scene 0 is registered with a callback that reads the scene file, so the file's objects are
    // created when the scene loads.
    World::Get().SetBuildScene(0, "Main", [](Scene&) { LoadSceneContent("scenes/main"); });
    World::Get().LoadSceneNow(0);
    // A graph hears events only once it has started, and that happens in a frame. Without this
    // line the event below would be lost.
    Frame();

    TriggerCustomEvent(*World::Get().Find("UIMapNew"), "StartGame");

    // The probe writes its label, an equals sign and its input value, so this one entry shows that
    // both the setting and the constant came through.
    EXPECT_EQ(trace, Trace{"started=2.5"});
    EXPECT_EQ(Assets::Load<Graph>("graphs/start").nodeCount(), 2u);
}

// One row of the table below: a graph with a single mistake, and the place and wording that the
// error must report.
struct Refused {
    const char* name;
    const char* graph;
    // A node with a usable id is named by it, as in nodes[x]. One whose id is missing or malformed
    // is named by its index, as in nodes[0]. Links go by index too, as in flows[0].
    const char* field;     // as the error names it
    const char* expected;  // a part of what it says was expected
};

TEST_F(GraphContent, ABadGraphIsRefusedAtLoadNamingTheFileTheNodeAndTheField) {
    // Apart from its one mistake each graph is meant to be valid, so that the error can come from
    // nothing else. For example, 99 arguments is a number of the right type but outside 0 to 16,
    // and 1.5 is a number where Add wants an int.
    const Refused cases[] = {
        {"an unknown node type", R"({"nodes": [{"id": "x", "node": "Nope"}]})", "nodes[x].node",
         "a registered node type"},
        {"a node without a type", R"({"nodes": [{"id": "x"}]})", "nodes[x].node",
         "the node's type"},
        {"a node without an id", R"({"nodes": [{"node": "Probe"}]})", "nodes[0].id",
         "non-empty string"},
        {"an id with a dot", R"({"nodes": [{"id": "a.b", "node": "Probe"}]})", "nodes[0].id",
         "without dots"},
        {"an id given twice",
         R"({"nodes": [{"id": "x", "node": "Probe"}, {"id": "x", "node": "Probe"}]})",
         "nodes[x].id", "given twice"},
        {"an unknown node key", R"({"nodes": [{"id": "x", "node": "Probe", "label": "p"}]})",
         "nodes[x].label", "only id, node, settings and inputs"},
        {"an unknown setting",
         R"({"nodes": [{"id": "x", "node": "Probe", "settings": {"lable": "p"}}]})",
         "nodes[x].settings.lable", ""},
        {"a setting of the wrong type",
         R"({"nodes": [{"id": "x", "node": "Probe", "settings": {"label": 3}}]})",
         "nodes[x].settings.label", ""},
        {"a setting the node refuses",
         R"({"nodes": [{"id": "x", "node": "CustomEvent", "settings": {"name": "Go", "argumentCount": 99}}]})",
         "nodes[x].settings.argumentCount", "from 0 to 16"},
        {"a constant for an unknown input",
         R"({"nodes": [{"id": "x", "node": "Add", "inputs": {"c": 1}}]})", "nodes[x].inputs.c",
         "a value input of Add (a, b)"},
        {"a constant of the wrong type",
         R"({"nodes": [{"id": "x", "node": "Add", "inputs": {"a": 1.5}}]})", "nodes[x].inputs.a",
         "an int constant"},
        {"a flow from an unknown node",
         R"({"nodes": [{"id": "x", "node": "Probe"}], "flows": [["y.exit", "x.enter"]]})",
         "flows[0]", "not \"y\""},
        {"a flow from an unknown port",
         R"({"nodes": [{"id": "x", "node": "Probe"}, {"id": "s", "node": "OnStart"}], "flows": [["s.trigga", "x.enter"]]})",
         "flows[0]", "a control output of node \"s\" (OnStart: trigger), not \"trigga\""},
        {"a flow into a value port",
         R"({"nodes": [{"id": "x", "node": "Probe"}, {"id": "s", "node": "OnStart"}], "flows": [["s.trigger", "x.value"]]})",
         "flows[0]", "a control input of node \"x\" (Probe: enter), not \"value\" (a value input)"},
        {"a value link between types that do not fit",
         R"({"nodes": [{"id": "a", "node": "Add"}, {"id": "if", "node": "Branch"}], "values": [["a.sum", "if.condition"]]})",
         "values[0]", "input \"condition\" of node \"if\" (bool)"},
        {"an input with a constant and a link",
         R"({"nodes": [{"id": "a", "node": "Add"}, {"id": "b", "node": "Add", "inputs": {"a": 1}}], "values": [["a.sum", "b.a"]]})",
         "values[0]", "one source for input \"a\" of node \"b\""},
        {"a link that is not a pair", R"({"nodes": [], "flows": [["a.b"]]})", "flows[0]", "a pair"},
        {"an unknown graph key", R"({"nodes": [], "x": 1})", "x", "only the keys"},
    };
    for (const Refused& c : cases) {
        // Adds the case name to any failure message, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        try {
            // The JSON is parsed from the string in the table. The path is passed along just so
            // that the error can repeat it, and this test writes no such file.
            Graph::FromJson(json::parse(c.graph), "assets/graphs/bad.json");
            // Reached only when FromJson returns normally, which means that a bad graph was
            // accepted.
            ADD_FAILURE() << "loaded";
        } catch (const ContentError& e) {
            EXPECT_EQ(e.file(), "assets/graphs/bad.json");
            // The field must match exactly, whereas the expected text is searched for a part, so
            // the rest of the message can be reworded freely.
            EXPECT_EQ(e.field(), c.field);
            EXPECT_NE(e.expected().find(c.expected), std::string::npos) << e.what();
        }
    }
}

// The table above hands the file name to FromJson itself. Here the name has to come from the asset
// loader, which works it out from the key.
TEST_F(GraphContent, AGraphFileThatIsRefusedNamesItsFile) {
    Write("graphs/broken", R"({"type": "Graph", "nodes": [{"id": "raise", "node": "Missing"}]})");
    try {
        // No type is given in the call, so the loader has to go by the "type" entry in the file to
        // treat it as a graph.
        Assets::Load("graphs/broken");
        ADD_FAILURE() << "loaded";
    } catch (const ContentError& e) {
        // The key graphs/broken is reported as the full path, with the assets folder in front and
        // the extension added, so the author can find the file.
        EXPECT_EQ(e.file(), "assets/graphs/broken.json");
        EXPECT_EQ(e.field(), "nodes[raise].node");
    }
}

}  // namespace
}  // namespace engine::graph_test
