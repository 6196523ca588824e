#pragma once
// The box an air wall asks the navigation mesh to keep clear of.
//
// The navigation module has no obstacle component yet, so this holds the place of one: it
// records the wall's box, and whoever gathers the level's bake input adds it with AddTo, so
// that the mesh is cut around the wall. It carves nothing by itself, and a wall added after
// the bake is not seen until the next one.

#include "engine/core/math.h"
#include "engine/nav/nav_bake.h"
#include "engine/scene/component.h"
#include "engine/scene/fields.h"

namespace Korvel {

class AirWallNavObstacle : public engine::Component {
  public:
    engine::Vector3 size{1, 1, 1};    // edge lengths in the object's space [Limit: >= 0]
    engine::Vector3 center{0, 0, 0};  // in the object's space

    void Fields(engine::FieldVisitor& v) override {
        v("size", size);
        v("center", center);
    }

    // Adds the box, placed as the object is now, as an obstacle.
    void AddTo(engine::NavBakeInput& input) const;
};

}  // namespace Korvel
