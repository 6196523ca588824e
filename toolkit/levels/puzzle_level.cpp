/*
 * Builds a level's fence once, in Awake: autoAirWall works out positions and sizes from the floor,
 * and CreateWall turns each pair into a child object with a collider and a matching obstacle.
 * BornPosition and CheckChild take no part in that path.
 */
#include "toolkit/levels/puzzle_level.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/physics/colliders.h"
#include "engine/scene/fields.h"
#include "toolkit/levels/air_wall.h"
#include "toolkit/levels/air_wall_nav_obstacle.h"

namespace Korvel {

void PuzzleLevel::Fields(engine::FieldVisitor& v) {
    v("bornPlace", bornPlace);
    v("floor", floor);
    v("autoAirWall", autoAirWall);
}

void PuzzleLevel::Awake() {
    if (!autoAirWall.enabled) return;
    engine::Transform* f = floor.Get();
    if (!f) {
        engine::Log::Error("Level \"" + gameObject().Path() +
                           "\": the air walls are enabled but no floor is set; no walls built");
        return;
    }
    for (const AirWallPlacement& w : autoAirWall.Walls(f->position(), f->localScale(), false))
        CreateWall(w.position, w.size);
}

engine::Vector3 PuzzleLevel::BornPosition() const {
    engine::Transform* place = bornPlace.Get();
    if (!place) throw std::logic_error("Level \"" + gameObject().Path() + "\" has no bornPlace");
    return place->position();
}

engine::GameObject& PuzzleLevel::CreateWall(const engine::Vector3& position,
                                            const engine::Vector3& size) {
    engine::GameObject& wall = air_wall_detail::MakeAirWall(transform(), position, size);
    auto& obstacle = wall.AddComponent<AirWallNavObstacle>();
    obstacle.size = size;
    // Copied from the collider rather than taken as zero, so both boxes stay aligned; this relies
    // on MakeAirWall having added a BoxCollider.
    obstacle.center = wall.GetComponent<engine::BoxCollider>()->center();
    return wall;
}

void PuzzleLevel::CheckChild(engine::Transform& trans, FloorMaterial* floor) {
    for (int i = 0; i < trans.childCount(); ++i) {
        engine::Transform& child = trans.GetChild(i);
        // Only children are tested, never trans itself: passing a "Floor" object searches below it
        // and leaves its own renderer alone.
        if (child.name() != "Floor") {
            CheckChild(child, floor);
            continue;
        }
        if (auto* renderer = child.gameObject().GetComponent<FloorRenderer>())
            renderer->material = floor;
        else
            engine::Log::Error("Floor \"" + child.gameObject().Path() +
                               "\" has no renderer to take the floor material");
    }
}

}  // namespace Korvel
