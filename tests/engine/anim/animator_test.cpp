// The animator's state machine: hooks and their order, triggers, conditions, exit times,
// normalised time, parameters by name and id, names behind hashes, behaviours, Play,
// Rebind and the order animators are stepped in.

#include "engine/anim/animator.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/asset.h"
#include "tests/engine/anim/anim_fixture.h"

namespace engine::anim_test {
namespace {

using Trace = std::vector<std::string>;

// A and B, each with a spy; the trigger "Go" takes A to B over 0.1 s and B back to A at once.
constexpr const char* kTwoStates = R"({
  "parameters": [{"name": "Go", "type": "Trigger"}, {"name": "Ready", "type": "Bool"}],
  "layers": [{
    "states": [
      {"name": "A", "length": 1, "loop": true, "behaviours": [{"type": "Spy", "label": "A"}]},
      {"name": "B", "length": 1, "loop": true, "behaviours": [{"type": "Spy", "label": "B"}]}
    ],
    "transitions": [
      {"from": "A", "to": "B", "duration": 0.1, "conditions": [{"parameter": "Go", "mode": "set"}]},
      {"from": "B", "to": "A", "duration": 0, "conditions": [{"parameter": "Go", "mode": "set"}]}
    ]
  }]
})";

// The helpers read layer 0 and change nothing. During a transition both describe the state being
// left, since the current state changes only when the transition ends.
class AnimatorTest : public AnimTest {
  protected:
    std::string Current(const Animator& a) const { return a.GetCurrentStateName(0); }
    float Time(const Animator& a) const { return a.GetCurrentAnimatorStateInfo(0).normalizedTime; }
};

// The default state can be read as soon as the controller is set, at time 0, but its enter hook
// waits for the first update. The ten further frames show that the hook does not repeat while the
// state plays on.
TEST_F(AnimatorTest, PlaysTheDefaultStateAndEntersItOnItsFirstUpdate) {
    auto controller = Controller(kTwoStates);
    Animator& a = Animated(*controller);
    EXPECT_EQ(Current(a), "A");
    EXPECT_EQ(Time(a), 0);
    EXPECT_TRUE(trace.empty());
    Frames(1);
    EXPECT_EQ(trace, (Trace{"A:enter"}));
    Frames(10);
    EXPECT_EQ(trace, (Trace{"A:enter"}));
}

// While a transition runs, both states are live: the destination has had its enter hook and the
// source has not yet had its exit hook. Behaviours that share something must expect this overlap.
TEST_F(AnimatorTest, ATransitionEntersItsDestinationAtItsStartAndLeavesItsSourceAtItsEnd) {
    auto controller = Controller(kTwoStates);
    Animator& a = Animated(*controller);
    Frames(1);
    trace.clear();
    a.SetTrigger("Go");
    Frames(1);
    EXPECT_EQ(trace, (Trace{"B:enter"}));
    EXPECT_TRUE(a.IsInTransition(0));
    EXPECT_EQ(Current(a), "A");
    EXPECT_EQ(a.GetNextStateName(0), "B");
    EXPECT_EQ(a.GetNextAnimatorStateInfo(0).shortNameHash, Animator::StringToHash("B"));

    // At most 1/60 + 0.05, about 0.067 s, of the 0.1 s transition has passed, so the source has
    // not exited. The next 0.1 s takes it past the end.
    world.Simulate(0.05f);
    EXPECT_EQ(trace, (Trace{"B:enter"}));
    world.Simulate(0.1f);
    EXPECT_EQ(trace, (Trace{"B:enter", "A:exit"}));
    EXPECT_EQ(Current(a), "B");
    EXPECT_FALSE(a.IsInTransition(0));
    // Outside a transition the next state reads as an empty name and a zero hash; asking for it is
    // not an error.
    EXPECT_EQ(a.GetNextStateName(0), "");
    EXPECT_EQ(a.GetNextAnimatorStateInfo(0).shortNameHash, 0);
}

TEST_F(AnimatorTest, ATriggerIsUsedUpByTheTransitionThatTestsIt) {
    auto controller = Controller(kTwoStates);
    Animator& a = Animated(*controller);
    a.SetTrigger("Go");
    // Half a second covers the 0.1 s transition and leaves B playing for about 0.4 s, long enough
    // for its way back to be tested many times.
    world.Simulate(0.5f);
    // B's own transition back tests "Go" too; it found the trigger unset.
    EXPECT_EQ(Current(a), "B");
}

