#pragma once
// The collider shapes. Sizes are in the object's own space and scale with its transform's
// lossy scale (spheres and capsule radii by the largest relevant axis).

#include <cstdint>
#include <vector>

#include "engine/physics/collider.h"

namespace engine {

class BoxCollider final : public Collider {
  public:
    const Vector3& center() const { return center_; }
    void center(const Vector3& c);
    const Vector3& size() const { return size_; }
    void size(const Vector3& s);  ///< edge lengths [Limit: >= 0; > 0 in a file]

    void AppendTriangles(std::vector<Vector3>& vertices,
                         std::vector<int32_t>& indices) const override;
    void Fields(FieldVisitor& v) override;
    void Describe(ColliderShape& shape) const override;

  private:
    Vector3 center_{0, 0, 0};
    Vector3 size_{1, 1, 1};
};

class SphereCollider final : public Collider {
  public:
    const Vector3& center() const { return center_; }
    void center(const Vector3& c);
    float radius() const { return radius_; }
    void radius(float r);  ///< [Limit: >= 0; > 0 in a file]

    void Fields(FieldVisitor& v) override;
    void Describe(ColliderShape& shape) const override;

  private:
    Vector3 center_{0, 0, 0};
    float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
  public:
    const Vector3& center() const { return center_; }
    void center(const Vector3& c);
    float radius() const { return radius_; }
    void radius(float r);  ///< [Limit: >= 0; > 0 in a file]
    float height() const { return height_; }
    void height(
        float h);  ///< end to end; below 2 x radius the capsule is a sphere [Limit: > 0 in a file]
    int direction() const { return direction_; }
    void direction(int axis);  ///< 0 = X, 1 = Y, 2 = Z [Limit: 0..2]

    void Fields(FieldVisitor& v) override;
    void Describe(ColliderShape& shape) const override;

  private:
    Vector3 center_{0, 0, 0};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int32_t direction_ = 1;
};

// Triangle-mesh level geometry (floors, ramps). It never joins a Rigidbody: on a body's
// object it simply follows the object's transform.
class MeshCollider final : public Collider {
  public:
    // Three indices per triangle into `vertices`, in the object's own space.
    void SetMesh(std::vector<Vector3> vertices, std::vector<int32_t> triangles);
    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<int32_t>& triangles() const { return triangles_; }

    void AppendTriangles(std::vector<Vector3>& vertices,
                         std::vector<int32_t>& indices) const override;
    void Fields(FieldVisitor& v) override;
    void Describe(ColliderShape& shape) const override;

  private:
    std::vector<Vector3> vertices_;
    std::vector<int32_t> triangles_;
    uint64_t version_ = 0;
};

}  // namespace engine
