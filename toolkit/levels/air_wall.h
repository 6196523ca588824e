#pragma once
// What the two fence components share: building one air wall.

#include "engine/core/math.h"
#include "engine/scene/game_object.h"

namespace Korvel::air_wall_detail {

// An "AirWall" object under `parent`, at `position` in the world with no world rotation
// and unit world scale, holding a solid box collider of `size` whose base is at `position`.
engine::GameObject& MakeAirWall(engine::Transform& parent, const engine::Vector3& position,
                                const engine::Vector3& size);

}  // namespace Korvel::air_wall_detail
