/*
 * Collects the solid colliders under a root transform as walkable world-space triangles and hands
 * them to Navigation::Bake. Boxes go in as boxes, other shapes as the triangles they append,
 * rewound where a transform mirrors them. A bad triangle surfaces as a NavBakeError that gains the
 * collider's path first and the level's name after.
 */
#include "engine/nav/level_geometry.h"

#include <fmt/format.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/nav/navigation.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {

bool MovesBelow(const Transform& from, const Transform& root) {
    for (const Transform* t = &from; t; t = t->parent()) {
        if (t->gameObject().GetComponent<Rigidbody>()) return true;
        if (t == &root) break;
    }
    return false;
}

}  // namespace

NavBakeInput GatherLevelGeometry(const Transform& root, int32_t layerMask) {
    NavBakeInput input;
    std::vector<Vector3> vertices;
    std::vector<int32_t> indices;
    for (const Collider* c : root.gameObject().GetComponentsInChildren<Collider>()) {
        if (c->isTrigger() || !c->isActiveAndEnabled()) continue;
        // Layer 3 tests bit 8 of the mask; the default -1 has every bit set, so it leaves no layer
        // out.
        if (!(layerMask & (int32_t{1} << c->gameObject().layer()))) continue;
        if (MovesBelow(c->transform(), root)) continue;
        if (const auto* box = dynamic_cast<const BoxCollider*>(c)) {
            // Our own box keeps its faces outwards under a mirroring scale too.
            input.AddBox(box->transform().localToWorldMatrix(), box->center(), box->size(),
                         NavSurface::Walkable);
            continue;
        }
        // Both buffers are reused from one collider to the next and appended to: without clearing,
        // the previous collider's triangles would go in again.
        vertices.clear();
        indices.clear();
        c->AppendTriangles(vertices, indices);
        if (indices.empty()) continue;
        // A mirroring transform turns the authored winding, and so the walkable side, over.
        if (glm::determinant(glm::mat3(c->transform().localToWorldMatrix())) < 0)
            for (size_t i = 0; i + 2 < indices.size(); i += 3)
                std::swap(indices[i + 1], indices[i + 2]);
        // The text from AddTriangles does not say whose mesh is bad, so the path is added here, in
        // the exception type BakeLevel catches.
        try {
            input.AddTriangles(vertices, indices, NavSurface::Walkable);
        } catch (const std::invalid_argument& e) {
            throw NavBakeError(fmt::format("collider of {}: {}", c->gameObject().Path(), e.what()));
        }
    }
    return input;
}

void BakeLevel(const Transform& root, std::string_view levelName, const NavBakeSettings& settings,
               int32_t layerMask) {
    const std::string what = fmt::format("level '{}'", levelName);
    NavBakeInput input;
    try {
        input = GatherLevelGeometry(root, layerMask);
    } catch (const NavBakeError& e) {
        throw NavBakeError(fmt::format("navigation mesh of {}: {}", what, e.what()));
    }
    Navigation::Bake(input, what, settings, root);
}

}  // namespace engine
