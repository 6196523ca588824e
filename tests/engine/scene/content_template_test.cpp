// Templates read from files: what one instance holds, that instances are independent, when
// their hooks run, where they are placed, and templates inside templates.

#include <gtest/gtest.h>

#include "content_fixture.h"
#include "engine/scene/json_fields.h"

namespace engine::content_test {
namespace {

// A root whose first component refers forward to objects and components further down,
// a list of references, an asset, a record and a list of records.
constexpr const char* kGuy = R"({ "template": {
  "name": "Guy", "layer": 3,
  "components": [
    { "type": "Probe", "flag": true, "count": 12, "weight": 2.5, "label": "boss",
      "tint": "#FF800080", "size": [2, 3], "gait": "Run",
      "target": "Puppet/Hips", "mover": "Puppet", "buddy": ".",
      "group": ["", "Puppet/Hips", "Puppet"],
      "setting": "settings/strong",
      "item": { "count": 2, "label": "bag" },
      "items": [ { "count": 1 }, { "label": "rope" } ] }
  ],
  "children": [
    { "name": "Puppet", "position": [0, 1, 0],
      "components": [ { "type": "Mover", "speed": 4, "offset": [1, 2, 3] } ],
      "children": [
        { "name": "Hips", "components": [ { "type": "Probe", "target": "", "mover": "Puppet" } ] }
      ] }
  ] } })";

// An asset file names its class in "type" and keeps its fields beside it, unlike a template file,
// which wraps its tree in "template". kGuy reaches this one by the path settings/strong.
constexpr const char* kStrong = R"({ "type": "Setting", "power": 9, "gait": "Crawl" })";

// Both files are written before each test, and the second is needed by the first: the root Probe's
// "setting" field names it.
class Templates : public ContentTest {
  protected:
    void SetUp() override {
        ContentTest::SetUp();
        Write("templates/guy", kGuy);
        Write("settings/strong", kStrong);
    }
};

TEST_F(Templates, AnInstanceHoldsTheTreeTheFieldsAndTheReferencesOfItsFile) {
    GameObject& guy = Instantiate(Assets::Load<Template>("templates/guy"));

    // Only the root of an instance gets the "(Clone)" ending; the children keep the names in the
    // file, so paths such as "Puppet/Hips" still lead to them.
    EXPECT_EQ(guy.name(), "Guy(Clone)");
    EXPECT_EQ(guy.layer(), 3);
    ASSERT_EQ(guy.transform().childCount(), 1);
    EXPECT_EQ(Child(guy, "Puppet").localPosition(), Vector3(0, 1, 0));

    const Probe& p = Get<Probe>(guy);
    EXPECT_TRUE(p.flag);
    EXPECT_EQ(p.count, 12);
    EXPECT_FLOAT_EQ(p.weight, 2.5f);
    EXPECT_EQ(p.label, "boss");
    // The hex digits are read in pairs as red, green, blue and alpha: FF is 255/255 = 1, 80 is
    // 128/255, 00 is 0 and the last 80 is 128/255 again.
    EXPECT_EQ(p.tint, (Color{1, 128 / 255.0f, 0, 128 / 255.0f}));
    EXPECT_EQ(p.size, Vector2(2, 3));
    EXPECT_EQ(p.gait, Gait::Run);
    // The path leads to objects further down the file, so a reference can only be filled in once
    // the whole tree has been made.
    EXPECT_EQ(p.target.Get(), &Child(guy, "Puppet/Hips"));
    EXPECT_EQ(p.mover.Get(), &Get<Mover>(guy, "Puppet"));
    // On a component of the root, "." and the empty path in "group" both come out as the root
    // object.
    EXPECT_EQ(p.buddy.Get(), &guy);
    ASSERT_EQ(p.group.size(), 3u);
    EXPECT_EQ(p.group[0].Get(), &guy);
    EXPECT_EQ(p.group[1].Get(), &Child(guy, "Puppet/Hips").gameObject());
    EXPECT_EQ(p.group[2].Get(), &Child(guy, "Puppet").gameObject());
    ASSERT_NE(p.setting, nullptr);
    // The field holds the shared asset itself, the same object that a Load of the path returns,
    // and not a copy for this instance.
    EXPECT_EQ(p.setting, &Assets::Load<Setting>("settings/strong"));
    EXPECT_FLOAT_EQ(p.setting->power, 9);
    EXPECT_EQ(p.setting->gait, Gait::Crawl);
    // The file gives no "spawn", so the pointer is still null.
    EXPECT_EQ(p.spawn, nullptr);
    EXPECT_EQ(p.item.count, 2);
    EXPECT_EQ(p.item.label, "bag");
    ASSERT_EQ(p.items.size(), 2u);
    EXPECT_EQ(p.items[0].count, 1);
    EXPECT_EQ(p.items[1].label, "rope");

    const Mover& m = Get<Mover>(guy, "Puppet");
    EXPECT_FLOAT_EQ(m.speed, 4);
    EXPECT_EQ(m.offset, Vector3(1, 2, 3));
    // Keys a file leaves out keep what the constructor gave.
    const Probe& hips = Get<Probe>(guy, "Puppet/Hips");
    EXPECT_EQ(hips.count, 7);
    EXPECT_EQ(hips.label, "unset");
    // The empty path on Hips gives the root and not Hips itself: paths in a template start at its
    // root, whichever object holds the component. That is also why Hips can reach its own parent
    // as "Puppet".
    EXPECT_EQ(hips.target.Get(), &guy.transform());
}

