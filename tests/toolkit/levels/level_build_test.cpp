// Building the current level: the first ILevelBuild on gameCtrl is called with the level,
// Rand is re-seeded from the level at every build, and the cases where nothing is built
// (an empty list, no builder, a level without a template). Also the editor tools and a
// level list authored in a scene file.

#include "toolkit/levels/level_build.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/runtime/engine.h"
#include "engine/scene/asset.h"
#include "engine/scene/registry.h"
#include "level_fixture.h"
#include "toolkit/levels/level_types.h"

namespace Korvel::levels_test {
namespace {

using engine::GameObject;
using engine::Prefs;
using engine::Template;

struct BuilderSpy : engine::Component, ILevelBuild {
    std::vector<std::string> calls;
    const Template* builtTemplate = nullptr;
    uint32_t firstDraw = 0;  // what the level builder drew from Rand during BeforeBuild
    std::function<void(const LevelItemPuzzle&)> during;

    void BeforeBuild(const LevelItemPuzzle& level, bool editor) override {
        calls.push_back("BeforeBuild " + level.levelname + (editor ? " editor" : ""));
        builtTemplate = level.levelPrefab;
        firstDraw = LevelControllerPuzzle::instance->Rand.NextU32();
        if (during) during(level);
    }
    void GameBuild(bool editor) override {
        calls.push_back(std::string("GameBuild") + (editor ? " editor" : ""));
    }
};

// Stands for the game manager: builds the current level on its first frame.
struct GameManagerSpy : BuilderSpy {
    void Start() override { LevelControllerPuzzle::instance->BuildLevel(); }
};

struct Bystander : engine::Component {};

uint32_t FirstDraw(int32_t seed) {
    engine::Prng fresh(static_cast<uint32_t>(seed));
    return fresh.NextU32();
}

bool AnyError(const engine::LogCapture& log) {
    for (const engine::LogEntry& e : log.entries())
        if (e.level == engine::LogLevel::Error) return true;
    return false;
}

class Build : public LevelTest {
  protected:
    std::unique_ptr<Template> arena =
        Template::FromBuilder("Arena", [](engine::Transform* parent) -> GameObject& {
            return engine::World::Get().CreateObject("Arena", parent);
        });

    // Levels "A", "B", ... all of the arena template.
    std::vector<LevelItemPuzzle> Levels(int count) {
        std::vector<LevelItemPuzzle> list = Lettered(count);
        for (LevelItemPuzzle& item : list) item.levelPrefab = arena.get();
        return list;
    }

