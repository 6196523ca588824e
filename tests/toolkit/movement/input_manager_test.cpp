// The input manager: a scripted joystick turned into camera-relative movement on the
// player's record every fixed step, the Space key's jump, pausing, the modes and the
// target search.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/character/kinematic_character_motor.h"
#include "engine/character/movement_input.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/scripted_joystick.h"
#include "engine/render/camera.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "toolkit/core/common_korvel.h"
#include "toolkit/movement/easy_character_move.h"
#include "toolkit/movement/input_manager_types.h"
#include "toolkit/movement/player_character_input_manager.h"

namespace Korvel {
namespace {

using engine::MovementInput;
using engine::Vector2;
using Mode = PlayerCharacterInputSystemType;

// Absorbs the float rounding left by turning the stick through sine and cosine; the expected
// values are exact only on paper.
constexpr float kEps = 1e-5f;

// Copies `actual` once, so a call with side effects may be passed, and the do/while makes the two
// checks one statement that takes a semicolon. The parameters are x_ and y_ because one named x
// would also replace the member in a_.x. As a macro it reports a failure at the test's own line.
#define EXPECT_VEC2(actual, x_, y_)           \
    do {                                      \
        const Vector2 a_ = (actual);          \
        EXPECT_NEAR(a_.x, (x_), kEps) << "x"; \
        EXPECT_NEAR(a_.y, (y_), kEps) << "y"; \
    } while (0)

// Created after the manager, so its FixedUpdate runs right after the manager's in the
// same step and sees what that step wrote.
struct StepSpy : engine::Component {
    // Read without a null check in FixedUpdate, so it must be set before the next fixed step runs.
    engine::Ref<MovementInput> record;
    // Filled together with jumps, one entry per fixed step, so the same index in both means the
    // same step.
    std::vector<Vector2> moves;
    std::vector<bool> jumps;
    void FixedUpdate() override {
        moves.push_back(record->move);
        jumps.push_back(record->jump);
    }
};

// Starts a test from one wired scene: a main camera, a character with a movement record, a
// joystick, and a manager in ThirdPerson mode tying them together. Tests change one part of that
// wiring and step the world.
class InputManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetEngine();
        RegisterInputManagerTypes();

        camera = &world.CreateObject("Main Camera").AddComponent<engine::Camera>();
        camera->mainCamera(true);
        // At yaw 0 the stick's axes are the world's, so a test that does not aim the camera
        // expects stick (0, 1) back as move (0, 1).
        Aim(0);

        guy = &world.CreateObject("guy");
        record = &guy->AddComponent<MovementInput>();

        joy = &world.CreateObject("joystick").AddComponent<engine::ScriptedJoystick>();
        manager = &world.CreateObject("InputManager").AddComponent<PlayerCharacterInputManager>();
        manager->type = Mode::ThirdPerson;
        manager->joystick = joy;
        // The search for the record happens inside this call, so the record has to be on the guy
        // already.
        manager->SetTarget(&guy->transform());
    }
    void TearDown() override { engine::ResetEngine(); }

    // The camera looks down on the arena at `yaw` degrees; its pitch plays no part.
    void Aim(float yaw) { camera->transform().eulerAngles({35, yaw, 0}); }

    // A motor-driven character for mode Easy, with the manager pointed at it.
    EasyCharacterMove& EasyGuy() {
        engine::GameObject& o = world.CreateObject("easy");
        o.AddComponent<engine::KinematicCharacterMotor>();
        auto& move = o.AddComponent<EasyCharacterMove>();
        // The guy's record stays the manager's target, which lets a test check that mode Easy
        // leaves it alone.
        manager->type = Mode::Easy;
        manager->targetMove = &move;
        return move;
    }

    // Watches the guy's record whatever the manager's target is, so a test that retargets the
    // manager would still be spying on the guy.
    StepSpy& Spy() {
        auto& spy = world.CreateObject("spy").AddComponent<StepSpy>();
        spy.record = record;
        return spy;
    }

    // Frames of 1/60 s until at least one fixed step has run.
    void Step() {
        // Fixed time stands still in a frame that owes no step, so an exact comparison is enough
        // to notice one. One frame may run more than one step, so a caller can count on at least
        // one, not on exactly one.
        const double before = engine::Time::fixedTime();
        while (engine::Time::fixedTime() == before) world.Frame(1 / 60.f);
    }

