// The executable's --level and --guys, through the headless run of the shipped scene: the
// level a run starts at, the number of guys that join, and the refusals that name what
// there is.

#include "app/play_choice.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/registration.h"
#include "engine/core/log.h"
#include "game/match/game_reset.h"
#include "game/match/level_controller.h"

namespace {

using nlohmann::json;

class PlayChoiceTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { app::RegisterAllTypes(); }
    void SetUp() override {
        ResetGame();
        engine::Log::SetEcho(false);
    }
    void TearDown() override {
        ResetGame();
        engine::Log::SetEcho(true);
    }

    // One short match of seed 3 with this choice; the trace's lines.
    std::vector<json> Play(const app::PlayChoice& choice, int matches = 1) {
        ResetGame();
        std::ostringstream trace;
        app::HeadlessOptions options;
        options.seed = 3;
        options.matches = matches;
        options.matchSeconds = 3;
        options.trace = &trace;
        options.play = choice;
        result = app::RunHeadless(options);
        std::vector<json> lines;
        std::istringstream in(trace.str());
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
        return lines;
    }

    static std::vector<std::string> Levels(const std::vector<json>& lines) {
        std::vector<std::string> levels;
        for (const json& l : lines)
            if (l["event"] == "match" && l["running"] == true) levels.push_back(l["level"]);
        return levels;
    }

    static int Joins(const std::vector<json>& lines) {
        int joins = 0;
        for (const json& l : lines) joins += l["event"] == "join";
        return joins;
    }

    app::HeadlessResult result;
};

TEST_F(PlayChoiceTest, ALevelIsChosenByNameInAnyCaseOrByPosition) {
    struct Case {
        const char* level;
        std::vector<std::string> played;
    };
    // After the last level the list's clearance reshuffles it, so the last is played alone.
    const Case cases[] = {
        {"", {"Square Yard", "Long Hall"}},   {"Ring", {"Ring"}},
        {"long hall", {"Long Hall", "Ring"}}, {"2", {"Ring"}},
        {"0", {"Square Yard", "Long Hall"}},  {"1", {"Long Hall", "Ring"}},
    };
    for (const Case& c : cases) {
        const std::vector<json> lines = Play({c.level}, static_cast<int>(c.played.size()));
        ASSERT_EQ(result.status, 0) << c.level << ": " << result.error;
        // The list goes on from the chosen level, as after any level.
        EXPECT_EQ(Levels(lines), c.played) << c.level;
    }
}

TEST_F(PlayChoiceTest, AnUnknownLevelIsRefusedBeforeAnyFrameWithTheLevelsThereAre) {
    for (const char* level : {"Moon", "3", "-1", "1x", "Ring "}) {
        const std::vector<json> lines = Play({level});
        EXPECT_EQ(result.status, 2) << level;
        EXPECT_EQ(result.error, std::string("--level ") + level +
                                    ": no such level; the levels are 0 \"Square Yard\", 1 "
                                    "\"Long Hall\", 2 \"Ring\"");
        EXPECT_EQ(result.frames, 0u) << level;
        EXPECT_TRUE(lines.empty()) << level;
    }
}

TEST_F(PlayChoiceTest, GuysAreThePlayerAndTheRestAsRivalsUpToTheBirthPlaces) {
    for (int guys : {1, 2, 5, 8}) {
        const std::vector<json> lines = Play({"", guys}, 2);
        ASSERT_EQ(result.status, 0) << guys << ": " << result.error;
        // The second match, on a reloaded scene, has as many: the choice holds for the run.
        EXPECT_EQ(Joins(lines), 2 * guys) << guys;
        int npcs = 0;
        for (const json& l : lines)
            if (l["event"] == "join") npcs += l["npc"] == true;
        EXPECT_EQ(npcs, 2 * (guys - 1)) << guys;
    }
    // Without a choice, one at every birth place of the shipped levels.
    EXPECT_EQ(Joins(Play({})), 8);
    EXPECT_EQ(LevelController::guyCount, 0) << "the next run chooses for itself";
}

TEST_F(PlayChoiceTest, MoreGuysThanBirthPlacesAreRefusedNamingTheMost) {
    const std::vector<json> lines = Play({"", 9});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.error,
              "--guys 9: the levels have birth places for 8 guys at most (the player and 7 "
              "rivals)");
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(LevelController::guyCount, 0);
}

}  // namespace