    void SetUp() override {
        LevelTest::SetUp();
        gameManagerObject = &World().CreateObject("GameManager");
    }
    GameObject* gameManagerObject = nullptr;
};

TEST_F(Build, TheGameManagersFirstFrameBuildsTheStoredLevelThroughTheFirstBuilderOnly) {
    gameManagerObject->AddComponent<Bystander>();
    auto& manager = gameManagerObject->AddComponent<GameManagerSpy>();
    auto& second = gameManagerObject->AddComponent<BuilderSpy>();
    Prefs::SetInt("levelIndex", 2);
    MakeController([&](LevelControllerPuzzle& l) {
        l.levelList = Levels(4);
        l.gameCtrl = gameManagerObject;
    });
    EXPECT_TRUE(manager.calls.empty()) << "creation builds nothing";

    World().Frame(kFrame);

    EXPECT_EQ(manager.calls, (std::vector<std::string>{"BeforeBuild C", "GameBuild"}));
    EXPECT_EQ(manager.builtTemplate, arena.get());
    EXPECT_TRUE(second.calls.empty());
}

TEST_F(Build, RandIsReseededFromTheLevelsSeedAtEveryBuild) {
    auto& spy = gameManagerObject->AddComponent<BuilderSpy>();
    LevelControllerPuzzle& c = MakeController([&](LevelControllerPuzzle& l) {
        l.levelList = Levels(3);
        l.levelList[1].seed = -7;
        l.gameCtrl = gameManagerObject;
    });

    c.BuildLevel();
    EXPECT_EQ(spy.firstDraw, FirstDraw(100));
    c.BuildLevel();
    EXPECT_EQ(spy.firstDraw, FirstDraw(100)) << "the draw of the first build is forgotten";
    c.LevelUp();
    c.BuildLevel();
    EXPECT_EQ(spy.firstDraw, FirstDraw(-7));
    EXPECT_NE(FirstDraw(100), FirstDraw(-7));
}

TEST_F(Build, TheEditorFormPassesTrueToBothCalls) {
    auto& spy = gameManagerObject->AddComponent<BuilderSpy>();
    LevelControllerPuzzle& c = MakeController([&](LevelControllerPuzzle& l) {
        l.levelList = Lettered(2);  // no templates: the editor build places nothing
        l.gameCtrl = gameManagerObject;
    });
    c.BuildLevelEditor();
    EXPECT_EQ(spy.calls, (std::vector<std::string>{"BeforeBuild A editor", "GameBuild editor"}));
    EXPECT_FALSE(AnyError(log));
}

TEST_F(Build, AnEmptyListAsksForLevelInformationAndBuildsNothing) {
    auto& spy = gameManagerObject->AddComponent<BuilderSpy>();
    LevelControllerPuzzle& c =
        MakeController([&](LevelControllerPuzzle& l) { l.gameCtrl = gameManagerObject; });
    log.Clear();
    c.BuildLevel();
    c.BuildLevelEditor();
    ASSERT_EQ(log.entries().size(), 2u);
    for (const engine::LogEntry& e : log.entries()) {
        EXPECT_EQ(e.level, engine::LogLevel::Error);
        EXPECT_EQ(e.text, "Put some level information");
    }
    EXPECT_TRUE(spy.calls.empty());
}

struct NoBuilderCase {
    const char* name;
    std::function<void(GameObject& gameManager, LevelControllerPuzzle&)> arrange;
    friend void PrintTo(const NoBuilderCase& c, std::ostream* os) { *os << c.name; }
};

const NoBuilderCase kNoBuilder[] = {
    {"no gameCtrl", [](GameObject&, LevelControllerPuzzle& c) { c.gameCtrl = nullptr; }},
    {"gameCtrl destroyed",
     [](GameObject& gm, LevelControllerPuzzle&) {
         engine::World::Get().Destroy(gm);
         engine::World::Get().Frame(kFrame);
     }},
    {"no ILevelBuild on gameCtrl",
     [](GameObject& gm, LevelControllerPuzzle&) { gm.AddComponent<Bystander>(); }},
};

class NoBuilder : public Build, public ::testing::WithParamInterface<NoBuilderCase> {};

TEST_P(NoBuilder, BuildsNothingSaysNothingAndStillReseedsRand) {
    LevelControllerPuzzle& c = MakeController([&](LevelControllerPuzzle& l) {
        l.levelList = Levels(2);
        l.gameCtrl = gameManagerObject;
    });
    GetParam().arrange(*gameManagerObject, c);
    c.Rand.NextU32();
    c.BuildLevel();
    EXPECT_FALSE(AnyError(log));
    EXPECT_EQ(c.Rand.NextU32(), FirstDraw(100));
}

INSTANTIATE_TEST_SUITE_P(Table, NoBuilder, ::testing::ValuesIn(kNoBuilder),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST_F(Build, ALevelWithoutATemplateIsRefusedByNameUnlessTheSceneKeepsItsOwnLevel) {
    auto& spy = gameManagerObject->AddComponent<BuilderSpy>();
    LevelControllerPuzzle& c = MakeController([&](LevelControllerPuzzle& l) {
        l.levelList = Levels(3);
        l.levelList[1] = {"Docks", nullptr, 5};
        l.gameCtrl = gameManagerObject;
    });
    c.levelIndex = 1;
    c.BuildLevel();
    EXPECT_TRUE(log.Contains("Level \"Docks\" (position 1) has no level template: nothing built"));
    EXPECT_TRUE(spy.calls.empty());

    c.debugOpen = true;
    c.BuildLevel();
    EXPECT_EQ(spy.calls, (std::vector<std::string>{"BeforeBuild Docks", "GameBuild"}));
}

TEST_F(Build, APositionOutsideTheListIsRefusedInsteadOfBuiltPastTheEnd) {
    auto& spy = gameManagerObject->AddComponent<BuilderSpy>();
    LevelControllerPuzzle& c = MakeController([&](LevelControllerPuzzle& l) {
        l.levelList = Levels(3);
        l.gameCtrl = gameManagerObject;
    });
    for (int32_t index : {3, -1}) {
        c.levelIndex = index;
        c.BuildLevel();
        EXPECT_TRUE(log.Contains("Level index " + std::to_string(index) +
                                 " is outside the level list (3 levels): nothing built"));
    }
    EXPECT_TRUE(spy.calls.empty());
}

TEST_F(Build, TheBuilderKeepsItsLevelWhenItMovesTheListOnDuringTheBuild) {
    auto& spy = gameManagerObject->AddComponent<BuilderSpy>();
    LevelControllerPuzzle& c = MakeController([&](LevelControllerPuzzle& l) {
        l.levelList = Levels(6);
        l.gameCtrl = gameManagerObject;
    });
    c.levelIndex = 5;
    std::string seenAfter;
    spy.during = [&](const LevelItemPuzzle& level) {
        LevelControllerPuzzle::instance->LevelUp();  // past the end: the list is reshuffled
        seenAfter = level.levelname;
    };
    c.BuildLevel();
    EXPECT_EQ(seenAfter, "F");
}

TEST_F(Build, AddEmptyLevelMakesFiftyPlaceholders) {
    LevelControllerPuzzle& c =
        MakeController([&](LevelControllerPuzzle& l) { l.levelList = Levels(3); });
    c.AddEmptyLevel();
    ASSERT_EQ(c.levelList.size(), 50u);
    for (int k = 1; k <= 50; ++k) {
        const LevelItemPuzzle& item = c.levelList[static_cast<size_t>(k - 1)];
        EXPECT_EQ(item.levelname, "Level " + std::to_string(k));
        EXPECT_EQ(item.levelPrefab, nullptr);
        EXPECT_EQ(item.seed, 0);
    }
}

TEST_F(Build, GetLevelFillsTheListFromTheLookupAndFindsNothingAtRunTime) {
    auto docks = Template::FromBuilder("Docks", [](engine::Transform* parent) -> GameObject& {
        return engine::World::Get().CreateObject("Docks", parent);
    });
    LevelControllerPuzzle& c =
        MakeController([&](LevelControllerPuzzle& l) { l.levelList = Levels(3); });

    Template* found[] = {docks.get(), arena.get()};
    c.GetLevel(found);
    ASSERT_EQ(c.levelList.size(), 2u);
    EXPECT_EQ(Names(c.levelList), (std::vector<std::string>{"Docks", "Arena"}));
    EXPECT_EQ(c.levelList[1].levelPrefab, arena.get());
    EXPECT_EQ(c.levelList[1].seed, 0);

    c.GetLevel();
    EXPECT_TRUE(c.levelList.empty());
}

// -------------------------------------------------------------------- content files

class AuthoredList : public Build {
  protected:
    void SetUp() override {
        Build::SetUp();
        previousRoot_ = engine::Assets::Root();
        engine::Assets::Clear();
        engine::Assets::SetRoot(TempDir() / "assets");
        RegisterLevelTypes();
        engine::TypeRegistry::RegisterComponent<GameManagerSpy>("GameManagerSpy");
        Write("templates/forest", R"({ "template": { "name": "Forest" } })");
        Write("templates/docks", R"({ "template": { "name": "Docks" } })");
    }
    void TearDown() override {
        engine::ResetEngine();
        engine::Assets::Clear();
        engine::Assets::SetRoot(previousRoot_);
        Build::TearDown();
    }
    void Write(const std::string& path, const std::string& text) {
        const std::filesystem::path file = engine::Assets::Root() / (path + ".json");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

  private:
    std::filesystem::path previousRoot_;
};

TEST_F(AuthoredList, ASceneFileAuthorsTheListAndItsFlags) {
    Write("scenes/main", R"({ "scene": "Main", "objects": [
      { "name": "GameManager", "components": [ { "type": "GameManagerSpy" } ] },
      { "name": "Levels", "components": [ { "type": "LevelControllerPuzzle",
          "deleteAll": true, "passLevelOne": false, "OutLevelWhenClearance": [1, 0],
          "gameCtrl": "GameManager", "levelIndex": 1,
          "levelList": [
            { "levelname": "Forest", "levelPrefab": "templates/forest", "seed": 7 },
            { "levelname": "Docks", "levelPrefab": "templates/docks", "seed": 8 } ] } ] } ] })");
    engine::ResetEngine();
    engine::LoadSceneContent("scenes/main");

    LevelControllerPuzzle& c = *LevelControllerPuzzle::instance;
    EXPECT_FALSE(c.passLevelOne);
    EXPECT_TRUE(c.loopLevel) << "unauthored fields keep their defaults";
    EXPECT_EQ(c.OutLevelWhenClearance, (std::vector<int32_t>{1, 0}));
    ASSERT_EQ(c.levelList.size(), 2u);
    EXPECT_EQ(c.levelList[0].seed, 7);
    EXPECT_EQ(c.levelList[1].levelPrefab, &engine::Assets::Load("templates/docks"));

    World().Frame(kFrame);
    auto* manager = World().Find("GameManager")->GetComponent<GameManagerSpy>();
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"BeforeBuild Docks", "GameBuild"}));
    EXPECT_EQ(manager->firstDraw, FirstDraw(8));
}

TEST_F(AuthoredList, ALevelRecordNamingAMissingTemplateStopsTheLoad) {
    Write("scenes/main", R"({ "scene": "Main", "objects": [
      { "name": "Levels", "components": [ { "type": "LevelControllerPuzzle",
          "levelList": [ { "levelname": "Forest", "levelPrefab": "templates/nowhere" } ] } ] } ] })");
    engine::ResetEngine();
    try {
        engine::LoadSceneContent("scenes/main");
        FAIL() << "loaded";
    } catch (const engine::ContentError& e) {
        EXPECT_EQ(e.file(), "assets/scenes/main.json");
        EXPECT_NE(e.field().find("levelPrefab"), std::string::npos) << e.field();
    }
    EXPECT_EQ(World().objectCount(), 0u);
}

}  // namespace
}  // namespace Korvel::levels_test
