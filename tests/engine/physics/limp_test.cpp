// Position-based bodies (Rigidbody::positionBased): the limp solver's falls, contacts, joint
// limits and speeds, the velocity of such a body while kinematic, and a kinematic one
// parked out of contacts while nothing that moves by itself is near.

#include "physics_fixture.h"

namespace engine::testing {
namespace {

// Drops, swings and carries position-based bodies, then checks where they end up and how fast they
// go. The helpers build capsules and balls with the solver switched on, join two limbs with
// Knee(), and turn poses into the world points the checks need. Joints take hold at a step, so the
// joint tests run one step before they disturb the limbs. Expected heights follow from the shapes:
// a ball of radius 0.1 rests with its centre 0.1 above the surface.
class Limp : public PhysicsTest {
  protected:
    // A position-based capsule along Y (a limb), `length` end to end.
    Rigidbody& Limb(const std::string& name, const Vector3& at, float length, float radius,
                    Transform* parent = nullptr) {
        GameObject& o = Object(name, at, parent);
        CapsuleCollider& c = o.AddComponent<CapsuleCollider>();
        c.radius(radius);
        c.height(length);
        Rigidbody& b = o.AddComponent<Rigidbody>();
        b.mass(5);
        b.positionBased(true);
        return b;
    }
    Rigidbody& Ball(const std::string& name, const Vector3& at, float radius) {
        GameObject& o = Object(name, at);
        o.AddComponent<SphereCollider>().radius(radius);
        Rigidbody& b = o.AddComponent<Rigidbody>();
        b.positionBased(true);
        return b;
    }
    static float Bottom(const Rigidbody& limb, float length, float radius) {
        const Transform& t = limb.transform();
        // Half the length less the radius reaches from the middle to the centre of an end cap,
        // 0.14 for a limb of 0.4 by 0.06. The lower cap centre less the radius is the lowest point
        // at any tilt: 0.2 below the middle when upright, 0.06 when lying.
        const Vector3 axis = t.rotation() * Vector3(0, length / 2 - radius, 0);
        return std::min((t.position() + axis).y, (t.position() - axis).y) - radius;
    }
    // A joint at the top end of `lower`, holding it to `upper`, with the given limits.
    static CharacterJoint& Knee(Rigidbody& lower, Rigidbody& upper, float length, float swing) {
        CharacterJoint& j = lower.gameObject().AddComponent<CharacterJoint>();
        // The anchor is in the lower limb's own space, at its top end. The limbs are placed with
        // their ends touching, so the upper one's matching point is its bottom end.
        j.anchor({0, length / 2, 0});
        j.axis({0, 1, 0});
        j.swingAxis({1, 0, 0});
        j.lowTwistLimit(-10);
        j.highTwistLimit(10);
        j.swing1Limit(swing);
        j.swing2Limit(swing);
        j.connectedBody(&upper);
        return j;
    }
    static Vector3 Anchor(const Rigidbody& body, const Vector3& local) {
        return body.transform().position() + body.transform().rotation() * local;
    }
};

TEST_F(Limp, AJoinedPairFallsAndComesToRestOnTheFloorInOnePiece) {
    Floor();
    Rigidbody& upper = Limb("upper", {0, 1.5f, 0}, 0.4f, 0.06f);
    Rigidbody& lower = Limb("lower", {0, 1.1f, 0}, 0.4f, 0.06f);
    Knee(lower, upper, 0.4f, 60);
    Steps(1);  // the joint takes hold with the two in line
    // Turning the upper limb about its own middle swings its bottom end about 0.1 m away from the
    // lower limb's top, so the joint has a gap to close, and the pair no longer stands in a
    // straight line.
    upper.transform().rotation(AngleAxis(30, {0, 0, 1}) * upper.transform().rotation());
    Steps(150);
    for (Rigidbody* b : {&upper, &lower}) {
        EXPECT_GT(Bottom(*b, 0.4f, 0.06f), -0.01f) << b->name();
        // An upper limb still standing on an upright lower one would have its bottom at 0.4.
        EXPECT_LT(Bottom(*b, 0.4f, 0.06f), 0.05f) << b->name();  // lying, not standing
        EXPECT_LT(glm::length(b->velocity()), 0.1f) << b->name();
    }
    // The two ends are measured in world space; meeting within 1 cm means the joint held through
    // the fall and the landing.
    EXPECT_NEAR(glm::distance(Anchor(lower, {0, 0.2f, 0}), Anchor(upper, {0, -0.2f, 0})), 0, 0.01f);
}

TEST_F(Limp, ASwingLimitHoldsAHangingLimbWithinItsCone) {
    Rigidbody& upper = Limb("upper", {0, 2, 0}, 0.4f, 0.06f);
    upper.isKinematic(true);
    Rigidbody& lower = Limb("lower", {0, 1.6f, 0}, 0.4f, 0.06f);
    Knee(lower, upper, 0.4f, 25);
    Steps(1);
    // 10 rad/s is about 570 degrees a second, enough to reach the 25 degree limit within a few
    // steps.
    lower.angularVelocity({0, 0, 10});  // flung sideways
    float widest = 0;
    for (int i = 0; i < 50; ++i) {
        Steps(1);
        const Vector3 a = upper.transform().rotation() * Vector3(0, 1, 0);
        const Vector3 b = lower.transform().rotation() * Vector3(0, 1, 0);
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN;
        // the clamp prevents that. The widest angle over the whole second is kept, because the
        // limb may have swung back by the end.
        widest = std::max(widest, glm::degrees(std::acos(std::clamp(glm::dot(a, b), -1.f, 1.f))));
    }
    // Without this lower bound a limb that never moved would pass the limit check below.
    EXPECT_GT(widest, 15);  // it did swing
    EXPECT_LT(widest, 27);
    EXPECT_NEAR(glm::distance(Anchor(lower, {0, 0.2f, 0}), Anchor(upper, {0, -0.2f, 0})), 0, 0.01f);
}

TEST_F(Limp, NoBodyGoesFasterThanItsLimits) {
    Floor();
    Rigidbody& b = Ball("ball", {0, 30, 0}, 0.1f);
    b.maxLinearVelocity(6);
    b.maxAngularVelocity(12);
    b.angularVelocity({0, 50, 0});
    Steps(60);
    EXPECT_LE(glm::length(b.velocity()), 6.001f);
    EXPECT_LE(glm::length(b.angularVelocity()), 12.001f);
    // 60 steps are 1.2 s, and at 6 m/s that allows 7.2 m of fall, so 22.79 is the lowest height
    // accepted. It checks the distance moved as well as the speed reported.
    EXPECT_GE(b.transform().position().y, 30 - 6 * 60 * kStep - 0.01f);
}

TEST_F(Limp, AKinematicBodyTellsTheVelocityItMovedAtAndFliesOnWithItWhenLetGo) {
    Rigidbody& b = Ball("ball", {0, 5, 0}, 0.1f);
    b.isKinematic(true);
    b.useGravity(false);
    // The limit stays above the 5 m/s used below, so it does not cut the speed being measured.
    b.maxLinearVelocity(10);
    for (int i = 0; i < 5; ++i) {
        // The body is moved by its transform alone: 0.1 m in a step of 0.02 s is 5 m/s, which
        // velocity() must work out from the motion.
        b.transform().position(b.transform().position() + Vector3(0.1f, 0, 0));
        Steps(1);
    }
    const Vector3 v = b.velocity();
    EXPECT_NEAR(v.x, 5, 1e-3f);
    EXPECT_NEAR(v.y, 0, 1e-3f);
    b.isKinematic(false);
    b.velocity(v);  // what a puppet does as it goes limp
    const float x = b.transform().position().x;
    Steps(10);
    EXPECT_NEAR(b.transform().position().x, x + 10 * 5 * kStep, 0.01f);
    EXPECT_NEAR(b.velocity().x, 5, 0.05f);
}

TEST_F(Limp, ContactsKeepTheLayerMatrixAndIgnoredPairs) {
    BoxCollider& floor = Floor();
    Rigidbody& lands = Ball("lands", {-1, 1, 0}, 0.1f);
    Rigidbody& layered = Ball("layered", {0, 1, 0}, 0.1f);
    layered.gameObject().layer(5);
    Physics::IgnoreLayerCollision(0, 5);
    Rigidbody& ignored = Ball("ignored", {1, 1, 0}, 0.1f);
    // This ball stays on layer 0 like the floor, so it can fall through because of the pair ignore
    // alone, while the layered one falls because of the matrix.
    Physics::IgnoreCollision(*ignored.gameObject().GetComponent<SphereCollider>(), floor);
    Steps(60);
    EXPECT_NEAR(lands.transform().position().y, 0.1f, 0.01f);
    EXPECT_LT(layered.transform().position().y, -1);
    EXPECT_LT(ignored.transform().position().y, -1);
}

TEST_F(Limp, ALimpBodyLandsOnBoxesSpheresAndCapsulesAsTheyAreTurned) {
    Floor();
    // A turn about Y leaves the top flat at y = 1, so the ball still rests at 1.1.
    Box("block", {-2, 0.5f, 0}, {1, 1, 1}).transform().rotation(AngleAxis(45, {0, 1, 0}));
    Sphere("boulder", {0, 0.5f, 0}, 0.5f);
    GameObject& log = Object("log", {2, 0.3f, 0});
    // The quarter turn lays the capsule along X with its top at 0.6, so the ball rests at 0.7. If
    // the turn were ignored, the capsule would stand upright with its top at 1.3.
    log.transform().rotation(AngleAxis(90, {0, 0, 1}));
    CapsuleCollider& c = log.AddComponent<CapsuleCollider>();
    c.radius(0.3f);
    c.height(2);
    Rigidbody& onBlock = Ball("onBlock", {-2, 2, 0}, 0.1f);
    Rigidbody& onBoulder = Ball("onBoulder", {0, 2, 0}, 0.1f);
    Rigidbody& onLog = Ball("onLog", {2.2f, 2, 0}, 0.1f);
    Steps(40);
    EXPECT_NEAR(onBlock.transform().position().y, 1.1f, 0.02f);
    EXPECT_NEAR(onBoulder.transform().position().y, 1.1f, 0.02f);
    EXPECT_NEAR(onLog.transform().position().y, 0.7f, 0.02f);
}

TEST_F(Limp, AKinematicBodyFarFromAnythingLimpMeetsNoTrigger) {
    Spy& spy = SpyOn(Box("zone", {0, 1, 0}, {2, 2, 2}, true));
    // The bone sits in the middle of the zone from the start and is never moved, so later enters
    // and exits come from how near the limp ball is.
    Rigidbody& bone = Ball("bone", {0, 1, 0}, 0.1f);
    bone.isKinematic(true);
    // A Bullet kinematic body beside it is met as ever.
    GameObject& plain = Object("plain", {0.5f, 1, 0});
    plain.AddComponent<SphereCollider>().radius(0.1f);
    plain.AddComponent<Rigidbody>().isKinematic(true);
    Steps(3);
    EXPECT_EQ(spy.Count("Enter plain"), 1);
    EXPECT_EQ(spy.Count("Enter bone"), 0);

    // Something limp comes near: the bone takes part again, and leaves when it is gone.
    spy.seen.clear();
    Rigidbody& limp = Ball("limp", {0, 3, 5}, 0.1f);
    // Without gravity the ball stays where it is put. Here it is about 5.4 m from the bone, which
    // is still too far to wake it.
    limp.useGravity(false);
    Steps(1);
    EXPECT_EQ(spy.Count("Enter bone"), 0);
    // Now 0.8 m from the bone. The ball is inside the zone too, which is why the count goes by
    // name.
    limp.transform().position({0, 1.8f, 0});
    Steps(1);
    EXPECT_EQ(spy.Count("Enter bone"), 1);
    limp.transform().position({0, 3, 9});
    Steps(1);
    EXPECT_EQ(spy.Count("Exit bone"), 1);
}

}  // namespace
}  // namespace engine::testing