// A component with a field of its own named "type" has no other way to set it.
TEST_F(Templates, AComponentMayHoldItsFieldsInANestedObject) {
    // The settings sit under "fields" here instead of beside "type". References inside the nested
    // object are resolved in the same way, as the Probe's target shows.
    Write("templates/nested", R"({ "template": { "name": "Guy", "children": [ {"name": "Puppet"} ],
        "components": [ {"type": "Mover", "fields": {"speed": 4}},
                        {"type": "Probe", "fields": {"count": 2, "target": "Puppet"}} ] } })");
    GameObject& guy = Instantiate(Assets::Load<Template>("templates/nested"));
    EXPECT_FLOAT_EQ(Get<Mover>(guy).speed, 4);
    EXPECT_EQ(Get<Probe>(guy).count, 2);
    EXPECT_EQ(Get<Probe>(guy).target.Get(), &Child(guy, "Puppet"));
}

// Both copies come from one Template, so a reference resolved once and kept in it would make the
// second copy point into the first.
TEST_F(Templates, TwoInstancesAreIndependentTreesWhoseReferencesStayInTheirOwnCopy) {
    const Template& t = Assets::Load<Template>("templates/guy");
    GameObject& a = Instantiate(t);
    GameObject& b = Instantiate(t);
    ASSERT_NE(&a, &b);
    // Guy, Puppet and Hips make three objects for each copy, and the template itself adds none: 2
    // * 3 = 6.
    EXPECT_EQ(World::Get().objectCount(), 6u);

    for (GameObject* copy : {&a, &b}) {
        SCOPED_TRACE(copy == &a ? "first copy" : "second copy");
        const Probe& p = Get<Probe>(*copy);
        // IsChildOf has to hold for a transform and itself as well, because the first entry of
        // "group" is the copy's own root.
        EXPECT_TRUE(p.target->IsChildOf(copy->transform()));
        EXPECT_EQ(p.mover.Get(), &Get<Mover>(*copy, "Puppet"));
        for (const Ref<GameObject>& member : p.group)
            EXPECT_TRUE(member->transform().IsChildOf(copy->transform()));
        // The same check from the far end of the tree: a reference upwards from Hips also has to
        // stay inside its copy.
        EXPECT_EQ(Get<Probe>(*copy, "Puppet/Hips").mover.Get(), &Get<Mover>(*copy, "Puppet"));
    }
    // Changing one copy leaves the other as the file made it.
    Get<Mover>(a, "Puppet").speed = 100;
    Child(a, "Puppet").localPosition({5, 5, 5});
    EXPECT_FLOAT_EQ(Get<Mover>(b, "Puppet").speed, 4);
    EXPECT_EQ(Child(b, "Puppet").localPosition(), Vector3(0, 1, 0));
    // The asset is shared: loaded once.
    EXPECT_EQ(Get<Probe>(a).setting, Get<Probe>(b).setting);
}

