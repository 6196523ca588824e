/*
 * Starts the engine and runs the small scene picked by name, passing on the run length, the output
 * stream and the hook called between frames. The character scene is built here: a floor, a camera,
 * a walking character and an input manager fed by a scripted stick, all stepped at a fixed 1/60 s.
 * Each pass of its loop sets the button moments, prints a table row on some frames, steps the
 * world and then asks the hook whether to go on.
 */
#include "app/sandbox.h"

#include <fmt/format.h>

#include "app/sandbox_economy.h"
#include "app/sandbox_props.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/character/movement_input.h"
#include "engine/character/third_person_controller.h"
#include "engine/character/walking_character.h"
#include "engine/core/enum_names.h"
#include "engine/core/time.h"
#include "engine/input/scripted_joystick.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/rig/puppet.h"
#include "engine/runtime/engine.h"
#include "engine/scene/asset.h"
#include "engine/scene/world.h"
#include "toolkit/movement/player_character_input_manager.h"

namespace app {

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Drawn in a window as what it collides as; headless, a renderer changes nothing.
void Looks(engine::GameObject& o, const engine::Color& color) {
    auto& look = o.AddComponent<engine::MeshRenderer>();
    look.mesh = engine::MeshKind::Collider;
    look.material.color = color;
}

// One character on a floor, driven through the input manager by a scripted stick, as a
// player would: stand, walk, jump, sprint, curve, walk backwards, fall limp, get up.
int CharacterSandbox(float seconds, std::ostream& out, const SandboxFrames& shown) {
    engine::World& world = engine::World::Get();

    // The box is 1 high and centred at y -0.5, so its top lies at y 0, where the character is
    // built.
    engine::GameObject& floor = world.CreateObject("Floor");
    floor.transform().position({0, -0.5f, 0});
    floor.AddComponent<engine::BoxCollider>().size({40, 1, 40});
    Looks(floor, {0.80f, 0.76f, 0.68f, 1});

    engine::GameObject& eye = world.CreateObject("Main Camera");
    eye.transform().position({0, 8, -10});
    eye.transform().eulerAngles({35, 0, 0});
    eye.AddComponent<engine::Camera>().mainCamera(true);

    auto& controller = engine::Assets::Load<engine::AnimatorController>("animators/guy");
    engine::WalkingCharacter guy = engine::BuildWalkingCharacter("Guy", {0, 0, 0}, controller);
    for (int i = 0; i < engine::kHumanBoneCount; ++i) {
        // Bone can give null, and a bone without a collider has no shape for the Collider mesh to
        // draw.
        engine::Transform* bone = guy.ragdoll.Bone(static_cast<engine::HumanBone>(i));
        if (bone && bone->gameObject().GetComponent<engine::Collider>())
            Looks(bone->gameObject(), {0.18f, 0.38f, 0.92f, 1});
    }

    engine::GameObject& stick = world.CreateObject("Joystick");
    auto& joystick = stick.AddComponent<engine::ScriptedJoystick>();
    // Each key is a time in seconds and a stick position. The loop below sets sprint from 3 to 4.5
    // s and MoveForwardBack from 6 to 8 s, so a key moved here needs its button moment moved too.
    joystick.keys = {{0, {0, 0}},          {1, {0, 1}},  {3, {1, 0}},
                     {4.5f, {0.5f, 0.5f}}, {6, {0, -1}}, {8, {0, 0}}};

    engine::GameObject& managerObject = world.CreateObject("InputManager");
    auto& manager = managerObject.AddComponent<Korvel::PlayerCharacterInputManager>();
    manager.type = Korvel::PlayerCharacterInputSystemType::ThirdPerson;
    manager.joystick = &joystick;
    manager.SetTarget(&guy.root->transform());

    out << "t       x       y       z     yaw  grounded  state                      motion  puppet "
           " hips\n";
    // The 0.5 rounds to the nearest frame: the quotient can land just under a whole number, and a
    // bare cast would drop a frame. The loop includes the last index, so 1 s gives 60 here and 61
    // steps.
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int frame = 0; frame <= frames; ++frame) {
        const float t = frame * kFrame;
        // The moments a player would press something besides the stick.
        if (frame == static_cast<int>(2.0f / kFrame)) guy.input->jump = true;
        if (frame == static_cast<int>(3.0f / kFrame)) guy.input->sprint = true;
        if (frame == static_cast<int>(4.5f / kFrame)) guy.input->sprint = false;
        if (frame == static_cast<int>(6.0f / kFrame)) manager.MoveForwardBack = true;
        if (frame == static_cast<int>(8.0f / kFrame)) {
            manager.MoveForwardBack = false;
            guy.ragdoll.puppet->state(engine::PuppetState::Dead);
        }
        if (frame == static_cast<int>(10.0f / kFrame))
            guy.ragdoll.puppet->state(engine::PuppetState::Alive);

        // A row every quarter of a second, read before the step: it shows what the previous frame
        // left, and the row at t 0 shows the scene as built.
        if (frame % 15 == 0) {
            const engine::Vector3 p = guy.character->transform().position();
            const float yaw = guy.character->transform().eulerAngles().y;
            out << fmt::format(
                "{:5.2f} {:7.2f} {:7.2f} {:7.2f} {:7.1f}  {:8}  {:26} {:6.2f}  {:6}  {:4.2f}\n", t,
                p.x, p.y, p.z, yaw, guy.mover->grounded() ? "yes" : "no",
                guy.animator->GetCurrentStateName(0), guy.animator->GetFloat("MotionSpeed"),
                engine::EnumName(guy.ragdoll.puppet->state()),
                guy.ragdoll.hips->transform().position().y);
        }
        world.Frame(kFrame);
        if (!shown.Shown()) break;
    }
    return 0;
}

}  // namespace

int RunSandbox(const std::string& name, float seconds, std::ostream& out,
               const SandboxFrames& frames) {
    // Comes before the choice of scene, since the scenes create objects in the world at once.
    engine::StartEngine();
    if (name == "character") return CharacterSandbox(seconds, out, frames);
    if (name == "economy") return EconomySandbox(seconds, out, frames);
    if (name == "props") return PropsSandbox(seconds, out, frames);
    // No scene has this name; 2 keeps that apart from the 1 of a scene that failed.
    return 2;
}

}  // namespace app
