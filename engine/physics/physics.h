#pragma once
// World queries and settings. Queries see colliders as of the last physics step or sync:
// the fixed steps, the end of every frame and SyncTransforms() push moved transforms into
// the world. Results come nearest first (casts) or in collider creation order (overlaps).

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/layers.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

// Whether a query sees trigger colliders. UseGlobal follows Physics::queriesHitTriggers.
enum class QueryTriggerInteraction : uint8_t { UseGlobal, Ignore, Collide };

class RaycastHit {
  public:
    Collider* collider() const { return collider_; }
    Rigidbody* rigidbody() const;
    Transform* transform() const;
    Vector3 point() const { return point_; }
    Vector3 normal() const { return normal_; }
    float distance() const { return distance_; }

  private:
    friend class Physics;
    Collider* collider_ = nullptr;
    Vector3 point_{0, 0, 0};
    Vector3 normal_{0, 1, 0};
    float distance_ = 0;
};

class Physics {
  public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Casts longer than this are cut here, so single-precision maths stays exact enough.
    static constexpr float kMaxCastDistance = 10000;

    static Vector3 gravity();
    static void gravity(const Vector3& metresPerSecondSquared);  // default (0, -9.81, 0)
    static bool queriesHitTriggers();
    static void queriesHitTriggers(bool on);  // default true

    // The layer collision matrix: ignored pairs of layers neither collide nor report
    // trigger contacts. Symmetric; everything collides by default.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    // Two colliders that neither collide nor report trigger or collision contacts with each
    // other, whatever their layers; contacts they have end at the next step. Kept while
    // either is out of the world, forgotten when one is destroyed. Between two bodies of
    // several colliders, they still push each other unless every pair of their colliders
    // is ignored.
    static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    static bool GetIgnoreCollision(const Collider& a, const Collider& b);
    // The layers that `layer` collides with.
    static int32_t GetLayerCollisionMask(int layer);

    // Pushes every moved transform into the world now.
    static void SyncTransforms();

    // A ray starting inside a collider does not hit that collider.
    static bool Raycast(const Vector3& origin, const Vector3& direction,
                        float maxDistance = kInfinity, int32_t layerMask = kAllLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, int32_t layerMask = kAllLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Every collider along the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(
        const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
        int32_t layerMask = kAllLayers,
        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Sweeps: colliders already overlapping the shape at its start are not hit.
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                           RaycastHit& hit, float maxDistance = kInfinity,
                           int32_t layerMask = kAllLayers,
                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool CapsuleCast(const Vector3& point1, const Vector3& point2, float radius,
                            const Vector3& direction, RaycastHit& hit,
                            float maxDistance = kInfinity, int32_t layerMask = kAllLayers,
                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

    // Colliders overlapping the shape, in creation order. The NonAlloc forms fill `results`
    // up to its size and return how many they wrote.
    static std::vector<Collider*> OverlapSphere(
        const Vector3& center, float radius, int32_t layerMask = kAllLayers,
        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static int OverlapSphereNonAlloc(
        const Vector3& center, float radius, std::span<Collider*> results,
        int32_t layerMask = kAllLayers,
        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // A capsule between the centres of its two end spheres.
    static std::vector<Collider*> OverlapCapsule(
        const Vector3& point0, const Vector3& point1, float radius, int32_t layerMask = kAllLayers,
        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static int OverlapCapsuleNonAlloc(
        const Vector3& point0, const Vector3& point1, float radius, std::span<Collider*> results,
        int32_t layerMask = kAllLayers,
        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static std::vector<Collider*> OverlapBox(
        const Vector3& center, const Vector3& halfExtents,
        const Quaternion& orientation = Quaternion(1, 0, 0, 0), int32_t layerMask = kAllLayers,
        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(const Vector3& center, float radius, int32_t layerMask = kAllLayers,
                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool CheckCapsule(const Vector3& point0, const Vector3& point1, float radius,
                             int32_t layerMask = kAllLayers,
                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
};

}  // namespace engine
