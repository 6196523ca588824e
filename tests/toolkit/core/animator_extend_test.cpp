// The animator helpers: completion callbacks that come when the animation that follows
// a parameter change has played to the asked point, one request at a time per animator,
// the name queries bound by name, and clip lengths.

#include "toolkit/core/animator_extend.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "engine/anim/animator_controller.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "toolkit/core/animator_helper_types.h"

namespace Korvel {
namespace {

using engine::Animator;
constexpr float kFrame = 1.0f / 60.0f;

// Idle loops; "Wave" plays once (1 s) and blends back; Mode 2 loops "Dance" (0.5 s).
constexpr const char* kController = R"({
  "parameters": [{"name": "Wave", "type": "Trigger"}, {"name": "Nothing", "type": "Trigger"},
                 {"name": "Mode", "type": "Int"}],
  "layers": [{
    "states": [
      {"name": "Idle", "motion": "idle", "length": 1, "loop": true},
      {"name": "Wave", "motion": "wave", "length": 1, "clip": "Frank@Wave"},
      {"name": "Dance", "motion": "wave", "length": 0.5, "loop": true}
    ],
    "transitions": [
      {"from": "Idle", "to": "Wave", "duration": 0, "conditions": [{"parameter": "Wave", "mode": "set"}]},
      {"from": "Wave", "to": "Idle", "exitTime": 1, "duration": 0.25},
      {"from": "Idle", "to": "Dance", "duration": 0, "conditions": [{"parameter": "Mode", "mode": "equals", "threshold": 2}]}
    ]
  }]
})";

class AnimatorExtendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetEngine();
        RegisterAnimatorHelperTypes();
        controller = engine::AnimatorController::FromJson(nlohmann::json::parse(kController));
        animator = &world.CreateObject("Guy").AddComponent<Animator>();
        animator->runtimeAnimatorController(controller.get());
        world.Simulate(1.5f);  // Idle has played through: its record stands at 1.5
    }
    // Steps frames until `done` holds (at most `seconds`); the game time it took.
    template <class F>
    std::optional<float> Until(F done, float seconds) {
        const double start = engine::Time::time();
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
            world.Frame(kFrame);
            if (done()) return static_cast<float>(engine::Time::time() - start);
        }
        return std::nullopt;
    }
    AnimatorOverCallback* Watcher() const {
        return animator->gameObject().GetComponent<AnimatorOverCallback>();
    }

    engine::World& world = engine::World::Get();
    std::unique_ptr<engine::AnimatorController> controller;
    Animator* animator = nullptr;
    int calls = 0;
};

TEST_F(AnimatorExtendTest, TheCallbackComesWhenTheNextAnimationEnds) {
    AnimatorExtend::SetTrigger(*animator, "Wave", [&] { ++calls; });
    ASSERT_NE(Watcher(), nullptr);
    EXPECT_EQ(Watcher()->triggerTime, 1);
    EXPECT_EQ(Watcher()->lay, 0);
    const std::optional<float> after = Until([&] { return calls > 0; }, 3);
    ASSERT_TRUE(after);
    // Wave's one second, then at most two samples' worth of lag.
    EXPECT_GE(*after, 1.0f);
    EXPECT_LE(*after, 1.1f);
    world.Simulate(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Watcher(), nullptr);  // gone at the end of the frame it called back in
}

