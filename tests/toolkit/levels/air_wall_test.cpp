// The fence of air walls round a level's floor: which walls, where and how large for a
// scaled floor, solid in the physics world from the floor's height up, axis-aligned under a
// rotated floor, a navigation obstacle per wall of a level only; and the floor material
// handed to the "Floor" pieces of a level.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "engine/nav/nav_bake.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics.h"
#include "engine/runtime/engine.h"
#include "engine/scene/asset.h"
#include "engine/scene/world.h"
#include "level_fixture.h"
#include "toolkit/levels/air_wall_nav_obstacle.h"
#include "toolkit/levels/auto_air_wall_create.h"
#include "toolkit/levels/floor_material.h"
#include "toolkit/levels/level_types.h"
#include "toolkit/levels/puzzle_level.h"

namespace Korvel::levels_test {
namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;

constexpr float kEps = 1e-4f;

void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kEps) << what;
    EXPECT_NEAR(actual.y, expected.y, kEps) << what;
    EXPECT_NEAR(actual.z, expected.z, kEps) << what;
}

std::vector<GameObject*> Walls(const GameObject& owner) {
    std::vector<GameObject*> walls;
    // Direct children are looked at, in child order, so the result follows the order in which the
    // walls were built. The tests index it on that basis: with all sides on, 0 is front, 1 back, 2
    // left and 3 right.
    const Transform& t = owner.transform();
    for (int i = 0; i < t.childCount(); ++i)
        if (t.GetChild(i).name() == "AirWall") walls.push_back(&t.GetChild(i).gameObject());
    return walls;
}

// Checks one wall against its expected placement: an axis-aligned, unit-scale child of
// `owner` whose solid box runs from `base` up to `base` + size.y.
void ExpectWall(const GameObject& wall, const GameObject& owner, const Vector3& base,
                const Vector3& size, const std::string& what) {
    EXPECT_EQ(wall.name(), "AirWall") << what;
    EXPECT_EQ(wall.transform().parent(), &owner.transform()) << what;
    ExpectNear(wall.transform().position(), base, what + " position");
    const engine::Quaternion r = wall.transform().rotation();
    // A quaternion and its negative are the same rotation, so no rotation means w is 1 or -1,
    // hence the absolute value.
    EXPECT_NEAR(std::abs(r.w), 1.0f, kEps) << what << ": rotated";
    // This is the scale in the world, so under a scaled owner the wall's local scale has to cancel
    // the owner's.
    ExpectNear(wall.transform().lossyScale(), Vector3(1), what + " scale");
    const auto* box = wall.GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr) << what;
    EXPECT_FALSE(box->isTrigger()) << what;
    ExpectNear(box->size(), size, what + " size");
    // The object stands at the foot of the wall and its box is raised by half the height: a wall 1
    // high has its centre at 0.5 and so fills 0 to 1 above the base.
    ExpectNear(box->center(), Vector3(0, size.y / 2, 0), what + " centre");
}

enum class Fence { Level, Floor };

struct WallCase {
    const char* name;
    Fence on;
    bool top, left, right, bottom, sameEdge;
    std::vector<const char*> sides;  // expected, in build order
    // Walls are 1 thick, so over a floor 10 wide this is 10 + 2 = 12 when the front and back walls
    // cover the corners, and 10 when `sameEdge` stops them at the floor's edge.
    float frontWidth;                // of the front and back walls
    friend void PrintTo(const WallCase& c, std::ostream* os) { *os << c.name; }
};

// A floor at the origin with scale (10, 1, 20), walls 1 high.
const WallCase kWalls[] = {
    {"level, all sides",
     Fence::Level,
     true,
     true,
     true,
     true,
     false,
     {"front", "back", "left", "right"},
     12},
    {"level ignores sameEdge",
     Fence::Level,
     true,
     true,
     true,
     true,
     true,
     {"front", "back", "left", "right"},
     12},
    {"floor, all sides",
     Fence::Floor,
     true,
     true,
     true,
     true,
     false,
     {"front", "back", "left", "right"},
     12},
    {"floor, sameEdge leaves the corners open",
     Fence::Floor,
     true,
     true,
     true,
     true,
     true,
     {"front", "back", "left", "right"},
     10},
    {"only left", Fence::Level, false, true, false, false, false, {"left"}, 12},
    {"only left, floor", Fence::Floor, false, true, false, false, true, {"left"}, 10},
    {"front and back", Fence::Floor, true, false, false, true, true, {"front", "back"}, 10},
    {"right and bottom", Fence::Level, false, false, true, true, true, {"back", "right"}, 12},
    {"no sides", Fence::Level, false, false, false, false, false, {}, 12},
};

