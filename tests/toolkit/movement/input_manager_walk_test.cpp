// The input manager driving a whole guy: a capsule on a floor with its third-person
// controller, walked by a scripted joystick through a turned camera.

#include <gtest/gtest.h>

#include "engine/character/movement_input.h"
#include "engine/character/third_person_controller.h"
#include "engine/input/input.h"
#include "engine/input/scripted_joystick.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/render/camera.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "toolkit/movement/input_manager_types.h"
#include "toolkit/movement/player_character_input_manager.h"

namespace Korvel {
namespace {

// Joins the whole chain: the joystick feeds the manager, the manager writes the record, and the
// third-person controller moves the capsule from it. The tests judge the result by where the guy
// ends up.
class InputManagerWalkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetEngine();
        RegisterInputManagerTypes();

        engine::GameObject& floor = world.CreateObject("floor");
        // The box is 1 high and centred at -0.5, so its top face lies at y = 0, the height the
        // jump test measures from.
        floor.transform().position({0, -0.5f, 0});
        floor.AddComponent<engine::BoxCollider>().size({60, 1, 60});

        auto& camera = world.CreateObject("Main Camera").AddComponent<engine::Camera>();
        camera.mainCamera(true);
        camera.transform().eulerAngles({40, 90, 0});  // looking along world +X

        guy = &world.CreateObject("guy");
        // Starts 5 cm above the floor so that the capsule falls onto it and does not begin inside
        // it.
        guy->transform().position({0, 0.05f, 0});
        guy->AddComponent<engine::CharacterController>().center({0, 1, 0});
        record = &guy->AddComponent<engine::MovementInput>();
        controller = &guy->AddComponent<engine::ThirdPersonController>();

        joy = &world.CreateObject("joystick").AddComponent<engine::ScriptedJoystick>();
        manager = &world.CreateObject("InputManager").AddComponent<PlayerCharacterInputManager>();
        manager->type = PlayerCharacterInputSystemType::ThirdPerson;
        manager->joystick = joy;
        manager->SetTarget(&guy->transform());
        world.Simulate(0.5f);  // settle on the floor
    }
    void TearDown() override { engine::ResetEngine(); }

    // Returns a copy, so a position stored before a walk stays put while the guy moves on.
    engine::Vector3 Position() const { return guy->transform().position(); }

    engine::World& world = engine::World::Get();
    engine::GameObject* guy = nullptr;
    engine::MovementInput* record = nullptr;
    engine::ThirdPersonController* controller = nullptr;
    engine::ScriptedJoystick* joy = nullptr;
    PlayerCharacterInputManager* manager = nullptr;
};

TEST_F(InputManagerWalkTest, PushingUpWalksTheGuyWhereTheCameraLooks) {
    const engine::Vector3 start = Position();
    joy->Hold(0, 1);
    world.Simulate(1.0f);
    const engine::Vector3 moved = Position() - start;
    // Full speed throughout would give 2.7 m; the lower bound leaves 0.7 m for getting up to
    // speed.
    EXPECT_GT(moved.x, 2.0f);  // most of a second at 2.7 m/s
    EXPECT_NEAR(moved.z, 0, 0.05f);
    // A forward X above 0.95 means facing within about 18 degrees of world +X, so the guy must
    // have turned and not merely slid sideways.
    EXPECT_GT(guy->transform().forward().x, 0.95f);

    joy->Hold(0, 0);
    // The controller gets half a second to slow down; the speed is not expected to drop to zero at
    // once.
    world.Simulate(0.5f);
    EXPECT_LT(controller->speed(), 0.01f);  // released: it stops
}

TEST_F(InputManagerWalkTest, APausedManagerLeavesTheGuyWalkingOnItsLastMove) {
    joy->Hold(0, 1);
    world.Simulate(0.5f);
    manager->Pause = true;
    // Released after the pause began, so this zero never reaches the record, which keeps the move
    // (1, 0) that the controller goes on reading.
    joy->Hold(0, 0);
    const engine::Vector3 before = Position();
    world.Simulate(0.5f);
    // Half a second at 2.7 m/s is 1.35 m, so more than 1 m means the guy kept its pace and did not
    // coast to a stop.
    EXPECT_GT(Position().x - before.x, 1.0f);
}

TEST_F(InputManagerWalkTest, SpaceMakesTheGuyJump) {
    ASSERT_TRUE(controller->grounded());
    engine::Input::QueueKeyDown(engine::KeyCode::Space);
    // Long enough to leave the ground and rise, short enough that the guy has not landed again.
    world.Simulate(0.2f);
    EXPECT_FALSE(controller->grounded());
    // The feet rest near y = 0, so this asks for a real rise and not just a moment without ground
    // contact.
    EXPECT_GT(Position().y, 0.3f);
}

}  // namespace
}  // namespace Korvel
