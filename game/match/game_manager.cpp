#include "game/match/game_manager.h"

#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/graph/events.h"
#include "engine/graph/scene_variables.h"
#include "engine/nav/level_geometry.h"
#include "engine/scene/fields.h"
#include "engine/scene/world.h"
#include "engine/tween/tween.h"
#include "game/match/content_checks.h"
#include "game/match/level_controller.h"
#include "game/match/player_controller.h"
#include "reporting/sarvo_sdk.h"
#include "toolkit/core/common_korvel.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/core/korvel_extensions_scene.h"
#include "toolkit/core/korvel_string_extensions.h"
#include "toolkit/hud/ui_timer_count_view.h"
#include "toolkit/hud/ui_timer_view.h"
#include "toolkit/levels/level_controller_puzzle.h"
#include "toolkit/levels/puzzle_level.h"
#include "toolkit/scoring/score_manager.h"
#include "toolkit/scoring/ui_score_list_view.h"

// A reference the scene left unset is reported, naming this object and the field, and the
// step that needs it is skipped: the rest of the match end (the stored level, the scene
// variable, the graphs) still happens, where a throw would leave it half done.

namespace {

constexpr const char* kBornPlace = "BornPlace";

Korvel::LevelControllerPuzzle* LevelList(const GameManager& self, const char* when) {
    Korvel::LevelControllerPuzzle* list = Korvel::LevelControllerPuzzle::instance.Get();
    if (!list)
        engine::Log::Error("GameManager on \"" + self.gameObject().Path() +
                           "\": no level list (LevelControllerPuzzle) in the scene to " + when);
    return list;
}

void Missing(const GameManager& self, const char* field, const char* what) {
    engine::Log::Error("GameManager on \"" + self.gameObject().Path() + "\": " + field +
                       " is not set, so " + what);
}

std::string LevelName(const Korvel::LevelItemPuzzle& level) {
    if (!level.levelname.empty()) return level.levelname;
    return level.levelPrefab ? level.levelPrefab->name() : std::string("(unnamed)");
}

// The level being played as the trace names it: its template's name, without the suffix
// every copy gets.
std::string PlayedLevel() {
    const LevelController* level = LevelController::instance.Get();
    std::string name = level ? level->gameObject().name() : std::string();
    if (constexpr std::string_view clone = "(Clone)"; name.ends_with(clone))
        name.resize(name.size() - clone.size());
    return name;
}

float PlayerScore() {
    const Korvel::ScoreManager* scores = Korvel::ScoreManager::instance.Get();
    const Korvel::PlayerScoreRow row =
        scores ? Korvel::ScoreManagerEx::FindPlayer(scores->Players()) : nullptr;
    return row ? static_cast<float>(row->score) : 0.0f;
}

}  // namespace

void GameManager::Fields(engine::FieldVisitor& v) {
    v("reloadScene", reloadScene);
    v("map", map);
    v("player", player);
    v("UiMap", UiMap);
    v("timerView", timerView);
    v("countView", countView);
    v("scoreListView", scoreListView);
    v("levelPrefab", levelPrefab);
    v("puzzleLevel", puzzleLevel);
}

void GameManager::OnValidate() {
    engine::World& world = engine::World::Get();
    if (engine::GameObject* o = world.Find("Map")) map = &o->transform();
    if (engine::GameObject* o = world.Find("Player")) player = o;
    if (engine::GameObject* o = world.Find("UIMapNew")) UiMap = o;
}

bool GameManager::GameType() const {
    bool running = false;
    engine::graph::SceneVariables::Get(kGameTypeVariable).TryGet(running);
    return running;
}

void GameManager::Start() {
    if (Korvel::LevelControllerPuzzle* list = LevelList(*this, "build the level"))
        list->BuildLevel();
    // Subscribed even when nothing was built, so that the match can still end and move on.
    Korvel::EventManager::GameType.Add(this, &GameManager::GameTypeChange);
    Korvel::EventManager::GameNext.Add(this, &GameManager::GameNext);
    Korvel::EventManager::GameLevelUp.Add(this, &GameManager::LevelUp);
}

