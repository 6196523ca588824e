// Broken copies of the shipped scene and of the files it leads to are refused when the
// scene loads, naming the file, object and field, rather than when the broken part is
// first played (a third arena at the third match) or never (a match that stalls); values
// outside a field's declared range are refused like any other bad value.

#include <functional>

#include "content_fixture.h"
#include "game/guys/guy_setting.h"

namespace content_test {
namespace {

using nlohmann::json;

// Searches the scene's list by object name and then by component type; an object of the right name
// without the component does not end the search. The default in value() lets unnamed objects be
// skipped instead of throwing. The reference points into scene, so it holds only until the objects
// array is changed.
json& SceneComponent(json& scene, const std::string& object, const std::string& type) {
    for (json& o : scene["objects"])
        if (o.value("name", "") == object)
            if (json* c = FindComponent(o, type)) return *c;
    throw std::logic_error("no " + type + " on " + object);
}

json& LevelList(json& scene) {
    return SceneComponent(scene, "LevelControllerPuzzle", "LevelControllerPuzzle")["levelList"];
}

// Throws when the name is not found, so a row that removes nothing cannot go on to load a whole
// scene. It returns right after the erase, which shifts the later indexes.
void RemoveObject(json& scene, const std::string& name) {
    json& objects = scene["objects"];
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].value("name", "") == name) {
            objects.erase(i);
            return;
        }
    throw std::logic_error("no " + name);
}

// Gives the table's functions, which are not members, a public way to write a second file beside
// the scene. The scene is changed in memory only, so the caller must write it after BrokenLevel
// returns.
class SceneRefusals : public ContentTest {
  public:
    // A broken copy of a shipped level put at the given place of the level list.
    std::string BrokenLevel(json& scene, size_t place, const char* shipped,
                            const std::function<void(json&)>& breakIt) {
        json level = Shipped(shipped);
        breakIt(level);
        const std::string path = Write("level" + std::to_string(++levels_), level);
        // The place counts from 0 and must already be in the list: 2 is the third arena. The other
        // entries keep their shipped levels.
        LevelList(scene)[place]["levelPrefab"] = path;
        return path;
    }

  private:
    // Numbers the files across all the cases of one test, as they share a fixture. One case writes
    // two levels, and without the count the second would overwrite the first.
    int levels_ = 0;
};

// Separate from the Case of refusals_test.cpp, which has other fields; the unnamed namespaces keep
// the two apart. The breakIt here returns which file is to blame, because a scene can be refused
// for a fault in a level it leads to.
struct Case {
    const char* name;
    // Breaks the scene (writing other files as it needs); returns the asset path of the file
    // the refusal names, or "" for the scene's own.
    std::function<std::string(SceneRefusals&, json& scene)> breakIt;
    const char* object;
    const char* field;
    const char* expected;  // a part of it
};

// Does not return null, so the rows can follow the result at once; a name that is missing throws
// before any load is tried.
json* Node(json& level, const char* name) {
    json* n = FindNode(level["template"], name);
    if (!n) throw std::logic_error(std::string("no ") + name);
    return n;
}

