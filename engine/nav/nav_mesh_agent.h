#pragma once
// A walker on the navigation mesh. While enabled on an active object it is one agent of
// the crowd (navigation_system.h), which every frame moves the object's transform along
// the mesh towards the destination at `speed`, steering around the other agents and
// turning the object towards where it goes. Disabled, it leaves the crowd and the object
// stays where it is; enabled again, it joins at the object's current place.
//
// The object may be moved by someone else at any time (a rebirth, a knock-back): the
// agent notices at its next step and carries on from there.
//
// Defaults, chosen for quick humanoid walkers: 3.5 m/s; 12 m/s² (full speed in about
// 0.3 s); 360 degrees/s (an about-turn in half a second: a walker that drifts sideways for
// a second reads as sluggish); braking so that it comes to rest at its destination instead
// of overshooting it; and stopping 0.1 m short, close enough that "within a few tenths of
// a metre" counts it as arrived. Radius 0.4 m and height 1.8 m match the bake's defaults.

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class NavMeshAgent : public Component {
  public:
    // -- movement --
    // Top speed along the path, m/s. [Limit: >= 0]
    float speed() const { return speed_; }
    void speed(float v) { speed_ = v < 0 ? 0 : v; }
    // Speeding up and braking, m/s². [Limit: > 0]
    float acceleration() const { return acceleration_; }
    void acceleration(float v) { acceleration_ = v > kMinAcceleration ? v : kMinAcceleration; }
    // Turning towards the direction of travel, degrees/s. [Limit: >= 0]
    float angularSpeed() const { return angularSpeed_; }
    void angularSpeed(float v) { angularSpeed_ = v < 0 ? 0 : v; }
    // It comes to rest this short of the destination, m. [Limit: >= 0]
    float stoppingDistance() const { return stoppingDistance_; }
    void stoppingDistance(float v) { stoppingDistance_ = v < 0 ? 0 : v; }

    // A stopped agent keeps its place (others steer around it) and reports zero velocity;
    // clearing the flag resumes the walk to the destination. Kept while disabled.
    bool isStopped() const { return isStopped_; }
    void isStopped(bool stopped) { isStopped_ = stopped; }

    // -- body, for avoidance: metres [Limits: radius >= 0.05, height >= 0.05] --
    float radius() const { return radius_; }
    void radius(float v) { radius_ = v > kMinRadius ? v : kMinRadius; }
    float height() const { return height_; }
    void height(float v) { height_ = v > kMinHeight ? v : kMinHeight; }
    // Height of the object's origin above the mesh surface it stands on, m.
    float baseOffset() const { return baseOffset_; }
    void baseOffset(float v) { baseOffset_ = v; }

    // -- where to --
    // Walks to the mesh point nearest to `target` (looked for within 5 m). False, and the
    // agent stands still, when there is no mesh near it; with no mesh baked yet the target
    // is kept and taken up once one is. Never throws.
    bool SetDestination(const Vector3& target);
    const Vector3& destination() const { return destination_; }  // as asked for
    void destination(const Vector3& target) { SetDestination(target); }
    void ResetPath();  // forgets the destination; the agent brakes to a halt
    bool hasPath() const { return hasPath_; }
    bool pathPending() const { return pathPending_; }
    // Along the path to its end; infinity while the end is farther than the corners known.
    float remainingDistance() const { return remainingDistance_; }

    // -- state, as of the last navigation step --
    // World-space, m/s. Zero while disabled, stopped, or off the mesh; safe to read always.
    Vector3 velocity() const { return velocity_; }
    bool isOnNavMesh() const { return onNavMesh_; }
    // Moves the object to `position` at once; the agent carries on from there.
    void Warp(const Vector3& position);

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    static constexpr float kMinAcceleration = 0.01f;
    static constexpr float kMinRadius = 0.05f;
    static constexpr float kMinHeight = 0.05f;

  private:
    friend class NavigationSystem;
    void ClearMotion();

    float speed_ = 3.5f;
    float acceleration_ = 12;
    float angularSpeed_ = 360;
    float stoppingDistance_ = 0.1f;
    float radius_ = 0.4f;
    float height_ = 1.8f;
    float baseOffset_ = 0;
    bool isStopped_ = false;

    // The destination as asked for, and where it lies on the mesh of `snapGeneration_`.
    Vector3 destination_{0, 0, 0};
    Vector3 destinationOnMesh_{0, 0, 0};
    uint32_t destinationPolygon_ = 0;
    uint64_t snapGeneration_ = 0;
    bool hasDestination_ = false;
    bool destinationChanged_ = false;

    // Written by the navigation step.
    Vector3 velocity_{0, 0, 0};
    float remainingDistance_ = 0;
    bool hasPath_ = false;
    bool pathPending_ = false;
    bool onNavMesh_ = false;
    int entry_ = -1;  // in the navigation system's table
};

}  // namespace engine
