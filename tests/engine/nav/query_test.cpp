// Queries on the mesh: the nearest walkable point within a distance, and paths.

#include <gtest/gtest.h>

#include "nav_fixture.h"

namespace engine::nav_test {
namespace {

// Checks point sampling and path finding against a mesh that is baked afresh for each test from a
// floor with a block in its middle. The mesh sits in the global Navigation state, so a test that
// needs another situation clears it or bakes over it before asking. Area masks are bit sets, one
// bit per area, so the value 1 selects area 0 alone.
constexpr int32_t kWalkable = 1;  // area 0

class QueryTest : public NavTest {
  protected:
    void SetUp() override {
        // The base reset has to come first: it leaves no mesh behind, so a floor baked before it
        // would be lost.
        NavTest::SetUp();
        BakeFloor();
    }
};

TEST_F(QueryTest, NearestPointInReachIsOnTheMesh) {
    const auto hit = Navigation::SamplePosition(Vector3(3, 1.5f, -4), 5, kWalkable);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->position.x, 3, 0.01f);
    EXPECT_NEAR(hit->position.z, -4, 0.01f);
    EXPECT_NEAR(hit->position.y, 0, 0.15f);
    EXPECT_NEAR(hit->distance, glm::length(hit->position - Vector3(3, 1.5f, -4)), 1e-4f);
}

TEST_F(QueryTest, APointOnTheBlockGivesTheGroundBesideIt) {
    const auto hit = Navigation::SamplePosition(Vector3(0.5f, 1, 0), 5, kWalkable);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->position.y, 0, 0.15f);
    // The nearest ground is not at the block's side, x = 2, because the mesh keeps clear of
    // obstacles: the point found must lie at least 0.3 m further out.
    EXPECT_GE(DistanceFromBlock(hit->position), 0.3f);
    EXPECT_LE(hit->distance, 5);
}

TEST_F(QueryTest, NothingWithinTheDistanceIsNotFound) {
    // 10 m above the floor, or beside it: the caller then uses the zero vector.
    EXPECT_FALSE(Navigation::SamplePosition(Vector3(3, 10, 3), 5, kWalkable));
    // The floor ends at x = 10, so this point is 30 m past its edge.
    EXPECT_FALSE(Navigation::SamplePosition(Vector3(40, 0, 0), 5, kWalkable));
    // The box around the sphere reaches the floor here, the sphere does not.
    EXPECT_FALSE(Navigation::SamplePosition(Vector3(3, 4.5f, 3), 4.3f, kWalkable));
    // The floor lies 4.5 m straight below; the 0.2 m either side leaves room for the mesh's error
    // in height.
    EXPECT_TRUE(Navigation::SamplePosition(Vector3(3, 4.5f, 3), 4.7f, kWalkable));
}

TEST_F(QueryTest, AnAreaMaskWithoutTheWalkableAreaFindsNothing) {
    EXPECT_FALSE(Navigation::SamplePosition(Vector3(3, 0, 3), 5, 0));
    // 2 is the bit of area 1, which no part of this floor has.
    EXPECT_FALSE(Navigation::SamplePosition(Vector3(3, 0, 3), 5, 2));
    EXPECT_TRUE(Navigation::SamplePosition(Vector3(3, 0, 3), 5, kNavAllAreas));
}

TEST_F(QueryTest, WithoutAMeshNothingIsFound) {
    Navigation::Clear();
    EXPECT_FALSE(Navigation::SamplePosition(Vector3(0, 0, 0), 100, kWalkable));
    NavMeshPath path;
    EXPECT_FALSE(Navigation::CalculatePath(Vector3(-6, 0, 0), Vector3(6, 0, 0), kWalkable, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Invalid);
}

TEST_F(QueryTest, APathGoesAroundTheBlock) {
    NavMeshPath path;
    ASSERT_TRUE(Navigation::CalculatePath(Vector3(-6, 0, 0), Vector3(6, 0, 0), kWalkable, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
    ASSERT_GE(path.corners.size(), 3u);  // at least one corner beside the block
    EXPECT_NEAR(path.corners.front().x, -6, 0.01f);
    EXPECT_NEAR(path.corners.back().x, 6, 0.01f);
    // Walks along each leg in steps of a twentieth, since two corners clear of the block could
    // still be joined by a line through it.
    for (size_t i = 0; i + 1 < path.corners.size(); ++i)
        for (float s = 0; s <= 1; s += 0.05f)
            EXPECT_GT(DistanceFromBlock(glm::mix(path.corners[i], path.corners[i + 1], s)), 0.3f);
}

TEST_F(QueryTest, APathToAnUnreachablePlaceIsPartial) {
    NavBakeInput two;
    two.AddBox(Vector3(-5, -0.25f, 0), Vector3(6, 0.5f, 6), NavSurface::Walkable);
    two.AddBox(Vector3(5, -0.25f, 0), Vector3(6, 0.5f, 6), NavSurface::Walkable);
    NavBakeSettings keepBoth;
    // The islands span x = -8 to -2 and 2 to 8; keeping only the largest area would drop one of
    // them.
    keepBoth.largestAreaOnly = false;
    Navigation::Bake(two, "two islands", keepBoth);
    NavMeshPath path;
    ASSERT_TRUE(Navigation::CalculatePath(Vector3(-5, 0, 0), Vector3(5, 0, 0), kWalkable, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Partial);
    // The path ends on the island it started from, whose edge is at x = -2.
    EXPECT_LT(path.corners.back().x, -1.5f);
}

}  // namespace
}  // namespace engine::nav_test