// Loading and instantiating are separate steps. A load reads the file and refuses a bad one, but
// leaves no object, component or hook call behind; everything visible in the world comes from
// Instantiate.
TEST_F(Templates, LoadingChecksWithoutRunningAnythingAndInstantiateRunsEveryHookInCreationOrder) {
    const Template& t = Assets::Load<Template>("templates/guy");
    // The template keeps the plain name; the "(Clone)" ending belongs to the instance.
    EXPECT_EQ(t.name(), "Guy");
    EXPECT_TRUE(hooks.empty());
    EXPECT_EQ(World::Get().objectCount(), 0u);
    EXPECT_EQ(World::Get().componentCount(), 0u);

    GameObject& guy = Instantiate(t);
    // Each component gets Awake and OnEnable as a pair before the next component gets any, and a
    // parent comes before its children.
    EXPECT_EQ(hooks, (std::vector<std::string>{
                         "Guy(Clone):Probe.Awake",
                         "Guy(Clone):Probe.OnEnable",
                         "Guy(Clone)/Puppet:Mover.Awake",
                         "Guy(Clone)/Puppet:Mover.OnEnable",
                         "Guy(Clone)/Puppet/Hips:Probe.Awake",
                         "Guy(Clone)/Puppet/Hips:Probe.OnEnable",
                     }));
    // The first Awake already saw the last object of the file, renamed root included.
    EXPECT_EQ(Get<Probe>(guy).awakeTarget, "Guy(Clone)/Puppet/Hips");
    // The path is stored while Awake runs, so "(Clone)" in it shows that the root was renamed
    // before the first hook.
    EXPECT_EQ(Get<Probe>(guy).awakeMover, "Guy(Clone)/Puppet");
    EXPECT_EQ(Get<Probe>(guy, "Puppet/Hips").awakeTarget, "Guy(Clone)");
}

TEST_F(Templates, AnInstanceIsPlacedUnderItsParentAsTheFilePlacesTheRoot) {
    // The single number for "scale" stands for all three axes, while Bulb gives each axis its own.
    Write("templates/lamp", R"({ "template": {
      "name": "Lamp", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 0.5,
      "children": [ { "name": "Bulb", "active": false, "scale": [1, 2, 3],
                      "components": [ { "type": "Mover" } ] } ] } })");
    const Template& lamp = Assets::Load<Template>("templates/lamp");

    // The holder is moved, turned and scaled so that local and world values differ. The lamp's (1,
    // 2, 3) scales to (2, 4, 6), turns by 180 degrees about y to (-2, 4, -6) and moves to (8, 4,
    // -6), while its local position stays as the file has it.
    GameObject& holder = World::Get().CreateObject("Holder");
    holder.transform().localPosition({10, 0, 0});
    holder.transform().localEulerAngles({0, 180, 0});
    holder.transform().localScale({2, 2, 2});
    GameObject& placed = Instantiate(lamp, &holder.transform());

    Transform& t = placed.transform();
    EXPECT_EQ(t.parent(), &holder.transform());
    // An instance goes into the scene of its parent; without a parent, as for the second lamp
    // below, it goes into the active scene.
    EXPECT_EQ(placed.scene(), holder.scene());
    EXPECT_EQ(t.localPosition(), Vector3(1, 2, 3));
    EXPECT_NEAR(t.localEulerAngles().y, 90, 1e-3);
    EXPECT_EQ(t.localScale(), Vector3(0.5f));
    const Vector3 world = t.position();
    const Vector3 expected = holder.transform().TransformPoint({1, 2, 3});
    EXPECT_NEAR(world.x, expected.x, 1e-4);
    EXPECT_NEAR(world.y, expected.y, 1e-4);
    EXPECT_NEAR(world.z, expected.z, 1e-4);

    GameObject& bulb = Child(placed, "Bulb").gameObject();
    // The path in the recorded hook below begins with Holder, so the instance was already under
    // its parent when Awake ran.
    EXPECT_FALSE(bulb.activeSelf());
    EXPECT_EQ(bulb.transform().localScale(), Vector3(1, 2, 3));
    // An inactive object's component is created but not enabled.
    EXPECT_EQ(hooks, std::vector<std::string>{"Holder/Lamp(Clone)/Bulb:Mover.Awake"});

    // With no parent, the file's local position is the world position too. The hooks were compared
    // before this point, as this second lamp adds its own.
    GameObject& top = Instantiate(lamp);
    EXPECT_EQ(top.transform().parent(), nullptr);
    EXPECT_EQ(top.transform().position(), Vector3(1, 2, 3));
    EXPECT_EQ(top.scene(), &World::Get().activeScene());
}

