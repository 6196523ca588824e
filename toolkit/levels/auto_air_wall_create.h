#pragma once
// The fence of air walls on its own, for any floor object: it sits on the floor itself and
// builds the walls once, when the floor is created, as children of the floor. Unlike a
// level's fence it adds no navigation obstacles, and it honours sameEdge.

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "toolkit/levels/auto_air_wall.h"

namespace Korvel {

class AutoAirWallCreate : public engine::Component {
  public:
    AutoAirWall autoAirWall;

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;

    engine::GameObject& CreateWall(const engine::Vector3& position, const engine::Vector3& size);
};

}  // namespace Korvel