    // Bound before SetUp calls ResetEngine and used after it, so it relies on Get() naming the
    // same World across a reset.
    engine::World& world = engine::World::Get();
    // The pointers from here down are borrowed from the world: once a test destroys an object, the
    // matching pointer must not be read again.
    engine::Camera* camera = nullptr;
    engine::GameObject* guy = nullptr;
    MovementInput* record = nullptr;
    engine::ScriptedJoystick* joy = nullptr;
    PlayerCharacterInputManager* manager = nullptr;
};

// A heading, a stick and the move they must give; expected.y holds world Z. For yaw t the move is
// X = h cos t + v sin t and Z = v cos t - h sin t, so yaw 90 with stick (0.5, 0) gives (0, -0.5).
struct YawCase {
    float yaw;
    Vector2 stick;     // h, v
    Vector2 expected;  // world X, Z
};

TEST_F(InputManagerTest, TheStickMovesRelativeToTheCameraHeadingWithItsLengthKept) {
    // The quarter turns try each stick axis alone, which exposes a swapped axis or a wrong sign,
    // and the 45 degree row needs a real rotation. Neighbouring rows expect different moves, so a
    // step that wrote nothing would fail on the stale value.
    const YawCase cases[] = {
        {0, {0, 0.5f}, {0, 0.5f}},
        {90, {0, 0.5f}, {0.5f, 0}},
        {180, {0, 0.5f}, {0, -0.5f}},
        {270, {0, 0.5f}, {-0.5f, 0}},
        {0, {0.5f, 0}, {0.5f, 0}},
        {90, {0.5f, 0}, {0, -0.5f}},
        {180, {0.5f, 0}, {-0.5f, 0}},
        {270, {0.5f, 0}, {0, 0.5f}},
        {90, {0, 1}, {1, 0}},  // straight up with the camera turned: world +X
        {45, {0, 1}, {0.70710678f, 0.70710678f}},
    };
    for (const YawCase& c : cases) {
        SCOPED_TRACE("yaw " + std::to_string(c.yaw) + " stick " + std::to_string(c.stick.x) + "," +
                     std::to_string(c.stick.y));
        Aim(c.yaw);
        joy->Hold(c.stick.x, c.stick.y);
        Step();
        EXPECT_VEC2(record->move, c.expected.x, c.expected.y);
        // A half-pushed stick has to stay at 0.5 and not be normalised to 1. It also keeps the
        // camera's 35 degree pitch out: flattening the tilted view without correcting for it would
        // leave 0.5 * cos 35, about 0.41.
        EXPECT_NEAR(glm::length(record->move), glm::length(c.stick), kEps);
    }
}

TEST_F(InputManagerTest, EveryFixedStepWritesThatFramesStick) {
    Aim(90);
    // The stick value grows with time, so a sample tells when it was taken, and a stale one would
    // be smaller than the current one.
    joy->script = [](float seconds) { return Vector2(0, seconds); };
    StepSpy& spy = Spy();
    for (int i = 0; i < 30; ++i) world.Frame(1 / 60.f);
    // The frames cover half a second; asking for 20 entries allows for frames that owe no step.
    ASSERT_GE(spy.moves.size(), 20u);
    // A step sees the value sampled at its own frame's input step, turned to world +X.
    EXPECT_VEC2(spy.moves.back(), joy->Vertical(), 0);
    // Equal neighbours are allowed, because two steps in one frame see the same sample; only a
    // step back in time would fail.
    for (size_t i = 1; i < spy.moves.size(); ++i) EXPECT_GE(spy.moves[i].x, spy.moves[i - 1].x);
}

TEST_F(InputManagerTest, ReleasingTheStickWritesZeroAtTheNextStep) {
    joy->Hold(0, 1);
    Step();
    EXPECT_VEC2(record->move, 0, 1);
    // A resting stick is still a stick: its zero is written like any other value, which is what
    // stops the character. A missing joystick, by contrast, writes no move.
    joy->Hold(0, 0);
    Step();
    EXPECT_VEC2(record->move, 0, 0);
}