const Case kCases[] = {
    {"map unset",
     [](SceneRefusals&, json& s) {
         // Null keeps the key in the file with nothing in it, which is how a reference left unset
         // is tested here, as opposed to a key that is absent.
         SceneComponent(s, "GameManager", "GameManager")["map"] = nullptr;
         return std::string();
     },
     "GameManager", "GameManager.map", "the object the level is placed under"},
    {"level list without its builder",
     [](SceneRefusals&, json& s) {
         SceneComponent(s, "LevelControllerPuzzle", "LevelControllerPuzzle")["gameCtrl"] = nullptr;
         return std::string();
     },
     "LevelControllerPuzzle", "LevelControllerPuzzle.gameCtrl", "the object of the level builder"},
    {"level list built by an object that cannot",
     [](SceneRefusals&, json& s) {
         // The object named does exist in the scene, so this goes past an unresolved name: the
         // refusal must say that Map lacks the component wanted.
         SceneComponent(s, "LevelControllerPuzzle", "LevelControllerPuzzle")["gameCtrl"] = "Map";
         return std::string();
     },
     "LevelControllerPuzzle", "LevelControllerPuzzle.gameCtrl", "but \"Map\" has none"},
    {"no pool",
     [](SceneRefusals&, json& s) {
         // What is gone cannot be pointed at, so the refusal is placed on GameManager, the object
         // that needs it, and the field names what is missing.
         RemoveObject(s, "DictPool");
         return std::string();
     },
     "GameManager", "DictPool", "an object pool"},
    {"no level list",
     [](SceneRefusals&, json& s) {
         RemoveObject(s, "LevelControllerPuzzle");
         return std::string();
     },
     "GameManager", "LevelControllerPuzzle", "a level list"},
    {"no score list",
     [](SceneRefusals&, json& s) {
         SceneComponent(s, "GameManager", "GameManager")["scoreListView"] = nullptr;
         return std::string();
     },
     "GameManager", "GameManager.scoreListView", "the live leaderboard"},
    {"no level timer",
     [](SceneRefusals&, json& s) {
         SceneComponent(s, "GameManager", "GameManager")["timerView"] = nullptr;
         return std::string();
     },
     "GameManager", "GameManager.timerView", "ends each match"},
    {"no UI to tell",
     [](SceneRefusals&, json& s) {
         SceneComponent(s, "GameManager", "GameManager")["UiMap"] = nullptr;
         return std::string();
     },
     "GameManager", "GameManager.UiMap", "told when a match ends"},
    {"no levels",
     [](SceneRefusals&, json& s) {
         LevelList(s) = json::array();
         return std::string();
     },
     "LevelControllerPuzzle", "LevelControllerPuzzle.levelList", "at least one level"},
    {"a level without its template",
     [](SceneRefusals&, json& s) {
         // The index is part of the field expected: entry 1 of the list gives
         // levelList[1].levelPrefab.
         LevelList(s)[1]["levelPrefab"] = nullptr;
         return std::string();
     },
     "LevelControllerPuzzle", "LevelControllerPuzzle.levelList[1].levelPrefab",
     "the level's template"},
    {"the third arena without its born place",
     [](SceneRefusals& t, json& s) {
         // Renaming is enough to lose the object, since it is looked up by name. The path returned
         // makes the test expect the level's file and not the scene's.
         return t.BrokenLevel(s, 2, "templates/levels/ring",
                              [](json& l) { (*Node(l, "BornPlace"))["name"] = "Centre"; });
     },
     "", "BornPlace", "an object named \"BornPlace\""},
    {"a level without its setting",
     [](SceneRefusals& t, json& s) {
         return t.BrokenLevel(s, 1, "templates/levels/long_hall", [](json& l) {
             FindComponent(l["template"], "LevelController")->operator[]("setting") = nullptr;
         });
     },
     "", "setting", "the level's LevelSetting"},
    {"a level whose navigation does not bake",
     [](SceneRefusals& t, json& s) {
         // A hundredth of the size: no floor an agent fits on.
         return t.BrokenLevel(s, 2, "templates/levels/ring",
                              [](json& l) { l["template"]["scale"] = 0.01; });
     },
     "", "navigation", "no walkable surface"},
    // The levels bake side by side; the refusal is still the first level's, in play order,
    // although the third's broken part is found before the first's bake ends.
    {"a first arena whose navigation does not bake, before a third without its born place",
     [](SceneRefusals& t, json& s) {
         // The path of this level is dropped on purpose: only the first arena's is returned, so a
         // refusal that names the third one fails the test.
         t.BrokenLevel(s, 2, "templates/levels/ring",
                       [](json& l) { (*Node(l, "BornPlace"))["name"] = "Centre"; });
         return t.BrokenLevel(s, 0, "templates/levels/square_yard",
                              [](json& l) { l["template"]["scale"] = 0.01; });
     },
     "", "navigation", "no walkable surface"},
    {"a floor of a huge negative size",
     [](SceneRefusals& t, json& s) {
         // All three numbers are below zero, so the size is refused for its sign; the message must
         // quote the whole array as JSON writes it, with -1e30 as -1e+30.
         return t.BrokenLevel(s, 0, "templates/levels/square_yard", [](json& l) {
             (*FindComponent(*Node(l, "Floor"), "BoxCollider"))["size"] = {-1e30, -1, -1};
         });
     },
     "Square Yard/Floor", "BoxCollider.size", "numbers each > 0, not [-1e+30,-1,-1]"},
    {"a hole that delivers at once",
     [](SceneRefusals& t, json& s) {
         return t.BrokenLevel(s, 1, "templates/levels/long_hall", [](json& l) {
             // The first child is the one the path calls Hole 1. The bound on waitTime leaves out
             // 0 itself, as does the one on rebornTime in the next row.
             json& hole = (*Node(l, "Holes"))["children"][0];
             (*FindComponent(hole, "ScoreHole"))["waitTime"] = 0;
         });
     },
     "Long Hall/Holes/Hole 1", "ScoreHole.waitTime", "a number > 0, not 0"},
    {"a rebirth after no time",
     [](SceneRefusals&, json& s) {
         SceneComponent(s, "PlayerController", "PlayerController")["rebornTime"] = 0;
         return std::string();
     },
     "PlayerController", "PlayerController.rebornTime", "a number > 0, not 0"},
};

TEST_F(SceneRefusals, ASceneMissingWhatTheMatchNeedsIsRefusedAtLoadNamingIt) {
    UseScratchAssets();
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        json scene = Shipped("scenes/main");
        // Has to come before the Write below, since it edits the scene in place and may write
        // level files that the scene then refers to.
        const std::string named = c.breakIt(*this, scene);
        const std::string path = Write("main" + std::to_string(++n), scene);
        // An empty name stands for the scene's own file. The first row returns one, so main1 is
        // expected; the row of the third arena returns the path of level1, so that is expected
        // although main11 is what gets loaded.
        const std::string file = engine::Assets::FileOf(named.empty() ? path : named);
        try {
            engine::LoadSceneContent(path);
            ADD_FAILURE() << "loaded";
        } catch (const engine::ContentError& e) {
            EXPECT_EQ(e.file(), file) << e.what();
            EXPECT_EQ(e.objectPath(), c.object) << e.what();
            EXPECT_EQ(e.field(), c.field) << e.what();
            // A part is enough here, so the rest of the message can be reworded without touching
            // the table.
            EXPECT_NE(e.expected().find(c.expected), std::string::npos) << e.what();
        }
        // Nothing of the refused scene is left to run.
        EXPECT_TRUE(engine::World::Get().activeScene().GetRootGameObjects().empty());
    }
}

// The counterpart of the refusals: the unbroken files pass the same loading, and within two frames
// a level stands under Map.
TEST_F(SceneRefusals, TheShippedSceneLoadsAndBuildsItsFirstLevelWithoutAnError) {
    LoadShippedScene();
    EXPECT_NE(engine::World::Get().Find("GameManager"), nullptr);
    Frames(2);
    EXPECT_TRUE(engine::World::Get().Find("Map")->transform().childCount() > 0);
    for (const auto& entry : log.entries())
        EXPECT_NE(entry.level, engine::LogLevel::Error) << entry.text;
}

// The value is kept as JSON so that whole numbers and 1e30 fit the same table. Here expected is
// the full text, compared as a whole.
struct SettingCase {
    const char* key;
    json value;
    const char* expected;
};

TEST_F(SceneRefusals, AGuySettingOutOfRangeIsRefused) {
    UseScratchAssets();
    // The zeros test bounds that leave 0 out. The row for invincible uses -1 because 0 is allowed
    // there, and 1e30 goes over the upper bound of 100 on speed.
    const SettingCase cases[] = {
        {"standUpTime", 0, "a number > 0, not 0"},
        {"standUpTime", -2, "a number > 0, not -2"},
        {"radarCoolingTime", 0, "a number > 0, not 0"},
        {"speed", 1e30, "a number > 0 and <= 100, not 1e+30"},
        {"speed", 0, "a number > 0 and <= 100, not 0"},
        {"speedDrag", -1, "a number > 0 and <= 100, not -1"},
        {"invincible", -1, "a number >= 0, not -1"},
    };
    int n = 0;
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value.dump());
        json setting = Shipped("settings/guy");
        setting[c.key] = c.value;
        const std::string path = Write("guy" + std::to_string(++n), setting);
        try {
            engine::Assets::Load<GuySetting>(path);
            ADD_FAILURE() << "loaded";
        } catch (const engine::ContentError& e) {
            EXPECT_EQ(e.file(), engine::Assets::FileOf(path));
            EXPECT_EQ(e.field(), c.key);
            EXPECT_EQ(e.expected(), c.expected) << e.what();
        }
    }
}

TEST_F(SceneRefusals, AGuyWhoseBodiesOrCapsuleHaveNoSizeIsRefused) {
    UseScratchAssets();
    struct Part {
        const char* type;
        const char* key;
        json value;
        const char* field;
    };
    // The field expected is the component type and the key joined by a dot, without the object's
    // path, since the part broken is whichever comes first in the template.
    const Part parts[] = {
        {"Rigidbody", "mass", 0, "Rigidbody.mass"},
        {"Rigidbody", "mass", -3, "Rigidbody.mass"},
        {"CharacterController", "radius", 0, "CharacterController.radius"},
        {"CharacterController", "height", -1, "CharacterController.height"},
        {"CapsuleCollider", "radius", 0, "CapsuleCollider.radius"},
    };
    int n = 0;
    for (const Part& p : parts) {
        SCOPED_TRACE(std::string(p.type) + "." + p.key);
        json guy = Shipped("templates/guys/player");
        // The first component of the type, depth first.
        std::function<json*(json&)> find = [&](json& node) -> json* {
            // The node itself is tried before its children, and the first match ends the search
            // all the way up.
            if (json* c = FindComponent(node, p.type)) return c;
            if (node.contains("children"))
                for (json& child : node["children"])
                    if (json* c = find(child)) return c;
            // Tells the caller one level up to go on with the next sibling; at the root it means
            // the template has no such component.
            return nullptr;
        };
        json* component = find(guy["template"]);
        // Fatal, because the next line writes through the pointer.
        ASSERT_NE(component, nullptr);
        (*component)[p.key] = p.value;
        const std::string path = Write("player" + std::to_string(++n), guy);
        try {
            // The template is loaded alone, with no setting and no CheckGuyTemplate call, so the
            // refusal has to come from reading the component's values.
            engine::Assets::Load(path);
            ADD_FAILURE() << "loaded";
        } catch (const engine::ContentError& e) {
            EXPECT_EQ(e.file(), engine::Assets::FileOf(path));
            EXPECT_EQ(e.field(), p.field) << e.what();
            // Only the lower bound is looked for, since a field may have an upper one as well, as
            // in "a number > 0 and <= 100".
            EXPECT_NE(e.expected().find("a number > 0"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace content_test
