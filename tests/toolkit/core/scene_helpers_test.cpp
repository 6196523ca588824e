// The scene and math helpers of KorvelExtensions: the object tree, layers, freezing,
// navigation points, vectors, the sideways-steering turn and the real-time callback.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/dispatcher.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/navigation.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "toolkit/core/korvel_extensions_scene.h"

namespace Korvel {
namespace {

namespace KE = KorvelExtensions;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

// The fixed step that the expected angles are built from: at 20 degrees a second one frame turns
// 20 / 60, about 0.333 degrees.
constexpr float kFrame = 1.0f / 60.0f;

// Resets the engine on both sides of each test, so objects, a baked mesh, the time scale or a
// pending callback set up here are not left for the next one to deal with.
class SceneHelpersTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::ResetEngine(); }
    void TearDown() override { engine::ResetEngine(); }

    GameObject& Make(const std::string& name, Transform* parent = nullptr) {
        return world.CreateObject(name, parent);
    }
    // Returns the transform so that calls can be nested to build a deeper branch in one line.
    Transform& Child(const std::string& name, Transform& parent) {
        return Make(name, &parent).transform();
    }

    // Bound when the fixture is constructed, before SetUp resets the engine, so the tests rely on
    // ResetEngine keeping the same World object.
    engine::World& world = engine::World::Get();
};

// ---------------------------------------------------------------- the object tree

TEST_F(SceneHelpersTest, FindChildByNameSearchesAChildsWholeSubtreeBeforeItsNextSibling) {
    Transform& root = Make("Root").transform();
    Transform& first = Child("First", root);
    Transform& deep = Child("Target", Child("Middle", first));
    Child("Target", root);  // the second child, found only after First's whole subtree

    // Two objects bear this name. A level-by-level search would meet the shallow second child
    // first; a depth-first one goes First, Middle, Target and returns the deep one.
    EXPECT_EQ(KE::FindChildByName(root, "Target"), &deep);
    EXPECT_EQ(KE::FindChildByName(root, "Middle"), deep.parent());
}

TEST_F(SceneHelpersTest, FindChildByNameNeverReturnsTheRootAndMatchesTheExactName) {
    Transform& root = Make("Target").transform();
    Transform& child = Child("Other", root);

    // The root bears the searched name itself but is only the starting point, so with no
    // descendant of that name the result is null.
    EXPECT_EQ(KE::FindChildByName(root, "Target"), nullptr);
    // Neither a difference in case nor a mere prefix counts as a match.
    EXPECT_EQ(KE::FindChildByName(root, "other"), nullptr);
    EXPECT_EQ(KE::FindChildByName(root, "Othe"), nullptr);
    EXPECT_EQ(KE::FindChildByName(root, "Other"), &child);
    EXPECT_EQ(KE::FindChildByName(child, "Other"), nullptr);
}

TEST_F(SceneHelpersTest, FindChildByNameLooksBelowAChildThatIsSwitchedOff) {
    Transform& root = Make("Root").transform();
    Transform& hidden = Child("Hidden", root);
    Transform& inner = Child("Inner", hidden);
    // Switching the parent off leaves the tree links in place, and the search follows those links
    // without looking at the active flags.
    hidden.gameObject().SetActive(false);
    EXPECT_EQ(KE::FindChildByName(root, "Inner"), &inner);
}

// Builds four children, the first with a child of its own. It returns Ref handles because the
// tests ask about the objects after their destruction, when a plain pointer could no longer be
// used.
std::vector<engine::Ref<GameObject>> FourChildren(engine::World& world, Transform& parent) {
    std::vector<engine::Ref<GameObject>> children;
    for (int i = 0; i < 4; ++i)
        children.emplace_back(world.CreateObject("Child" + std::to_string(i), &parent));
    world.CreateObject("Grandchild", &children[0]->transform());
    return children;
}

TEST_F(SceneHelpersTest, ClearInTheEditorDestroysEveryChildAtOnce) {
    Transform& root = Make("Map").transform();
    const auto children = FourChildren(world, root);

    // Passing true chooses immediate destruction, so everything below is checked with no frame in
    // between. The returned reference is the root itself, which allows chaining.
    EXPECT_EQ(&KE::Clear(root, true), &root);
    EXPECT_EQ(root.childCount(), 0);
    for (const auto& child : children) EXPECT_FALSE(child.Alive());
    EXPECT_EQ(KE::FindChildByName(root, "Grandchild"), nullptr);
}

