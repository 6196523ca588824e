// The roster: death, the timed rebirth at the guy's own birth place while the match runs,
// and the camera on the leader while the player is dead.

#include <gtest/gtest.h>

#include <utility>

#include "engine/core/time.h"
#include "engine/ui/graphic.h"
#include "game/match/game_manager.h"
#include "game/match/level_controller.h"
#include "tests/game/guys/guy_scene.h"
#include "toolkit/camera/camera_manager.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/hud/ui_timer_count_view.h"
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
    // Records `place` as the birth place of the root `guy` was spawned as.
    static engine::Transform& BornAt(const guytest::Guy& guy, engine::Vector3 at) {
        engine::Transform& place = engine::World::Get().CreateObject("BornPlace").transform();
        place.position(at);
        LevelController& level = LevelController::Instance();
        level.bornPlaces.emplace_back(&place);
        level.bornIndex[guy.root->handleId()] = static_cast<int32_t>(level.bornPlaces.size() - 1);
        return place;
    }
    // The game manager with its rebirth countdown, hidden until a death shows it.
    static Korvel::UITimerCountView& CountView() {
        engine::World& world = engine::World::Get();
        GameManager& manager = world.CreateObject("GameManager").AddComponent<GameManager>();
        engine::GameObject& view = world.CreateObject("Count");
        Korvel::UITimerCountView& count = view.AddComponent<Korvel::UITimerCountView>();
        count.text = &world.CreateObject("Text", &view.transform()).AddComponent<engine::Text>();
        view.SetActive(false);
        manager.countView = &count;
        return count;
    }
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
    BornAt(a, {6, 0, -1});
    BornAt(b, {-5, 0, 0});
    a.body->transform().position({1, 0, 1});  // hauled away from where it was born
    Deliver(*a.body);
    ASSERT_EQ(PlayerController::Players.size(), 1u);
    EXPECT_EQ(PlayerController::Players[0].Get(), b.body);

    Frames(Seconds(5.0f) - 3);
    EXPECT_EQ(a.body->CurrentState(), PlayerStateType::Dead);
    EXPECT_TRUE(RowOf(*a.body)->dead);
    Frames(6);
    EXPECT_EQ(a.body->CurrentState(), PlayerStateType::Idle);
    EXPECT_EQ(a.body->transform().position(), engine::Vector3(6, 0, -1));
    ASSERT_EQ(PlayerController::Players.size(), 2u);
    EXPECT_EQ(PlayerController::Players[1].Get(), a.body);  // back at the end of the list
    EXPECT_FALSE(RowOf(*a.body)->dead);
}

// Delivers a guy from inside a physics step, as a score hole's trigger does.
struct HoleStandIn : engine::Component {
    PlayerBody* deliver = nullptr;
    uint64_t deliveredIn = 0;
    void FixedUpdate() override {
        if (!deliver) return;
        deliveredIn = engine::Time::frameCount();
        Korvel::ScoreManager::Instance().IsStopScore(&deliver->transform(), true);
        deliver->CurrentState(PlayerStateType::Dead);
        PlayerController::Instance().PlayerDead(*std::exchange(deliver, nullptr));
    }
};

