// The HUD widgets and the UI graph nodes as content authors place them: every widget from
// a scene file with each of its fields, the five nodes from a graph file, and the files
// refused with the file, the object and the field named.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/graph/graph.h"
#include "engine/graph/graph_machine.h"
#include "engine/scene/asset.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_types.h"
#include "tests/support/temp_dir.h"
#include "tests/toolkit/hud/hud_fixture.h"
#include "toolkit/core/state_and_pool_types.h"
#include "toolkit/hud/list_random.h"
#include "toolkit/hud/page_nodes.h"
#include "toolkit/hud/ui_button_animate.h"
#include "toolkit/hud/ui_effect_controller.h"
#include "toolkit/hud/ui_health.h"
#include "toolkit/hud/ui_look_at_camera.h"
#include "toolkit/hud/ui_move_down.h"
#include "toolkit/hud/ui_show_name.h"
#include "toolkit/hud/ui_skill_cd.h"
#include "toolkit/hud/video_hand_ctr.h"
#include "toolkit/hud/yield_node.h"

namespace Korvel::hud_test {
namespace {

using engine::Vector3;

// Scale 2 differs from the usual 1, so the widget test can tell that an effect carries its
// template's scale.
constexpr const char* kEffect = R"({"template": {"name": "Pop", "scale": 2}})";

// The event enters fade, then move, scale and wait, each through the exit of the one before, and
// its one argument is the target of the first three. Nothing leads to "pick", which is placed but
// not run. The refusal cases find their spot by exact text, so a change of spelling or spacing
// here or in kScene has to be made there too.
constexpr const char* kPages = R"({"type": "Graph", "nodes": [
    {"id": "go", "node": "CustomEvent", "settings": {"name": "GameTypeChange", "argumentCount": 1}},
    {"id": "fade", "node": "DoPageFade", "settings": {"type": "Out", "ease": "InQuad"},
     "inputs": {"immediately": false, "time": 0.5}},
    {"id": "move", "node": "DoPageMove", "settings": {"type": "Bottom"}, "inputs": {"InOrOut": false}},
    {"id": "scale", "node": "DoPageScale", "settings": {"type": "In", "ease": "OutBack"}},
    {"id": "wait", "node": "YieldNode", "settings": {"type": "Enumerator"},
     "inputs": {"enumerator": [0.25, "NextFrame"]}},
    {"id": "pick", "node": "ListRandom", "inputs": {"list": ["Main", "Result"]}}],
  "flows": [["go.trigger", "fade.enter"], ["fade.exit", "move.enter"], ["move.exit", "scale.enter"],
            ["scale.exit", "wait.enter"]],
  "values": [["go.arg0", "fade.target"], ["go.arg0", "move.target"], ["go.arg0", "scale.target"]]})";

// Every widget with every field it declares, under "UIMapNew".
constexpr const char* kScene = R"({"scene": "Hud", "objects": [
  {"name": "Pool", "components": [{"type": "DictPool"}]},
  {"name": "UIMapNew", "components": [{"type": "CanvasScaler", "referenceResolution": [1080, 1920]}],
   "children": [
    {"name": "Effects", "components": [{"type": "UIEffectController", "effect": ["templates/pop"]}]},
    {"name": "Guy", "children": [{"name": "Canvas", "children": [{"name": "Label", "components": [
        {"type": "UiLookAtCamera", "m_UseRelativeRotation": true,
         "m_RelativeRotation": {"x": 0, "y": 0, "z": 0, "w": 1}, "x": 45}]}]}]},
    {"name": "Skill", "components": [{"type": "Slider"}, {"type": "CanvasGroup"},
        {"type": "UISkillCD", "endShow": true, "cdSlider": "UIMapNew/Skill", "gp": "UIMapNew/Skill",
         "fill": "UIMapNew/Skill/Fill", "inCDing": false}],
     "children": [{"name": "Fill", "components": [{"type": "Image"}]}]},
    {"name": "Health", "components": [{"type": "Slider"},
        {"type": "UIHealth", "healthSlider": "UIMapNew/Health", "fill": "UIMapNew/Health/Fill",
         "number": "UIMapNew/Health/Number", "normal": [0, 1, 0, 1], "low": [1, 0, 0, 1]}],
     "children": [{"name": "Fill", "components": [{"type": "Image"}]},
                  {"name": "Number", "components": [{"type": "Text"}]}]},
    {"name": "Panel", "children": [{"name": "ToggleUIMoveDown", "components": [{"type": "Toggle"}]}]},
    {"name": "Items", "position": [3, 4, 0], "components": [
        {"type": "UIMoveDown", "toggle": "UIMapNew/Panel/ToggleUIMoveDown",
         "list": ["UIMapNew/Items"], "positions": [[30, 4, 0]], "olds": []}]},
    {"name": "Play", "components": [{"type": "UIButtonAnimate", "time": 0.4, "_enter": false}]},
    {"name": "Name", "components": [{"type": "Text"},
        {"type": "UIShowName", "nameText": "UIMapNew/Name", "target": "UIMapNew/Guy"}]},
    {"name": "Hand", "components": [{"type": "VideoHandCtr", "handsUp": "UIMapNew/Hand/Up",
                                     "handsDown": "UIMapNew/Hand/Down"}],
     "children": [{"name": "Up"}, {"name": "Down"}]},
    {"name": "Page", "components": [{"type": "CanvasGroup"}, {"type": "GraphMachine", "graph": "graphs/pages"}]}
  ]}]})";

// Writes the content as real files in a temporary folder and loads them through a build scene, so
// that parsing, references between files and error paths are all exercised. Tests call Load, then
// reach the placed widgets through On.
class HudContent : public HudTest {
  protected:
    // The base class resets the engine first, and the types are registered after that. The scene
    // names components such as "Toggle" and "DictPool" by type, so these registrations must come
    // before Load.
    void SetUp() override {
        HudTest::SetUp();
        engine::RegisterUiTypes();
        RegisterStateAndPoolTypes();
        // Tests write different text under the same asset paths, so nothing loaded under them
        // earlier may remain.
        engine::Assets::Clear();
        savedRoot_ = engine::Assets::Root();
        temp_.emplace();
        // The folder's own name matters: errors are expected to name files as
        // "assets/scenes/hud.json", which begins with it.
        engine::Assets::SetRoot(temp_->path() / "assets");
    }
    // The order is the reverse of the dependencies: the engine lets go of its objects, then the
    // assets are dropped, then the old root is put back, and the folder goes last. The root thus
    // never points into a folder that has been removed.
    void TearDown() override {
        HudTest::TearDown();
        engine::Assets::Clear();
        engine::Assets::SetRoot(savedRoot_);
        temp_.reset();
    }

    // `path` is an asset path without its extension: "templates/pop" becomes templates/pop.json
    // under the root. Missing folders are created on the way.
    void Write(const std::string& path, const std::string& text) {
        const std::filesystem::path file = engine::Assets::Root() / (path + ".json");
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before anything loads it.
        std::ofstream(file, std::ios::binary) << text;
    }
    // The scene refers to the template and to the graph, so both must be on disk before it is
    // loaded. A ContentError from any of the three files leaves through this call, which the
    // refusal test relies on.
    void Load(const std::string& scene = kScene, const std::string& pages = kPages) {
        Write("templates/pop", kEffect);
        Write("graphs/pages", pages);
        Write("scenes/hud", scene);
        world.SetBuildScene(0, "Hud",
                            [](engine::Scene&) { engine::LoadSceneContent("scenes/hud"); });
        world.LoadSceneNow(0);
    }
    // `path` starts below "UIMapNew", whereas references inside the scene file spell that name
    // out. A function that returns a reference cannot use the ASSERT macros, which need a void
    // return, so a missing object or component ends the test by throwing.
    template <class T>
    T& On(const std::string& path) {
        engine::Transform* t = world.Find("UIMapNew")->transform().Find(path);
        EXPECT_NE(t, nullptr) << path;
        T* c = t ? t->gameObject().GetComponent<T>() : nullptr;
        if (!c) throw std::logic_error("no component on " + path);
        return *c;
    }

