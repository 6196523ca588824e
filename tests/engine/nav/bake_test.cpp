// Baking: the mesh covers the floor and leaves out the block, its triangulation is
// consistent and served as the NavMesh backend, and a bake with nothing to walk on is
// refused with a message naming what was baked.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "nav_fixture.h"

namespace engine::nav_test {
namespace {

using ::testing::HasSubstr;

class BakeTest : public NavTest {};

TEST_F(BakeTest, TriangulationIsConsistentAndServedAsTheBackend) {
    BakeFloor();
    ASSERT_TRUE(Navigation::HasMesh());
    EXPECT_EQ(NavMesh::backend(), Navigation::current());

    const NavMeshTriangulation tri = NavMesh::CalculateTriangulation();
    ASSERT_FALSE(tri.vertices.empty());
    ASSERT_GE(tri.indices.size(), 3u);
    EXPECT_EQ(tri.indices.size() % 3, 0u);
    for (int32_t i : tri.indices) {
        ASSERT_GE(i, 0);
        ASSERT_LT(i, static_cast<int32_t>(tri.vertices.size()));
    }
    float area = 0;
    for (size_t t = 0; t < tri.indices.size(); t += 3) {
        const Vector3 a = tri.vertices[tri.indices[t]], b = tri.vertices[tri.indices[t + 1]],
                      c = tri.vertices[tri.indices[t + 2]];
        // On the floor's top, and never on or in the block.
        for (const Vector3& v : {a, b, c}) {
            EXPECT_NEAR(v.y, 0, 0.15f);
            EXPECT_GE(DistanceFromBlock(v), 0.2f);
        }
        area += 0.5f * glm::length(glm::cross(b - a, c - a));
    }
    // 400 m² of floor, less the block with its margin and the 0.4 m margin along the edges.
    EXPECT_GT(area, 300);
    EXPECT_LT(area, 400 - 16);
}

TEST_F(BakeTest, ClearingTakesTheBackendAway) {
    BakeFloor();
    Navigation::Clear();
    EXPECT_FALSE(Navigation::HasMesh());
    EXPECT_EQ(NavMesh::backend(), nullptr);
    EXPECT_TRUE(NavMesh::CalculateTriangulation().indices.empty());
}

TEST_F(BakeTest, ARebakeReplacesTheMesh) {
    BakeFloor();
    const uint64_t first = Navigation::generation();
    NavBakeInput small;
    small.AddBox(Vector3(50, -0.25f, 0), Vector3(4, 0.5f, 4), NavSurface::Walkable);
    Navigation::Bake(small, "second level");
    EXPECT_NE(Navigation::generation(), first);
    EXPECT_EQ(NavMesh::backend(), Navigation::current());
    for (const Vector3& v : NavMesh::CalculateTriangulation().vertices) EXPECT_GT(v.x, 47);
}

TEST_F(BakeTest, AnOrientedBoxBakesWhereItStands) {
    NavBakeInput input;
    const glm::mat4 turned = glm::translate(glm::mat4(1), Vector3(10, 0, 10)) *
                             glm::mat4_cast(AngleAxis(45, kUp)) *
                             glm::scale(glm::mat4(1), Vector3(2, 1, -2));
    input.AddBox(turned, Vector3(0, -0.25f, 0), Vector3(4, 0.5f, 4), NavSurface::Walkable);
    Navigation::Bake(input, "turned slab");
    const auto hit = Navigation::SamplePosition(Vector3(10, 1, 10), 2, 1);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->position.y, 0, 0.15f);
}

// A block baked as ground, as one gathered from colliders is: its top is walkable to
// Recast, and cut off from the floor.
NavBakeInput FloorWithWalkableBlock() {
    NavBakeInput in;
    in.AddBox(Vector3(0, -0.25f, 0), Vector3(20, 0.5f, 20), NavSurface::Walkable);
    in.AddBox(Vector3(0, 0.75f, 0), Vector3(6, 1.5f, 6), NavSurface::Walkable);
    return in;
}

TEST_F(BakeTest, TheTopOfABlockIsLeftOutAsOutOfReach) {
    Navigation::Bake(FloorWithWalkableBlock(), "test floor");
    const NavMeshTriangulation tri = NavMesh::CalculateTriangulation();
    for (int32_t i : tri.indices) EXPECT_LT(tri.vertices[i].y, 0.5f);
    const auto hit = Navigation::SamplePosition(Vector3(0, 2, 0), 5, 1);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->position.y, 0, 0.05f);
}

TEST_F(BakeTest, EveryIslandIsKeptWhenAskedTo) {
    NavBakeSettings s;
    s.largestAreaOnly = false;
    Navigation::Bake(FloorWithWalkableBlock(), "test floor", s);
    const auto hit = Navigation::SamplePosition(Vector3(0, 2, 0), 5, 1);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->position.y, 1.5f, 0.05f);
}

