#pragma once
// TargetPose: marks a target point. It remembers where it stood when play started, can be
// put back there, and describes the small red sphere an editor draws for it.

#include "engine/core/math.h"
#include "engine/scene/component.h"

class TargetPose : public engine::Component {
  public:
    float radius = 0.15f;             ///< of the editor's sphere, metres [Limit: >= 0]
    engine::Vector3 offset{0, 0, 0};  ///< where the sphere is drawn, from the object's position
    engine::Vector3 oldPosition{0, 0, 0};  ///< the world position when play started

    // What the editor draws: a wire sphere.
    struct WireSphere {
        engine::Vector3 center;
        float radius;
        engine::Color color;
    };
    WireSphere OnDrawGizmos() const;

    // The editor's hook when the component is added or reset: the object goes back to
    // oldPosition, which for a component just added is the world origin.
    void Reset();

    void Start() override;
    void Fields(engine::FieldVisitor& v) override;
};