// Even with no duration the order stays that of a transition, destination enter before source
// exit. Play does it the other way round.
TEST_F(AnimatorTest, AZeroSecondTransitionEntersAndLeavesInOneUpdate) {
    auto controller = Controller(kTwoStates);
    Animator& a = Animated(*controller);
    a.SetTrigger("Go");
    // This brings the animator to B, and the trace is cleared afterwards so that only the instant
    // way back is recorded.
    world.Simulate(0.5f);
    trace.clear();
    a.SetTrigger("Go");
    Frames(1);
    EXPECT_EQ(trace, (Trace{"A:enter", "B:exit"}));
    EXPECT_EQ(Current(a), "A");
    EXPECT_FALSE(a.IsInTransition(0));
}

TEST_F(AnimatorTest, AResetTriggerFiresNothing) {
    auto controller = Controller(kTwoStates);
    Animator& a = Animated(*controller);
    a.SetTrigger("Go");
    a.ResetTrigger("Go");
    world.Simulate(0.5f);
    EXPECT_EQ(Current(a), "A");
}

// A trigger is used up by the transition that takes it, not by time passing. "Go" is set while A
// plays, whose only transition tests "Ready", so it is still waiting when B is reached.
TEST_F(AnimatorTest, ATriggerStaysSetUntilATransitionTestsIt) {
    auto controller = Controller(R"({
      "parameters": [{"name": "Ready", "type": "Bool"}, {"name": "Go", "type": "Trigger"}],
      "layers": [{"states": [{"name": "A"}, {"name": "B"}, {"name": "C"}],
        "transitions": [
          {"from": "A", "to": "B", "duration": 0, "conditions": [{"parameter": "Ready", "mode": "true"}]},
          {"from": "B", "to": "C", "duration": 0, "conditions": [{"parameter": "Go", "mode": "set"}]}]}]})");
    Animator& a = Animated(*controller);
    a.SetTrigger("Go");
    world.Simulate(0.5f);
    EXPECT_EQ(Current(a), "A");
    a.SetBool("Ready", true);
    // Two frames leave one for A to B and one for B to C, both of zero duration.
    Frames(2);
    EXPECT_EQ(Current(a), "C");
}

TEST_F(AnimatorTest, BoolConditionsFollowTheFlag) {
    auto controller = Controller(R"({
      "parameters": [{"name": "Grounded", "type": "Bool", "default": true}],
      "layers": [{"states": [{"name": "Stand", "loop": true}, {"name": "Fall", "loop": true}],
        "transitions": [
          {"from": "Stand", "to": "Fall", "duration": 0, "conditions": [{"parameter": "Grounded", "mode": "false"}]},
          {"from": "Fall", "to": "Stand", "duration": 0, "conditions": [{"parameter": "Grounded", "mode": "true"}]}]}]})");
    Animator& a = Animated(*controller);
    EXPECT_TRUE(a.GetBool("Grounded"));
    Frames(3);
    EXPECT_EQ(Current(a), "Stand");
    a.SetBool("Grounded", false);
    EXPECT_FALSE(a.GetBool(Animator::StringToHash("Grounded")));
    Frames(1);
    EXPECT_EQ(Current(a), "Fall");
    // Unlike a trigger, a bool is not used up: Grounded stays false, and Fall's only way out needs
    // it true, so the state holds.
    Frames(5);
    EXPECT_EQ(Current(a), "Fall");
    a.SetBool(Animator::StringToHash("Grounded"), true);
    Frames(1);
    EXPECT_EQ(Current(a), "Stand");
}

