#include "engine/input/joystick.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/scene/fields.h"
#include "engine/ui/event_system.h"

namespace engine {

namespace {

// Longer than the unit circle: brought back onto it, keeping the direction.
Vector2 ClampToUnit(Vector2 v) {
    const float length = glm::length(v);
    return length > 1 ? v / length : v;
}

float KeyAxis(KeyCode negative1, KeyCode negative2, KeyCode positive1, KeyCode positive2) {
    const bool neg = Input::GetKey(negative1) || Input::GetKey(negative2);
    const bool pos = Input::GetKey(positive1) || Input::GetKey(positive2);
    return static_cast<float>(pos) - static_cast<float>(neg);
}

Vector2 FromKeys() {
    using K = KeyCode;
    return ClampToUnit({KeyAxis(K::A, K::LeftArrow, K::D, K::RightArrow),
                        KeyAxis(K::S, K::DownArrow, K::W, K::UpArrow)});
}

Vector2 FromGamepad(float deadZone) {
    const Vector2 raw =
        ClampToUnit({Input::GetAxis(GamepadAxis::LeftX), Input::GetAxis(GamepadAxis::LeftY)});
    const float dz = std::clamp(deadZone, 0.0f, 0.99f);
    const float length = glm::length(raw);
    if (length <= dz) return {0, 0};
    // Radial, and rescaled, so that leaving the dead zone starts from 0 instead of jumping
    // to the dead zone's edge.
    return raw / length * ((length - dz) / (1 - dz));
}

// Asked once a press, at the press point rather than where the pointer has got to: a drag
// that starts on the stick may cross a button without becoming the button's.
bool LandsOnUi(Vector2 point) {
    EventSystem* system = EventSystem::current();
    if (!system) return false;
    static std::vector<RaycastResult> hits;  // kept between presses: no allocation a press
    PointerEventData data(system);
    data.position = point;
    system->RaycastAll(data, hits);
    const bool any = !hits.empty();
    hits.clear();  // the references would otherwise outlive a scene
    return any;
}

}  // namespace

// ---------------------------------------------------------------- Joystick

void Joystick::OnEnable() {
    InputSystem::Get().Add(*this);
}

void Joystick::OnDisable() {
    InputSystem::Get().Remove(*this);
    axes_ = {0, 0};
}

void Joystick::Refresh() {
    const Vector2 v = Sample();
    // NaN from a script reads as rest rather than spreading into every movement.
    axes_ = {v.x == v.x ? std::clamp(v.x, -1.0f, 1.0f) : 0.0f,
             v.y == v.y ? std::clamp(v.y, -1.0f, 1.0f) : 0.0f};
}

// ---------------------------------------------------------------- OnScreenJoystick

bool OnScreenJoystick::dragging() const {
    return dragging_;
}

Vector2 OnScreenJoystick::center() const {
    return Input::pointerPressPosition();
}

JoystickVisual OnScreenJoystick::Visual() const {
    if (!dragging_ || radius <= 0) return {};
    const Vector2 c = Input::pointerPressPosition();
    const Vector2 offset = Input::pointerPosition() - c;
    const float length = glm::length(offset);
    return {true, c, length > radius ? c + offset * (radius / length) : c + offset, radius};
}

Vector2 OnScreenJoystick::Sample() {
    Vector2 best{0, 0};
    float bestLength = 0;
    auto consider = [&](Vector2 v) {
        const float length = glm::length(v);
        if (length > bestLength) {
            best = v;
            bestLength = length;
        }
    };
    if (!Input::GetPointer()) {
        pressJudged_ = false;
    } else if (!pressJudged_ || Input::GetPointerDown()) {
        // A new press, or one under way when the stick was enabled.
        pressOnUi_ = LandsOnUi(Input::pointerPressPosition());
        pressJudged_ = true;
    }
    dragging_ = Input::GetPointer() && !pressOnUi_;
    if (dragging_ && radius > 0)
        consider(ClampToUnit((Input::pointerPosition() - Input::pointerPressPosition()) / radius));
    consider(FromKeys());
    consider(FromGamepad(gamepadDeadZone));
    return best;
}

void OnScreenJoystick::OnDisable() {
    Joystick::OnDisable();
    // Enabled again mid-press, it judges that press afresh.
    pressJudged_ = false;
    dragging_ = false;
}

void OnScreenJoystick::Fields(FieldVisitor& v) {
    v("radius", radius);
    v("gamepadDeadZone", gamepadDeadZone);
}

}  // namespace engine
