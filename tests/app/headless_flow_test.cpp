// The headless run's flow on a small match scene built in code (the match tests' scene,
// with stand-in guys), with the two pages a player presses: the start page's "Start" and
// the result page's "Next".

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/graph/graph.h"
#include "engine/graph/graph_machine.h"
#include "engine/input/joystick.h"
#include "engine/scene/world.h"
#include "tests/game/match/match_fixture.h"
#include "tests/support/temp_dir.h"
#include "toolkit/core/event_graph_nodes.h"
#include "toolkit/movement/player_character_input_manager.h"

namespace {

constexpr double kFrameTime = 1.0 / 60.0;

// At each start, what stick the scene's input manager reads: the run's, or another.
std::vector<std::string> sticks;

struct StickSpy : engine::Component {
    void Start() override { Korvel::EventManager::GameType.Add(this, &StickSpy::Heard); }
    void Heard(bool started) {
        if (!started) return;
        const engine::Joystick* stick =
            Korvel::PlayerCharacterInputManager::Instance().joystick.Get();
        sticks.push_back(stick ? stick->gameObject().name() : "none");
    }
};

class HeadlessFlowTest : public match_test::MatchTest {
  protected:
    void SetUp() override {
        MatchTest::SetUp();
        Korvel::RegisterEventGraphNodes();
        sticks.clear();
        startGraph_ = engine::graph::Graph::FromJson(nlohmann::json::parse(R"({"type": "Graph",
            "nodes": [{"id": "start", "node": "CustomEvent", "settings": {"name": "Start"}},
                      {"id": "mark", "node": "SetSceneVariable", "settings": {"name": "GameType"},
                       "inputs": {"value": true}},
                      {"id": "raise", "node": "EventManagerBoolUnits", "settings": {"type": "GameType"},
                       "inputs": {"myValue": true}}],
            "flows": [["start.trigger", "mark.enter"], ["mark.exit", "raise.inputTrigger"]]})"));
        deafGraph_ = engine::graph::Graph::FromJson(nlohmann::json::parse(R"({"type": "Graph",
            "nodes": [{"id": "start", "node": "CustomEvent", "settings": {"name": "Begin"}}]})"));
        nextGraph_ = engine::graph::Graph::FromJson(nlohmann::json::parse(R"({"type": "Graph",
            "nodes": [{"id": "next", "node": "CustomEvent", "settings": {"name": "Next"}},
                      {"id": "raise", "node": "EventManagerBoolUnits", "settings": {"type": "GameNext"}}],
            "flows": [["next.trigger", "raise.inputTrigger"]]})"));
        Register(startGraph_.get());
    }

    // The match scene as the first of the build list, with pages hearing `start`.
    void Register(engine::graph::Graph* start, bool pages = true) {
        engine::World::Get().SetBuildScene(0, "Arena", [this, start, pages](engine::Scene&) {
            BuildScene();
            engine::World& w = engine::World::Get();
            // The scene's own stick, as a scene file wires it.
            engine::GameObject& input = w.CreateObject("InputManager");
            input.AddComponent<Korvel::PlayerCharacterInputManager>().joystick =
                &w.CreateObject("Joystick").AddComponent<engine::OnScreenJoystick>();
            input.AddComponent<StickSpy>();
            if (!pages) return;
            engine::Transform& ui = w.Find("UIMapNew")->transform();
            w.CreateObject("StartPage", &ui).AddComponent<engine::graph::GraphMachine>().graph =
                start;
            w.CreateObject("ResultPage", &ui).AddComponent<engine::graph::GraphMachine>().graph =
                nextGraph_.get();
        });
    }

    static std::vector<nlohmann::json> Lines(const std::string& text, const std::string& event) {
        std::vector<nlohmann::json> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (nlohmann::json j = nlohmann::json::parse(line); j["event"] == event)
                out.push_back(j);
        return out;
    }

    std::unique_ptr<engine::graph::Graph> startGraph_, deafGraph_, nextGraph_;
};

TEST_F(HeadlessFlowTest, EachMatchStartsASecondAfterItsSceneAndTheNextASecondAfterTheResult) {
    engine::Prefs::SetInt("levelIndex", 2);
    std::ostringstream trace, report;
    app::HeadlessOptions options;
    options.seed = 3;
    options.matches = 2;
    options.trace = &trace;
    options.report = &report;
    options.matchSeconds = 2;
    const app::HeadlessResult r = app::RunHeadless(options);

    ASSERT_EQ(r.status, 0) << r.error;
    ASSERT_EQ(r.matchesPlayed, 2);
    ASSERT_EQ(r.matches.size(), 2u);
    EXPECT_NEAR(r.matches[0].startTime, 1.0, 1e-6);
    EXPECT_NEAR(r.matches[0].endTime - r.matches[0].startTime, 2.0, 1.5 * kFrameTime);
    // "Next" a second after the result; its reload is the new scene's start, a second before
    // the next "Start".
    EXPECT_NEAR(r.matches[1].startTime - r.matches[0].endTime, 2.0, 1.5 * kFrameTime);
    EXPECT_NEAR(r.matches[1].endTime - r.matches[1].startTime, 2.0, 1.5 * kFrameTime);
    // The run stops at the last result.
    EXPECT_NEAR(r.seconds, r.matches[1].endTime, 1e-6);
    EXPECT_EQ(r.frames, static_cast<uint64_t>(r.seconds * 60 + 0.5));

    // A fresh store: the first level, then the next one after the reload; the device's own
    // stored level is left as it was.
    EXPECT_TRUE(match_test::Journaled("level Arena A"));
    EXPECT_TRUE(match_test::Journaled("level Arena B"));
    EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 2);