TEST_F(AnimatorTest, NumberConditionsCompareWithTheirThreshold) {
    auto controller = Controller(R"({
      "parameters": [{"name": "Speed", "type": "Float"}, {"name": "Mood", "type": "Int", "default": 2}],
      "layers": [{"states": [{"name": "Stand"}, {"name": "Run"}, {"name": "Sulk"}],
        "transitions": [
          {"from": "Stand", "to": "Run", "duration": 0, "conditions": [{"parameter": "Speed", "mode": "greater", "threshold": 0.5}]},
          {"from": "Run", "to": "Stand", "duration": 0, "conditions": [{"parameter": "Speed", "mode": "less", "threshold": 0.5}]},
          {"from": "Stand", "to": "Sulk", "duration": 0, "conditions": [{"parameter": "Mood", "mode": "equals", "threshold": 3}]},
          {"from": "Sulk", "to": "Stand", "duration": 0, "conditions": [{"parameter": "Mood", "mode": "notEqual", "threshold": 3}]}]}]})");
    Animator& a = Animated(*controller);
    // Exactly on the threshold: "greater" is strict, so 0.5 against 0.5 does not start Run.
    a.SetFloat("Speed", 0.5f);
    Frames(2);
    EXPECT_EQ(Current(a), "Stand");
    a.SetFloat("Speed", 2);
    Frames(1);
    EXPECT_EQ(Current(a), "Run");
    EXPECT_EQ(a.GetFloat("Speed"), 2);
    a.SetFloat(Animator::StringToHash("Speed"), 0.1f);
    Frames(1);
    EXPECT_EQ(Current(a), "Stand");

    EXPECT_EQ(a.GetInteger("Mood"), 2);
    // Speed is 0.1 by now, so the way to Run stays shut and Mood alone decides. The value 3 meets
    // "equals 3", and the 4 set later meets "notEqual 3".
    a.SetInteger("Mood", 3);
    Frames(1);
    EXPECT_EQ(Current(a), "Sulk");
    a.SetInteger(Animator::StringToHash("Mood"), 4);
    EXPECT_EQ(a.GetInteger(Animator::StringToHash("Mood")), 4);
    Frames(1);
    EXPECT_EQ(Current(a), "Stand");
}

TEST_F(AnimatorTest, AnExitTimeWaitsForThatPointOfTheState) {
    auto controller = Controller(R"({
      "layers": [{"states": [{"name": "Once", "length": 1}, {"name": "After", "loop": true}],
        "transitions": [{"from": "Once", "to": "After", "exitTime": 1, "duration": 0}]}]})");
    Animator& a = Animated(*controller);
    world.Simulate(0.95f);
    EXPECT_EQ(Current(a), "Once");
    EXPECT_NEAR(Time(a), 0.95f, 1e-3f);
    world.Simulate(0.1f);
    EXPECT_EQ(Current(a), "After");
}

TEST_F(AnimatorTest, ALoopingStatesExitTimeBelowOneComesOncePerLoop) {
    auto controller = Controller(R"({
      "parameters": [{"name": "Ready", "type": "Bool"}],
      "layers": [{"states": [{"name": "Loop", "length": 1, "loop": true}, {"name": "Out"}],
        "transitions": [{"from": "Loop", "to": "Out", "exitTime": 0.5, "duration": 0,
                         "conditions": [{"parameter": "Ready", "mode": "true"}]}]}]})");
    Animator& a = Animated(*controller);
    // The point 0.5 goes by while Ready is still false, so that chance is lost; it is not kept for
    // when the flag turns true.
    world.Simulate(0.7f);
    a.SetBool("Ready", true);  // just after this loop's half-way point
    // The state is now at 1.2, in its second loop, whose exit point is 1.5. The 0.4 s after this
    // reaches 1.6 and crosses it.
    world.Simulate(0.5f);
    EXPECT_EQ(Current(a), "Loop");
    world.Simulate(0.4f);  // past 1.5
    EXPECT_EQ(Current(a), "Out");
}

