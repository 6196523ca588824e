/*
 * Checks how transforms place objects, against positions small enough to work out by hand.
 * Placements are set on a parent or a child and read back through the other, in local and in world
 * space, so both directions of the conversion are covered. Further tests follow the change counts
 * that tell a reader when to look again, the range of Euler angles, and lookup and order among
 * children. Each test starts from a reset engine, and the change count cases reset it again for
 * each edit.
 */
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/epsilon.hpp>
#include <vector>

#include "engine/runtime/engine.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// The tolerance of 1e-4 is absolute and holds for each axis separately. Both vectors are printed
// on failure, since the bare check would only say false.
void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_TRUE(glm::all(glm::epsilonEqual(a, b, 1e-4f)))
        << a.x << "," << a.y << "," << a.z << " vs " << b.x << "," << b.y << "," << b.z;
}

class TransformTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetEngine(); }
    World& world = World::Get();
};

TEST_F(TransformTest, PositiveYawTurnsForwardTowardsRight) {
    Transform& t = world.CreateObject("t").transform();
    t.eulerAngles({0, 90, 0});
    ExpectNear(t.forward(), {1, 0, 0});
    // The setter replaces the rotation: adding -90 to the earlier 90 would give 0. Angles are read
    // back from 0 up to 360, hence 270.
    t.eulerAngles({0, -90, 0});
    EXPECT_NEAR(t.eulerAngles().y, 270.0f, 1e-3f);
}

TEST_F(TransformTest, WorldPlacementComposesThroughParents) {
    Transform& parent = world.CreateObject("parent").transform();
    parent.position({10, 0, 0});
    parent.eulerAngles({0, 90, 0});
    parent.localScale({2, 2, 2});
    Transform& child = world.CreateObject("child", &parent).transform();
    ExpectNear(child.position(), {10, 0, 0});  // made at the parent's origin
    child.localPosition({0, 0, 1});
    // One unit along local Z is doubled by the parent's scale, turned to world +X by its yaw, and
    // added to 10: 12.
    ExpectNear(child.position(), {12, 0, 0});
    child.position({10, 0, -4});
    // The way back: the offset from the parent is -4 on Z, the turn undone makes it +4 on X, and
    // halving for the scale leaves 2.
    ExpectNear(child.localPosition(), {2, 0, 0});  // a quarter turn maps local +X to world -Z
    ExpectNear(child.InverseTransformPoint(child.position()), {0, 0, 0});
}

TEST_F(TransformTest, ReparentingKeepsWorldPlacementUnlessAskedNotTo) {
    Transform& a = world.CreateObject("a").transform();
    a.position({5, 1, 0});
    Transform& b = world.CreateObject("b").transform();
    b.position({-3, 0, 2});
    b.eulerAngles({0, 45, 0});
    a.SetParent(&b);
    // The default keeps the world position, although b is both moved and turned, so a's local
    // position has to be worked out anew.
    ExpectNear(a.position(), {5, 1, 0});
    EXPECT_EQ(b.childCount(), 1);
    EXPECT_EQ(&b.GetChild(0), &a);
    a.SetParent(nullptr, false);
    EXPECT_EQ(a.parent(), nullptr);
    // Its only child has left, so even index 0 is out of range and throws.
    EXPECT_THROW(b.GetChild(0), std::out_of_range);
}