Vector3 SideCentre(const std::string& side) {
    // Half the floor plus half a wall: 20 / 2 + 0.5 = 10.5 along z, and 10 / 2 + 0.5 = 5.5 along x
    // for the side walls. A name that is none of the first three counts as the right side.
    if (side == "front") return {0, 0, 10.5f};
    if (side == "back") return {0, 0, -10.5f};
    if (side == "left") return {-5.5f, 0, 0};
    return {5.5f, 0, 0};
}

class AirWalls : public LevelTest {
  protected:
    // A level root holding a floor (created first, as a level template would be built) and
    // a PuzzleLevel whose fence `fence` authors.
    PuzzleLevel& MakeLevel(const AutoAirWall& fence, const Vector3& floorAt = {0, 0, 0},
                           const Vector3& floorScale = {10, 1, 20}, float floorYaw = 0) {
        GameObject& root = World().CreateObject("Level");
        GameObject& floor = World().CreateObject("Floor", &root.transform());
        floor.transform().position(floorAt);
        floor.transform().localScale(floorScale);
        floor.transform().eulerAngles({0, floorYaw, 0});
        // Attached without its hooks, the level can be given its floor and fence first. The
        // creation hooks build the walls, so running them before the fields are set would build
        // from the defaults, which have the fence off.
        auto& level = static_cast<PuzzleLevel&>(
            World().AttachWithoutHooks(root, std::make_unique<PuzzleLevel>()));
        level.floor = &floor.transform();
        level.autoAirWall = fence;
        World().RunCreationHooks(level);
        return level;
    }

    AutoAirWallCreate& MakeFloor(const AutoAirWall& fence, const Vector3& at = {0, 0, 0},
                                 const Vector3& scale = {10, 1, 20}, float yaw = 0) {
        GameObject& floor = World().CreateObject("Floor");
        floor.transform().position(at);
        floor.transform().localScale(scale);
        floor.transform().eulerAngles({0, yaw, 0});
        // The same order as for a level: attach, set the fence, then run the hooks. Here the
        // component sits on the floor itself, so the walls become children of a scaled and perhaps
        // rotated object.
        auto& create = static_cast<AutoAirWallCreate&>(
            World().AttachWithoutHooks(floor, std::make_unique<AutoAirWallCreate>()));
        create.autoAirWall = fence;
        World().RunCreationHooks(create);
        return create;
    }

    static AutoAirWall On() {
        AutoAirWall fence;
        fence.enabled = true;
        return fence;
    }
};

class WallTable : public AirWalls, public ::testing::WithParamInterface<WallCase> {};

