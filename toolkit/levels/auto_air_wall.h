#pragma once
// Fence settings for a rectangular floor, and where the fence's walls go.
//
// The floor is taken as a flat 1 x 1 rectangle centred on its pivot, stretched by its local
// scale's X and Z; its rotation and its parent's scale play no part, so the walls are always
// axis-aligned. Every wall is 1 unit thick and stands just outside the floor's edge, its
// base at the floor's height.

#include <vector>

#include "engine/core/math.h"
#include "engine/scene/fields.h"

namespace Korvel {

// One wall to build: its world position (the middle of its base) and its size.
struct AirWallPlacement {
    engine::Vector3 position{0, 0, 0};
    engine::Vector3 size{1, 1, 1};
};

struct AutoAirWall {
    bool enabled = false;     // build the fence at all
    float airWallHeight = 1;  // world units
    bool sameEdge = false;    // front and back walls only as wide as the floor, corners open
                              // (only AutoAirWallCreate honours it)
    bool top = true;          // wall on the floor's +Z edge (front)
    bool left = true;         // -X edge
    bool right = true;        // +X edge
    bool bottom = true;       // -Z edge (back)

    void Fields(engine::FieldVisitor& v) {
        v("enabled", enabled);
        v("airWallHeight", airWallHeight);
        v("sameEdge", sameEdge);
        v("top", top);
        v("left", left);
        v("right", right);
        v("bottom", bottom);
    }

    // The walls for a floor at `floorPosition` (world) with `floorScale` (local; a mirrored
    // floor covers the same ground), in build order: front, back, left, right. Front and
    // back are 2 units wider than the floor, so that they reach over the side walls and
    // close the corners, unless `useSameEdge`. Nothing when the fence is not enabled.
    std::vector<AirWallPlacement> Walls(const engine::Vector3& floorPosition,
                                        const engine::Vector3& floorScale, bool useSameEdge) const;
};

}  // namespace Korvel
