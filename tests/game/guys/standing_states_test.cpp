// The standing states on whole guys: waiting, standing free with the radar cooling down,
// and the rush with its knock-down rules.

#include "game/guys/standing_states.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/nav/navigation.h"
#include "tests/game/guys/live_guy.h"

namespace {

using guytest::kFrame;
using guytest::LiveGuy;

// Counts the controller hits its object takes, by the object hit.
struct HitCounter : engine::Component {
    std::vector<const engine::GameObject*> hits;
    void OnControllerColliderHit(const engine::ControllerColliderHit& hit) override {
        hits.push_back(hit.gameObject());
    }
    int Of(const LiveGuy& g) const {
        return static_cast<int>(std::count(hits.begin(), hits.end(), g.character));
    }
};

class StandingStatesTest : public guytest::LiveGuyTest {
  protected:
    // Both guys on their feet in a started match.
    void Started() {
        Frames(1);
        StartMatch();
        Frames(1);
    }
    static void RushAt(LiveGuy& rusher, const LiveGuy& target) {
        rusher.body->target = &target.character->transform();
        rusher.body->CurrentState(PlayerStateType::RushAt);
    }
    static float PlanarSpeed(const LiveGuy& g) { return g.mover->speed(); }
};

TEST_F(StandingStatesTest, ARusherKnocksAnIdleGuyDownScoresOneAndGlidesToAStop) {
    LiveGuy rusher = Guy({0, 0, 0});
    LiveGuy target = Guy({0, 0, 1.6f});
    Started();
    RushAt(rusher, target);
    EXPECT_EQ(rusher.input->move, engine::Vector2(0, 1));
    EXPECT_TRUE(rusher.input->sprint);

    Until([&] { return target.State() == PlayerStateType::Faint; }, 1);
    ASSERT_EQ(target.State(), PlayerStateType::Faint);
    EXPECT_EQ(Score(rusher), 1);
    EXPECT_EQ(Score(target), 0);
    EXPECT_GT(PlanarSpeed(rusher), 2);  // still at full tilt when it hit

    // The glide: the move it asks for shrinks to nothing within 0.2 s, and it stops.
    Seconds(0.2f + kFrame);
    EXPECT_EQ(rusher.input->move, engine::Vector2(0, 0));
    Seconds(0.2f);
    EXPECT_LT(PlanarSpeed(rusher), 0.05f);
    EXPECT_EQ(rusher.State(), PlayerStateType::RushAt);

    // It lands, gets up, and stands free again.
    const float back = Until([&] { return rusher.State() == PlayerStateType::Idle; }, 4);
    EXPECT_EQ(rusher.State(), PlayerStateType::Idle);
    EXPECT_GT(back, 1.0f);  // the get-up animation plays first
    EXPECT_EQ(Score(rusher), 1);
}

TEST_F(StandingStatesTest, TwoRushersThatMeetBothFaintAndNobodyScores) {
    LiveGuy a = Guy({0, 0, 0});
    LiveGuy b = Guy({0, 0, 2.4f}, {.yaw = 180});
    Started();
    RushAt(a, b);
    RushAt(b, a);
    Until(
        [&] {
            return a.State() != PlayerStateType::RushAt || b.State() != PlayerStateType::RushAt;
        },
        1);
    EXPECT_EQ(a.State(), PlayerStateType::Faint);
    EXPECT_EQ(b.State(), PlayerStateType::Faint);
    EXPECT_EQ(Score(a), 0);
    EXPECT_EQ(Score(b), 0);
}

TEST_F(StandingStatesTest, ARusherKnocksNobodyElseWhileItGlides) {
    LiveGuy rusher = Guy({0, 0, 0});
    LiveGuy left = Guy({-0.36f, 0, 1.6f});  // side by side across the rusher's way
    LiveGuy right = Guy({0.36f, 0, 1.6f});
    auto& hits = rusher.character->AddComponent<HitCounter>();
    Started();
    RushAt(rusher, left);
    rusher.input->move = {0, 1};
    const auto fainted = [&] {
        return (left.State() == PlayerStateType::Faint) + (right.State() == PlayerStateType::Faint);
    };
    Until([&] { return fainted() > 0; }, 1);
    ASSERT_EQ(fainted(), 1);
    const LiveGuy& other = left.State() == PlayerStateType::Faint ? right : left;
    const int touchesBefore = hits.Of(other);
    Seconds(0.2f - kFrame);
    EXPECT_GT(hits.Of(other), touchesBefore + 5);  // it kept running into the other one
    EXPECT_EQ(other.State(), PlayerStateType::Idle);
    EXPECT_EQ(Score(rusher), 1);
}

TEST_F(StandingStatesTest, AGlideStoppedFromOutsideDoesNotKeepTheRusherFromKnockingAgain) {
    LiveGuy rusher = Guy({0, 0, 0});
    LiveGuy first = Guy({0, 0, 1.6f});
    LiveGuy second = Guy({-1.6f, 0, 0});
    Started();
    RushAt(rusher, first);
    Until([&] { return first.State() == PlayerStateType::Faint; }, 1);
    ASSERT_EQ(first.State(), PlayerStateType::Faint);
    engine::TweenService::Get().KillAll();  // as before a scene reload
    Until([&] { return rusher.State() == PlayerStateType::Idle; }, 4);
    ASSERT_EQ(rusher.State(), PlayerStateType::Idle);

    second.character->transform().position(rusher.Position() + engine::Vector3(-1.6f, 0, 0));
    RushAt(rusher, second);
    Until([&] { return second.State() == PlayerStateType::Faint; }, 1);
    EXPECT_EQ(second.State(), PlayerStateType::Faint);
    EXPECT_EQ(Score(rusher), 2);
}

TEST_F(StandingStatesTest, ARusherWhosePuppetGoesLimpFaints) {
    LiveGuy rusher = Guy({0, 0, 0});
    LiveGuy target = Guy({0, 0, 4});
    Started();
    RushAt(rusher, target);
    Seconds(0.2f);
    rusher.Puppet().state(engine::PuppetState::Dead);
    Frames(1);
    EXPECT_EQ(rusher.State(), PlayerStateType::Faint);
    EXPECT_EQ(rusher.input->move, engine::Vector2(0, 0));
    EXPECT_FALSE(rusher.input->sprint);
}

TEST_F(StandingStatesTest, ALandedRusherKnocksNobodyUntilItIsUpAgain) {
    LiveGuy rusher = Guy({0, 0, 0});
    LiveGuy target = Guy({0, 0, 6});  // out of reach of the leap
    Started();
    RushAt(rusher, target);
    Until([&] { return rusher.input->move == engine::Vector2(0, 0); }, 2);  // landed
    ASSERT_EQ(rusher.State(), PlayerStateType::RushAt);
    EXPECT_LT(rusher.Position().z, 5);
    // Whatever pushes it on now, it runs into the guy without knocking it down.
    target.character->transform().position(rusher.Position() + engine::Vector3(0, 0, 0.75f));
    rusher.input->move = {0, 1};
    Seconds(0.3f);
    EXPECT_EQ(target.State(), PlayerStateType::Idle);
    EXPECT_EQ(Score(rusher), 0);
}

TEST_F(StandingStatesTest, AGuyThatWalksIntoARusherStaysUpWhileInvincibleAndFaintsAfter) {
    LiveGuy player = Player({0, 0, 0});
    LiveGuy rusher = Guy({0, 0, 1.2f});
    Started();
    EXPECT_FLOAT_EQ(player.body->invincible, 3 - kFrame);  // counted down once since the start
    // A rusher that stands where it is and never gets up: only the walker's own rule can
    // knock anybody.
    RushAt(rusher, player);
    rusher.mover->enabled(false);
    rusher.animator->enabled(false);
    player.input->move = {0, 1};

    Seconds(2.8f);
    EXPECT_EQ(player.State(), PlayerStateType::Idle);
    EXPECT_GT(player.Position().z, 0.4f);  // it has been pressing against the rusher
    const float down = Until([&] { return player.State() == PlayerStateType::Faint; }, 1);
    EXPECT_EQ(player.State(), PlayerStateType::Faint);
    EXPECT_NEAR(2.8f + down, 3, 2.5f * kFrame);
    EXPECT_EQ(rusher.State(), PlayerStateType::RushAt);
    EXPECT_EQ(Score(rusher), 0);  // no score through the walker's rule
}

TEST_F(StandingStatesTest, BecomingIdleTakesTheTuningAndHandsTheStickToThePlayer) {
    setting.speed = 3;
    setting.jumpHeight = 0.5f;
    LiveGuy player = Player({0, 0, 0});
    Started();
    Korvel::PlayerCharacterInputManager& manager = Korvel::PlayerCharacterInputManager::Instance();
    EXPECT_FALSE(manager.Pause);
    EXPECT_FLOAT_EQ(player.mover->moveSpeed(), 3);
    EXPECT_FLOAT_EQ(player.mover->sprintSpeed(), 4.5f);
    EXPECT_FLOAT_EQ(player.mover->jumpHeight(), 0.5f);
    EXPECT_TRUE(player.body->psRun->activeSelf());
    player.body->CurrentState(PlayerStateType::Faint);
    EXPECT_TRUE(manager.Pause);
    EXPECT_FALSE(player.body->psRun->activeSelf());
    EXPECT_FALSE(player.RadarOn());
}

struct CoolingCase {
    const char* name;
    float coolingTime;
    float reenterAt;  // seconds after the start; below 0: stays Idle
    float onAt;       // seconds after the start
    friend void PrintTo(const CoolingCase& c, std::ostream* os) { *os << c.name; }
};

class RadarCoolingTest : public StandingStatesTest,
                         public ::testing::WithParamInterface<CoolingCase> {};

TEST_P(RadarCoolingTest, TheRadarComesOnOneCoolingTimeAfterTheLatestEntryIntoIdle) {
    const CoolingCase& c = GetParam();
    setting.radarCoolingTime = c.coolingTime;
    LiveGuy g = Guy({0, 0, 0});
    Frames(1);
    StartMatch();
    int frame = 0;
    const int reenter = static_cast<int>(std::lround(c.reenterAt / kFrame));
    const int on = static_cast<int>(std::lround(c.onAt / kFrame));
    for (; frame < on - 1; ++frame) {
        if (frame == reenter) {
            g.body->CurrentState(PlayerStateType::Faint);
            g.body->CurrentState(PlayerStateType::Idle);
        }
        Frames(1);
        ASSERT_FALSE(g.RadarOn()) << "frame " << frame;
    }
    Frames(2);
    EXPECT_TRUE(g.RadarOn());
}

INSTANTIATE_TEST_SUITE_P(Cases, RadarCoolingTest,
                         ::testing::Values(CoolingCase{"Default", 1, -1, 1},
                                           CoolingCase{"ReenteredRestarts", 1, 0.5f, 1.5f},
                                           CoolingCase{"Short", 0.4f, 0.2f, 0.6f}),
                         [](const auto& info) { return std::string(info.param.name); });

// A rival knocked down in mid-leap comes back on its feet (it stands up, or is delivered
// and reborn) and is walked by its agent, not its controller: the controller last wrote
// "Grounded" in the air, and the animator was in the leap.
class BackOnItsFeetTest : public StandingStatesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BackOnItsFeetTest, ARivalKnockedDownInTheAirWalksUprightAndItsNextRushLeavesTheGround) {
    const bool reborn = GetParam();
    engine::NavBakeInput ground;
    ground.AddBox({0, -0.5f, 0}, {60, 1, 60}, engine::NavSurface::Walkable);
    engine::Navigation::Bake(ground, "floor");
    LiveGuy rival = Guy({0, 0, 0}, {.agent = true});
    LiveGuy far = Guy({0, 0, 20});
    Started();
    engine::graph::SceneVariables::Set("GameType", engine::graph::Value(true));

