// The mesh generators: closed shapes whose triangles all face outwards, of the size asked.

#include "engine/render/mesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

// Every triangle of a convex shape around the origin faces away from it, and its normals
// agree with its winding.
void ExpectFacingOut(const Mesh& m) {
    // The loop reads three indices at a time and looks up normals by position index, so these must
    // hold before it starts. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(m.indices.size() % 3, 0u);
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.uvs.size(), m.positions.size());
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const Vector3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                      c = m.positions[m.indices[t + 2]];
        // Twice the triangle's area in length, and pointing to the side its corners run
        // counter-clockwise on. Zero length means two corners coincide or all three lie on a line.
        const Vector3 cross = glm::cross(b - a, c - a);
        ASSERT_GT(glm::length(cross), 0) << "a degenerate triangle at " << t / 3;
        // The centroid stands in for the outward direction, which works only while the origin is
        // inside the shape.
        EXPECT_GT(glm::dot(cross, (a + b + c) / 3.0f), 0) << "triangle " << t / 3 << " faces in";
        const Vector3 n =
            m.normals[m.indices[t]] + m.normals[m.indices[t + 1]] + m.normals[m.indices[t + 2]];
        EXPECT_GT(glm::dot(cross, n), 0) << "triangle " << t / 3 << " against its normals";
    }
}

void ExpectBounds(const Mesh& m, const Vector3& min, const Vector3& max) {
    const Bounds b = m.bounds();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b.min[i], min[i], 1e-5f) << "min " << i;
        EXPECT_NEAR(b.max[i], max[i], 1e-5f) << "max " << i;
    }
}

TEST(Mesh, ABoxHasSixFacesOfTwoTrianglesFacingOut) {
    const Mesh m = Mesh::Box({2, 1, 4});
    // Four corners for each of the six faces: a corner shared between faces could hold only one
    // normal.
    EXPECT_EQ(m.vertexCount(), 24u);
    EXPECT_EQ(m.triangleCount(), 12u);
    ExpectFacingOut(m);
    ExpectBounds(m, {-1, -0.5f, -2}, {1, 0.5f, 2});
}

TEST(Mesh, APlaneFacesUp) {
    const Mesh m = Mesh::Plane({3, 5});
    EXPECT_EQ(m.triangleCount(), 2u);
    ExpectBounds(m, {-1.5f, 0, -2.5f}, {1.5f, 0, 2.5f});
    // ExpectFacingOut does not fit here: the plane passes through the origin, so its centroids
    // give no outward direction. The winding is checked against +Y instead.
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const Vector3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                      c = m.positions[m.indices[t + 2]];
        EXPECT_GT(glm::cross(b - a, c - a).y, 0);
    }
}

TEST(Mesh, ASphereIsRoundAndClosed) {
    // 16 segments and 10 rings make 16 * 8 * 2 = 256 triangles between the rings and 32 at the
    // poles, 288 in all.
    const Mesh m = Mesh::Sphere(0.5f, 16, 10);
    ExpectFacingOut(m);
    ExpectBounds(m, Vector3(-0.5f), Vector3(0.5f));
    for (const Vector3& p : m.positions) EXPECT_NEAR(glm::length(p), 0.5f, 1e-5f);
    // Quads between the rings, single triangles at the poles.
    EXPECT_EQ(m.triangleCount(), 16u * (10 - 2) * 2 + 2 * 16);
}

struct Along {
    int axis;
    Vector3 half;  // of the bounds, for radius 0.25 and height 2
    friend void PrintTo(const Along& c, std::ostream* os) { *os << "axis " << c.axis; }
};

class Capsules : public ::testing::TestWithParam<Along> {};

TEST_P(Capsules, RunEndToEndAlongTheirAxis) {
    const Mesh m = Mesh::Capsule(0.25f, 2, GetParam().axis);
    ExpectFacingOut(m);
    ExpectBounds(m, -GetParam().half, GetParam().half);
    // The loop below indexes both arrays together. Its product is positive only if the end and the
    // coordinate share a sign, so neither may be zero.
    ASSERT_EQ(m.ends.size(), m.positions.size());
    // The ends say which half a vertex is in, along the axis.
    for (size_t i = 0; i < m.positions.size(); ++i)
        EXPECT_GT(m.ends[i] * m.positions[i][GetParam().axis], 0) << i;
}

INSTANTIATE_TEST_SUITE_P(Mesh, Capsules,
                         ::testing::Values(Along{0, {1, 0.25f, 0.25f}}, Along{1, {0.25f, 1, 0.25f}},
                                           Along{2, {0.25f, 0.25f, 1}}));

TEST(Mesh, AShortCapsuleIsASphere) {
    // A height of 0.4 is less than the diameter of 1, so the two caps alone set the bounds.
    ExpectBounds(Mesh::Capsule(0.5f, 0.4f, 1), Vector3(-0.5f), Vector3(0.5f));
}

TEST(Mesh, ACylinderHasFlatCapsAndFacesOut) {
    const Mesh m = Mesh::Cylinder(0.5f, 3, 2, 12);
    ExpectFacingOut(m);
    ExpectBounds(m, {-0.5f, -0.5f, -1.5f}, {0.5f, 0.5f, 1.5f});
    // Two triangles for each of 12 side segments, and 12 for each of the two caps: 48.
    EXPECT_EQ(m.triangleCount(), 12u * 2 + 12u * 2);
}

TEST(Mesh, ColliderTrianglesBecomeAFlatTwoSidedMesh) {
    const std::vector<Vector3> vertices{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    // Index 9 is past the four vertices, so that triangle is dropped and the other two stay.
    const std::vector<int32_t> triangles{0, 2, 1, 0, 1, 3, 0, 1, 9};  // the last is broken
    const Mesh m = Mesh::FromTriangles(vertices, triangles);
    EXPECT_TRUE(m.twoSided);
    EXPECT_EQ(m.triangleCount(), 2u);
    // Corners are not shared: vertices 0 to 2 belong to the first triangle, which faces +Y, and 3
    // to 5 to the second, which faces +Z.
    EXPECT_EQ(m.vertexCount(), 6u);
    EXPECT_NEAR(m.normals[0].y, 1, 1e-6f);
    EXPECT_NEAR(m.normals[3].z, 1, 1e-6f);
}

}  // namespace
}  // namespace engine