TEST_F(SceneHelpersTest, ClearInPlayKeepsTheChildrenUntilTheEndOfTheFrame) {
    Transform& root = Make("Map").transform();
    const auto children = FourChildren(world, root);

    EXPECT_EQ(&KE::Clear(root), &root);
    // Without the flag the children are only marked for destruction: until the frame ends they are
    // still counted and can still be found by name.
    EXPECT_EQ(root.childCount(), 4);
    EXPECT_NE(KE::FindChildByName(root, "Child3"), nullptr);
    EXPECT_NE(KE::FindChildByName(root, "Grandchild"), nullptr);

    // This frame carries out the pending destruction; the root must survive it and stay active.
    world.Frame(kFrame);
    EXPECT_EQ(root.childCount(), 0);
    for (const auto& child : children) EXPECT_FALSE(child.Alive());
    EXPECT_TRUE(root.gameObject().activeSelf());
}

TEST_F(SceneHelpersTest, HideChildrenSwitchesOffTheDirectChildrenOnly) {
    Transform& root = Make("Panel").transform();
    Transform& a = Child("A", root);
    Transform& b = Child("B", root);
    Transform& grandchild = Child("Grandchild", a);

    KE::HideChildren(root);
    EXPECT_TRUE(root.gameObject().activeSelf());
    EXPECT_FALSE(a.gameObject().activeSelf());
    EXPECT_FALSE(b.gameObject().activeSelf());
    // The grandchild keeps its own flag and is hidden only through its parent, so switching A on
    // again would show it as before.
    EXPECT_TRUE(grandchild.gameObject().activeSelf());
    EXPECT_FALSE(grandchild.gameObject().activeInHierarchy());
}

TEST_F(SceneHelpersTest, HideChildrenOfAnObjectThatIsSwitchedOffIsRefused) {
    Transform& root = Make("Panel").transform();
    Transform& child = Child("A", root);
    root.gameObject().SetActive(false);
    // The refusal comes before any child is touched, as the child's own flag shows.
    EXPECT_THROW(KE::HideChildren(root), std::runtime_error);
    EXPECT_TRUE(child.gameObject().activeSelf());
}

TEST_F(SceneHelpersTest, SetActiveTakesListsOfTransformsObjectsOrReferences) {
    GameObject& a = Make("A");
    GameObject& b = Make("B");

    KE::SetActive(std::vector<Transform*>{&a.transform(), &b.transform()}, false);
    EXPECT_FALSE(a.activeSelf());
    EXPECT_FALSE(b.activeSelf());
    // The second argument is left out here, and its default switches the objects on.
    KE::SetActive(std::vector<GameObject*>{&a, &b});
    EXPECT_TRUE(a.activeSelf());
    EXPECT_TRUE(b.activeSelf());
    // Only B is listed, so A staying on shows that nothing outside the list is touched.
    KE::SetActive(std::vector<engine::Ref<Transform>>{&b.transform()}, false);
    EXPECT_TRUE(a.activeSelf());
    EXPECT_FALSE(b.activeSelf());
    KE::SetActive(std::vector<engine::Ref<GameObject>>{&b}, true);
    EXPECT_TRUE(b.activeSelf());
}

TEST_F(SceneHelpersTest, SetActiveWithAMissingEntryThrowsAfterSwitchingThoseBeforeIt) {
    GameObject& a = Make("A");
    GameObject& b = Make("B");
    // The list is handled in order with no check beforehand and no undoing: A is already off when
    // the null throws, and B is never reached.
    EXPECT_THROW(KE::SetActive(std::vector<GameObject*>{&a, nullptr, &b}, false),
                 std::invalid_argument);
    EXPECT_FALSE(a.activeSelf());
    EXPECT_TRUE(b.activeSelf());
}

// ---------------------------------------------------------------- layers

TEST(CompareLayer, TakesTheLayerModulo32) {
    constexpr int32_t onlyEight = 1 << 8;
    // Bit 31 is the sign bit of an int32_t, so the mask is written as an unsigned literal and
    // cast.
    constexpr int32_t onlyThirtyOne = static_cast<int32_t>(0x80000000u);
    struct Case {
        int32_t mask;
        int layer;
        bool expected;
    };
    // Layers wrap at 32: 40 tests bit 8, 41 tests bit 9, and both 63 and -1 test bit 31. A mask of
    // -1 has all bits set and accepts every layer, while 0 accepts none.
    for (const Case& c :
         {Case{onlyEight, 8, true}, Case{onlyEight, 9, false}, Case{onlyEight, 7, false},
          Case{onlyEight, 40, true}, Case{onlyEight, 41, false}, Case{onlyThirtyOne, 31, true},
          Case{onlyThirtyOne, -1, true}, Case{onlyThirtyOne, 63, true}, Case{-1, 0, true},
          Case{-1, 31, true}, Case{0, 0, false}, Case{0, 8, false}})
        EXPECT_EQ(KE::CompareLayer(c.mask, c.layer), c.expected)
            << "mask " << c.mask << ", layer " << c.layer;
}

