#include "engine/nav/nav_mesh_agent.h"

#include "engine/nav/navigation.h"
#include "engine/nav/navigation_system.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {
// How far from a destination the mesh is looked for: a trigger's centre or a walker on a ledge
// still gives the nearest walkable point beside it.
constexpr float kDestinationSearch = 5;
}  // namespace

bool NavMeshAgent::SetDestination(const Vector3& target) {
    destination_ = target;
    hasDestination_ = true;
    destinationChanged_ = true;
    const BakedNavMesh* mesh = Navigation::current();
    snapGeneration_ = Navigation::generation();
    destinationPolygon_ = 0;
    if (!mesh) return false;
    if (!mesh->NearestPoint(target, Vector3(kDestinationSearch), kNavAllAreas, destinationOnMesh_,
                            &destinationPolygon_)) {
        destinationPolygon_ = 0;
        return false;
    }
    return true;
}

void NavMeshAgent::ResetPath() {
    hasDestination_ = false;
    destinationChanged_ = true;
    hasPath_ = false;
    pathPending_ = false;
    remainingDistance_ = 0;
}

void NavMeshAgent::Warp(const Vector3& position) {
    transform().position(position);
}

void NavMeshAgent::ClearMotion() {
    velocity_ = Vector3(0);
    hasPath_ = false;
    pathPending_ = false;
    onNavMesh_ = false;
    remainingDistance_ = 0;
}

void NavMeshAgent::OnEnable() {
    NavigationSystem::Get().Register(*this);
}

void NavMeshAgent::OnDisable() {
    NavigationSystem::Get().Unregister(*this);
    // A disabled agent drops its path, so an agent switched on again stands until it is
    // given somewhere to go instead of heading for wherever it was going before.
    hasDestination_ = false;
    destinationChanged_ = false;
    ClearMotion();
}

void NavMeshAgent::Fields(FieldVisitor& v) {
    // Faster than this an agent crosses any arena between two frames.
    v("speed", speed_, Range::AtLeast(0).AtMost(100));
    v("acceleration", acceleration_, Range::Above(0));
    v("angularSpeed", angularSpeed_, Range::AtLeast(0));
    v("stoppingDistance", stoppingDistance_, Range::AtLeast(0));
    v("radius", radius_);
    v("height", height_);
    v("baseOffset", baseOffset_);
}

}  // namespace engine
