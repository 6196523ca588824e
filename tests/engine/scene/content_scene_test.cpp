// Scene files: their objects and references, keys read by other modules, and the build
// list that registers every scene with the world.

#include <gtest/gtest.h>

#include "content_fixture.h"

namespace engine::content_test {
namespace {

// Scenes in these tests can place templates/rival, whose Probe targets the Hips child of its own
// root.
class Scenes : public ContentTest {
  protected:
    void SetUp() override {
        ContentTest::SetUp();
        Write("templates/rival", R"({ "template": { "name": "Rival",
            "components": [ { "type": "Probe", "target": "Hips" } ],
            "children": [ { "name": "Hips" } ] } })");
    }
    void TearDown() override {
        // A registered reader can hold a test's locals by reference, so it must not stay in place
        // once the body has returned; a null reader replaces it.
        RegisterSceneKey("variables", nullptr);
        ContentTest::TearDown();
    }
};

// Paths in a scene start at a top-level object; they may point forward, and into an
// instance of a template.
constexpr const char* kMain = R"({ "scene": "Main",
  "objects": [
    { "name": "Player", "components": [ { "type": "Probe",
        "mover": "UIMapNew/Timer", "buddy": "Later", "target": "Enemy/Hips",
        "group": ["UIMapNew", "Enemy"] } ] },
    { "name": "UIMapNew", "children": [ { "name": "Timer", "components": [ { "type": "Mover" } ] } ] },
    { "name": "Later" },
    { "name": "Enemy", "template": "templates/rival", "position": [4, 0, 0] }
  ],
  "variables": { "score": 3 } })";

TEST_F(Scenes, ASceneFileBuildsItsObjectsAndHandsOtherKeysToTheirReaders) {
    Write("scenes/main", kMain);
    int score = 0;
    // The starting entry makes the empty() check further down fail if the reader is never called,
    // since only copying an empty hooks list clears it.
    std::vector<std::string> hooksWhenRead{"not read"};
    std::string readFrom;
    // The reader runs between two steps: the objects exist, as Timer can be found, but no Awake
    // has run yet.
    RegisterSceneKey("variables", [&](const nlohmann::json& value, const std::string& file) {
        score = value.at("score").get<int>();
        readFrom = file;
        hooksWhenRead = hooks;
        EXPECT_NE(World::Get().Find("Timer"), nullptr);
    });

    LoadSceneContent("scenes/main");

    EXPECT_EQ(score, 3);
    EXPECT_EQ(readFrom, "assets/scenes/main.json");
    EXPECT_TRUE(hooksWhenRead.empty()) << "the reader ran after a hook";
    const auto roots = World::Get().activeScene().GetRootGameObjects();
    // Timer is a child of UIMapNew and does not count. The four roots keep the order of "objects",
    // so the checks can index them.
    ASSERT_EQ(roots.size(), 4u);
    GameObject& player = *roots[0];
    GameObject& enemy = *roots[3];
    EXPECT_EQ(enemy.name(), "Enemy");
    EXPECT_EQ(enemy.transform().position(), Vector3(4, 0, 0));

    const Probe& p = Get<Probe>(player);
    // The field's type decides what a path yields: here the Mover on UIMapNew/Timer, for buddy a
    // game object, for target a transform.
    EXPECT_EQ(p.mover.Get(), &Get<Mover>(*roots[1], "Timer"));
    EXPECT_EQ(p.buddy.Get(), roots[2]);
    EXPECT_EQ(p.target.Get(), &Child(enemy, "Hips"));
    EXPECT_EQ(p.group, (std::vector<Ref<GameObject>>{roots[1], roots[3]}));
    // The template's "Hips" is looked up from the rival's root, while the player's "Enemy/Hips"
    // starts among the top-level objects; both reach the same child.
    EXPECT_EQ(Get<Probe>(enemy).target.Get(), &Child(enemy, "Hips"));
    // Later has no components and adds nothing. The placed rival records as "Enemy", the name the
    // scene gives it, without a "(Clone)" ending.
    EXPECT_EQ(hooks, (std::vector<std::string>{
                         "Player:Probe.Awake",
                         "Player:Probe.OnEnable",
                         "UIMapNew/Timer:Mover.Awake",
                         "UIMapNew/Timer:Mover.OnEnable",
                         "Enemy:Probe.Awake",
                         "Enemy:Probe.OnEnable",
                     }));
    // Player comes first in the file and Enemy last, so every object and reference was in place
    // before the first Awake.
    EXPECT_EQ(p.awakeTarget, "Enemy/Hips");
}

