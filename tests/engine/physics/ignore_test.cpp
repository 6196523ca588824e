// Pairs of colliders told to ignore each other: no contacts either way, no push, and the
// pair back to normal when the ignore is lifted.

#include "physics_fixture.h"

namespace engine::testing {
namespace {

using IgnoreCollision = PhysicsTest;

// Checks how an ignore between two colliders acts on triggers, solid contacts and falling bodies.
// The tests set the ignore through Physics, step the world and read the spies, which also fail on
// an exit or a second enter out of turn. The pair has no order: it is set one way round and asked
// about the other way.
TEST_F(IgnoreCollision, AnIgnoredPairNeitherTriggersNorCollidesAndOthersStillDo) {
    BoxCollider& floor = Floor();
    BoxCollider& zone = Box("zone", {0, 1, 0}, {4, 2, 4}, true);
    SphereCollider& ghost = Sphere("ghost", {-0.5f, 1, 0}, 0.3f);
    SphereCollider& seen = Sphere("seen", {0.5f, 1, 0}, 0.3f);
    Rigidbody& falling = ghost.gameObject().AddComponent<Rigidbody>();
    Spy& spy = SpyOn(zone);
    Spy& ghostSpy = SpyOn(ghost);
    Physics::IgnoreCollision(ghost, zone);
    Physics::IgnoreCollision(floor, ghost);
    EXPECT_TRUE(Physics::GetIgnoreCollision(zone, ghost));
    EXPECT_FALSE(Physics::GetIgnoreCollision(zone, seen));
    Steps(30);
    EXPECT_EQ(spy.Count("Enter seen"), 1);
    EXPECT_EQ(spy.Count("Enter ghost"), 0);
    EXPECT_EQ(ghostSpy.Count("CollisionEnter floor"), 0);
    // 30 steps are 0.6 s, a drop of about 1.8 m at 9.8 m/s², so from y = 1 it gets to about -0.8.
    // A floor that held it would stop its centre at 0.3.
    EXPECT_LT(falling.transform().position().y, -0.5f);  // fell through the floor
}

TEST_F(IgnoreCollision, IgnoringAPairInContactEndsItAndLiftingItStartsItAgain) {
    BoxCollider& zone = Box("zone", {0, 0, 0}, {2, 2, 2}, true);
    SphereCollider& ball = Sphere("ball", {0, 0, 0}, 0.5f);
    Spy& spy = SpyOn(zone);
    Steps(2);
    Physics::IgnoreCollision(zone, ball);
    Steps(2);
    // One step gives the enter and the next the stay. Of the two steps after the ignore, the first
    // gives the exit and the second must add nothing.
    EXPECT_EQ(spy.Kinds(), (std::vector<std::string>{"Enter ball", "Stay ball", "Exit ball"}));
    Physics::IgnoreCollision(ball, zone, false);
    EXPECT_FALSE(Physics::GetIgnoreCollision(zone, ball));
    Steps(1);
    EXPECT_EQ(spy.Kinds().back(), "Enter ball");
}

TEST_F(IgnoreCollision, TheIgnoreOutlivesASwitchOffAndDiesWithEitherSide) {
    Floor();
    SphereCollider& ball = Sphere("ball", {0, 2, 0}, 0.3f);
    ball.gameObject().AddComponent<Rigidbody>();
    SphereCollider& other = Sphere("other", {3, 2, 0}, 0.3f);
    Physics::IgnoreCollision(ball, other);
    // No step runs between the two calls, so the ignore has to survive the switch itself.
    ball.enabled(false);
    ball.enabled(true);
    EXPECT_TRUE(Physics::GetIgnoreCollision(ball, other));
    Spy& spy = SpyOn(ball);
    Steps(60);
    EXPECT_EQ(spy.Count("CollisionEnter floor"), 1);
    EXPECT_NEAR(ball.transform().position().y, 0.3f, 0.05f);
    // Destroying one side forgets the pair on the other.
    world.DestroyImmediate(other.gameObject());
    // The new collider stands where the old one stood and may even reuse its memory, but must not
    // inherit its ignore. The reference other is dead from here on.
    SphereCollider& fresh = Sphere("fresh", {3, 2, 0}, 0.3f);
    EXPECT_FALSE(Physics::GetIgnoreCollision(ball, fresh));
}

}  // namespace
}  // namespace engine::testing
