#pragma once
// What a scene object looks like: a mesh of a built-in shape (or the shape of a collider on
// the same object) in a material. Content files place it:
//
//   {"type": "MeshRenderer", "mesh": "Capsule", "radius": 0.1, "height": 0.4,
//    "material": {"color": [0.2, 0.4, 1, 1]}}
//   {"type": "MeshRenderer", "mesh": "Collider", "material": {"color": "#5A6E7D",
//    "texture": "textures/floor.png", "tiling": [8, 4]}, "castShadows": false}
//
// Sizes work as the colliders' do: in the object's own space, scaled by its transform's
// lossy scale (boxes and planes per axis, spheres and capsule radii by the largest
// relevant axis), so a "Collider" renderer covers exactly what collides. Renderers that
// share a mesh kind and a texture are drawn together, one draw call for all of them,
// whatever their colours and sizes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/enum_names.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class Collider;
class MeshCollider;

enum class MeshKind : int32_t { Box, Sphere, Capsule, Cylinder, Plane, Collider };

template <>
struct EnumNames<MeshKind> {
    static constexpr std::array<std::string_view, 6> names{"Box",      "Sphere", "Capsule",
                                                           "Cylinder", "Plane",  "Collider"};
};

struct Material {
    Color color = Color::White();  ///< as picked (sRGB); an alpha below 1 blends
    // An image under the assets folder, with its extension ("textures/floor.png"), or empty
    // for none. A content file naming one that stb_image cannot read is refused.
    std::string texture;
    Vector2 tiling{1, 1};  ///< texture repeats over the mesh's uv range [Limit: > 0]
    // The colour as it is, without light, shadow or fog: marks on the floor, the dark
    // inside of a hole.
    bool unlit = false;

    void Fields(FieldVisitor& v);
};

// Where a renderer draws this frame, as the renderer needs it: which unit mesh (box of
// edge 1, sphere, capsule and cylinder of radius 1 along Y, plane of edge 1 facing +Y),
// and the matrix from that mesh to the world.
struct MeshPlacement {
    enum class Shape : uint8_t { Box, Sphere, Capsule, Cylinder, Plane, Mesh };
    Shape shape = Shape::Box;
    glm::mat4 model{1};
    // Capsules: how far each half of the unit capsule moves out along its axis, in the
    // unit mesh's units (0 is a sphere).
    float stretch = 0;
    const MeshCollider* collider = nullptr;  // Mesh: whose triangles
    uint64_t meshVersion = 0;                // Mesh: changes when its triangles do
};

class MeshRenderer final : public Component {
  public:
    MeshKind mesh = MeshKind::Box;
    Vector3 size{1, 1, 1};    ///< Box: edge lengths; Plane: x and z [Limit: >= 0]
    float radius = 0.5f;      ///< Sphere, Capsule, Cylinder [Limit: >= 0]
    float height = 2;         ///< Capsule, Cylinder: end to end [Limit: >= 0]
    int32_t direction = 1;    ///< Capsule, Cylinder axis: 0 = X, 1 = Y, 2 = Z
    Vector3 center{0, 0, 0};  ///< in the object's space; added to a collider's own centre
    Material material;
    bool castShadows = true;
    bool receiveShadows = true;

    // This frame's placement; false when there is nothing to draw (a "Collider" renderer
    // on an object without a collider, a shape of no size).
    bool Place(MeshPlacement& out) const;

    void Awake() override;
    void OnDestroy() override;
    void Fields(FieldVisitor& v) override;

  private:
    friend class RenderSystem;
    mutable Ref<Collider> collider_;  // looked up again while missing
    size_t slot_ = SIZE_MAX;          // in RenderSystem's list
};

}  // namespace engine
