// The analytics of whole runs: a headless run's events file tells its matches as the trace
// does, a player's history goes to the data folder (and only there, and only when wanted),
// and no secret of the SDK's settings reaches any file, stream or log line of a run.

#include "app/analytics_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/registration.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/scene/asset.h"
#include "game/match/game_reset.h"
#include "reporting/sarvo_sdk.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Keys as a publisher would issue them, each with a tail the mask shows.
const std::vector<std::string> kSecrets{"3fd7b27aa2cbb34eb902c70c4229a23afac48cb7",
                                        "b7e6d5c4b3a2f1e0d9c8b7a6f5e4d3c2b1a0f902",
                                        "AfDevKey7QwErTyUiOp3"};

// Each line has to be a whole JSON document: parse throws on a blank or half-written one, which
// fails the test. The newline that ends the text adds no extra entry.
std::vector<json> Lines(const std::string& text) {
    std::vector<json> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
}

// The tests change state shared by the whole process: the asset root, the preference store, an
// environment variable and the log's echo. SetUp notes the first three and TearDown puts them
// back, so a new test that changes other global state needs the same pair of steps.
class AnalyticsRunTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { app::RegisterAllTypes(); }
    void SetUp() override {
        ResetGame();
        engine::Log::SetEcho(false);
        savedRoot_ = engine::Assets::Root();
        // A data folder and a preference store of the test's own: the history lands there.
        const char* data = std::getenv("KNOCKHAUL_DATA_DIR");
        // Copied into a string before setenv, which may invalidate the pointer that getenv
        // returned.
        savedData_ = data ? data : "";
        setenv("KNOCKHAUL_DATA_DIR", (temp_ / "data").c_str(), 1);
        savedPrefs_ = engine::Prefs::Store().file();
        engine::Prefs::UseFile(temp_ / "data" / "prefs.json");
    }
    void TearDown() override {
        engine::Prefs::UseFile(savedPrefs_);
        setenv("KNOCKHAUL_DATA_DIR", savedData_.c_str(), 1);
        engine::Assets::SetRoot(savedRoot_);
        engine::Assets::Clear();
        ResetGame();
        engine::Log::SetEcho(true);
    }

    // The shipped content in a folder of the test's own, with secrets in the SDK's settings.
    void UseAssetsWithSecrets() {
        const fs::path root = temp_ / "assets";
        // Works on a copy because the next steps overwrite sarvo.json; done in savedRoot_, they
        // would change the shipped content.
        fs::copy(savedRoot_, root, fs::copy_options::recursive);
        // No providers are listed, so the default pair of the settings class, JsonLines and Log,
        // stays in force.
        json settings = {{"type", "SarvoSettings"},
                         {"gameAnalyticsIosGameKey", "ios-game-key"},
                         {"gameAnalyticsIosSecretKey", kSecrets[0]},
                         {"gameAnalyticsAndroidSecretKey", kSecrets[1]},
                         {"appsFlyerDevKey", kSecrets[2]}};
        engine::test::WriteFile(root / "settings" / "sarvo.json", settings.dump(2));
        engine::Assets::Clear();
        engine::Assets::SetRoot(root);
    }

    // Plays a headless run with a fixed seed and checks that it succeeded. EXPECT is used since
    // gtest's ASSERT macros return without a value and do not compile in a function that returns
    // one; a failed run is recorded and its result still handed back. A null stream leaves that
    // output out.
    static app::HeadlessResult Run(int matches, float seconds, std::ostream* trace,
                                   std::ostream* events, std::ostream* report = nullptr) {
        app::HeadlessOptions options;
        options.seed = 4;
        options.matches = matches;
        options.trace = trace;
        options.report = report;
        options.analytics = events;
        options.matchSeconds = seconds;
        app::HeadlessResult result = app::RunHeadless(options);
        EXPECT_EQ(result.status, 0) << result.error;
        EXPECT_EQ(result.matchesPlayed, matches);
        return result;
    }

    fs::path History() const { return temp_ / "data" / app::AnalyticsRun::kHistoryFile; }

    // gtest calls TearDown before it destroys the fixture, so the folder still exists while the
    // paths are being put back.
    engine::test::TempDir temp_;

  private:
    fs::path savedRoot_, savedPrefs_;
    std::string savedData_;
};

