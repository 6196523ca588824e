// Score holes: a carrier that stays for the wait delivers, the carried guy floats away and
// is reborn at its own birth place, anyone else standing there gets nothing, and the
// registry of enabled holes follows the holes' lives.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>

#include "engine/scene/asset.h"
#include "engine/scene/registry.h"
#include "tests/game/guys/brain_scene.h"
#include "tests/game/guys/live_guy.h"

namespace {

using braintest::kGuyMask;

class ScoreHoleTest : public braintest::BrainSceneTest {};

// Frames from a carrier's arrival to its delivery: its first physics step inside is the
// contact's start, the countdown of 1 s starts on the next (at 0.02 s steps, 51 steps
// later it has run out), so about 1.04 s.
constexpr int kEarliest = 60;
constexpr int kLatest = 66;

TEST_F(ScoreHoleTest, ACarrierStayingForTheWaitDeliversAndTheBodyIsRebornAtItsBirthPlace) {
    Hole({0, 0, 0});
    guytest::Guy carrier = Rival({-5, 0, 0});
    guytest::Guy carried = Rival({-6, 0, 0});
    BornAt(carried, {8, 0, 3});
    Step(1);
    StartMatch();
    Korvel::ScoreManager::Instance().AddScore(&carried.body->transform(), 2);
    PickUp(carrier, carried);
    ASSERT_EQ(carrier.body->CurrentState(), PlayerStateType::Drag);

    // What the guys look like at the moment of the announcement, the roster already told.
    PlayerStateType carrierAtDelivery{}, carriedAtDelivery{};
    bool carriedListedAtDelivery = true;
    ScoreHole::Delivered = [&](PlayerBody& c, PlayerBody& d, int32_t points) {
        deliveries.push_back({&c, &d, points, frame});
        carrierAtDelivery = c.CurrentState();
        carriedAtDelivery = d.CurrentState();
        carriedListedAtDelivery = InRoster(d);
    };

    carrier.body->transform().position({0, 0, 0});
    const int arrived = frame;
    Step(kEarliest - 1);
    EXPECT_TRUE(deliveries.empty()) << "delivered before the wait was over";
    Step(kLatest - kEarliest + 1);
    ASSERT_EQ(deliveries.size(), 1u);
    const int deliveredAt = deliveries[0].frame;
    EXPECT_GE(deliveredAt - arrived, kEarliest);
    EXPECT_EQ(deliveries[0].carrier, carrier.body);
    EXPECT_EQ(deliveries[0].carried, carried.body);
    EXPECT_EQ(deliveries[0].points, 3);
    EXPECT_EQ(carrierAtDelivery, PlayerStateType::Idle);
    EXPECT_EQ(carriedAtDelivery, PlayerStateType::Dead);
    EXPECT_FALSE(carriedListedAtDelivery);
    EXPECT_EQ(carrier.body->droper.Get(), nullptr);
    EXPECT_EQ(carrier.body->leftJoint->connectedBody(), nullptr);

    EXPECT_EQ(RowOf(*carrier.body)->score, 3);
    Korvel::PlayerScoreRow row = RowOf(*carried.body);
    EXPECT_TRUE(row->dead);
    EXPECT_EQ(row->deadTimes, 1);
    EXPECT_EQ(row->score, 2);  // it keeps what it had...
    Korvel::ScoreManager::Instance().AddScore(&carried.body->transform(), 1);
    EXPECT_EQ(row->score, 2);  // ...and earns nothing more while dead

    // The body rises out of the arena for a second, then the guy is switched off.
    const int sinceDelivery = frame - deliveredAt;
    Step(Seconds(0.9f) - sinceDelivery);
    EXPECT_TRUE(carried.body->gameObject().activeSelf());
    EXPECT_TRUE(carried.rootBody->isKinematic());
    Step(Seconds(0.2f));
    EXPECT_FALSE(carried.body->gameObject().activeSelf());

    // Five seconds after the delivery it is back where it was born, standing and scoring.
    Step(deliveredAt + Seconds(4.9f) - frame);
    EXPECT_EQ(carried.body->CurrentState(), PlayerStateType::Dead);
    EXPECT_FALSE(InRoster(*carried.body));
    Step(Seconds(0.2f));
    EXPECT_EQ(carried.body->CurrentState(), PlayerStateType::Idle);
    EXPECT_TRUE(carried.body->gameObject().activeSelf());
    EXPECT_EQ(carried.body->transform().position(), engine::Vector3(8, 0, 3));
    EXPECT_EQ(PlayerController::Players.back().Get(), carried.body);
    EXPECT_FALSE(row->dead);
    EXPECT_EQ(row->score, 2);
    EXPECT_EQ(deliveries.size(), 1u);
}

TEST_F(ScoreHoleTest, ACarrierWalkingThroughWithoutStoppingScoresNothing) {
    Hole({0, 0, 0});
    guytest::Guy carrier = Rival({-3, 0, 0});
    guytest::Guy carried = Rival({-6, 0, 0});
    Step(1);
    StartMatch();
    PickUp(carrier, carried);

    // 3 units a second across a 2-unit hole: its capsule is inside for under a second.
    for (int i = 0; i < Seconds(2); ++i) {
        carrier.body->transform().position({-3 + 3.0f * static_cast<float>(i) / 60.0f, 0, 0});
        Step(1);
    }
    Step(Seconds(2));
    EXPECT_TRUE(deliveries.empty());
    EXPECT_EQ(carrier.body->CurrentState(), PlayerStateType::Drag);
    EXPECT_EQ(carried.body->CurrentState(), PlayerStateType::Drop);
    EXPECT_EQ(RowOf(*carrier.body)->score, 0);
}

TEST_F(ScoreHoleTest, TwoCarriersInOneHoleAreDeliveredEachAtTheEndOfItsOwnWait) {
    Hole({0, 0, 0});
    guytest::Guy first = Rival({-5, 0, 0});
    guytest::Guy firstBody = Rival({-6, 0, 0});
    guytest::Guy second = Rival({5, 0, 0});
    guytest::Guy secondBody = Rival({6, 0, 0});
    Step(1);
    StartMatch();
    PickUp(first, firstBody);
    PickUp(second, secondBody);

    first.body->transform().position({-0.5f, 0, 0});
    const int firstIn = frame;
    Step(Seconds(0.5f));
    second.body->transform().position({0.5f, 0, 0});
    const int secondIn = frame;
    Step(Seconds(2));

    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].carrier, first.body);
    EXPECT_EQ(deliveries[0].carried, firstBody.body);
    EXPECT_EQ(deliveries[1].carrier, second.body);
    EXPECT_EQ(deliveries[1].carried, secondBody.body);
    EXPECT_NEAR(deliveries[0].frame - firstIn, deliveries[1].frame - secondIn, 1);
    EXPECT_GE(deliveries[0].frame - firstIn, kEarliest);
    EXPECT_EQ(RowOf(*first.body)->score, 3);
    EXPECT_EQ(RowOf(*second.body)->score, 3);
    EXPECT_EQ(firstBody.body->CurrentState(), PlayerStateType::Dead);
    EXPECT_EQ(secondBody.body->CurrentState(), PlayerStateType::Dead);
}

