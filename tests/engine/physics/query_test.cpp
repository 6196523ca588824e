// Ray casts, sweeps and overlaps: nearest first or in creation order, filtered by mask and
// trigger setting.

#include "physics_fixture.h"

namespace engine::testing {
namespace {

using Queries = PhysicsTest;

// Places a few colliders on or near the X axis and asks for them by ray, sweep and overlap. The
// boxes and spheres have simple sizes, so the expected distances can be worked out by hand.
// Several tests create colliders in an order that differs from their distance or name, so that a
// result in the wrong order shows. Apart from the sync test, the colliders stay where they were
// created, and no test runs a step before its queries.
TEST_F(Queries, ARayHitsTheNearestColliderWithItsDistanceAndNormal) {
    Box("far", {10, 0, 0}, {1, 1, 1});
    BoxCollider& near = Box("near", {5, 0, 0}, {1, 1, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider(), &near);
    EXPECT_EQ(hit.transform(), &near.transform());
    // The box is 1 wide around x = 5, so its near face is at 4.5; the ray limited to 4 below falls
    // short of it.
    EXPECT_NEAR(hit.distance(), 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point().x, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal().x, -1, 1e-3f);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 4.0f));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {-1, 0, 0}));
}

TEST_F(Queries, RaysFilterByLayerMaskAndTriggerSetting) {
    BoxCollider& sensor = Box("sensor", {3, 0, 0}, {1, 1, 1}, true);
    BoxCollider& wall = Box("wall", {6, 0, 0}, {1, 1, 1});
    wall.gameObject().layer(2);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider(), &sensor);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, Physics::kInfinity, kAllLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider(), &wall);
    // Calls that name no trigger setting follow this one, so the same ray that met the sensor now
    // passes it.
    Physics::queriesHitTriggers(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider(), &wall);
    // The mask removes the wall's layer and the setting above removes the sensor, so nothing is
    // left to hit.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 100, ~LayerBit(2)));
}

TEST_F(Queries, ARayStartingInsideAColliderDoesNotHitIt) {
    Sphere("around", {0, 0, 0}, 2);
    BoxCollider& beyond = Box("beyond", {5, 0, 0}, {1, 1, 1});
    RaycastHit hit;
    // The ray also crosses the sphere's surface from inside, at x = 2; that must not count as a
    // hit either.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider(), &beyond);
}

TEST_F(Queries, RaycastAllListsEveryColliderNearestFirst) {
    Box("c", {9, 0, 0}, {1, 1, 1});
    Box("a", {3, 0, 0}, {1, 1, 1});
    Box("b", {6, 0, 0}, {1, 1, 1});
    std::vector<std::string> names;
    for (const RaycastHit& h : Physics::RaycastAll({0, 0, 0}, {1, 0, 0}))
        names.push_back(h.collider()->name());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(Queries, OverlapsComeInCreationOrderAndHonourTheMask) {
    SphereCollider& b = Sphere("b", {1, 0, 0}, 0.5f);
    SphereCollider& a = Sphere("a", {-1, 0, 0}, 0.5f);
    Sphere("far", {10, 0, 0}, 0.5f);
    a.gameObject().layer(3);
    // The centres are 1 away and the radii add up to 1.25, so both overlap. b comes first because
    // it was created first.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.75f), (std::vector<Collider*>{&b, &a}));
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.75f, LayerBit(3)), std::vector<Collider*>{&a});
    EXPECT_EQ(Physics::OverlapCapsule({-3, 0, 0}, {3, 0, 0}, 0.1f),
              (std::vector<Collider*>{&b, &a}));
    EXPECT_EQ(Physics::OverlapBox({1, 0, 0}, {0.6f, 0.1f, 0.1f}), std::vector<Collider*>{&b});
    EXPECT_TRUE(Physics::CheckCapsule({0, -2, 0}, {0, 2, 0}, 0.6f));
    // At z = 1 the capsule's axis is about 1.41 from either centre, more than the 1.1 the radii
    // add up to. At z = 0 the distance is 1, so the call above does overlap.
    EXPECT_FALSE(Physics::CheckCapsule({0, -2, 1}, {0, 2, 1}, 0.6f));
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 0}, 0.4f));

    Collider* room[1] = {};
    // Two spheres match but the array holds one, so the result is the number written, not the
    // number found.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 0.75f, room), 1);
    EXPECT_EQ(room[0], &b);
}

TEST_F(Queries, AColliderAddedThisFrameIsSeenAtOnceButAMoveOnlyAfterASync) {
    SphereCollider& s = Sphere("s", {0, 0, 0}, 0.5f);
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 0}, 0.1f));
    s.transform().position({5, 0, 0});
    // The move has changed just the transform; queries still find the sphere at its old place
    // until the sync.
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 0}, 0.1f));
    Physics::SyncTransforms();
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 0}, 0.1f));
    EXPECT_TRUE(Physics::CheckSphere({5, 0, 0}, 0.1f));
}

TEST_F(Queries, ASphereCastStopsAtTheFirstSurface) {
    Floor();
    BoxCollider& wall = Box("wall", {5, 1, 0}, {1, 2, 4});
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast({0, 1, 0}, 0.5f, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider(), &wall);
    // The distance is how far the centre travels: the wall's face is at 4.5, and the centre stops
    // one radius short of it, at 4.
    EXPECT_NEAR(hit.distance(), 4.5f - 0.5f, 0.02f);
    // The lower cap reaches down to y = 0.1, so the capsule clears the floor and the wall is the
    // first thing in its way.
    ASSERT_TRUE(Physics::CapsuleCast({0, 0.6f, 0}, {0, 1.5f, 0}, 0.5f, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider(), &wall);
    // The floor it starts on is not a hit.
    EXPECT_FALSE(Physics::SphereCast({0, 0.4f, 0}, 0.5f, {-1, 0, 0}, hit, 3));
}

TEST_F(Queries, ABodysChildColliderIsReportedAsItself) {
    GameObject& o = Object("body", {0, 0, 0});
    SphereCollider& left = o.AddComponent<SphereCollider>();
    left.center({-1, 0, 0});
    left.radius(0.4f);
    SphereCollider& right = o.AddComponent<SphereCollider>();
    right.center({1, 0, 0});
    right.radius(0.4f);
    o.AddComponent<Rigidbody>().isKinematic(true);
    EXPECT_EQ(Physics::OverlapSphere({1, 0, 0}, 0.1f), std::vector<Collider*>{&right});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-5, 0, 0}, {1, 0, 0}, hit));
    // Both spheres belong to one body, yet the hit names the one the ray met first, at x = -1.4,
    // while rigidbody() gives the body they share.
    EXPECT_EQ(hit.collider(), &left);
    EXPECT_EQ(hit.rigidbody(), o.GetComponent<Rigidbody>());
}

}  // namespace
}  // namespace engine::testing
