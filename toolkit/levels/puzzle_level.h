#pragma once
// The root of a level template: where the level's birth place and floor are, and the fence
// of air walls that keeps everyone from walking or being pushed off the floor's edges. The
// fence is built once, when the level is created, from the floor's placement then; the
// walls are the level's children and go with it.

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "toolkit/levels/auto_air_wall.h"
#include "toolkit/levels/floor_material.h"

namespace Korvel {

class PuzzleLevel : public engine::Component {
  public:
    engine::Ref<engine::Transform> bornPlace;  // the level's birth place
    engine::Ref<engine::Transform> floor;      // the floor the fence goes round
    AutoAirWall autoAirWall;                   // sameEdge is ignored: corners always closed

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;

    // The world position of bornPlace; throws std::logic_error naming the level when it is
    // not set.
    engine::Vector3 BornPosition() const;

    // One air wall under this level (see air_wall.h), with a navigation obstacle of the same
    // box so that steered guys keep clear of it.
    engine::GameObject& CreateWall(const engine::Vector3& position, const engine::Vector3& size);

    // Gives `floor` to the renderer of every object named "Floor" under `trans`, searching
    // depth first in child order; a "Floor" object's own children are not searched. A
    // "Floor" without a renderer is reported and skipped.
    static void CheckChild(engine::Transform& trans, FloorMaterial* floor);
};

}  // namespace Korvel
