// The radar's lock-on and the ragdoll's pick-up trigger on whole guys: who is locked on,
// when the rush follows, when a lock is dropped, and who may take a fainted body.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/time.h"
#include "tests/game/guys/live_guy.h"

namespace {

using guytest::kFrame;
using guytest::LiveGuy;
using guytest::LiveGuyOptions;

// Runs whole guys in simulated time to check two ways they notice each other. In the radar tests a
// rival is moved into the owner's reach, the moment of the lock is noted, and the rush must follow
// one wait time later or not at all. In the pick-up tests a guy touches a body and the states of
// both decide whether it is carried. Guys are built first, then a frame and the match start run,
// and only then are states set, because the start makes guys idle.
constexpr engine::Vector3 kAway{8, 0, 0};
constexpr engine::Vector3 kInReach{0, 0, 1.5f};  // within the owner's radar, not touching it

class RadarTest : public guytest::LiveGuyTest {
  protected:
    // The base set-up runs first. A cooling time of 1000 s is far longer than any test here, so a
    // quiet guy's radar does not come on and cannot send it rushing in the middle of a
    // measurement.
    void SetUp() override {
        LiveGuyTest::SetUp();
        // Rivals whose own radars stay off, so only the owner's radar locks on anybody.
        quiet.radarCoolingTime = 1000;
    }
    // The guy is given the address of the fixture's own setting, so every quiet guy in a test is
    // built from the same one.
    LiveGuy Quiet(const engine::Vector3& at) { return Guy(at, {.setting = &quiet}); }
    // Starts the match and steps until the owner's radar is on.
    void RadarOn(const LiveGuy& owner) {
        Frames(1);
        StartMatch();
        // The limit of 2 s leaves room over the radar's normal start at about 1 s, and a radar
        // that stays off fails the test instead of hanging it.
        Until([&] { return owner.RadarOn(); }, 2);
        ASSERT_TRUE(owner.RadarOn());
    }
    // Moves the guy at once by its character's transform, with no walking between, so it enters or
    // leaves the radar's reach at a known moment.
    static void Put(const LiveGuy& g, const engine::Vector3& at) {
        g.character->transform().position(at);
    }
    static float Now() { return static_cast<float>(engine::Time::time()); }
    // Steps until the owner has locked on somebody; the time of the lock.
    float Locked(const LiveGuy& owner) {
        Until([&] { return static_cast<bool>(owner.radar->lockTo); }, 1);
        EXPECT_TRUE(owner.radar->lockTo);
        return Now();
    }

