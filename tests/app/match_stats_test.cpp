// The statistics read off a trace: who knocked whom down and who delivered, told apart by
// the lines' order as the game writes them; the places and scores of the end line; the
// summary over matches.

#include "app/match_stats.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/batch.h"

namespace {

// Hand-written trace lines go through TraceStats to check what is counted for each guy; the JSON
// summary and the progress line are then checked on numbers small enough to work out by hand. Read
// puts a case's lines between these joins with the match start and an end, streams them in that
// order, and returns the single match that comes out. Deaths reach the statistics from the
// HeadlessResult given to Matches, while places and scores are in the trace's end line too, so the
// leaderboard in Read has to agree with both the joins and the ranking.
const char* const kJoins =
    R"({"t":0.050,"event":"join","guy":0,"name":"Player","npc":false,"bornPlace":0}
{"t":0.050,"event":"join","guy":1,"name":"Wolf","npc":true,"bornPlace":1}
{"t":0.050,"event":"join","guy":2,"name":"Alpha","npc":true,"bornPlace":2}
{"t":1.000,"event":"match","running":true,"level":"Ring"}
)";

// One match of the trace `lines` between the joins and its end (guy 2, 0, 1 best first).
app::MatchStats Read(const std::string& lines, std::string end = "") {
    // The default end closes the match at 61, and the start at 1 makes it 60 seconds long. Scores
    // run parallel to the ranking, not by guy number: 5 belongs to guy 2, 3 to guy 0 and 0 to guy
    // 1.
    if (end.empty())
        end = R"({"t":61.000,"event":"match","running":false}
{"t":61.000,"event":"end","ranking":[2,0,1],"scores":[5,3,0]}
)";
    app::TraceStats stats;
    stats.stream() << kJoins << lines << end;
    app::HeadlessResult result;
    // Each row is place, name, score, deaths, so Player is second with 3 points and 2 deaths.
    result.matches.push_back({{{1, "Alpha", 5, 0}, {2, "Player", 3, 2}, {3, "Wolf", 0, 1}}});
    const std::vector<app::MatchStats> matches = stats.Matches(result, 42);
    EXPECT_EQ(matches.size(), 1u);
    // EXPECT_EQ doesn't stop the function, so an empty list needs a value to return; front() on it
    // would be undefined.
    return matches.empty() ? app::MatchStats{} : matches.front();
}

struct Counted {
    const char* what;
    std::string lines;
    // Indexed by guy number, as in the joins, and not by place.
    int knocks[3];
    int deliveries[3];
};

// A score counts as a delivery when its deliver line comes next, and as a knock-down otherwise. In
// the one-frame case guy 0's score is followed by another score, so it is a knock-down, while guy
// 2's is followed by its deliver line. A score still undecided when the match ends is a knock-down
// too, and a faint without a score counts for nobody.
TEST(TraceStatsTest, TellsKnockDownsFromDeliveriesByTheLinesThatFollowAScore) {
    const Counted cases[] = {
        {"a knock-down: the rusher's point, then its victim faints",
         R"({"t":5.0,"event":"score","guy":1,"add":1,"score":1}
{"t":5.0,"event":"state","guy":0,"from":"Idle","to":"Faint"}
)",
         {0, 1, 0},
         {0, 0, 0}},
        {"a delivery: its points, then its deliver line",
         R"({"t":9.0,"event":"score","guy":2,"add":3,"score":3}
{"t":9.0,"event":"deliver","carrier":2,"carried":0,"points":3}
)",
         {0, 0, 0},
         {0, 0, 1}},
        {"in one frame a knock-down by one guy and a delivery by another",
         R"({"t":9.0,"event":"score","guy":0,"add":1,"score":1}
{"t":9.0,"event":"score","guy":2,"add":3,"score":3}
{"t":9.0,"event":"deliver","carrier":2,"carried":1,"points":3}
{"t":9.0,"event":"state","guy":1,"from":"Idle","to":"Faint"}
)",
         {1, 0, 0},
         {0, 0, 1}},
        {"a knock-down as the trace's last line before the end",
         R"({"t":60.9,"event":"score","guy":2,"add":1,"score":1}
)",
         {0, 0, 1},
         {0, 0, 0}},
        {"two rushers meeting head on: both faint, nobody scores",
         R"({"t":3.1,"event":"state","guy":1,"from":"RushAt","to":"Faint"}
{"t":3.1,"event":"state","guy":2,"from":"RushAt","to":"Faint"}
)",
         {0, 0, 0},
         {0, 0, 0}},
    };
    for (const Counted& c : cases) {
        const app::MatchStats m = Read(c.lines);
        // Stops the test here on a wrong size, before the loop indexes three guys.
        ASSERT_EQ(m.guys.size(), 3u) << c.what;
        for (int g = 0; g < 3; ++g) {
            EXPECT_EQ(m.guys[g].knocks, c.knocks[g]) << c.what << ", guy " << g;
            EXPECT_EQ(m.guys[g].deliveries, c.deliveries[g]) << c.what << ", guy " << g;
        }
    }
}

