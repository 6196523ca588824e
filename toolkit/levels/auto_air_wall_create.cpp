/*
 * Builds the fence in Awake, passing each placement that Walls computes to MakeAirWall with this
 * object as the parent.
 */
#include "toolkit/levels/auto_air_wall_create.h"

#include "engine/scene/fields.h"
#include "toolkit/levels/air_wall.h"

namespace Korvel {

void AutoAirWallCreate::Fields(engine::FieldVisitor& v) {
    v("autoAirWall", autoAirWall);
}

void AutoAirWallCreate::Awake() {
    const engine::Transform& self = transform();
    // The list is computed once, before the first wall exists; a disabled fence gives an empty
    // one.
    for (const AirWallPlacement& w :
         autoAirWall.Walls(self.position(), self.localScale(), autoAirWall.sameEdge))
        CreateWall(w.position, w.size);
}

engine::GameObject& AutoAirWallCreate::CreateWall(const engine::Vector3& position,
                                                  const engine::Vector3& size) {
    return air_wall_detail::MakeAirWall(transform(), position, size);
}

}  // namespace Korvel