  private:
    // Optional, so that the folder's lifetime follows SetUp and TearDown and its removal can wait
    // until the root is restored.
    std::optional<engine::test::TempDir> temp_;
    std::filesystem::path savedRoot_;
};

TEST_F(HudContent, EveryWidgetIsPlacedFromASceneFileWithItsFields) {
    Load();
    EXPECT_EQ(On<UIEffectController>("Effects").effect.size(), 1u);
    EXPECT_EQ(&UIEffectController::Instance(), &On<UIEffectController>("Effects"));
    const UiLookAtCamera& look = On<UiLookAtCamera>("Guy/Canvas/Label");
    EXPECT_TRUE(look.m_UseRelativeRotation);
    EXPECT_EQ(look.x, 45);
    const UISkillCD& cd = On<UISkillCD>("Skill");
    EXPECT_TRUE(cd.endShow);
    // The file gives the same object path for cdSlider and gp. The type of the field decides which
    // component of that object is taken: the Slider here, the CanvasGroup in the next line.
    EXPECT_EQ(cd.cdSlider.Get(), &On<engine::Slider>("Skill"));
    EXPECT_EQ(cd.gp.Get(), &On<engine::CanvasGroup>("Skill"));
    EXPECT_EQ(cd.fill.Get(), &On<engine::Image>("Skill/Fill"));
    const UIHealth& health = On<UIHealth>("Health");
    EXPECT_EQ(health.number.Get(), &On<engine::Text>("Health/Number"));
    // The file writes the colour as [1, 0, 0, 1], in the order red, green, blue, alpha.
    EXPECT_EQ(health.low, engine::Color::Red());
    const UIMoveDown& move = On<UIMoveDown>("Items");
    EXPECT_EQ(move.toggle.Get(), &On<engine::Toggle>("Panel/ToggleUIMoveDown"));
    EXPECT_EQ(move.positions, (std::vector<Vector3>{{30, 4, 0}}));
    EXPECT_EQ(On<UIButtonAnimate>("Play").time, 0.4f);
    EXPECT_EQ(On<UIShowName>("Name").target->name(), "Guy");
    EXPECT_EQ(On<VideoHandCtr>("Hand").handsDown->name(), "Down");

    // And they run: a first frame, then a use of each.
    Frames(1);
    EXPECT_EQ(On<engine::Text>("Name").text(), "Guy");
    EXPECT_FALSE(On<VideoHandCtr>("Hand").handsDown->gameObject().activeSelf());
    // Switching off first makes the next line a real change to on, whatever state the toggle was
    // loaded in. The frame above has to come first, because the widget starts listening in its
    // first frame.
    On<engine::Toggle>("Panel/ToggleUIMoveDown").isOn(false);
    On<engine::Toggle>("Panel/ToggleUIMoveDown").isOn(true);
    // The item stood at (3, 4, 0) in the file. The widget lists its own object as its single item,
    // so it moves itself to positions[0].
    EXPECT_EQ(world.Find("Items")->transform().position(), Vector3(30, 4, 0));
    // 0 is an index into the controller's `effect` list, whose one entry is the template "Pop".
    engine::GameObject& pop = UIEffectController::Instance().Create(0);
    EXPECT_EQ(pop.name(), "Pop");
    UIEffectController::EffectToFlowingToSky(pop, {0, 0, 0}, 0.5f);
    // The flight of 0.5 s takes 30 frames of 1/60 s, and the 31st leaves room for its end. The
    // effect is then switched off rather than destroyed, so `pop` can still be read, at its
    // template's scale of 2.
    Frames(31);
    EXPECT_FALSE(pop.activeSelf());
    EXPECT_EQ(pop.transform().localScale(), Vector3(2, 2, 2));
}