TEST(TraceStatsTest, TakesPlacesAndScoresFromTheEndAndDeathsFromTheLeaderboard) {
    const app::MatchStats m = Read("");
    EXPECT_EQ(m.seed, 42u);
    // Matches are numbered from 1.
    EXPECT_EQ(m.match, 1);
    EXPECT_EQ(m.level, "Ring");
    EXPECT_DOUBLE_EQ(m.seconds, 60.0);
    ASSERT_EQ(m.guys.size(), 3u);
    EXPECT_EQ(m.guys[0].name, "Player");
    EXPECT_FALSE(m.guys[0].npc);
    EXPECT_EQ(m.guys[0].place, 2);
    EXPECT_EQ(m.guys[0].score, 3);
    EXPECT_EQ(m.guys[0].deaths, 2);
    EXPECT_EQ(m.guys[1].place, 3);
    EXPECT_EQ(m.guys[1].deaths, 1);
    EXPECT_EQ(m.guys[2].place, 1);
    EXPECT_EQ(m.guys[2].score, 5);
    // The player is the guy that joined with npc false, here guy 0.
    EXPECT_EQ(m.playerPlace, 2);
}

TEST(TraceStatsTest, PassesEveryByteOnAndCountsNothingOutsideARunningMatch) {
    std::ostringstream next;
    app::TraceStats stats(&next);
    // Stands ahead of the joins and the match start, so this point must reach the next stream but
    // not guy 1's count.
    const std::string before = R"({"t":0.5,"event":"score","guy":1,"add":1,"score":1}
)";
    stats.stream() << before << kJoins << R"({"t":2.0,"event":"match","running":false}
{"t":2.0,"event":"end","ranking":[0,1,2],"scores":[0,0,0]}
)";
    EXPECT_EQ(next.str().substr(0, before.size()), before);
    // With an empty result there is no leaderboard, yet the match in the trace is still returned.
    const std::vector<app::MatchStats> m = stats.Matches({}, 0);
    ASSERT_EQ(m.size(), 1u);
    for (const app::GuyStats& g : m[0].guys) EXPECT_EQ(g.knocks, 0) << g.name;
}

TEST(StatsJsonTest, SummarisesTheMatchesAndEachMatchReadsBackAsItWasWritten) {
    app::MatchStats won;
    won.seed = 1;
    won.level = "Ring";
    won.seconds = 60;
    won.playerPlace = 1;
    // The values after npc are score, knock-downs, deliveries, deaths and place.
    won.guys = {{0, "Player", false, 4, 2, 1, 0, 1}, {1, "Wolf", true, 2, 0, 1, 1, 2}};
    app::MatchStats lost = won;
    lost.seed = 2;
    lost.seconds = 30;
    lost.playerPlace = 2;
    lost.guys = {{0, "Player", false, 0, 0, 0, 1, 2}, {1, "Wolf", true, 6, 1, 2, 0, 1}};

    const nlohmann::json all = nlohmann::json::parse(app::StatsJson({won, lost}));
    const nlohmann::json& s = all["summary"];
    EXPECT_EQ(s["matches"], 2);
    EXPECT_DOUBLE_EQ(s["score"]["mean"].get<double>(), 3.0);  // 4, 2, 0, 6
    // The sample deviation, dividing by one less than the count: the squares 1, 1, 9 and 9 add up
    // to 20, and the root of 20 / 3 is 2.582.
    EXPECT_NEAR(s["score"]["sd"].get<double>(), 2.5819889, 1e-6);
    EXPECT_EQ(s["score"]["min"], 0.0);
    EXPECT_EQ(s["score"]["max"], 6.0);
    EXPECT_DOUBLE_EQ(s["playerScore"]["mean"].get<double>(), 2.0);
    // 2 deliveries in a minute, then 2 in half a minute; 2 knock-downs, then 1.
    EXPECT_DOUBLE_EQ(s["deliveriesPerMinute"]["mean"].get<double>(), 3.0);
    // 2 in a minute and 1 in half a minute both come to 2 a minute.
    EXPECT_DOUBLE_EQ(s["knockDownsPerMinute"]["max"].get<double>(), 2.0);
    // The places are JSON object keys, hence strings.
    EXPECT_EQ(s["playerPlaces"], nlohmann::json({{"1", 1}, {"2", 1}}));
    EXPECT_DOUBLE_EQ(s["playerWinShare"].get<double>(), 0.5);

    const app::MatchStats back = app::MatchFromJson(app::MatchJson(lost));
    // Compared as written text, which covers every field that MatchJson writes.
    EXPECT_EQ(app::MatchJson(back), app::MatchJson(lost));
    EXPECT_EQ(all["matches"][1].dump(), nlohmann::json::parse(app::MatchJson(lost)).dump());
    try {
        // The other top-level fields are present, so the error can only name the missing place.
        app::MatchFromJson(R"({"seed":1,"match":1,"level":"Ring","seconds":1,"guys":[]})");
        ADD_FAILURE() << "a match without its player's place was read";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "a match has no \"playerPlace\"");
    }
}

TEST(ProgressLineTest, SaysTheMatchesDoneTheirRateAndTheTimeLeft) {
    // With no match done there is no rate to divide by, so the time left is shown as dashes.
    EXPECT_EQ(app::ProgressLine(0, 10, 0),
              "[..............................] 0/10 matches, 0.0 a second, -- left");
    // Half of the 30 cells are filled. 5 matches in 2.5 s make 2 a second, and the 2.5 s left for
    // the other 5 show as 3.
    EXPECT_EQ(app::ProgressLine(5, 10, 2.5),
              "[###############...............] 5/10 matches, 2.0 a second, 3 s left");
    // One match in 100 is 0.3 of a cell, so none is filled. The 99 left at 0.5 a second take 198
    // s, written as 3:18 min.
    EXPECT_EQ(app::ProgressLine(1, 100, 2),
              "[..............................] 1/100 matches, "
              "0.5 a second, 3:18 min left");
}

}  // namespace