void GameManager::BeforeBuild(const Korvel::LevelItemPuzzle& level, bool editor) {
    engine::Transform* parent = map.Get();
    if (!parent || editor) return;
    Korvel::LevelControllerPuzzle* list = Korvel::LevelControllerPuzzle::instance.Get();
    engine::Transform* root = parent;
    // The guys of a level rebuilt in place are its controller's; none at a scene's start.
    LevelController* before = LevelController::instance.Get();
    if (!list || !list->debugOpen) {
        if (!level.levelPrefab) {
            engine::Log::Error("Level \"" + LevelName(level) +
                               "\" has no level template: nothing built");
            return;
        }
        try {
            CheckLevelTemplate(*level.levelPrefab);
        } catch (const engine::ContentError& e) {
            // Nothing of a level that cannot be played is placed (no guys, no roster), and
            // nothing of the one before it stays in play either.
            engine::Log::Error(std::string("Level \"") + LevelName(level) +
                               "\" not built: " + e.what());
            Korvel::KorvelExtensions::Clear(*parent);
            return;
        }
        Korvel::KorvelExtensions::Clear(*parent);
        engine::Log::Info(level.levelPrefab->name());
        root = &engine::Instantiate(*level.levelPrefab, parent).transform();
    }
    // The old level's children are still there until the end of the frame, but they are
    // not under the new root, so the bake sees only the new level.
    try {
        engine::BakeLevel(*root, LevelName(level));
    } catch (const std::exception& e) {
        // The match can still be played without the mesh (the player walks; rivals stand),
        // so the build goes on rather than leaving the scene without a roster.
        engine::Log::Error(e.what());
    }
    engine::Transform* born = Korvel::KorvelExtensions::FindChildByName(*root, kBornPlace);
    if (!born)
        engine::Log::Error("Level \"" + LevelName(level) + "\" has no \"" + kBornPlace +
                           "\" object: the roster is created at the level's origin");
    PlayerController::Instance().GameBuild(false, born ? born->position() : root->position());
    // The guys and their scores stay: the controller of the level built now (a new one, or
    // the old one where it is not part of the level) takes them over before their level
    // goes at the end of the frame. Left to a controller that goes with it, they would go
    // too, and the next one would spawn new guys beside their nameless score rows.
    LevelController* after = LevelController::instance.Get();
    const bool afterGoes = after && root != parent && after->transform().IsChildOf(*parent) &&
                           !after->transform().IsChildOf(*root);
    if (before && after && !afterGoes) after->TakeGuys(*before);
}

void GameManager::GameBuild(bool /*editor*/) {}

void GameManager::GameTypeChange(bool ready) {
    engine::Log::Info("Game type: " + Korvel::KorvelStringExtensions::AddColor(
                                          ready ? "True" : "False", {0, 1, 0, 1}));
    // Every match runs to its clock, so every end is a completed level. Reading the
    // registry draws nothing and changes nothing: the match plays as it would unreported.
    if (ready)
        SarvoSDK::OnGameStarted(PlayedLevel());
    else
        SarvoSDK::OnGameFinished(true, PlayerScore(), PlayedLevel());
    if (!ready) GameEnd(false);
    engine::graph::RaiseHook(Korvel::EventNames::EventMangerUnitBool, ready);
}

void GameManager::GameEnd(bool /*win*/) {
    if (Korvel::UITimerCountView* count = countView.Get())
        count->gameObject().SetActive(false);
    else
        Missing(*this, "countView", "no rebirth countdown is hidden");
    LevelUp();
    engine::graph::SceneVariables::Set(kGameTypeVariable, false);
    if (engine::GameObject* ui = UiMap.Get())
        engine::graph::TriggerCustomEvent(*ui, kGameTypeChangeEvent);
    else
        Missing(*this, "UiMap", "the UI is not told that the match is over");
}

void GameManager::LevelUp() {
    if (Korvel::LevelControllerPuzzle* list = LevelList(*this, "move to the next level"))
        list->LevelUp();
}

void GameManager::GameNext() {
    if (!reloadScene) {
        if (Korvel::LevelControllerPuzzle* list = LevelList(*this, "rebuild the level"))
            list->BuildLevel();
        return;
    }
    // Delayed calls are tweens that outlive the scene: a rival's rebirth pending from this
    // match would otherwise run in the next one.
    engine::TweenService::Get().KillAll(false);
    engine::World& world = engine::World::Get();
    world.LoadScene(world.activeScene().buildIndex());
}

void GameManager::ShowDeadCount(float rebornTime, std::function<void()> callback) {
    Korvel::UITimerCountView* count = countView.Get();
    if (!count) {
        // Without the view the countdown would never end, and the player never come back.
        Missing(*this, "countView", "the player's rebirth comes without a countdown");
        if (callback) Korvel::CommonKorvel::Invoke(rebornTime, std::move(callback));
        return;
    }
    count->gameObject().SetActive(true);
    count->SetUp(rebornTime, std::move(callback), false);
}
