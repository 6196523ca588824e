/*
 * Turns the stick's deflection into a world direction and passes it to one of two receivers,
 * chosen by `type`. FixedUpdate is the gate: it checks Pause and the references, then calls Send
 * for the movement record or HandleCharacterInput for the motor. Both go through Heading and
 * CameraRelative, but Send takes the camera from CommonKorvel and HandleCharacterInput from
 * Camera::main. SetTarget decides which record Send and Jump write to.
 */
#include "toolkit/movement/player_character_input_manager.h"

#include <cmath>

#include "engine/character/movement_input.h"
#include "engine/input/input.h"
#include "engine/input/joystick.h"
#include "engine/render/camera.h"
#include "engine/scene/fields.h"
#include "toolkit/core/common_korvel.h"
#include "toolkit/movement/easy_character_move.h"

namespace Korvel {

namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// Depth first in child order, skipping whatever is not active in the hierarchy.
engine::MovementInput* FindInActiveDescendants(engine::Transform& t) {
    // GetComponentInChildren tries each child itself before going deeper. Starting from the
    // children leaves out t's own object, which SetTarget has already tried.
    for (int i = 0; i < t.childCount(); ++i)
        if (auto* found =
                t.GetChild(i).gameObject().GetComponentInChildren<engine::MovementInput>())
            return found;
    return nullptr;
}

}  // namespace

engine::Vector2 PlayerCharacterInputManager::CameraRelative(float h, float v, float yawDegrees) {
    const float theta = yawDegrees * kDegreesToRadians;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    // At a yaw of 90 degrees c is 0 and s is 1, so a stick pushed fully up, (0, 1), gives (1, 0):
    // world +X. A half-pushed stick still gives a vector of length 0.5.
    return {h * c + v * s, -h * s + v * c};
}

float PlayerCharacterInputManager::Heading(const engine::Camera* camera) {
    return camera ? camera->transform().eulerAngles().y : 0.0f;
}

void PlayerCharacterInputManager::SetTarget(engine::Transform* t) {
    target = nullptr;
    if (!t) return;
    if (auto* own = t->gameObject().GetComponent<engine::MovementInput>())
        target = own;
    else
        target = FindInActiveDescendants(*t);
}

void PlayerCharacterInputManager::Jump() {
    // No method of this class lowers the flag again, so two requests before the record is read
    // count as one jump.
    if (engine::MovementInput* record = target.Get()) record->jump = true;
}

void PlayerCharacterInputManager::Send() {
    engine::MovementInput* record = target.Get();
    const engine::Joystick* joy = joystick.Get();
    if (!record || !joy) return;
    const engine::Vector2 d =
        CameraRelative(joy->Horizontal(), joy->Vertical(), Heading(CommonKorvel::Camera()));
    record->move = d;
    record->walkBackward = MoveForwardBack;
}

void PlayerCharacterInputManager::HandleCharacterInput(bool joy) {
    EasyCharacterMove* motor = targetMove.Get();
    if (!motor) return;
    // A null stick leaves both axes at 0, and the motor is still sent inputs, so it gets an
    // explicit rest instead of no call.
    const engine::Joystick* stick = joy ? joystick.Get() : nullptr;
    const float h = stick ? stick->Horizontal() : 0.0f;
    const float v = stick ? stick->Vertical() : 0.0f;
    const engine::Vector2 d = CameraRelative(h, v, Heading(engine::Camera::main()));
    PlayerCharacterInputs inputs{};
    // `d` holds world (X, Z), so its y is the Z part and goes in as forward.
    inputs.MoveAxisForward = d.y;
    inputs.MoveAxisRight = d.x;
    inputs.MoveForwardBack = MoveForwardBack;
    // All zero, not the identity: the motor's rotation formula leaves vectors unchanged
    // under it, so the axes above stay in world space.
    inputs.CameraRotation = engine::Quaternion(0, 0, 0, 0);
    motor->SetInputs(inputs);
}

void PlayerCharacterInputManager::FixedUpdate() {
    // Pause gates this step only: Jump, Send and HandleCharacterInput do not look at it when
    // called directly.
    if (Pause) return;
    switch (type) {
        case PlayerCharacterInputSystemType::Easy:
            if (targetMove && joystick) HandleCharacterInput(true);
            break;
        case PlayerCharacterInputSystemType::ThirdPerson:
            // Has to come before the key is read, because the jump is written straight through
            // `target`.
            if (!target) break;
            if (engine::Input::GetKeyDown(engine::KeyCode::Space)) target->jump = true;
            if (joystick) Send();
            break;
        case PlayerCharacterInputSystemType::Empty:
            break;
    }
}

void PlayerCharacterInputManager::Fields(engine::FieldVisitor& v) {
    v("type", type);
    v("MoveForwardBack", MoveForwardBack);
    v("Pause", Pause);
    v("joystick", joystick);
    v("target", target);
    v("targetMove", targetMove);
}

}  // namespace Korvel