TEST_F(AnimatorExtendTest, ASecondRequestWhileOneWatchesIsDroppedWithOneLine) {
    engine::LogCapture log;
    int second = 0;
    AnimatorExtend::SetTrigger(*animator, "Wave", [&] { ++calls; });
    AnimatorExtend::SetTrigger(*animator, "Wave", [&] { ++second; });
    world.Simulate(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(second, 0);
    int lines = 0;
    for (const engine::LogEntry& e : log.entries())
        lines += e.text == "already have callback" ? 1 : 0;
    EXPECT_EQ(lines, 1);

    // Once the first has gone, a new request is watched again.
    AnimatorExtend::SetTrigger(*animator, Animator::StringToHash("Wave"), [&] { ++second; });
    world.Simulate(3);
    EXPECT_EQ(second, 1);
}

TEST_F(AnimatorExtendTest, HalfWayRunsAtTheFirstSamplePastHalfOfTheNewState) {
    AnimatorExtend::SetTrigger(
        *animator, "Wave", [&] { ++calls; }, 0.5f);
    const std::optional<float> after = Until([&] { return calls > 0; }, 3);
    ASSERT_TRUE(after);
    EXPECT_GE(*after, 0.5f);
    EXPECT_LE(*after, 0.6f);
}

TEST_F(AnimatorExtendTest, AStateThatHasPlayedThroughIsNeverTheAnswer) {
    // "Nothing" leads nowhere: Idle goes on looping past 1, so the watcher keeps waiting.
    AnimatorExtend::SetTrigger(*animator, "Nothing", [&] { ++calls; });
    world.Simulate(3);
    EXPECT_EQ(calls, 0);
    ASSERT_NE(Watcher(), nullptr);
    EXPECT_TRUE(Watcher()->firstEnter);
    // A state that has not yet played through ends the wait for a first one.
    animator->SetTrigger("Wave");
    const std::optional<float> after = Until([&] { return calls > 0; }, 3);
    ASSERT_TRUE(after);
    EXPECT_GE(*after, 1.0f);
    EXPECT_LE(*after, 1.2f);
}

TEST_F(AnimatorExtendTest, SetIntegerCallsBackWhenItsStateHasPlayedOnce) {
    AnimatorExtend::SetInteger(*animator, "Mode", 2, [&] { ++calls; });
    EXPECT_EQ(animator->GetInteger("Mode"), 2);
    const std::optional<float> after = Until([&] { return calls > 0; }, 3);
    ASSERT_TRUE(after);
    EXPECT_GE(*after, 0.5f);  // one play of the half-second Dance
    EXPECT_LE(*after, 0.6f);
    EXPECT_EQ(animator->GetCurrentStateName(0), "Dance");
}

TEST_F(AnimatorExtendTest, ARequestFromInsideTheCallbackIsWatchedInTurn) {
    engine::LogCapture log;
    int second = 0;
    AnimatorExtend::SetTrigger(*animator, "Wave", [&] {
        ++calls;
        // The finished watcher is still attached until the end of this frame.
        AnimatorExtend::SetTrigger(*animator, "Wave", [&] { ++second; });
    });
    world.Simulate(6);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(log.Contains("already have callback"));
    EXPECT_EQ(Watcher(), nullptr);
}

// Ways a watch ends without an answer: the watcher's object switched off, for a while or
// within one frame.
struct SwitchOff {
    const char* name;
    float offSeconds;  // 0: back on in the same frame, the watcher still attached
    friend void PrintTo(const SwitchOff& c, std::ostream* os) { *os << c.name; }
};

class AnimatorSwitchOff : public AnimatorExtendTest,
                          public ::testing::WithParamInterface<SwitchOff> {};

TEST_P(AnimatorSwitchOff, ASwitchedOffWatcherLeavesAndTheAnimatorTakesRequestsAgain) {
    AnimatorExtend::SetTrigger(*animator, "Wave", [&] { ++calls; });
    world.Simulate(0.2f);
    animator->gameObject().SetActive(false);
    if (GetParam().offSeconds > 0) {
        world.Simulate(GetParam().offSeconds);
        EXPECT_EQ(Watcher(), nullptr) << "gone at the end of the frame it was switched off in";
    }
    animator->gameObject().SetActive(true);

    engine::LogCapture log;
    int second = 0;
    AnimatorExtend::SetTrigger(*animator, "Wave", [&] { ++second; });
    EXPECT_FALSE(log.Contains("already have callback"));
    world.Simulate(3);
    EXPECT_EQ(calls, 0) << "the switched-off watch never answers";
    EXPECT_EQ(second, 1);
    EXPECT_EQ(Watcher(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimatorSwitchOff,
                         ::testing::Values(SwitchOff{"ForAWhile", 0.2f},
                                           SwitchOff{"WithinOneFrame", 0}),
                         [](const ::testing::TestParamInfo<SwitchOff>& info) {
                             return info.param.name;
                         });

TEST_F(AnimatorExtendTest, ADisabledWatcherKeepsWatchingAndStillDropsASecondRequest) {
    // Only its object's switch stops a routine; the component's own flag does not.
    engine::LogCapture log;
    int second = 0;
    AnimatorExtend::SetTrigger(*animator, "Wave", [&] { ++calls; });
    Watcher()->enabled(false);
    AnimatorExtend::SetTrigger(*animator, "Wave", [&] { ++second; });
    EXPECT_TRUE(log.Contains("already have callback"));
    world.Simulate(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(AnimatorExtendTest, TheWatcherDefaults) {
    AnimatorOverCallback& watcher =
        world.CreateObject("Other").AddComponent<AnimatorOverCallback>();
    EXPECT_EQ(watcher.lay, 0);
    EXPECT_EQ(watcher.firstEnterTime, 0.1f);
    EXPECT_EQ(watcher.everyFrame, 0.03f);
    EXPECT_TRUE(watcher.firstEnter);
    EXPECT_EQ(watcher.triggerTime, 1);
    EXPECT_FALSE(watcher.ani);
    EXPECT_FALSE(watcher.callback);
}

TEST_F(AnimatorExtendTest, GetLengthIsTheFirstClipOfThatNameOrZero) {
    EXPECT_EQ(AnimatorExtensions::GetLength(*animator, "Frank@Wave"), 1);
    EXPECT_EQ(AnimatorExtensions::GetLength(*animator, "Dance"), 0.5f);
    EXPECT_EQ(AnimatorExtensions::GetLength(*animator, "Wave"),
              0);  // the state is named so, its clip is not
    EXPECT_EQ(AnimatorExtensions::GetLength(*animator, "frank@wave"), 0);
}

TEST_F(AnimatorExtendTest, TheNameQueriesBindOnFirstUse) {
    AnimatorExtensions::_getCurrentStateName = nullptr;
    AnimatorExtensions::_getNextStateName = nullptr;
    AnimatorExtensions::_resolveHash = nullptr;
    EXPECT_EQ(AnimatorExtensions::GetCurrentStateName(*animator, 0), "Idle");
    EXPECT_TRUE(AnimatorExtensions::_getCurrentStateName);
    EXPECT_FALSE(AnimatorExtensions::_getNextStateName);
    EXPECT_EQ(AnimatorExtensions::GetNextStateName(*animator, 0), "");
    EXPECT_EQ(AnimatorExtensions::ResolveHash(*animator, Animator::StringToHash("Dance")), "Dance");
    EXPECT_EQ(AnimatorExtensions::ResolveHash(*animator, Animator::StringToHash("Mode")), "Mode");

    animator->SetTrigger("Wave");
    world.Simulate(1.05f);  // Wave blending back into Idle
    EXPECT_EQ(AnimatorExtensions::GetCurrentStateName(*animator, 0), "Wave");
    EXPECT_EQ(AnimatorExtensions::GetNextStateName(*animator, 0), "Idle");
    EXPECT_THROW(AnimatorExtensions::GetCurrentStateName(*animator, 3), std::out_of_range);
}

std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "nothing thrown";
}

TEST_F(AnimatorExtendTest, AMissingQueryFailsWithItsSignature) {
    EXPECT_EQ(MessageOf([] {
                  AnimatorExtensions::BuildFastOpenMemberDelegate<Animator, int, std::string>(
                      "GetStateName");
              }),
              "Can't find method engine::Animator.GetStateName(int)");
    EXPECT_EQ(MessageOf([] {
                  AnimatorExtensions::BuildFastOpenMemberDelegate<Animator, float, std::string>(
                      "ResolveHash");
              }),
              "Can't find method engine::Animator.ResolveHash(float)");
    EXPECT_EQ(
        MessageOf([] {
            AnimatorExtensions::BuildFastOpenMemberDelegate<Animator, int, int>("ResolveHash");
        }),
        "Expected engine::Animator.ResolveHash(int) to have return type of string but was "
        "std::string");
    EXPECT_EQ(
        MessageOf([] {
            AnimatorExtensions::BuildFastOpenMemberDelegate<engine::Transform, int, std::string>(
                "GetCurrentStateName");
        }),
        "Can't find method engine::Transform.GetCurrentStateName(int)");
    const auto resolve =
        AnimatorExtensions::BuildFastOpenMemberDelegate<Animator, int, std::string>("ResolveHash");
    EXPECT_EQ(resolve(*animator, Animator::StringToHash("Wave")), "Wave");
}

}  // namespace
}  // namespace Korvel
