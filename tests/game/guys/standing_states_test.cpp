// The standing states on whole guys: waiting, standing free with the radar cooling down,
// and the rush with its knock-down rules.

#include "game/guys/standing_states.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "tests/game/guys/live_guy.h"

namespace {

using guytest::kFrame;
using guytest::LiveGuy;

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

}  // namespace
