#pragma once
// The level's solid colliders as navigation bake input, and the bake of a level from them.
//
// Every enabled, solid (non-trigger) box and mesh collider active under the root, on a
// layer of the mask, counts as ground; the bake's slope, clearance and erosion leave the
// walls and obstacles out, and the largest-area rule drops the unreachable tops of blocks.
// Colliders that move are left out: those with a Rigidbody on their object or on a parent
// below the root. Round shapes (spheres, capsules) add nothing: they are props and characters.

#include <cstdint>
#include <string_view>

#include "engine/nav/nav_bake.h"

namespace engine {

class Transform;

// Throws NavBakeError naming the collider whose mesh has a bad triangle.
NavBakeInput GatherLevelGeometry(const Transform& root, int32_t layerMask = -1);

// Gathers and bakes in one go. Throws NavBakeError naming `levelName` when the level gives
// no walkable surface (no floor among its colliders, a floor too steep or too small).
void BakeLevel(const Transform& root, std::string_view levelName,
               const NavBakeSettings& settings = {}, int32_t layerMask = -1);

}  // namespace engine
