// Whole matches of the default scene, played headless from the scene's start to its result:
// what the trace says must add up, and a seed must play the same match every time.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/headless.h"
#include "app/registration.h"
#include "engine/core/log.h"
#include "engine/graph/scene_variables.h"
#include "engine/scene/content_files.h"
#include "engine/nav/navigation.h"
#include "engine/nav/navigation_system.h"
#include "engine/physics/physics_system.h"
#include "engine/scene/world.h"

namespace {

using nlohmann::json;

// Long enough for knock-downs, pick-ups and deliveries with the default guys; short
// enough for the sanitizers.
constexpr float kMatchSeconds = 40;

class WholeMatchTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { app::RegisterAllTypes(); }
    void SetUp() override {
        Fresh();
        engine::Log::SetEcho(false);
    }
    void TearDown() override {
        Fresh();
        engine::Log::SetEcho(true);
    }
    // What a new process would start from.
    static void Fresh() {
        engine::World::Get().Reset();
        engine::PhysicsSystem::Get().Reset();
        engine::Navigation::Clear();
        engine::NavigationSystem::Get().Reset();
        engine::graph::SceneVariables::Clear();
    }

    static std::string Play(uint64_t seed, float seconds, int matches = 1) {
        Fresh();
        std::ostringstream trace;
        app::HeadlessOptions options;
        options.seed = seed;
        options.matches = matches;
        options.trace = &trace;
        options.matchSeconds = seconds;
        last = app::RunHeadless(options);
        EXPECT_EQ(last.status, 0) << last.error;
        EXPECT_EQ(last.matchesPlayed, matches);
        return trace.str();
    }

    static std::vector<json> Parse(const std::string& text) {
        std::vector<json> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
        return out;
    }

    static inline app::HeadlessResult last;
};

// The player-state changes a guy may make during a match, and its first entry.
const std::set<std::pair<std::string, std::string>>& Allowed() {
    static const std::set<std::pair<std::string, std::string>> allowed = [] {
        std::set<std::pair<std::string, std::string>> a = {
            {"creation", "Wait"}, {"Wait", "Idle"},  {"Idle", "RushAt"},  {"Idle", "Faint"},
            {"Drag", "Faint"},    {"Idle", "Drag"},  {"RushAt", "Faint"}, {"RushAt", "Idle"},
            {"Faint", "Idle"},    {"Faint", "Drop"}, {"Drag", "Idle"},    {"Drop", "Faint"},
            {"Drop", "Dead"},     {"Dead", "Idle"}};
        for (const char* from : {"Idle", "RushAt", "Faint", "Drag", "Drop", "Dead"})
            a.insert({from, "Wait"});
        return a;
    }();
    return allowed;
}

// Inside the walls of each shipped arena, by level name: half the floor's width and depth,
// less the walls standing on its edges.
std::map<std::string, std::pair<float, float>> ArenaInsides() {
    std::map<std::string, std::pair<float, float>> out;
    const json scene = engine::content::ReadFile("scenes/main");
    for (const json& o : scene["objects"])
        for (const json& c : o.value("components", json::array()))
            if (c.value("type", "") == "LevelControllerPuzzle")
                for (const json& level : c["levelList"]) {
                    const json file = engine::content::ReadFile(level["levelPrefab"].get<std::string>());
                    const json& root = file["template"];
                    for (const json& child : root["children"])
                        if (child["name"] == "Floor") {
                            const json& size = child["components"][0]["size"];
                            out[root["name"]] = {size[0].get<float>() / 2 - 0.5f,
                                                 size[2].get<float>() / 2 - 0.5f};
                        }
                }
    return out;
}

// At the end every guy lets go of its body, passing through Idle, and waits; a carried guy
// is made dead by its carrier's handler, which may run after its own.
bool AllowedAtTheEnd(const std::string& from, const std::string& to) {
    return to == "Idle" || to == "Wait" || (to == "Dead" && (from == "Drop" || from == "Wait"));
}

