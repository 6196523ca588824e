/*
 * Keeps the level's one baked mesh in process-wide state and answers point and path queries on it
 * through Detour. Bake and Clear first detach the crowd and the NavMesh backend from the old mesh
 * and only then free it, since both hold bare pointers. Each replacement or removal raises the
 * generation, which tells holders of polygon references that theirs are stale.
 */
#include "engine/nav/navigation.h"

#include <DetourNavMeshQuery.h>

#include <memory>

#include "engine/nav/navigation_system.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace engine {

namespace {

constexpr float kPathEndSearch = 2;
// Caps both the polygons and the corners of a path. A longer route is cut short by Detour, so it
// comes back as Partial.
constexpr int kMaxPathPolygons = 256;

struct State {
    std::unique_ptr<BakedNavMesh> mesh;
    Ref<const Transform> owner;  // the level baked, when one was named
    uint64_t generation = 0;
    // Scratch buffers shared by every CalculatePath call, so two calls must not run at once.
    std::vector<dtPolyRef> polygons = std::vector<dtPolyRef>(kMaxPathPolygons);
    std::vector<float> corners = std::vector<float>(3 * kMaxPathPolygons);
};

// Left alive at exit, as the world is: objects may outlive the statics.
State& state() {
    static State* s = new State();
    return *s;
}

}  // namespace

void Navigation::Bake(const NavBakeInput& input, std::string_view what,
                      const NavBakeSettings& settings) {
    // Baked into a local first: if this throws, the current mesh, owner and generation are
    // untouched.
    std::unique_ptr<BakedNavMesh> baked = BakedNavMesh::Bake(input, settings, what);
    State& s = state();
    // The crowd lets go of the old mesh before it is freed.
    NavigationSystem::Get().MeshReplaced(baked.get());
    NavMesh::SetBackend(baked.get());
    s.mesh = std::move(baked);
    s.owner = nullptr;
    ++s.generation;
}

void Navigation::Bake(const NavBakeInput& input, std::string_view what,
                      const NavBakeSettings& settings, const Transform& owner) {
    Bake(input, what, settings);
    // Set after the bake, which resets the owner.
    state().owner = Ref<const Transform>(&owner);
}

bool Navigation::OwnerGone() {
    const State& s = state();
    // WasSet tells a destroyed owner from a mesh baked without one, which never expires this way.
    return s.mesh && s.owner.WasSet() && !s.owner;
}

void Navigation::Clear() {
    State& s = state();
    if (!s.mesh) return;
    NavigationSystem::Get().MeshReplaced(nullptr);
    // A backend installed by someone else stays.
    if (NavMesh::backend() == s.mesh.get()) NavMesh::SetBackend(nullptr);
    s.mesh.reset();
    s.owner = nullptr;
    ++s.generation;
}

const BakedNavMesh* Navigation::current() {
    return state().mesh.get();
}

uint64_t Navigation::generation() {
    return state().generation;
}

std::optional<NavMeshHit> Navigation::SamplePosition(const Vector3& point, float maxDistance,
                                                     int32_t areaMask) {
    const BakedNavMesh* mesh = current();
    // The negated test also turns away a NaN distance.
    if (!mesh || !(maxDistance >= 0)) return std::nullopt;
    Vector3 nearest;
    if (!mesh->NearestPoint(point, Vector3(maxDistance), areaMask, nearest)) return std::nullopt;
    // The search box holds the sphere; its corners do not count.
    const float distance = glm::length(nearest - point);
    // With maxDistance 1, a point offset by (0.8, 0, 0.8) fits the box but lies 1.13 away, so it
    // is refused.
    if (distance > maxDistance) return std::nullopt;
    return NavMeshHit{nearest, distance};
}

bool Navigation::CalculatePath(const Vector3& from, const Vector3& to, int32_t areaMask,
                               NavMeshPath& path) {
    path.corners.clear();
    // Set up front, so every early return leaves an empty, Invalid path.
    path.status = NavMeshPathStatus::Invalid;
    const BakedNavMesh* mesh = current();
    if (!mesh) return false;
    Vector3 start, end;
    uint32_t startRef = 0, endRef = 0;
    if (!mesh->NearestPoint(from, Vector3(kPathEndSearch), areaMask, start, &startRef) ||
        !mesh->NearestPoint(to, Vector3(kPathEndSearch), areaMask, end, &endRef))
        return false;

    State& s = state();
    dtNavMeshQuery& query = *mesh->detourQuery();
    dtQueryFilter filter;
    // Detour's polygon flags are 16 bits wide, so only areas 0 to 15 can be selected.
    filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
    int count = 0;
    if (dtStatusFailed(query.findPath(startRef, endRef, &start.x, &end.x, &filter,
                                      s.polygons.data(), &count, kMaxPathPolygons)) ||
        count == 0)
        return false;
    // When the end cannot be reached, findPath still succeeds with a route to the nearest polygon
    // it found.
    bool complete = s.polygons[count - 1] == endRef;
    if (!complete) {
        Vector3 reachable = end;
        // Pulls the end onto the last polygon reached, so the corners stop on the route.
        query.closestPointOnPoly(s.polygons[count - 1], &end.x, &reachable.x, nullptr);
        end = reachable;
    }
    int cornerCount = 0;
    if (dtStatusFailed(query.findStraightPath(&start.x, &end.x, s.polygons.data(), count,
                                              s.corners.data(), nullptr, nullptr, &cornerCount,
                                              kMaxPathPolygons)) ||
        cornerCount == 0)
        return false;
    path.corners.reserve(cornerCount);
    for (int i = 0; i < cornerCount; ++i)
        path.corners.emplace_back(s.corners[3 * i], s.corners[3 * i + 1], s.corners[3 * i + 2]);
    path.status = complete ? NavMeshPathStatus::Complete : NavMeshPathStatus::Partial;
    return true;
}

}  // namespace engine
