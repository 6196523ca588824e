// The shipped scene: it loads from the build list with every file it leads to, carries the
// objects the match looks up by name, sets the shipping values and the layer matrix, and
// its two pages start the match and move on from it.

#include <algorithm>

#include "content_fixture.h"
#include "engine/graph/events.h"
#include "engine/input/joystick.h"
#include "engine/physics/physics.h"
#include "game/guys/guy_setting.h"
#include "game/guys/player_body.h"
#include "game/match/content_checks.h"
#include "game/match/game_manager.h"
#include "game/match/level_setting.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/hud/ui_timer_count_view.h"
#include "toolkit/hud/ui_timer_view.h"
#include "toolkit/levels/level_controller_puzzle.h"
#include "toolkit/movement/player_character_input_manager.h"
#include "toolkit/scoring/ui_score_list_view.h"

namespace content_test {
namespace {

// Counts the hub's GameNext while it lives.
struct NextCounter : engine::Component {
    int heard = 0;
    // The subscription is made here and not on construction, so a test has to run frames between
    // adding the component and raising the event, or heard stays 0.
    void Start() override {
        Korvel::EventManager::GameNext.Add(this, [this] { ++heard; });
    }
};

using SceneContent = ContentTest;

TEST_F(SceneContent, TheBuildListsFirstSceneLoadsWithTheObjectsTheMatchFindsByName) {
    LoadShippedScene();
    EXPECT_EQ(engine::World::Get().activeScene().name(), "Main");
    engine::World& w = engine::World::Get();
    for (const char* name :
         {"GameManager", "Map", "Player", "UIMapNew", "LevelControllerPuzzle", "CameraManager",
          "VirtualCamera", "InputManager", "DictPool", "ScoreManager", "PlayerController"})
        EXPECT_NE(w.Find(name), nullptr) << name;
    engine::GameObject* ui = w.Find("UIMapNew");
    // Fatal, unlike the checks in the loop above, because the next lines go through the pointer.
    ASSERT_NE(ui, nullptr);
    EXPECT_NE(ui->transform().Find("StartPage"), nullptr);
    EXPECT_NE(ui->transform().Find("ResultPage"), nullptr);
    // The editor's wiring, as stored.
    const GameManager& manager = *w.FindFirstObjectByType<GameManager>();
    // Compared by address: map must be the very transform of the scene's Map object, and UiMap the
    // object itself, not merely something of the same name.
    EXPECT_EQ(manager.map.Get(), &w.Find("Map")->transform());
    EXPECT_EQ(manager.UiMap.Get(), ui);
    EXPECT_TRUE(manager.timerView && manager.countView && manager.scoreListView);
    for (const auto& entry : log.entries())
        EXPECT_NE(entry.level, engine::LogLevel::Error) << entry.text;
}

TEST_F(SceneContent, TheSettingsHoldTheirDefaultsAndLeadToTwoWholeGuys) {
    // A default-constructed setting gives the values to compare with, so a change to a default in
    // the code or to the shipped file alone fails here.
    const GuySetting defaults;
    const auto& guy = engine::Assets::Load<GuySetting>("settings/guy");
    EXPECT_EQ(guy.speed, defaults.speed);
    EXPECT_EQ(guy.speedDrag, defaults.speedDrag);
    EXPECT_EQ(guy.jumpHeight, defaults.jumpHeight);
    EXPECT_EQ(guy.radarCoolingTime, defaults.radarCoolingTime);
    EXPECT_EQ(guy.standUpTime, defaults.standUpTime);
    EXPECT_EQ(guy.invincible, defaults.invincible);
    const auto& level = engine::Assets::Load<LevelSetting>("settings/level");
    EXPECT_EQ(level.levelTime, 3);
    // Both references are followed below, so an empty one has to end the test first.
    ASSERT_TRUE(level.Player && level.NPC);
    // The role matters: the rival's check asks for more, and the player's template does not pass
    // as a Rival.
    EXPECT_NO_THROW(CheckGuyTemplate(*level.Player, GuyRole::Player));
    EXPECT_NO_THROW(CheckGuyTemplate(*level.NPC, GuyRole::Rival));
}

TEST_F(SceneContent, TheShippingSceneKeepsProgressDrivesTheThirdPersonGuyAndStartsWaiting) {
    engine::World& w = engine::World::Get();
    // A namesake kept across loads (a headless run's own objects) is not the scene's.
    engine::GameObject& kept = w.CreateObject("InputManager");
    w.DontDestroyOnLoad(kept);
    LoadShippedScene();
    // The namesake was there before the load and is still empty, so the scene's InputManager
    // components went onto an object of the scene's own.
    EXPECT_TRUE(kept.components().empty());
    const auto* list = w.FindFirstObjectByType<Korvel::LevelControllerPuzzle>();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->deleteAll);
    EXPECT_GE(list->levelList.size(), 3u);
    const auto* input = w.FindFirstObjectByType<Korvel::PlayerCharacterInputManager>();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->type, Korvel::PlayerCharacterInputSystemType::ThirdPerson);
    EXPECT_TRUE(input->joystick);
    // Starts as the opposite of the value expected, so a read that left it untouched could not
    // pass.
    bool running = true;
    ASSERT_TRUE(engine::graph::SceneVariables::Get("GameType").TryGet(running));
    EXPECT_FALSE(running);
}