TEST_F(WholeMatchTest, ASeededMatchAddsUp) {
    const std::vector<json> lines = Parse(Play(1, kMatchSeconds));
    ASSERT_FALSE(lines.empty());

    double t = 0;
    bool running = false;
    std::map<int, int64_t> scored;  // by guy: the sum of its score lines
    std::set<int> joined;
    int knockDowns = 0, pickUps = 0, deliveries = 0, rebirths = 0, ends = 0, positions = 0;
    const std::map<std::string, std::pair<float, float>> insides = ArenaInsides();
    std::pair<float, float> inside{0, 0};
    std::map<int, double> rushedAt;  // by guy: when its rush began
    for (size_t i = 0; i < lines.size(); ++i) {
        const json& l = lines[i];
        const std::string event = l["event"];
        EXPECT_GE(l["t"].get<double>(), t) << l;
        t = l["t"];
        const json* next = i + 1 < lines.size() ? &lines[i + 1] : nullptr;
        if (event == "join") {
            EXPECT_TRUE(joined.insert(l["guy"].get<int>()).second) << l;
            EXPECT_EQ(l["npc"].get<bool>(), l["guy"] != 0)
                << "the player's guy is spawned first: " << l;
            EXPECT_GE(l["bornPlace"].get<int>(), 0) << l;
        } else if (event == "match") {
            running = l["running"];
            if (running) {
                ASSERT_TRUE(insides.count(l["level"])) << l;
                inside = insides.at(l["level"]);
            }
        } else if (event == "pos") {
            EXPECT_TRUE(running) << l;
            for (const json& g : l["guys"])
                for (const char* what : {"position", "hips"}) {
                    const std::vector<float> p = g[what];
                    EXPECT_LT(std::abs(p[0]), inside.first) << what << " outside: " << l;
                    EXPECT_LT(std::abs(p[2]), inside.second) << what << " outside: " << l;
                    EXPECT_GT(p[1], -0.1f) << what << " under the floor: " << l;
                }
            ++positions;
        } else if (event == "state") {
            // A rush from the ground is in the air longer than this before it gets up.
            if (running && l["to"] == "RushAt") rushedAt[l["guy"]] = l["t"];
            if (running && l["from"] == "RushAt" && l["to"] == "Idle") {
                EXPECT_GT(l["t"].get<double>() - rushedAt[l["guy"]], 0.4) << "no take-off: " << l;
            }
            EXPECT_TRUE(joined.count(l["guy"])) << l;
            EXPECT_TRUE(Allowed().count({l["from"], l["to"]}) ||
                        (!running && AllowedAtTheEnd(l["from"], l["to"])))
                << l;
            pickUps += l["to"] == "Drag";
        } else if (event == "score") {
            const int guy = l["guy"];
            const int add = l["add"];
            scored[guy] += add;
            EXPECT_EQ(l["score"].get<int64_t>(), scored[guy]) << l;
            ASSERT_NE(next, nullptr);
            if (add == 1) {
                // The rusher's point comes with its knock-down of another guy, whose leaving
                // Idle may first set its NPC state.
                size_t k = i + 1;
                while (k < lines.size() && lines[k]["event"] == "npc") ++k;
                ASSERT_LT(k, lines.size());
                const json& knocked = lines[k];
                EXPECT_EQ(knocked["event"], "state") << knocked;
                EXPECT_EQ(knocked["to"], "Faint") << knocked;
                EXPECT_NE(knocked["guy"], guy) << knocked;
                ++knockDowns;
            } else {
                EXPECT_EQ((*next)["event"], "deliver") << l << " then " << *next;
                EXPECT_EQ((*next)["carrier"], guy) << *next;
                EXPECT_EQ((*next)["points"], add) << *next;
            }
        } else if (event == "deliver") {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(lines[i - 1]["event"], "score") << "a delivery without its points: " << l;
            EXPECT_NE(l["carrier"], l["carried"]) << l;
            ++deliveries;
        } else if (event == "reborn") {
            ASSERT_GT(i, 0u);
            const json& before = lines[i - 1];
            EXPECT_EQ(before["event"], "state");
            EXPECT_EQ(before["guy"], l["guy"]);
            EXPECT_EQ(before["from"], "Dead");
            EXPECT_EQ(before["to"], "Idle");
            ++rebirths;
        } else if (event == "end") {
            ++ends;
            const std::vector<int> ranking = l["ranking"];
            const std::vector<int64_t> scores = l["scores"];
            ASSERT_EQ(ranking.size(), scores.size());
            EXPECT_EQ(std::set<int>(ranking.begin(), ranking.end()), joined);
            for (size_t k = 0; k < ranking.size(); ++k) {
                EXPECT_EQ(scored[ranking[k]], scores[k]) << "guy " << ranking[k];
                if (k > 0) {
                    EXPECT_LE(scores[k], scores[k - 1]);
                }
            }
        }
    }
    EXPECT_EQ(ends, 1);
    // One a second from the start, the last a second before the end (whose frame ends it).
    EXPECT_EQ(positions, static_cast<int>(kMatchSeconds) - 1);
    EXPECT_GT(knockDowns, 0);
    EXPECT_GT(pickUps, 0);
    EXPECT_GT(deliveries, 0);
    EXPECT_GE(joined.size(), 2u);
    std::cout << "seed 1, " << kMatchSeconds << " s: " << lines.size() << " lines, " << knockDowns
              << " knock-downs, " << pickUps << " pick-ups, " << deliveries << " deliveries, "
              << rebirths << " rebirths\n";

    // The result the player would see.
    ASSERT_EQ(last.matches.size(), 1u);
    const app::MatchResult& m = last.matches[0];
    EXPECT_EQ(m.leaderboard.size(), joined.size());
    EXPECT_EQ(m.ranking.rfind("No. ", 0), 0u) << m.ranking;
    EXPECT_FALSE(m.score.empty());
    EXPECT_FALSE(m.bestScore.empty());
}

TEST_F(WholeMatchTest, TheSameSeedPlaysTheSameMatchesAndAnotherSeedOthers) {
    // Two matches each: the reload between them must repeat too.
    const float seconds = 8;
    const std::string first = Play(5, seconds, 2);
    const std::string again = Play(5, seconds, 2);
    const std::string other = Play(6, seconds, 2);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
}

}  // namespace
