#pragma once
// The level's navigation mesh: bake it, clear it, ask it where the ground is and how to
// walk there. There is one mesh at a time, the level's. Baking installs it as the NavMesh
// backend (triangulation) and hands it to the agents' crowd; clearing takes it away from
// both. A scene unload clears it too, and so does the destruction of the level it was
// baked for: the mesh belongs to that level.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/nav/baked_nav_mesh.h"
#include "engine/nav/nav_bake.h"

namespace engine {

class Transform;

struct NavMeshHit {
    Vector3 position{0, 0, 0};  // on the mesh
    float distance = 0;         // straight-line, from the point asked about
};

enum class NavMeshPathStatus { Complete, Partial, Invalid };

// A path as the corners to walk through, from the start to the end (both included).
struct NavMeshPath {
    std::vector<Vector3> corners;
    // Partial: the end is not reachable and the path stops at the reachable point nearest
    // to it. Invalid: no path at all (no mesh, or an end far from it).
    NavMeshPathStatus status = NavMeshPathStatus::Invalid;
};

class Navigation {
  public:
    // Replaces the current mesh with one baked from `input` (`what` names it in errors,
    // e.g. the level). On error the current mesh stays as it was and NavBakeError says why.
    static void Bake(const NavBakeInput& input, std::string_view what,
                     const NavBakeSettings& settings = {});
    // The same, for the geometry of the level under `owner`: when that object is
    // destroyed, the mesh goes with it at the next navigation step.
    static void Bake(const NavBakeInput& input, std::string_view what,
                     const NavBakeSettings& settings, const Transform& owner);
    static void Clear();

    static bool HasMesh() { return current() != nullptr; }
    static const BakedNavMesh* current();
    // Changes with every bake and clear: what was looked up on an older mesh is stale.
    static uint64_t generation();

    // The nearest mesh point within `maxDistance` of `point` (straight-line) on a polygon
    // whose area is in `areaMask` (bit n = area n; the walkable area 0 is mask 1).
    static std::optional<NavMeshHit> SamplePosition(const Vector3& point, float maxDistance,
                                                    int32_t areaMask);

    // The shortest path between the mesh points nearest to `from` and `to` (each looked
    // for within 2 m). Fills `path` (its storage is reused) and says whether it holds one,
    // complete or partial.
    static bool CalculatePath(const Vector3& from, const Vector3& to, int32_t areaMask,
                              NavMeshPath& path);

  private:
    friend class NavigationSystem;
    static bool OwnerGone();
};

}  // namespace engine
