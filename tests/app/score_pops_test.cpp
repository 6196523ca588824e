// The points flying up from a guy who scores, in an autoplayed window run: "+1" from a
// rusher at a knock-down, "+3" from a carrier at a delivery, each rising over its guy and
// back in the pool when its flight is over.

#include "app/window/score_pops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "tests/app/window_fixture.h"
#include "toolkit/scoring/score_manager.h"

namespace {

using namespace window_test;
using engine::Vector3;

constexpr int kFps = 60;
constexpr int kFlightFrames = static_cast<int>(app::kScorePopSeconds * kFps);

// A pop as one frame showed it.
struct PopSeen {
    engine::Ref<engine::GameObject> pop;
    std::string text;
    Vector3 position;
    float scale = 0;
};

std::vector<PopSeen> ActivePops() {
    std::vector<PopSeen> pops;
    for (engine::Canvas* canvas : engine::World::Get().FindObjectsByType<engine::Canvas>(false)) {
        engine::Transform* root = canvas->transform().parent();
        if (!root || root->gameObject().name() != app::kScorePop) continue;
        const auto* text = root->gameObject().GetComponentInChildren<engine::Text>(false);
        pops.push_back({engine::Ref<engine::GameObject>(&root->gameObject()),
                        text ? text->text() : "", root->position(), root->localScale().x});
    }
    return pops;
}

// One score gain followed from the frame it was made: the guy where it stood, and every
// later frame's sight of the pop that flew for it.
struct Gain {
    int points = 0;
    int frame = 0;
    Vector3 guyAt;
    engine::Ref<engine::GameObject> pop;  // empty once the run is over
    bool found = false;
    std::string text;
    Vector3 start;
    float highest = -1e9f;
    float scaleInFlight = 0;  // the largest
    int lastShown = -1;       // the last frame it flew
    bool landed = false;
    bool inactiveAfter = false;
    float scaleAfter = 0;
};

class ScorePopsTest : public WindowTest {};

TEST_F(ScorePopsTest, AKnockDownAndADeliveryEachFlyTheirPointsUpFromTheScorerAndLand) {
    app::WindowRunOptions o = Autoplay(7);
    // The run ends as soon as both gains have flown; the match is long enough for both.
    o.matchSeconds = 60;
    std::map<const engine::Transform*, int32_t> scores;
    std::map<int, Gain> gains;  // the first gain of 1 and of 3 points
    o.onFrame = [&](int frame) {
        // The pops of the gains already seen.
        const std::vector<PopSeen> pops = ActivePops();
        for (auto& [points, gain] : gains) {
            if (!gain.found) {
                // Made after the frame that scored, at the guy's place.
                for (const PopSeen& p : pops)
                    if (p.text == "+" + std::to_string(points) &&
                        std::hypot(p.position.x - gain.guyAt.x, p.position.z - gain.guyAt.z) <
                            1.5f &&
                        frame - gain.frame <= 2) {
                        gain.pop = p.pop;
                        gain.found = true;
                        gain.text = p.text;
                        gain.start = p.position;
                    }
                continue;
            }
            // Landed: the pool may hand the instance out again for a later gain.
            if (gain.landed) continue;
            bool flying = false;
            for (const PopSeen& p : pops)
                if (p.pop == gain.pop) {
                    flying = true;
                    gain.highest = std::max(gain.highest, p.position.y);
                    gain.scaleInFlight = std::max(gain.scaleInFlight, p.scale);
                    gain.lastShown = frame;
                }
            if (!flying && frame == gain.lastShown + 1 && gain.pop) {
                // Still there, in the pool.
                gain.landed = true;
                gain.inactiveAfter = !gain.pop->activeSelf();
                gain.scaleAfter = gain.pop->transform().localScale().x;
            }
        }
        // New gains, from the registry after this frame.
        if (const auto* registry = Korvel::ScoreManager::instance.Get())
            for (const Korvel::PlayerScoreRow& row : registry->Players()) {
                const engine::Transform* guy = row->player.Get();
                if (!guy) continue;
                const auto known = scores.find(guy);
                const int32_t was = known == scores.end() ? row->score : known->second;
                scores[guy] = row->score;
                const int points = row->score - was;
                if ((points == 1 || points == 3) && !gains.count(points))
                    gains[points] = {.points = points, .frame = frame, .guyAt = guy->position()};
            }
        // Both seen through their flights and a little after.
        if (gains.size() < 2) return true;
        for (const auto& [points, gain] : gains)
            if (frame < gain.frame + kFlightFrames + 10) return true;
        return false;
    };
    SKIP_WITHOUT_A_WINDOW(status = Play(o));
    ASSERT_EQ(status, 0) << why;
    ASSERT_EQ(gains.size(), 2u) << "seed 7 knocks a guy down and delivers one in a minute";
    for (const auto& [points, gain] : gains) {
        SCOPED_TRACE(points);
        ASSERT_TRUE(gain.found) << "no pop reading +" << points << " over its guy";
        EXPECT_EQ(gain.text, "+" + std::to_string(points));
        EXPECT_NEAR(gain.start.y - gain.guyAt.y, app::kScorePopHeight, 0.5f);
        EXPECT_GT(gain.highest - gain.start.y, 2.5f) << "it rises about 3 m";
        EXPECT_GT(gain.scaleInFlight, 0.1f) << "it grew to be seen";
        // Up to a frame either side of its duration: it starts the frame after the score.
        EXPECT_NEAR(gain.lastShown - gain.frame, kFlightFrames, 3);
        EXPECT_TRUE(gain.inactiveAfter) << "given back to the pool";
        EXPECT_FLOAT_EQ(gain.scaleAfter, gain.scaleInFlight) << "at its own scale again";
    }
}

}  // namespace
