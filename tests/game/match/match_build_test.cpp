// The level build's quieter paths: the editor's build, a scene without a map, and the
// match state of a scene that declares none.

#include "game/match/player_controller.h"
#include "match_fixture.h"

namespace match_test {
namespace {

TEST_F(MatchTest, TheEditorsBuildPlacesNothing) {
    LoadScene();
    Frames(1);
    // The frame above already built the level and journalled it, so the journal is emptied to show
    // only what the editor's build adds.
    journal.clear();
    // One null entry marks the roster. A regular build empties it, so a size still at 1 shows that
    // this call left it alone.
    PlayerController::Players.assign(1, nullptr);
    Korvel::LevelControllerPuzzle::instance->BuildLevelEditor();
    Frames(1);
    EXPECT_FALSE(Journaled("level Arena A"));
    EXPECT_EQ(manager->map->childCount(), 1);
    EXPECT_EQ(PlayerController::Players.size(), 1u);
}

TEST_F(MatchTest, WithoutAMapNothingIsBuiltAndTheMatchStillRunsAndEnds) {
    engine::World::Get().SetBuildScene(0, "Arena", [this](engine::Scene&) {
        BuildScene();
        // The map goes before the first frame runs, because that is when the level would be built
        // under it.
        engine::World::Get().DestroyImmediate(manager->map->gameObject());
    });
    engine::World::Get().LoadSceneNow(0);
    PlayerController::Players.assign(1, nullptr);
    Frames(2);
    EXPECT_FALSE(Journaled("level Arena A"));
    EXPECT_EQ(PlayerController::Players.size(), 1u);
    Start();
    Korvel::EventManager::GameType.Invoke(false);
    // The end moves the stored index on from 0 to 1 although no level was placed.
    EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 1);
}

TEST_F(MatchTest, ASceneThatDeclaresNoGameTypeReadsAsNoMatchRunning) {
    LoadScene();
    engine::graph::SceneVariables::Clear();
    EXPECT_FALSE(manager->GameType());
    engine::graph::SceneVariables::Set("GameType", true);
    EXPECT_TRUE(manager->GameType());
}

TEST_F(MatchTest, WithoutACountdownViewThePlayersRebirthStillComesAfterItsDelay) {
    LoadScene();
    Frames(2);
    manager->countView = nullptr;
    int reborn = 0;
    manager->ShowDeadCount(5, [&reborn] { ++reborn; });
    EXPECT_TRUE(log.Contains(
        "GameManager on \"GameManager\": countView is not set, so the player's rebirth comes "
        "without a countdown"));
    // 4.9 s and then 0.2 s make 5.1 s, which brackets the 5 s delay with room for frame rounding.
    engine::World::Get().Simulate(4.9f);
    EXPECT_EQ(reborn, 0);
    engine::World::Get().Simulate(0.2f);
    EXPECT_EQ(reborn, 1);
}

}  // namespace
}  // namespace match_test
