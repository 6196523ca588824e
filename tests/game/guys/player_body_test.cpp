// The guy body: the first frame, the two state tables, the NPC machine's re-entry, match
// start and end, carrying, the invincibility countdown, the close-faint search.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/nav/nav_mesh_agent.h"
#include "engine/tween/tween.h"
#include "game/guys/guy_setting.h"
#include "tests/game/guys/guy_scene.h"
#include "toolkit/camera/camera_manager.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/scoring/score_manager.h"

namespace {

using guytest::Journal;

// Drives guy bodies directly and reads back what changed: states, carrying links, joints, the
// roster, the score rows and a journal of state entries and exits. A test builds its guys and,
// where a match matters, steps one frame so they take their first states and join the roster, then
// invokes the match event and sets further states by hand. The fixture's helper returns a carrier
// in Drag with its load, which the match-end and release tests take apart. The journal catches
// states that are entered and left again within one call, which a look at the final state would
// miss.
class PlayerBodyTest : public guytest::GuySceneTest {
  protected:
    // Two rivals in a running match, the second fainted and picked up by the first, the
    // carrier's hand joints on its body.
    std::pair<guytest::Guy, guytest::Guy> CarrierHoldingFaintedGuy() {
        // The carrier is made first, so it is also first to subscribe to the match event; the
        // match-end test depends on that order of handlers.
        guytest::Guy carrier = MakeGuy(true, {0, 0, 0});
        guytest::Guy carried = MakeGuy(true, {1, 0, 0});
        Frames(1);
        Korvel::EventManager::GameType.Invoke(true);
        // The faint comes after the match start, because the start makes guys Idle and would undo
        // it.
        carried.body->CurrentState(PlayerStateType::Faint);
        carried.body->CatchBy(*carrier.body);
        // The joints are tied by hand here, so that a later null connectedBody proves the release
        // cleared them and not that they were empty all along.
        carrier.body->leftJoint->connectedBody(carried.rootBody);
        carrier.body->rightJoint->connectedBody(carried.rootBody);
        return {carrier, carried};
    }
};

TEST_F(PlayerBodyTest, FirstFrameWaitsNamesJoinsAndTakesTheCamera) {
    guytest::Guy rivalA = MakeGuy(true, {1, 0, 0});
    // The player is made between the two rivals, so the roster and score checks below can tell
    // join order from an order that puts the player first or last.
    guytest::Guy player = MakeGuy(false, {0, 0, 0});
    guytest::Guy rivalB = MakeGuy(true, {2, 0, 0});
    Frames(1);

    for (const guytest::Guy* g : {&rivalA, &player, &rivalB}) {
        EXPECT_EQ(g->body->CurrentState(), PlayerStateType::Wait);
        EXPECT_EQ(g->body->NpcState(), NpcStateType::Idle);
        ASSERT_NE(g->body->NpcCurrent(), nullptr);
    }
    EXPECT_EQ(player.body->gameObject().name(), "Player");
    EXPECT_FALSE(rivalA.body->gameObject().name().empty());
    EXPECT_NE(rivalA.body->gameObject().name(), "Player");
    EXPECT_NE(rivalA.body->gameObject().name(), "Character");

    // The waiting state's entry set the NPC machine, so its first enter comes right after.
    ASSERT_GE(Journal().size(), 2u);
    // The entries carry the name Character although the guy has another name by the end of the
    // frame: its first states are entered before it is renamed.
    EXPECT_EQ(Journal()[0], "enter PlayerStateWait Character");
    EXPECT_EQ(Journal()[1], "enter NpcStateIdle Character");

    ASSERT_EQ(PlayerController::Players.size(), 3u);
    EXPECT_EQ(PlayerController::Players[0].Get(), rivalA.body);
    EXPECT_EQ(PlayerController::Players[1].Get(), player.body);
    EXPECT_EQ(PlayerController::Players[2].Get(), rivalB.body);
    EXPECT_EQ(PlayerController::Player.Get(), player.body);
    // The camera follows the player's own transform, compared by address, so a rival taking the
    // camera would fail here even at the same position.
    EXPECT_EQ(Korvel::CameraManager::Instance().Player(), &player.body->transform());

    std::vector<Korvel::PlayerScoreRow> rows = Korvel::ScoreManager::Instance().TopList();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->player.Get(), &rivalA.body->transform());  // equal scores: join order
    EXPECT_EQ(rows[1]->player.Get(), &player.body->transform());
    EXPECT_TRUE(rows[1]->protagonist);
    EXPECT_FALSE(rows[0]->protagonist);
    EXPECT_EQ(rows[1]->color, Korvel::kPlayerColor);
    EXPECT_EQ(rows[2]->color, Korvel::kRivalColor);
}

