#include "engine/render/mesh_renderer.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/collider.h"
#include "engine/physics/colliders.h"
#include "engine/render/image.h"
#include "engine/render/mesh.h"
#include "engine/render/render_system.h"
#include "engine/scene/content_fields.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

// Placement follows the physics module's reading of a shape (simulation.cpp, BuildShape):
// the body sits at the object's position and rotation, offsets and sizes take the lossy
// scale, and the round shapes take the largest relevant axis for their radius. So a
// "Collider" renderer and the collider it shows cannot drift apart.

namespace engine {

namespace {

// Below this a size stays, so that the shader's normal correction never divides by 0.
constexpr float kMinExtent = 1e-4f;

glm::mat4 Scaled(const glm::mat4& m, const Vector3& s) {
    return glm::scale(m, glm::max(s, Vector3(kMinExtent)));
}

}  // namespace

void Material::Fields(FieldVisitor& v) {
    v("color", color);
    v("texture", texture);
    // Only a content file is checked here: a texture that does not load must stop the load
    // with the file, the object and the field, not show up later as a white box.
    if (auto* reader = dynamic_cast<content::JsonFieldReader*>(&v); reader && !texture.empty())
        if (std::optional<std::string> why = WhyNotTexture(texture)) reader->Fail("texture", *why);
    v("tiling", tiling);
    v("unlit", unlit);
}

void MeshRenderer::Fields(FieldVisitor& v) {
    v("mesh", mesh);
    v("size", size);
    v("radius", radius);
    v("height", height);
    v("direction", direction);
    v("center", center);
    v("material", material);
    v("castShadows", castShadows);
    v("receiveShadows", receiveShadows);
}

void MeshRenderer::Awake() {
    RenderSystem::Get().Add(*this);
}

void MeshRenderer::OnDestroy() {
    RenderSystem::Get().Remove(*this);
}

bool MeshRenderer::Place(MeshPlacement& out) const {
    const Transform& t = transform();
    const Vector3 lossy = t.lossyScale();
    const Vector3 scale = glm::abs(lossy);
    const glm::mat4 body =
        glm::translate(glm::mat4(1), t.position()) * glm::mat4_cast(t.rotation());

    MeshKind kind = mesh;
    Vector3 offset = center, edges = size;
    float r = radius, h = height;
    int axis = direction;
    if (kind == MeshKind::Collider) {
        Collider* c = collider_.Get();
        if (!c) {
            c = gameObject().GetComponent<Collider>();
            collider_ = c;
        }
        if (!c) return false;
        ColliderShape shape;
        c->Describe(shape);
        offset += shape.center;
        switch (shape.type) {
            case ColliderShape::Type::Box:
                kind = MeshKind::Box;
                edges = shape.size;
                break;
            case ColliderShape::Type::Sphere:
                kind = MeshKind::Sphere;
                r = shape.radius;
                break;
            case ColliderShape::Type::Capsule:
                kind = MeshKind::Capsule;
                r = shape.radius;
                h = shape.height;
                axis = shape.direction;
                break;
            case ColliderShape::Type::Mesh:
                out.shape = MeshPlacement::Shape::Mesh;
                out.collider = static_cast<const MeshCollider*>(c);
                out.meshVersion = shape.meshVersion;
                out.stretch = 0;
                // The physics scales a mesh's vertices, sign and all, and gives it no offset.
                out.model = glm::scale(glm::translate(body, center * lossy), lossy);
                return shape.triangles && !shape.triangles->empty();
        }
    }

    out.collider = nullptr;
    out.meshVersion = 0;
    out.stretch = 0;
    const glm::mat4 at = glm::translate(body, offset * lossy);
    axis = std::clamp(axis, 0, 2);
    const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    switch (kind) {
        case MeshKind::Box:
            out.shape = MeshPlacement::Shape::Box;
            out.model = Scaled(at, glm::abs(edges) * scale);
            return true;
        case MeshKind::Plane:
            out.shape = MeshPlacement::Shape::Plane;
            out.model = Scaled(
                at, Vector3(std::abs(edges.x) * scale.x, scale.y, std::abs(edges.z) * scale.z));
            return true;
        case MeshKind::Sphere: {
            const float world = std::abs(r) * std::max({scale.x, scale.y, scale.z});
            if (world <= 0) return false;
            out.shape = MeshPlacement::Shape::Sphere;
            out.model = Scaled(at, Vector3(world));
            return true;
        }
        case MeshKind::Capsule: {
            const float worldRadius = std::abs(r) * across;
            if (worldRadius <= 0) return false;
            const float worldHeight = std::max(std::abs(h) * scale[axis], 2 * worldRadius);
            out.shape = MeshPlacement::Shape::Capsule;
            out.model = Scaled(at * glm::mat4(RotationFromYTo(axis)), Vector3(worldRadius));
            out.stretch = (worldHeight * 0.5f - worldRadius) / worldRadius;
            return true;
        }
        case MeshKind::Cylinder: {
            const float worldRadius = std::abs(r) * across;
            if (worldRadius <= 0) return false;
            out.shape = MeshPlacement::Shape::Cylinder;
            out.model = Scaled(at * glm::mat4(RotationFromYTo(axis)),
                               Vector3(worldRadius, std::abs(h) * scale[axis] * 0.5f, worldRadius));
            return true;
        }
        case MeshKind::Collider:
            break;
    }
    return false;
}

}  // namespace engine
