// The score registry: ranking with its join-order tie-break, stopped scoring, the hub
// announcements after each change, and rows matched by the identity of live guys only.

#include "toolkit/scoring/score_manager.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/runtime/engine.h"
#include "scoring_fixture.h"

namespace Korvel::scoring_test {
namespace {

using engine::Ref;
using engine::Transform;

using Registry = ScoringTest;

// These tests drive the score registry directly and read the result from its rows, its ranked
// lists and the spy that counts its two events. Most of them join guys, change scores, then check
// both the state and the number of announcements, since a refused or ignored call must leave both
// alone. The later ones cover lookups with destroyed or unknown guys, and the static front over
// the same registry. The ranking test runs a table of cases, of which this is one row.
struct RankingCase {
    const char* name;
    std::vector<std::string> joins;  // in join order; "P" is the protagonist
    std::vector<int32_t> scores;     // reached through AddScore / SubScore, per join
    std::vector<std::string> top;    // TopList
    int32_t playerPlace;
};

TEST_F(Registry, RanksByScoreHighestFirstAndEqualScoresInJoinOrder) {
    // In the last case B, P and D tie at 3 and keep their join order, then A and C follow at 1 and
    // E at 0. P is second, which is place 1 counted from zero.
    const RankingCase cases[] = {
        {"equal scores keep join order", {"A", "P", "B"}, {2, 2, 5}, {"B", "A", "P"}, 2},
        {"all zero is the join order", {"A", "B", "P", "C"}, {0, 0, 0, 0}, {"A", "B", "P", "C"}, 2},
        {"negative below zero", {"A", "P", "B"}, {-1, 0, -3}, {"P", "A", "B"}, 0},
        {"later joiner ahead by one", {"P", "A"}, {4, 5}, {"A", "P"}, 1},
        {"no protagonist", {"A", "B"}, {1, 2}, {"B", "A"}, -1},
        {"ties scattered among others",
         {"A", "B", "P", "C", "D", "E"},
         {1, 3, 3, 1, 3, 0},
         {"B", "P", "D", "A", "C", "E"},
         1},
    };
    // The cases differ in length, for example four guys and then three, so rows left over from a
    // longer list would show up in the names.
    std::vector<PlayerScoreRow> reused;  // written over case after case
    for (const RankingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Run again by hand for each case: it resets the engine and makes a new registry, so guys
        // from the case before are not ranked along.
        SetUp();
        for (size_t i = 0; i < c.joins.size(); ++i) {
            Transform& guy = Join(c.joins[i], c.joins[i] == "P");
            // Scores are reached by signed steps from 0, so -3 becomes SubScore(3). A zero makes
            // no call at all.
            if (c.scores[i] > 0) registry->AddScore(guy, c.scores[i]);
            if (c.scores[i] < 0) registry->SubScore(guy, -c.scores[i]);
        }

        EXPECT_EQ(Names(registry->TopList()), c.top);
        registry->TopList(reused);
        EXPECT_EQ(Names(reused), c.top);
        // Starts out non-null, so the case without a protagonist proves that the call clears it
        // rather than leaving it untouched.
        PlayerScoreRow player = std::make_shared<PlayerScore>();
        EXPECT_EQ(registry->GetPlayerRanking(player), c.playerPlace);
        if (c.playerPlace < 0) {
            EXPECT_EQ(player, nullptr);
        } else {
            ASSERT_NE(player, nullptr);
            EXPECT_EQ(player->player->name(), "P");
            EXPECT_TRUE(player->protagonist);
        }
    }
}

TEST_F(Registry, JoinAppendsAFreshRowAndAnnouncesIt) {
    Transform& player = Guy("Player");
    // Calls the registry itself instead of the fixture's helper, in order to pass a starting
    // score.
    EXPECT_TRUE(registry->Join(player, true, kPlayerColor, 7));
    EXPECT_EQ(spy->playerChanges, 1);
    ASSERT_EQ(registry->Players().size(), 1u);
    const PlayerScore& row = *registry->Players().front();
    EXPECT_EQ(row.player.Get(), &player);
    EXPECT_TRUE(row.protagonist);
    EXPECT_EQ(row.color, (engine::Color{0, 0, 1, 1}));
    EXPECT_EQ(row.score, 7);
    EXPECT_FALSE(row.dead);
    EXPECT_EQ(row.deadTimes, 0);
    // A starting score of 7 is part of joining and does not count as a score change.
    EXPECT_EQ(spy->scoreChanges, 0);
}

TEST_F(Registry, ASecondJoinIsRefusedSilentlyAndLeavesTheFirstRowAlone) {
    Transform& guy = Join("Kraken");
    registry->AddScore(guy, 2);
    const int announced = spy->playerChanges;

    // The flag, colour and score all differ from the first join, so overwriting any of them would
    // be caught below.
    EXPECT_FALSE(registry->Join(guy, true, kPlayerColor, 9));

    EXPECT_EQ(spy->playerChanges, announced);
    ASSERT_EQ(registry->Players().size(), 1u);
    const PlayerScore& row = *registry->Players().front();
    EXPECT_EQ(row.score, 2);
    EXPECT_EQ(row.color, (engine::Color{1, 0, 0, 1}));
    EXPECT_FALSE(row.protagonist);
}

TEST_F(Registry, AScoreChangeIsAnnouncedAfterItIsMade) {
    Transform& guy = Join("Kraken");
    registry->AddScore(guy);
    registry->AddScore(guy, 3);
    registry->SubScore(guy, 5);
    registry->SubScore(guy);
    // The spy reads the score while the event runs: 0+1=1, 1+3=4, 4-5=-1, -1-1=-2. Announcing
    // before the change would record 0 first. Calls without an amount change the score by one.
    EXPECT_EQ(spy->scoresSeen, (std::vector<int32_t>{1, 4, -1, -2}));
}

TEST_F(Registry, AScoreIsHeldAtTheEndsOfItsRangeInsteadOfWrappingRound) {
    Transform& guy = Join("Kraken");
    // Subtracting the lowest int32 means adding 2147483648, one more than the type can hold, and
    // negating the argument in 32 bits would overflow too. The score stops at the maximum.
    registry->SubScore(guy, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(registry->Players().front()->score, std::numeric_limits<int32_t>::max());
    registry->AddScore(guy, 1);
    EXPECT_EQ(registry->Players().front()->score, std::numeric_limits<int32_t>::max());
    // From the maximum, the first call gives 0 and the second gives the minimum plus one. Taking 5
    // more would pass the end, so the score is held at the minimum.
    registry->SubScore(guy, std::numeric_limits<int32_t>::max());
    registry->SubScore(guy, std::numeric_limits<int32_t>::max());
    registry->SubScore(guy, 5);
    EXPECT_EQ(registry->Players().front()->score, std::numeric_limits<int32_t>::min());
}

TEST_F(Registry, StoppedScoringIgnoresChangesUntilResumedAndEveryStopIsAnnounced) {
    Transform& guy = Join("Kraken");

    registry->IsStopScore(guy, true);
    EXPECT_EQ(spy->scoreChanges, 1);
    registry->AddScore(guy, 3);
    registry->SubScore(guy, 3);
    EXPECT_EQ(registry->Players().front()->score, 0);
    // Still 1: the two ignored changes are not announced either.
    EXPECT_EQ(spy->scoreChanges, 1);

    registry->IsStopScore(guy, true);  // unchanged, still announced and counted
    EXPECT_EQ(spy->scoreChanges, 2);
    // deadTimes counts the calls that stop scoring, not the switches from running to stopped, so a
    // repeated stop makes it 2.
    EXPECT_EQ(registry->Players().front()->deadTimes, 2);

    // Resuming is announced like a stop but leaves deadTimes as it was.
    registry->IsStopScore(guy, false);
    EXPECT_EQ(spy->scoreChanges, 3);
    EXPECT_EQ(registry->Players().front()->deadTimes, 2);
    registry->AddScore(guy, 3);
    EXPECT_EQ(registry->Players().front()->score, 3);
    EXPECT_EQ(spy->scoreChanges, 4);
}

TEST_F(Registry, AStoppedGuyKeepsItsScoreAndPlace) {
    Transform& a = Join("A");
    Join("P", true);
    registry->AddScore(a, 4);
    // Without a second argument the call stops the scoring.
    registry->IsStopScore(a);
    EXPECT_EQ(Names(registry->TopList()), (std::vector<std::string>{"A", "P"}));
    EXPECT_EQ(registry->Players().front()->score, 4);
}

TEST_F(Registry, TopListIsANewListOfTheSharedRows) {
    Transform& a = Join("A");
    Transform& b = Join("B");
    // Taken before the change to show what is shared: the order in this list is frozen, while its
    // rows are the registry's own.
    const std::vector<PlayerScoreRow> before = registry->TopList();

    registry->AddScore(b, 2);

    EXPECT_EQ(Names(before), (std::vector<std::string>{"A", "B"}));
    // The new score is visible through the old list, which still has B second.
    EXPECT_EQ(before[1]->score, 2);
    EXPECT_EQ(Names(registry->TopList()), (std::vector<std::string>{"B", "A"}));
    // Ranking sorts a copy; the registry's own rows stay in join order.
    EXPECT_EQ(Names(registry->Players()), (std::vector<std::string>{"A", "B"}));
    (void)a;
}

TEST_F(Registry, ExitRemovesTheRowAndAnnouncesItOnlyWhenThereWasOne) {
    Transform& a = Join("A");
    Join("B");
    const int announced = spy->playerChanges;

    EXPECT_TRUE(registry->Exit(a));
    EXPECT_FALSE(registry->Exit(a));

    // Two calls but one announcement, since the second found no row.
    EXPECT_EQ(spy->playerChanges, announced + 1);
    EXPECT_EQ(Names(registry->Players()), (std::vector<std::string>{"B"}));
}

TEST_F(Registry, ADestroyedGuyMatchesOnlyAnEmptyTransform) {
    Transform& gone = Join("Gone");
    Transform& live = Join("Live");
    const Ref<Transform> goneRef(gone);
    world.Destroy(gone.gameObject());
    // The reference turns empty once the destruction has gone through, which takes a frame here.
    Frames(1);
    ASSERT_FALSE(goneRef);

    const auto& rows = registry->Players();
    // Row 0 now holds a dead reference. It must be passed over when a live guy is looked up.
    EXPECT_EQ(ScoreManagerEx::Find(rows, live), rows[1]);
    // An empty transform and a reference to a destroyed one count as the same thing, so both find
    // the row whose guy is gone.
    EXPECT_EQ(ScoreManagerEx::Find(rows, nullptr), rows[0]);
    EXPECT_EQ(ScoreManagerEx::Find(rows, goneRef), rows[0]);
    Transform& stranger = Guy("Stranger");
    EXPECT_EQ(ScoreManagerEx::Find(rows, stranger), nullptr);

    // The same matching rules apply to the view's entries. This overload returns an optional, so a
    // missing entry is nullopt instead of a null row.
    const std::vector<ScoreItem> entries = {{goneRef, nullptr}, {Ref<Transform>(live), nullptr}};
    EXPECT_EQ(ScoreManagerEx::Find(entries, live)->player.Get(), &live);
    EXPECT_FALSE(ScoreManagerEx::Find(entries, live)->ui.WasSet());
    EXPECT_TRUE(ScoreManagerEx::Find(entries, nullptr).has_value());
    EXPECT_FALSE(ScoreManagerEx::Find(entries, stranger).has_value());
}

TEST_F(Registry, NoGuyCannotJoin) {
    Transform& gone = Guy("Gone");
    const Ref<Transform> goneRef(gone);
    world.Destroy(gone.gameObject());
    Frames(1);

    // A null and a reference whose guy was destroyed are both turned away by the return value,
    // with no exception and no announcement.
    EXPECT_FALSE(registry->Join(nullptr, false, kRivalColor));
    EXPECT_FALSE(registry->Join(goneRef, false, kRivalColor));
    EXPECT_TRUE(registry->Players().empty());
    EXPECT_EQ(spy->playerChanges, 0);
}

TEST_F(Registry, ChangingAGuyThatNeverJoinedIsAnErrorThatChangesNothing) {
    Join("A");
    Transform& stranger = Guy("Stranger");
    // Unlike a stopped guy, whose changes are silently ignored, an unknown guy makes the call
    // throw, before anything is changed or announced.
    EXPECT_THROW(registry->AddScore(stranger, 1), std::invalid_argument);
    EXPECT_THROW(registry->SubScore(stranger, 1), std::invalid_argument);
    EXPECT_THROW(registry->IsStopScore(stranger), std::invalid_argument);
    EXPECT_EQ(spy->scoreChanges, 0);
    EXPECT_EQ(registry->Players().front()->score, 0);
}

TEST_F(Registry, TheStaticFrontReachesTheSceneRegistry) {
    Transform& player = Guy("Player");
    EXPECT_TRUE(ScoreManagerEx::JoinScore(player, true, kPlayerColor));
    ScoreManagerEx::AddScore(player, 3);
    ScoreManagerEx::SubScore(player, 1);
    ScoreManagerEx::IsStopScore(player);
    // Ignored because scoring was stopped just before, so the score stays at 0+3-1=2.
    ScoreManagerEx::AddScore(player, 5);

    const auto& rows = ScoreManager::Instance().Players();
    ASSERT_EQ(&ScoreManager::Instance(), registry);
    EXPECT_EQ(ScoreManagerEx::FindPlayer(rows)->score, 2);
    EXPECT_TRUE(rows.front()->dead);
}

TEST_F(Registry, ANewSceneStartsWithNoRows) {
    Join("A");
    engine::ResetEngine();
    // Asks Instance() again because the fixture's registry pointer refers to a component of the
    // world that was just reset.
    EXPECT_TRUE(ScoreManager::Instance().Players().empty());
}

}  // namespace
}  // namespace Korvel::scoring_test