// Remembers what the layer test says of every contact its object gets.
struct LayerSpy : engine::Component {
    int32_t mask = 1 << 8;
    std::vector<std::string> collisions;
    std::vector<std::string> hits;
    // The recorded name is that of the object the collision reports, so the text shows both who
    // was met and whether that object's layer is in the mask.
    void OnCollisionEnter(const engine::Collision& c) override {
        collisions.push_back(c.gameObject()->name() + (KE::CompareLayer(mask, c) ? " in" : " out"));
    }
    void OnControllerColliderHit(const engine::ControllerColliderHit& hit) override {
        hits.push_back(hit.gameObject()->name() + (KE::CompareLayer(mask, hit) ? " in" : " out"));
    }
};

TEST_F(SceneHelpersTest, CompareLayerOfAColliderTestsItsObjectsLayer) {
    GameObject& eight = Make("Eight");
    eight.layer(8);
    GameObject& nine = Make("Nine");
    nine.layer(9);
    auto& onEight = eight.AddComponent<engine::SphereCollider>();
    auto& onNine = nine.AddComponent<engine::SphereCollider>();

    EXPECT_TRUE(KE::CompareLayer(1 << 8, onEight));
    EXPECT_FALSE(KE::CompareLayer(1 << 8, onNine));
    // One matching bit is enough when the mask holds several layers.
    EXPECT_TRUE(KE::CompareLayer((1 << 8) | (1 << 9), onNine));
}

TEST_F(SceneHelpersTest, CompareLayerOfACollisionTestsTheOtherParty) {
    GameObject& floor = Make("Floor");
    floor.layer(8);
    // The box is 1 high and centred at -0.5, so its top lies at y = 0.
    floor.transform().position({0, -0.5f, 0});
    floor.AddComponent<engine::BoxCollider>().size({20, 1, 20});
    GameObject& wall = Make("Wall");
    wall.layer(9);
    // This cube spans y from 0 to 1, so its top is a platform one unit above the floor.
    wall.transform().position({5, 0.5f, 0});
    wall.AddComponent<engine::BoxCollider>().size({1, 1, 1});

    // Both balls start with a gap of 0.25 under them: 0.5 - 0.25 above the floor's top at 0, and
    // 1.5 - 0.25 = 1.25 above the wall's top at 1. Their own layer is left unset, so an answer of
    // "in" must come from the thing they land on.
    auto drop = [&](const Vector3& at) -> LayerSpy& {
        GameObject& ball = Make("Ball");
        ball.transform().position(at);
        ball.AddComponent<engine::SphereCollider>().radius(0.25f);
        ball.AddComponent<engine::Rigidbody>();
        return ball.AddComponent<LayerSpy>();
    };
    LayerSpy& onFloor = drop({0, 0.5f, 0});
    LayerSpy& onWall = drop({5, 1.5f, 0});
    world.Simulate(1.0f);

    // Comparing the whole list also checks that the landing is reported once, though the ball goes
    // on being simulated after it.
    EXPECT_EQ(onFloor.collisions, std::vector<std::string>{"Floor in"});
    EXPECT_EQ(onWall.collisions, std::vector<std::string>{"Wall out"});
}

TEST_F(SceneHelpersTest, CompareLayerOfAControllerHitTestsTheColliderRunInto) {
    GameObject& wall = Make("Wall");
    wall.layer(9);
    // The wall is 1 thick and centred at x = 2, so its near face is at 1.5 and a move of 3 from x
    // = 0 has to run into it.
    wall.transform().position({2, 1, 0});
    wall.AddComponent<engine::BoxCollider>().size({1, 2, 4});
    GameObject& guy = Make("Guy");
    guy.transform().position({0, 0.1f, 0});
    guy.AddComponent<engine::CharacterController>().center({0, 1, 0});
    LayerSpy& spy = guy.AddComponent<LayerSpy>();
    // No frame runs in this test, so the positions set above are passed to physics by hand before
    // the first Move.
    engine::Physics::SyncTransforms();

    guy.GetComponent<engine::CharacterController>()->Move({3, 0, 0});
    // The guy pushes against the same wall twice and only the mask changes, so the change from
    // "out" to "in" must come from the wall's layer 9.
    spy.mask = 1 << 9;
    guy.GetComponent<engine::CharacterController>()->Move({3, 0, 0});

    ASSERT_EQ(spy.hits.size(), 2u);
    EXPECT_EQ(spy.hits[0], "Wall out");
    EXPECT_EQ(spy.hits[1], "Wall in");
}

// ---------------------------------------------------------------- freezing

