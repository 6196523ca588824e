// The two drivers of EasyCharacterMove: the joystick one, turned by the main camera's
// heading, and the target follower; and how both change their character.

#include "toolkit/movement/easy_character_controller.h"

#include "character_move_fixture.h"
#include "engine/input/scripted_joystick.h"
#include "engine/render/camera.h"
#include "toolkit/core/event_manager.h"

namespace Korvel::testing {
namespace {

// Hears the hub's CameraLookAt while it lives.
struct LookSpy : engine::Component {
    std::vector<engine::Transform*> looks;
    void Awake() override {
        EventManager::CameraLookAt.Add(
            this, [this](engine::Ref<engine::Transform> t) { looks.push_back(t.Get()); });
    }
};

class Drivers : public CharacterMoveTest {
  protected:
    // The base must run first: its engine reset would otherwise take the floor and the spy with
    // it. The spy exists before any driver, so it hears every look the test causes.
    void SetUp() override {
        CharacterMoveTest::SetUp();
        Floor();
        spy = &world.CreateObject("spy").AddComponent<LookSpy>();
    }

    // The pitch of 30 degrees is there so that a driver which failed to drop it would give a wrong
    // or shortened input.
    engine::Camera& MainCamera(float heading) {
        engine::Camera& c = world.CreateObject("Main Camera").AddComponent<engine::Camera>();
        c.mainCamera(true);
        c.transform().eulerAngles({30, heading, 0});
        return c;
    }
    engine::ScriptedJoystick& Joystick(float h, float v) {
        engine::ScriptedJoystick& j =
            world.CreateObject("joystick").AddComponent<engine::ScriptedJoystick>();
        j.Hold(h, v);
        return j;
    }
    // Writes the fields directly instead of calling Character(), so setting up a driver announces
    // no CameraLookAt and the spy's list starts empty.
    EasyCharacterController& Controller(EasyCharacterMove* character, engine::Joystick* joystick) {
        EasyCharacterController& c =
            world.CreateObject("EasyCharacterController").AddComponent<EasyCharacterController>();
        c.characterMove = character;
        c.joystick = joystick;
        return c;
    }