TEST_F(SceneContent, TheSceneSetsTheGuysLayerMatrix) {
    using namespace GuyLayers;
    using engine::Physics;
    Physics::IgnoreLayerCollision(0,
                                  1);  // left by an earlier scene: the scene's matrix replaces it
    LoadShippedScene();
    struct Pair {
        int a, b;
        bool ignored;
    };
    // The first row spells out Pair so that the list's type can be deduced for the rest. By these
    // rows kRadar and kHole meet kGuy and none of the other layers listed, while kGuy and kRagdoll
    // pass through each other but both meet layer 0. The last row shows that the pair ignored
    // before the load was cleared.
    for (const Pair& p : {Pair{kGuy, kRagdoll, true},
                          {kGuy, kGuy, false},
                          {kGuy, 0, false},
                          {kRagdoll, kRagdoll, false},
                          {kRagdoll, 0, false},
                          {kRadar, kGuy, false},
                          {kRadar, 0, true},
                          {kRadar, kRagdoll, true},
                          {kRadar, kRadar, true},
                          {kRadar, kHole, true},
                          {kHole, kGuy, false},
                          {kHole, 0, true},
                          {kHole, kRagdoll, true},
                          {kHole, 20, true},
                          {0, 1, false}}) {
        SCOPED_TRACE(testing::Message() << p.a << " and " << p.b);
        EXPECT_EQ(Physics::GetIgnoreLayerCollision(p.a, p.b), p.ignored);
    }
}

TEST_F(SceneContent, StartRaisesGameTypeWithTheSceneVariableSetAndNextRaisesGameNext) {
    LoadShippedScene();
    engine::World& w = engine::World::Get();
    engine::GameObject& counterObject = w.CreateObject("Counter");
    // Next reloads the scene at once (outside a frame): the counter must outlive it.
    w.DontDestroyOnLoad(counterObject);
    auto& counter = counterObject.AddComponent<NextCounter>();
    // Lets the counter's Start subscribe before Next is raised, and shows that time alone does not
    // start the match clock.
    Frames(60);
    const GameManager& manager = *w.FindFirstObjectByType<GameManager>();
    ASSERT_TRUE(manager.timerView);
    EXPECT_FALSE(manager.timerView->timeStart);

    engine::graph::TriggerCustomEvent(*w.Find("StartPage"), "Start");
    bool running = false;
    EXPECT_TRUE(engine::graph::SceneVariables::Get("GameType").TryGet(running) && running);
    // The level controller heard GameType true: the clock runs a three-minute match.
    EXPECT_TRUE(manager.timerView->timeStart);
    // The shipped levelTime of 3 is in minutes and the timer counts seconds: 3 * 60 = 180.
    EXPECT_FLOAT_EQ(manager.timerView->timeTotal, 180.0f);

    // A Ref can tell that its object is gone, which a plain pointer cannot. The manager reference
    // above belongs to the scene that Next throws away, so nothing may use it after the next line.
    const engine::Ref<GameManager> before(w.FindFirstObjectByType<GameManager>());
    engine::graph::TriggerCustomEvent(*w.Find("ResultPage"), "Next");
    EXPECT_EQ(counter.heard, 1);
    EXPECT_FALSE(before) << "GameNext reloads the scene";
}