TEST_F(SceneHelpersTest, FreezeOnceStopsTheBodyAndGivesItsConstraintsBack) {
    using engine::RigidbodyConstraints;
    auto& body = Make("Crate").AddComponent<engine::Rigidbody>();
    body.useGravity(false);
    // A mix of one rotation and one position axis, so that giving it back cannot be confused with
    // clearing the constraints or leaving all of them set.
    body.constraints(RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezePositionY);
    body.velocity({1, 0, 3});

    // Called without the second argument, it zeroes the velocity and leaves the constraints as
    // they were before the call.
    KE::Freeze(body);
    EXPECT_EQ(body.velocity(), Vector3(0, 0, 0));
    EXPECT_EQ(body.constraints(),
              RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezePositionY);
}

TEST_F(SceneHelpersTest, FreezeNotOnceLeavesEveryAxisFrozen) {
    auto& body = Make("Crate").AddComponent<engine::Rigidbody>();
    body.useGravity(false);
    body.velocity({1, 2, 3});

    KE::Freeze(body, false);
    EXPECT_EQ(body.velocity(), Vector3(0, 0, 0));
    EXPECT_EQ(body.constraints(), engine::RigidbodyConstraints::FreezeAll);
    // Gravity is off, so only leftover velocity could move the body during these steps, and there
    // must be none.
    world.Simulate(0.2f);
    EXPECT_EQ(body.transform().position(), Vector3(0, 0, 0));
}

TEST_F(SceneHelpersTest, FreezeChildrenStopsTheActiveBodiesOfTheWholeTree) {
    GameObject& root = Make("Puppet");
    // Each body starts with the same velocity and no gravity, so a velocity of zero afterwards can
    // only come from the freeze.
    auto body = [&](GameObject& o) -> engine::Rigidbody& {
        auto& rb = o.AddComponent<engine::Rigidbody>();
        rb.useGravity(false);
        rb.velocity({0, 0, 2});
        return rb;
    };
    engine::Rigidbody& hips = body(root);
    // Leg hangs two levels below the root, under a Hips object that has no body, so the search
    // must not stop at the direct children or at a gap.
    engine::Rigidbody& leg = body(Make("Leg", &Make("Hips", &root.transform()).transform()));
    GameObject& spare = Make("Spare", &root.transform());
    engine::Rigidbody& off = body(spare);
    spare.SetActive(false);

    KE::FreezeChildren(root.transform());
    EXPECT_EQ(hips.velocity(), Vector3(0, 0, 0));
    EXPECT_EQ(leg.velocity(), Vector3(0, 0, 0));
    // No constraints are left behind, so the children get the one-time form of the freeze.
    EXPECT_EQ(hips.constraints(), engine::RigidbodyConstraints::None);
    // The body on the switched-off object is skipped and keeps its velocity.
    EXPECT_EQ(off.velocity(), Vector3(0, 0, 2));
}

// ---------------------------------------------------------------- navigation

engine::NavBakeInput Floor() {
    engine::NavBakeInput input;
    // The box is 0.5 high and centred at -0.25, so its top is at y = 0, and it reaches from -10 to
    // 10 in x and z.
    input.AddBox(Vector3(0, -0.25f, 0), Vector3(20, 0.5f, 20), engine::NavSurface::Walkable);
    return input;
}

TEST_F(SceneHelpersTest, RandomNavmeshLocationWithoutAMeshIsTheOrigin) {
    // The helper draws random points, so the generator is seeded to make each run the same.
    engine::Random::InitState(7);
    Transform& guy = Make("Guy").transform();
    guy.position({3, 0, 4});
    // The origin stands for "no point found", and a caller cannot tell it from a real point at the
    // origin. The guy stands elsewhere, so his own position is not what comes back.
    EXPECT_EQ(KE::RandomNavmeshLocation(guy, 5), Vector3(0, 0, 0));

    engine::NavMeshAgent& agent = Make("Rival").AddComponent<engine::NavMeshAgent>();
    agent.transform().position({3, 0, 4});
    EXPECT_EQ(KE::RandomNavmeshLocation(agent), Vector3(0, 0, 0));
    EXPECT_EQ(agent.destination(), Vector3(0, 0, 0));
}

TEST_F(SceneHelpersTest, RandomNavmeshLocationFarFromTheMeshIsTheOrigin) {
    engine::Navigation::Bake(Floor(), "test floor");
    engine::Random::InitState(7);
    Transform& guy = Make("Guy").transform();
    // The floor ends at 10 in x and z, so a search with radius 5 from (100, 0, 100) cannot reach
    // it.
    guy.position({100, 0, 100});
    EXPECT_EQ(KE::RandomNavmeshLocation(guy, 5), Vector3(0, 0, 0));

    engine::NavMeshAgent& agent = Make("Rival").AddComponent<engine::NavMeshAgent>();
    agent.transform().position({100, 0, 100});
    // A destination other than the origin is asked for first, because the agent form also passes
    // its result on as the destination, even when that is the origin of a failed search.
    agent.SetDestination({1, 0, 1});
    EXPECT_EQ(KE::RandomNavmeshLocation(agent, 5), Vector3(0, 0, 0));
    EXPECT_EQ(agent.destination(), Vector3(0, 0, 0));
}