    LookSpy* spy = nullptr;
};

TEST_F(Drivers, TheJoystickControllerIsTheScenesOne) {
    EasyCharacterController& c = Controller(nullptr, nullptr);
    EXPECT_EQ(&EasyCharacterController::Instance(), &c);
}

// A heading of 90 degrees turns the stick's +Z into +X. The 100 steps are 2 s, at most 5.4 units
// at the default speed of 2.7, so 3 leaves room for speeding up.
TEST_F(Drivers, WithTheCameraAt90DegreesTheStickPushedUpMovesAlongWorldX) {
    MainCamera(90);
    Character guy = MakeCharacter({0, 0.01f, 0});
    Controller(guy.move, &Joystick(0, 1));
    Steps(2);
    EXPECT_NEAR(guy.move->moveInputVector().x, 1, 1e-4f);
    EXPECT_NEAR(guy.move->moveInputVector().z, 0, 1e-4f);
    Steps(100);
    EXPECT_GT(guy.position().x, 3);
    EXPECT_NEAR(guy.position().z, 0, 0.01f);
}

// Half a stick must arrive as 0.5, neither turned nor stretched to full length.
TEST_F(Drivers, WithoutACameraTheStickIsInWorldAxes) {
    Character guy = MakeCharacter({0, 0.01f, 0});
    Controller(guy.move, &Joystick(0.5f, 0));
    Steps(2);
    EXPECT_NEAR(guy.move->moveInputVector().x, 0.5f, 1e-5f);
}

TEST_F(Drivers, WithoutAJoystickOrACharacterNothingIsSent) {
    MainCamera(0);
    Character guy = MakeCharacter({0, 0.01f, 0});
    // Set by hand, so that a driver sending even a zero would be seen to overwrite it.
    guy.move->SetInputs(Stick(0, 1));
    EasyCharacterController& c = Controller(guy.move, nullptr);
    Steps(3);
    EXPECT_EQ(guy.move->moveInputVector(), Vector3(0, 0, 1)) << "not even a zero input";
    // The joystick is read from the field as the driver runs, so one assigned later takes effect
    // without any further call.
    c.joystick = &Joystick(1, 0);
    Steps(3);
    EXPECT_NEAR(guy.move->moveInputVector().x, 1, 1e-5f);
}

TEST_F(Drivers, ClearingTheCharacterStopsItAndAnotherOneGetsTheCamera) {
    MainCamera(0);
    Character a = MakeCharacter({0, 0.01f, 0}, "a");
    Character b = MakeCharacter({5, 0.01f, 0}, "b");
    EasyCharacterController& c = Controller(a.move, &Joystick(0, 1));
    Steps(3);
    ASSERT_EQ(a.move->moveInputVector(), Vector3(0, 0, 1));

    // Unlike a write to the field, the setter announces the new character's transform on the hub.
    // It does not stop the one it replaces: a keeps walking on its last input until something else
    // sends it another.
    c.Character(b.move);
    EXPECT_EQ(c.Character(), b.move);
    ASSERT_EQ(spy->looks.size(), 1u);
    EXPECT_EQ(spy->looks[0], &b.object->transform());
    Steps(3);
    EXPECT_EQ(a.move->moveInputVector(), Vector3(0, 0, 1))
        << "the one replaced keeps its last intent";
    EXPECT_EQ(b.move->moveInputVector(), Vector3(0, 0, 1));

    // Passing null is the case that does send a zero input, and it does so within the call, before
    // any step runs.
    c.Character(nullptr);
    EXPECT_EQ(b.move->moveInputVector(), Vector3(0)) << "the one let go is stopped";
    EXPECT_EQ(spy->looks.size(), 1u) << "no camera change for none";
    // The driver keeps running with a joystick but no character, which it has to tolerate.
    Steps(3);
    EXPECT_EQ(c.Character(), nullptr);
}

class TargetFollower : public Drivers {
  protected:
    // A bare transform without a collider, so a character can walk right onto it.
    engine::Transform& Target(const Vector3& p) {
        engine::GameObject& o = world.CreateObject("target");
        o.transform().position(p);
        return o.transform();
    }
    EasyCharacterTargetControler& Follower(EasyCharacterMove* character,
                                           engine::Transform* target) {
        auto& f = world.CreateObject("follower").AddComponent<EasyCharacterTargetControler>();
        f.characterMove = character;
        f.target = target;
        return f;
    }
};

TEST_F(TargetFollower, HasItsDefault) {
    EXPECT_FLOAT_EQ(Follower(nullptr, nullptr).closeDistance, 0.1f);
}

// The feet are at y = 0.01 and the target at 0, yet the input is exactly (1, 0, 0): the height
// difference is dropped before the direction is brought to length one. Two steps are few enough
// that the character has barely moved.
TEST_F(TargetFollower, GivesFullInputStraightTowardsTheTarget) {
    Character guy = MakeCharacter({0, 0.01f, 0});
    Follower(guy.move, &Target({5, 0, 0}));
    Steps(2);
    EXPECT_EQ(guy.move->moveInputVector(), Vector3(1, 0, 0));
}

// The target is 5 units away (3 and 4 along the axes), about 1.9 s at 2.7 units per second; the
// 200 steps give 4 s, leaving the rest for slowing down and settling.
TEST_F(TargetFollower, WalksToTheTargetAndComesToRestThere) {
    Character guy = MakeCharacter({0, 0.01f, 0});
    Follower(guy.move, &Target({3, 0, 4}));
    Steps(200);
    const Vector3 p = guy.position();
    EXPECT_LT(glm::length(Vector3(p.x - 3, 0, p.z - 4)), 0.2f);
    EXPECT_LT(glm::length(guy.velocity()), 0.05f);
}

TEST_F(TargetFollower, CloseToTheTargetOrRightUnderItTheInputIsZero) {
    Character near = MakeCharacter({0, 0.01f, 0}, "near");
    Character under = MakeCharacter({5, 0.01f, 0}, "under");
    // Both start with a full input, so the zeros below must have been sent by the followers and
    // are not just the starting value.
    near.move->SetInputs(Stick(1, 0));
    under.move->SetInputs(Stick(1, 0));
    Follower(near.move, &Target({0.05f, 0, 0}));
    // The target is 3 units overhead but at no horizontal distance. Only the horizontal part
    // counts as closeness, and a direction of zero length must not be normalised.
    Follower(under.move, &Target({5, 3, 0}));
    Steps(2);
    EXPECT_EQ(near.move->moveInputVector(), Vector3(0));
    EXPECT_EQ(under.move->moveInputVector(), Vector3(0));
}

TEST_F(TargetFollower, ClearingTheCharacterWithoutATargetStillStopsIt) {
    Character guy = MakeCharacter({0, 0.01f, 0});
    guy.move->SetInputs(Stick(0, 1));
    EasyCharacterTargetControler& f = Follower(guy.move, nullptr);
    Steps(2);
    EXPECT_EQ(guy.move->moveInputVector(), Vector3(0, 0, 1)) << "no target: nothing sent";
    // Stopping the character does not depend on a target, and as with the joystick driver, letting
    // go sends no look.
    f.Character(nullptr);
    EXPECT_EQ(guy.move->moveInputVector(), Vector3(0));
    EXPECT_TRUE(spy->looks.empty());

    // Taking a character again is announced even though the follower still has no target.
    f.Character(guy.move);
    ASSERT_EQ(spy->looks.size(), 1u);
    EXPECT_EQ(spy->looks[0], &guy.object->transform());
}

}  // namespace
}  // namespace Korvel::testing