// Compares two accounts of the same run, the trace and the analytics events, so neither levels nor
// scores are written into the test as fixed values.
TEST_F(AnalyticsRunTest, ThreeMatchesLeaveThreeStartsAndThreeFinishesAsTheTraceTellsThem) {
    std::ostringstream trace, events;
    Run(3, 20, &trace, &events);

    std::vector<std::string> levels;
    std::vector<double> playerScores;
    for (const json& line : Lines(trace.str())) {
        // The order of the conditions matters: "running" and "level" are looked up only on match
        // lines, as reading a missing key of a const json is undefined.
        if (line["event"] == "match" && line["running"] == true) levels.push_back(line["level"]);
        if (line["event"] != "end") continue;
        // Guy 0 is the player's.
        const std::vector<int> ranking = line["ranking"];
        // The scores stand in the order of the ranking, not of the guys' numbers. With ranking [2,
        // 0, 1] and scores [7, 4, 1] the player is at index 1 and has 4.
        const auto at = std::find(ranking.begin(), ranking.end(), 0);
        ASSERT_NE(at, ranking.end());
        playerScores.push_back(line["scores"][static_cast<size_t>(at - ranking.begin())]);
    }
    // Asserted, not expected, because the loop below indexes both lists up to 2.
    ASSERT_EQ(levels.size(), 3u);
    ASSERT_EQ(playerScores.size(), 3u);

    const std::vector<json> reported = Lines(events.str());
    ASSERT_EQ(reported.size(), 6u) << events.str();
    for (size_t match = 0; match < 3; ++match) {
        SCOPED_TRACE(match);
        // Starts and finishes alternate, so match 2 has its start at index 4 and its finish at 5.
        const json& started = reported[2 * match];
        const json& finished = reported[2 * match + 1];
        EXPECT_EQ(started["event"], "GameStarted");
        EXPECT_EQ(started["level"], levels[match]);
        EXPECT_EQ(finished["event"], "GameFinished");
        EXPECT_EQ(finished["level"], levels[match]);
        EXPECT_EQ(finished["score"], playerScores[match]);
        EXPECT_EQ(finished["completion"], true);
        // All matches of one run carry the same session.
        EXPECT_EQ(finished["session"], reported[0]["session"]);
    }
    // The matches are on different levels, and not all scoreless: the comparison means
    // something.
    EXPECT_NE(levels[0], levels[1]);
    EXPECT_GT(*std::max_element(playerScores.begin(), playerScores.end()), 0);
    // A headless run keeps no history.
    EXPECT_FALSE(fs::exists(History()));
}

TEST_F(AnalyticsRunTest, ASecretNeverAppearsUnmaskedInAnyFileOrLogLineOfTheRun) {
    UseAssetsWithSecrets();
    // Set up before the run so that it also catches what is logged while the settings load.
    engine::LogCapture log;
    // The log file goes into the data folder, where the directory walk below picks it up with the
    // history.
    engine::Log::OpenFile(temp_ / "data" / "knockhaul.log");
    std::ostringstream trace, events, report, info, errors;
    Run(3, 10, &trace, &events, &report);
    EXPECT_EQ(app::PrintSdkInfo(info, errors), 0) << errors.str();
    // The window's session, with the history file, on the same settings.
    app::AnalyticsRun player;
    ASSERT_TRUE(player.StartPlayerHistory(errors)) << errors.str();
    SarvoSDK::OnGameStarted("Ring");
    SarvoSDK::OnGameFinished(true, 4, "Ring");
    // Closed before the folder is read, so that the search sees the complete log file.
    engine::Log::CloseFile();

    // These counts prove that events were really written: empty outputs would pass the search for
    // secrets without testing anything.
    ASSERT_EQ(Lines(events.str()).size(), 6u);
    ASSERT_EQ(Lines(engine::test::ReadFile(History())).size(), 2u);
    // The page shows the keys masked, so the check below looks where they would be.
    EXPECT_NE(info.str().find("************f801"), std::string::npos) << info.str();
    EXPECT_NE(info.str().find("************iOp3"), std::string::npos) << info.str();

    std::vector<std::pair<std::string, std::string>> seen{{"trace", trace.str()},
                                                          {"events", events.str()},
                                                          {"report", report.str()},
                                                          {"sdk info", info.str()},
                                                          {"errors", errors.str()}};
    for (const engine::LogEntry& entry : log.entries()) seen.emplace_back("log line", entry.text);
    ASSERT_FALSE(log.entries().empty());
    for (const auto& file : fs::recursive_directory_iterator(temp_ / "data"))
        if (file.is_regular_file())
            seen.emplace_back(file.path().string(), engine::test::ReadFile(file.path()));
    // Only a whole secret counts as a find, so the four-character tails on the info page pass.
    // Each text carries its source's name, which a failure then prints.
    for (const auto& [where, text] : seen)
        for (const std::string& secret : kSecrets)
            EXPECT_EQ(text.find(secret), std::string::npos) << "a secret in " << where;
}

