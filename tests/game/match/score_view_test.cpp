// The result panel at the end of a match: place, score and the stored best score.

#include "game/match/score_view.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "game/match/game_reset.h"
#include "tests/support/temp_dir.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/scoring/score_manager.h"

namespace {

// Drives the result panel through the GameType event and reads back its three texts and the stored
// best score. Fresh builds a world, a panel and a preference file; Join then fills the score
// registry, and raising GameType with false ends the match. The panel must have run a frame before
// the event, or it is not yet listening.
class ScoreViewTest : public ::testing::Test {
  protected:
    void SetUp() override { Fresh(); }
    // The preference file is a process-wide setting, so it is pointed back at the user's own path
    // after each test.
    void TearDown() override { engine::Prefs::UseFile(engine::UserDataDir() / "prefs.json"); }

    // An empty world with the panel in it and an empty preference file.
    void Fresh() {
        ResetGame();
        // Replaces the previous directory with a new one, so a best score stored by one case
        // cannot reach the next.
        temp_.emplace();
        engine::Prefs::UseFile(temp_->path() / "prefs.json");
        engine::GameObject& panel = engine::World::Get().CreateObject("Result");
        view = &panel.AddComponent<ScoreView>();
        view->ranking = &engine::World::Get()
                             .CreateObject("Ranking", &panel.transform())
                             .AddComponent<engine::Text>();
        view->score = &engine::World::Get()
                           .CreateObject("Score", &panel.transform())
                           .AddComponent<engine::Text>();
        view->bestScore = &engine::World::Get()
                               .CreateObject("Best", &panel.transform())
                               .AddComponent<engine::Text>();
        engine::World::Get().Frame(1.0f / 60.0f);  // the view subscribes on its first frame
    }

    // Guys joined in order; the player is the one at `playerIndex`.
    void Join(const std::vector<int>& scores, size_t playerIndex) {
        auto& registry = Korvel::ScoreManager::Instance();
        for (size_t i = 0; i < scores.size(); ++i) {
            engine::Transform& guy =
                engine::World::Get().CreateObject("guy" + std::to_string(i)).transform();
            registry.Join(&guy, i == playerIndex,
                          i == playerIndex ? Korvel::kPlayerColor : Korvel::kRivalColor);
            // Both calls get a positive amount: 7 is added, -2 becomes a subtraction of 2, and 0
            // leaves the guy as it joined.
            if (scores[i] > 0) registry.AddScore(&guy, scores[i]);
            if (scores[i] < 0) registry.SubScore(&guy, -scores[i]);
        }
    }

    std::optional<engine::test::TempDir> temp_;
    ScoreView* view = nullptr;
};

struct Case {
    const char* name;
    std::vector<int> scores;
    size_t player;
    int storedBest;  // -1: no stored value
    const char* ranking;
    const char* score;
    const char* best;
    // Whether the end of the match must write a new best.
    bool stored;
};

// A score of 7 over a stored 5 is written; 6 against 6 is not, as a tie is no improvement. With
// nothing stored the best counts as 0, so neither 0 nor -2 creates the key. In the 0-0 case the
// player joined second and is placed second.
TEST_F(ScoreViewTest, ShowsPlaceScoreAndBestAndStoresOnlyABetterScore) {
    const Case cases[] = {
        {"third with a new best", {9, 8, 7, 1}, 2, 5, "No. 3", "7", "7", true},
        {"first below the best", {4, 2, 1}, 0, 9, "No. 1", "4", "9", false},
        {"first run with nothing", {0, 0}, 1, -1, "No. 2", "0", "0", false},
        {"a negative score", {3, -2}, 1, -1, "No. 2", "-2", "0", false},
        {"a tie with the best", {6}, 0, 6, "No. 1", "6", "6", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        if (c.storedBest >= 0) engine::Prefs::SetInt(ScoreView::kBestScoreKey, c.storedBest);
        Join(c.scores, c.player);
        Korvel::EventManager::GameType.Invoke(false);
        EXPECT_EQ(view->ranking->text(), c.ranking);
        EXPECT_EQ(view->score->text(), c.score);
        EXPECT_EQ(view->bestScore->text(), c.best);
        // The key exists if this match wrote it or the case stored one beforehand; the two cases
        // starting from -1 must leave it absent.
        EXPECT_EQ(engine::Prefs::HasKey(ScoreView::kBestScoreKey), c.stored || c.storedBest >= 0);
        if (c.stored) {
            EXPECT_EQ(engine::Prefs::GetInt(ScoreView::kBestScoreKey), std::stoi(c.best));
        }
    }
}

TEST_F(ScoreViewTest, TheStartOfAMatchChangesNothing) {
    Join({5}, 0);
    Korvel::EventManager::GameType.Invoke(true);
    EXPECT_EQ(view->ranking->text(), "");
    EXPECT_FALSE(engine::Prefs::HasKey(ScoreView::kBestScoreKey));
}

TEST_F(ScoreViewTest, WithoutThePlayersRowTheEndIsReportedAndNothingShown) {
    Join({5}, 99);  // nobody is the player
    // Capture starts after the join, so the single entry expected below comes from the end of the
    // match.
    engine::LogCapture log;
    Korvel::EventManager::GameType.Invoke(false);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Error);
    EXPECT_EQ(view->score->text(), "");
}

// Had the 12 survived, a score of 3 would have left it on show; after the wipe 3 is the new best.
TEST_F(ScoreViewTest, DeletingEveryPreferenceResetsTheBest) {
    engine::Prefs::SetInt(ScoreView::kBestScoreKey, 12);
    engine::Prefs::DeleteAll();
    Join({3}, 0);
    Korvel::EventManager::GameType.Invoke(false);
    EXPECT_EQ(view->bestScore->text(), "3");
}

}  // namespace
