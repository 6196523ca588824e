// Layers: the mask helper, the collision matrix and query masks.

#include "engine/physics/layers.h"
#include "physics_fixture.h"

namespace engine::testing {
namespace {

// Checks layer masks by themselves first, then the layer matrix acting on contacts, queries and a
// controller's moves. The contact tests keep two colliders overlapping and change just the matrix
// or a layer, so an enter or exit in the spy can come from nothing else. A change shows up in the
// spy at the next step, not at the call.
struct MaskCase {
    int layer;
    int32_t mask;
    bool in;
};

TEST(LayerMask, TestsTheLayersBitModulo32) {
    // The layer wraps round 32 bits: 32 tests bit 0, while 63 and -1 both test bit 31. Bit 31 is
    // the sign bit, so INT32_MIN holds just that one and INT32_MAX holds the other 31.
    const MaskCase cases[] = {
        {0, 1, true},  {1, 1, false},         {31, INT32_MIN, true}, {31, INT32_MAX, false},
        {32, 1, true}, {63, INT32_MIN, true}, {-1, INT32_MIN, true}, {5, kAllLayers, true},
        {5, 0, false}, {8, 1 << 8, true},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(LayerInMask(c.layer, c.mask), c.in) << "layer " << c.layer;
    EXPECT_EQ(LayerBit(31), INT32_MIN);
}

using Layers = PhysicsTest;

TEST_F(Layers, IgnoredLayerPairsReportNothingAndReportAgainWhenAllowed) {
    constexpr int kGuys = 8, kHoles = 9;
    BoxCollider& hole = Box("hole", {0, 0, 0}, {2, 2, 2}, true);
    hole.gameObject().layer(kHoles);
    Spy& spy = SpyOn(hole);
    SphereCollider& guy = Sphere("guy", {0, 0, 0}, 0.5f);
    guy.gameObject().layer(kGuys);
    Physics::IgnoreLayerCollision(kGuys, kHoles);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(kHoles, kGuys));
    // The same rule read from the matrix side: the mask of the holes' layer has lost the bit of
    // the guys' layer.
    EXPECT_FALSE(LayerInMask(kGuys, Physics::GetLayerCollisionMask(kHoles)));
    Steps(3);
    EXPECT_TRUE(spy.seen.empty());

    Physics::IgnoreLayerCollision(kGuys, kHoles, false);
    Steps(1);
    EXPECT_EQ(spy.Kinds(), std::vector<std::string>{"Enter guy"});
    // Ignoring the pair again ends the contact at the next step.
    Physics::IgnoreLayerCollision(kHoles, kGuys);
    Steps(1);
    EXPECT_EQ(spy.Kinds().back(), "Exit guy");
}

TEST_F(Layers, ChangingAnObjectsLayerIsSeenAtTheNextStep) {
    // Both objects start on layer 0, so this rule does not touch them until the guy moves to layer
    // 3.
    Physics::IgnoreLayerCollision(0, 3);
    Spy& spy = SpyOn(Box("hole", {0, 0, 0}, {2, 2, 2}, true));
    SphereCollider& guy = Sphere("guy", {0, 0, 0}, 0.5f);
    Steps(1);
    ASSERT_EQ(spy.Kinds(), std::vector<std::string>{"Enter guy"});
    guy.gameObject().layer(3);
    Steps(1);
    EXPECT_EQ(spy.Kinds().back(), "Exit guy");
}

TEST_F(Layers, Layer31WorksLikeAnyOther) {
    Spy& spy = SpyOn(Box("hole", {0, 0, 0}, {2, 2, 2}, true));
    SphereCollider& guy = Sphere("guy", {0, 0, 0}, 0.5f);
    guy.gameObject().layer(31);
    Steps(1);
    EXPECT_EQ(spy.Kinds(), std::vector<std::string>{"Enter guy"});
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 0}, 0.1f, LayerBit(31)));
    // The hole overlaps this sphere too but is on layer 0, so a mask with just the sign bit set
    // leaves it out.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.1f, LayerBit(31)), std::vector<Collider*>{&guy});
}

TEST_F(Layers, AControllerWalksThroughAnIgnoredLayer) {
    Floor();
    BoxCollider& wall = Box("wall", {2, 1, 0}, {0.5f, 2, 4});
    wall.gameObject().layer(4);
    CharacterController& guy = Controller("guy", {0, 0.02f, 0});
    guy.gameObject().layer(5);
    Physics::IgnoreLayerCollision(4, 5);
    // 20 moves of 0.2 add up to 4 m, past the wall that spans x = 1.75 to 2.25; a wall that
    // blocked would stop the guy short of 1.75. No step runs, so Move() itself has to honour the
    // matrix.
    for (int i = 0; i < 20; ++i) guy.Move({0.2f, -0.01f, 0});
    EXPECT_GT(guy.transform().position().x, 3.5f);
}

}  // namespace
}  // namespace engine::testing