TEST_F(SceneHelpersTest, RandomNavmeshLocationNearTheMeshLiesOnItWithinTwoRadii) {
    engine::Navigation::Bake(Floor(), "test floor");
    engine::Random::InitState(11);
    engine::NavMeshAgent& agent = Make("Rival").AddComponent<engine::NavMeshAgent>();
    // The agent stands on the floor, and even 6 units to any side of it is still inside the edges
    // at 10, so no draw fails for want of mesh.
    agent.transform().position({2, 0, -3});
    for (int i = 0; i < 20; ++i) {
        const Vector3 p = KE::RandomNavmeshLocation(agent, 3);
        // Two radii of 3 give the limit of 6, and the small extra allows for rounding.
        EXPECT_LE(glm::length(p - Vector3(2, 0, -3)), 6.0f + 1e-3f) << "draw " << i;
        // The mesh is baked from the box, so its height may differ a little from the box's top at
        // 0.
        EXPECT_NEAR(p.y, 0.0f, 0.3f) << "draw " << i;
        // The point returned and the point the agent is sent to must be the same one, draw after
        // draw.
        EXPECT_EQ(agent.destination(), p);
    }
}

// ---------------------------------------------------------------- vectors and numbers

TEST(GetBetweenPoint, IsTheUnclampedPointAlongTheLine) {
    const Vector3 a(1, 2, 3), b(4, 6, 3);  // 5 apart
    struct Case {
        float percent;
        Vector3 expected;
    };
    // The percent is a fraction of the whole way, here (3, 4, 0): 0.5 gives (1 + 1.5, 2 + 2, 3).
    // Beyond either end the line goes on, so 2 gives (7, 10, 3) and -1 gives (-2, -2, 3).
    for (const Case& c : {Case{0.5f, {2.5f, 4, 3}}, Case{0, a}, Case{1, b}, Case{2, {7, 10, 3}},
                          Case{-1, {-2, -2, 3}}}) {
        const Vector3 p = KE::GetBetweenPoint(a, b, c.percent);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], c.expected[i], 1e-5f) << "percent " << c.percent;
    }
    EXPECT_EQ(KE::GetBetweenPoint(a, b), KE::GetBetweenPoint(a, b, 0.5f));
}

TEST(GetBetweenPoint, OfPointsNoMoreThanATinyDistanceApartIsTheStart) {
    const Vector3 a(1, 2, 3);
    for (float percent : {0.5f, 2.0f, -3.0f, 100.0f}) {
        EXPECT_EQ(KE::GetBetweenPoint(a, a, percent), a);
        // The gap of 0.000005 is large enough for a float to hold at 1, so the exact match
        // matters: at percent 100 a plain extrapolation would be off by about 0.0005.
        EXPECT_EQ(KE::GetBetweenPoint(a, a + Vector3(0.000005f, 0, 0), percent), a);
    }
}

TEST(VectorHelpers, MultiplyAndProjections) {
    EXPECT_EQ(KE::MultiplyVector3({1, -2, 3}, {4, 5, -6}), Vector3(4, -10, -18));
    // The height is dropped, leaving x and z.
    EXPECT_EQ(KE::ToV2({1, 2, 3}), Vector2(1, 3));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vector3 in;
        Vector2 out;
    };
    // The second component is y unless y is zero or not a number, and then z takes its place.
    // Negative zero counts as zero, while 0.001 is kept, so there is no tolerance around zero.
    for (const Case& c :
         {Case{{1, 0, 5}, {1, 5}}, Case{{1, 2, 5}, {1, 2}}, Case{{1, -0.0f, 5}, {1, 5}},
          Case{{1, nan, 5}, {1, 5}}, Case{{1, 0.001f, 5}, {1, 0.001f}}})
        EXPECT_EQ(KE::ToV2YZ(c.in), c.out) << c.in.x << ", " << c.in.y << ", " << c.in.z;
}

TEST(Progress, IsIndexOverLengthWithoutRaising) {
    EXPECT_EQ(KE::Progress(4, 1), 0.25f);
    EXPECT_EQ(KE::Progress(3, 3), 1.0f);
    // The length comes first and may be zero. The division is done in floating point, so 0 / 0
    // gives NaN and 2 / 0 infinity where integers would have no defined result.
    EXPECT_TRUE(std::isnan(KE::Progress(0, 0)));
    EXPECT_TRUE(std::isinf(KE::Progress(0, 2)));
}