TEST_F(ScoreHoleTest, AGuyThatPicksUpABodyInsideDeliversAtTheEndOfTheCycleAlreadyRunning) {
    Hole({0, 0, 0});
    guytest::Guy carrier = Rival({0, 0, 0});
    guytest::Guy carried = Rival({-4, 0, 0});
    Step(1);
    StartMatch();
    const int in = frame;
    Step(Seconds(0.6f));
    PickUp(carrier, carried);
    Step(Seconds(0.6f));
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_GE(deliveries[0].frame - in, kEarliest);
    EXPECT_LE(deliveries[0].frame - in, kLatest);
}

// Whoever stands in the hole for several waits without carrying, or is not seen by the
// hole at all, changes nothing.
struct NoDeliveryCase {
    const char* what;
    friend void PrintTo(const NoDeliveryCase& c, std::ostream* os) { *os << c.what; }
    PlayerStateType state;
    int32_t holeMask;
};

class ScoreHoleNoDelivery : public ScoreHoleTest,
                            public ::testing::WithParamInterface<NoDeliveryCase> {};

TEST_P(ScoreHoleNoDelivery, NothingHappens) {
    const NoDeliveryCase& c = GetParam();
    Hole({0, 0, 0}, c.holeMask);
    guytest::Guy guy = Rival({-5, 0, 0});
    guytest::Guy other = Rival({-8, 0, 0});
    Step(1);
    StartMatch();
    if (c.state == PlayerStateType::Drag)
        PickUp(guy, other);
    else
        guy.body->CurrentState(c.state);

    guy.body->transform().position({0, 0, 0});
    Step(Seconds(3.5f));
    EXPECT_TRUE(deliveries.empty());
    EXPECT_EQ(guy.body->CurrentState(), c.state);
    EXPECT_EQ(RowOf(*guy.body)->score, 0);
    EXPECT_FALSE(RowOf(*other.body)->dead);
    EXPECT_EQ(PlayerController::Players.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreHoleNoDelivery,
    ::testing::Values(NoDeliveryCase{"Idle", PlayerStateType::Idle, kGuyMask},
                      NoDeliveryCase{"Rushing", PlayerStateType::RushAt, kGuyMask},
                      NoDeliveryCase{"Fainted", PlayerStateType::Faint, kGuyMask},
                      NoDeliveryCase{"CarrierOutsideTheMask", PlayerStateType::Drag, 1 << 9}),
    [](const ::testing::TestParamInfo<NoDeliveryCase>& info) {
        return std::string(info.param.what);
    });

TEST_F(ScoreHoleTest, TheRegistryListsEnabledHolesInEnablingOrder) {
    ScoreHole& a = Hole({0, 0, 0}, kGuyMask, "A");
    ScoreHole& b = Hole({5, 0, 0}, kGuyMask, "B");
    ScoreHole& c = Hole({10, 0, 0}, kGuyMask, "C");
    auto names = [] {
        std::string out;
        for (const engine::Ref<ScoreHole>& h : ScoreHole::All()) out += h->gameObject().name();
        return out;
    };
    EXPECT_EQ(names(), "ABC");
    a.gameObject().SetActive(false);
    EXPECT_EQ(names(), "BC");
    b.enabled(false);
    EXPECT_EQ(names(), "C");
    a.gameObject().SetActive(true);
    b.enabled(true);
    EXPECT_EQ(names(), "CAB");
    engine::Destroy(c.gameObject());
    Step(1);
    EXPECT_EQ(names(), "AB");
    // A world reset runs no hooks; the holes it took must not be chosen either.
    engine::World::Get().Reset();
    EXPECT_TRUE(ScoreHole::All().empty());
}

TEST_F(ScoreHoleTest, AHoleDestroyedByASceneReloadLeavesTheRegistry) {
    engine::World::Get().SetBuildScene(0, "Arena", [](engine::Scene&) { Hole({1, 0, 1}); });
    engine::World::Get().LoadSceneNow(0);
    ASSERT_EQ(ScoreHole::All().size(), 1u);
    // By handle, not by address: the new hole may well be allocated where the old one was.
    const engine::Ref<ScoreHole> before = ScoreHole::All()[0];
    engine::World::Get().LoadScene(0);
    Step(1);
    ASSERT_EQ(ScoreHole::All().size(), 1u);
    EXPECT_FALSE(before.Alive());
    EXPECT_TRUE(ScoreHole::All()[0].Alive());
}

TEST_F(ScoreHoleTest, ContentSetsTheWaitFieldsAndTheScore) {
    engine::RegisterPhysicsTypes();
    RegisterScoreHoleTypes();
    auto hole = engine::Template::FromJson(nlohmann::json::parse(R"({"template": {
        "name": "Hole", "layer": 11,
        "components": [{"type": "BoxCollider", "isTrigger": true},
                       {"type": "ScoreHole", "score": 5, "waitTime": 0.5, "layer": 256}]}})"));
    engine::GameObject& o = engine::Instantiate(*hole);
    ScoreHole* h = o.GetComponent<ScoreHole>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->score, 5);
    EXPECT_FLOAT_EQ(h->waitTime, 0.5f);
    EXPECT_EQ(h->layer, kGuyMask);
    EXPECT_EQ(ScoreHole::All().back().Get(), h);
}

}  // namespace