// First the settings as read from the file, then one run of the flow. The run starts at the event
// and shows by its results on the page that fade, move and scale each did their part.
TEST_F(HudContent, TheFiveNodesRunFromAGraphFile) {
    Load();
    Frames(1);
    engine::GameObject& page = *world.Find("Page");
    engine::graph::GraphInstance& graph =
        *page.GetComponent<engine::graph::GraphMachine>()->instance();
    EXPECT_EQ(graph.Find<DoPageFade>("fade")->ease, engine::Ease::InQuad);
    EXPECT_EQ(graph.Find<DoPageMove>("move")->type, MoveType::Bottom);
    EXPECT_EQ(graph.Find<DoPageScale>("scale")->ease, engine::Ease::OutBack);
    EXPECT_EQ(graph.Find<YieldNode>("wait")->type, YieldNode::EnumeratorType::Enumerator);
    // No flow or value link touches this node, so its presence in the graph is what is checked.
    ASSERT_NE(graph.Find<ListRandom>("pick"), nullptr);

    // Starting from nothing makes the scale of 1 at the end a result of the scale node, not of the
    // loaded page.
    page.transform().localScale({0, 0, 0});
    // The page's transform travels as arg0 to the targets of fade, move and scale, so all three
    // act on this one object.
    engine::graph::TriggerCustomEvent(page, "GameTypeChange",
                                      {engine::graph::Value(&page.transform())});
    Frames(31);  // the fade takes 0.5 s before the flow goes on
    // "Out" with immediately false fades down to 0. The group is on the same object as the
    // transform passed as target.
    EXPECT_EQ(page.GetComponent<engine::CanvasGroup>()->alpha(), 0);
    // Move and scale are given no time in the graph file, so they run for their defaults. Both
    // must be over within these 16 frames, about 0.27 s.
    Frames(16);
    // The page leaves through the bottom, as InOrOut is false. The distance equals the height in
    // the scene's referenceResolution, 1080 by 1920, so a change there would show here.
    EXPECT_EQ(page.transform().localPosition(), Vector3(0, -1920, 0));
    EXPECT_EQ(page.transform().localScale(), Vector3(1, 1, 1));
}

// One edit that spoils the scene or the graph, and what the error has to say about it.
struct Refused {
    const char* name;
    // The text to look for and its replacement. The first must match the constant exactly, spaces
    // and quotes included.
    std::pair<std::string, std::string> replace;  // in the scene or the graph file
    const char* file;
    // The path of the object in the scene, empty for errors in the graph file, which has no
    // objects.
    const char* object;
    const char* field;
    const char* expected;  // a part of it
    // GoogleTest finds this by argument lookup and prints the case's name in its reports in place
    // of the raw bytes of the struct.
    friend void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }
};

// HudContent is a plain fixture, so the parameter interface is added beside it to make it usable
// with TEST_P.
class HudRefusals : public HudContent, public ::testing::WithParamInterface<Refused> {};

TEST_P(HudRefusals, ABadFileIsRefusedNamingTheFileTheObjectAndTheField) {
    const Refused& c = GetParam();
    std::string scene = kScene;
    std::string pages = kPages;
    // Both texts are tried, so a case need not say which file it spoils. Just the first match in
    // each is replaced.
    for (std::string* text : {&scene, &pages}) {
        const size_t at = text->find(c.replace.first);
        if (at != std::string::npos) text->replace(at, c.replace.first.size(), c.replace.second);
    }
    // Without this check, a snippet that no longer occurs in either text would show up as a
    // puzzling "loaded" instead of a mistake in the case.
    ASSERT_TRUE(scene != kScene || pages != kPages) << "the case changes nothing";
    try {
        Load(scene, pages);
        // Reached when Load throws nothing. ADD_FAILURE records the failure without throwing, so
        // the handler below is not entered.
        ADD_FAILURE() << "loaded";
    } catch (const engine::ContentError& e) {
        EXPECT_EQ(e.file(), c.file);
        EXPECT_EQ(e.objectPath(), c.object);
        EXPECT_EQ(e.field(), c.field);
        // Compared as a part, so a case can quote the telling words and leave out the rest, such
        // as a full path or the remainder of a list of names.
        EXPECT_NE(e.expected().find(c.expected), std::string::npos) << e.what();
    }
}