TEST_F(RosterTest, ARivalDeliveredInAPhysicsStepIsBackExactlyRebornTimeLater) {
    guytest::Guy a = MakeGuy(true, {4, 0, 2});
    Frames(1);
    Korvel::EventManager::GameType.Invoke(true);
    BornAt(a, {6, 0, -1});
    HoleStandIn& hole = engine::World::Get().CreateObject("Hole").AddComponent<HoleStandIn>();
    hole.deliver = a.body;
    uint64_t backIn = 0;
    for (int i = 0; i < Seconds(6.0f) && !backIn; ++i) {
        Frames(1);
        if (hole.deliveredIn && a.body->CurrentState() == PlayerStateType::Idle)
            backIn = engine::Time::frameCount();
    }
    ASSERT_NE(hole.deliveredIn, 0u);
    EXPECT_EQ(backIn - hole.deliveredIn, static_cast<uint64_t>(Seconds(5.0f)))
        << "frames of 1/60 s";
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
    Korvel::UITimerCountView& count = CountView();
    BornAt(player, {0, 0, 9});
    Frames(1);
    Korvel::EventManager::GameType.Invoke(true);
    Korvel::ScoreManager::Instance().AddScore(&player.body->transform(), 5);
    Korvel::ScoreManager::Instance().AddScore(&r2.body->transform(), 3);
    Korvel::ScoreManager::Instance().AddScore(&r1.body->transform(), 1);
    Deliver(*player.body);
    Korvel::CameraManager& camera = Korvel::CameraManager::Instance();
    EXPECT_EQ(camera.Temporary(), &r2.body->transform());
    EXPECT_TRUE(count.gameObject().activeSelf());
    EXPECT_TRUE(count.timeStart);
    EXPECT_FLOAT_EQ(count.timeTotal, 5.0f);

    Frames(Seconds(5.0f) + 3);
    EXPECT_EQ(player.body->CurrentState(), PlayerStateType::Idle);
    EXPECT_EQ(camera.Temporary(), nullptr);
    EXPECT_EQ(camera.Player(), &player.body->transform());
    EXPECT_EQ(PlayerController::Players.back().Get(), player.body);
    EXPECT_EQ(player.body->transform().position(), engine::Vector3(0, 0, 9));
}

TEST_F(RosterTest, TrailingPlayerDeliveredMakesTheCameraFollowTheLeader) {
    guytest::Guy player = MakeGuy(false, {0, 0, 0});
    guytest::Guy r1 = MakeGuy(true, {2, 0, 0});
    guytest::Guy r2 = MakeGuy(true, {4, 0, 0});
    Frames(1);
    Korvel::EventManager::GameType.Invoke(true);
    Korvel::ScoreManager::Instance().AddScore(&r1.body->transform(), 4);
    Korvel::ScoreManager::Instance().AddScore(&r2.body->transform(),
                                              4);  // tie: earlier joined leads
    Deliver(*player.body);
    EXPECT_EQ(Korvel::CameraManager::Instance().Temporary(), &r1.body->transform());
}

// While the player is dead the camera watches the best placed guy still alive: a leader
// delivered before or during the wait hands it on, down to the player's own birth place.
TEST_F(RosterTest, TheCameraWatchesTheBestPlacedLiveGuyWhileThePlayerIsDead) {
    guytest::Guy player = MakeGuy(false, {0, 0, 0});
    guytest::Guy r1 = MakeGuy(true, {2, 0, 0});
    guytest::Guy r2 = MakeGuy(true, {4, 0, 0});
    guytest::Guy r3 = MakeGuy(true, {6, 0, 0});
    CountView();
    engine::Transform& home = BornAt(player, {0, 0, 9});
    for (const guytest::Guy* g : {&r1, &r2, &r3}) BornAt(*g, {-3, 0, 0});
    Frames(1);
    Korvel::EventManager::GameType.Invoke(true);
    Korvel::ScoreManager& scores = Korvel::ScoreManager::Instance();
    scores.AddScore(&r1.body->transform(), 6);
    scores.AddScore(&r2.body->transform(), 4);
    scores.AddScore(&r3.body->transform(), 2);
    Deliver(*r1.body);  // the leader is dead already when the player dies
    Deliver(*player.body);
    Korvel::CameraManager& camera = Korvel::CameraManager::Instance();
    EXPECT_EQ(camera.Temporary(), &r2.body->transform());

    Frames(Seconds(1));
    Deliver(*r2.body);  // the watched guy goes too
    EXPECT_EQ(camera.Temporary(), &r3.body->transform());
    Deliver(*r3.body);
    EXPECT_EQ(camera.Temporary(), &home);

    // Back on the player when it is reborn, as ever.
    Frames(Seconds(4.5f));
    EXPECT_EQ(player.body->CurrentState(), PlayerStateType::Idle);
    EXPECT_EQ(camera.Temporary(), nullptr);
}

}  // namespace