// -- the whole road with real guys --

class LiveDeliveryTest : public guytest::LiveGuyTest {
  protected:
    void SetUp() override {
        LiveGuyTest::SetUp();
        engine::NavBakeInput floor;
        floor.AddBox({0, -0.5f, 0}, {60, 1, 60}, engine::NavSurface::Walkable);
        engine::Navigation::Bake(floor, "live delivery floor");
    }
};

TEST_F(LiveDeliveryTest, ARivalPickingUpAFaintedGuyHaulsItBackwardsIntoTheHoleAndDeliversIt) {
    braintest::MakeHole({5, 0, 0});
    guytest::LiveGuy rival = Guy({0, 0, 0}, {.agent = true});
    guytest::LiveGuy victim = Guy({-1, 0, 0});
    Frames(1);
    StartMatch();
    Seconds(0.5f);
    victim.body->CurrentState(PlayerStateType::Faint);
    victim.body->CatchBy(*rival.body);
    ASSERT_EQ(rival.State(), PlayerStateType::Drag);
    EXPECT_EQ(rival.body->NpcState(), NpcStateType::DragTo);

    float slowest = 0;
    const float took = Until(
        [&] {
            slowest = std::min(slowest, rival.animator->GetFloat("MotionSpeed"));
            return rival.State() != PlayerStateType::Drag;
        },
        10);
    EXPECT_LT(took, 10);
    EXPECT_EQ(rival.State(), PlayerStateType::Idle);
    EXPECT_EQ(victim.State(), PlayerStateType::Dead);
    EXPECT_EQ(Score(rival), 3);
    EXPECT_LT(std::hypot(rival.Position().x - 5, rival.Position().z), 1);
    // Walked backwards, at the carrier's speed.
    EXPECT_NEAR(slowest, -setting.speedDrag, 0.2f);
}
