// The leaderboard: rows made as guys join, the best five shown in place order with the
// player always shown, glides and fades of a quarter second, the fade started last
// deciding a row's opacity, and the crown on a leader that has scored.

#include "toolkit/scoring/ui_score_list_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "leaderboard_fixture.h"

namespace Korvel::scoring_test {
namespace {

using engine::Transform;

using Leaderboard = LeaderboardTest;

// These tests change scores through the registry and watch what the view does with its rows: place
// index, height, opacity, crown and texts. The registry's events make the view recompute the
// places at once, while heights and opacities move over the following frames. So tests call Settle
// before checking where a row ended up, and count single frames when the movement itself matters.
// Rows are looked up by guy through the view's playerList, which also keeps hidden rows.
TEST_F(Leaderboard, AGuyOutsideTheLeadersGetsAHiddenRowFilledFromItsScoreRow) {
    // Five guys with a point fill the default five places, so a newcomer at 0 ranks sixth and
    // stays hidden.
    for (const char* name : {"A", "B", "C", "D", "E"}) JoinWithScore(name, 1);
    Transform& late = Join("Kraken");
    Settle();

    UIScoreItem& row = Row(late);
    EXPECT_EQ(row.myIndex, -1);
    // A row that was never shown has not been moved at all. It stays at the template's place, not
    // at the height that dropped rows glide to.
    EXPECT_EQ(row.transform().localPosition(), kTemplatePlace);
    EXPECT_EQ(Alpha(row), 0);
    EXPECT_EQ(row.playerName->text(), "Kraken");
    EXPECT_EQ(row.score->text(), "0");
    EXPECT_EQ(row.background->color(), kRivalColor);
    EXPECT_EQ(row.background->sprite(), spriteNormal);

    // Handed out by the pool, under the rows' parent, active and not listed as in use.
    EXPECT_EQ(row.gameObject().name(), "ScoreRow");
    EXPECT_EQ(row.transform().parent(), rows);
    EXPECT_TRUE(row.gameObject().activeSelf());
    EXPECT_TRUE(DictPool::instance->GetInUsing("ScoreRow").empty());
    EXPECT_EQ(view->playerList.size(), 6u);
}

TEST_F(Leaderboard, ThePlayersRowShowsItsOwnPictureAndColour) {
    Transform& player = Join("Player", true);
    Transform& rival = Join("Kraken");
    // Read without any frame in between: the row is filled during the join itself.
    EXPECT_EQ(Row(player).playerName->text(), "Player");
    EXPECT_EQ(Row(player).background->sprite(), spritePlayer);
    EXPECT_EQ(Row(player).background->color(), (engine::Color{0, 0, 1, 1}));
    EXPECT_EQ(Row(rival).background->sprite(), spriteNormal);
    EXPECT_EQ(Row(rival).background->color(), (engine::Color{1, 0, 0, 1}));
}

// One leaderboard to build and the places it should end in. joins, scores and places run in
// parallel, one entry per guy.
struct PlacesCase {
    const char* name;
    std::vector<std::string> joins;  // in join order; "P" is the player
    std::vector<int32_t> scores;
    std::vector<int32_t> places;  // per join; -1 hidden
    bool playerInTop;
};

TEST_F(Leaderboard, TheBestFiveAreShownInOrderAndThePlayerAlways) {
    // In the last case F joins with 2 points over five guys at 1. F takes place 0, A to D move
    // down to 1 to 4, and E is pushed out to -1.
    const PlacesCase cases[] = {
        {"six guys, the player sixth",
         {"A", "B", "C", "D", "E", "P"},
         {5, 4, 3, 2, 1, 0},
         {0, 1, 2, 3, 4, 5},
         false},
        {"six guys, the player second",
         {"A", "P", "B", "C", "D", "E"},
         {5, 4, 3, 2, 1, 0},
         {0, 1, 2, 3, 4, -1},
         true},
        {"all zero: join order, the player below the leaders",
         {"A", "B", "C", "D", "E", "F", "P"},
         {0, 0, 0, 0, 0, 0, 0},
         {0, 1, 2, 3, 4, -1, 5},
         false},
        {"fewer guys than shown places", {"A", "P", "B"}, {0, 2, 1}, {2, 0, 1}, true},
        {"a late joiner overtakes",
         {"A", "B", "C", "D", "E", "F"},
         {1, 1, 1, 1, 1, 2},
         {1, 2, 3, 4, -1, 0},
         false},
    };
    for (const PlacesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case on a new scene, since rows of earlier guys would take up places.
        SetUp();
        std::vector<Transform*> guys;
        // Each guy scores right after joining, so rows may change course several times before the
        // glides end. Only the final places are checked.
        for (size_t i = 0; i < c.joins.size(); ++i)
            guys.push_back(&JoinWithScore(c.joins[i], c.scores[i], c.joins[i] == "P"));
        Settle();

        for (size_t i = 0; i < guys.size(); ++i) {
            SCOPED_TRACE(c.joins[i]);
            const UIScoreItem& row = Row(*guys[i]);
            EXPECT_EQ(row.myIndex, c.places[i]);
            if (c.places[i] >= 0) {
                // Places go down by the default distance of 2: place 0 is at 0 and place 5, the
                // player below the leaders, at -10.
                EXPECT_FLOAT_EQ(Height(row), -2.0f * static_cast<float>(c.places[i]));
                EXPECT_EQ(Alpha(row), 1);
            } else {
                // The height of a hidden row is left unchecked because it depends on history: a
                // row never shown keeps the template's, one that dropped out has glided away.
                EXPECT_EQ(Alpha(row), 0);
            }
            // Only the height glides: the row keeps the template's sideways place.
            EXPECT_EQ(row.transform().localPosition().x, kTemplatePlace.x);
        }
        EXPECT_EQ(view->playerInTop, c.playerInTop);
    }
}

TEST_F(Leaderboard, TheTopListHoldsTheShownLeadersBestFirst) {
    Transform& a = JoinWithScore("A", 1);
    Transform& b = JoinWithScore("B", 3);
    view->showCount = 1;
    // Adding 0 changes no score but is still announced, which makes the view recompute with the
    // new showCount.
    registry->AddScore(a, 0);
    ASSERT_EQ(view->topList.size(), 1u);
    EXPECT_EQ(view->topList[0].Get(), &b);

    view->showCount = 0;
    registry->AddScore(a, 0);
    // With no places to fill, the list is emptied rather than keeping the last leader.
    EXPECT_TRUE(view->topList.empty());
}

TEST_F(Leaderboard, AnOvertakeGlidesBothRowsToTheirSwappedPlacesInAQuarterSecond) {
    Transform& a = JoinWithScore("A", 1);
    Transform& b = Join("B");
    Settle();
    ASSERT_EQ(Height(Row(a)), 0);
    ASSERT_EQ(Height(Row(b)), -2);

    registry->AddScore(b, 2);
    // 7 frames are about 0.117 s of the 0.25 s glide. Heights strictly between 0 and -2 prove that
    // the rows are moving and did not jump.
    Frames(7);  // a little under half way
    EXPECT_LT(Height(Row(a)), 0);
    EXPECT_GT(Height(Row(a)), -2);
    EXPECT_LT(Height(Row(b)), 0);
    EXPECT_GT(Height(Row(b)), -2);

    // 16 frames are about 0.267 s. 15 would land right on the quarter second, where float rounding
    // could leave the glide unfinished.
    Frames(9);  // 16 frames: the quarter second is over
    EXPECT_FLOAT_EQ(Height(Row(a)), -2);
    EXPECT_FLOAT_EQ(Height(Row(b)), 0);
    EXPECT_EQ(Row(a).myIndex, 1);
    EXPECT_EQ(Row(b).myIndex, 0);
}

// Scores and the expected crowns, both by join order. The third case has a leader at exactly 0, so
// being first is not enough for a crown.
struct CrownCase {
    const char* name;
    std::vector<int32_t> scores;  // per guy in join order
    std::vector<bool> crowned;
};

TEST_F(Leaderboard, TheCrownIsOnTheLeaderOnlyOnceItHasScored) {
    const CrownCase cases[] = {
        {"all zero", {0, 0, 0}, {false, false, false}},
        {"a leader with a point", {0, 1, 0}, {false, true, false}},
        {"a leader at zero above negatives", {-1, 0, -2}, {false, false, false}},
    };
    for (const CrownCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<Transform*> guys;
        for (size_t i = 0; i < c.scores.size(); ++i) {
            Transform& guy = Join("G" + std::to_string(i));
            // AddScore and SubScore take the size of the change, so a negative score is passed
            // with its sign turned. Zero makes no call.
            if (c.scores[i] < 0) registry->SubScore(guy, -c.scores[i]);
            if (c.scores[i] > 0) registry->AddScore(guy, c.scores[i]);
            guys.push_back(&guy);
        }
        // There is no Settle here: the crown is switched with the score change and does not wait
        // for the glide.
        for (size_t i = 0; i < guys.size(); ++i) EXPECT_EQ(Crowned(Row(*guys[i])), c.crowned[i]);
    }
}

TEST_F(Leaderboard, TheCrownMovesWithTheLead) {
    Transform& a = JoinWithScore("A", 1);
    Transform& b = Join("B");
    registry->AddScore(b, 2);
    EXPECT_FALSE(Crowned(Row(a)));
    EXPECT_TRUE(Crowned(Row(b)));
    EXPECT_EQ(Row(b).score->text(), "2");
}

TEST_F(Leaderboard, ARowThatDropsOutGlidesToTheHiddenPlaceAndFadesOut) {
    // Four guys at 2, E at 1 and F at 0 put E in the last shown place, so a single overtake pushes
    // out exactly E.
    for (const char* name : {"A", "B", "C", "D"}) JoinWithScore(name, 2);
    Transform& fifth = JoinWithScore("E", 1);
    Transform& late = Join("F");
    Settle();
    ASSERT_EQ(Row(fifth).myIndex, 4);

    registry->AddScore(late, 5);
    Settle();

    EXPECT_EQ(Row(fifth).myIndex, -1);
    // A hidden row goes one step past the place kept for a player below the leaders: that place is
    // 5, at -10, and this one is 6, at -12.
    EXPECT_FLOAT_EQ(Height(Row(fifth)), -2.0f * 6);  // showCount + 1
    EXPECT_EQ(Alpha(Row(fifth)), 0);
    EXPECT_EQ(Row(late).myIndex, 0);
    EXPECT_FLOAT_EQ(Height(Row(late)), 0);
    EXPECT_EQ(Alpha(Row(late)), 1);
}

TEST_F(Leaderboard, WhenTwoFadesOverlapTheOneStartedLastDecides) {
    for (const char* name : {"A", "B", "C", "D", "E"}) JoinWithScore(name, 2);
    Transform& late = Join("F");
    Settle();

    registry->AddScore(late, 5);  // shown: fades in
    // 5 frames are about 0.083 s, a third of the fade, so the fade in is still running when the
    // next change comes.
    Frames(5);
    const float partway = Alpha(Row(late));
    ASSERT_GT(partway, 0);
    ASSERT_LT(partway, 1);

    // 5-10 leaves F at -5, behind the five guys at 2.
    registry->SubScore(late, 10);  // hidden again before the fade in is over
    float previous = Alpha(Row(late));
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        // The opacity may never rise again. If the older fade in kept writing after the fade out
        // started, some frame would be brighter than the one before.
        EXPECT_LE(Alpha(Row(late)), previous) << "frame " << i;
        previous = Alpha(Row(late));
    }
    EXPECT_EQ(Alpha(Row(late)), 0);
    EXPECT_EQ(Row(late).myIndex, -1);
}

TEST_F(Leaderboard, ThePlayerBelowTheLeadersStaysFullyVisibleThroughEveryChange) {
    std::vector<Transform*> leaders;
    for (const char* name : {"A", "B", "C", "D", "E"}) leaders.push_back(&JoinWithScore(name, 2));
    Transform& player = Join("Player", true);
    Settle();
    ASSERT_EQ(Alpha(Row(player)), 1);

    // Each change sends the player's row towards the hidden place and back again at once.
    for (int change = 0; change < 3; ++change) {
        // Raising a leader reorders the top five while the player, at 0, stays sixth.
        registry->AddScore(*leaders[static_cast<size_t>(change)], 1);
        // 20 frames are about 0.33 s, longer than a fade, so each change is watched to its end.
        // Checking every frame catches a short flicker that a check after Settle would miss.
        for (int i = 0; i < 20; ++i) {
            Frames(1);
            EXPECT_EQ(Alpha(Row(player)), 1) << "change " << change << ", frame " << i;
        }
    }
    EXPECT_EQ(Row(player).myIndex, 5);
    // Place 5 times the distance of 2. The hidden place would be at -12.
    EXPECT_FLOAT_EQ(Height(Row(player)), -10);
    EXPECT_FALSE(view->playerInTop);
}

TEST_F(Leaderboard, AStoppedGuyKeepsItsRowAndPlace) {
    Transform& a = JoinWithScore("A", 3);
    Transform& b = JoinWithScore("B", 2);
    registry->IsStopScore(a);
    // Ignored while A is stopped; otherwise the text below would read 8 instead of 3.
    registry->AddScore(a, 5);
    Settle();
    EXPECT_EQ(Row(a).myIndex, 0);
    EXPECT_EQ(Row(a).score->text(), "3");
    EXPECT_TRUE(Crowned(Row(a)));
    EXPECT_EQ(Row(b).myIndex, 1);
}

TEST_F(Leaderboard, AGuyThatLeavesTheRegistryKeepsAHiddenRow) {
    Transform& a = JoinWithScore("A", 3);
    Transform& b = Join("B");
    Settle();
    // Removes A from the registry only. The view keeps its entry, so Row(a) still finds the row,
    // now hidden, and B moves up to place 0.
    registry->Exit(a);
    Settle();
    EXPECT_EQ(view->playerList.size(), 2u);
    EXPECT_EQ(Row(a).myIndex, -1);
    EXPECT_EQ(Alpha(Row(a)), 0);
    EXPECT_EQ(Row(b).myIndex, 0);
}

TEST_F(Leaderboard, AViewWithoutARowTemplateLogsAndTheJoinGoesOn) {
    view->oneItem = nullptr;
    // Capturing has to begin before the join, because the error is logged while the join is being
    // announced.
    engine::LogCapture log;
    Transform& guy = Join("A");
    EXPECT_TRUE(view->playerList.empty());
    // The guy is registered although the view could not make a row: a failing listener does not
    // undo the join.
    EXPECT_EQ(registry->Players().size(), 1u);
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ(log.entries().front().level, engine::LogLevel::Error);
    registry->AddScore(guy, 1);  // nothing to move, nothing to fail
}

}  // namespace
}  // namespace Korvel::scoring_test