TEST_F(Scenes, AReaderThatRefusesItsKeyRefusesTheSceneBeforeAnythingRuns) {
    Write("scenes/main", kMain);
    // The load turns this exception into a ContentError that names the scene file and the key and
    // carries the message in expected().
    RegisterSceneKey("variables", [](const nlohmann::json&, const std::string&) {
        throw std::runtime_error("score must be text");
    });
    try {
        LoadSceneContent("scenes/main");
        FAIL();
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file(), "assets/scenes/main.json");
        EXPECT_EQ(e.field(), "variables");
        EXPECT_NE(e.expected().find("score must be text"), std::string::npos);
    }
    EXPECT_TRUE(hooks.empty());
    // The reader is called with the objects already built, so a refusal has to take them away
    // again.
    EXPECT_EQ(World::Get().objectCount(), 0u);
    EXPECT_THROW(RegisterSceneKey("objects", [](const nlohmann::json&, const std::string&) {}),
                 std::invalid_argument);
}

TEST_F(Scenes, TheBuildListRegistersEverySceneUnderItsOwnName) {
    Write("build", R"({ "scenes": ["scenes/first", "scenes/second"] })");
    Write("scenes/first", R"({ "scene": "First",
        "objects": [ { "name": "A", "components": [ { "type": "Mover" } ] } ] })");
    // The second object has no name of its own and takes "Rival" from its template.
    Write("scenes/second", R"({ "scene": "Second",
        "objects": [ { "name": "B", "components": [ { "type": "Mover" } ] },
                     { "template": "templates/rival" } ] })");
    RegisterBuildScenes();
    ASSERT_EQ(World::Get().sceneCountInBuild(), 2);
    EXPECT_TRUE(hooks.empty()) << "registering builds nothing";

    // Build indices count from zero in list order, so 1 is scenes/second.
    World::Get().LoadSceneNow(1);
    Scene& second = World::Get().activeScene();
    EXPECT_EQ(second.name(), "Second");
    EXPECT_EQ(second.buildIndex(), 1);
    ASSERT_NE(World::Get().Find("B"), nullptr);
    EXPECT_EQ(World::Get().Find("B")->scene(), &second);
    EXPECT_NE(World::Get().Find("Rival"), nullptr);
    EXPECT_EQ(hooks, (std::vector<std::string>{"B:Mover.Awake", "B:Mover.OnEnable",
                                               "Rival:Probe.Awake", "Rival:Probe.OnEnable"}));

    hooks.clear();
    World::Get().LoadSceneNow(0);
    EXPECT_EQ(World::Get().activeScene().name(), "First");
    EXPECT_EQ(World::Get().Find("B"), nullptr);
    EXPECT_NE(World::Get().Find("A"), nullptr);
    EXPECT_EQ(hooks.back(), "A:Mover.OnEnable");
}

TEST_F(Scenes, ABuildListNamingAMissingSceneIsRefusedWhenRegistered) {
    Write("build", R"({ "scenes": ["scenes/first", "scenes/gone"] })");
    Write("scenes/first", R"({ "scene": "First", "objects": [] })");
    try {
        RegisterBuildScenes();
        FAIL();
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file(), "assets/build.json");
        // The error points at the entry in the build list, counted from zero, and not at the scene
        // file that is absent.
        EXPECT_EQ(e.field(), "scenes[1]");
        EXPECT_NE(e.expected().find("scenes/gone.json"), std::string::npos) << e.what();
    }
    // The first entry is valid, yet it is not registered either: one bad entry refuses the whole
    // list.
    EXPECT_EQ(World::Get().sceneCountInBuild(), 0);
}

}  // namespace
}  // namespace engine::content_test