TEST_F(AnimatorTest, NormalisedTimeGrowsWithScaledTimeAndSpeedsAndPastOneWhenLooping) {
    auto controller = Controller(R"({
      "parameters": [{"name": "Pace", "type": "Float", "default": 1}],
      "layers": [{"states": [{"name": "Walk", "length": 2, "speed": 2, "loop": true, "speedParameter": "Pace"}]}]})");
    Animator& a = Animated(*controller);
    // The fixture's Time() helper does not hide the engine's Time class here, because a name
    // before :: is looked up among types and namespaces, not functions. Simulate takes unscaled
    // seconds, so its 1 s advances the animator by 0.5 s.
    Time::timeScale(0.5f);
    world.Simulate(1.0f);
    EXPECT_NEAR(Time(a), 0.5f, 1e-3f);  // 1 s x 0.5 scale x speed 2 / 2 s
    Time::timeScale(1);
    // With the scale back at 1, this second adds 1 x 2 / 2 = 1, making 1.5. Doubling the
    // animator's speed then makes the next second add 2, for 3.5.
    world.Simulate(1.0f);
    EXPECT_NEAR(Time(a), 1.5f, 1e-3f);
    a.speed(2);
    world.Simulate(1.0f);
    EXPECT_NEAR(Time(a), 3.5f, 1e-3f);
    a.speed(1);
    a.SetFloat("Pace", 3);
    // The speed parameter multiplies the state's speed: 0.5 s x 2 x 3 / 2 s adds 1.5, for 5.0.
    world.Simulate(0.5f);
    EXPECT_NEAR(Time(a), 5.0f, 1e-3f);

    const AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(info.length, 2);
    // Speed is the state's figure from the content and speedMultiplier is the present value of
    // Pace; the two are reported apart, not as a product.
    EXPECT_EQ(info.speed, 2);
    EXPECT_EQ(info.speedMultiplier, 3);
    EXPECT_TRUE(info.loop);
}

// Both ways of stopping freeze the time where it was. Switching back on resumes from t and does
// not restart the state.
TEST_F(AnimatorTest, ADisabledAnimatorOrAnInactiveObjectStandsStill) {
    auto controller = Controller(kTwoStates);
    Animator& a = Animated(*controller);
    world.Simulate(0.5f);
    const float t = Time(a);
    a.enabled(false);
    world.Simulate(0.5f);
    EXPECT_EQ(Time(a), t);
    a.enabled(true);
    a.gameObject().SetActive(false);
    world.Simulate(0.5f);
    EXPECT_EQ(Time(a), t);
    a.gameObject().SetActive(true);
    world.Simulate(0.5f);
    EXPECT_NEAR(Time(a), t + 0.5f, 1e-3f);
}

TEST_F(AnimatorTest, AnUnknownParameterIsLoggedOncePerNameAndIgnored) {
    auto controller = Controller(kTwoStates);
    Animator& a = Animated(*controller);
    Animator& other = Animated(*controller, "Other");
    LogCapture log;
    a.SetFloat("Nope", 1);
    a.SetFloat("Nope", 2);
    // The report is made once per name and not once per animator: "Other" adds no entry to the
    // list expected below.
    other.SetTrigger("Nope");
    EXPECT_EQ(a.GetFloat("Nope"), 0);
    // A hash cannot be turned back into a name the controller lacks, so this message gives the
    // number.
    a.SetTrigger(Animator::StringToHash("Missing"));
    a.SetTrigger(Animator::StringToHash("Missing"));
    a.SetFloat("Go", 1);  // a trigger, not a float
    a.SetFloat("Go", 1);
    // "Go" has already been reported as not a Float, but asking for a Bool is a different mistake
    // and gets its own entry. The failed read returns false.
    EXPECT_FALSE(a.GetBool("Go"));  // nor a bool

    std::vector<std::string> errors;
    for (const LogEntry& e : log.entries()) {
        EXPECT_EQ(e.level, LogLevel::Error);
        errors.push_back(e.text);
    }
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Animator \"Guy\": parameter \"Nope\" does not exist",
                          fmt::format("Animator \"Guy\": parameter id {} does not exist",
                                      Animator::StringToHash("Missing")),
                          "Animator \"Guy\": parameter \"Go\" is a Trigger, not a Float",
                          "Animator \"Guy\": parameter \"Go\" is a Trigger, not a Bool",
                      }));
    // The SetFloat calls on "Go" were ignored and did not set the trigger, so A still plays.
    world.Simulate(0.2f);
    EXPECT_EQ(Current(a), "A");
}

TEST_F(AnimatorTest, AnAnimatorWithoutAControllerSaysSoOnceAndHasNoLayers) {
    Animator& a = world.CreateObject("Bare").AddComponent<Animator>();
    LogCapture log;
    a.SetTrigger("Go");
    a.SetBool("Grounded", true);
    // Two different calls give one entry, since the missing controller is reported and not each
    // parameter.
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(a.layerCount(), 0);
    // With no controller even layer 0 is out of range, so callers should check layerCount() first.
    // Parameter calls, by contrast, log and go on.
    EXPECT_THROW(a.GetCurrentAnimatorStateInfo(0), std::out_of_range);
    EXPECT_TRUE(a.animationClips().empty());
    world.Simulate(0.1f);
}