    RushAt(rival, far);
    Until([&] { return rival.Position().y > 0.3f; }, 1);
    ASSERT_GT(rival.Position().y, 0.3f);
    rival.body->CurrentState(PlayerStateType::Faint);
    if (reborn) {
        Seconds(0.5f);
        rival.body->CurrentState(PlayerStateType::Dead);
        rival.character->SetActive(false);
        Seconds(1);
        rival.body->Reborn(far.root->transform());
        rival.body->transform().position({0, 0, 0});
    }
    Until([&] { return rival.State() == PlayerStateType::Idle; }, 3);
    ASSERT_EQ(rival.State(), PlayerStateType::Idle);
    ASSERT_FALSE(rival.mover->enabled());  // the brain walks it

    // Upright while the agent walks it: hips at standing height, not the leap's.
    float lowest = 10;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        if (i > 30) lowest = std::min(lowest, rival.ragdoll.hips->transform().position().y);
    }
    EXPECT_TRUE(rival.animator->GetBool("Grounded"));
    EXPECT_GT(lowest, 0.8f);

    // And its next rush is a leap: off the ground, and in the air for longer than 0.4 s.
    RushAt(rival, far);
    float highest = 0;
    const float rushed = Until(
        [&] {
            highest = std::max(highest, rival.Position().y);
            return rival.State() != PlayerStateType::RushAt;
        },
        4);
    EXPECT_GT(highest, 0.5f);
    EXPECT_GT(rushed, 1.0f);  // the leap, then the get-up
    EXPECT_EQ(rival.State(), PlayerStateType::Idle);
}

INSTANTIATE_TEST_SUITE_P(Ways, BackOnItsFeetTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Reborn" : "StoodUp";
                         });

}  // namespace