TEST_F(InputManagerTest, WhilePausedNothingIsWrittenAndTheRecordKeepsItsLastValues) {
    joy->Hold(0.5f, 0);
    Step();
    EXPECT_VEC2(record->move, 0.5f, 0);
    manager->Pause = true;
    // The stick, the backward flag and the key all change during the pause, so a write to any of
    // the three record fields checked below would show.
    joy->Hold(0, -1);
    manager->MoveForwardBack = true;
    engine::Input::QueueKeyDown(engine::KeyCode::Space);
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_VEC2(record->move, 0.5f, 0);
    EXPECT_FALSE(record->walkBackward);
    EXPECT_FALSE(record->jump);
    // The pause takes nothing from the manager's own flags.
    EXPECT_TRUE(manager->Pause);
    EXPECT_TRUE(manager->MoveForwardBack);

    // The stick is still held at (0, -1) and MoveForwardBack is still set, so one step after the
    // pause brings both to the record.
    manager->Pause = false;
    Step();
    EXPECT_VEC2(record->move, 0, -1);
    EXPECT_TRUE(record->walkBackward);
}

TEST_F(InputManagerTest, ModeEmptyDrivesNothing) {
    manager->type = Mode::Empty;
    // A value that neither the held stick (1, 0) nor a resting one could produce, so any write of
    // the move would be noticed.
    record->move = {0.25f, 0.25f};
    joy->Hold(1, 0);
    engine::Input::QueueKeyDown(engine::KeyCode::Space);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_VEC2(record->move, 0.25f, 0.25f);
    EXPECT_FALSE(record->jump);
}

TEST_F(InputManagerTest, SpaceSetsTheJumpFlagInsideTheStepEvenInAFrameWithoutSteps) {
    StepSpy& spy = Spy();
    Step();
    // Drops the entries from before the key press, so that front() below is the first step after
    // it.
    spy.jumps.clear();
    // A short frame owes no step: the press waits for the next step instead of being lost.
    engine::Input::QueueKeyDown(engine::KeyCode::Space);
    // The assert below guards the premise: if the 1 ms frame ran a step after all, the test would
    // say nothing about a press that has to wait.
    const double before = engine::Time::fixedTime();
    world.Frame(0.001f);
    ASSERT_EQ(engine::Time::fixedTime(), before);
    EXPECT_FALSE(record->jump);
    Step();
    ASSERT_FALSE(spy.jumps.empty());
    // Checks the first entry, not the last: the flag must already be up when components after the
    // manager run in that same step.
    EXPECT_TRUE(spy.jumps.front());
    EXPECT_TRUE(record->jump);
}

TEST_F(InputManagerTest, SpaceJumpsEvenWithoutAJoystickWhichThenWritesNoMove) {
    manager->joystick = nullptr;
    // Preset to a non-zero move, so that writing a resting stick in place of the missing one would
    // be caught.
    record->move = {0.25f, 0};
    engine::Input::QueueKeyDown(engine::KeyCode::Space);
    Step();
    EXPECT_TRUE(record->jump);
    EXPECT_VEC2(record->move, 0.25f, 0);
}

TEST_F(InputManagerTest, TheWalkBackwardFlagGoesWithEveryWriteAndTheJumpFlagIsLeftAlone) {
    joy->Hold(0, 1);
    manager->MoveForwardBack = true;
    record->jump = true;  // a jump asked for and not yet taken by the controller
    Step();
    EXPECT_TRUE(record->walkBackward);
    EXPECT_TRUE(record->jump);
    // The second round goes from true to false, which shows that the flag is copied in both
    // directions and not just raised.
    manager->MoveForwardBack = false;
    Step();
    EXPECT_FALSE(record->walkBackward);
    EXPECT_TRUE(record->jump);
    EXPECT_FALSE(record->sprint);
}

TEST_F(InputManagerTest, SetTargetTakesTheRecordOnTheObjectItselfFirst) {
    // SetUp chose its target before this child existed, so the call is repeated with two candidate
    // records in the tree.
    auto& child = world.CreateObject("child", &guy->transform());
    child.AddComponent<MovementInput>();
    manager->SetTarget(&guy->transform());
    EXPECT_EQ(manager->target.Get(), record);
}

