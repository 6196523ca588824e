// The props that act on time or keys: the animator parameter set once, waitTime after
// the first frame, by its type; the restart key; the stray guard at and around its
// distance.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/anim/animator_controller.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "tests/toolkit/props/props_fixture.h"
#include "toolkit/props/auto_default_animation.h"
#include "toolkit/props/build_manager.h"
#include "toolkit/props/reset_position.h"

namespace props_test {
namespace {

// "Wave" is a trigger that leaves Idle for the Wave state.
constexpr const char* kController = R"({
  "parameters": [{"name": "Wave", "type": "Trigger"}, {"name": "Happy", "type": "Bool", "default": true},
                 {"name": "Pose", "type": "Int"}, {"name": "Pace", "type": "Float"}],
  "layers": [{
    "states": [
      {"name": "Idle", "motion": "idle", "length": 1, "loop": true},
      {"name": "Wave", "motion": "wave", "length": 1, "loop": true}
    ],
    "transitions": [
      {"from": "Idle", "to": "Wave", "duration": 0, "conditions": [{"parameter": "Wave", "mode": "set"}]}
    ]
  }]
})";

class AutoDefaultAnimationTest : public PropsTest {
  protected:
    // The controller is parsed anew for each test. Animators are handed a plain pointer to it, so
    // the fixture keeps the ownership.
    void SetUp() override {
        PropsTest::SetUp();
        controller = engine::AnimatorController::FromJson(nlohmann::json::parse(kController));
    }
    // The Animator has to be on the object before OnValidate runs, since that is the call that
    // looks for it and fills ani. Each call also points the animator member at the newest puppet,
    // which is the one the checks then read.
    AutoDefaultAnimation& Prop(AnimationType type) {
        engine::GameObject& o = world.CreateObject("Puppet");
        animator = &o.AddComponent<engine::Animator>();
        animator->runtimeAnimatorController(controller.get());
        auto& prop = o.AddComponent<AutoDefaultAnimation>();
        prop.OnValidate();
        prop.type = type;
        return prop;
    }
    std::unique_ptr<engine::AnimatorController> controller;
    engine::Animator* animator = nullptr;
};

// One row per parameter type: value prepares what the prop will write, isSet tells whether the
// animator shows it, and undo puts the animator back so that a second write would be noticed.
struct ParameterCase {
    AnimationType type;
    const char* name;
    std::function<void(AutoDefaultAnimation&)> value;
    std::function<bool(const engine::Animator&)> isSet;
    std::function<void(engine::Animator&)> undo;
};

TEST_F(AutoDefaultAnimationTest, TheParameterIsSetOnceWaitTimeAfterTheFirstFrame) {
    // Each written value differs from what the controller starts with, or isSet would hold before
    // the wait is over: Happy defaults to true, so false is written. The trigger is seen through
    // its effect, the move from Idle to Wave, and is undone by playing Idle again.
    const ParameterCase cases[] = {
        {AnimationType::Int, "Pose", [](AutoDefaultAnimation& p) { p.valueInt = 2; },
         [](const engine::Animator& a) { return a.GetInteger("Pose") == 2; },
         [](engine::Animator& a) { a.SetInteger("Pose", 0); }},
        {AnimationType::Bool, "Happy", [](AutoDefaultAnimation& p) { p.valueBool = false; },
         [](const engine::Animator& a) { return !a.GetBool("Happy"); },
         [](engine::Animator& a) { a.SetBool("Happy", true); }},
        {AnimationType::Float, "Pace", [](AutoDefaultAnimation& p) { p.valueFloat = 1.5f; },
         [](const engine::Animator& a) { return a.GetFloat("Pace") == 1.5f; },
         [](engine::Animator& a) { a.SetFloat("Pace", 0); }},
        {AnimationType::Trigger, "Wave", [](AutoDefaultAnimation&) {},
         [](const engine::Animator& a) { return a.GetCurrentStateName(0) == "Wave"; },
         [](engine::Animator& a) { a.Play("Idle"); }},
    };
    for (const ParameterCase& c : cases) {
        SCOPED_TRACE(c.name);
        AutoDefaultAnimation& prop = Prop(c.type);
        prop.aniName = c.name;
        c.value(prop);
        Frames(1);  // the first frame: the wait begins
        const double start = engine::Time::time();
        int frames = 0;
        // The cap of 120 frames, two seconds, ends the loop when the parameter is not set at all;
        // the upper bound below then fails instead of the test hanging.
        while (!c.isSet(*animator) && frames < 120) {
            Frames(1);
            ++frames;
        }
        const double waited = engine::Time::time() - start;
        // The test leaves waitTime alone, so 0.4 s is the prop's default. The write can land up to
        // two frames late, at about 0.433 s, because time moves in whole frames; 1e-6 covers
        // rounding in the summed time.
        EXPECT_GE(waited, 0.4 - 1e-6);
        EXPECT_LE(waited, 0.4 + 2 * kFrame + 1e-6);
        // Once only: put back, it stays put back.
        c.undo(*animator);
        // A full second is more than twice the wait, so a prop that repeated its write would have
        // done so by now.
        Frames(60);
        EXPECT_FALSE(c.isSet(*animator));
        // prop and animator belong to this case and are not used past this point; the next call to
        // Prop makes new ones.
        engine::ResetEngine();
    }
}

TEST_F(AutoDefaultAnimationTest, EditingFindsTheAnimatorOnTheSameObjectWhenNoneIsSet) {
    AutoDefaultAnimation& prop = Prop(AnimationType::Trigger);
    // Prop has already called OnValidate, so the reference is filled without a frame having run.
    EXPECT_EQ(prop.ani.Get(), animator);
    engine::GameObject& other = world.CreateObject("Other");
    auto& elsewhere = other.AddComponent<engine::Animator>();
    prop.ani = &elsewhere;
    // A reference that is already set wins over the Animator on the prop's own object, so
    // validating again does not undo a choice made by hand.
    prop.OnValidate();
    EXPECT_EQ(prop.ani.Get(), &elsewhere);
}

