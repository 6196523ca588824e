// PathNewFollower riding a rail: where each end rule takes it, the frame in which a Stop
// ride ends (back to the pool, or the callback every frame after), a path changed under a
// running rider, and the pool's hooks.

#include "toolkit/paths/path_new_follower.h"

#include <cmath>

#include "tests/toolkit/paths/paths_fixture.h"

namespace paths_test {
namespace {

using End = engine::EndOfPathInstruction;
using engine::Vector3;

// A 16th of a unit a frame, exactly.
constexpr float kStep = 4 * kFrame;

struct RideCase {
    End rule;
    int frames;
    Vector3 at;
};

TEST_F(PathsTest, EachEndRuleTakesTheRiderWhereItShould) {
    const RideCase cases[] = {
        {End::Loop, 64, {4, 0, 0}},     {End::Loop, 200, {2.5f, 0, 0}},
        {End::Reverse, 64, {4, 0, 0}},  {End::Reverse, 200, {7.5f, 0, 0}},
        {End::Reverse, 320, {0, 0, 0}}, {End::Stop, 64, {4, 0, 0}},
    };
    for (const RideCase& c : cases) {
        SCOPED_TRACE(testing::Message() << EnumName(c.rule) << " " << c.frames);
        PathNewFollower& rider = Rider(rail, c.rule);
        Frames(c.frames);
        EXPECT_TRUE(rider.gameObject().activeSelf());
        EXPECT_NEAR(rider.distanceTravelled, c.frames * kStep, 1e-4f);
        ExpectNear(rider.transform().position(), c.at);
        ExpectNear(rider.transform().forward(), {1, 0, 0});
        ExpectNear(rider.transform().up(), {0, 1, 0});
        pool->Destroy(rider.gameObject());
    }
}

TEST_F(PathsTest, ALoopRideNeverEnds) {
    int stops = 0;
    PathNewFollower& rider = Rider(rail, End::Loop);
    rider.callback = [&] { ++stops; };
    Frames(64 * 12);  // nearly five times round
    EXPECT_EQ(stops, 0);
    EXPECT_TRUE(rider.run);
}

TEST_F(PathsTest, AStopRideWithoutCallbackGoesBackToThePoolInTheFrameItReachesTheEnd) {
    PathNewFollower& rider = Rider(rail, End::Stop);
    const int last = FrameOfTheEnd(*rail, kStep);
    ASSERT_NEAR(last, 160, 1);

    Frames(last - 1);
    EXPECT_TRUE(rider.gameObject().activeSelf());
    EXPECT_TRUE(rider.run);
    Frames(1);
    EXPECT_FALSE(rider.gameObject().activeSelf());
    ASSERT_EQ(pool->GetRecycle("Rider").size(), 1u);
    EXPECT_EQ(pool->GetRecycle("Rider").front().Get(), &rider.gameObject());
    // Recycled: at the origin, unturned, with no path, stopped.
    EXPECT_FALSE(rider.run);
    EXPECT_FALSE(rider.pathComponent);
    EXPECT_EQ(rider.distanceTravelled, 0);
    ExpectNear(rider.transform().position(), {0, 0, 0});
    EXPECT_EQ(rider.transform().rotation(), engine::Quaternion(1, 0, 0, 0));
    EXPECT_EQ(rail->pathUpdated.count(), 0u);
}

TEST_F(PathsTest, AStopRideWithACallbackRunsItEveryFrameFromTheEndOn) {
    PathNewFollower& rider = Rider(rail, End::Stop);
    int stops = 0;
    rider.callback = [&] { ++stops; };
    Frames(FrameOfTheEnd(*rail, kStep));
    EXPECT_EQ(stops, 1);
    Frames(10);
    EXPECT_EQ(stops, 11);
    EXPECT_TRUE(rider.gameObject().activeSelf());
    ExpectNear(rider.transform().position(), {10, 0, 0});
    EXPECT_TRUE(pool->GetRecycle("Rider").empty());

    // A callback that stops the ride is not called again.
    rider.callback = [&] {
        ++stops;
        rider.run = false;
    };
    Frames(5);
    EXPECT_EQ(stops, 12);
}

TEST_F(PathsTest, WithoutAPathOrNotRunningTheRiderStaysPut) {
    PathNewFollower& parked = Rider(rail, End::Loop);
    parked.run = false;
    PathNewFollower& lost = Rider(nullptr, End::Loop);
    lost.transform().position({1, 2, 3});
    Frames(30);
    EXPECT_EQ(parked.distanceTravelled, 0);
    EXPECT_EQ(lost.distanceTravelled, 0);
    ExpectNear(lost.transform().position(), {1, 2, 3});
}

TEST_F(PathsTest, AChangedPathKeepsTheRiderAtItsNearestPointInsteadOfItsOldDistance) {
    PathNewFollower& rider = Rider(rail, End::Stop);
    Frames(64);  // 4 along, at (4, 0, 0)
    // The new rail starts 6 units further back: 4 along it is (-2, 0, 1); the nearest
    // point to the rider is (4, 0, 1), 10 along.
    rail->SetAnchors(std::vector<Vector3>{{-6, 0, 1}, {14, 0, 1}});
    EXPECT_NEAR(rider.distanceTravelled, 10, 1e-3f);
    Frames(1);
    ExpectNear(rider.transform().position(), {4 + kStep, 0, 1});
}

TEST_F(PathsTest, OnlyARiderHandedOutWithItsPathHearsThePathChange) {
    // Given the path after leaving the pool: not subscribed, so a change is not heard.
    PathNewFollower& late = Rider(nullptr, End::Loop);
    late.pathComponent = rail;
    EXPECT_EQ(rail->pathUpdated.count(), 0u);
    // Handed out with it: heard, once, however often it is handed out.
    PathNewFollower& early = Rider(rail, End::Loop);
    EXPECT_EQ(rail->pathUpdated.count(), 1u);
    early.OnObjectUsing();
    EXPECT_EQ(rail->pathUpdated.count(), 1u);

    pool->Destroy(early.gameObject());
    EXPECT_EQ(rail->pathUpdated.count(), 0u);
    // Reused, it comes out without a path (recycling cleared it), so it hears nothing
    // until it is given one and handed out again.
    PathNewFollower& again = Rider(rail, End::Loop);
    EXPECT_EQ(&again, &early);
    EXPECT_EQ(rail->pathUpdated.count(), 0u);
    again.pathComponent = rail;
    again.OnObjectUsing();
    EXPECT_EQ(rail->pathUpdated.count(), 1u);
}

TEST_F(PathsTest, ARiderWhosePathWasSwappedLeavesTheNoticeItWasOn) {
    PathNewFollower& rider = Rider(rail, End::Loop);
    engine::PathCreator* other = Rail("Other", {{0, 0, 5}, {5, 0, 5}});
    rider.pathComponent = other;
    pool->Destroy(rider.gameObject());
    EXPECT_EQ(rail->pathUpdated.count(), 0u);
    EXPECT_EQ(other->pathUpdated.count(), 0u);
}

TEST_F(PathsTest, AStopRideInASceneWithoutAPoolSaysSoOnceAndStops) {
    world.DestroyImmediate(pool->gameObject());
    engine::GameObject& o = world.CreateObject("Lone Rider");
    auto& rider = o.AddComponent<PathNewFollower>();
    rider.pathComponent = rail;
    rider.endOfPathInstruction = End::Stop;
    rider.speed = 40;
    rider.run = true;
    engine::LogCapture log;
    Frames(30);
    int errors = 0;
    for (const engine::LogEntry& e : log.entries()) errors += e.level == engine::LogLevel::Error;
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(rider.run);
    EXPECT_TRUE(o.activeSelf());
    ExpectNear(o.transform().position(), {10, 0, 0});
}

}  // namespace
}  // namespace paths_test