TEST_F(Templates, ATemplateInsideATemplateTakesTheInstanceNodesOverrides) {
    // The rival's Probe refers into the instance; the puppet's own references stay
    // relative to the puppet's root.
    Write("templates/puppet", R"({ "template": {
      "name": "Puppet", "position": [0, 5, 0],
      "components": [ { "type": "Probe", "target": "Hips" } ],
      "children": [ { "name": "Hips", "components": [ { "type": "Mover" } ] } ] } })");
    // Two nodes place the same template: the first overrides name, position and layer, the second
    // nothing, so it shows what the puppet's own file gives.
    Write("templates/rival", R"({ "template": {
      "name": "Rival",
      "components": [ { "type": "Probe", "target": "Body/Hips", "mover": "Body/Hips" } ],
      "children": [
        { "template": "templates/puppet", "name": "Body", "position": [1, 0, 0], "layer": 4 },
        { "template": "templates/puppet" } ] } })");

    GameObject& rival = Instantiate(Assets::Load<Template>("templates/rival"));
    ASSERT_EQ(rival.transform().childCount(), 2);
    GameObject& body = Child(rival, "Body").gameObject();
    // The node's position replaces the one in the puppet's file and is not added to it: (1, 0, 0),
    // not (1, 5, 0).
    EXPECT_EQ(body.transform().localPosition(), Vector3(1, 0, 0));
    EXPECT_EQ(body.layer(), 4);
    GameObject& second = rival.transform().GetChild(1).gameObject();
    // A template placed inside another gets no "(Clone)"; only the outermost root does.
    EXPECT_EQ(second.name(), "Puppet");
    EXPECT_EQ(second.transform().localPosition(), Vector3(0, 5, 0));

    // The rival's path goes by "Body", the name its node gives the instance, so overrides have to
    // be applied before references are looked up.
    EXPECT_EQ(Get<Probe>(rival).target.Get(), &Child(rival, "Body/Hips"));
    EXPECT_EQ(Get<Probe>(rival).mover.Get(), &Get<Mover>(rival, "Body/Hips"));
    // Both puppets have a child called Hips. Each Probe finds the one below its own puppet,
    // because the puppet's paths start at the puppet's root and not at the rival's.
    EXPECT_EQ(Get<Probe>(body).target.Get(), &Child(body, "Hips"));
    EXPECT_EQ(Get<Probe>(second).target.Get(), &Child(second, "Hips"));
    EXPECT_EQ(hooks.front(), "Rival(Clone):Probe.Awake");
    EXPECT_EQ(hooks.back(), "Rival(Clone)/Puppet/Hips:Mover.OnEnable");
}

TEST_F(Templates, TemplatesMadeInCode) {
    // From JSON: a bare node or a whole file; from a builder, which makes its own objects.
    auto bare = Template::FromJson(nlohmann::json::parse(R"({ "name": "Coin",
        "components": [ { "type": "Probe", "target": "Shine" } ],
        "children": [ { "name": "Shine" } ] })"));
    // This is the whole-file form with its "template" wrapper; the node parsed just above has
    // none. FromJson takes either.
    auto whole = Template::FromJson(nlohmann::json::parse(kGuy));
    EXPECT_EQ(bare->name(), "Coin");
    EXPECT_EQ(whole->name(), "Guy");
    GameObject& coin = Instantiate(*bare);
    EXPECT_EQ(coin.name(), "Coin(Clone)");
    EXPECT_EQ(Get<Probe>(coin).target.Get(), &Child(coin, "Shine"));

    // The builder is handed the parent and has to create its object under it, then return that
    // root. It names the object plain "Gem"; the "(Clone)" ending is added afterwards, as for a
    // template read from a file.
    auto built = Template::FromBuilder("Gem", [](Transform* parent) -> GameObject& {
        GameObject& o = World::Get().CreateObject("Gem", parent);
        o.AddComponent<Mover>();
        return o;
    });
    GameObject& holder = World::Get().CreateObject("Holder");
    GameObject& gem = Instantiate(*built, &holder.transform());
    EXPECT_EQ(gem.name(), "Gem(Clone)");
    EXPECT_EQ(gem.transform().parent(), &holder.transform());

    // Added under a path, a code-made template is what a file's field refers to.
    Template* gemTemplate = built.get();
    // Ownership moves into the asset store and leaves the local pointer empty, so the raw pointer
    // used in the check below had to be taken first.
    Assets::Add("templates/gem", std::move(built));
    Write("templates/spawner", R"({ "template": { "name": "Spawner",
        "components": [ { "type": "Probe", "spawn": "templates/gem" } ] } })");
    EXPECT_EQ(Get<Probe>(Instantiate(Assets::Load<Template>("templates/spawner"))).spawn,
              gemTemplate);
    // The path already holds the Gem template, and adding another asset there throws; here the
    // other asset is of a different type as well.
    EXPECT_THROW(Assets::Add("templates/gem", std::make_unique<Setting>()), std::invalid_argument);
}