TEST_F(InputManagerTest, SetTargetFindsTheFirstRecordOnAnActiveDescendant) {
    // The tree sets three traps. The hidden object comes first but is inactive, the wanted one
    // lies two levels down, and the later one is a direct child but comes after armature. Choosing
    // the wanted one means going depth first and skipping inactive objects; a search level by
    // level would pick the later one.
    auto& body = world.CreateObject("body");
    auto& hidden = world.CreateObject("hidden", &body.transform());
    hidden.AddComponent<MovementInput>();
    hidden.SetActive(false);
    auto& armature = world.CreateObject("armature", &body.transform());
    auto& deep = world.CreateObject("deep", &armature.transform());
    auto& wanted = deep.AddComponent<MovementInput>();
    auto& later = world.CreateObject("later", &body.transform());
    later.AddComponent<MovementInput>();

    manager->SetTarget(&body.transform());
    EXPECT_EQ(manager->target.Get(), &wanted);

    joy->Hold(0, 1);
    Step();
    EXPECT_VEC2(wanted.move, 0, 1);
    EXPECT_VEC2(record->move, 0, 0);  // the previous target is no longer driven
}

TEST_F(InputManagerTest, SetTargetOnAGuyWithoutARecordLeavesNoTarget) {
    auto& prop = world.CreateObject("prop");
    // SetUp left the guy as target, so an empty target here means a failed search drops the old
    // one and does not keep it.
    manager->SetTarget(&prop.transform());
    EXPECT_FALSE(manager->target);
    // Gives the null call below a target to clear.
    manager->SetTarget(&guy->transform());
    manager->SetTarget(nullptr);
    EXPECT_FALSE(manager->target);
    joy->Hold(1, 0);
    Step();  // writes nothing, and does not fail
    EXPECT_VEC2(record->move, 0, 0);
}

TEST_F(InputManagerTest, ADestroyedTargetIsSkipped) {
    joy->Hold(1, 0);
    Step();
    // Takes the record away with its object, so guy and record must not be read after this. The
    // manager is not told; its target has to read as empty by itself.
    world.Destroy(*guy);
    Step();
    EXPECT_FALSE(manager->target);
    Step();
}

TEST_F(InputManagerTest, JumpAsksTheTargetForOneJumpAndNeedsATarget) {
    // No step is run first: the call itself raises the flag on the record.
    manager->Jump();
    EXPECT_TRUE(record->jump);
    manager->SetTarget(nullptr);
    manager->Jump();  // nothing to ask
}

TEST_F(InputManagerTest, WithoutACameraTheStickFollowsTheWorldAxes) {
    // Done before the first step, so the manager has to send its first move with no camera in the
    // scene, and the heading counts as yaw 0.
    world.DestroyImmediate(camera->gameObject());
    joy->Hold(0.5f, 0.5f);
    Step();
    EXPECT_VEC2(record->move, 0.5f, 0.5f);
}

TEST_F(InputManagerTest, TheManagerIsTheScenesInstance) {
    EXPECT_EQ(&PlayerCharacterInputManager::Instance(), manager);
}

TEST_F(InputManagerTest, CameraRelativeIsTheStickTurnedAboutTheVerticalAxis) {
    EXPECT_VEC2(PlayerCharacterInputManager::CameraRelative(0, 1, 90), 1, 0);
    EXPECT_VEC2(PlayerCharacterInputManager::CameraRelative(1, 0, 90), 0, -1);
    // A mixed stick with a negative part must come through yaw 0 unchanged, while the next line
    // shows that a negative yaw turns the other way: up at -90 gives world -X.
    EXPECT_VEC2(PlayerCharacterInputManager::CameraRelative(0.3f, -0.4f, 0), 0.3f, -0.4f);
    EXPECT_VEC2(PlayerCharacterInputManager::CameraRelative(0, 1, -90), -1, 0);
}

// -- mode Easy: the motor's controller --

