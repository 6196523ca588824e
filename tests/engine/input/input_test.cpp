// The input state: held keys, the two clocks of "went down", the pointer, and the backend
// polled at the input step.

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "input_fixture.h"

namespace engine::testing {
namespace {

using Keys = InputTest;

// What the fixed steps and the update saw of the Space key, one entry a call:
// "F<frame>" / "U<frame>" for a press seen, "f<frame>" / "u<frame>" for none.
struct SpaceSpy : Component {
    std::vector<std::string> seen;
    bool askInSteps = true;
    void Note(bool down, char yes, char no) {
        seen.push_back((down ? yes : no) + std::to_string(Time::frameCount()));
    }
    void FixedUpdate() override {
        if (askInSteps) Note(Input::GetKeyDown(KeyCode::Space), 'F', 'f');
    }
    void Update() override { Note(Input::GetKeyDown(KeyCode::Space), 'U', 'u'); }
};

TEST_F(Keys, QueuedEventsTakeEffectAtTheNextInputStep) {
    Input::QueueKeyDown(KeyCode::W);
    EXPECT_FALSE(Input::GetKey(KeyCode::W));
    Frame();
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::W));
    Frame();
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::W));
    Input::QueueKeyUp(KeyCode::W);
    Frame();
    EXPECT_FALSE(Input::GetKey(KeyCode::W));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
    Frame();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::W));
}

TEST_F(Keys, APressAndReleaseBetweenTwoFramesStillWentDown) {
    Input::QueueKeyDown(KeyCode::Space);
    Input::QueueKeyUp(KeyCode::Space);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
}

TEST_F(Keys, KeyRepeatIsNotANewPress) {
    Input::QueueKeyDown(KeyCode::Space);
    Frame();
    Input::QueueKeyDown(KeyCode::Space);
    Frame();
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
}

TEST_F(Keys, APressInAFrameWithoutFixedStepsIsSeenByTheNextFramesFirstStep) {
    auto& spy = Make<SpaceSpy>("spy");
    // At 60 frames a second with 0.02 s steps the first frame owes no step, the second one.
    Input::QueueKeyDown(KeyCode::Space);
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(spy.seen, (std::vector<std::string>{"U1", "F2", "u2", "f3", "u3"}));
}

TEST_F(Keys, APressIsSeenByOnlyTheFirstOfTwoStepsInAFrame) {
    auto& spy = Make<SpaceSpy>("spy");
    Frame();  // the spy starts
    spy.seen.clear();
    Input::QueueKeyDown(KeyCode::Space);
    World::Get().Frame(0.04f);
    EXPECT_EQ(spy.seen, (std::vector<std::string>{"F2", "f2", "U2"}));
}

TEST_F(Keys, TheFirstStepAfterAPressTakesItEvenWhenNobodyAsks) {
    auto& spy = Make<SpaceSpy>("spy");
    spy.askInSteps = false;
    Input::QueueKeyDown(KeyCode::Space);
    Frame();
    Frame();  // its step goes by unasked
    spy.askInSteps = true;
    spy.seen.clear();
    Frame();
    EXPECT_EQ(spy.seen, (std::vector<std::string>{"f3", "u3"}));
}

TEST_F(Keys, ThePointerKeepsWhereItWentDown) {
    Input::QueuePointerDown({10, 20});
    Input::QueuePointerMove({30, 40});
    Frame();
    EXPECT_TRUE(Input::GetPointer());
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_EQ(Input::pointerPosition(), Vector2(30, 40));
    EXPECT_EQ(Input::pointerPressPosition(), Vector2(10, 20));
    Input::QueuePointerUp({35, 45});
    Frame();
    EXPECT_FALSE(Input::GetPointer());
    EXPECT_FALSE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_EQ(Input::pointerPosition(), Vector2(35, 45));
    EXPECT_EQ(Input::pointerPressPosition(), Vector2(10, 20));
}

TEST_F(Keys, GamepadAxesAreClampedAndANanReadsAsRest) {
    Input::QueueGamepadAxis(GamepadAxis::LeftX, 3);
    Input::QueueGamepadAxis(GamepadAxis::LeftY, -3);
    Input::QueueGamepadAxis(GamepadAxis::RightX, std::nanf(""));
    Frame();
    EXPECT_EQ(Input::GetAxis(GamepadAxis::LeftX), 1);
    EXPECT_EQ(Input::GetAxis(GamepadAxis::LeftY), -1);
    EXPECT_EQ(Input::GetAxis(GamepadAxis::RightX), 0);
}

TEST_F(Keys, TheWheelSumsItsTurnsWithinAFrameAndRestsInTheNext) {
    Input::QueueScroll({0, 1});
    Input::QueueScroll({0.5f, 2});
    Input::QueueScroll({std::nanf(""), 7});  // dropped whole
    Frame();
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0.5f, 3));
    Frame();
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0));
}

TEST_F(Keys, ReleaseAllLetsGoOfWhatIsHeldAsReleasesDo) {
    Input::QueueKeyDown(KeyCode::W);
    Input::QueueKeyDown(KeyCode::LeftAlt);
    Input::QueuePointerDown({10, 20});
    Input::QueueGamepadAxis(GamepadAxis::LeftY, 0.7f);
    Input::QueueGamepadAxis(GamepadAxis::RightX, -0.4f);
    Frame();
    Input::QueueReleaseAll();
    Frame();
    for (KeyCode k : {KeyCode::W, KeyCode::LeftAlt}) {
        EXPECT_FALSE(Input::GetKey(k));
        EXPECT_TRUE(Input::GetKeyUp(k));
    }
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::S));  // never held, so never released
    EXPECT_FALSE(Input::GetPointer());
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_EQ(Input::pointerPosition(), Vector2(10, 20));  // no jump where nothing moved
    EXPECT_EQ(Input::GetAxis(GamepadAxis::LeftY), 0);
    EXPECT_EQ(Input::GetAxis(GamepadAxis::RightX), 0);

    // What comes after it in the same frame still counts.
    Input::QueueReleaseAll();
    Input::QueueKeyDown(KeyCode::Q);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Q));
    EXPECT_TRUE(Input::GetKey(KeyCode::Q));
}

// Stands in for the window layer: each poll queues what its "device" did.
struct FakeBackend : InputBackend {
    int polls = 0;
    void Poll() override {
        ++polls;
        if (polls == 2) Input::QueueKeyDown(KeyCode::F1);
    }
};

TEST_F(Keys, TheBackendIsPolledAtEveryInputStepAndItsEventsCountThatFrame) {
    FakeBackend backend;
    InputSystem::Get().SetBackend(&backend);
    Frame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::F1));
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::F1));
    EXPECT_EQ(backend.polls, 2);
    InputSystem::Get().SetBackend(nullptr);
}

}  // namespace
}  // namespace engine::testing