TEST_F(Templates, AssetsLoadOnceUntilClearedAndAFixedFileLoadsAfterARefusal) {
    Setting& first = Assets::Load<Setting>("settings/strong");
    // The untyped Load returns the same cached object as the typed one.
    EXPECT_EQ(&Assets::Load("settings/strong"), &first);
    EXPECT_EQ(first.path(), "settings/strong");
    EXPECT_EQ(first.typeName(), "Setting");
    // Asking for the wrong type is refused as a content error, even though the asset is already
    // loaded and sound as a Setting.
    EXPECT_THROW(Assets::Load<Template>("settings/strong"), ContentError);

    Write("settings/strong", R"({ "type": "Setting", "power": 3 })");
    EXPECT_FLOAT_EQ(Assets::Load<Setting>("settings/strong").power, 9);  // still the cached one
    // Changing the file alone has no effect on a loaded asset. Only after Clear does the next Load
    // read the file again, so the power goes from 9 to 3.
    Assets::Clear();
    EXPECT_FLOAT_EQ(Assets::Load<Setting>("settings/strong").power, 3);

    Write("templates/broken", R"({ "template": { "name": "B",
        "components": [ { "type": "Mover", "speed": "fast" } ] } })");
    // A refused load leaves nothing in the cache. The corrected file is therefore read on the next
    // Load with no Clear in between.
    EXPECT_THROW(Assets::Load("templates/broken"), ContentError);
    Write("templates/broken", R"({ "template": { "name": "B",
        "components": [ { "type": "Mover", "speed": 2 } ] } })");
    EXPECT_EQ(Assets::Load<Template>("templates/broken").name(), "B");
}

// Makes a copy of its template under itself as it awakes: content instantiated from
// inside another instance's hooks.
struct Spawner : Recorder {
    // Stays null when the file gives no "spawn", and then Awake makes no copy.
    Template* spawn = nullptr;
    void Fields(FieldVisitor& v) override { v("spawn", spawn); }
    void Awake() override {
        Recorder::Awake();
        // The copy goes under this component's own object, so its hooks record paths that begin
        // with that object's.
        if (spawn) Instantiate(*spawn, &transform());
    }
};

TEST_F(Templates, AHookMayInstantiateMoreContent) {
    // The type has to be registered before the load, which looks up the "Spawner" named in the
    // file.
    TypeRegistry::RegisterComponent<Spawner>("Spawner");
    Write("templates/nest", R"({ "template": { "name": "Nest",
        "components": [ { "type": "Spawner", "spawn": "templates/guy" } ],
        "children": [ { "name": "Egg", "components": [ { "type": "Mover" } ] } ] } })");
    GameObject& nest = Instantiate(Assets::Load<Template>("templates/nest"));
    ASSERT_EQ(nest.transform().childCount(), 2);
    // Egg is child 0 and the copy child 1: all objects of the outer template were already there
    // when the Spawner's Awake added its own, though Egg's hooks had not run yet.
    GameObject& guy = nest.transform().GetChild(1).gameObject();
    EXPECT_EQ(guy.name(), "Guy(Clone)");
    EXPECT_EQ(Get<Probe>(guy).target.Get(), &Child(guy, "Puppet/Hips"));
    // The inner copy is whole, hooks and all, before the outer build goes on.
    EXPECT_EQ(hooks, (std::vector<std::string>{
                         "Nest(Clone):Spawner.Awake",
                         "Nest(Clone)/Guy(Clone):Probe.Awake",
                         "Nest(Clone)/Guy(Clone):Probe.OnEnable",
                         "Nest(Clone)/Guy(Clone)/Puppet:Mover.Awake",
                         "Nest(Clone)/Guy(Clone)/Puppet:Mover.OnEnable",
                         "Nest(Clone)/Guy(Clone)/Puppet/Hips:Probe.Awake",
                         "Nest(Clone)/Guy(Clone)/Puppet/Hips:Probe.OnEnable",
                         "Nest(Clone):Spawner.OnEnable",
                         "Nest(Clone)/Egg:Mover.Awake",
                         "Nest(Clone)/Egg:Mover.OnEnable",
                     }));
}