TEST_P(WallTable, BuildsTheFlaggedWallsJustOutsideTheFloor) {
    const WallCase& c = GetParam();
    AutoAirWall fence = On();
    fence.top = c.top;
    fence.left = c.left;
    fence.right = c.right;
    fence.bottom = c.bottom;
    fence.sameEdge = c.sameEdge;
    GameObject& owner =
        c.on == Fence::Level ? MakeLevel(fence).gameObject() : MakeFloor(fence).gameObject();

    const std::vector<GameObject*> walls = Walls(owner);
    // An assertion, since the loop indexes `sides` by wall. The count also shows that a side whose
    // flag is off was not built.
    ASSERT_EQ(walls.size(), c.sides.size());
    for (size_t i = 0; i < walls.size(); ++i) {
        const std::string side = c.sides[i];
        // Front and back walls run along x and take the width of the case. The side walls run
        // along z and keep the floor's length of 20 whatever `sameEdge` says, so the corners are
        // closed by the front and back walls alone.
        const bool across = side == "front" || side == "back";
        const Vector3 size = across ? Vector3(c.frontWidth, 1, 1) : Vector3(1, 1, 20);
        ExpectWall(*walls[i], owner, SideCentre(side), size, side);
        // Only a level's walls keep the steered guys away.
        EXPECT_EQ(walls[i]->GetComponent<AirWallNavObstacle>() != nullptr, c.on == Fence::Level)
            << side;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WallTable, ::testing::ValuesIn(kWalls),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST_F(AirWalls, TheFenceIsOffByDefault) {
    const AutoAirWall fence;
    EXPECT_FALSE(fence.enabled);
    EXPECT_EQ(fence.airWallHeight, 1);
    EXPECT_FALSE(fence.sameEdge);
    EXPECT_TRUE(fence.top && fence.left && fence.right && fence.bottom);
    EXPECT_TRUE(Walls(MakeLevel(fence).gameObject()).empty());
    EXPECT_TRUE(Walls(MakeFloor(fence).gameObject()).empty());
}

TEST_F(AirWalls, AnOffsetFloorUnderAScaledParentIsFencedByItsOwnScaleOnly) {
    AutoAirWall fence = On();
    fence.airWallHeight = 2.5f;
    GameObject& map = World().CreateObject("Map");
    // In the world the floor measures 8 by 12 under this parent, but the fence goes by its local 4
    // by 6. The front wall is then 4 + 2 = 6 wide at z = -4 + 3 + 0.5 = -0.5, and the left one
    // stands at x = 3 - 2 - 0.5 = 0.5.
    map.transform().localScale({2, 2, 2});
    GameObject& floor = World().CreateObject("Floor", &map.transform());
    floor.transform().position({3, 2, -4});
    floor.transform().localScale({4, 1, 6});
    auto& level =
        static_cast<PuzzleLevel&>(World().AttachWithoutHooks(map, std::make_unique<PuzzleLevel>()));
    level.floor = &floor.transform();
    level.autoAirWall = fence;
    World().RunCreationHooks(level);

    const auto walls = Walls(map);
    ASSERT_EQ(walls.size(), 4u);
    ExpectWall(*walls[0], map, {3, 2, -0.5f}, {6, 2.5f, 1}, "front");
    ExpectWall(*walls[1], map, {3, 2, -7.5f}, {6, 2.5f, 1}, "back");
    ExpectWall(*walls[2], map, {0.5f, 2, -4}, {1, 2.5f, 6}, "left");
    ExpectWall(*walls[3], map, {5.5f, 2, -4}, {1, 2.5f, 6}, "right");
}

TEST_F(AirWalls, ARotatedFloorGetsAxisAlignedWallsRoundItsUnrotatedExtent) {
    for (Fence on : {Fence::Level, Fence::Floor}) {
        // Each turn starts from an empty engine, so the level and walls of the turn before are
        // gone.
        engine::ResetEngine();
        GameObject& owner = on == Fence::Level
                                ? MakeLevel(On(), {1, 0, 2}, {4, 1, 8}, 30).gameObject()
                                : MakeFloor(On(), {1, 0, 2}, {4, 1, 8}, 30).gameObject();
        const auto walls = Walls(owner);
        ASSERT_EQ(walls.size(), 4u);
        // The 30 degrees of yaw leave no trace in these numbers: the front is at z = 2 + 4 + 0.5 =
        // 6.5, the back at 2 - 4.5 = -2.5, and the sides at x = 1 - 2.5 = -1.5 and 1 + 2.5 = 3.5.
        ExpectWall(*walls[0], owner, {1, 0, 6.5f}, {6, 1, 1}, "front");
        ExpectWall(*walls[1], owner, {1, 0, -2.5f}, {6, 1, 1}, "back");
        ExpectWall(*walls[2], owner, {-1.5f, 0, 2}, {1, 1, 8}, "left");
        ExpectWall(*walls[3], owner, {3.5f, 0, 2}, {1, 1, 8}, "right");
    }
}

TEST_F(AirWalls, AMirroredFloorIsFencedLikeAnUnmirroredOne) {
    GameObject& owner = MakeFloor(On(), {0, 0, 0}, {-10, 1, -20}).gameObject();
    const auto walls = Walls(owner);
    ASSERT_EQ(walls.size(), 4u);
    // With the negative scales taken as they are, the sizes would turn negative and the front wall
    // would land behind the floor. The expected values are those of a floor scaled (10, 1, 20).
    ExpectWall(*walls[0], owner, {0, 0, 10.5f}, {12, 1, 1}, "front");
    ExpectWall(*walls[2], owner, {-5.5f, 0, 0}, {1, 1, 20}, "left");
}

TEST_F(AirWalls, TheWallsAreSolidFromTheFloorUpToTheirHeight) {
    PuzzleLevel& level = MakeLevel(On());
    // Hands the placement of the walls just built to the physics world before the rays are cast,
    // as no frame runs here to do it.
    engine::Physics::SyncTransforms();
    engine::RaycastHit hit;
    // From the middle of the floor towards the front edge, inside the wall's height...
    ASSERT_TRUE(engine::Physics::Raycast({0, 0.5f, 0}, {0, 0, 1}, hit, 100));
    EXPECT_NEAR(hit.point().z, 10, kEps) << "the wall's inner face is the floor's edge";
    EXPECT_EQ(&hit.collider()->gameObject(), Walls(level.gameObject())[0]);
    // ...but neither over it nor under the floor's height.
    EXPECT_FALSE(engine::Physics::Raycast({0, 1.5f, 0}, {0, 0, 1}, 100));
    // The wall's box fills heights 0 to 1, so rays at 1.5 and -0.5 pass over and under it, while
    // the one at 0.5 hit.
    EXPECT_FALSE(engine::Physics::Raycast({0, -0.5f, 0}, {0, 0, 1}, 100));
}

TEST_F(AirWalls, TheWiderFrontWallClosesTheCornerAndSameEdgeLeavesItOpen) {
    // Along the middle of the right wall, from inside it: a ray starting inside a collider
    // does not hit it, so only a front wall reaching over the side wall stops it.
    const Vector3 from{5.5f, 0.5f, 0};
    AutoAirWall fence = On();
    MakeFloor(fence);
    engine::Physics::SyncTransforms();
    engine::RaycastHit hit;
    // The front wall is 12 wide and reaches x = 6, so it stands across the ray at 5.5. With
    // `sameEdge` it is 10 wide, ends at x = 5, and the same ray goes past it.
    ASSERT_TRUE(engine::Physics::Raycast(from, {0, 0, 1}, hit, 100));
    EXPECT_NEAR(hit.point().z, 10, kEps);

    engine::ResetEngine();
    fence.sameEdge = true;
    MakeFloor(fence);
    engine::Physics::SyncTransforms();
    EXPECT_FALSE(engine::Physics::Raycast(from, {0, 0, 1}, 100)) << "the corner is open";
}

TEST_F(AirWalls, ALevelWallsObstacleIsTheWallsBox) {
    PuzzleLevel& level = MakeLevel(On());
    const auto walls = Walls(level.gameObject());
    const auto* obstacle = walls[0]->GetComponent<AirWallNavObstacle>();
    ASSERT_NE(obstacle, nullptr);
    ExpectNear(obstacle->size, {12, 1, 1}, "size");
    ExpectNear(obstacle->center, {0, 0.5f, 0}, "centre");

    engine::NavBakeInput input;
    obstacle->AddTo(input);
    // A closed box has six faces of two triangles each.
    ASSERT_EQ(input.triangleCount(), 12);
    Vector3 lo(1e9f), hi(-1e9f);
    const auto& v = input.vertices();
    // The vertices are one flat run of x, y, z, hence the step of three. The two corners start far
    // beyond the opposite extremes, so the first vertex replaces both.
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        lo = glm::min(lo, Vector3(v[i], v[i + 1], v[i + 2]));
        hi = glm::max(hi, Vector3(v[i], v[i + 1], v[i + 2]));
    }
    // The corners are in world space: the wall stands at (0, 0, 10.5) and is 12 by 1 by 1, which
    // gives x from -6 to 6, y from 0 to 1 and z from 10 to 11.
    ExpectNear(lo, {-6, 0, 10}, "low corner");
    ExpectNear(hi, {6, 1, 11}, "high corner");
    for (uint8_t surface : input.surfaces()) EXPECT_EQ(surface, 0) << "an obstacle";
}

TEST_F(AirWalls, CreateWallPlacesOneWallWhereItIsAsked) {
    PuzzleLevel& level = MakeLevel(AutoAirWall{});
    // Moving the level shows that the place asked for is a world position: the wall must stand at
    // x = 1, not 101. The fence is off, so no other walls are involved.
    level.transform().position({100, 0, 0});
    GameObject& wall = level.CreateWall({1, 2, 3}, {4, 5, 6});
    ExpectWall(wall, level.gameObject(), {1, 2, 3}, {4, 5, 6}, "wall");
}

TEST_F(AirWalls, TheWallsGoWithTheLevel) {
    PuzzleLevel& level = MakeLevel(On());
    // A Ref can still be asked whether its object is alive after the object has been destroyed,
    // which a plain pointer cannot.
    std::vector<engine::Ref<GameObject>> walls;
    for (GameObject* w : Walls(level.gameObject())) walls.emplace_back(w);
    World().Destroy(level.gameObject());
    // One frame runs before the check, so a destruction carried out during the frame counts as
    // well.
    World().Frame(kFrame);
    for (const auto& w : walls) EXPECT_FALSE(w.Alive());
}

TEST_F(AirWalls, AnEnabledFenceWithoutAFloorIsReportedByLevel) {
    GameObject& root = World().CreateObject("Arena");
    auto& level = static_cast<PuzzleLevel&>(
        World().AttachWithoutHooks(root, std::make_unique<PuzzleLevel>()));
    level.autoAirWall = On();
    World().RunCreationHooks(level);
    EXPECT_TRUE(log.Contains(
        "Level \"Arena\": the air walls are enabled but no floor is set; no walls built"));
    EXPECT_TRUE(Walls(root).empty());
}

TEST_F(AirWalls, ALevelTemplateBuildsItsFenceWhereItIsPlaced) {
    // The template names its component by type, so the type has to be registered before the
    // template is built from JSON.
    RegisterLevelTypes();
    auto arena = engine::Template::FromJson(nlohmann::json::parse(R"({ "template": {
        "name": "Arena",
        "components": [ { "type": "PuzzleLevel", "bornPlace": "BornPlace", "floor": "Ground",
                          "autoAirWall": { "enabled": true, "airWallHeight": 2, "left": false } } ],
        "children": [ { "name": "Ground", "position": [0, 0, 1], "scale": [6, 1, 4] },
                      { "name": "BornPlace", "position": [1, 0, 1] } ] } })"));
    GameObject& map = World().CreateObject("Map");
    map.transform().position({10, 0, 0});
    GameObject& instance = engine::Instantiate(*arena, &map.transform());

    const PuzzleLevel& level = *instance.GetComponent<PuzzleLevel>();
    // The birth place is read in the world: 1 in the template plus the map's 10 gives x = 11.
    ExpectNear(level.BornPosition(), {11, 0, 1}, "birth place");
    const auto walls = Walls(instance);
    ASSERT_EQ(walls.size(), 3u);
    // The ground lies at (10, 0, 1) in the world and is 6 by 4, so the front wall is 6 + 2 = 8
    // wide at z = 1 + 2 + 0.5 = 3.5. With the left side off, the right wall moves up to index 2,
    // at x = 10 + 3 + 0.5 = 13.5.
    ExpectWall(*walls[0], instance, {10, 0, 3.5f}, {8, 2, 1}, "front");
    ExpectWall(*walls[1], instance, {10, 0, -1.5f}, {8, 2, 1}, "back");
    ExpectWall(*walls[2], instance, {13.5f, 0, 1}, {1, 2, 4}, "right");
}

