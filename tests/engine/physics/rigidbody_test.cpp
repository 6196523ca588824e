// Rigid bodies: gravity, written back to their transforms, frozen axes, kinematic
// switching and collision callbacks.

#include "physics_fixture.h"

namespace engine::testing {
namespace {

using Bodies = PhysicsTest;

// The box falls 2.5 m in about 0.7 s of the 3 s simulated, then rests with its centre at half its
// height. The exact lists also show that lying there for the remaining steps adds no second entry.
TEST_F(Bodies, ADroppedBoxLandsOnTheFloorAndReportsOneCollision) {
    BoxCollider& floor = Floor();
    Spy& floorSpy = SpyOn(floor);
    BoxCollider& box = Box("crate", {0, 3, 0}, {1, 1, 1});
    box.gameObject().AddComponent<Rigidbody>();
    Spy& spy = SpyOn(box);
    Steps(150);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f);
    EXPECT_EQ(spy.Kinds(), std::vector<std::string>{"CollisionEnter floor"});
    EXPECT_EQ(floorSpy.Kinds(), std::vector<std::string>{"CollisionEnter crate"});
    const Collision& c = spy.collisions.front();
    EXPECT_EQ(c.collider(), &floor);
    EXPECT_EQ(c.gameObject(), &floor.gameObject());
    // An assert, because GetContact(0) below needs at least one contact.
    ASSERT_GT(c.contactCount(), 0);
    // The normal points towards the object that receives the callback: up for the crate, down for
    // the floor at the end of this test.
    EXPECT_NEAR(c.GetContact(0).normal().y, 1, 1e-3f);
    EXPECT_NEAR(c.GetContact(0).point().y, 0, 0.1f);  // it sinks in a little on impact
    // Fell about 2.5 m: about 7 m/s, the floor rising to meet it.
    EXPECT_GT(c.relativeVelocity().y, 5);
    // Relative velocity is the other object's minus the receiver's own, so the floor gets the same
    // speed with the opposite sign.
    EXPECT_LT(floorSpy.collisions.front().relativeVelocity().y, -5);
    EXPECT_NEAR(floorSpy.collisions.front().GetContact(0).normal().y, -1, 1e-3f);
}

// The box starts with its underside exactly on the floor, so the enter comes without a fall. The
// teleport moves only the transform, and the physics has to pick it up and end the contact by
// itself.
TEST_F(Bodies, LiftingABodyOffTheFloorEndsTheCollision) {
    Floor();
    BoxCollider& box = Box("crate", {0, 0.5f, 0}, {1, 1, 1});
    box.gameObject().AddComponent<Rigidbody>();
    Spy& spy = SpyOn(box);
    Steps(10);
    box.transform().position({0, 5, 0});  // a teleport
    Steps(2);
    EXPECT_EQ(spy.Kinds(),
              (std::vector<std::string>{"CollisionEnter floor", "CollisionExit floor"}));
    // An exit still names the other object but carries no contact points, so a handler must not
    // ask for the first one.
    EXPECT_EQ(spy.collisions.back().contactCount(), 0);
    EXPECT_GT(box.transform().position().y, 4.9f);
}

TEST_F(Bodies, FrozenAxesAndGravityOff) {
    SphereCollider& a = Sphere("a", {0, 0, 0}, 0.5f);
    Rigidbody& ra = a.gameObject().AddComponent<Rigidbody>();
    ra.useGravity(false);
    SphereCollider& b = Sphere("b", {5, 0, 0}, 0.5f);
    Rigidbody& rb = b.gameObject().AddComponent<Rigidbody>();
    // Gravity stays on for this body, so the frozen Y axis has to cancel both the pull and the 3
    // m/s upwards set below. X stays free: 50 steps of 0.02 s at 1 m/s take it from 5 to 6.
    rb.constraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
    rb.velocity({1, 3, 0});
    Steps(50);
    EXPECT_NEAR(a.transform().position().y, 0, 1e-4f);
    EXPECT_NEAR(b.transform().position().y, 0, 1e-4f);
    EXPECT_NEAR(b.transform().position().x, 6, 0.02f);
    EXPECT_FLOAT_EQ(glm::length(rb.angularVelocity()), 0);
}

TEST_F(Bodies, AKinematicBodyHoldsItsPlaceAndFallsOnceReleased) {
    SphereCollider& s = Sphere("root", {0, 3, 0}, 0.3f);
    Rigidbody& body = s.gameObject().AddComponent<Rigidbody>();
    body.isKinematic(true);
    Steps(20);
    EXPECT_FLOAT_EQ(s.transform().position().y, 3);
    s.transform().position({0, 4, 0});
    Steps(1);
    EXPECT_NEAR(body.velocity().y, 50, 0.5f);  // 1 m in one 0.02 s step
    body.isKinematic(false);
    Steps(20);
    // The 50 m/s of the last jump must not carry on by itself after the release: in these 0.4 s it
    // would lift the body some 20 m.
    EXPECT_LT(s.transform().position().y, 4);
}

// Both positions are in world space. The hips move 1 m along X while the leg moves 1 m along Z. If
// the leg were written first, writing the hips would drag it along X, and its x would no longer be
// 0.
TEST_F(Bodies, ChildBonesAreWrittenAfterTheirParents) {
    GameObject& hips = Object("hips", {0, 2, 0});
    hips.AddComponent<SphereCollider>().radius(0.2f);
    hips.AddComponent<Rigidbody>().useGravity(false);
    GameObject& leg = Object("leg", {0, 1, 0}, &hips.transform());
    leg.AddComponent<SphereCollider>().radius(0.2f);
    leg.AddComponent<Rigidbody>().useGravity(false);
    hips.GetComponent<Rigidbody>()->velocity({1, 0, 0});
    leg.GetComponent<Rigidbody>()->velocity({0, 0, 1});
    Steps(50);
    EXPECT_NEAR(hips.transform().position().x, 1, 0.01f);
    EXPECT_NEAR(leg.transform().position().x, 0, 0.01f);
    EXPECT_NEAR(leg.transform().position().z, 1, 0.01f);
    EXPECT_NEAR(leg.transform().position().y, 1, 0.01f);
}

TEST_F(Bodies, ForcesAndImpulses) {
    SphereCollider& s = Sphere("s", {0, 0, 0}, 0.5f);
    Rigidbody& body = s.gameObject().AddComponent<Rigidbody>();
    body.useGravity(false);
    body.mass(2);
    Steps(1);
    // Impulses show in the velocity at once, without a step: 4 / 2 kg adds 2 m/s. A velocity
    // change ignores the mass and adds its full 1 m/s.
    body.AddForce({4, 0, 0}, ForceMode::Impulse);
    EXPECT_NEAR(body.velocity().x, 2, 1e-4f);
    body.AddForce({1, 0, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(body.velocity().x, 3, 1e-4f);
    body.AddForce({100, 0, 0});  // 50 m/s^2 for one step
    Steps(1);
    EXPECT_NEAR(body.velocity().x, 4, 1e-3f);
}

TEST_F(Bodies, SpeedLimitsHoldWhateverSetsTheSpeed) {
    // A kinematic body that jumped 1 m in a step and is then let go carries that 50 m/s
    // on, unless it has a limit.
    SphereCollider& s = Sphere("bone", {0, 3, 0}, 0.3f);
    Rigidbody& body = s.gameObject().AddComponent<Rigidbody>();
    body.useGravity(false);
    body.isKinematic(true);
    body.maxLinearVelocity(6);
    body.maxAngularVelocity(12);
    Steps(2);
    s.transform().position({0, 4, 0});
    Steps(1);
    body.isKinematic(false);
    body.velocity(body.velocity());  // what a limp puppet bone inherits
    body.angularVelocity({0, 30, 0});
    Steps(1);
    // Measured one step after the release, so the ten steps that follow run at the limit: 6 m/s
    // for 0.2 s is 1.2 m, where 50 m/s would give 10 m.
    const float before = s.transform().position().y;
    Steps(10);
    EXPECT_NEAR(s.transform().position().y - before, 6 * 10 * kStep, 0.01f);
    EXPECT_NEAR(glm::length(body.velocity()), 6, 1e-3f);
    EXPECT_LE(glm::length(body.angularVelocity()), 12.001f);
    EXPECT_GT(glm::length(body.angularVelocity()), 11);  // its angular drag takes a little

    // Pushed by a kinematic wall sweeping through at 25 m/s.
    SphereCollider& ball = Sphere("ball", {10, 0.3f, 0}, 0.3f);
    Rigidbody& pushed = ball.gameObject().AddComponent<Rigidbody>();
    pushed.useGravity(false);
    pushed.maxLinearVelocity(6);
    BoxCollider& wall = Box("wall", {9, 0.5f, 0}, {0.2f, 1, 1});
    Rigidbody& sweep = wall.gameObject().AddComponent<Rigidbody>();
    sweep.isKinematic(true);
    float fastest = 0;
    for (int i = 1; i <= 10; ++i) {
        // Half a metre per 0.02 s step. The wall's front face is at 9.6 after the first move and
        // at 10.1 after the second, past the ball's near side at 9.7, so the second move hits it.
        wall.transform().position({9 + 0.5f * i, 0.5f, 0});
        Steps(1);
        // Checked after each step, so a speed above the limit in a single step would show. The
        // lower bound below proves that the wall really struck the ball.
        fastest = std::max(fastest, glm::length(pushed.velocity()));
    }
    EXPECT_GT(fastest, 5.9f);
    EXPECT_LE(fastest, 6.001f);
}

}  // namespace
}  // namespace engine::testing
