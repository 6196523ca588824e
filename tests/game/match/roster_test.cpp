// The roster: death, the timed rebirth at the guy's own birth place while the match runs,
// and the camera on the leader while the player is dead.

#include <gtest/gtest.h>

#include "tests/game/guys/guy_scene.h"
#include "toolkit/camera/camera_manager.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/scoring/score_manager.h"

namespace {

class RosterTest : public guytest::GuySceneTest {
  protected:
    // A delivery as the score hole makes it: scoring stopped, dead, then the roster told.
    static void Deliver(PlayerBody& who) {
        Korvel::ScoreManager::Instance().IsStopScore(&who.transform(), true);
        who.CurrentState(PlayerStateType::Dead);
        PlayerController::Instance().PlayerDead(who);
    }
    static Korvel::PlayerScoreRow RowOf(const PlayerBody& who) {
        for (const Korvel::PlayerScoreRow& row : Korvel::ScoreManager::Instance().TopList())
            if (row->player.Get() == &who.transform()) return row;
        return nullptr;
    }
    static int Seconds(float s) { return static_cast<int>(s * 60.0f + 0.5f); }
};

TEST_F(RosterTest, GameBuildStartsAnEmptyRoster) {
    MakeGuy(true, {0, 0, 0});
    Frames(1);
    ASSERT_EQ(PlayerController::Players.size(), 1u);
    PlayerController::Instance().GameBuild(false, {0, 0, 0});
    EXPECT_TRUE(PlayerController::Players.empty());
    EXPECT_FLOAT_EQ(PlayerController::Instance().rebornTime, 5.0f);
}

TEST_F(RosterTest, DeliveredRivalComesBackAtItsOwnBirthPlaceAfterTheDelay) {
    guytest::Guy a = MakeGuy(true, {4, 0, 2});
    guytest::Guy b = MakeGuy(true, {-3, 0, 1});
    Frames(1);
    Korvel::EventManager::GameType.Invoke(true);
    a.body->transform().position({1, 0, 1});  // hauled away from where it was born
    Deliver(*a.body);
    ASSERT_EQ(PlayerController::Players.size(), 1u);
    EXPECT_EQ(PlayerController::Players[0].Get(), b.body);

    Frames(Seconds(5.0f) - 3);
    EXPECT_EQ(a.body->CurrentState(), PlayerStateType::Dead);
    EXPECT_TRUE(RowOf(*a.body)->dead);
    Frames(6);
    EXPECT_EQ(a.body->CurrentState(), PlayerStateType::Idle);
    EXPECT_EQ(a.body->transform().position(), engine::Vector3(4, 0, 2));
    ASSERT_EQ(PlayerController::Players.size(), 2u);
    EXPECT_EQ(PlayerController::Players[1].Get(), a.body);  // back at the end of the list
    EXPECT_FALSE(RowOf(*a.body)->dead);
}

TEST_F(RosterTest, RivalDeadWhenTheMatchEndsIsNotReborn) {
    guytest::Guy a = MakeGuy(true, {4, 0, 2});
    Frames(1);
    Korvel::EventManager::GameType.Invoke(true);
    Deliver(*a.body);
    Frames(Seconds(2.0f));
    Running(false);
    Frames(Seconds(4.0f));
    EXPECT_EQ(a.body->CurrentState(), PlayerStateType::Dead);
    EXPECT_TRUE(PlayerController::Players.empty());
    EXPECT_TRUE(RowOf(*a.body)->dead);
}

TEST_F(RosterTest, LeadingPlayerDeliveredMakesTheCameraFollowTheSecond) {
    guytest::Guy player = MakeGuy(false, {0, 0, 0});
    guytest::Guy r1 = MakeGuy(true, {2, 0, 0});
    guytest::Guy r2 = MakeGuy(true, {4, 0, 0});
    Frames(1);
    Korvel::EventManager::GameType.Invoke(true);
    Korvel::ScoreManager::Instance().AddScore(&player.body->transform(), 5);
    Korvel::ScoreManager::Instance().AddScore(&r2.body->transform(), 3);
    Korvel::ScoreManager::Instance().AddScore(&r1.body->transform(), 1);
    Deliver(*player.body);
    Korvel::CameraManager& camera = Korvel::CameraManager::Instance();
    EXPECT_EQ(camera.Temporary(), &r2.body->transform());

    Frames(Seconds(5.0f) + 3);
    EXPECT_EQ(player.body->CurrentState(), PlayerStateType::Idle);
    EXPECT_EQ(camera.Temporary(), nullptr);
    EXPECT_EQ(camera.Player(), &player.body->transform());
    EXPECT_EQ(PlayerController::Players.back().Get(), player.body);
}

TEST_F(RosterTest, TrailingPlayerDeliveredMakesTheCameraFollowTheLeader) {
    guytest::Guy player = MakeGuy(false, {0, 0, 0});
    guytest::Guy r1 = MakeGuy(true, {2, 0, 0});
    guytest::Guy r2 = MakeGuy(true, {4, 0, 0});
    Frames(1);
    Korvel::EventManager::GameType.Invoke(true);
    Korvel::ScoreManager::Instance().AddScore(&r1.body->transform(), 4);
    Korvel::ScoreManager::Instance().AddScore(&r2.body->transform(), 4);  // tie: earlier joined leads
    Deliver(*player.body);
    EXPECT_EQ(Korvel::CameraManager::Instance().Temporary(), &r1.body->transform());
}

}  // namespace