struct Refused {
    const char* name;
    std::function<NavBakeInput()> input;
    const char* why;  // a part of the message
    friend void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }
};

class RefusedBakeTest : public NavTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedBakeTest, IsRefusedNamingTheLevelAndKeepsTheOldMesh) {
    BakeFloor();
    const NavMeshBackend* before = NavMesh::backend();
    try {
        Navigation::Bake(GetParam().input(), "level 'Pit'");
        FAIL() << "the bake was accepted";
    } catch (const NavBakeError& e) {
        EXPECT_THAT(e.what(), HasSubstr("level 'Pit'"));
        EXPECT_THAT(e.what(), HasSubstr(GetParam().why));
    }
    EXPECT_EQ(NavMesh::backend(), before);
}

NavBakeInput OnlyWalls() {
    NavBakeInput in;
    in.AddBox(Vector3(0, 1, 5), Vector3(10, 2, 0.5f), NavSurface::Obstacle);
    in.AddBox(Vector3(0, 1, -5), Vector3(10, 2, 0.5f), NavSurface::Obstacle);
    return in;
}

NavBakeInput FloorFacingDown() {
    NavBakeInput in;
    const std::vector<Vector3> v = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    const std::vector<int32_t> i = {0, 1, 2, 0, 2, 3};  // (v1 - v0) x (v2 - v0) points down
    in.AddTriangles(v, i, NavSurface::Walkable);
    return in;
}

NavBakeInput SteepRamp() {
    NavBakeInput in;
    const std::vector<Vector3> v = {{-5, 0, -5}, {-5, 0, 5}, {5, 10, 5}, {5, 10, -5}};
    in.AddTriangles(v, std::vector<int32_t>{0, 1, 2, 0, 2, 3}, NavSurface::Walkable);
    return in;
}

NavBakeInput NarrowPlank() {
    NavBakeInput in;
    in.AddBox(Vector3(0, -0.1f, 0), Vector3(0.5f, 0.2f, 10), NavSurface::Walkable);
    return in;
}

NavBakeInput CoveredFloor() {
    NavBakeInput in;
    in.AddBox(Vector3(0, -0.25f, 0), Vector3(10, 0.5f, 10), NavSurface::Walkable);
    in.AddBox(Vector3(0, 0.5f, 0), Vector3(12, 1, 12), NavSurface::Obstacle);
    return in;
}

// A box of a huge negative size is still a box, corner to corner: 1e30 m wide, a grid that
// int arithmetic would wrap to a negative width.
NavBakeInput RunawayFloor() {
    NavBakeInput in;
    in.AddBox(Vector3(0, 0, 0), Vector3(-1e30f, -1, -1), NavSurface::Walkable);
    return in;
}

NavBakeInput FloorOfAMillionCellsASide() {
    NavBakeInput in;
    in.AddBox(Vector3(0, -0.25f, 0), Vector3(2e5f, 0.5f, 2e5f), NavSurface::Walkable);
    return in;
}