TEST_F(InputManagerTest, EasyModeSendsTheStickInWorldAxesToTheMotorsController) {
    EasyCharacterMove& move = EasyGuy();
    // At yaw 90 the stick (0, 0.5) becomes 0.5 along world X. The controller takes a three-part
    // vector, so world Z is read from z here and not from y as on the record.
    Aim(90);
    joy->Hold(0, 0.5f);
    engine::Input::QueueKeyDown(engine::KeyCode::Space);  // jumping is the third person's
    Step();
    EXPECT_NEAR(move.moveInputVector().x, 0.5f, kEps);
    EXPECT_NEAR(move.moveInputVector().z, 0, kEps);
    // The look vector is a direction of length 1, although the move that sets it has length 0.5.
    EXPECT_NEAR(move.lookInputVector().x, 1, kEps);
    EXPECT_FALSE(move.jumpRequested());
    EXPECT_VEC2(record->move, 0, 0);  // the record is not this mode's

    manager->MoveForwardBack = true;
    Step();
    EXPECT_NEAR(move.lookInputVector().x, -1, kEps);  // facing away from the movement
}

TEST_F(InputManagerTest, EasyModeWithoutAJoystickOrAMotorSendsNothingNotEvenZero) {
    EasyCharacterMove& move = EasyGuy();
    // Places a command by hand. If the manager sent even a resting stick, the 0.3 would turn into
    // 0.
    move.SetInputs(AICharacterInputs{{0.3f, 0, 0}, {1, 0, 0}});
    manager->joystick = nullptr;
    Step();
    EXPECT_NEAR(move.moveInputVector().x, 0.3f, kEps);

    // Puts the joystick back so that the missing controller is the one thing that can hold the
    // command back in this half.
    manager->joystick = joy;
    manager->targetMove = nullptr;
    joy->Hold(0, 1);
    Step();
    EXPECT_NEAR(move.moveInputVector().x, 0.3f, kEps);
}

TEST_F(InputManagerTest, EasyModeStopsWhilePaused) {
    EasyCharacterMove& move = EasyGuy();
    joy->Hold(0, 1);
    Step();
    manager->Pause = true;
    joy->Hold(1, 0);
    Step();
    // The controller keeps the command from before the pause, (0, 0, 1); the pause holds back the
    // new stick and sends no stop either.
    EXPECT_NEAR(move.moveInputVector().z, 1, kEps);
    EXPECT_NEAR(move.moveInputVector().x, 0, kEps);
}

TEST_F(InputManagerTest, HandleCharacterInputWithoutTheStickSendsARestingOne) {
    EasyCharacterMove& move = EasyGuy();
    manager->type = Mode::Empty;  // called by hand only
    joy->Hold(1, 0);
    // Runs a frame so that the joystick samples the held value; with the type Empty the step sends
    // nothing to the controller itself.
    Step();
    manager->HandleCharacterInput(true);
    EXPECT_NEAR(move.moveInputVector().x, 1, kEps);
    // The stick is still held at (1, 0), so the zero comes from the argument: false sends a
    // resting stick, where a missing joystick would leave the old command standing.
    manager->HandleCharacterInput(false);
    EXPECT_NEAR(glm::length(move.moveInputVector()), 0, kEps);
}

TEST_F(InputManagerTest, TheRecordFollowsTheCachedCameraAndTheMotorTheCurrentMainOne) {
    EasyCharacterMove& move = EasyGuy();
    joy->Hold(0, 1);
    Aim(90);
    // The call is needed for its effect as well as its result: it fills the cache while the first
    // camera is still the main one. Made after the switch below, it would have both paths see the
    // second camera.
    ASSERT_EQ(CommonKorvel::Camera(), camera);  // cached from here on
    camera->mainCamera(false);
    auto& second = world.CreateObject("Second Camera").AddComponent<engine::Camera>();
    second.mainCamera(true);
    second.transform().eulerAngles({0, 180, 0});
    Step();
    manager->SetTarget(&guy->transform());
    // Writes the record although the type is still Easy, in which the steps leave it alone. One
    // stick (0, 1) therefore goes out under two headings: 90 gives X = 1 and 180 gives Z = -1.
    manager->Send();
    EXPECT_VEC2(record->move, 1, 0);                  // the cached camera, at 90
    EXPECT_NEAR(move.moveInputVector().z, -1, kEps);  // the main camera, at 180
}

}  // namespace
}  // namespace Korvel