// Fields are addressed as Type.field, with an index for a list entry (effect[0]), a dot for a
// nested part (m_RelativeRotation.q) and the node's id in a graph (nodes[move]). In
// sliderOnAnObjectWithout the path does lead to an object, Fill, but that has an Image and no
// Slider. A case's name becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, HudRefusals,
    ::testing::Values(Refused{"effectToNoFile",
                              {R"("effect": ["templates/pop"])", R"("effect": ["templates/none"])"},
                              "assets/scenes/hud.json",
                              "UIMapNew/Effects",
                              "UIEffectController.effect[0]",
                              "a file at "},
                      Refused{"rotationPart",
                              {R"("w": 1})", R"("q": 1})"},
                              "assets/scenes/hud.json",
                              "UIMapNew/Guy/Canvas/Label",
                              "UiLookAtCamera.m_RelativeRotation.q",
                              "a field of"},
                      Refused{"sliderOnAnObjectWithout",
                              {R"("cdSlider": "UIMapNew/Skill")",
                               R"("cdSlider": "UIMapNew/Skill/Fill")"},
                              "assets/scenes/hud.json",
                              "UIMapNew/Skill",
                              "UISkillCD.cdSlider",
                              "an object with a Slider"},
                      Refused{"colourAsText",
                              {R"("low": [1, 0, 0, 1])", R"("low": "red")"},
                              "assets/scenes/hud.json",
                              "UIMapNew/Health",
                              "UIHealth.low",
                              "\"#RRGGBB\""},
                      Refused{"shortPosition",
                              {R"("positions": [[30, 4, 0]])", R"("positions": [[30, 4]])"},
                              "assets/scenes/hud.json",
                              "UIMapNew/Items",
                              "UIMoveDown.positions[0]",
                              "an array of 3 numbers"},
                      Refused{"timeAsText",
                              {R"("time": 0.4)", R"("time": "slow")"},
                              "assets/scenes/hud.json",
                              "UIMapNew/Play",
                              "UIButtonAnimate.time",
                              "a number"},
                      Refused{"targetToNothing",
                              {R"("target": "UIMapNew/Guy")", R"("target": "UIMapNew/Gyu")"},
                              "assets/scenes/hud.json",
                              "UIMapNew/Name",
                              "UIShowName.target",
                              "nothing is at \"UIMapNew/Gyu\""},
                      Refused{"handMisspelt",
                              {R"("handsDown")", R"("handDown")"},
                              "assets/scenes/hud.json",
                              "UIMapNew/Hand",
                              "VideoHandCtr.handDown",
                              "a field of VideoHandCtr (handsUp, handsDown)"},
                      Refused{"unknownMove",
                              {R"({"type": "Bottom"})", R"({"type": "Sideways"})"},
                              "assets/graphs/pages.json",
                              "",
                              "nodes[move].settings.type",
                              "one of: Left, Right, Top, Bottom"},
                      Refused{"unknownEase",
                              {R"("ease": "InQuad")", R"("ease": "InQuadratic")"},
                              "assets/graphs/pages.json",
                              "",
                              "nodes[fade].settings.ease",
                              "one of: Linear, InSine"},
                      Refused{"portOfAnotherType",
                              {R"("inputs": {"enumerator": [0.25, "NextFrame"]})",
                               R"("inputs": {"instruction": 0.25})"},
                              "assets/graphs/pages.json",
                              "",
                              "nodes[wait].inputs.instruction",
                              "a value input of YieldNode (enumerator)"},
                      Refused{"badPause",
                              {R"([0.25, "NextFrame"])", R"([0.25, "Never"])"},
                              "assets/graphs/pages.json",
                              "",
                              "nodes[wait].inputs.enumerator",
                              "a pause sequence constant"}),
    [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Korvel::hud_test
