// Where the autopilot pushes the stick: real guy bodies with stand-in states set by hand,
// score holes with their trigger boxes, and a main camera whose heading the input manager
// turns the stick by.

#include "app/autopilot.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/scripted_joystick.h"
#include "engine/physics/colliders.h"
#include "engine/render/camera.h"
#include "engine/scene/world.h"
#include "game/guys/score_hole.h"
#include "tests/game/guys/guy_scene.h"
#include "toolkit/movement/player_character_input_manager.h"

namespace {

// Each case lays out a scene by hand, asks the autopilot for its stick and compares the ground
// direction that stick stands for with the expected one. The camera, input manager, stick and
// pilot come first, then the player's guy, the rivals and the holes; one frame runs before the
// case's states are forced on the guys. The axes are turned by the camera's yaw before the
// comparison, so expected ways are in world X and Z whichever way the camera faces. A second frame
// then checks that the scripted joystick carries the pilot's axes.
struct Other {
    PlayerStateType state;
    engine::Vector3 at;
};

struct Case {
    // Also becomes the test's name through the suite's name generator, so it must be unique and
    // made of letters and digits.
    const char* what;
    PlayerStateType me;
    std::vector<Other> others;
    std::vector<engine::Vector3> holes;  // 2 x 2 trigger boxes
    // Given both to the camera's Euler angles and to CameraRelative, so the two always share one
    // heading.
    float cameraYaw;
    engine::Vector2 way;  // the world (X, Z) the stick must walk along; (0, 0) at rest
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }
};

class AutopilotTest : public guytest::GuySceneTest, public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        GuySceneTest::SetUp();
        // The switch is static and outlives the fixture, so TearDown has to turn it back on for
        // the tests that follow.
        engine::Log::SetEcho(false);
    }
    void TearDown() override {
        GuySceneTest::TearDown();
        engine::Log::SetEcho(true);
    }
};

// State counts before distance: a fainted guy 4 units off wins over an idle one at 1.5, and a dead
// one at 2 is passed over for a standing one at 4.24. A carrier disregards the idle guy beside it
// and takes the hole at 6 rather than the one at 10.
TEST_P(AutopilotTest, PushesTheStickTheWayAPlayerWould) {
    const Case& c = GetParam();
    engine::World& world = engine::World::Get();
    engine::GameObject& eye = world.CreateObject("Main Camera");
    eye.transform().eulerAngles({30, c.cameraYaw, 0});
    eye.AddComponent<engine::Camera>().mainCamera(true);
    auto& manager =
        world.CreateObject("InputManager").AddComponent<Korvel::PlayerCharacterInputManager>();
    engine::GameObject& run = world.CreateObject("Headless");
    auto& stick = run.AddComponent<engine::ScriptedJoystick>();
    auto& pilot = run.AddComponent<app::Autopilot>();
    // The manager already exists here, because attaching is expected to make the scripted stick
    // the one it reads.
    pilot.Attach();
    EXPECT_EQ(manager.joystick.Get(), &stick);

    // Standing at the origin makes the X and Z of a rival or hole the direction towards it as
    // well.
    guytest::Guy me = MakeGuy(false, {0, 0, 0});
    std::vector<guytest::Guy> others;
    for (const Other& o : c.others) others.push_back(MakeGuy(true, o.at));
    for (const engine::Vector3& at : c.holes) {
        engine::GameObject& hole = world.CreateObject("Hole");
        hole.transform().position(at);
        auto& box = hole.AddComponent<engine::BoxCollider>();
        // Reaches 1 unit either way in X and Z. Around (0.3, 0.2) that spans -0.7 to 1.3 and -0.8
        // to 1.2, so the carrier at the origin is inside.
        box.size({2, 1, 2});
        box.isTrigger(true);
        hole.AddComponent<ScoreHole>();
    }
    Frames(1);
    // Set after the first frame, since a guy's first frame switches it to its waiting state and
    // would replace a state set earlier.
    me.body->CurrentState(c.me);
    for (size_t i = 0; i < others.size(); ++i) others[i].body->CurrentState(c.others[i].state);

    const engine::Vector2 axes = pilot.Steer();
    const engine::Vector2 walked =
        Korvel::PlayerCharacterInputManager::CameraRelative(axes.x, axes.y, c.cameraYaw);
    EXPECT_NEAR(walked.x, c.way.x, 1e-4f) << c.what;
    EXPECT_NEAR(walked.y, c.way.y, 1e-4f) << c.what;
    // The joystick plays what the autopilot steers, from the next input step on.
    Frames(1);
    // Steer is asked again instead of reusing `axes`, because the frame in between may have moved
    // the guys.
    EXPECT_NEAR(stick.Horizontal(), pilot.Steer().x, 1e-5f);
    EXPECT_NEAR(stick.Vertical(), pilot.Steer().y, 1e-5f);
}

// The rival at (-3, -3) is 4.2426 away, and -3 / 4.2426 gives -0.7071 on both axes: the expected
// way has length 1.
const float kHalf = 0.70710678f;

INSTANTIATE_TEST_SUITE_P(
    Cases, AutopilotTest,
    ::testing::Values(
        Case{"OnToTheFaintedBeforeACloserRival",
             PlayerStateType::Idle,
             {{PlayerStateType::Idle, {1.5f, 0, 0}}, {PlayerStateType::Faint, {0, 0, 4}}},
             {},
             0,
             {0, 1}},
        Case{"TowardsTheNearestStandingRival",
             PlayerStateType::Idle,
             {{PlayerStateType::Dead, {0, 0, 2}},
              {PlayerStateType::Idle, {-3, 0, -3}},
              {PlayerStateType::Drag, {5, 0, 5}}},
             {},
             0,
             {-kHalf, -kHalf}},
        Case{"TheCameraTurnsTheStickNotTheWay",
             PlayerStateType::Idle,
             {{PlayerStateType::Idle, {4, 0, 0}}},
             {},
             90,
             {1, 0}},
        Case{"BesideARivalItWaitsForTheRadar",
             PlayerStateType::Idle,
             {{PlayerStateType::Idle, {0.8f, 0, 0}}},
             {},
             0,
             {0, 0}},
        Case{"NobodyElseNoMove",
             PlayerStateType::Idle,
             {{PlayerStateType::Drop, {2, 0, 0}}},
             {},
             0,
             {0, 0}},
        Case{"ACarrierHeadsForTheNearestHole",
             PlayerStateType::Drag,
             {{PlayerStateType::Idle, {1, 0, 0}}},
             {{10, 0, 0}, {0, 0, -6}},
             45,
             {0, -1}},
        Case{"ACarrierInsideAHoleStops", PlayerStateType::Drag, {}, {{0.3f, 0, 0.2f}}, 0, {0, 0}},
        Case{"ACarrierWithoutHolesStands", PlayerStateType::Drag, {}, {}, 0, {0, 0}},
        Case{"AFaintedGuyLetsGo",
             PlayerStateType::Faint,
             {{PlayerStateType::Idle, {3, 0, 0}}},
             {},
             0,
             {0, 0}},
        Case{"ARusherLeavesItToTheLeap",
             PlayerStateType::RushAt,
             {{PlayerStateType::Idle, {3, 0, 0}}},
             {},
             0,
             {0, 0}}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