INSTANTIATE_TEST_SUITE_P(
    Bake, RefusedBakeTest,
    ::testing::Values(Refused{"Empty", [] { return NavBakeInput{}; }, "no geometry"},
                      Refused{"OnlyWalls", OnlyWalls, "no walkable surface"},
                      Refused{"FloorFacingDown", FloorFacingDown, "no walkable surface"},
                      Refused{"SteeperThanTheSlopeLimit", SteepRamp, "no walkable surface"},
                      Refused{"NarrowerThanAnAgent", NarrowPlank, "no walkable surface"},
                      Refused{"FloorCoveredByABlock", CoveredFloor, "no walkable surface"},
                      Refused{"RunawayCollider", RunawayFloor, "too large for one tile"},
                      Refused{"FloorTooLargeForOneTile", FloorOfAMillionCellsASide,
                              "too large for one tile"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BakeTest, MalformedTrianglesAreRefusedBeforeAnythingIsAdded) {
    NavBakeInput in;
    const std::vector<Vector3> v = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    EXPECT_THROW(in.AddTriangles(v, std::vector<int32_t>{0, 1, 3}, NavSurface::Walkable),
                 std::invalid_argument);
    EXPECT_THROW(in.AddTriangles(v, std::vector<int32_t>{0, 1}, NavSurface::Walkable),
                 std::invalid_argument);
    EXPECT_TRUE(in.empty());
    EXPECT_TRUE(in.vertices().empty());
}

TEST_F(BakeTest, BadSettingsAreRefused) {
    NavBakeSettings s;
    s.cellSize = 0;
    EXPECT_THROW(Navigation::Bake(FloorWithBlock(), "x", s), NavBakeError);
    EXPECT_FALSE(Navigation::HasMesh());
}

// A level baked again in the same process (its content check, then each match on it) is
// served from the tiles kept in memory; only an input equal bit for bit, baked with the same
// settings, may be.
struct BakeOf {
    NavBakeInput input;
    NavBakeSettings settings;
};

// What a caller can see of a mesh: its triangulation, its walkable polygon count, and the
// polygon (by reference) and point found near a few places.
struct Seen {
    NavMeshTriangulation triangulation;
    int polygons = 0;
    std::vector<uint32_t> refs;
    std::vector<Vector3> points;
};

Seen Look(const BakedNavMesh& mesh) {
    Seen s{mesh.CalculateTriangulation(), mesh.polygonCount(), {}, {}};
    for (const Vector3 at : {Vector3(-8, 0, -8), Vector3(3, 0, 0.5f), Vector3(9, 0, 9)}) {
        Vector3 nearest;
        uint32_t ref = 0;
        EXPECT_TRUE(mesh.NearestPoint(at, Vector3(2), kNavAllAreas, nearest, &ref));
        s.refs.push_back(ref);
        s.points.push_back(nearest);
    }
    return s;
}

void ExpectSame(const Seen& a, const Seen& b) {
    EXPECT_EQ(a.triangulation.vertices, b.triangulation.vertices);
    EXPECT_EQ(a.triangulation.indices, b.triangulation.indices);
    EXPECT_EQ(a.polygons, b.polygons);
    EXPECT_EQ(a.refs, b.refs);
    EXPECT_EQ(a.points, b.points);
}

TEST_F(BakeTest, ABakeOfTheSameInputIsServedFromMemoryAndEqualsAFreshOne) {
    BakedNavMesh::ForgetBakes();
    const NavBakeSettings defaults;
    NavBakeInput moved;
    moved.AddBox(Vector3(0, -0.25f, 0), Vector3(20, 0.5f, 20), NavSurface::Walkable);
    moved.AddBox(kBlockCentre + Vector3(0.001f, 0, 0), kBlockSize, NavSurface::Obstacle);
    NavBakeSettings wider = defaults;
    wider.agentRadius = 0.5f;
    NavBakeSettings everyIsland = defaults;
    everyIsland.largestAreaOnly = false;
    const struct {
        const char* what;
        BakeOf second;
        bool reused;
    } cases[] = {
        {"the same input and settings", {FloorWithBlock(), defaults}, true},
        {"the block a millimetre aside", {moved, defaults}, false},
        {"a wider agent", {FloorWithBlock(), wider}, false},
        {"every island kept", {FloorWithBlock(), everyIsland}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BakedNavMesh::ForgetBakes();
        const std::unique_ptr<BakedNavMesh> first =
            BakedNavMesh::Bake(FloorWithBlock(), defaults, "first");
        const uint64_t before = BakedNavMesh::reusedBakes();
        const std::unique_ptr<BakedNavMesh> again =
            BakedNavMesh::Bake(c.second.input, c.second.settings, "again");
        EXPECT_EQ(BakedNavMesh::reusedBakes() - before, c.reused ? 1u : 0u);
        // Against a bake that ran Recast, with nothing kept.
        BakedNavMesh::ForgetBakes();
        const std::unique_ptr<BakedNavMesh> fresh =
            BakedNavMesh::Bake(c.second.input, c.second.settings, "fresh");
        ExpectSame(Look(*again), Look(*fresh));
    }
}

TEST_F(BakeTest, MemoryOfBakesKeepsTheMostRecentFew) {
    BakedNavMesh::ForgetBakes();
    const auto floorAt = [](int i) {
        NavBakeInput in;
        in.AddBox(Vector3(0, -0.25f, 0), Vector3(10.0f + i, 0.5f, 10), NavSurface::Walkable);
        return in;
    };
    for (int i = 0; i < 20; ++i) BakedNavMesh::Bake(floorAt(i), {}, "floor");
    const uint64_t before = BakedNavMesh::reusedBakes();
    BakedNavMesh::Bake(floorAt(19), {}, "the last floor");
    EXPECT_EQ(BakedNavMesh::reusedBakes() - before, 1u);
    BakedNavMesh::Bake(floorAt(0), {}, "the first floor, long forgotten");
    EXPECT_EQ(BakedNavMesh::reusedBakes() - before, 1u);
    // A refused bake leaves nothing behind to be served later.
    NavBakeInput steep;
    steep.AddBox(Vector3(0, -0.25f, 0), Vector3(0.2f, 0.5f, 0.2f), NavSurface::Walkable);
    EXPECT_THROW(BakedNavMesh::Bake(steep, {}, "a post"), NavBakeError);
    EXPECT_THROW(BakedNavMesh::Bake(steep, {}, "a post"), NavBakeError);
    EXPECT_EQ(BakedNavMesh::reusedBakes() - before, 1u);
}

}  // namespace
}  // namespace engine::nav_test
