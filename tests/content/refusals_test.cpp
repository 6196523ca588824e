// Broken copies of the shipped files are refused when they load, each naming its file and
// what it lacks; a scene whose level list holds a broken level is refused whole.

#include <functional>

#include "content_fixture.h"
#include "engine/scene/content_build.h"
#include "game/guys/player_body.h"
#include "game/match/content_checks.h"
#include "game/match/level_setting.h"

namespace content_test {
namespace {

using nlohmann::json;

// One broken file and the refusal it must bring. A test copies the shipped file, lets breakIt edit
// the JSON in memory, writes the result under a new name and loads it, then compares the caught
// error with objectPath and field. An empty objectPath stands for the root of the template.
struct Case {
    const char* name;
    const char* shipped;                 // the file broken
    std::function<void(json&)> breakIt;  // on the file's content
    const char* objectPath;              // where the refusal points
    const char* field;
};

// An empty object means the template's root. A name or type that is not there throws
// std::logic_error; breakIt runs before the test's try block, so a mistake in a table row fails
// the test instead of passing for a refusal.
json& Component(json& file, const std::string& object, const std::string& type) {
    json* node = object.empty() ? &file["template"] : FindNode(file["template"], object);
    if (!node) throw std::logic_error("no " + object);
    json* c = FindComponent(*node, type);
    if (!c) throw std::logic_error("no " + type + " on " + object);
    return *c;
}

// Leaves the key absent rather than null. Erasing a key that is not there does nothing, so a
// misspelt key leaves the file whole and shows up as a case that loaded.
void Erase(json& file, const std::string& object, const std::string& type, const char* key) {
    Component(file, object, type).erase(key);
}

// Takes out the first component of the type and stops, because the erase moves the later elements
// down under the index. If none matches, it returns without a word, unlike Component.
void RemoveComponent(json& node, const std::string& type) {
    json& list = node["components"];
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]["type"] == type) {
            list.erase(i);
            return;
        }
}

// Where a row erases a PlayerBody key, field is that key; the others name a component type, a
// child slot or another component's key. The last row breaks nothing: the whole player file is
// refused because the test puts it in the NPC slot.
const Case kGuyCases[] = {
    {"puppet", "templates/guys/player",
     [](json& f) { Erase(f, "Character", "PlayerBody", "puppet"); }, "Character", "puppet"},
    {"capsule", "templates/guys/player",
     [](json& f) { Erase(f, "Character", "PlayerBody", "characterCtrl"); }, "Character",
     "characterCtrl"},
    {"mover", "templates/guys/player",
     [](json& f) { Erase(f, "Character", "PlayerBody", "personController"); }, "Character",
     "personController"},
    {"input", "templates/guys/player",
     [](json& f) { Erase(f, "Character", "PlayerBody", "input"); }, "Character", "input"},
    {"animator", "templates/guys/player",
     [](json& f) { Erase(f, "Character", "PlayerBody", "ani"); }, "Character", "ani"},
    {"radar", "templates/guys/player",
     [](json& f) { Erase(f, "Character", "PlayerBody", "radar"); }, "Character", "radar"},
    {"joints", "templates/guys/player",
     [](json& f) { Erase(f, "Character", "PlayerBody", "rightJoint"); }, "Character", "rightJoint"},
    {"feet", "templates/guys/player",
     [](json& f) { Erase(f, "Character", "PlayerBody", "leftFoot"); }, "Character", "leftFoot"},
    {"hips", "templates/guys/player", [](json& f) { Erase(f, "Character", "PlayerBody", "hips"); },
     "Character", "hips"},
    {"setting", "templates/guys/player",
     [](json& f) { Erase(f, "Character", "PlayerBody", "setting"); }, "Character", "setting"},
    {"root body", "templates/guys/player",
     [](json& f) {
         // The pick-up trigger moved first: the puppet's first child holds no body.
         json& children = (*FindNode(f["template"], "Puppet"))["children"];
         // A copy, since back() refers into the array and the erase below would leave a reference
         // dangling. Children [a, b, c] become [c, a, b]: the order changes and nothing is lost.
         json hit = children.back();
         children.erase(children.size() - 1);
         children.insert(children.begin(), hit);
     },
     "Puppet", "children[0]"},
    {"body hit", "templates/guys/player",
     [](json& f) { RemoveComponent(*FindNode(f["template"], "BodyHit"), "BodyHit"); }, "Puppet",
     "BodyHit"},
    {"blind radar", "templates/guys/player",
     [](json& f) { Component(f, "Radar", "RadarSystem")["layer"] = 1 << 9; }, "Character/Radar",
     "layer"},
    {"agent", "templates/guys/rival", [](json& f) { Erase(f, "Character", "PlayerBody", "agent"); },
     "Character", "agent"},
    {"player as rival", "templates/guys/player", [](json&) {}, "Character", "NPC"},
};