TEST_F(PlayerBodyTest, EveryGuyOwnsItsStateObjectsFoundByClassName) {
    guytest::Guy a = MakeGuy(true, {0, 0, 0});
    guytest::Guy b = MakeGuy(true, {3, 0, 0});
    EXPECT_EQ(a.body->stateDict.size(), 7u);
    EXPECT_EQ(a.body->NpcStateDict().size(), 5u);
    for (std::string_view n : engine::EnumNames<PlayerStateType>::names) {
        ASSERT_NE(a.body->stateDict.Find(n), nullptr) << n;
        // The lookups must give different objects for the two guys. A state object keeps data of
        // its own, such as the update count of the recording states, so a shared one would mix up
        // guys.
        EXPECT_NE(a.body->stateDict.Find(n)->get(), b.body->stateDict.Find(n)->get());
    }
    for (std::string_view n : engine::EnumNames<NpcStateType>::names) {
        ASSERT_NE(a.body->NpcStateDict().Find(n), nullptr) << n;
        EXPECT_NE(a.body->NpcStateDict().Find(n)->get(), b.body->NpcStateDict().Find(n)->get());
    }
}

TEST_F(PlayerBodyTest, AssigningTheCurrentNpcStateLeavesAndEntersItAgain) {
    guytest::Guy g = MakeGuy(true, {0, 0, 0});
    Frames(1);
    const std::string who = g.body->gameObject().name();
    // The first frame has already written entries, so the journal is emptied to let the whole of
    // it be compared after the assignment.
    Journal().clear();
    g.body->NpcState(NpcStateType::Idle);
    // Setting the state that is already current is not skipped: it exits and enters once more, in
    // that order, which restarts the state.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"exit NpcStateIdle " + who, "enter NpcStateIdle " + who}));
    g.body->NpcState(NpcStateType::DragTo);
    EXPECT_EQ(g.body->NpcState(), NpcStateType::DragTo);
    EXPECT_EQ(Count("enter NpcStateDragTo " + who), 1);
}

TEST_F(PlayerBodyTest, UpdatesRunThePlayerStateThenTheNpcState) {
    guytest::Guy g = MakeGuy(true, {0, 0, 0});
    Frames(3);
    // The cast holds because this scene's state objects are recording ones; it is unchecked, so
    // the test relies on the fixture for that.
    auto* wait = static_cast<guytest::RecordingState*>(g.body->Current);
    auto* npc = static_cast<guytest::RecordingState*>(g.body->NpcCurrent());
    // Three frames give three updates, so the first frame counts too: the states are entered early
    // enough in it to be updated in the same frame.
    EXPECT_EQ(wait->updates, 3);
    EXPECT_EQ(npc->updates, 3);
}

TEST_F(PlayerBodyTest, MatchStartMakesEveryGuyIdle) {
    guytest::Guy p = MakeGuy(false, {0, 0, 0});
    guytest::Guy r = MakeGuy(true, {2, 0, 0});
    Frames(1);
    Korvel::EventManager::GameType.Invoke(true);
    EXPECT_EQ(p.body->CurrentState(), PlayerStateType::Idle);
    EXPECT_EQ(r.body->CurrentState(), PlayerStateType::Idle);
}

TEST_F(PlayerBodyTest, MatchEndKillsTheCarriedGuyAndSendsTheCarrierToWait) {
    auto [carrier, carried] = CarrierHoldingFaintedGuy();
    ASSERT_EQ(carrier.body->CurrentState(), PlayerStateType::Drag);
    // The carried guy's own handler runs after its carrier's (it subscribed later), so it
    // ends waiting; its carrier's handler made it Dead first.
    Journal().clear();
    Korvel::EventManager::GameType.Invoke(false);
    EXPECT_EQ(carrier.body->CurrentState(), PlayerStateType::Wait);
    // Dead can only be seen in the journal. The carrier's handler sets it, then the carried guy's
    // own handler replaces it with Wait before Invoke returns.
    EXPECT_EQ(Count("enter PlayerStateDead " + carried.body->gameObject().name()), 1);
    EXPECT_EQ(carried.body->CurrentState(), PlayerStateType::Wait);
    EXPECT_EQ(carrier.body->leftJoint->connectedBody(), nullptr);
    EXPECT_EQ(carrier.body->rightJoint->connectedBody(), nullptr);
    EXPECT_FALSE(carrier.body->droper);
    EXPECT_EQ(carrier.body->NpcState(), NpcStateType::Idle);
}

