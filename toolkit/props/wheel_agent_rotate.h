#pragma once
// A wheel that rolls with its navigation agent: every frame it turns about its own x axis
// by -speed x (the agent's speed) x dt degrees, a roll in step with the distance travelled.
// Without an agent it stands still.

#include "engine/core/handle.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/scene/component.h"

class WheelAgentRotate : public engine::Component {
  public:
    float speed = 360;  ///< degrees of turn per unit of the agent's speed, per second
    engine::Ref<engine::NavMeshAgent> agent;  ///< whose velocity drives the wheel

    void Update() override;
    void Fields(engine::FieldVisitor& v) override;
};
