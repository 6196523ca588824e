#pragma once
// Runs one match of the scene: builds the current level of the level list on the first
// frame, follows the hub's GameType, ends the match (advancing the stored level), moves on
// to the next match on GameNext, and shows the player's rebirth countdown for the roster.
// It is the level builder the level list calls back through ILevelBuild. Each match's start
// and end (its level, the player's score) are reported through SarvoSDK (reporting/).
//
// Its first frame must come before the first frame of every guy, since each guy joins the
// roster that the build creates: the guys are spawned during the level controller's first
// frame, so theirs always come at least one frame later.

#include <functional>

#include "engine/core/handle.h"
#include "engine/scene/asset.h"
#include "toolkit/core/singleton.h"
#include "toolkit/levels/level_build.h"

namespace Korvel {
class UITimerView;
class UITimerCountView;
class UIScoreListView;
class PuzzleLevel;
}  // namespace Korvel

class GameManager : public Korvel::Singleton<GameManager>, public Korvel::ILevelBuild {
  public:
    static constexpr const char* kGameTypeVariable = "GameType";           ///< the scene variable
    static constexpr const char* kGameTypeChangeEvent = "GameTypeChange";  ///< sent to UiMap

    // -- set in the editor, in the authored order --
    bool reloadScene = true;             ///< GameNext reloads the scene, else rebuilds the level
    engine::Ref<engine::Transform> map;  ///< where the level is placed ("Map")
    engine::Ref<engine::GameObject> player;              ///< "Player"; not used at run time
    engine::Ref<engine::GameObject> UiMap;               ///< "UIMapNew": hears "GameTypeChange"
    engine::Ref<Korvel::UITimerView> timerView;          ///< the level timer
    engine::Ref<Korvel::UITimerCountView> countView;     ///< the player's rebirth countdown
    engine::Ref<Korvel::UIScoreListView> scoreListView;  ///< the live leaderboard
    engine::Template* levelPrefab = nullptr;             ///< not used at run time
    engine::Ref<Korvel::PuzzleLevel> puzzleLevel;        ///< not used at run time

    // The scene variable "GameType": true while a match runs (the scene or its start graph
    // sets it; this class only ever writes false). False when the scene has none.
    bool GameType() const;

    // The level list's callbacks. `level` is placed under `map` (or, with the list's
    // debugOpen, the level already under it is kept) and the roster is created empty; on
    // a rebuild the level's controller then takes over the guys of the one it replaces.
    void BeforeBuild(const Korvel::LevelItemPuzzle& level, bool editor = false) override;
    void GameBuild(bool editor = false) override;

    // Hub listeners.
    void GameTypeChange(bool ready);
    void GameNext();
    void LevelUp();

    // The end of the match; every end is handled alike, `win` is not read.
    void GameEnd(bool win = false);
    // The player's rebirth countdown of `rebornTime` seconds, calling `callback` at zero.
    void ShowDeadCount(float rebornTime, std::function<void()> callback);

    // The editor's wiring of map, player and UiMap to the scene objects of those names;
    // nothing calls it at run time, where they are plain stored references.
    void OnValidate();

    void Start() override;
    void Fields(engine::FieldVisitor& v) override;
};