TEST_F(AnimatorTest, ALayerOutsideTheControllerIsAnError) {
    auto controller = Controller(kTwoStates);
    Animator& a = Animated(*controller);
    EXPECT_EQ(a.layerCount(), 1);
    EXPECT_EQ(a.GetLayerName(0), "Base Layer");
    EXPECT_THROW(a.GetCurrentAnimatorStateInfo(1), std::out_of_range);
    EXPECT_THROW(a.IsInTransition(-1), std::out_of_range);
}

TEST_F(AnimatorTest, HashesAreFnv1aOfTheNameAndOfTheLayerPath) {
    // Ids are ints holding the unsigned 32-bit hash, so many are negative, these three among them.
    // A negative id therefore does not mean that something was not found.
    EXPECT_EQ(Animator::StringToHash(""), static_cast<int>(2166136261u));
    EXPECT_EQ(Animator::StringToHash("a"), static_cast<int>(0xe40c292cu));
    EXPECT_EQ(Animator::StringToHash("foobar"), static_cast<int>(0xbf9cf968u));

    auto controller = Controller(kTwoStates);
    Animator& a = Animated(*controller);
    const AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(info.shortNameHash, Animator::StringToHash("A"));
    EXPECT_EQ(info.fullPathHash, Animator::StringToHash("Base Layer.A"));
    EXPECT_TRUE(info.IsName("A"));
    EXPECT_TRUE(info.IsName("Base Layer.A"));
    EXPECT_FALSE(info.IsName("B"));
}

// The way back from hash to text covers the names this controller holds. A state resolves to its
// short name or its path, depending on which one was hashed, and an unknown hash gives an empty
// string.
TEST_F(AnimatorTest, ResolveHashNamesStatesPathsAndParameters) {
    auto controller = Controller(kTwoStates);
    Animator& a = Animated(*controller);
    EXPECT_EQ(a.ResolveHash(Animator::StringToHash("B")), "B");
    EXPECT_EQ(a.ResolveHash(Animator::StringToHash("Base Layer.B")), "Base Layer.B");
    EXPECT_EQ(a.ResolveHash(Animator::StringToHash("Go")), "Go");
    EXPECT_EQ(a.ResolveHash(Animator::StringToHash("Nothing")), "");
}

// Clips are keyed by name: the two states that share "Frank@Walk" give one entry, in the place of
// its first use. Both must state the same length, or the controller is refused.
TEST_F(AnimatorTest, ClipsAreListedOnceEachInTheOrderStatesNameThem) {
    auto controller = Controller(R"({
      "layers": [{"states": [
        {"name": "Idle", "length": 2},
        {"name": "Walk", "clip": "Frank@Walk", "length": 1.2},
        {"name": "Walk again", "clip": "Frank@Walk", "length": 1.2}]}]})");
    Animator& a = Animated(*controller);
    ASSERT_EQ(a.animationClips().size(), 2u);
    EXPECT_EQ(a.animationClips()[0].name, "Idle");
    EXPECT_EQ(a.animationClips()[0].length, 2);
    EXPECT_EQ(a.animationClips()[1].name, "Frank@Walk");
    EXPECT_FLOAT_EQ(a.animationClips()[1].length, 1.2f);
}

// Animators share the controller but each makes its own behaviour objects, so a behaviour may keep
// data about its one animator in its fields.
TEST_F(AnimatorTest, EveryAnimatorMakesItsOwnBehaviours) {
    auto controller = Controller(kTwoStates);
    Animator& a = Animated(*controller);
    Animator& b = Animated(*controller, "Other");
    const std::vector<Spy*> mine = a.GetBehaviours<Spy>();
    const std::vector<Spy*> theirs = b.GetBehaviours<Spy>();
    ASSERT_EQ(mine.size(), 2u);
    ASSERT_EQ(theirs.size(), 2u);
    EXPECT_EQ(mine[0]->label, "A");
    EXPECT_EQ(mine[1]->label, "B");
    // The name is the type the behaviour was registered under, whereas the label comes from the
    // content and differs between the two.
    EXPECT_EQ(mine[0]->name(), "Spy");
    EXPECT_NE(mine[0], theirs[0]);
}