// ---------------------------------------------------------------- the sideways turn

// Steers its object every frame as a guy's model would.
struct Steerer : engine::Component {
    Vector3 newPosition{0, 0, 0};
    Vector3 localPosition{0, 0, 0};
    std::vector<float> yaws;  // after each frame's turn
    void Update() override {
        // The turn depends on the frame's time step, so it is called from Update while the world
        // runs a frame. Yaws are read back in the range from 0 to 360, so a turn to the -x side
        // shows as a value just below 360.
        KE::MoveRotate(transform(), newPosition, localPosition);
        yaws.push_back(transform().localEulerAngles().y);
    }
};

// Makes a model with the given yaw whose target lies `sideways` along x from its local position.
// Both are offset by 2, so a turn that looked at the new position alone would go wrong for -1,
// where it is still positive.
Steerer& SteererAt(engine::World& world, float yaw, float sideways) {
    GameObject& o = world.CreateObject("Model");
    o.transform().localEulerAngles({0, yaw, 0});
    Steerer& s = o.AddComponent<Steerer>();
    s.localPosition = {2, 0, 0};
    s.newPosition = {2 + sideways, 0, 0};
    return s;
}

TEST_F(SceneHelpersTest, MoveRotateTowardsPlusXTurnsAtTheTurnRateUpTo45Degrees) {
    Steerer& s = SteererAt(world, 0, 1);
    // At 20 degrees a second the cap of 45 is reached after 2.25 seconds, so three seconds also
    // show that it holds.
    world.Simulate(3.0f, kFrame);

    ASSERT_GT(s.yaws.size(), 100u);
    EXPECT_NEAR(s.yaws[0], 20 * kFrame, 1e-3f);
    EXPECT_NEAR(s.yaws[9], 10 * 20 * kFrame, 1e-3f);
    for (float yaw : s.yaws) EXPECT_LE(yaw, 45.0f + 1e-3f);
    EXPECT_NEAR(s.yaws.back(), 45.0f, 1e-3f);
}

TEST_F(SceneHelpersTest, MoveRotateTowardsMinusXFromStraightAheadTurnsTwiceAsFast) {
    Steerer& s = SteererAt(world, 0, -1);
    world.Simulate(3.0f, kFrame);

    // Only the first frame is sure to start from straight ahead, so the doubled rate of 40 is
    // checked there. Once on the -x side the model goes on at 20, as the case from 330 in the next
    // test shows.
    EXPECT_NEAR(s.yaws[0], 360 - 40 * kFrame, 1e-3f);
    // 45 degrees to the -x side reads as 360 - 45 = 315, so the cap is a lower bound here.
    for (float yaw : s.yaws) EXPECT_GE(yaw, 315.0f - 1e-3f);
    EXPECT_NEAR(s.yaws.back(), 315.0f, 1e-3f);
}

TEST_F(SceneHelpersTest, MoveRotateTurnsBackTwiceAsFastFromTheOtherSide) {
    struct Case {
        float yaw, sideways, expected;
    };
    // Turned to the -x side and asked for +x (and the mirror): double speed; otherwise not.
    for (const Case& c : {Case{330, 1, 330 + 40 * kFrame}, Case{320, 1, 320 + 40 * kFrame},
                          Case{30, -1, 30 - 40 * kFrame}, Case{40, -1, 40 - 40 * kFrame},
                          Case{30, 1, 30 + 20 * kFrame}, Case{330, -1, 330 - 20 * kFrame}}) {
        // Each case starts from an empty engine, so the model of the case before is not steered
        // along in this frame.
        engine::ResetEngine();
        Steerer& s = SteererAt(world, c.yaw, c.sideways);
        world.Frame(kFrame);
        ASSERT_EQ(s.yaws.size(), 1u);
        EXPECT_NEAR(s.yaws[0], c.expected, 1e-3f)
            << "from " << c.yaw << ", sideways " << c.sideways;
    }
}

TEST_F(SceneHelpersTest, MoveRotateKeepsTheOtherAnglesWhenItCapsTheYaw) {
    GameObject& o = world.CreateObject("Model");
    // One frame adds about 0.333, which would take 44.9 to 45.233, so the very first turn has to
    // be capped. The pitch of 10 must come through that cap.
    o.transform().localEulerAngles({10, 44.9f, 0});
    o.AddComponent<Steerer>().newPosition = {1, 0, 0};
    world.Frame(kFrame);
    // A second frame starts exactly at the cap and must stay there.
    world.Frame(kFrame);
    const Vector3 euler = o.transform().localEulerAngles();
    EXPECT_NEAR(euler.y, 45.0f, 1e-3f);
    EXPECT_NEAR(euler.x, 10.0f, 1e-3f);
    EXPECT_NEAR(euler.z, 0.0f, 1e-3f);
}

