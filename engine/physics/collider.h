#pragma once
// The base of every collider: a shape on its object's layer, solid or a trigger. A collider
// is in the physics world while it is enabled and its object is active in the hierarchy.
// When either stops (or it is destroyed) it leaves the world at once, and the trigger and
// collision contacts it had end there and then with their exit callbacks.
//
// A Rigidbody on the same object takes that object's solid colliders as its shape; triggers
// on that object follow the body. Colliders without a body on their own object (child
// objects of a body included) go where their transforms put them.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class Rigidbody;
namespace physics_internal {
class Simulation;
struct ColliderState;
}  // namespace physics_internal

// What a collider asks the physics world to build, in the collider's own object space.
struct ColliderShape {
    enum class Type : uint8_t { Box, Sphere, Capsule, Mesh };
    Type type = Type::Box;
    Vector3 center{0, 0, 0};
    Vector3 size{1, 1, 1};                           // box, edge lengths
    float radius = 0.5f;                             // sphere, capsule
    float height = 2.0f;                             // capsule, end to end
    int direction = 1;                               // capsule axis: 0 = X, 1 = Y, 2 = Z
    const std::vector<Vector3>* vertices = nullptr;  // mesh
    const std::vector<int32_t>* triangles = nullptr;
    uint64_t meshVersion = 0;
    bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
  public:
    Collider();
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void isTrigger(bool on);
    // The Rigidbody on this collider's own object, while both are in the world.
    Rigidbody* attachedRigidbody() const;
    // Creation order of colliders; contact callbacks are sorted by it.
    uint64_t serial() const { return serial_; }

    // The surface as world-space triangles, appended (boxes and meshes; the round shapes
    // add nothing). For baking navigation from level geometry.
    virtual void AppendTriangles(std::vector<Vector3>& vertices,
                                 std::vector<int32_t>& indices) const;

    void Fields(FieldVisitor& v) override;
    void OnEnable() final;
    void OnDisable() final;

    virtual void Describe(ColliderShape& shape) const = 0;

  protected:
    // Subclasses call this from their setters, so a change is applied before the next
    // query or step rather than discovered by the per-step check.
    void ShapeChanged();

    bool isTrigger_ = false;

  private:
    friend class physics_internal::Simulation;
    uint64_t serial_;
    std::unique_ptr<physics_internal::ColliderState> state_;
};

}  // namespace engine