TEST_F(AnimatorTest, PlaySwitchesAtTheNextUpdateLeavingWhatPlayed) {
    auto controller = Controller(kTwoStates);
    Animator& a = Animated(*controller);
    Frames(1);
    trace.clear();
    // The last argument is the normalised time to start at. The request waits for the next update,
    // so the current state still reads A after the call.
    a.Play("B", 0, 0.25f);
    EXPECT_EQ(Current(a), "A");
    Frames(1);
    // Play does not blend: the old state exits before the new one enters, the reverse of a
    // transition.
    EXPECT_EQ(trace, (Trace{"A:exit", "B:enter"}));
    EXPECT_EQ(Current(a), "B");
    // The update that switches also advances the new state, so a frame of 1/60 s over B's 1 s
    // length is added to 0.25.
    EXPECT_NEAR(Time(a), 0.25f + kFrame, 1e-4f);

    LogCapture log;
    a.Play("Nowhere");
    EXPECT_EQ(log.entries().size(), 1u);
}

TEST_F(AnimatorTest, RebindStartsOverWithoutLeavingWhatPlayed) {
    auto controller = Controller(kTwoStates);
    Animator& a = Animated(*controller);
    a.SetBool("Ready", true);
    a.SetTrigger("Go");
    world.Simulate(0.5f);
    ASSERT_EQ(Current(a), "B");
    trace.clear();
    // Rebind takes effect within the call, unlike Play. State, time and parameters return to their
    // defaults at once, and the enter hook is due again at the next update. B gets no exit hook,
    // so behaviours cannot count on one to clean up.
    a.Rebind();
    EXPECT_EQ(Current(a), "A");
    EXPECT_EQ(Time(a), 0);
    EXPECT_FALSE(a.GetBool("Ready"));
    Frames(1);
    EXPECT_EQ(trace, (Trace{"A:enter"}));
}

// Traces the object's name, because the animators in the order test share one controller and a Spy
// label would read the same for all three.
struct Namer : StateMachineBehaviour {
    void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
        trace.push_back(a.gameObject().name());
    }
};

struct Thrower : StateMachineBehaviour {
    void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override {
        throw std::runtime_error("boom");
    }
};

TEST_F(AnimatorTest, AnimatorsAreSteppedInCreationOrder) {
    BehaviourRegistry::Register<Namer>("Namer");
    auto controller = Controller(
        R"({"layers": [{"states": [{"name": "A", "behaviours": [{"type": "Namer"}]}]}]})");
    Animated(*controller, "First");
    Animated(*controller, "Second");
    Animated(*controller, "Third");
    Frames(1);
    EXPECT_EQ(trace, (Trace{"First", "Second", "Third"}));
    // The count also shows that the fixture's reset left no animators over from earlier tests.
    EXPECT_EQ(AnimatorSystem::Get().animatorCount(), 3u);
}

TEST_F(AnimatorTest, AHookThatThrowsIsLoggedAndTheOthersStillRun) {
    BehaviourRegistry::Register<Thrower>("Thrower");
    auto controller =
        Controller(R"({"layers": [{"states": [{"name": "A", "loop": true, "behaviours": [
        {"type": "Thrower"}, {"type": "Spy", "label": "after"}]}]}]})");
    Animator& a = Animated(*controller);
    LogCapture log;
    Frames(2);
    EXPECT_EQ(trace, (Trace{"after:enter"}));
    // One entry after two frames: the enter hook is not tried again once it has thrown, and the
    // state counts as entered.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_NE(log.entries()[0].text.find("Guy"), std::string::npos);
    EXPECT_NE(log.entries()[0].text.find("boom"), std::string::npos);
    // The exception does not cost the animator its step either; both frames are in its time.
    EXPECT_NEAR(Time(a), 2 * kFrame, 1e-4f);
}

