#pragma once
// Small match scenes built in code: the level list with lettered levels, the object pool,
// the game manager with its views, a map, a UI root whose graph hears "GameTypeChange"
// and the hook the game manager forwards GameType on, and a level controller with birth
// places (or none, for levels that bring their own). Guys are stand-ins: a root with one
// child carrying a StandInGuy, as the real guy templates are laid out. Everything that
// happens is written to one journal, in order.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/character/movement_input.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/graph/graph.h"
#include "engine/graph/graph_machine.h"
#include "engine/graph/graph_types.h"
#include "engine/graph/node.h"
#include "engine/graph/scene_variables.h"
#include "engine/nav/navigation.h"
#include "engine/nav/navigation_system.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_system.h"
#include "engine/scene/asset.h"
#include "engine/scene/fields.h"
#include "engine/scene/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "game/match/game_manager.h"
#include "game/match/game_reset.h"
#include "game/match/level_controller.h"
#include "game/match/level_setting.h"
#include "tests/support/temp_dir.h"
#include "toolkit/core/dict_pool.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/hud/ui_timer_count_view.h"
#include "toolkit/hud/ui_timer_view.h"
#include "toolkit/levels/level_controller_puzzle.h"
#include "toolkit/scoring/ui_score_list_view.h"

namespace match_test {

inline constexpr float kFrame = 1.0f / 60.0f;

inline std::vector<std::string> journal;

inline bool Journaled(const std::string& line) {
    for (const std::string& l : journal)
        if (l == line) return true;
    return false;
}

// Enter -> exit; writes "<label> <value>" to the journal.
struct JournalNode : engine::graph::Node {
    std::string label;
    engine::graph::ValueInput* what = nullptr;
    void Fields(engine::FieldVisitor& v) override { v("label", label); }
    void Definition() override {
        engine::graph::ControlOutput& exit = AddControlOutput("exit");
        AddControlInput("enter", [this, &exit](engine::graph::Flow& f) {
            journal.push_back(label + " " + f.Read(*what).ToString());
            return &exit;
        });
        what = &AddValueInput("what", engine::graph::ValueType::Any, engine::graph::Value());
    }
};

// Stands in for the guy: says when it is made and when its first frame runs, and what it
// sees of the match when the hub's GameType reaches it.
struct StandInGuy : engine::Component {
    void Awake() override { journal.push_back("spawn " + transform().parent()->name()); }
    void Start() override {
        journal.push_back("start " + transform().parent()->name());
        Korvel::EventManager::GameType.Add(this, &StandInGuy::Heard);
    }
    void Heard(bool started) {
        const bool timing = GameManager::Instance().timerView->timeStart;
        journal.push_back(std::string("guy hears ") + (started ? "True" : "False") +
                          (timing ? " with the clock running" : " with the clock stopped"));
    }
};

// Says when a level is placed.
struct LevelMark : engine::Component {
    void Awake() override { journal.push_back("level " + name()); }
};

// Counts the hub's GameType false.
struct EndCounter : engine::Component {
    int ends = 0;
    void Start() override {
        Korvel::EventManager::GameType.Add(this, [this](bool started) { ends += started ? 0 : 1; });
    }
};

// A guy template: its root, and the stand-in on a direct child.
inline std::unique_ptr<engine::Template> StandInGuyTemplate(const std::string& name) {
    return engine::Template::FromBuilder(
        name, [name](engine::Transform* parent) -> engine::GameObject& {
            engine::GameObject& root = engine::World::Get().CreateObject(name, parent);
            engine::GameObject& character =
                engine::World::Get().CreateObject("Character", &root.transform());
            character.AddComponent<StandInGuy>();
            character.AddComponent<engine::MovementInput>();
            return root;
        });
}

class MatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGame();
        engine::Log::SetEcho(false);
        engine::Prefs::UseFile(temp_ / "prefs.json");
        engine::RegisterGraphTypes();
        engine::graph::NodeRegistry::Register<JournalNode>("JournalNode");
        journal.clear();
        uiGraph_ = engine::graph::Graph::FromJson(nlohmann::json::parse(R"({"type": "Graph",
            "nodes": [{"id": "end", "node": "CustomEvent", "settings": {"name": "GameTypeChange"}},
                      {"id": "hook", "node": "OnHook", "settings": {"hook": "EventMangerUnitBool"}},
                      {"id": "saw", "node": "JournalNode", "settings": {"label": "ui event"}},
                      {"id": "heard", "node": "JournalNode", "settings": {"label": "hook"}}],
            "flows": [["end.trigger", "saw.enter"], ["hook.trigger", "heard.enter"]],
            "values": [["hook.value", "heard.what"]]})"));
        timerGraph_ = ShowGraph("timer shows");
        boardGraph_ = ShowGraph("leaderboard shows");
        playerGuy_ = Guy("Player");
        rivalGuy_ = Guy("Rival");
        setting.Player = playerGuy_.get();
        setting.NPC = rivalGuy_.get();
        for (char letter : std::string("ABC"))
            levels_.push_back(Level(std::string("Arena ") + letter));
    }
    void TearDown() override {
        ResetGame();
        engine::Log::SetEcho(true);
        // Later tests must not write into this folder once it is gone.
        engine::Prefs::UseFile(temp_ / "after.json");
    }

    // A graph that writes "<label> <shown>" on the custom event "Show".
    static std::unique_ptr<engine::graph::Graph> ShowGraph(const std::string& label) {
        nlohmann::json graph = nlohmann::json::parse(R"({"type": "Graph",
            "nodes": [{"id": "show", "node": "CustomEvent", "settings": {"name": "Show", "argumentCount": 1}},
                      {"id": "saw", "node": "JournalNode", "settings": {"label": ""}}],
            "flows": [["show.trigger", "saw.enter"]],
            "values": [["show.arg0", "saw.what"]]})");
        graph["nodes"][1]["settings"]["label"] = label;
        return engine::graph::Graph::FromJson(graph);
    }

    // A level: a floor to bake, the "BornPlace" below a group (found depth first), a mark.
    static std::unique_ptr<engine::Template> Level(const std::string& name,
                                                   bool withBornPlace = true,
                                                   bool withFloor = true) {
        return engine::Template::FromBuilder(
            name,
            [name, withBornPlace, withFloor](engine::Transform* parent) -> engine::GameObject& {
                engine::World& w = engine::World::Get();
                engine::GameObject& root = w.CreateObject(name, parent);
                if (withFloor) {
                    engine::GameObject& floor = w.CreateObject("Floor", &root.transform());
                    floor.transform().localPosition(engine::Vector3(0, -0.25f, 0));
                    floor.AddComponent<engine::BoxCollider>().size(engine::Vector3(20, 0.5f, 20));
                }
                engine::GameObject& props = w.CreateObject("Props", &root.transform());
                if (withBornPlace) {
                    engine::GameObject& born = w.CreateObject("BornPlace", &props.transform());
                    born.transform().localPosition(engine::Vector3(1, 0, 2));
                }
                root.AddComponent<LevelMark>();
                return root;
            });
    }

    static std::unique_ptr<engine::Template> Guy(const std::string& name) {
        return StandInGuyTemplate(name);
    }

    // The scene, in the order a scene file would create it. `births` birth places along x.
    void BuildScene() {
        engine::World& w = engine::World::Get();
        engine::graph::SceneVariables::Set("GameType", true);
        engine::GameObject& managerObject = w.CreateObject("GameManager");
        engine::GameObject& listObject = w.CreateObject("LevelControllerPuzzle");
        auto& list = static_cast<Korvel::LevelControllerPuzzle&>(
            w.AttachWithoutHooks(listObject, std::make_unique<Korvel::LevelControllerPuzzle>()));
        list.deleteAll = deleteAll;
        list.debugOpen = debugOpen;
        list.gameCtrl = &managerObject;
        for (const auto& level : levels_) list.levelList.push_back({level->name(), level.get(), 0});
        w.RunCreationHooks(list);
        w.CreateObject("DictPool").AddComponent<Korvel::DictPool>();

        manager = &managerObject.AddComponent<GameManager>();
        manager->reloadScene = reloadScene;
        engine::GameObject& map = w.CreateObject("Map");
        if (debugOpen) {
            engine::GameObject& placed = w.CreateObject("Placed level", &map.transform());
            engine::GameObject& born = w.CreateObject("BornPlace", &placed.transform());
            born.transform().position(engine::Vector3(7, 0, 7));
        }
        engine::GameObject& ui = w.CreateObject("UIMapNew");
        ui.AddComponent<engine::graph::GraphMachine>().graph = uiGraph_.get();
        manager->OnValidate();
        manager->timerView = &View<Korvel::UITimerView>("Timer", ui);
        manager->timerView->gameObject().AddComponent<engine::graph::GraphMachine>().graph =
            timerGraph_.get();
        manager->countView = &View<Korvel::UITimerCountView>("Count", ui);
        engine::GameObject& board = w.CreateObject("Leaderboard", &ui.transform());
        board.AddComponent<engine::graph::GraphMachine>().graph = boardGraph_.get();
        manager->scoreListView = &board.AddComponent<Korvel::UIScoreListView>();

        if (sceneController) {
            engine::GameObject& controllerObject = w.CreateObject("LevelController");
            controller = &controllerObject.AddComponent<LevelController>();
            controller->setting = &setting;
            for (int i = 0; i < births; ++i) {
                engine::GameObject& place = w.CreateObject("Birth " + std::to_string(i));
                place.transform().position(engine::Vector3(static_cast<float>(3 * i), 0, 0));
                controller->bornPlaces.emplace_back(&place.transform());
            }
        }
        counter = &w.CreateObject("Ends").AddComponent<EndCounter>();
    }

    // The scene as build index 0, loaded the way a scene reload loads it again.
    void LoadScene() {
        engine::World::Get().SetBuildScene(0, "Arena", [this](engine::Scene&) { BuildScene(); });
        engine::World::Get().LoadSceneNow(0);
    }

    template <class V>
    static V& View(const char* name, engine::GameObject& ui) {
        engine::GameObject& o = engine::World::Get().CreateObject(name, &ui.transform());
        V& view = o.AddComponent<V>();
        view.text =
            engine::World::Get().CreateObject("Text", &o.transform()).AddComponent<engine::Text>();
        return view;
    }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::World::Get().Frame(kFrame);
    }
    static void Start() { Korvel::EventManager::GameType.Invoke(true); }

    // The spawned roots, player first, then the rivals in birth-place order.
    std::vector<engine::Transform*> Guys() const {
        std::vector<engine::Transform*> out;
        for (StandInGuy* g : engine::World::Get().FindObjectsByType<StandInGuy>())
            out.push_back(g->transform().parent());
        return out;
    }

    LevelSetting setting;
    int births = 5;
    bool deleteAll = false;
    bool debugOpen = false;
    bool reloadScene = true;
    // Off for levels that bring their own level controller and birth places.
    bool sceneController = true;
    GameManager* manager = nullptr;
    LevelController* controller = nullptr;
    EndCounter* counter = nullptr;
    std::vector<std::unique_ptr<engine::Template>> levels_;
    engine::LogCapture log;

  private:
    engine::test::TempDir temp_;
    std::unique_ptr<engine::graph::Graph> uiGraph_, timerGraph_, boardGraph_;
    std::unique_ptr<engine::Template> playerGuy_, rivalGuy_;
};

}  // namespace match_test