using Refusals = ContentTest;

TEST_F(Refusals, AGuyTemplateWithoutAPartTheGuyNeedsIsRefusedWithTheSettingsThatUseIt) {
    UseScratchAssets();
    for (const Case& c : kGuyCases) {
        SCOPED_TRACE(c.name);
        json broken = Shipped(c.shipped);
        c.breakIt(broken);
        const std::string guy = Write(std::string("guy_") + c.name, broken);
        // The rival file goes in the NPC slot, and so does the untouched player file of the last
        // row; the other rows go in Player. The slot not written keeps its shipped guy, so the
        // broken one is the sole reason to refuse.
        const bool asRival = std::string(c.shipped) == "templates/guys/rival" ||
                             std::string(c.name) == "player as rival";
        json setting = Shipped("settings/level");
        setting[asRival ? "NPC" : "Player"] = guy;
        const std::string path = Write(std::string("level_setting_") + c.name, setting);
        try {
            engine::Assets::Load<LevelSetting>(path);
            ADD_FAILURE() << "loaded";
        } catch (const engine::ContentError& e) {
            // The setting is what gets loaded, yet the error must carry the file of the guy it
            // refers to.
            EXPECT_EQ(e.file(), engine::Assets::FileOf(guy)) << e.what();
            EXPECT_EQ(e.objectPath(), c.objectPath) << e.what();
            EXPECT_EQ(e.field(), c.field) << e.what();
            // The table holds no wording for this part, so it is enough that the error gives some.
            EXPECT_FALSE(e.expected().empty());
        }
    }
}

TEST_F(Refusals, ASettingsFileWithAMatchOfNoLengthIsRefused) {
    UseScratchAssets();
    for (int minutes : {0, -1}) {
        json setting = Shipped("settings/level");
        setting["levelTime"] = minutes;
        // The sign is turned to keep a minus out of the file name: 0 gives length0 and -1 gives
        // length1.
        const std::string path = Write("length" + std::to_string(-minutes), setting);
        try {
            engine::Assets::Load<LevelSetting>(path);
            ADD_FAILURE() << minutes << " minutes loaded";
        } catch (const engine::ContentError& e) {
            EXPECT_EQ(e.file(), engine::Assets::FileOf(path));
            EXPECT_EQ(e.field(), "levelTime");
        }
    }
}

const Case kLevelCases[] = {
    {"no birth places", "templates/levels/square_yard",
     [](json& f) { Component(f, "", "LevelController")["bornPlaces"] = json::array(); }, "",
     "bornPlaces"},
    {"no level controller", "templates/levels/square_yard",
     [](json& f) { RemoveComponent(f["template"], "LevelController"); }, "", "LevelController"},
    {"no holes", "templates/levels/long_hall",
     [](json& f) {
         // Every hole loses its component, since the refusal looked for is that of a level with no
         // ScoreHole at all, placed on the root.
         for (json& hole : (*FindNode(f["template"], "Holes"))["children"])
             RemoveComponent(hole, "ScoreHole");
     },
     "", "ScoreHole"},
    {"a hole without its area", "templates/levels/ring",
     [](json& f) { Component(f, "Hole 2", "BoxCollider")["isTrigger"] = false; }, "Holes/Hole 2",
     "ScoreHole"},
    {"a hole blind to the guys", "templates/levels/square_yard",
     [](json& f) { Component(f, "Hole 1", "ScoreHole")["layer"] = 1; }, "Holes/Hole 1", "layer"},
    {"no born place", "templates/levels/ring",
     [](json& f) { (*FindNode(f["template"], "BornPlace"))["name"] = "Centre"; }, "", "BornPlace"},
};

