#pragma once
// One baked navigation mesh: the Recast build of a level's geometry into a single Detour
// tile, its query object and its triangulation. Navigation (navigation.h) owns the
// current one; the crowd and the benchmarks reach the Detour objects through it.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/nav/nav_bake.h"
#include "engine/nav/navmesh.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

// Polygon areas and flags: every baked polygon is area 0 ("walkable") with flag 1 << 0, so
// an area mask is the Detour include-flags filter as it is.
inline constexpr int32_t kNavWalkableArea = 0;
inline constexpr int32_t kNavAllAreas = -1;

class BakedNavMesh final : public NavMeshBackend {
  public:
    // Throws NavBakeError naming `what` when the input is malformed or gives no walkable
    // polygon.
    //
    // A process bakes the same level more than once (its content check, then every match
    // played on it), so the tile of each of the last few inputs is kept in memory: an input
    // equal bit for bit to one baked before, with the same settings, gets a copy of that
    // tile instead of a second Recast build. Recast is deterministic, so the mesh is the one
    // a fresh bake would give, polygon references included.
    static std::unique_ptr<BakedNavMesh> Bake(const NavBakeInput& input,
                                              const NavBakeSettings& settings,
                                              std::string_view what);
    // Empties that memory (tests, and a tool that wants every bake to run).
    static void ForgetBakes();
    // Bakes served from that memory since the process started.
    static uint64_t reusedBakes();
    ~BakedNavMesh() override;
    BakedNavMesh(const BakedNavMesh&) = delete;
    BakedNavMesh& operator=(const BakedNavMesh&) = delete;

    NavMeshTriangulation CalculateTriangulation() const override { return triangulation_; }

    const NavBakeSettings& settings() const { return settings_; }
    int polygonCount() const { return polygonCount_; }  // walkable ones

    // The nearest point of a polygon whose flags meet `areaMask` inside the box of
    // `halfExtents` around `point` (straight-line distance); false when there is none.
    bool NearestPoint(const Vector3& point, const Vector3& halfExtents, int32_t areaMask,
                      Vector3& nearest, uint32_t* polygon = nullptr) const;

    dtNavMesh* detourMesh() const { return mesh_; }
    dtNavMeshQuery* detourQuery() const { return query_; }

  private:
    BakedNavMesh() = default;
    static std::unique_ptr<BakedNavMesh> FromTile(const unsigned char* data, int dataSize,
                                                  int polygonCount, const NavBakeSettings& s,
                                                  std::string_view what);
    // The query, the largest area and the triangulation, on a mesh that holds its tile.
    void Finish(std::string_view what);
    void KeepLargestArea();
    void CaptureTriangulation();

    NavBakeSettings settings_;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    int polygonCount_ = 0;
    NavMeshTriangulation triangulation_;
    mutable std::vector<uint32_t> polygonBuffer_;  // Detour polygon refs, reused by NearestPoint
};

}  // namespace engine
