// Whole matches of the default scene, played headless from the scene's start to its result:
// what the trace says must add up, and a seed must play the same match every time.

#include <gtest/gtest.h>

#include <algorithm>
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
#include "engine/scene/asset.h"
#include "engine/scene/content_files.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas_group.h"
#include "game/guys/player_body.h"
#include "game/match/game_manager.h"
#include "game/match/game_reset.h"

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
    static void Fresh() { ResetGame(); }

    // With `reloadScene` false the shipped scene's GameNext rebuilds the level in place.
    static std::string Play(uint64_t seed, float seconds, int matches = 1,
                            bool reloadScene = true) {
        Fresh();
        if (!reloadScene)
            engine::World::Get().SetBuildScene(0, "Main", [](engine::Scene&) {
                engine::LoadSceneContent("scenes/main");
                engine::World::Get().FindFirstObjectByType<GameManager>()->reloadScene = false;
            });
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
                    const json file =
                        engine::content::ReadFile(level["levelPrefab"].get<std::string>());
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

// FNV-1a, 64 bits: small, and the same on every machine.
uint64_t Hash(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The one golden value of the suite: a short seeded match, trace and all. A change that
// moves play (a rule, a timing, the physics, a draw of the shared random source) changes
// it; update it on purpose, and say in the commit why play moved. A change that should
// not move play (a refactor, a speed-up) must leave it as it is.
TEST_F(WholeMatchTest, ASeededMatchPlaysAsItAlwaysHas) {
    constexpr uint64_t kGolden = 18418451781385942635ull;
    const std::string trace = Play(7, 20);
    EXPECT_EQ(Hash(trace), kGolden) << "seed 7, 20 s: " << trace.size() << " bytes of trace";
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

TEST_F(WholeMatchTest, MatchesOnALevelRebuiltInPlaceGoOnWithTheSameGuysAndTheirScores) {
    constexpr int kMatches = 3;
    const std::vector<json> lines = Parse(Play(2, 30, kMatches, false));
    ASSERT_EQ(last.matches.size(), static_cast<size_t>(kMatches));

    // By match, from the trace: its level, its deliveries, the guys active when its first
    // position line is written, how far the player's guy walks, and who ranks at its end.
    struct Seen {
        std::string level;
        int deliveries = 0;
        size_t activeAtFirstPositions = 0;
        double playerWalk = 0;
        std::set<int> ranked;
    };
    std::vector<Seen> seen;
    std::set<int> joined;
    int joins = 0;
    bool hadPositions = false;
    std::vector<double> playerAt;
    for (const json& l : lines) {
        const std::string event = l["event"];
        if (event == "join") {
            ++joins;
            joined.insert(l["guy"].get<int>());
        } else if (event == "match" && l["running"].get<bool>()) {
            seen.push_back({l["level"].get<std::string>()});
            hadPositions = false;
            playerAt.clear();
        } else if (seen.empty()) {
            continue;
        } else if (event == "deliver") {
            ++seen.back().deliveries;
        } else if (event == "pos") {
            if (!hadPositions) seen.back().activeAtFirstPositions = l["guys"].size();
            hadPositions = true;
            for (const json& g : l["guys"]) {
                if (g["guy"] != 0) continue;
                const std::vector<double> at = g["position"];
                if (!playerAt.empty())
                    seen.back().playerWalk += std::hypot(at[0] - playerAt[0], at[2] - playerAt[2]);
                playerAt = at;
            }
        } else if (event == "end") {
            const std::vector<int> ranking = l["ranking"];
            seen.back().ranked = std::set<int>(ranking.begin(), ranking.end());
        }
    }
    // Eight guys joined once for the whole run: none was spawned again.
    EXPECT_EQ(joins, 8);
    EXPECT_EQ(joined.size(), 8u);
    ASSERT_EQ(seen.size(), static_cast<size_t>(kMatches));
    for (size_t m = 0; m < seen.size(); ++m) {
        SCOPED_TRACE(testing::Message() << "match " << m + 1 << " in " << seen[m].level);
        EXPECT_EQ(seen[m].ranked, joined);
        // Every guy stands in the arena at the start, the dead of the last match too, and
        // the rivals still hunt: bodies are hauled in every match, and the player walks.
        EXPECT_EQ(seen[m].activeAtFirstPositions, 8u);
        EXPECT_GT(seen[m].deliveries, 0);
        EXPECT_GT(seen[m].playerWalk, 5.0);
        for (size_t k = 0; k < m; ++k) EXPECT_NE(seen[m].level, seen[k].level);
    }

    // The result the player sees: the same eight named rows, each score carried into the
    // next match, and the player's own place, score and best.
    std::map<std::string, app::LeaderboardRow> before;
    int32_t best = 0;
    for (size_t m = 0; m < last.matches.size(); ++m) {
        SCOPED_TRACE(testing::Message() << "match " << m + 1);
        const app::MatchResult& result = last.matches[m];
        ASSERT_EQ(result.leaderboard.size(), 8u);
        std::map<std::string, app::LeaderboardRow> rows;
        for (const app::LeaderboardRow& row : result.leaderboard) {
            EXPECT_FALSE(row.name.empty()) << "place " << row.place;
            rows[row.name] = row;
        }
        ASSERT_EQ(rows.size(), 8u) << "eight names";
        ASSERT_EQ(rows.count("Player"), 1u);
        if (m > 0) {
            int64_t gained = 0;
            for (const auto& [name, row] : rows) {
                ASSERT_EQ(before.count(name), 1u) << name << " is new in this match";
                EXPECT_GE(row.score, before[name].score) << name;
                EXPECT_GE(row.deaths, before[name].deaths) << name;
                gained += row.score - before[name].score;
            }
            EXPECT_GT(gained, 0);
        }
        const app::LeaderboardRow& player = rows["Player"];
        best = std::max(best, player.score);
        EXPECT_EQ(result.ranking, "No. " + std::to_string(player.place));
        EXPECT_EQ(result.score, std::to_string(player.score));
        EXPECT_EQ(result.bestScore, std::to_string(best));
        before = rows;
    }
}

// The pages as the screens' graphs leave them, frame by frame through a headless match:
// the start page fades as the match starts, the HUD fades in with it and out at its end,
// and the result page comes up from below the screen.
TEST_F(WholeMatchTest, TheScreensGraphsBringThePagesInAndOutWithTheMatch) {
    struct Sample {
        bool running = false;
        float start = 0, hud = 0, result = 0;
        engine::Vector3 resultAt;
    };
    std::vector<Sample> frames;
    Fresh();
    app::HeadlessOptions options;
    options.seed = 3;
    options.matchSeconds = 3;
    options.matches = 2;  // the first result page shows for a second before "Next"
    options.afterFrame = [&frames] {
        engine::GameObject* ui = engine::World::Get().Find("UIMapNew");
        if (!ui) return true;
        auto alpha = [ui](const char* page) {
            engine::Transform* t = ui->transform().Find(page);
            return t ? t->gameObject().GetComponent<engine::CanvasGroup>()->alpha() : -1.0f;
        };
        engine::Transform* result = ui->transform().Find("ResultPage");
        frames.push_back({GuyGameRunning(), alpha("StartPage"), alpha("HUD"), alpha("ResultPage"),
                          result ? result->localPosition() : engine::Vector3{}});
        return true;
    };
    last = app::RunHeadless(options);
    ASSERT_EQ(last.status, 0) << last.error;

    const auto began =
        std::find_if(frames.begin(), frames.end(), [](const Sample& s) { return s.running; });
    ASSERT_NE(began, frames.end());
    const auto ended =
        std::find_if(began, frames.end(), [](const Sample& s) { return !s.running; });
    ASSERT_NE(ended, frames.end());
    ASSERT_GT(frames.end() - ended, 40) << "the run stops too soon after the result";
    for (auto s = frames.begin(); s != began; ++s) {
        EXPECT_EQ(s->start, 1.0f);
        EXPECT_EQ(s->hud, 0.0f);
        EXPECT_EQ(s->result, 0.0f);
    }
    // Half a second in the fades are over, and stay so until the end.
    ASSERT_GT(ended - began, 30);
    for (auto s = began + 30; s != ended; ++s) {
        EXPECT_EQ(s->start, 0.0f);
        EXPECT_EQ(s->hud, 1.0f);
        EXPECT_EQ(s->result, 0.0f);
    }
    // The fades take their time: neither page jumps.
    EXPECT_GT(began->start, 0.0f);
    EXPECT_LT(began->hud, 1.0f);
    // The result page starts out of view below and is in place, whole, by 40 frames on.
    const bool wentBelow = std::any_of(ended, ended + 5, [](const Sample& s) {
        return s.resultAt.y <= -720.0f && s.result < 1.0f;
    });
    EXPECT_TRUE(wentBelow);
    const Sample& settled = *(ended + 40);
    EXPECT_EQ(settled.hud, 0.0f);
    EXPECT_EQ(settled.result, 1.0f);
    EXPECT_NEAR(settled.resultAt.y, 0.0f, 1e-3f);
    EXPECT_NEAR(settled.resultAt.x, 0.0f, 1e-3f);
}

}  // namespace