TEST_F(AnimatorTest, AnyStateLeavesTheStatePlayingOnlyForAnotherUnlessToldOtherwise) {
    auto controller = Controller(R"({
      "parameters": [{"name": "Hit", "type": "Trigger"}, {"name": "Reset", "type": "Trigger"}],
      "layers": [{"states": [
          {"name": "Idle", "loop": true, "behaviours": [{"type": "Spy", "label": "Idle"}]},
          {"name": "Hurt", "loop": true, "behaviours": [{"type": "Spy", "label": "Hurt"}]}],
        "transitions": [
          {"from": "Any State", "to": "Hurt", "duration": 0, "conditions": [{"parameter": "Hit", "mode": "set"}]},
          {"from": "Any State", "to": "Idle", "duration": 0, "canTransitionToSelf": true,
           "conditions": [{"parameter": "Reset", "mode": "set"}]}]}]})");
    Animator& a = Animated(*controller);
    Frames(1);
    a.SetTrigger("Hit");
    Frames(1);
    a.SetTrigger("Hit");  // Hurt already plays: nothing restarts it
    Frames(3);
    EXPECT_EQ(trace, (Trace{"Idle:enter", "Hurt:enter", "Idle:exit"}));
    // No transition took the second "Hit", so it is still set. Left alone it would fire as soon as
    // Idle plays and send the animator back to Hurt.
    a.ResetTrigger("Hit");
    a.SetTrigger("Reset");
    Frames(1);
    a.SetTrigger("Reset");
    Frames(1);  // Idle again, restarted
    // A state that restarts itself follows the transition order too, so the last pair is Idle's
    // enter followed by Idle's exit. A behaviour that sets up on enter and tears down on exit
    // would end up torn down while its state plays.
    EXPECT_EQ(trace, (Trace{"Idle:enter", "Hurt:enter", "Idle:exit", "Idle:enter", "Hurt:exit",
                            "Idle:enter", "Idle:exit"}));
    EXPECT_EQ(Current(a), "Idle");
}

TEST_F(AnimatorTest, ATransitionUnderWayIsNotInterrupted) {
    auto controller = Controller(R"({
      "parameters": [{"name": "Go", "type": "Trigger"}, {"name": "Hit", "type": "Trigger"}],
      "layers": [{"states": [{"name": "A", "loop": true}, {"name": "B", "loop": true}, {"name": "C", "loop": true}],
        "transitions": [
          {"from": "A", "to": "B", "duration": 0.5, "conditions": [{"parameter": "Go", "mode": "set"}]},
          {"from": "Any State", "to": "C", "duration": 0, "conditions": [{"parameter": "Hit", "mode": "set"}]}]}]})");
    Animator& a = Animated(*controller);
    a.SetTrigger("Go");
    Frames(2);
    a.SetTrigger("Hit");
    // About 0.33 s of the 0.5 s transition has passed. "Hit" is set and its transition starts from
    // Any State, yet it has to wait.
    world.Simulate(0.3f);
    EXPECT_TRUE(a.IsInTransition(0));
    EXPECT_EQ(a.GetNextStateName(0), "B");
    // This goes past the end at 0.5 s. The trigger was kept meanwhile, so B gives way to C as soon
    // as the first transition is over.
    world.Simulate(0.3f);
    EXPECT_EQ(Current(a), "C");
}

TEST_F(AnimatorTest, TheControllerFieldNamesAnAssetInContent) {
    Assets::Clear();
    // Assets takes over the controller under this path. It must be there before the template below
    // is instantiated, since the "controller" field refers to it by that path.
    Assets::Add("animators/two-states", Controller(kTwoStates));
    auto tmpl = Template::FromJson(nlohmann::json::parse(R"({"name": "Guy",
        "components": [{"type": "Animator", "controller": "animators/two-states", "speed": 2,
                        "buildSkeleton": true}]})"));
    GameObject& guy = Instantiate(*tmpl);
    Animator* a = guy.GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->runtimeAnimatorController(), nullptr);
    EXPECT_EQ(a->runtimeAnimatorController()->path(), "animators/two-states");
    EXPECT_EQ(a->speed(), 2);
    EXPECT_EQ(Current(*a), "A");
    EXPECT_NE(a->GetBoneTransform(HumanBone::Hips), nullptr);
    // Half a second at the speed of 2 set in the template covers the 1 s state once. The time
    // reads 1.0 and not 0, because it keeps growing across loops.
    world.Simulate(0.5f);
    EXPECT_NEAR(Time(*a), 1.0f, 1e-3f);
    Assets::Clear();
}

}  // namespace
}  // namespace engine::anim_test