TEST_F(SceneHelpersTest, MoveRotateWithinTheMarginTurnsBackToNoRotation) {
    // A sideways distance of 0.03 is inside the margin of 0.05, so the model turns back instead of
    // towards +x.
    Steerer& s = SteererAt(world, 30, 0.03f);
    // A pitch is added to the yaw, so the way back has to undo the whole rotation and not just the
    // y angle.
    s.transform().rotation(engine::AngleAxis(30, {0, 1, 0}) * engine::AngleAxis(10, {1, 0, 0}));
    auto angleToNone = [&] {
        // The angle of a unit quaternion is 2 * acos(|w|). The absolute value is taken because q
        // and -q are the same rotation, and the limit of 1 keeps a rounding excess from making
        // acos return NaN.
        const float w = std::min(std::abs(s.transform().rotation().w), 1.0f);
        return 2 * std::acos(w) * 57.29578f;
    };
    const float before = angleToNone();
    world.Frame(kFrame);
    // Turning back runs at one and a half times the turn rate, 30 degrees a second, or 0.5 in this
    // frame.
    EXPECT_NEAR(angleToNone(), before - 1.5f * 20 * kFrame, 2e-2f);

    // The rotation starts about 31.6 degrees from none, which takes a little over a second at 30 a
    // second. The exact comparison after it shows that the turn ends on the identity without
    // swinging past it.
    world.Simulate(3.0f, kFrame);
    EXPECT_EQ(s.transform().rotation(), engine::Quaternion(1, 0, 0, 0));
}

TEST_F(SceneHelpersTest, MoveRotateCountsExactlyTheMarginAsWithinIt) {
    Steerer& s = SteererAt(world, 20, 0);
    // The base is moved to 0 so that the difference is exactly 0.05f; with the usual base of 2,
    // adding and subtracting would round it to a neighbouring value.
    s.localPosition = {0, 0, 0};
    s.newPosition = {0.05f, 0, 0};
    world.Frame(kFrame);
    // Within the margin the yaw goes back by 0.5 to 19.5; outside it, it would have grown to about
    // 20.333.
    EXPECT_NEAR(s.yaws[0], 20 - 30 * kFrame, 1e-3f);
}

// ---------------------------------------------------------------- the real-time callback

using Clock = std::chrono::steady_clock;

