#pragma once
// What a navigation mesh is baked from and how: walkable ground and solid obstacles as
// world-space triangles, and the size of the walkers on it. Always our own geometry
// (Detour does not validate mesh data, so nothing is ever loaded from a file).

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// The size of the walkers the mesh is baked for, and the voxel grid it is baked on.
struct NavBakeSettings {
    // -- the walkers, metres and degrees --
    float agentRadius = 0.4f;  ///< Kept from walls and ledges. [Limit: >= 0]
    float agentHeight = 1.8f;  ///< Clearance under anything overhead. [Limit: > 0]
    float agentClimb = 0.3f;   ///< Highest step walked up or down. [Limit: >= 0]
    float maxSlope = 45;       ///< Steepest walkable ground. [Limit: 0 <= value < 90]

    // -- the grid, metres and square metres --
    float cellSize = 0.2f;     ///< Horizontal voxel. [Limit: > 0]
    float cellHeight = 0.05f;  ///< Vertical voxel. [Limit: > 0]
    // How far a mesh edge may cut across the voxel outline. Recast's usual 1.3 cells
    // (0.26 m) lets the edge past a block's corner cut deep into the margin, and a
    // walker's shoulder into the block. [Limit: > 0]
    float edgeError = 0.1f;
    float minIslandArea = 2;     ///< Walkable islands smaller than this are dropped. [Limit: >= 0]
    float mergeRegionArea = 16;  ///< Smaller regions merge into neighbours. [Limit: >= 0]

    // Keeps only the largest connected walkable area: the top of a block or a wall is
    // ground to Recast, but nobody can walk up there, and a random mesh point or a
    // nearest point found there would send walkers to a place they cannot reach.
    bool largestAreaOnly = true;

    bool operator==(const NavBakeSettings&) const = default;
};

// How a surface takes part in the bake.
enum class NavSurface {
    Walkable,  // ground: walkable where its slope allows and nothing stands on it
    Obstacle,  // solid never walked on (walls, blocks): cuts the ground under and beside it
};

// World-space triangles of the level. A triangle's walkable side is the one its normal
// (v1 - v0) x (v2 - v0) points to; a downward-facing triangle is never walked on.
class NavBakeInput {
  public:
    // `indices` index into `vertices`, three per triangle.
    void AddTriangles(std::span<const Vector3> vertices, std::span<const int32_t> indices,
                      NavSurface surface);
    // A box of `size` centred on `centre` in the space of `localToWorld` (an oriented,
    // possibly scaled box collider), wound so that its faces point outwards.
    void AddBox(const glm::mat4& localToWorld, const Vector3& centre, const Vector3& size,
                NavSurface surface);
    // An axis-aligned box in world space.
    void AddBox(const Vector3& centre, const Vector3& size, NavSurface surface);

    void Clear();
    bool empty() const { return areas_.empty(); }
    int triangleCount() const { return static_cast<int>(areas_.size()); }

    // Flat arrays in Recast's layout: x, y, z per vertex; three indices per triangle; one
    // area per triangle (0 = obstacle, 1 = walkable candidate).
    const std::vector<float>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    const std::vector<uint8_t>& surfaces() const { return areas_; }

    // The same triangles, bit for bit, in the same order.
    bool operator==(const NavBakeInput&) const = default;

  private:
    std::vector<float> vertices_;
    std::vector<int> indices_;
    std::vector<uint8_t> areas_;
};

// A bake that cannot give a usable mesh: bad input, or no walkable surface at all. The text
// names what was baked (the caller's label, e.g. the level) and why.
class NavBakeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine
