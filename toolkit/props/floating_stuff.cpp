/*
 * Bobs an object between its starting local height and `upDownDistance` above it, while turning it
 * about its own up axis. Start records the lower height, and `upDown` carries the direction from
 * one frame to the next.
 */
#include "toolkit/props/floating_stuff.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

namespace Korvel {

namespace {
// How far beyond each turning height the easing aims.
constexpr float kOvershoot = 0.1f;
}  // namespace

void FloatingStuff::Start() {
    oldY = transform().localPosition().y;
}

void FloatingStuff::Update() {
    const float dt = engine::Time::deltaTime();
    const float t = std::clamp(upDownSpeed * dt, 0.0f, 1.0f);
    engine::Vector3 p = transform().localPosition();
    const float top = oldY + upDownDistance;
    bool fall = !upDown;
    if (upDown && p.y < top) {
        // Each step covers a share t of the remaining gap, so with t below 1 aiming at `top`
        // itself would only creep towards it. With top 1, p.y 0.9 and t 0.1, the aim is 1.1 and
        // p.y becomes 0.92.
        p.y += (top + kOvershoot - p.y) * t;
        transform().localPosition(p);
        if (p.y >= top) {
            upDown = false;
            fall = true;
        }
    }
    // After a turn at the top, the first downward step follows in the same frame, from the raised
    // p.y.
    if (fall) {
        p.y += (oldY - kOvershoot - p.y) * t;
        transform().localPosition(p);
        if (p.y <= oldY) upDown = true;
    }
    transform().Rotate(engine::kUp, rotationSpeed * dt, engine::Space::Self);
}

void FloatingStuff::Fields(engine::FieldVisitor& v) {
    v("upDownDistance", upDownDistance);
    v("upDownSpeed", upDownSpeed);
    v("rotationSpeed", rotationSpeed);
    v("upDown", upDown);
    v("oldY", oldY);
}

}  // namespace Korvel