TEST_F(PlayerBodyTest, MatchEndStopsAndSwitchesOffARivalsAgent) {
    guytest::Guy r = MakeGuy(true, {0, 0, 0});
    engine::NavMeshAgent& agent = r.body->gameObject().AddComponent<engine::NavMeshAgent>();
    // The agent is added and assigned before the first frame, so the body already has it when the
    // match starts and ends.
    r.body->agent = &agent;
    Frames(1);
    Korvel::EventManager::GameType.Invoke(true);
    // A frame passes inside the match before it ends, so the end is tested on a rival that has
    // been updated while playing.
    Frames(1);
    Korvel::EventManager::GameType.Invoke(false);
    EXPECT_TRUE(agent.isStopped());
    EXPECT_FALSE(agent.enabled());
    EXPECT_EQ(r.body->CurrentState(), PlayerStateType::Wait);
    EXPECT_EQ(r.body->NpcState(), NpcStateType::Idle);
}

TEST_F(PlayerBodyTest, PickUpLinksCarrierAndCarriedOnce) {
    guytest::Guy a = MakeGuy(true, {0, 0, 0});
    guytest::Guy b = MakeGuy(true, {1, 0, 0});
    guytest::Guy fainted = MakeGuy(true, {2, 0, 0});
    Frames(1);
    Korvel::EventManager::GameType.Invoke(true);
    fainted.body->CurrentState(PlayerStateType::Faint);
    fainted.body->CatchBy(*a.body);
    // By now the body is in Drop and linked to the first guy. The second offer must leave that
    // link alone and keep the second guy Idle with nothing in hand.
    fainted.body->CatchBy(*b.body);
    EXPECT_EQ(fainted.body->CurrentState(), PlayerStateType::Drop);
    EXPECT_EQ(a.body->CurrentState(), PlayerStateType::Drag);
    EXPECT_EQ(b.body->CurrentState(), PlayerStateType::Idle);
    EXPECT_EQ(a.body->droper.Get(), fainted.body);
    EXPECT_EQ(fainted.body->drager.Get(), a.body);
    EXPECT_FALSE(b.body->droper);
}

TEST_F(PlayerBodyTest, ReleaseWithoutDeliveryDetachesTheJointsAndTheBodyFaintsAgain) {
    auto [carrier, carried] = CarrierHoldingFaintedGuy();
    // Passing false means the body was not delivered. The call returns the guy that was let go,
    // who falls back to Faint and can be picked up again.
    EXPECT_EQ(carrier.body->ReleaseBody(false), carried.body);
    EXPECT_EQ(carried.body->CurrentState(), PlayerStateType::Faint);
    EXPECT_EQ(carrier.body->leftJoint->connectedBody(), nullptr);
    EXPECT_EQ(carrier.body->rightJoint->connectedBody(), nullptr);
    EXPECT_FALSE(carrier.body->droper);
    EXPECT_EQ(carried.body->drager.Get(), carrier.body);  // never cleared
    // Nothing is held after the first release, so even a release for delivery returns null and
    // leaves the carrier Idle.
    EXPECT_EQ(carrier.body->ReleaseBody(true), nullptr);
    EXPECT_EQ(carrier.body->CurrentState(), PlayerStateType::Idle);
}

TEST_F(PlayerBodyTest, InvincibilityCountsDownAfterTheUpdates) {
    guytest::Guy g = MakeGuy(false, {0, 0, 0});
    Frames(1);
    g.body->invincible = 0.05f;
    Frames(1);
    // One frame is 1/60 s, so 0.05 drops to about 0.0333. The full frame is taken off at once,
    // with no frame of delay.
    EXPECT_NEAR(g.body->invincible, 0.05f - 1.0f / 60.0f, 1e-5f);
    Frames(3);
    // Four frames take off about 0.0667 in all, leaving roughly -0.0167. The value may pass below
    // zero, so code that reads it should test for greater than zero and not for equality.
    EXPECT_LE(g.body->invincible, 0.0f);
    const float spent = g.body->invincible;
    Frames(2);
    EXPECT_EQ(g.body->invincible, spent);  // stops once spent
}

