/*
 * Derives a wheel's roll for the frame from how fast its agent moves.
 */
#include "toolkit/props/wheel_agent_rotate.h"

#include <glm/geometric.hpp>

#include "engine/core/time.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

void WheelAgentRotate::Update() {
    const engine::NavMeshAgent* walker = agent.Get();
    if (!walker) return;
    // A length has no sign, so the agent's heading does not affect the roll. At 2 units a second,
    // `speed` 360 and dt 0.02 the turn is -14.4 degrees.
    const float v = glm::length(walker->velocity());
    transform().Rotate(engine::kRight, -speed * v * engine::Time::deltaTime(), engine::Space::Self);
}

void WheelAgentRotate::Fields(engine::FieldVisitor& v) {
    v("speed", speed);
    v("agent", agent);
}
