// The down states on whole guys: the faint and its timer, the drag by the feet with its
// walk backwards, the carried guy, and what happens when a carrier is knocked down.

#include "game/guys/down_states.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/time.h"
#include "tests/game/guys/live_guy.h"

namespace {

using guytest::kFrame;
using guytest::LiveGuy;

// Adds the steps these tests share: starting the match, picking up a body with the states checked
// on both sides, and reading the clock.
class DownStatesTest : public guytest::LiveGuyTest {
  protected:
    // Call this once every guy of the test is built, because the start event is raised a single
    // time. The frame before it lets the new guys run once, and the one after lets the change to
    // Idle take effect.
    void Started() {
        Frames(1);
        StartMatch();
        Frames(1);
    }
    // CatchBy moves both guys at once, the carrier to Drag and the body to Drop. A failed ASSERT
    // here leaves this helper but not the calling test, which carries on.
    static void PickUp(LiveGuy& carrier, LiveGuy& fainted) {
        ASSERT_EQ(fainted.State(), PlayerStateType::Faint);
        fainted.body->CatchBy(*carrier.body);
        ASSERT_EQ(carrier.State(), PlayerStateType::Drag);
        ASSERT_EQ(fainted.State(), PlayerStateType::Drop);
    }
    static float Now() { return static_cast<float>(engine::Time::time()); }
};

// Checks what entering Faint switches (puppet, capsule, particles) in the same frame, and that
// standing up undoes all of it.
TEST_F(DownStatesTest, AFaintedGuyLiesLimpWithoutItsCapsuleAndStandsUpBackToIdle) {
    LiveGuy g = Guy({0, 0, 0});
    Started();
    g.body->CurrentState(PlayerStateType::Faint);
    EXPECT_EQ(g.Puppet().state(), engine::PuppetState::Dead);
    EXPECT_FALSE(g.capsule->enabled());
    EXPECT_TRUE(g.body->psFaint->activeSelf());
    Seconds(1);
    EXPECT_LT(g.ragdoll.hips->transform().position().y, 0.5f);  // it fell

    // This makes 60 + 61 = 121 frames since the faint, one more than the expected 2 s, so a timer
    // ending on the last frame has run out.
    Seconds(1 + kFrame);
    EXPECT_EQ(g.State(), PlayerStateType::Idle);
    EXPECT_EQ(g.Puppet().state(), engine::PuppetState::Alive);
    EXPECT_TRUE(g.capsule->enabled());
    EXPECT_FALSE(g.body->psFaint->activeSelf());
}

// One timeline for a faint, in seconds counted from the first knock-down.
struct FaintCase {
    const char* name;
    float standUpTime;
    float pickUpAt;  // seconds after the knock-down; below 0: nobody picks it up
    float dropAt;    // the carrier faints
    // Without a pick-up this equals standUpTime; after a drop it is dropAt + standUpTime.
    float standsAt;
    // gtest finds this by argument-dependent lookup and prints the case's name instead of its raw
    // bytes.
    friend void PrintTo(const FaintCase& c, std::ostream* os) { *os << c.name; }
};

class FaintTimerTest : public DownStatesTest, public ::testing::WithParamInterface<FaintCase> {};

// The faint restarts its full time when a carried body is dropped, and the time spent lying before
// the pick-up does not count.
TEST_P(FaintTimerTest, AFaintLastsStandUpTimeFromItsLatestEntry) {
    const FaintCase& c = GetParam();
    // The guys hold a pointer to the fixture's setting, so this value reaches them. Each case has
    // its own fixture, so it does not leak into the next.
    setting.standUpTime = c.standUpTime;
    LiveGuy g = Guy({0, 0, 0});
    LiveGuy carrier = Guy({1.5f, 0, 0});
    Started();
    g.body->CurrentState(PlayerStateType::Faint);
    const float knocked = Now();
    // Until calls its predicate before every frame, so the predicate also plays the timeline
    // between frames. Its result is elapsed seconds, hence the sum with the knock-down time.
    const float stood =
        knocked + Until(
                      [&] {
                          const float t = Now() - knocked + kFrame / 2;
                          if (c.pickUpAt >= 0 && std::abs(t - c.pickUpAt) < kFrame / 2)
                              g.body->CatchBy(*carrier.body);
                          if (c.dropAt >= 0 && std::abs(t - c.dropAt) < kFrame / 2)
                              carrier.body->CurrentState(PlayerStateType::Faint);
                          return g.State() == PlayerStateType::Idle;
                      },
                      c.standsAt + 1);
    // A guy that stays down ends the loop one second late and fails here, since the tolerance is
    // 1.5 frames, or 0.025 s.
    EXPECT_NEAR(stood - knocked, c.standsAt, 1.5f * kFrame);
}

// In the last case the guy is dropped at 1.5 and needs 2 more seconds, so he stands at 3.5. A
// timer left running would give 2, and one merely paused at 1 would give 2.5.
INSTANTIATE_TEST_SUITE_P(Cases, FaintTimerTest,
                         ::testing::Values(FaintCase{"Alone", 2, -1, -1, 2},
                                           FaintCase{"Short", 0.5f, -1, -1, 0.5f},
                                           FaintCase{"PickedUpAndDropped", 2, 1, 1.5f, 3.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The three stand in a line along +Z, so the rusher meets the carrier before the body behind him.
TEST_F(DownStatesTest, ARusherKnocksACarrierDownAndTheBodyFaintsAnewForTheFullTime) {
    LiveGuy rusher = Guy({0, 0, 0});
    LiveGuy carrier = Guy({0, 0, 1.6f});
    LiveGuy carried = Guy({0, 0, 3.1f});
    Started();
    carried.body->CurrentState(PlayerStateType::Faint);
    // Uses up half a second of the first faint, so a timer that went on instead of restarting
    // would show as 1.5 s below.
    Seconds(0.5f);
    PickUp(carrier, carried);
    // The target is written by hand, which spares the test a wait for the radar to lock on.
    rusher.body->target = &carrier.character->transform();
    rusher.body->CurrentState(PlayerStateType::RushAt);

    Until([&] { return carrier.State() == PlayerStateType::Faint; }, 1);
    ASSERT_EQ(carrier.State(), PlayerStateType::Faint);
    // Read after the frame in which the carrier fell, so it can lag the real drop by a frame; the
    // tolerance below allows for that.
    const float dropped = Now();
    EXPECT_EQ(Score(rusher), 1);
    EXPECT_EQ(carried.State(), PlayerStateType::Faint);
    EXPECT_EQ(carrier.body->leftJoint->connectedBody(), nullptr);
    EXPECT_EQ(carrier.body->rightJoint->connectedBody(), nullptr);
    EXPECT_FALSE(carrier.body->droper);

    const float up = Until([&] { return carried.State() == PlayerStateType::Idle; }, 3);
    EXPECT_EQ(carried.State(), PlayerStateType::Idle);
    EXPECT_NEAR(Now() - dropped, 2, 1.5f * kFrame);
    EXPECT_GT(up, 1.9f);
}

// How the body's hips are turned, in degrees about the world's Y axis, and whether the carrier's
// left hand should then get the left foot.
struct FeetCase {
    const char* name;
    float hipsYaw;
    bool leftToLeft;
    friend void PrintTo(const FeetCase& c, std::ostream* os) { *os << c.name; }
};

class DragFeetTest : public DownStatesTest, public ::testing::WithParamInterface<FeetCase> {};

TEST_P(DragFeetTest, TheHandsTakeTheFeetByTheWayTheBodyLies) {
    const FeetCase& c = GetParam();
    LiveGuy carrier = Guy({0, 0, 0});
    LiveGuy fainted = Guy({0, 0, 1.5f});
    Started();
    fainted.body->CurrentState(PlayerStateType::Faint);
    // Set after the faint and right before the pick-up, with no frame between, so physics cannot
    // turn the hips away from the tested yaw.
    fainted.body->hips->rotation(engine::QuaternionFromEuler({0, c.hipsYaw, 0}));
    PickUp(carrier, fainted);
    engine::Rigidbody* left = fainted.ragdoll.leftFoot;
    engine::Rigidbody* right = fainted.ragdoll.rightFoot;
    EXPECT_EQ(carrier.body->leftJoint->connectedBody(), c.leftToLeft ? left : right);
    EXPECT_EQ(carrier.body->rightJoint->connectedBody(), c.leftToLeft ? right : left);
    // The connected bodies are set at once, but the joint is asked whether it is connected after a
    // frame has run.
    Frames(1);
    EXPECT_TRUE(carrier.body->leftJoint->isConnected());
}

// Yaws from 0 up to but not including 180 pair left with left, and the rest cross over. 179 and
// 180 pin one edge, 359 and 0 the other.
INSTANTIATE_TEST_SUITE_P(Cases, DragFeetTest,
                         ::testing::Values(FeetCase{"Yaw200", 200, false},
                                           FeetCase{"Yaw90", 90, true}, FeetCase{"Yaw0", 0, true},
                                           FeetCase{"Yaw180", 180, false},
                                           FeetCase{"Yaw359", 359, false},
                                           FeetCase{"Yaw179", 179, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The stick stays held along +Z throughout, so the change from backwards to forwards comes from
// the release alone.
TEST_F(DownStatesTest, ThePlayerDragsWalkingBackwardsAtDragSpeedAndWalksOnForwardsAfter) {
    LiveGuy player = Player({0, 0, 0});
    LiveGuy fainted = Guy({0, 0, -1.3f});  // in front of the player, who faces it
    engine::ScriptedJoystick& stick = Stick(player);
    player.character->transform().eulerAngles({0, 180, 0});
    Started();
    fainted.body->CurrentState(PlayerStateType::Faint);
    Seconds(0.5f);
    PickUp(player, fainted);
    EXPECT_FLOAT_EQ(player.mover->moveSpeed(), setting.speedDrag);
    stick.Hold(0, 1);  // away from the body, along +Z
    // Time to get up to speed, so that the measured second holds steady walking.
    Seconds(0.5f);
    const engine::Vector3 from = player.Position();
    const engine::Vector3 bodyFrom = fainted.ragdoll.hips->transform().position();
    Seconds(1);
    EXPECT_NEAR(player.Position().z - from.z, 1.7f, 0.05f);
    EXPECT_TRUE(player.input->walkBackward);
    EXPECT_LT(player.character->transform().forward().z, -0.9f);  // still facing the body
    EXPECT_LT(player.animator->GetFloat("MotionSpeed"), 0);
    // The body may trail behind the 1.7 m walked, as it hangs limp from the hands.
    EXPECT_GT(fainted.ragdoll.hips->transform().position().z - bodyFrom.z, 1.2f);  // it came along

    // The delivery ends the drag: forwards again, at walking speed.
    player.body->ReleaseBody(true);
    ASSERT_EQ(player.State(), PlayerStateType::Idle);
    EXPECT_FALSE(Korvel::PlayerCharacterInputManager::Instance().MoveForwardBack);
    EXPECT_FALSE(Korvel::PlayerCharacterInputManager::Instance().Pause);
    Seconds(0.5f);
    const engine::Vector3 next = player.Position();
    Seconds(1);
    EXPECT_NEAR(player.Position().z - next.z, setting.speed, 0.05f);
    EXPECT_FALSE(player.input->walkBackward);
    // Above 0.9 means heading within about 26 degrees of +Z, so the player has turned round from
    // facing the body.
    EXPECT_GT(player.character->transform().forward().z, 0.9f);
}

// For a rival the half turn is made on bodyParent, under the character, and the release must bring
// it back to zero.
TEST_F(DownStatesTest, ARivalsBodyFacesBackwardsForTheWholeDrag) {
    LiveGuy rival = Guy({0, 0, 0}, {.agent = true});
    LiveGuy fainted = Guy({0, 0, 1.5f});
    Started();
    fainted.body->CurrentState(PlayerStateType::Faint);
    PickUp(rival, fainted);
    EXPECT_NEAR(rival.bodyParent->localEulerAngles().y, 180, 0.01f);
    EXPECT_EQ(rival.body->NpcState(), NpcStateType::DragTo);
    // Agent and mover each keep a speed of their own, so both have to be lowered for the drag.
    EXPECT_FLOAT_EQ(rival.agent->speed(), setting.speedDrag);
    EXPECT_FLOAT_EQ(rival.mover->moveSpeed(), setting.speedDrag);
    // Checks the turn again after 60 frames, so a pose that holds just at the pick-up would fail.
    Seconds(1);
    EXPECT_NEAR(rival.bodyParent->localEulerAngles().y, 180, 0.01f);

    rival.body->ReleaseBody(true);
    EXPECT_EQ(rival.State(), PlayerStateType::Idle);
    EXPECT_NEAR(glm::length(rival.bodyParent->localEulerAngles()), 0, 0.01f);
    EXPECT_FLOAT_EQ(rival.mover->moveSpeed(), setting.speed);
}

// Destroying the root takes the carrier's character and puppet along, so the carrier's pointers
// must not be used once the frame has run.
TEST_F(DownStatesTest, ACarriedGuyWhoseCarrierIsDestroyedFaintsAtTheNextFrame) {
    LiveGuy carrier = Guy({0, 0, 0});
    LiveGuy carried = Guy({0, 0, 1.5f});
    Started();
    carried.body->CurrentState(PlayerStateType::Faint);
    PickUp(carrier, carried);
    engine::World::Get().Destroy(*carrier.root);
    Frames(1);  // gone at the end of this frame
    EXPECT_EQ(carried.State(), PlayerStateType::Drop);
    Frames(1);
    EXPECT_EQ(carried.State(), PlayerStateType::Faint);
    // Counting starts at the new faint, so the body lies the full 2 s again.
    const float up = Until([&] { return carried.State() == PlayerStateType::Idle; }, 3);
    EXPECT_NEAR(up, 2, 1.5f * kFrame);
}

// The camera rig follows the player's guy, which lies where its body lies: a fainted
// player knocked away, then hauled off, stays in view.
TEST_F(DownStatesTest, TheCameraFollowsAFaintedAndCarriedPlayersBody) {
    LiveGuy player = Player({0, 0, 0});
    LiveGuy carrier = Guy({0, 0, -1.2f});
    Started();
    Korvel::CameraManager& camera = Korvel::CameraManager::Instance();
    ASSERT_EQ(camera.Player(), &player.character->transform());
    player.body->CurrentState(PlayerStateType::Faint);
    // The push follows the faint, which is what lets the puppet go limp.
    player.ragdoll.hips->velocity({2.5f, 0, 0});  // knocked away
    Seconds(1);
    PickUp(carrier, player);
    // The carrier walks off with it, backwards.
    for (int i = 0; i < 90; ++i) {
        // Moves the carrier by hand 0.03 m a frame, or 1.8 m/s, ending at z = -3.87.
        carrier.character->transform().position({0, 0, -1.2f - 0.03f * i});
        Frames(1);
    }
    const engine::Vector3 hips = player.ragdoll.hips->transform().position();
    const engine::Vector3 rig = camera.transform().position();
    EXPECT_LT(std::hypot(rig.x - hips.x, rig.z - hips.z), 0.3f);
    // Without this, a body that stayed at the origin with an unmoving camera would pass the check
    // above.
    EXPECT_GT(std::hypot(hips.x, hips.z), 1.0f);  // it did go somewhere
}

}  // namespace
