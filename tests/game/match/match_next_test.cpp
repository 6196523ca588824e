// After the match: GameNext reloads the scene (or rebuilds the level in place), and the
// stored level index decides what the next scene builds.

#include "game/match/player_controller.h"
#include "match_fixture.h"
#include "toolkit/core/common_korvel.h"

namespace match_test {
namespace {

int GameTypeLines(const engine::LogCapture& log) {
    int n = 0;
    for (const engine::LogEntry& e : log.entries())
        n += e.text.rfind("Game type: ", 0) == 0 ? 1 : 0;
    return n;
}

TEST_F(MatchTest, GameNextStopsPendingDelayedCallsAndReloadsTheSceneOnTheNextLevel) {
    LoadScene();
    Frames(2);
    Start();
    Korvel::EventManager::GameType.Invoke(false);
    bool rivalReborn = false;
    Korvel::CommonKorvel::Invoke(1.0f, [&rivalReborn] { rivalReborn = true; });
    const engine::Ref<GameManager> before(manager);
    journal.clear();
    Korvel::EventManager::GameNext.Invoke();
    Frames(1);
    EXPECT_FALSE(before);
    EXPECT_EQ(engine::TweenService::Get().ActiveCount(), 0u);
    EXPECT_EQ(journal.front(), "level Arena B");
    // The reload brings back the declared scene variable: the next match can run.
    EXPECT_TRUE(manager->GameType());
    engine::World::Get().Simulate(3.0f);
    EXPECT_FALSE(rivalReborn);
    // Only the new scene's listeners run: one log line per raise.
    log.Clear();
    Start();
    Korvel::EventManager::GameType.Invoke(false);
    EXPECT_EQ(GameTypeLines(log), 2);
    EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 2);
}

TEST_F(MatchTest, GameNextRequestedInsideAFrameReloadsAtTheEndOfThatFrame) {
    LoadScene();
    Frames(2);
    const engine::Ref<GameManager> before(manager);
    struct NextOnUpdate : engine::Component {
        void Update() override {
            Korvel::EventManager::GameNext.Invoke();
            engine::Destroy(*this);
        }
    };
    engine::World::Get().CreateObject("Next button").AddComponent<NextOnUpdate>();
    Frames(1);
    EXPECT_FALSE(before);
    EXPECT_NE(GameManager::instance.Get(), nullptr);
}

TEST_F(MatchTest, WithoutReloadSceneGameNextReplacesTheLevelInPlaceAndEmptiesTheRoster) {
    reloadScene = false;
    LoadScene();
    Frames(2);
    Start();
    Korvel::EventManager::GameType.Invoke(false);
    const engine::Ref<GameManager> before(manager);
    PlayerController::Players.push_back(nullptr);
    journal.clear();
    Korvel::EventManager::GameNext.Invoke();
    EXPECT_EQ(journal, std::vector<std::string>{"level Arena B"});
    EXPECT_TRUE(PlayerController::Players.empty());
    Frames(1);
    EXPECT_TRUE(before);
    ASSERT_EQ(manager->map->childCount(), 1);
    EXPECT_EQ(manager->map->GetChild(0).name(), "Arena B(Clone)");
    // The guys stay.
    EXPECT_EQ(Guys().size(), 5u);
}

TEST_F(MatchTest, AListThatWipesThePreferencesAtEveryStartReplaysItsAuthoredLevel) {
    // Why the shipping scene turns deleteAll off: the stored progress never survives a reload.
    for (bool wipe : {false, true}) {
        SCOPED_TRACE(wipe);
        engine::World::Get().Reset();
        deleteAll = wipe;
        LoadScene();
        Frames(2);
        Start();
        Korvel::EventManager::GameType.Invoke(false);
        journal.clear();
        Korvel::EventManager::GameNext.Invoke();
        Frames(1);
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal.front(), wipe ? "level Arena A" : "level Arena B");
        engine::Prefs::DeleteAll();
    }
}

}  // namespace
}  // namespace match_test