TEST_F(AirWalls, BornPositionWithoutABirthPlaceNamesTheLevel) {
    PuzzleLevel& level = MakeLevel(AutoAirWall{});
    try {
        level.BornPosition();
        // Reached when the call returns instead of throwing, so a missing refusal fails the test.
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Level \"Level\" has no bornPlace");
    }
}

// -------------------------------------------------------------------- floor material

TEST_F(AirWalls, CheckChildGivesTheMaterialToTheOutermostFloorPiecesOnly) {
    auto material = std::make_unique<FloorMaterial>();
    FloorMaterial* old = new FloorMaterial();
    // Owns the old material to the end of the test; the renderers and the lambda below use the
    // plain pointer.
    std::unique_ptr<FloorMaterial> keepOld(old);
    auto make = [&](const char* name, Transform* parent, bool renderer = true) -> GameObject& {
        GameObject& o = World().CreateObject(name, parent);
        if (renderer) o.AddComponent<FloorRenderer>().material = old;
        return o;
    };
    GameObject& root = World().CreateObject("Level");
    GameObject& a = make("A", &root.transform());
    GameObject& outer = make("Floor", &a.transform());
    GameObject& inner = make("Floor", &outer.transform());
    GameObject& top = make("Floor", &root.transform());
    GameObject& bare = make("Floor", &make("B", &root.transform()).transform(), false);
    // The innermost call runs first, so the chain is D, then C, then the floor piece, under the
    // root. It comes after B, whose piece has no renderer, and so shows that the walk goes on past
    // a piece it cannot serve.
    GameObject& deep =
        make("Floor", &make("C", &make("D", &root.transform()).transform()).transform());

    PuzzleLevel::CheckChild(root.transform(), material.get());

    EXPECT_EQ(outer.GetComponent<FloorRenderer>()->material, material.get());
    // The walk does not go below a piece named "Floor", so a piece nested in another keeps its old
    // material. "A" has a renderer too, but its name is not "Floor", so it is searched and left as
    // it was.
    EXPECT_EQ(inner.GetComponent<FloorRenderer>()->material, old) << "inside a floor piece";
    EXPECT_EQ(top.GetComponent<FloorRenderer>()->material, material.get());
    EXPECT_EQ(deep.GetComponent<FloorRenderer>()->material, material.get()) << "after the bare one";
    EXPECT_EQ(a.GetComponent<FloorRenderer>()->material, old) << "not a floor piece";
    EXPECT_TRUE(
        log.Contains("Floor \"" + bare.Path() + "\" has no renderer to take the floor material"));
}

}  // namespace
}  // namespace Korvel::levels_test
