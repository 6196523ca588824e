#include "engine/nav/baked_nav_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

// The bake is Recast's single-tile pipeline:
//   1. rasterise every triangle into a voxel heightfield; ground triangles flat enough to
//      stand on are walkable, obstacle triangles never are (so a wall's top is not an
//      island the wander could pick), and where both fill a column the higher surface wins;
//   2. filter: low obstacles within a step become walkable (kerbs), ledges and spans with
//      less than the agent's height above them do not;
//   3. erode the walkable area by the agent's radius, so a centre on the mesh keeps the
//      body clear of walls and edges;
//   4. regions (watershed), contours, convex polygons, and a detail mesh for the heights;
//   5. one Detour tile. Every polygon gets area 0 and flags 1: polygons with flags 0 fail
//      the default query filter and every query would find nothing.

namespace engine {

static_assert(sizeof(dtPolyRef) == sizeof(uint32_t), "Debian's Detour uses 32-bit polygon refs");

namespace {

// Room for every polygon near a query point on arena-sized meshes; a bigger box only
// looks at the first ones Detour returns.
constexpr int kMaxQueryPolygons = 512;
constexpr int kQueryNodes = 2048;
// A heightfield bigger than this is a level of kilometres, or a runaway collider.
constexpr int64_t kMaxCells = int64_t{4096} * 4096;
// Bigger than the rounding of a height divided by the cell height, far below a cell.
constexpr float kGridLift = 0.01f;

struct RecastFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RecastPtr = std::unique_ptr<T, RecastFree>;

// The tiles of the last few bakes, keyed by their whole input (compared, not hashed: a
// collision would hand a level another level's ground). A level is a few hundred triangles
// and its tile a few kilobytes; the arenas of one process are a handful.
constexpr size_t kKeptBakes = 8;
struct KeptBake {
    NavBakeInput input;
    NavBakeSettings settings;
    std::vector<unsigned char> tile;
    int polygons = 0;
};
struct KeptBakes {
    std::mutex mutex;             // a batch run may bake on several threads
    std::vector<KeptBake> bakes;  // the most recent last
    uint64_t reused = 0;
};
KeptBakes& kept() {
    static KeptBakes* k = new KeptBakes();  // left alive at exit, as the meshes may be
    return *k;
}

[[noreturn]] void Refuse(std::string_view what, std::string_view why) {
    throw NavBakeError(fmt::format("navigation mesh of {}: {}", what, why));
}

void Require(bool ok, std::string_view what, std::string_view step) {
    if (!ok) Refuse(what, fmt::format("Recast failed to {} (out of memory?)", step));
}

void CheckSettings(const NavBakeSettings& s, std::string_view what) {
    const bool ok = s.agentRadius >= 0 && s.agentHeight > 0 && s.agentClimb >= 0 &&
                    s.maxSlope >= 0 && s.maxSlope < 90 && s.cellSize > 0 && s.cellHeight > 0 &&
                    s.edgeError > 0 && s.minIslandArea >= 0 && s.mergeRegionArea >= 0;
    if (!ok)
        Refuse(what,
               "bake settings out of range (radius >= 0, height > 0, climb >= 0, slope in [0, 90), "
               "cells > 0)");
}

}  // namespace

BakedNavMesh::~BakedNavMesh() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

std::unique_ptr<BakedNavMesh> BakedNavMesh::Bake(const NavBakeInput& input,
                                                 const NavBakeSettings& s, std::string_view what) {
    CheckSettings(s, what);
    if (input.empty()) Refuse(what, "no geometry to bake (the level has no floor or walls)");
    const std::vector<float>& verts = input.vertices();
    for (float f : verts)
        if (!std::isfinite(f)) Refuse(what, "a vertex is not a finite number");
    const int vertexCount = static_cast<int>(verts.size() / 3);
    const int triangleCount = input.triangleCount();

    {
        KeptBakes& k = kept();
        const std::lock_guard<std::mutex> lock(k.mutex);
        for (auto it = k.bakes.begin(); it != k.bakes.end(); ++it)
            if (it->settings == s && it->input == input) {
                std::rotate(it, it + 1, k.bakes.end());
                ++k.reused;
                const KeptBake& hit = k.bakes.back();
                return FromTile(hit.tile.data(), static_cast<int>(hit.tile.size()), hit.polygons, s,
                                what);
            }
    }

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.maxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = s.edgeError / cfg.cs;  // in cells
    cfg.minRegionArea = static_cast<int>(s.minIslandArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea / (cfg.cs * cfg.cs));
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(verts.data(), vertexCount, cfg.bmin, cfg.bmax);
    // Recast puts a surface at the top of its voxel, up to one cell height above the
    // triangle. Starting the grid a hair above a whole multiple of the cell height puts a
    // floor at such a height (y = 0 above all) on the mesh exactly, not a cell above it.
    cfg.bmin[1] = (std::floor(cfg.bmin[1] / cfg.ch) - 1) * cfg.ch + kGridLift * cfg.ch;
    // Sized in double before Recast's int arithmetic sees it: a runaway collider's extent
    // overflows an int, and the wrapped, negative width slips past a test of the product.
    const auto cells = [&](int axis, float cell) {
        return (static_cast<double>(cfg.bmax[axis]) - cfg.bmin[axis]) / cell;
    };
    const double width = cells(0, cfg.cs) + 0.5, height = cells(2, cfg.cs) + 0.5;
    const double depth = cells(1, cfg.ch);
    if (!(width >= 0 && height >= 0 && width * height <= static_cast<double>(kMaxCells) &&
          depth < RC_SPAN_MAX_HEIGHT))
        Refuse(
            what,
            fmt::format(
                "geometry spans {:.4g} x {:.4g} x {:.4g} m, too large for one tile at {} m cells",
                cfg.bmax[0] - cfg.bmin[0], cfg.bmax[1] - cfg.bmin[1], cfg.bmax[2] - cfg.bmin[2],
                cfg.cs));
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    // Ground flat enough to stand on is walkable; the same test Recast's own marking does.
    const std::vector<int>& tris = input.indices();
    const std::vector<uint8_t>& surfaces = input.surfaces();
    std::vector<unsigned char> areas(triangleCount, RC_NULL_AREA);
    const float minNormalY = std::cos(glm::radians(s.maxSlope));
    int walkableTriangles = 0;
    for (int t = 0; t < triangleCount; ++t) {
        if (!surfaces[t]) continue;
        const float* a = &verts[tris[3 * t] * 3];
        const float* b = &verts[tris[3 * t + 1] * 3];
        const float* c = &verts[tris[3 * t + 2] * 3];
        const Vector3 n = glm::cross(Vector3(b[0] - a[0], b[1] - a[1], b[2] - a[2]),
                                     Vector3(c[0] - a[0], c[1] - a[1], c[2] - a[2]));
        const float len = glm::length(n);
        if (len > 0 && n.y / len > minNormalY) {
            areas[t] = RC_WALKABLE_AREA;
            ++walkableTriangles;
        }
    }

    rcContext ctx(false);
    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    Require(solid && rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                         cfg.cs, cfg.ch),
            what, "create the heightfield");
    Require(rcRasterizeTriangles(&ctx, verts.data(), vertexCount, tris.data(), areas.data(),
                                 triangleCount, *solid, cfg.walkableClimb),
            what, "rasterise the triangles");
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> compact(rcAllocCompactHeightfield());
    Require(compact && rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb,
                                                 *solid, *compact),
            what, "compact the heightfield");
    solid.reset();
    if (cfg.walkableRadius > 0)
        Require(rcErodeWalkableArea(&ctx, cfg.walkableRadius, *compact), what,
                "erode the walkable area");
    Require(rcBuildDistanceField(&ctx, *compact), what, "build the distance field");
    Require(rcBuildRegions(&ctx, *compact, 0, cfg.minRegionArea, cfg.mergeRegionArea), what,
            "build regions");

    RecastPtr<rcContourSet> contours(rcAllocContourSet());
    Require(contours && rcBuildContours(&ctx, *compact, cfg.maxSimplificationError, cfg.maxEdgeLen,
                                        *contours),
            what, "build contours");
    RecastPtr<rcPolyMesh> poly(rcAllocPolyMesh());
    Require(poly && rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly), what,
            "build polygons");
    if (poly->npolys == 0)
        Refuse(
            what,
            fmt::format(
                "no walkable surface ({} triangles, {} of them ground flatter than {} degrees; the "
                "floor may be missing, facing down, covered, or narrower than an agent's {} m)",
                triangleCount, walkableTriangles, s.maxSlope, 2 * s.agentRadius));
    RecastPtr<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
    Require(detail && rcBuildPolyMeshDetail(&ctx, *poly, *compact, cfg.detailSampleDist,
                                            cfg.detailSampleMaxError, *detail),
            what, "build the detail mesh");
    compact.reset();
    contours.reset();

    for (int i = 0; i < poly->npolys; ++i) {
        poly->areas[i] = static_cast<unsigned char>(kNavWalkableArea);
        poly->flags[i] = 1u << kNavWalkableArea;
    }

    dtNavMeshCreateParams params{};
    params.verts = poly->verts;
    params.vertCount = poly->nverts;
    params.polys = poly->polys;
    params.polyAreas = poly->areas;
    params.polyFlags = poly->flags;
    params.polyCount = poly->npolys;
    params.nvp = poly->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    rcVcopy(params.bmin, poly->bmin);
    rcVcopy(params.bmax, poly->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize))
        Refuse(what, fmt::format("Detour could not build a tile from {} polygons and {} vertices",
                                 poly->npolys, poly->nverts));

    // The mesh takes over the data; the memory keeps its own copy.
    {
        KeptBakes& k = kept();
        const std::lock_guard<std::mutex> lock(k.mutex);
        if (k.bakes.size() >= kKeptBakes) k.bakes.erase(k.bakes.begin());
        k.bakes.push_back(
            {input, s, std::vector<unsigned char>(data, data + dataSize), poly->npolys});
    }
    std::unique_ptr<BakedNavMesh> baked(new BakedNavMesh());
    baked->settings_ = s;
    baked->polygonCount_ = poly->npolys;
    baked->mesh_ = dtAllocNavMesh();
    if (!baked->mesh_ || dtStatusFailed(baked->mesh_->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);  // the mesh owns the data only once init succeeds
        Refuse(what, "Detour could not initialise the mesh");
    }
    baked->Finish(what);
    return baked;
}

