// The character controller: collide and slide, stopping at other controllers, hits
// reported inside the move, grounding, steps and slopes.

#include <cmath>

#include "physics_fixture.h"

namespace engine::testing {
namespace {

using Controllers = PhysicsTest;

// Moves its controller by `motion` every frame, in Update, as the third-person controller
// will.
struct Walker : Component {
    // Metres per frame, not a velocity.
    Vector3 motion{0, 0, 0};
    void Update() override { GetComponent<CharacterController>().Move(motion); }
    // Turns the object's pointer into a reference without a check, so the object must already
    // carry a T.
    template <class T>
    T& GetComponent() {
        return *gameObject().GetComponent<T>();
    }
};

// Lets a controller settle onto the floor so that it counts as grounded.
void Settle(CharacterController& c) {
    // The push is longer than the gaps used here; the floor cuts it short.
    c.Move({0, -1, 0});
}

TEST_F(Controllers, StandsGroundedOnAFloor) {
    Floor();
    CharacterController& guy = Controller("guy", {0, 0.3f, 0});
    // Being grounded is a result of the last Move, not of the position, so it is false before the
    // first one.
    EXPECT_FALSE(guy.isGrounded());
    Settle(guy);
    EXPECT_TRUE(guy.isGrounded());
    EXPECT_NEAR(guy.transform().position().y, guy.skinWidth(), 0.005f);
    // Walking keeps it grounded even without a downward push.
    guy.Move({0.1f, 0, 0});
    EXPECT_TRUE(guy.isGrounded());
    guy.Move({0, 0.5f, 0});
    // An upward move that leaves the floor ends the grounding at once.
    EXPECT_FALSE(guy.isGrounded());
}

TEST_F(Controllers, SlidesAlongAWallItMovesDiagonallyInto) {
    Floor();
    BoxCollider& wall = Box("wall", {2, 1, 0}, {1, 2, 20});  // its face at x = 1.5
    CharacterController& guy = Controller("guy", {0, 0, 0});
    Spy& spy = SpyOn(guy);
    Settle(guy);
    // Asks for 2 m along both X and Z. The wall takes the X part; the slight downward push keeps
    // the floor in contact.
    for (int i = 0; i < 20; ++i) guy.Move({0.1f, -0.01f, 0.1f});
    const Vector3 p = guy.transform().position();
    // The capsule stops one skin width short of touching the wall's face.
    EXPECT_NEAR(p.x, 1.5f - guy.radius() - guy.skinWidth(), 0.02f);
    EXPECT_GT(p.z, 1.8f);  // most of its forward motion kept
    EXPECT_TRUE(HasAny(guy.collisionFlags(), CollisionFlags::Sides));
    EXPECT_GT(spy.Count("Hit wall"), 5);
    const ControllerColliderHit& hit = spy.hits[spy.hits.size() - 2];  // the floor comes last
    EXPECT_EQ(hit.collider(), &wall);
    EXPECT_EQ(hit.controller(), &guy);
    EXPECT_NEAR(hit.normal().x, -1, 0.01f);
}

TEST_F(Controllers, TwoControllersStopEachOtherAndBothReportTheHit) {
    Floor();
    CharacterController& a = Controller("a", {-2, 0, 0});
    CharacterController& b = Controller("b", {2, 0, 0});
    Settle(a);
    Settle(b);
    // Spies are attached after settling, so they hold only hits of the walk itself.
    Spy& spyA = SpyOn(a);
    Spy& spyB = SpyOn(b);
    a.gameObject().AddComponent<Walker>().motion = {0.05f, -0.01f, 0};
    b.gameObject().AddComponent<Walker>().motion = {-0.05f, -0.01f, 0};
    // Each walks up to 60 * 0.05 = 3 m towards the other from 4 m apart, so without the stop they
    // would have passed through each other.
    Steps(60);
    const float gap = b.transform().position().x - a.transform().position().x;
    // Less than two radii between the centres would mean that the capsules overlap.
    EXPECT_GE(gap, 2 * a.radius());
    EXPECT_LT(gap, 2 * a.radius() + 0.1f);
    ASSERT_GT(spyA.Count("Hit b"), 0);
    ASSERT_GT(spyB.Count("Hit a"), 0);
    for (const ControllerColliderHit& h : spyA.hits)
        if (h.collider() == &b) {
            EXPECT_EQ(h.gameObject(), &b.gameObject());
            EXPECT_EQ(h.transform(), &b.transform());
        }
}

TEST_F(Controllers, HitsArriveInsideTheMoveOncePerCollider) {
    Floor();
    Box("wall", {1.2f, 1, 0}, {1, 2, 4});
    CharacterController& guy = Controller("guy", {0, 0, 0});
    Settle(guy);
    // Attached after Settle, whose own hit on the floor would otherwise be counted as well.
    Spy& spy = SpyOn(guy);
    guy.Move({0.5f, -0.1f, 0});
    // Before Move returned: the wall it ran into and the floor it stands on, once each.
    EXPECT_EQ(spy.Count("Hit wall"), 1);
    EXPECT_EQ(spy.Count("Hit floor"), 1);
    EXPECT_EQ(spy.hits.size(), 2u);
    // Picked by name, because this test doesn't rely on which of the two hits is reported first.
    const ControllerColliderHit& wall =
        spy.hits[0].collider()->name() == "wall" ? spy.hits[0] : spy.hits[1];
    EXPECT_NEAR(glm::length(wall.moveDirection()), 1, 1e-4f);
    // The length lies between 0 and the 0.5 m asked for, since the wall ends the sideways motion
    // early.
    EXPECT_GT(wall.moveLength(), 0);
    EXPECT_LT(wall.moveLength(), 0.5f);
}

struct StepCase {
    float height;
    bool climbs;
    // Found by GoogleTest through its name, and used to print the parameter when a case fails.
    friend void PrintTo(const StepCase& c, std::ostream* os) {
        *os << "height " << c.height << (c.climbs ? " climbed" : " blocked");
    }
};

class ControllerSteps : public PhysicsTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(ControllerSteps, ClimbsStepsUpToItsStepOffset) {
    Floor();
    const float h = GetParam().height;
    // Centred at half its height, the box stands on the floor with its top at h; it ends at x = 4.
    Box("step", {3, h / 2, 0}, {2, h, 4});  // its front at x = 2
    CharacterController& guy = Controller("guy", {0, 0, 0});
    // The limit lies between the tested heights of 0.25, which is climbed, and 0.4, which is not.
    guy.stepOffset(0.3f);
    Settle(guy);
    // 80 * 0.05 = 4 m along X: a controller that climbs ends near the far edge of the step, a
    // blocked one stays in front of x = 2.
    for (int i = 0; i < 80; ++i) guy.Move({0.05f, -0.02f, 0});
    const Vector3 p = guy.transform().position();
    if (GetParam().climbs) {
        EXPECT_GT(p.x, 3.9f);
        EXPECT_NEAR(p.y, h + guy.skinWidth(), 0.02f);
        EXPECT_TRUE(guy.isGrounded());
    } else {
        EXPECT_LT(p.x, 2 - guy.radius() + 0.01f);
        EXPECT_NEAR(p.y, guy.skinWidth(), 0.02f);
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, ControllerSteps,
                         ::testing::Values(StepCase{0.1f, true}, StepCase{0.25f, true},
                                           StepCase{0.4f, false}, StepCase{0.8f, false}),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so the height is given in whole centimetres: 0.25 becomes
                             // Height25.
                             return "Height" + std::to_string(int(info.param.height * 100));
                         });

struct SlopeCase {
    float degrees;
    bool climbs;
    friend void PrintTo(const SlopeCase& c, std::ostream* os) {
        *os << c.degrees << " degrees" << (c.climbs ? " climbed" : " blocked");
    }
};

class ControllerSlopes : public PhysicsTest, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(ControllerSlopes, WalksUpSlopesUpToItsSlopeLimit) {
    Floor();
    // A long ramp rising along +X from x = 1.
    GameObject& ramp = Object("ramp", {0, 0, 0});
    const float a = glm::radians(GetParam().degrees);
    const float length = 6;
    // Places the box so that the lower edge of its top face lies at (1, 0) for every angle: from
    // there half the length up the slope, then half the 1 m thickness square to it, downwards. At
    // 20 degrees the centre is at about (3.99, 0.56).
    ramp.transform().position({1 + std::cos(a) * length / 2 + std::sin(a) * 0.5f,
                               std::sin(a) * length / 2 - std::cos(a) * 0.5f, 0});
    ramp.transform().eulerAngles({0, 0, GetParam().degrees});
    ramp.AddComponent<BoxCollider>().size({length, 1, 4});
    CharacterController& guy = Controller("guy", {0, 0, 0});
    // Lies between the tested 35 degrees, which is climbed, and 60, which is not.
    guy.slopeLimit(45);
    Settle(guy);
    for (int i = 0; i < 80; ++i) guy.Move({0.05f, -0.05f, 0});
    if (GetParam().climbs)
        EXPECT_GT(guy.transform().position().y, 1.0f);
    else
        EXPECT_LT(guy.transform().position().y, 0.35f);
}

INSTANTIATE_TEST_SUITE_P(Angles, ControllerSlopes,
                         ::testing::Values(SlopeCase{20, true}, SlopeCase{35, true},
                                           SlopeCase{60, false}, SlopeCase{75, false}),
                         [](const auto& info) {
                             return "Degrees" + std::to_string(int(info.param.degrees));
                         });

TEST_F(Controllers, ADisabledControllerIsNoCollider) {
    Floor();
    CharacterController& still = Controller("still", {1.5f, 0, 0});
    // A trigger around the standing controller, there to witness it leaving the world when it is
    // disabled.
    Spy& hole = SpyOn(Box("hole", {1.5f, 1, 0}, {1, 1, 1}, true));
    CharacterController& walker = Controller("walker", {0, 0, 0});
    Settle(walker);
    Steps(1);
    ASSERT_EQ(hole.Count("Enter still"), 1);
    still.enabled(false);  // a fainting guy
    // The exit is reported by the disabling itself; no step runs in between.
    EXPECT_EQ(hole.Kinds().back(), "Exit still");
    // 3 m of walking, straight through the place of the disabled controller at x = 1.5.
    for (int i = 0; i < 30; ++i) walker.Move({0.1f, -0.01f, 0});
    EXPECT_GT(walker.transform().position().x, 2.5f);
    // Move on a disabled controller changes nothing and reports no contact.
    EXPECT_EQ(still.Move({1, 0, 0}), CollisionFlags::None);
    EXPECT_FLOAT_EQ(still.transform().position().x, 1.5f);
}

TEST_F(Controllers, SettingItsTransformTeleportsIt) {
    Floor();
    Box("wall", {2, 1, 0}, {1, 2, 4});
    CharacterController& guy = Controller("guy", {0, 0, 0});
    Settle(guy);
    // Writing the transform sweeps nothing, so the wall from x = 1.5 to 2.5 doesn't stop it.
    guy.transform().position({4, 0.02f, 0});  // beyond the wall, without a move
    guy.Move({0.1f, -0.01f, 0});
    // The move has to start from the new place; a position remembered from before would bring the
    // controller back to the wall.
    EXPECT_NEAR(guy.transform().position().x, 4.1f, 1e-3f);
    // The shape that other queries see has moved along with the transform.
    EXPECT_TRUE(Physics::CheckSphere({4.1f, 1, 0}, 0.1f));
}

TEST_F(Controllers, IsPushedOutOfWhatMovedIntoIt) {
    Floor();
    CharacterController& guy = Controller("guy", {0, 0, 0});
    Settle(guy);
    Box("crate", {0.6f, 1, 0}, {1, 2, 1});  // overlaps the capsule by 0.4
    // The move has no sideways part, so the change in x comes only from resolving the overlap. The
    // crate's near face is at x = 0.1.
    guy.Move({0, -0.01f, 0});
    EXPECT_LT(guy.transform().position().x, 0.1f - guy.radius() + 0.01f);
}

TEST_F(Controllers, ReportsItsVelocityOverTheFrame) {
    Floor();
    CharacterController& guy = Controller("guy", {0, 0, 0});
    Settle(guy);
    guy.gameObject().AddComponent<Walker>().motion = {0.02f, 0, 0};
    Steps(3);
    // 0.02 m per frame reads as 1 m/s, so the velocity is the distance moved over a frame of 0.02
    // s.
    EXPECT_NEAR(guy.velocity().x, 1, 1e-3f);
    EXPECT_NEAR(guy.velocity().y, 0, 1e-3f);
}

}  // namespace
}  // namespace engine::testing
