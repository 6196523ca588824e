#include "toolkit/levels/air_wall_nav_obstacle.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/game_object.h"

namespace Korvel {

void AirWallNavObstacle::AddTo(engine::NavBakeInput& input) const {
    // Placed as the physics places the wall's box collider (position, rotation and lossy
    // scale), so that the cut in the mesh matches the wall guys bump into.
    const engine::Transform& t = transform();
    const glm::mat4 placement = glm::translate(glm::mat4(1), t.position()) *
                                glm::mat4_cast(t.rotation()) *
                                glm::scale(glm::mat4(1), t.lossyScale());
    input.AddBox(placement, center, size, engine::NavSurface::Obstacle);
}

}  // namespace Korvel
