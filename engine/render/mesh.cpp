/*
 * Generates indexed triangle meshes for basic shapes and from raw triangle lists. Boxes and planes
 * are written out corner by corner; the round shapes lay rows of vertices about the Y axis, have
 * AddGridTriangles join them, and use Turn last if another axis is wanted. Indices refer to the
 * mesh's own arrays, so a position, its normal and its uv are always pushed together, and each
 * part notes its first vertex before adding triangles.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// Rows of `columns + 1` vertices (the seam repeated for its uvs), quads between row r and
// r + 1, wound to face outwards when rows go down the shape and columns go round it from
// +X towards +Z.
void AddGridTriangles(Mesh& m, uint32_t first, int rows, int columns, bool skipFirstRowTop,
                      bool skipLastRowBottom) {
    const uint32_t stride = static_cast<uint32_t>(columns + 1);
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // a and d are neighbours in the upper row, b and cc lie below them. With 4 columns
            // (stride 5) and first = 0, r = 1 and c = 2 give a = 7, d = 8, b = 12, cc = 13.
            const uint32_t a = first + r * stride + c, b = a + stride, cc = b + 1, d = a + 1;
            // At a pole a whole row is one point: its quads are single triangles.
            if (!(skipLastRowBottom && r + 2 == rows))
                m.indices.insert(m.indices.end(), {a, cc, b});
            // In a top pole row a and d coincide, in a bottom one b and cc, so the triangle using
            // both has no area. A sphere of 16 segments and 10 rings keeps 320 - 32 = 288
            // triangles.
            if (!(skipFirstRowTop && r == 0)) m.indices.insert(m.indices.end(), {a, d, cc});
        }
}

// Normals can take the same matrix as positions because it is a pure rotation. Y and unknown axes
// leave the mesh alone.
void Turn(Mesh& m, int axis) {
    if (axis != 0 && axis != 2) return;
    const glm::mat3 turn = RotationFromYTo(axis);
    for (Vector3& p : m.positions) p = turn * p;
    for (Vector3& n : m.normals) n = turn * n;
}

}  // namespace

// Axis 0 sends +Y to +X and +X to -Y; axis 2 sends +Y to +Z and +Z to -Y.
glm::mat3 RotationFromYTo(int axis) {
    // Columns are the images of X, Y and Z; both are proper rotations, so winding stays.
    if (axis == 0) return glm::mat3(Vector3(0, -1, 0), Vector3(1, 0, 0), Vector3(0, 0, 1));
    if (axis == 2) return glm::mat3(Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, -1, 0));
    return glm::mat3(1);
}

Bounds Mesh::bounds() const {
    if (positions.empty()) return {};
    // Starts from a real vertex, not from zero, so a mesh away from the origin does not get a box
    // stretched to reach it.
    Bounds b{positions[0], positions[0]};
    for (const Vector3& p : positions) {
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

Mesh Mesh::Box(const Vector3& size) {
    Mesh m;
    const Vector3 normals[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    for (const Vector3& n : normals) {
        // (u, v, n) right-handed, so the quad (0,0) (1,0) (1,1) faces n.
        const Vector3 v = std::fabs(n.y) > 0.5f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
        // For n = +X, v is +Y and u comes out as -Z; u x v is then +X again.
        const Vector3 u = glm::cross(v, n);
        const uint32_t first = static_cast<uint32_t>(m.positions.size());
        const Vector2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const Vector2& c : corners) {
            // A point on the unit cube, scaled per component: with size (2, 1, 4) the +X face lies
            // at x = 1. The faces are axis-aligned, so n needs no correction.
            m.positions.push_back((n * 0.5f + u * (c.x - 0.5f) + v * (c.y - 0.5f)) * size);
            m.normals.push_back(n);
            m.uvs.push_back(c);
        }
        m.indices.insert(m.indices.end(),
                         {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    return m;
}

Mesh Mesh::Plane(const Vector2& size) {
    Mesh m;
    const Vector2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const Vector2& c : corners) {
        // u = -X, v = +Z: (u, v, +Y) is right-handed.
        m.positions.push_back({(0.5f - c.x) * size.x, 0, (c.y - 0.5f) * size.y});
        m.normals.push_back(kUp);
        m.uvs.push_back(c);
    }
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}

Mesh Mesh::Sphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Mesh m;
    for (int r = 0; r <= rings; ++r) {
        const float theta = kPi * static_cast<float>(r) / static_cast<float>(rings);
        // One column more than `segments`: the last repeats the first in place but has u = 1, so
        // the texture does not run backwards across the seam.
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const Vector3 n{std::sin(theta) * std::cos(phi), std::cos(theta),
                            std::sin(theta) * std::sin(phi)};
            m.positions.push_back(n * radius);
            m.normals.push_back(n);
            m.uvs.push_back({static_cast<float>(s) / static_cast<float>(segments),
                             1 - static_cast<float>(r) / static_cast<float>(rings)});
        }
    }
    AddGridTriangles(m, 0, rings + 1, segments, true, true);
    return m;
}

Mesh Mesh::Capsule(float radius, float height, int axis, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);
    // Half the length of the straight part: radius 0.5 and height 2 give 0.5. A height below twice
    // the radius gives 0, which leaves a sphere.
    const float half = std::max(height * 0.5f - radius, 0.0f);
    Mesh m;
    // Two hemispheres of rings + 1 rows each; their equators are the cylinder's ends.
    const int rows = 2 * (rings + 1);
    for (int r = 0; r < rows; ++r) {
        const bool upper = r <= rings;
        // The lower half counts from r - 1 so that the equator comes twice. With 5 rings, rows 5
        // and 6 both have theta = pi / 2 but opposite ends, and the band between them is the
        // cylinder's side.
        const float theta =
            0.5f * kPi * static_cast<float>(upper ? r : r - 1) / static_cast<float>(rings);
        const float end = upper ? 1.0f : -1.0f;
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const Vector3 n{std::sin(theta) * std::cos(phi), std::cos(theta),
                            std::sin(theta) * std::sin(phi)};
            const Vector3 p = n * radius + Vector3(0, end * half, 0);
            m.positions.push_back(p);
            m.normals.push_back(n);
            m.ends.push_back(end);
            // The farthest a vertex gets from the centre along Y, so v spans 0 to 1 over the whole
            // length. It reads p.y, and so relies on Turn coming later.
            const float extent = std::max(height * 0.5f, radius);
            m.uvs.push_back({static_cast<float>(s) / static_cast<float>(segments),
                             0.5f + 0.5f * p.y / std::max(extent, 1e-6f)});
        }
    }
    AddGridTriangles(m, 0, rows, segments, true, true);
    Turn(m, axis);
    return m;
}

Mesh Mesh::Cylinder(float radius, float height, int axis, int segments) {
    segments = std::max(segments, 3);
    const float half = height * 0.5f;
    Mesh m;
    // The side: the top row comes first, as AddGridTriangles needs to face outwards. Neither row
    // is a pole, so no triangle is skipped.
    for (int r = 0; r < 2; ++r)
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const Vector3 n{std::cos(phi), 0, std::sin(phi)};
            m.positions.push_back(n * radius + Vector3(0, r == 0 ? half : -half, 0));
            m.normals.push_back(n);
            m.uvs.push_back(
                {static_cast<float>(s) / static_cast<float>(segments), r == 0 ? 1.0f : 0.0f});
        }
    AddGridTriangles(m, 0, 2, segments, false, false);
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap == 0 ? half : -half;
        const Vector3 n{0, cap == 0 ? 1.0f : -1.0f, 0};
        // Caps get vertices of their own, since the rim needs a normal along the axis here and an
        // outward one on the side. The centre comes first, then segments + 1 rim points.
        const uint32_t centre = static_cast<uint32_t>(m.positions.size());
        m.positions.push_back({0, y, 0});
        m.normals.push_back(n);
        m.uvs.push_back({0.5f, 0.5f});
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            m.positions.push_back({std::cos(phi) * radius, y, std::sin(phi) * radius});
            m.normals.push_back(n);
            m.uvs.push_back({0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)});
        }
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            const uint32_t a = centre + 1 + s, b = a + 1;
            // Rim points go from +X towards +Z, and X x Z is -Y: the order centre, a, b faces
            // down, so the top cap swaps a and b.
            if (cap == 0)
                m.indices.insert(m.indices.end(), {centre, b, a});
            else
                m.indices.insert(m.indices.end(), {centre, a, b});
        }
    }
    Turn(m, axis);
    return m;
}

Mesh Mesh::FromTriangles(std::span<const Vector3> vertices, std::span<const int32_t> triangles) {
    Mesh m;
    m.twoSided = true;
    const size_t count = vertices.size();
    // One or two indices left over at the end make no triangle and are ignored.
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const int32_t i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
        if (i0 < 0 || i1 < 0 || i2 < 0 || static_cast<size_t>(i0) >= count ||
            static_cast<size_t>(i1) >= count || static_cast<size_t>(i2) >= count)
            continue;
        const Vector3 a = vertices[i0], b = vertices[i1], c = vertices[i2];
        const Vector3 cross = glm::cross(b - a, c - a);
        const float length = glm::length(cross);
        // A triangle without area has no direction to normalize; it is kept, with an upward
        // normal.
        const Vector3 n = length > 1e-12f ? cross / length : kUp;
        // Vertices are not shared between triangles, so each triangle can carry its own flat
        // normal.
        const uint32_t first = static_cast<uint32_t>(m.positions.size());
        for (const Vector3& p : {a, b, c}) {
            m.positions.push_back(p);
            m.normals.push_back(n);
            // Projected from above: a floor's texture tiles a metre a repeat.
            m.uvs.push_back({p.x, p.z});
        }
        m.indices.insert(m.indices.end(), {first, first + 1, first + 2});
    }
    return m;
}

}  // namespace engine
