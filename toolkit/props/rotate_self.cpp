/*
 * Spins an object at a speed that Update winds up or down by a fixed step each frame. TimeUpdate
 * steers it: it sets the `running` flag that picks between the two and the `addSpeed` step that
 * Update then applies.
 */
#include "toolkit/props/rotate_self.h"

#include <glm/geometric.hpp>

#include "engine/core/time.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "toolkit/props/content_limits.h"

namespace Korvel {

void RotateSelf::TimeUpdate(int32_t time) {
    running = slowTime < time;
    // With the defaults this is 20 / ((3 + 1) * 60), about 0.083 a frame, so some 240 frames take
    // the speed from 20 to 0. It replaces whatever `addSpeed` was set before.
    addSpeed = maxSpeed / ((static_cast<float>(slowTime) + 1) * 60);
}

void RotateSelf::Update() {
    const engine::Vector3 pivot = aroundSelf ? transform().position() : engine::Vector3(0);
    const float sign = clockwise ? 1.0f : -1.0f;
    const float dt = engine::Time::deltaTime();
    // A zero axis has no turn to give (and would turn the transform into NaNs); the speed
    // still winds as it would.
    const bool axis = glm::dot(direction, direction) >= 1e-12f;
    if (running) {
        if (axis) transform().RotateAround(pivot, direction, dt * speed * sign);
        // The step may overshoot: from 19.95 a step of 0.1 gives 20.05, which the next frame cuts
        // back to 20.
        if (speed < maxSpeed)
            speed += addSpeed;
        else
            speed = maxSpeed;
    } else if (speed > 0) {
        speed -= addSpeed;
        if (axis) transform().RotateAround(pivot, direction, dt * speed * sign);
    } else {
        speed = 0;
    }
}

void RotateSelf::Fields(engine::FieldVisitor& v) {
    v("maxSpeed", maxSpeed);
    v("addSpeed", addSpeed);
    v("direction", direction);
    props_detail::Require(v, glm::dot(direction, direction) >= 1e-12f, "direction",
                          "a spin axis, not (0, 0, 0)");
    v("slowTime", slowTime);
    v("running", running);
    v("clockwise", clockwise);
    v("aroundSelf", aroundSelf);
    v("speed", speed);
}

}  // namespace Korvel
