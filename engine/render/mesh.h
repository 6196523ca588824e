#pragma once
// Triangle meshes on the CPU side, and the generators for the shapes the renderer knows.
// Winding: for a triangle (a, b, c), cross(b - a, c - a) points out of the surface, the
// side its normals face. The renderer keeps one unit mesh of each kind and places, sizes
// and colours it per instance, so a generator's parameters are for code that wants the
// geometry itself (tools, tests, a custom mesh).

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct Bounds {
    Vector3 min{0, 0, 0};
    Vector3 max{0, 0, 0};

    Vector3 center() const { return (min + max) * 0.5f; }
    Vector3 size() const { return max - min; }
};

struct Mesh {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;   // one per position, unit length
    std::vector<Vector2> uvs;       // one per position
    std::vector<uint32_t> indices;  // three per triangle
    // Capsules only (else empty): -1 for a vertex of the lower half, +1 for the upper, so
    // one capsule mesh can be lengthened per instance by moving its halves apart along
    // its axis.
    std::vector<float> ends;
    // Drawn from both sides (meshes of unknown winding, such as collider meshes).
    bool twoSided = false;

    size_t vertexCount() const { return positions.size(); }
    size_t triangleCount() const { return indices.size() / 3; }
    Bounds bounds() const;

    // Centred on the origin; `size` is the edge lengths. Each face has its own four
    // vertices, with uvs from (0, 0) to (1, 1).
    static Mesh Box(const Vector3& size = {1, 1, 1});
    // In the XZ plane, facing +Y, centred; `size` along X and Z.
    static Mesh Plane(const Vector2& size = {1, 1});
    // `segments` around the Y axis, `rings` from pole to pole. [Limit: segments >= 3,
    // rings >= 2]
    static Mesh Sphere(float radius = 0.5f, int segments = 16, int rings = 10);
    // End to end `height` along `axis` (0 = X, 1 = Y, 2 = Z), as CapsuleCollider has it;
    // below 2 x radius it is a sphere. `rings` per half. [Limit: segments >= 3, rings >= 1]
    static Mesh Capsule(float radius = 0.5f, float height = 2, int axis = 1, int segments = 12,
                        int rings = 5);
    // Flat caps, `height` end to end along `axis`.
    static Mesh Cylinder(float radius = 0.5f, float height = 2, int axis = 1, int segments = 16);
    // Flat-shaded, two-sided: a mesh collider's triangles (three indices each into
    // `vertices`; indices outside it are skipped).
    static Mesh FromTriangles(std::span<const Vector3> vertices,
                              std::span<const int32_t> triangles);
};

// The rotation that turns +Y to `axis` (0 = X, 1 = Y, 2 = Z; others leave Y): the round
// shapes are built along Y and turned with it.
glm::mat3 RotationFromYTo(int axis);

}  // namespace engine
