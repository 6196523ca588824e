/*
 * Turns a stick reading or a target's position into a flat world direction at each fixed step and
 * passes it to the character as move axes. In both drivers FixedUpdate checks the references,
 * HandleCharacterInput finds the direction and Planar packs it for SetInputs.
 */
#include "toolkit/movement/easy_character_controller.h"

#include "engine/render/camera.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/movement/movement_math.h"

namespace Korvel {

namespace {

// The main camera's heading, degrees; a scene without one is driven in world axes.
float CameraHeading() {
    const engine::Camera* camera = engine::Camera::main();
    return camera ? camera->transform().eulerAngles().y : 0;
}

// Only the move axes; the rest zero or false, and no camera rotation: world axes.
PlayerCharacterInputs Planar(const engine::Vector3& direction) {
    PlayerCharacterInputs inputs;
    inputs.MoveAxisForward = direction.z;
    inputs.MoveAxisRight = direction.x;
    return inputs;
}

void LookAt(EasyCharacterMove* value) {
    if (value)
        EventManager::CameraLookAt.Invoke(engine::Ref<engine::Transform>(&value->transform()));
}

}  // namespace

// -- the joystick driver --

void EasyCharacterController::Fields(engine::FieldVisitor& v) {
    v("characterMove", characterMove);
    v("joystick", joystick);
}

void EasyCharacterController::FixedUpdate() {
    // Without a joystick nothing is sent, and the character keeps the last intent it was given.
    if (characterMove && joystick) HandleCharacterInput(true);
}

void EasyCharacterController::HandleCharacterInput(bool joy) {
    const engine::Joystick* stick = joystick.Get();
    const float h = joy && stick ? stick->Horizontal() : 0;
    const float v = joy && stick ? stick->Vertical() : 0;
    const PlayerCharacterInputs inputs =
        Planar(movement_math::CameraRelative(h, v, CameraHeading()));
    if (EasyCharacterMove* c = characterMove.Get()) c->SetInputs(inputs);
}

void EasyCharacterController::ChangeCharacter(EasyCharacterMove* value) {
    // Must come before the assignment, because HandleCharacterInput sends to whichever character
    // is still set.
    if (!value) HandleCharacterInput(false);
    characterMove = value;
    LookAt(value);
}

// -- the target follower --

void EasyCharacterTargetControler::Fields(engine::FieldVisitor& v) {
    v("closeDistance", closeDistance);
    v("characterMove", characterMove);
    v("playerBody", playerBody);
    v("target", target);
}

void EasyCharacterTargetControler::FixedUpdate() {
    if (characterMove && target) HandleCharacterInput(true);
}

void EasyCharacterTargetControler::HandleCharacterInput(bool joy) {
    EasyCharacterMove* c = characterMove.Get();
    const engine::Transform* to = target.Get();
    engine::Vector3 direction(0);
    if (joy && c && to) {
        engine::Vector3 d = to->position() - c->transform().position();
        // Height is dropped before measuring, so a target straight overhead counts as reached. A
        // target 3 m away in x and 4 m in z gives distance 5 and direction (0.6, 0, 0.8). The 1e-5
        // test keeps the division valid when closeDistance is 0.
        d.y = 0;
        const float distance = glm::length(d);
        if (distance >= closeDistance && distance > 1e-5f) direction = d / distance;
    }
    if (c) c->SetInputs(Planar(direction));
}

void EasyCharacterTargetControler::ChangeCharacter(EasyCharacterMove* value) {
    if (!value) HandleCharacterInput(false);
    characterMove = value;
    LookAt(value);
}

}  // namespace Korvel