    GuySetting quiet;
};

class RadarWaitTest : public RadarTest, public ::testing::WithParamInterface<float> {};

TEST_P(RadarWaitTest, TheOwnerRushesExactlyOneWaitTimeAfterAnIdleRivalCameWithinReach) {
    LiveGuy owner = Guy({0, 0, 0}, {.waitTime = GetParam()});
    LiveGuy rival = Quiet(kAway);
    RadarOn(owner);
    Put(rival, kInReach);
    const float locked = Locked(owner);
    EXPECT_EQ(owner.radar->lockTo.Get(), rival.body);
    // The limit is the wait plus one second, so a late rush shows up as a wrong time below and not
    // as a rush that never came.
    Until([&] { return owner.State() == PlayerStateType::RushAt; }, GetParam() + 1);
    EXPECT_EQ(owner.State(), PlayerStateType::RushAt);
    // Time is only seen once a frame, so the rush may show a frame late; one and a half frames
    // allow for that but not for two.
    EXPECT_NEAR(Now() - locked, GetParam(), 1.5f * kFrame);
    EXPECT_EQ(owner.body->target.Get(), &rival.character->transform());
    // Starting the rush also drops the lock and turns the radar off, so the owner cannot lock on
    // somebody else while rushing.
    EXPECT_FALSE(owner.radar->lockTo);
    EXPECT_FALSE(owner.RadarOn());
}

// Two waits are tried because a fixed wait of one second would pass with the first value alone.
INSTANTIATE_TEST_SUITE_P(WaitTimes, RadarWaitTest, ::testing::Values(1.0f, 0.5f));

TEST_F(RadarTest, ARivalThatLeavesEarlyIsNotRushedAtAndTheNextOneIsLockedOn) {
    LiveGuy owner = Guy({0, 0, 0});
    LiveGuy early = Quiet(kAway);
    LiveGuy next = Quiet(-kAway);
    RadarOn(owner);
    Put(early, kInReach);
    Locked(owner);
    // Half of the one-second wait has gone when the rival leaves. With the second that follows,
    // 1.5 s have passed since the lock, well beyond the moment a rush would have come.
    Seconds(0.5f);
    Put(early, kAway);
    Seconds(1);
    EXPECT_EQ(owner.State(), PlayerStateType::Idle);
    EXPECT_FALSE(owner.radar->lockTo);

    Put(next, -kInReach);
    const float locked = Locked(owner);
    EXPECT_EQ(owner.radar->lockTo.Get(), next.body);
    Until([&] { return owner.State() == PlayerStateType::RushAt; }, 2);
    // The next rival gets a full wait of its own; the half second spent on the first one is not
    // carried over.
    EXPECT_NEAR(Now() - locked, 1, 1.5f * kFrame);
    EXPECT_EQ(owner.body->target.Get(), &next.character->transform());
}

TEST_F(RadarTest, ASecondRivalIsIgnoredWhileTheFirstIsLockedOn) {
    LiveGuy owner = Guy({0, 0, 0});
    LiveGuy first = Quiet(kAway);
    LiveGuy second = Quiet(-kAway);
    RadarOn(owner);
    Put(first, kInReach);
    const float locked = Locked(owner);
    Seconds(0.3f);
    // The second rival comes in 0.3 s after the lock and the check is made at 0.6 s, while the
    // first lock still has 0.4 s to run.
    Put(second, -kInReach);
    Seconds(0.3f);
    EXPECT_EQ(owner.radar->lockTo.Get(), first.body);
    Until([&] { return owner.State() == PlayerStateType::RushAt; }, 1);
    // Measured from the first lock: the newcomer neither restarts the wait nor takes over as
    // target.
    EXPECT_NEAR(Now() - locked, 1, 1.5f * kFrame);
    EXPECT_EQ(owner.body->target.Get(), &first.character->transform());
}

TEST_F(RadarTest, ARivalThatCameInDuringAnotherLockAndStaysIsLockedOnWhenThatLockEnds) {
    LiveGuy owner = Guy({0, 0, 0});
    LiveGuy first = Quiet(kAway);
    LiveGuy second = Quiet(-kAway);
    RadarOn(owner);
    Put(first, kInReach);
    Locked(owner);
    Put(second, -kInReach);
    Seconds(0.3f);
    // The first lock ends with its guy leaving; the second stands where it came in.
    Put(first, kAway);
    // The second guy does not move, so no new arrival announces it. The radar must find it among
    // those already inside once the first lock ends.
    Until([&] { return owner.radar->lockTo.Get() == second.body; }, 0.5f);
    ASSERT_EQ(owner.radar->lockTo.Get(), second.body);
    const float locked = Now();
    Until([&] { return owner.State() == PlayerStateType::RushAt; }, 2);
    EXPECT_EQ(owner.State(), PlayerStateType::RushAt);
    // The wait counts from this guy's own lock, not from when it came into reach at least 0.3 s
    // earlier.
    EXPECT_NEAR(Now() - locked, 1, 1.5f * kFrame);
    EXPECT_EQ(owner.body->target.Get(), &second.character->transform());
}

struct DropCase {
    const char* name;
    PlayerStateType becomes;  // what the locked rival turns into
    // GoogleTest finds this by argument lookup and prints the case by name in its messages,
    // instead of the raw bytes of the struct.
    friend void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }
};

class RadarLockDropTest : public RadarTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(RadarLockDropTest, ALockIsDroppedWithinATenthOfASecondOnceTheRivalStopsBeingIdle) {
    LiveGuy owner = Guy({0, 0, 0});
    LiveGuy rival = Quiet(kAway);
    RadarOn(owner);
    Put(rival, kInReach);
    Locked(owner);
    // At 0.4 s the lock still has 0.6 s to go, so a drop within 0.1 s can be told apart from the
    // lock ending in a rush.
    Seconds(0.4f);
    rival.body->target = &rival.character->transform();  // a rush is a jump on the spot
    rival.body->CurrentState(GetParam().becomes);
    const float dropped = Until([&] { return !owner.radar->lockTo; }, 1);
    EXPECT_LE(dropped, 0.1f + 1.5f * kFrame);
    // Together with the time before the change this passes the end of the original wait, so a rush
    // that was still pending would show.
    Seconds(1);
    EXPECT_EQ(owner.State(), PlayerStateType::Idle);
}