// Reads its own layout, with the usual field rules for each node's settings.
struct Graph : Asset {
    // A node is neither a component nor an asset; a Fields method is enough for ReadJsonFields to
    // fill it through a lambda.
    struct Node {
        float delay = 0;
        void Fields(FieldVisitor& v) { v("delay", delay); }
    };
    std::vector<Node> nodes;
    void ReadContent(const nlohmann::json& content, const std::string& file) override {
        for (const auto& entry : content.at("nodes")) {
            // The node is added before it is read, so size() - 1 is the index of the current
            // entry: with the first entry the size is 1 and the label is nodes[0]. The reference
            // is good only until the next emplace_back, which may move the nodes, so it is not
            // kept beyond this turn of the loop.
            Node& n = nodes.emplace_back();
            ReadJsonFields(
                entry, [&n](FieldVisitor& v) { n.Fields(v); }, file,
                "nodes[" + std::to_string(nodes.size() - 1) + "]");
        }
    }
};

TEST_F(Templates, AnAssetTypeMayReadItsOwnFormat) {
    TypeRegistry::RegisterAsset<Graph>("Graph");
    Write("graphs/good", R"({ "type": "Graph", "nodes": [ { "delay": 1 }, { "delay": 2.5 } ] })");
    const Graph& g = Assets::Load<Graph>("graphs/good");
    ASSERT_EQ(g.nodes.size(), 2u);
    EXPECT_FLOAT_EQ(g.nodes[1].delay, 2.5f);

    // The second node misspells its key. An unknown key is refused, not skipped, so the delay
    // cannot stay at 0 unnoticed.
    Write("graphs/bad", R"({ "type": "Graph", "nodes": [ { "delay": 1 }, { "dleay": 2 } ] })");
    try {
        Assets::Load("graphs/bad");
        FAIL();
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file(), "assets/graphs/bad.json");
        // The label passed to ReadJsonFields is put in front of the failing key, which leads
        // straight to the entry at fault.
        EXPECT_EQ(e.field(), "nodes[1].dleay");
    }
    // The JSON library's own errors come back as content errors of the file too.
    Write("graphs/odd", R"({ "type": "Graph", "nodes": 3 })");
    EXPECT_THROW(Assets::Load("graphs/odd"), ContentError);
}

TEST_F(Templates, CommentsAreAllowedInContentFiles) {
    // The JSON library rejects comments unless told to ignore them, so this covers how content
    // files are parsed, for the line form and the block form alike.
    Write("settings/commented", R"({
      // Tuned after the third playtest.
      "type": "Setting",
      "power": 4 /* was 3 */ })");
    EXPECT_FLOAT_EQ(Assets::Load<Setting>("settings/commented").power, 4);
}

TEST_F(Templates, TheRootFolderCanBeSetAndNamesFilesFromItsLastFolder) {
    // The name shown to users starts at the last folder of the root and ends in .json; error
    // messages use the same form.
    EXPECT_EQ(Assets::FileOf("templates/guy"), "assets/templates/guy.json");
    const std::filesystem::path previous = Assets::Root();
    // Dividing by an empty path adds a trailing separator. Such a path has an empty last part, so
    // the root is stored without the separator to keep "assets" as its last folder. Setting the
    // same folder again also leaves nothing to restore for later tests.
    Assets::SetRoot(previous / "");  // a trailing separator names the same folder
    EXPECT_EQ(Assets::Root(), previous);
}

}  // namespace
}  // namespace engine::content_test