// Whoever keeps something built from a transform (the physics) skips it while its change
// count stands still, and rereads every collider's scale and layer only when the edit count
// moves: each edit that can change a placement must raise the first, each that can change a
// world scale or a layer the second.
TEST_F(TransformTest, ChangeCountsRiseWithEveryEditThatCanMovePlacementScaleOrLayer) {
    // Each edit is applied to a fresh parent and child, and both flags are judged apart, since an
    // edit may raise either count, both or neither.
    struct Case {
        const char* edit;
        std::function<void(Transform& parent, Transform& child)> apply;
        bool moves;         // the child's placement change count rises
        bool scaleOrLayer;  // the scene's scale-or-layer edit count rises
    };
    // Unparenting raises both counts even though the parent's scale is 1 and the child's world
    // scale stays as it was. A layer change leaves placement alone, and setting layer 0, which a
    // new object already has, raises nothing.
    const std::vector<Case> cases = {
        {"parent moved",
         [](Transform& p, Transform&) {
             p.position({1, 2, 3});
         },
         true, false},
        {"parent turned",
         [](Transform& p, Transform&) {
             p.eulerAngles({0, 30, 0});
         },
         true, false},
        {"parent scaled",
         [](Transform& p, Transform&) {
             p.localScale({2, 2, 2});
         },
         true, true},
        {"parent scaled to what it was",
         [](Transform& p, Transform&) {
             // An equal scale still raises the placement count, but not the scale-or-layer count.
             p.localScale({1, 1, 1});
         },
         true, false},
        {"child moved",
         [](Transform&, Transform& c) {
             c.localPosition({0, 1, 0});
         },
         true, false},
        {"child scaled",
         [](Transform&, Transform& c) {
             c.localScale({1, 3, 1});
         },
         true, true},
        {"child unparented", [](Transform&, Transform& c) { c.SetParent(nullptr); }, true, true},
        {"child's layer", [](Transform&, Transform& c) { c.gameObject().layer(5); }, false, true},
        {"child's layer as it was", [](Transform&, Transform& c) { c.gameObject().layer(0); },
         false, false},
        {"only read", [](Transform& p, Transform& c) { (void)(p.position() + c.lossyScale()); },
         false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.edit);
        ResetEngine();
        Transform& parent = world.CreateObject("parent").transform();
        Transform& child = world.CreateObject("child", &parent).transform();
        (void)child.position();  // read, as the physics reads what it pushes
        const uint32_t placement = child.placementChanges();
        // This count is static, not the child's own, so the baseline is taken last, just before
        // the edit.
        const uint64_t edits = Transform::scaleOrLayerEdits();
        k.apply(parent, child);
        // Only a difference is asked for, not a step of one: an edit may raise a count several
        // times.
        EXPECT_EQ(child.placementChanges() != placement, k.moves);
        EXPECT_EQ(Transform::scaleOrLayerEdits() != edits, k.scaleOrLayer);
    }
}

TEST_F(TransformTest, RotateInSelfSpaceAndAroundAPoint) {
    Transform& t = world.CreateObject("t").transform();
    t.eulerAngles({0, 30, 0});
    t.Rotate(kUp, 60, Space::Self);
    EXPECT_NEAR(t.eulerAngles().y, 90.0f, 1e-3f);
    t.position({1, 0, 0});
    // A quarter turn about the origin takes +X to -Z, so (1, 0, 0) ends at (0, 0, -1).
    t.RotateAround({0, 0, 0}, kUp, 90);
    ExpectNear(t.position(), {0, 0, -1});
}

TEST_F(TransformTest, EulerRoundTripKeepsEachAngleInRange) {
    // 350 and 359.5 lie close to the wrap and must come back neither negative nor as 360.
    const Vector3 cases[] = {{0, 0, 0}, {10, 200, 0}, {350, 10, 20}, {30, 359.5f, 5}};
    for (const Vector3& e : cases) {
        const Vector3 back = EulerFromQuaternion(QuaternionFromEuler(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        // Directions are compared rather than angles, because different Euler triples can describe
        // the same rotation.
        ExpectNear(QuaternionFromEuler(back) * kForward, QuaternionFromEuler(e) * kForward);
    }
}

TEST_F(TransformTest, FindWalksNamesAndChildOrderIsStable) {
    Transform& root = world.CreateObject("root").transform();
    Transform& puppet = world.CreateObject("Puppet", &root).transform();
    world.CreateObject("Second", &root);
    Transform& hips = world.CreateObject("Hips", &puppet).transform();
    // The path starts below the transform searched from, so "root" is not part of it, whereas
    // Path() further down includes it.
    EXPECT_EQ(root.Find("Puppet/Hips"), &hips);
    EXPECT_EQ(root.Find("Puppet/Missing"), nullptr);
    EXPECT_EQ(root.GetChild(1).name(), "Second");
    // Moving Puppet from 0 to 1 shifts Second down to 0.
    puppet.SetSiblingIndex(1);
    EXPECT_EQ(root.GetChild(0).name(), "Second");
    EXPECT_EQ(hips.gameObject().Path(), "root/Puppet/Hips");
}

}  // namespace
}  // namespace engine