TEST_F(AutoDefaultAnimationTest, WithoutAnAnimatorItReportsItAtTheFirstFrame) {
    auto& prop = world.CreateObject("Bare").AddComponent<AutoDefaultAnimation>();
    prop.OnValidate();
    EXPECT_FALSE(prop.ani);
    // The capture starts after OnValidate, so it counts what the frames log. Forty frames last
    // about 0.67 s, past the 0.4 s wait: a single entry means the error is neither repeated each
    // frame nor logged again when the wait ends.
    engine::LogCapture log;
    Frames(40);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Error);
}

class BuildManagerTest : public PropsTest {
  protected:
    // Both scenes get a BuildManager of their own, so the key works in whichever is loaded. The
    // test starts in scene 1, because a load of scene 0 would not show in the build index if it
    // were already active.
    void SetUp() override {
        PropsTest::SetUp();
        for (int i = 0; i < 2; ++i)
            world.SetBuildScene(i, "Scene" + std::to_string(i), [this, i](engine::Scene&) {
                ++built[i];
                world.CreateObject("Level" + std::to_string(i)).AddComponent<BuildManager>();
            });
        world.LoadSceneNow(1);
    }
    // How often each scene's builder ran. This reveals a reload of the active scene, which leaves
    // the build index unchanged.
    int built[2] = {0, 0};
};

TEST_F(BuildManagerTest, F1LoadsTheFirstSceneOfTheBuild) {
    Frames(3);
    EXPECT_EQ(world.activeScene().buildIndex(), 1);
    engine::Input::QueueKeyDown(engine::KeyCode::F1);
    Frames(1);
    EXPECT_EQ(world.activeScene().buildIndex(), 0);
    EXPECT_EQ(built[0], 1);
    // The release goes through before F1 is queued again, so the second press is a new one and not
    // a key still held down.
    engine::Input::QueueKeyUp(engine::KeyCode::F1);
    Frames(2);
    // Again from the first scene itself: it starts over.
    engine::Input::QueueKeyDown(engine::KeyCode::F1);
    Frames(1);
    // Scene 0 was built once by each press. Scene 1 keeps the single build from SetUp.
    EXPECT_EQ(built[0], 2);
    EXPECT_EQ(built[1], 1);
}

TEST_F(BuildManagerTest, OtherKeysDoNothing) {
    engine::Input::QueueKeyDown(engine::KeyCode::R);
    engine::Input::QueueKeyDown(engine::KeyCode::F3);
    Frames(2);
    EXPECT_EQ(world.activeScene().buildIndex(), 1);
    EXPECT_EQ(built[0], 0);
}

struct StrayCase {
    float moved;
    bool putBack;
};

TEST_F(PropsTest, TheStrayGuardPutsItBackOnceItIsDistanceToResetAway) {
    // distanceToReset is left at its default of 5, and the limit itself counts: 4.9 stays where it
    // is, 5 goes back. From x = 1 the last two rows move the ball to 6 and 8.5.
    const StrayCase cases[] = {{0, false}, {4.9f, false}, {5, true}, {7.5f, true}};
    for (const StrayCase& c : cases) {
        SCOPED_TRACE(c.moved);
        engine::GameObject& ball = world.CreateObject("Ball");
        ball.transform().position({1, 2, 3});
        ball.AddComponent<ResetPosition>();
        // This frame runs before the ball is moved, so the place the guard returns it to is (1, 2,
        // 3) and not the strayed one.
        Frames(1);
        ball.transform().position({1 + c.moved, 2, 3});
        // The turn of 30 degrees has to survive in each row: the guard restores the position and
        // leaves the rotation alone.
        ball.transform().eulerAngles({0, 30, 0});
        Frames(1);
        ExpectNear(ball.transform().position(),
                   c.putBack ? engine::Vector3(1, 2, 3) : engine::Vector3(1 + c.moved, 2, 3));
        EXPECT_NEAR(ball.transform().eulerAngles().y, 30, 1e-3f);
        world.DestroyImmediate(ball);
    }
}

TEST_F(PropsTest, ABodyPutBackKeepsItsVelocity) {
    engine::GameObject& ball = world.CreateObject("Ball");
    ball.AddComponent<engine::SphereCollider>().radius(0.2f);
    auto& body = ball.AddComponent<engine::Rigidbody>();
    // Without gravity the ball moves along x alone, so x is its whole distance from the start.
    body.useGravity(false);
    body.velocity({10, 0, 0});
    auto& guard = ball.AddComponent<ResetPosition>();
    guard.distanceToReset = 2;
    float furthest = 0;
    bool reset = false;
    float last = 0;
    // At 10 units a second the limit of 2 is reached in about 12 frames, so 40 frames hold several
    // trips. Without the guard the ball would end near 6.7.
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        const float x = ball.transform().position().x;
        // The velocity points along +x throughout, so x can drop only by the ball being put back.
        if (x < last) reset = true;
        furthest = std::max(furthest, x);
        last = x;
    }
    EXPECT_TRUE(reset);
    // The guard acts between moves of the body, so some overshoot is allowed: 0.05 s of travel, or
    // 0.5 units, which is three frames.
    EXPECT_LT(furthest, 2 + 10 * 0.05f);
    EXPECT_NEAR(body.velocity().x, 10, 1e-3f);
}

}  // namespace
}  // namespace props_test