TEST_F(SceneContent, ASecondAfterTheSceneStartsStartPutsEveryGuyOfTheArenaInIdle) {
    LoadShippedScene();
    Frames(60);
    engine::World& w = engine::World::Get();
    const std::vector<PlayerBody*> guys = w.FindObjectsByType<PlayerBody>();
    // Fatal on a wrong count, since the checks below speak for the whole arena: one guy without
    // NPC set and, by the count after this, seven with it.
    ASSERT_EQ(guys.size(), 8u);
    for (const PlayerBody* guy : guys)
        EXPECT_EQ(guy->CurrentState(), PlayerStateType::Wait) << guy->name();
    EXPECT_EQ(std::count_if(guys.begin(), guys.end(), [](const PlayerBody* g) { return !g->NPC; }),
              1);
    engine::graph::TriggerCustomEvent(*w.Find("StartPage"), "Start");
    Frames(1);
    // The pointers taken before Start are read again, so it is the same bodies that must have
    // changed state after a single frame.
    for (const PlayerBody* guy : guys)
        EXPECT_EQ(guy->CurrentState(), PlayerStateType::Idle) << guy->name();
    // Two more seconds at the rate of 60 frames to the second, so that errors raised by guys in
    // play reach the log before it is read.
    Frames(120);
    for (const auto& entry : log.entries())
        EXPECT_NE(entry.level, engine::LogLevel::Error) << entry.text;
}

TEST_F(SceneContent, StoredProgressSurvivesTheShippingSceneAndGoesWithDeleteAll) {
    // Each pass stores its own progress before loading, because the values have to be there when
    // the scene comes up and the deleteAll pass wipes them.
    for (const bool deleteAll : {false, true}) {
        SCOPED_TRACE(deleteAll ? "deleteAll" : "shipping");
        engine::Prefs::SetInt("levelIndex", 2);
        engine::Prefs::SetInt("BestScore", 7);
        UseScratchAssets();
        nlohmann::json scene = Shipped("scenes/main");
        for (nlohmann::json& o : scene["objects"])
            if (nlohmann::json* list = FindComponent(o, "LevelControllerPuzzle"))
                (*list)["deleteAll"] = deleteAll;
        const std::string path = Write("main", scene);
        engine::World::Get().SetBuildScene(
            0, "Main", [path](engine::Scene&) { engine::LoadSceneContent(path); });
        engine::World::Get().LoadSceneNow(0);
        const auto* list =
            engine::World::Get().FindFirstObjectByType<Korvel::LevelControllerPuzzle>();
        ASSERT_NE(list, nullptr);
        // With deleteAll off the list resumes at the stored index 2; with it on the stored index
        // is gone and the list starts at 0.
        EXPECT_EQ(list->levelIndex, deleteAll ? 0 : 2);
        // Asked apart from the value, because GetInt also gives 0 for a key that is not stored and
        // so could not tell a wiped score from a score of 0.
        EXPECT_EQ(engine::Prefs::HasKey("BestScore"), !deleteAll);
        EXPECT_EQ(engine::Prefs::GetInt("BestScore"), deleteAll ? 0 : 7);
        // Clears this pass's game, then points the assets away from the scratch copies, so that
        // the next pass starts from the shipped files again.
        ResetGame();
        engine::Assets::SetRoot(shippedRoot());
    }
}

}  // namespace
}  // namespace content_test
