#pragma once
// Queries on the baked navigation mesh. The navigation module (Recast/Detour) installs
// itself as the backend when it has a mesh; until then every query answers as for a scene
// without one.

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// The walkable surface as triangles.
struct NavMeshTriangulation {
    std::vector<Vector3> vertices;  // world space
    std::vector<int32_t> indices;   // into vertices, three per triangle
};

class NavMeshBackend {
  public:
    virtual ~NavMeshBackend() = default;
    virtual NavMeshTriangulation CalculateTriangulation() const = 0;
};

class NavMesh {
  public:
    // A fresh copy of the current mesh's triangles; empty without a mesh.
    static NavMeshTriangulation CalculateTriangulation();

    // Not owned; it must outlive its use. nullptr means "no mesh".
    static void SetBackend(const NavMeshBackend* backend);
    static const NavMeshBackend* backend();
};

}  // namespace engine