TEST_F(AnalyticsRunTest, APlayersHistoryIsAppendedToInTheDataFolder) {
    // The session object is destroyed at the end of each round, so the second one meets a file
    // that already has a line. If it overwrote the file, one line would be left instead of two.
    for (const char* level : {"Ring", "Long Hall"}) {
        std::ostringstream errors;
        app::AnalyticsRun player;
        ASSERT_TRUE(player.StartPlayerHistory(errors)) << errors.str();
        SarvoSDK::OnGameStarted(level);
    }
    const std::vector<json> history = Lines(engine::test::ReadFile(History()));
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0]["level"], "Ring");
    EXPECT_EQ(history[1]["level"], "Long Hall");
    // Two sessions of the game.
    EXPECT_NE(history[0]["session"], history[1]["session"]);
}

TEST_F(AnalyticsRunTest, ThePreferenceSwitchesTheHistoryOff) {
    // Set before StartPlayerHistory, and in the store that SetUp pointed at the temporary folder,
    // so the real preferences stay as they are.
    engine::Prefs::SetInt(app::AnalyticsRun::kSwitchKey, 0);
    std::ostringstream errors;
    app::AnalyticsRun player;
    // Switching the history off is not an error: the call still succeeds, and afterwards not even
    // an empty file may exist.
    ASSERT_TRUE(player.StartPlayerHistory(errors)) << errors.str();
    SarvoSDK::OnGameStarted("Ring");
    EXPECT_FALSE(fs::exists(History()));
}

// The player's session is open while a headless run sends its own events, so this checks that the
// two outputs do not mix and that the first one resumes.
TEST_F(AnalyticsRunTest, AHeadlessRunDuringAPlayersSessionLeavesTheHistoryAlone) {
    std::ostringstream errors;
    app::AnalyticsRun player;
    ASSERT_TRUE(player.StartPlayerHistory(errors)) << errors.str();
    std::ostringstream events;
    Run(1, 5, nullptr, &events);
    EXPECT_EQ(Lines(events.str()).size(), 2u);
    // The open session may already have created its file, so an empty one is accepted as well as
    // none. The existence test comes first, so a missing file is not read.
    EXPECT_FALSE(fs::exists(History()) && !engine::test::ReadFile(History()).empty());
    // The player's session is back once the run is over.
    SarvoSDK::OnGameStarted("Ring");
    // Exactly one line: the start just sent, without the run's own start and finish.
    EXPECT_EQ(Lines(engine::test::ReadFile(History())).size(), 1u);
}

TEST_F(AnalyticsRunTest, ABrokenSettingsFileStopsTheRunNamingTheFile) {
    UseAssetsWithSecrets();
    // "Radio" is no ProviderKind, so reading the settings fails at the first entry of the list.
    engine::test::WriteFile(temp_ / "assets" / "settings" / "sarvo.json",
                            R"({"type": "SarvoSettings", "providers": [{"kind": "Radio"}]})");
    app::HeadlessOptions options;
    options.matches = 1;
    // Calls RunHeadless directly, since the fixture's Run expects status 0.
    const app::HeadlessResult result = app::RunHeadless(options);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.error.find("settings/sarvo.json"), std::string::npos) << result.error;
    // The message has to name the entry and the field as well as the file, so that the mistake can
    // be found in a longer list.
    EXPECT_NE(result.error.find("providers[0].kind"), std::string::npos) << result.error;
    std::ostringstream out, errors;
    // The info page and the player's session read the same settings, so they must refuse them too,
    // the one with status 1 and the other with false.
    EXPECT_EQ(app::PrintSdkInfo(out, errors), 1);
    EXPECT_NE(errors.str().find("settings/sarvo.json"), std::string::npos) << errors.str();
    app::AnalyticsRun player;
    EXPECT_FALSE(player.StartPlayerHistory(errors));
}

}  // namespace
