/*
 * Computes the fence as plain data and creates no objects; each side switched on yields one box,
 * centred half the floor's extent plus half the wall's thickness from the pivot.
 */
#include "toolkit/levels/auto_air_wall.h"

#include <cmath>

namespace Korvel {

std::vector<AirWallPlacement> AutoAirWall::Walls(const engine::Vector3& p,
                                                 const engine::Vector3& floorScale,
                                                 bool useSameEdge) const {
    std::vector<AirWallPlacement> walls;
    if (!enabled) return walls;
    // A mirrored floor (a negative scale) covers as much ground as an unmirrored one.
    const engine::Vector3 s = glm::abs(floorScale);
    const float h = airWallHeight;
    // For a 10 x 6 floor at the origin, across is 12: the front wall covers x -6 to 6 and z 3 to
    // 4, capping the left wall at x -6 to -5.
    const float across = useSameEdge ? s.x : s.x + 2;
    if (top) walls.push_back({{p.x, p.y, p.z + s.z / 2 + 0.5f}, {across, h, 1}});
    if (bottom) walls.push_back({{p.x, p.y, p.z - s.z / 2 - 0.5f}, {across, h, 1}});
    if (left) walls.push_back({{p.x - s.x / 2 - 0.5f, p.y, p.z}, {1, h, s.z}});
    if (right) walls.push_back({{p.x + s.x / 2 + 0.5f, p.y, p.z}, {1, h, s.z}});
    return walls;
}

}  // namespace Korvel