// The check is called directly on the loaded template, with no setting or scene around it. Load
// and check share the try block, so a refusal from either one counts.
TEST_F(Refusals, ALevelWithoutBirthPlacesHolesOrItsBornPlaceIsRefused) {
    UseScratchAssets();
    for (const Case& c : kLevelCases) {
        SCOPED_TRACE(c.name);
        json broken = Shipped(c.shipped);
        c.breakIt(broken);
        const std::string path = Write(std::string("level_") + c.name, broken);
        try {
            CheckLevelTemplate(engine::Assets::Load<engine::Template>(path));
            ADD_FAILURE() << "passed";
        } catch (const engine::ContentError& e) {
            EXPECT_EQ(e.file(), engine::Assets::FileOf(path)) << e.what();
            EXPECT_EQ(e.objectPath(), c.objectPath) << e.what();
            EXPECT_EQ(e.field(), c.field) << e.what();
        }
    }
}

TEST_F(Refusals, TheSceneIsRefusedWithALevelItCannotBuildAndSaysWhichFile) {
    UseScratchAssets();
    json level = Shipped("templates/levels/square_yard");
    Component(level, "", "LevelController")["bornPlaces"] = json::array();
    const std::string levelPath = Write("level", level);
    json scene = Shipped("scenes/main");
    // The list becomes a single entry, so no other level can be the one refused.
    for (json& o : scene["objects"])
        if (json* list = FindComponent(o, "LevelControllerPuzzle"))
            (*list)["levelList"] =
                json::array({{{"levelname", "Broken"}, {"levelPrefab", levelPath}, {"seed", 0}}});
    const std::string scenePath = Write("main", scene);
    // Puts the edited scene at build index 0. The path is captured by value because the callback
    // runs later, inside LoadSceneNow, and must not depend on this test's locals.
    engine::World::Get().SetBuildScene(
        0, "Main", [scenePath](engine::Scene&) { engine::LoadSceneContent(scenePath); });
    try {
        engine::World::Get().LoadSceneNow(0);
        ADD_FAILURE() << "loaded";
    } catch (const engine::ContentError& e) {
        EXPECT_EQ(e.file(), engine::Assets::FileOf(levelPath)) << e.what();
        EXPECT_EQ(e.field(), "bornPlaces") << e.what();
    }
    // Nothing of the scene was kept, so nothing of it runs.
    EXPECT_EQ(engine::World::Get().Find("Map"), nullptr);
    Frames(3);
    EXPECT_TRUE(engine::World::Get().FindObjectsByType<PlayerBody>().empty());
}

TEST_F(Refusals, SceneSettingsRefuseWhatTheyCannotSet) {
    struct Bad {
        json value;
        const char* field;
    };
    // The first row has a name where a layer number belongs. In the second, 8 is accepted and 32
    // is one past the last of the layers 0 to 31, so the path ends in [1]. The third uses a name
    // as a key of onlyWith, and the fourth a key that is not taken.
    const Bad cases[] = {
        {json::parse(R"({"ignore": [["Guy", 9]]})"), "physics.ignore[0][0]"},
        {json::parse(R"({"ignore": [[8, 32]]})"), "physics.ignore[0][1]"},
        {json::parse(R"({"onlyWith": {"Radar": [8]}})"), "physics.onlyWith.Radar"},
        {json::parse(R"({"matrix": []})"), "physics.matrix"},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.field);
        try {
            ApplyPhysicsSettings(b.value, "assets/scenes/x.json");
            ADD_FAILURE() << "accepted";
        } catch (const engine::ContentError& e) {
            EXPECT_EQ(e.file(), "assets/scenes/x.json");
            EXPECT_EQ(e.field(), b.field) << e.what();
        }
    }
}

}  // namespace
}  // namespace content_test
