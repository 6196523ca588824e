#include "toolkit/levels/air_wall.h"

#include "engine/physics/colliders.h"
#include "engine/scene/world.h"

namespace Korvel::air_wall_detail {

engine::GameObject& MakeAirWall(engine::Transform& parent, const engine::Vector3& position,
                                const engine::Vector3& size) {
    engine::GameObject& wall = engine::World::Get().CreateObject("AirWall");
    // Made at the top first and then moved under the parent keeping its world placement, so
    // a rotated or scaled parent leaves the wall axis-aligned and at unit scale.
    wall.transform().SetParent(&parent, true);
    wall.transform().position(position);
    auto& box = wall.AddComponent<engine::BoxCollider>();
    box.size(size);
    // The wall has no world rotation, so lifting along its own up lifts along the world's.
    box.center({0, size.y / 2, 0});
    return wall;
}

}  // namespace Korvel::air_wall_detail