TEST_F(PlayerBodyTest, CloseFaintFindsTheFirstFaintedGuyWithinReachButNeverItself) {
    guytest::Guy self = MakeGuy(true, {0, 0, 0});
    // Made before both near guys and fainted as well, so it would be returned if the reach were
    // 1.6 or more.
    guytest::Guy far = MakeGuy(true, {1.6f, 0, 0});
    guytest::Guy standing = MakeGuy(true, {0.5f, 0, 0});
    guytest::Guy near1 = MakeGuy(true, {0, 0, 1.4f});
    guytest::Guy near2 = MakeGuy(true, {0, 1.0f, 0});
    Frames(1);
    // Everybody is still waiting here, so no one qualifies, not even the guy half a unit away.
    EXPECT_EQ(self.body->CloseFaint(), nullptr);
    self.body->CurrentState(PlayerStateType::Faint);
    far.body->CurrentState(PlayerStateType::Faint);
    // This one faints before near1 and lies closer, at 1.0 against 1.4. Neither the order of
    // fainting nor the distance may decide; only the place in the roster does.
    near2.body->CurrentState(PlayerStateType::Faint);
    near1.body->CurrentState(PlayerStateType::Faint);
    EXPECT_EQ(self.body->CloseFaint(), near1.body);  // earlier in the roster than near2
    (void)standing;
}

TEST_F(PlayerBodyTest, LetsMoveOutsideAMatchLeavesTheNpcStateAlone) {
    guytest::Guy g = MakeGuy(true, {0, 0, 0});
    Frames(1);
    Running(false);
    g.body->LetsMove();
    EXPECT_EQ(g.body->NpcState(), NpcStateType::Idle);
    Running(true);
    g.body->LetsMove();
    // Inside a match the call picks a search state; either of the two is accepted, so the test
    // does not depend on which one is chosen.
    EXPECT_TRUE(g.body->NpcState() == NpcStateType::SearchAlive ||
                g.body->NpcState() == NpcStateType::LookAround);
}

TEST_F(PlayerBodyTest, AngelRisesThenLeavesAndRebirthStandsAtTheBirthPlace) {
    guytest::Guy g = MakeGuy(true, {0, 0, 0});
    Frames(1);
    g.body->CurrentState(PlayerStateType::Dead);
    g.body->BecameAngel();
    // The body turns kinematic at once, before a frame has run, so physics no longer pulls on it
    // while it rises.
    EXPECT_TRUE(g.rootBody->isKinematic());
    // Seventy frames are about 1.17 s, enough for the rise to end and the object to be switched
    // off.
    Frames(70);
    EXPECT_FALSE(g.body->gameObject().activeSelf());
    EXPECT_EQ(g.body->hips->localPosition(), engine::Vector3(0, 3, 0));
    EXPECT_EQ(g.body->transform().localPosition(), engine::Vector3(0, 3, 0));

    engine::Transform& place = engine::World::Get().CreateObject("BornPlace").transform();
    place.position({5, 0, 7});
    g.body->Reborn(place);
    // Rebirth has to undo what the angel did: physics drives the body again, the object is active,
    // and it stands at the place, not three units up.
    EXPECT_FALSE(g.rootBody->isKinematic());
    EXPECT_TRUE(g.body->gameObject().activeSelf());
    EXPECT_EQ(g.body->transform().position(), engine::Vector3(5, 0, 7));
    EXPECT_EQ(g.body->puppet->state(), engine::PuppetState::Alive);
    EXPECT_EQ(g.body->CurrentState(), PlayerStateType::Idle);
}

TEST(GuySettingTest, DefaultsAndSpeedStep) {
    GuySetting s;
    EXPECT_FLOAT_EQ(s.speed, 2.7f);
    EXPECT_FLOAT_EQ(s.speedDrag, 1.7f);
    EXPECT_FLOAT_EQ(s.standUpTime, 2.f);
    EXPECT_FLOAT_EQ(s.invincible, 3.f);
    // The call both returns and stores the new speed: 2.7 plus a step of 1 gives 3.7, and the
    // field read afterwards agrees.
    EXPECT_FLOAT_EQ(s.UpdateSpeed(), 3.7f);
    EXPECT_FLOAT_EQ(s.speed, 3.7f);
}

}  // namespace