// Runs frames of game time until `done` or the real-time limit; says whether `done` came.
bool FramesUntil(engine::World& world, const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        // The condition is asked only after a frame, since the callbacks it waits for run inside
        // one. Game time moves by a fixed step here, however long the loop really takes.
        world.Frame(kFrame);
        if (done()) return true;
        // The pause lets real time pass and other threads run, so the loop does not burn through
        // thousands of frames between two callbacks.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The condition never holds, so frames run for the whole span; tests use this to show that nothing
// more happens.
void FramesFor(engine::World& world, std::chrono::milliseconds span) {
    FramesUntil(
        world, [] { return false; }, span);
}

TEST_F(SceneHelpersTest, CallbackRunsEveryDurationOfRealTimeOnTheMainThread) {
    engine::CancellationTokenSource source;
    const auto mainThread = std::this_thread::get_id();
    int runs = 0;
    bool onMain = true;
    const auto started = Clock::now();
    std::vector<Clock::duration> at;
    // The callback is run by the world's frames on this thread, so its captured counters need no
    // lock.
    KE::CallbackTask task = KE::Callback(source, 0.025f, [&] {
        ++runs;
        onMain = onMain && std::this_thread::get_id() == mainThread;
        at.push_back(Clock::now() - started);
    });
    world.Frame(kFrame);
    EXPECT_EQ(runs, 0);  // the first run is one duration away

    ASSERT_TRUE(FramesUntil(world, [&] { return runs >= 4; }));
    // Cancelled before the checks so that the loop is over while the variables it captured still
    // exist.
    source.Cancel();
    EXPECT_TRUE(onMain);
    // Each wait begins after the run before it, so the n-th run is at least n waits in.
    for (size_t i = 0; i < at.size(); ++i)
        EXPECT_GE(at[i], std::chrono::milliseconds(25) * static_cast<int>(i + 1)) << "run " << i;
    EXPECT_EQ(task.runs(), runs);
}

TEST_F(SceneHelpersTest, CallbackGoesOnWhileTheTimeScaleIsZero) {
    // Game time stands still from here on, so a wait measured in it would never end.
    engine::Time::timeScale(0);
    engine::CancellationTokenSource source;
    int runs = 0;
    KE::Callback(source, 0.02f, [&] { ++runs; });
    const double gameTime = engine::Time::time();
    EXPECT_TRUE(FramesUntil(world, [&] { return runs >= 3; }));
    // The exact match proves that the three runs came without any game time passing.
    EXPECT_EQ(engine::Time::time(), gameTime);
    source.Cancel();
}

TEST_F(SceneHelpersTest, CallbackStopsOnceTheSourceIsCancelled) {
    engine::CancellationTokenSource source;
    int runs = 0;
    KE::CallbackTask task = KE::Callback(source, 0.02f, [&] { ++runs; });
    ASSERT_TRUE(FramesUntil(world, [&] { return runs >= 2; }));
    EXPECT_EQ(task.status(), KE::CallbackStatus::Running);

    source.Cancel();
    const int seen = runs;
    // 100 ms is five times the interval, long enough for a loop that was still alive to show
    // itself.
    FramesFor(world, std::chrono::milliseconds(100));
    EXPECT_EQ(runs, seen);
    // The cancel came between two runs, while the task was waiting, and that ends it as Canceled;
    // a cancel from inside a run ends it differently, as the next test shows.
    EXPECT_EQ(task.status(), KE::CallbackStatus::Canceled);
}

TEST_F(SceneHelpersTest, CallbackCancelledFromItsOwnRunCompletesAfterThatRun) {
    engine::CancellationTokenSource source;
    int runs = 0;
    KE::CallbackTask task = KE::Callback(source, 0.02f, [&] {
        // The cancel happens inside a run, so no wait is there to be interrupted: the run
        // finishes, the loop sees the cancelled source and ends normally, hence RanToCompletion.
        if (++runs == 2) source.Cancel();
    });
    ASSERT_TRUE(FramesUntil(world, [&] { return task.IsCompleted(); }));
    FramesFor(world, std::chrono::milliseconds(60));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(task.status(), KE::CallbackStatus::RanToCompletion);
}

TEST_F(SceneHelpersTest, CallbackOnACancelledSourceNeverRuns) {
    engine::CancellationTokenSource source;
    source.Cancel();
    int runs = 0;
    KE::CallbackTask task = KE::Callback(source, 0.02f, [&] { ++runs; });
    // The task is already finished when Callback returns, with no frame run, and it counts as
    // completed rather than cancelled because no wait was broken off.
    EXPECT_EQ(task.status(), KE::CallbackStatus::RanToCompletion);
    FramesFor(world, std::chrono::milliseconds(60));
    EXPECT_EQ(runs, 0);
}

TEST_F(SceneHelpersTest, CallbackThatThrowsEndsTheLoopWithItsError) {
    engine::CancellationTokenSource source;
    int runs = 0;
    KE::CallbackTask task = KE::Callback(source, 0.02f, [&] {
        if (++runs == 2) throw std::runtime_error("boom");
    });
    // The error must not escape from the frame that runs the callback; it is kept in the task,
    // where the checks below fetch it.
    ASSERT_TRUE(FramesUntil(world, [&] { return task.IsCompleted(); }));
    FramesFor(world, std::chrono::milliseconds(60));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(task.status(), KE::CallbackStatus::Faulted);
    ASSERT_TRUE(task.exception());
    EXPECT_THROW(std::rethrow_exception(task.exception()), std::runtime_error);
    // Cancelling after the fault is allowed and finds no loop left to stop.
    source.Cancel();
}

TEST_F(SceneHelpersTest, CallbackUnderAMillisecondRunsOnceAFrameInsteadOfSpinning) {
    engine::CancellationTokenSource source;
    int runs = 0;
    // 0.4 ms is less than one whole millisecond, so a wait cut down to whole milliseconds would be
    // no wait at all.
    KE::Callback(source, 0.0004f, [&] { ++runs; });
    for (int frame = 1; frame <= 5; ++frame) {
        // Give the timer thread time to hand the run over before the frame asks for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        world.Frame(kFrame);
        // The bound is on the total: after three frames there may be at most three runs, however
        // many intervals have passed in the meantime.
        EXPECT_LE(runs, frame);
    }
    // Without this the loop above would also pass if the callback never ran.
    EXPECT_GE(runs, 1);
    source.Cancel();
}

TEST_F(SceneHelpersTest, CallbackWhosePendingRunIsThrownAwayReportsIt) {
    engine::CancellationTokenSource source;
    int runs = 0;
    KE::CallbackTask task = KE::Callback(source, 0.001f, [&] { ++runs; });
    // Long enough for the timer to hand the run to the main thread, which never takes it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // No frame has run, so the handed-over run is still queued and is discarded here. The task has
    // to learn of that, or it would stay Running with nothing left to finish it.
    engine::MainThreadDispatcher::Clear();
    EXPECT_EQ(task.status(), KE::CallbackStatus::Dropped);
    EXPECT_EQ(runs, 0);
    source.Cancel();
}

}  // namespace
}  // namespace Korvel