INSTANTIATE_TEST_SUITE_P(Cases, RadarLockDropTest,
                         ::testing::Values(DropCase{"Rushes", PlayerStateType::RushAt},
                                           DropCase{"Faints", PlayerStateType::Faint},
                                           DropCase{"Waits", PlayerStateType::Wait}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EntrantCase {
    const char* name;
    PlayerStateType state;  // the rival's state when the owner's radar comes on around it
    bool rushed;
    friend void PrintTo(const EntrantCase& c, std::ostream* os) { *os << c.name; }
};

class RadarEntrantTest : public RadarTest, public ::testing::WithParamInterface<EntrantCase> {};

TEST_P(RadarEntrantTest, OnlyAnIdleRivalIsLockedOn) {
    const EntrantCase& c = GetParam();
    LiveGuy owner = Guy({0, 0, 0});
    LiveGuy rival = Quiet(kInReach);
    std::optional<LiveGuy> carried;
    // Being in Drag takes a body to carry, so this case alone gets a third guy, lying 1.7 units
    // beyond the rival.
    if (c.state == PlayerStateType::Drag) carried = Quiet({0, 0, 3.2f});
    Frames(1);
    StartMatch();
    if (carried) {
        carried->body->CurrentState(PlayerStateType::Faint);
        carried->body->CatchBy(*rival.body);
    } else if (c.state != PlayerStateType::Idle) {
        // Set only after the match has started, since the start would turn it back to Idle. The
        // Idle case needs no step of its own for the same reason.
        rival.body->CurrentState(c.state);
    }
    ASSERT_EQ(rival.State(), c.state);
    // One second until the radar is on and one second of wait make 2.0 s, so 2.5 s leaves half a
    // second to spare for the rush to show.
    Seconds(2.5f);  // the radar came on at 1 s
    EXPECT_EQ(owner.State() == PlayerStateType::RushAt, c.rushed);
}

INSTANTIATE_TEST_SUITE_P(Cases, RadarEntrantTest,
                         ::testing::Values(EntrantCase{"Idle", PlayerStateType::Idle, true},
                                           EntrantCase{"Wait", PlayerStateType::Wait, false},
                                           EntrantCase{"Faint", PlayerStateType::Faint, false},
                                           EntrantCase{"Drag", PlayerStateType::Drag, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// -- the pick-up trigger --

struct TouchCase {
    const char* name;
    PlayerStateType body;     // the touched guy's state
    PlayerStateType toucher;  // the touching guy's state
    bool picked;
    friend void PrintTo(const TouchCase& c, std::ostream* os) { *os << c.name; }
};

class BodyHitTest : public RadarTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(BodyHitTest, OnlyAnIdleGuyTouchingAFaintedBodyTakesIt) {
    const TouchCase& c = GetParam();
    LiveGuy body = Quiet({0, 0, 0});
    LiveGuy toucher = Quiet(kAway);
    LiveGuy carrier = Quiet({0, 0, -1.6f});
    Frames(1);
    StartMatch();
    // Dead and Drop are reached by way of Faint: the body faints first and then dies or is picked
    // up by the carrier, as each needs in turn.
    if (c.body != PlayerStateType::Idle) body.body->CurrentState(PlayerStateType::Faint);
    if (c.body == PlayerStateType::Dead) body.body->CurrentState(PlayerStateType::Dead);
    if (c.body == PlayerStateType::Drop) body.body->CatchBy(*carrier.body);
    ASSERT_EQ(body.State(), c.body);
    // The offers the toucher makes, as a fainted body hears them: its trigger offers it to
    // whoever touches it, and the toucher's state decides.
    int offers = 0;
    const engine::Transform* toucherAt = &toucher.character->transform();
    // Each state has its own object with its own event, so the listener is added after the body
    // has reached the state under test; added earlier it would sit on a different state.
    body.body->Current->StateEvent.Add(&offers, [&](std::string_view method, engine::Handled* by) {
        // Offers are matched to the toucher's transform by address, so an offer made to the
        // carrier is not counted. The comparison adds one or nothing.
        offers += method == "CatchBy" && by == toucherAt;
    });
    Seconds(1);                                              // it lies on the floor
    toucher.body->target = &toucher.character->transform();  // a rush is a jump on the spot
    toucher.body->CurrentState(c.toucher);
    // Read after the body has settled, because the ragdoll's hips come to rest away from where the
    // guy was placed.
    const engine::Vector3 hips = body.ragdoll.hips->transform().position();
    Put(toucher, {hips.x + 0.5f, 0, hips.z});  // standing astride the body
    Seconds(0.2f);
    EXPECT_EQ(toucher.State() == PlayerStateType::Drag, c.picked);
    EXPECT_EQ(body.State(), c.picked ? PlayerStateType::Drop : c.body);
    if (c.picked) {
        EXPECT_EQ(body.body->drager.Get(), toucher.body);
        EXPECT_EQ(toucher.body->droper.Get(), body.body);
    } else {
        // A fainted body was touched and turned the toucher down; no other body hears offers.
        EXPECT_EQ(offers > 0, c.body == PlayerStateType::Faint);
    }
}

// The first case is the only one that succeeds. Each of the others differs from it in one state,
// the toucher's or the body's, so a failure points at the condition that broke.
INSTANTIATE_TEST_SUITE_P(
    Cases, BodyHitTest,
    ::testing::Values(
        TouchCase{"FaintedByIdle", PlayerStateType::Faint, PlayerStateType::Idle, true},
        TouchCase{"FaintedByWaiting", PlayerStateType::Faint, PlayerStateType::Wait, false},
        TouchCase{"FaintedByRusher", PlayerStateType::Faint, PlayerStateType::RushAt, false},
        TouchCase{"CarriedByIdle", PlayerStateType::Drop, PlayerStateType::Idle, false},
        TouchCase{"DeadByIdle", PlayerStateType::Dead, PlayerStateType::Idle, false},
        TouchCase{"StandingByIdle", PlayerStateType::Idle, PlayerStateType::Idle, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RadarTest, AGuyWalkingUpToAFaintedBodyPicksItUpWithItsFeet) {
    LiveGuy body = Quiet({0, 0, 0});
    LiveGuy walker = Quiet({0, 0, -2.5f});
    Frames(1);
    StartMatch();
    body.body->CurrentState(PlayerStateType::Faint);
    Seconds(0.5f);
    // The walker starts at z -2.5 and the body lies at the origin, so this input leads it straight
    // there. It is not placed on the body: the touch has to come from its own walking.
    walker.input->move = {0, 1};
    Until([&] { return walker.State() == PlayerStateType::Drag; }, 1.5f);
    EXPECT_EQ(walker.State(), PlayerStateType::Drag);
    EXPECT_EQ(body.State(), PlayerStateType::Drop);
}

TEST_F(RadarTest, BodyHitWiresItselfFromTheTemplateLayout) {
    LiveGuy g = Guy({0, 0, 0});
    BodyHit& hit = *g.bodyHit;
    hit.myBody.Reset();
    hit.puppet.Reset();
    // Both links were emptied just above, so finding them set afterwards proves that validation
    // looks them up again from the object's layout.
    hit.OnValidate();
    EXPECT_EQ(hit.myBody.Get(), g.body);
    EXPECT_EQ(hit.puppet.Get(), g.ragdoll.puppet);
    ASSERT_TRUE(hit.capCld);
    EXPECT_TRUE(hit.capCld->isTrigger());
    // The trigger takes its radius from the guy's own capsule, so the two stay in step if the
    // template's capsule changes.
    EXPECT_FLOAT_EQ(hit.capCld->radius(), g.capsule->radius());
    EXPECT_EQ(hit.gameObject().GetComponents<engine::CapsuleCollider>().size(),
              1u);  // reused, not added twice
}

}  // namespace