    std::vector<bool> running;
    for (const nlohmann::json& j : Lines(trace.str(), "match")) running.push_back(j["running"]);
    EXPECT_EQ(running, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(Lines(trace.str(), "end").size(), 2u);
    // The autopilot plays the player's guy in every scene, the reloaded one too.
    EXPECT_EQ(sticks, (std::vector<std::string>{"Headless", "Headless"}));
    EXPECT_NE(report.str().find("Match 2"), std::string::npos);
    // Nothing of the run stays behind.
    EXPECT_EQ(engine::World::Get().Find("Headless"), nullptr);
    EXPECT_TRUE(engine::World::Get().activeScene().GetRootGameObjects().empty());
}

// The run's store is in memory: the machine's file (deeply nested here, which a start would
// set aside as corrupt) is not even read, and no temporary folder is asked for.
TEST_F(HeadlessFlowTest, ARunLeavesTheMachinesPreferencesUnreadAndNeedsNoTemporaryFolder) {
    engine::test::TempDir data;
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    engine::test::WriteFile(data / "prefs.json", deep);
    std::unique_ptr<engine::PrefsStore> before = engine::Prefs::Swap(nullptr);
    auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::string(value) : std::string();
    };
    auto restore = [](const char* name, const std::string& value) {
        if (value.empty())
            unsetenv(name);
        else
            setenv(name, value.c_str(), 1);
    };
    const std::string tmpdir = saved("TMPDIR"), dataDir = saved("KNOCKHAUL_DATA_DIR");
    setenv("TMPDIR", "/nonexistent", 1);
    setenv("KNOCKHAUL_DATA_DIR", data.path().c_str(), 1);

    engine::LogCapture log;
    app::HeadlessOptions options;
    options.matchSeconds = 2;
    const app::HeadlessResult r = app::RunHeadless(options);
    // Whatever the run opened is gone with it: no store is open, as before it.
    std::unique_ptr<engine::PrefsStore> after = engine::Prefs::Swap(std::move(before));

    restore("KNOCKHAUL_DATA_DIR", dataDir);
    restore("TMPDIR", tmpdir);
    EXPECT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(after, nullptr);
    EXPECT_EQ(engine::test::ReadFile(data / "prefs.json"), deep);
    EXPECT_FALSE(std::filesystem::exists(data / "prefs.json.corrupt"));
    for (const engine::LogEntry& e : log.entries())
        EXPECT_EQ(e.text.find("prefs"), std::string::npos) << e.text;
}

struct BrokenFlow {
    const char* what;
    bool pages;
    bool deaf;
    const char* error;
    friend void PrintTo(const BrokenFlow& c, std::ostream* os) { *os << c.what; }
};

class HeadlessBrokenFlowTest : public HeadlessFlowTest,
                               public ::testing::WithParamInterface<BrokenFlow> {};

TEST_P(HeadlessBrokenFlowTest, StopsWithWhatIsMissing) {
    Register(GetParam().deaf ? deafGraph_.get() : startGraph_.get(), GetParam().pages);
    app::HeadlessOptions options;
    options.matchSeconds = 2;
    const app::HeadlessResult r = app::RunHeadless(options);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.error.find(GetParam().error), std::string::npos) << r.error;
    EXPECT_EQ(r.matchesPlayed, 0);
}

// A content error logged during a match, as a level builder logs a level it cannot build.
struct Complainer : engine::Component {
    int frames = 0;
    void Update() override {
        if (++frames == 30) engine::Log::Error("Level \"Broken\" not built: <a reason>");
    }
};

TEST_F(HeadlessFlowTest, ALoggedErrorEndsTheRunWithIt) {
    engine::World::Get().SetBuildScene(0, "Arena", [this](engine::Scene&) {
        BuildScene();
        engine::World::Get().CreateObject("Complainer").AddComponent<Complainer>();
    });
    app::HeadlessOptions options;
    options.matchSeconds = 20;
    const app::HeadlessResult r = app::RunHeadless(options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.error, "Level \"Broken\" not built: <a reason>");
    EXPECT_EQ(r.matchesPlayed, 0);
    // It stops in the frame of the error, not at the end of the match.
    EXPECT_NEAR(r.seconds, 30.0 / 60, 1.5 / 60);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessBrokenFlowTest,
                         ::testing::Values(BrokenFlow{"NoPages", false, false,
                                                      "no object \"StartPage\" under \"UIMapNew\""},
                                           BrokenFlow{"DeafStartPage", true, true,
                                                      "did not start the match"}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