std::unique_ptr<BakedNavMesh> BakedNavMesh::FromTile(const unsigned char* tile, int tileSize,
                                                     int polygonCount, const NavBakeSettings& s,
                                                     std::string_view what) {
    auto* data = static_cast<unsigned char*>(dtAlloc(tileSize, DT_ALLOC_PERM));
    if (!data) Refuse(what, "no memory for the navigation tile");
    std::memcpy(data, tile, static_cast<size_t>(tileSize));
    std::unique_ptr<BakedNavMesh> baked(new BakedNavMesh());
    baked->settings_ = s;
    baked->polygonCount_ = polygonCount;
    baked->mesh_ = dtAllocNavMesh();
    if (!baked->mesh_ || dtStatusFailed(baked->mesh_->init(data, tileSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        Refuse(what, "Detour could not initialise the mesh");
    }
    baked->Finish(what);
    return baked;
}

void BakedNavMesh::ForgetBakes() {
    KeptBakes& k = kept();
    const std::lock_guard<std::mutex> lock(k.mutex);
    k.bakes.clear();
}

uint64_t BakedNavMesh::reusedBakes() {
    KeptBakes& k = kept();
    const std::lock_guard<std::mutex> lock(k.mutex);
    return k.reused;
}

void BakedNavMesh::Finish(std::string_view what) {
    query_ = dtAllocNavMeshQuery();
    if (!query_ || dtStatusFailed(query_->init(mesh_, kQueryNodes)))
        Refuse(what, "Detour could not initialise the mesh query");
    polygonBuffer_.resize(kMaxQueryPolygons);
    if (settings_.largestAreaOnly) KeepLargestArea();
    CaptureTriangulation();
}

// Connected parts by the polygons' shared edges (one tile: no external links); every
// polygon outside the part of largest area gets flags 0, which no query filter accepts.
void BakedNavMesh::KeepLargestArea() {
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh_)->getTile(0);
    if (!tile || !tile->header) return;
    const int count = tile->header->polyCount;
    std::vector<int> part(count, -1);
    std::vector<float> partArea;
    std::vector<int> pending;
    for (int start = 0; start < count; ++start) {
        if (part[start] >= 0 || tile->polys[start].getType() == DT_POLYTYPE_OFFMESH_CONNECTION)
            continue;
        const int id = static_cast<int>(partArea.size());
        partArea.push_back(0);
        part[start] = id;
        pending.assign(1, start);
        while (!pending.empty()) {
            const int p = pending.back();
            pending.pop_back();
            const dtPoly& poly = tile->polys[p];
            const float* v0 = &tile->verts[3 * poly.verts[0]];
            for (int j = 2; j < poly.vertCount; ++j) {
                const float* a = &tile->verts[3 * poly.verts[j - 1]];
                const float* b = &tile->verts[3 * poly.verts[j]];
                partArea[id] += 0.5f * std::abs((a[0] - v0[0]) * (b[2] - v0[2]) -
                                                (b[0] - v0[0]) * (a[2] - v0[2]));
            }
            for (int j = 0; j < poly.vertCount; ++j) {
                const unsigned short n = poly.neis[j];
                if (n == 0 || (n & DT_EXT_LINK)) continue;
                if (part[n - 1] < 0) {
                    part[n - 1] = id;
                    pending.push_back(n - 1);
                }
            }
        }
    }
    if (partArea.size() < 2) return;
    const int keep =
        static_cast<int>(std::max_element(partArea.begin(), partArea.end()) - partArea.begin());
    const dtPolyRef base = mesh_->getPolyRefBase(tile);
    for (int p = 0; p < count; ++p)
        if (part[p] != keep) {
            mesh_->setPolyFlags(base | static_cast<dtPolyRef>(p), 0);
            --polygonCount_;
        }
}

// The detail triangles, which carry the true heights: a polygon's own corners are the
// tile's shared vertices, its extra detail vertices follow them in one array.
void BakedNavMesh::CaptureTriangulation() {
    const dtNavMesh& mesh = *mesh_;
    const dtMeshTile* tile = mesh.getTile(0);
    NavMeshTriangulation& out = triangulation_;
    out = {};
    if (!tile || !tile->header) return;
    const int shared = tile->header->vertCount;
    out.vertices.reserve(shared + tile->header->detailVertCount);
    for (int i = 0; i < shared; ++i)
        out.vertices.emplace_back(tile->verts[3 * i], tile->verts[3 * i + 1],
                                  tile->verts[3 * i + 2]);
    for (int i = 0; i < tile->header->detailVertCount; ++i)
        out.vertices.emplace_back(tile->detailVerts[3 * i], tile->detailVerts[3 * i + 1],
                                  tile->detailVerts[3 * i + 2]);
    for (int p = 0; p < tile->header->polyCount; ++p) {
        const dtPoly& poly = tile->polys[p];
        if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION || poly.flags == 0) continue;
        const dtPolyDetail& pd = tile->detailMeshes[p];
        for (int t = 0; t < pd.triCount; ++t) {
            const unsigned char* tri = &tile->detailTris[(pd.triBase + t) * 4];
            for (int k = 0; k < 3; ++k) {
                const int v = tri[k];
                out.indices.push_back(v < poly.vertCount ? poly.verts[v]
                                                         : shared + static_cast<int>(pd.vertBase) +
                                                               v - poly.vertCount);
            }
        }
    }
}

bool BakedNavMesh::NearestPoint(const Vector3& point, const Vector3& halfExtents, int32_t areaMask,
                                Vector3& nearest, uint32_t* polygon) const {
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
    filter.setExcludeFlags(0);
    int count = 0;
    query_->queryPolygons(&point.x, &halfExtents.x, &filter, polygonBuffer_.data(), &count,
                          static_cast<int>(polygonBuffer_.size()));
    // Detour's own nearest-polygon search prefers the polygon under the point over a
    // closer one beside it; the nearest point in straight-line distance is what callers
    // ask for, so every candidate is measured.
    float best = std::numeric_limits<float>::infinity();
    for (int i = 0; i < count; ++i) {
        Vector3 closest;
        if (dtStatusFailed(
                query_->closestPointOnPoly(polygonBuffer_[i], &point.x, &closest.x, nullptr)))
            continue;
        const Vector3 d = closest - point;
        const float distance = glm::dot(d, d);
        if (distance < best) {
            best = distance;
            nearest = closest;
            if (polygon) *polygon = polygonBuffer_[i];
        }
    }
    return best < std::numeric_limits<float>::infinity();
}

}  // namespace engine
