// The state listeners on a live animator: a guy-like controller that goes from Idle to
// the get-up state on a trigger and back to Idle at the get-up's end, with a subscriber
// that hears the behaviours' events the way the rush state does.

#include "toolkit/core/animator_state_listeners.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/scene/asset.h"
#include "engine/scene/world.h"
#include "toolkit/core/animator_helper_types.h"

namespace Korvel {
namespace {

using engine::Animator;
using Heard = std::vector<std::string>;
constexpr float kFrame = 1.0f / 60.0f;
// Has to match the state name and the clipName written out in the controller below.
constexpr const char* kGetup = "Frank_Platformer@Getup02";

// The order of the behaviours matters, because tests pick them by index. Among the
// SingleStateMachineBehaviours, 0 sits on Idle, 1 on the get-up with its own name, and 2 on the
// get-up without a clipName. The transitions on Move have duration 0 and so cut at once, while
// those into and out of the get-up blend, which separates the enter of one state from the exit of
// the other.
constexpr const char* kController = R"({
  "parameters": [{"name": "Fall", "type": "Trigger"}, {"name": "Move", "type": "Int"}],
  "layers": [{
    "states": [
      {"name": "Idle", "motion": "idle", "length": 2, "loop": true,
       "behaviours": [{"type": "SingleStateMachineBehaviour"}, {"type": "StateMachineBehaviorListener"}]},
      {"name": "Frank_Platformer@Getup02", "motion": "getup", "length": 1.2,
       "behaviours": [{"type": "SingleStateMachineBehaviour", "clipName": "Frank_Platformer@Getup02"},
                      {"type": "SingleStateMachineBehaviour"}]},
      {"name": "Punching", "length": 0.5, "loop": true, "behaviours": [{"type": "StateMachineBehaviorListener"}]},
      {"name": "Kick", "length": 0.5, "loop": true, "behaviours": [{"type": "StateMachineBehaviorListener"}]}
    ],
    "transitions": [
      {"from": "Idle", "to": "Frank_Platformer@Getup02", "duration": 0.1,
       "conditions": [{"parameter": "Fall", "mode": "set"}]},
      {"from": "Frank_Platformer@Getup02", "to": "Idle", "exitTime": 1, "duration": 0.2},
      {"from": "Any State", "to": "Punching", "duration": 0, "conditions": [{"parameter": "Move", "mode": "equals", "threshold": 1}]},
      {"from": "Any State", "to": "Kick", "duration": 0, "conditions": [{"parameter": "Move", "mode": "equals", "threshold": 2}]},
      {"from": "Any State", "to": "Idle", "duration": 0, "conditions": [{"parameter": "Move", "mode": "equals", "threshold": 3}]}
    ]
  }]
})";

// Hears the events as "<event>:<name>:<hash matches the name>".
struct Listener : engine::Component {
    Heard heard;
    // The suffix appears only when the hash does not belong to the name, so comparing whole lists
    // checks both arguments of the event at once.
    void Record(const char* event, int hash, const std::string& name) {
        heard.push_back(std::string(event) + ":" + name +
                        (hash == Animator::StringToHash(name) ? "" : ":bad hash"));
    }
    void BehaviourEnter(int hash, const std::string& name) { Record("enter", hash, name); }
    void BehaviourExit(int hash, const std::string& name) { Record("exit", hash, name); }
};

// SetUp steps no frame, so a test can subscribe before Idle is entered and still hear that first
// enter. The fixture owns the controller and hands the animator only a raw pointer, so the
// controller must stay alive for as long as the animator is stepped.
class StateListenerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetEngine();
        // The controller's JSON refers to behaviours by type name, so the types are registered
        // before it is parsed.
        RegisterAnimatorHelperTypes();
        controller = engine::AnimatorController::FromJson(nlohmann::json::parse(kController));
        animator = &world.CreateObject("Guy").AddComponent<Animator>();
        animator->runtimeAnimatorController(controller.get());
        listener = &world.CreateObject("Rush").AddComponent<Listener>();
    }
    // As the rush does: every SingleStateMachineBehaviour on the guy's animator.
    void SubscribeToSingles() {
        // The handlers are added to the animator's own behaviour objects, the ones that raise
        // events while its states play.
        for (auto* b : animator->GetBehaviours<SingleStateMachineBehaviour>()) {
            b->OnStateEnterEvent.Add(listener, &Listener::BehaviourEnter);
            b->OnStateExitEvent.Add(listener, &Listener::BehaviourExit);
        }
    }
    void SubscribeToListeners() {
        for (auto* b : animator->GetBehaviours<StateMachineBehaviorListener>()) {
            b->OnStateEnterEvent.Add(listener, &Listener::BehaviourEnter);
            b->OnStateExitEvent.Add(listener, &Listener::BehaviourExit);
        }
    }

    engine::World& world = engine::World::Get();
    std::unique_ptr<engine::AnimatorController> controller;
    Animator* animator = nullptr;
    Listener* listener = nullptr;
};

// A blend raises the enter of the new state when it starts and the exit of the old one when it is
// over, so for a while both states count as entered.
TEST_F(StateListenerTest, TheGetupStateReportsItsEnterAndItsExit) {
    SubscribeToSingles();
    world.Simulate(0.5f);
    EXPECT_EQ(listener->heard, (Heard{"enter:Idle"}));

    animator->SetTrigger("Fall");
    // One frame is enough to start the 0.1 s blend: the get-up is entered, but Idle has not been
    // left yet.
    world.Frame(kFrame);
    EXPECT_EQ(listener->heard, (Heard{"enter:Idle", std::string("enter:") + kGetup}));
    world.Simulate(0.15f);  // the blend into the get-up is over
    EXPECT_EQ(listener->heard, (Heard{"enter:Idle", std::string("enter:") + kGetup, "exit:Idle"}));

    // About 1.27 s have passed since the trigger. That is past the get-up's length of 1.2 s,
    // counted from the start of its blend in, but short of 1.4 s, where the 0.2 s blend out ends.
    // The get-up is therefore still the current state and Idle the next.
    world.Simulate(1.1f);  // the get-up has played through and blends back into Idle
    EXPECT_EQ(animator->GetCurrentStateName(0), kGetup);
    EXPECT_EQ(animator->GetNextStateName(0), "Idle");
    EXPECT_EQ(listener->heard.back(), "enter:Idle");
    EXPECT_EQ(listener->heard.size(), 4u);
    // Brings the total to about 1.52 s, past the end of the blend, so the exit of the get-up
    // arrives last.
    world.Simulate(0.25f);
    EXPECT_EQ(listener->heard, (Heard{"enter:Idle", std::string("enter:") + kGetup, "exit:Idle",
                                      "enter:Idle", std::string("exit:") + kGetup}));
    EXPECT_EQ(animator->GetCurrentStateName(0), "Idle");
}

TEST_F(StateListenerTest, ABehaviourNamedForAnotherStateRaisesNothing) {
    // The get-up state's second behaviour keeps the default clipName "Idle".
    SingleStateMachineBehaviour* idleNamed =
        animator->GetBehaviours<SingleStateMachineBehaviour>()[2];
    EXPECT_EQ(idleNamed->clipName, "Idle");
    idleNamed->OnStateEnterEvent.Add(listener, &Listener::BehaviourEnter);
    idleNamed->OnStateExitEvent.Add(listener, &Listener::BehaviourExit);
    animator->SetTrigger("Fall");
    world.Frame(kFrame);
    // The get-up is still being blended in after one frame, so its info is found under the next
    // state, not the current one.
    const engine::AnimatorStateInfo getup = animator->GetNextAnimatorStateInfo(0);
    EXPECT_FALSE(idleNamed->Valid(*animator, getup, 0));
    EXPECT_TRUE(
        animator->GetBehaviours<SingleStateMachineBehaviour>()[1]->Valid(*animator, getup, 0));
    // Long enough for the get-up to be entered, played and left. The behaviour stays silent
    // throughout, even when Idle returns, because it is attached to the get-up and not to Idle.
    world.Simulate(2);
    EXPECT_TRUE(listener->heard.empty());
}

// Raising an event with an empty handler list must do nothing, and the animator must still pass
// through the get-up and return to Idle within the 2 s.
TEST_F(StateListenerTest, WithoutSubscribersTheStatesComeAndGoQuietly) {
    for (auto* b : animator->GetBehaviours<SingleStateMachineBehaviour>())
        EXPECT_EQ(b->OnStateExitEvent.handlerCount(), 0u);
    animator->SetTrigger("Fall");
    world.Simulate(2);
    EXPECT_EQ(animator->GetCurrentStateName(0), "Idle");
}

// The handler list keeps duplicates. Two equal entries give two calls for one enter, and a Remove
// takes out one entry rather than every match.
TEST_F(StateListenerTest, AHandlerAddedTwiceRunsTwiceAndRemoveTakesOneAway) {
    SingleStateMachineBehaviour* getup = animator->GetBehaviours<SingleStateMachineBehaviour>()[1];
    getup->OnStateEnterEvent.Add(listener, &Listener::BehaviourEnter);
    getup->OnStateEnterEvent.Add(listener, &Listener::BehaviourEnter);
    animator->SetTrigger("Fall");
    world.Simulate(0.1f);
    EXPECT_EQ(listener->heard,
              (Heard{std::string("enter:") + kGetup, std::string("enter:") + kGetup}));

    getup->OnStateEnterEvent.Remove(listener, &Listener::BehaviourEnter);
    EXPECT_EQ(getup->OnStateEnterEvent.handlerCount(), 1u);
    listener->heard.clear();
    // The trigger leads to the get-up only from Idle, so the first get-up has to finish before the
    // second can start.
    world.Simulate(2);
    animator->SetTrigger("Fall");
    world.Simulate(0.1f);
    EXPECT_EQ(listener->heard, (Heard{std::string("enter:") + kGetup}));
}

// A handler that leaves and comes back inside raises, over and over, as the rush does:
// each raise calls the list it began with, and the edits show from the next raise on.
struct Rejoiner : engine::Component {
    // Not owned. The test sets it before the first raise, and the event has to outlive the raises.
    StateEvent<int, const std::string&>* event = nullptr;
    Heard heard;
    // Stops the recursion: only the very first call of First raises the event again from inside.
    int raises = 0;
    void First(int, const std::string& name) {
        heard.push_back("first:" + name);
        // The swap comes before the nested raise, so that raise already calls Second, while the
        // outer raise goes on with the list it started with.
        event->Remove(this, &Rejoiner::First);
        event->Add(this, &Rejoiner::Second);
        if (++raises == 1) event->Invoke(0, "inner");
    }
    void Second(int, const std::string& name) {
        heard.push_back("second:" + name);
        event->Remove(this, &Rejoiner::Second);
        event->Add(this, &Rejoiner::First);
    }
};

TEST_F(StateListenerTest, EditsMadeDuringARaiseShowFromTheNextRaise) {
    StateEvent<int, const std::string&> event;
    auto& rejoiner = world.CreateObject("Rejoiner").AddComponent<Rejoiner>();
    rejoiner.event = &event;
    event.Add(&rejoiner, &Rejoiner::First);
    event.Add(listener, &Listener::BehaviourExit);

    // The raise starts with First and then the listener. First swaps itself for Second at the end
    // of the list and raises "inner", which reaches the listener and then Second, and Second swaps
    // back to First. Only then does the outer raise reach the listener with "a". The nested raise
    // passes hash 0, hence the "bad hash" entry.
    event.Invoke(Animator::StringToHash("a"), "a");
    EXPECT_EQ(rejoiner.heard, (Heard{"first:a", "second:inner"}));
    EXPECT_EQ(listener->heard, (Heard{"exit:inner:bad hash", "exit:a"}));
    // One handler is swapped per raise, so First and Second take turns: first for b, second for c,
    // first for d. The list stays at two entries.
    for (const char* name : {"b", "c", "d"}) event.Invoke(Animator::StringToHash(name), name);
    EXPECT_EQ(rejoiner.heard, (Heard{"first:a", "second:inner", "first:b", "second:c", "first:d"}));
    EXPECT_EQ(listener->heard.back(), "exit:d");
    EXPECT_EQ(event.handlerCount(), 2u);
}

TEST_F(StateListenerTest, AHandlerOfADestroyedComponentIsSkipped) {
    SingleStateMachineBehaviour* getup = animator->GetBehaviours<SingleStateMachineBehaviour>()[1];
    int calls = 0;
    // Both forms are tied to the listener as owner: a lambda, which could still run without
    // touching it, and a member function, which could not.
    getup->OnStateEnterEvent.Add(listener, [&](int, const std::string&) { ++calls; });
    getup->OnStateEnterEvent.Add(listener, &Listener::BehaviourEnter);
    engine::Destroy(listener->gameObject());
    // The destruction is complete after this frame. From here on listener must not be read, which
    // is why the check uses only the local counter.
    world.Frame(kFrame);
    animator->SetTrigger("Fall");
    world.Simulate(0.1f);
    EXPECT_EQ(calls, 0);
}

TEST_F(StateListenerTest, TheListenerReportsTheKnownStateNames) {
    // The table of names is static and shared by every listener behaviour, so a "Kick" added
    // elsewhere in the process could still be in it. Removing it fixes the starting point.
    StateMachineBehaviorListener::States.erase(Animator::StringToHash("Kick"));
    SubscribeToListeners();
    world.Frame(kFrame);
    animator->SetInteger("Move", 1);
    world.Frame(kFrame);
    // The unknown state is silent both ways: this step reports only the exit of Punching, and the
    // next one only the enter of Idle. Even with a cut, the enter of the new state comes before
    // the exit of the old, as the step into Punching shows.
    animator->SetInteger("Move", 2);  // "Kick" is not a known name
    world.Frame(kFrame);
    animator->SetInteger("Move", 3);
    world.Frame(kFrame);
    EXPECT_EQ(listener->heard,
              (Heard{"enter:Idle", "enter:Punching", "exit:Idle", "exit:Punching", "enter:Idle"}));

    // The table is consulted when a state is entered, so a name added now takes effect on
    // behaviours that already exist.
    StateMachineBehaviorListener::AddState("Kick");
    listener->heard.clear();
    animator->SetInteger("Move", 2);
    world.Frame(kFrame);
    EXPECT_EQ(listener->heard, (Heard{"enter:Kick", "exit:Idle"}));
}

TEST_F(StateListenerTest, EveryListenerEntersTheFiveDefaultNames) {
    StateMachineBehaviorListener listenerBehaviour;
    for (const char* name : {"Idle", "Bash", "Punching", "Dead", "Dying backwards"})
        EXPECT_EQ(StateMachineBehaviorListener::States.at(Animator::StringToHash(name)), name);
    const size_t known = StateMachineBehaviorListener::States.size();
    // The constructor enters the names under their hashes, so a second object finds them present
    // and the table does not grow.
    StateMachineBehaviorListener again;
    EXPECT_EQ(StateMachineBehaviorListener::States.size(), known);
    EXPECT_EQ(listenerBehaviour.clipName, "Idle");
    EXPECT_EQ(SingleStateMachineBehaviour().clipName, "Idle");
}

TEST_F(StateListenerTest, GetAnimationNameLogsTheBehavioursName) {
    // Must exist before the call, since the name is reported only through the log.
    engine::LogCapture log;
    animator->GetBehaviours<StateMachineBehaviorListener>()[0]->GetAnimationName();
    EXPECT_TRUE(log.Contains("StateMachineBehaviorListener"));
}

TEST_F(StateListenerTest, SubscribingFromAnotherThreadLosesNoHandler) {
    SingleStateMachineBehaviour* getup = animator->GetBehaviours<SingleStateMachineBehaviour>()[1];
    int calls = 0;
    // A lambda without captures can become a plain function pointer but cannot reach the local
    // count, so it goes through this static pointer. It is set anew on each run.
    static int* counter = nullptr;
    counter = &calls;
    void (*count)(int, const std::string&) = [](int, const std::string&) { ++*counter; };
    std::thread other([&] {
        for (int i = 0; i < 500; ++i) getup->OnStateExitEvent.Add(count);
    });
    for (int i = 0; i < 500; ++i) getup->OnStateExitEvent.Add(count);
    // Both threads add to the same list at once, and the count is read only after the join: 500 +
    // 500 entries, where an unguarded list could lose some. The raise then runs on this thread
    // alone, so the plain int needs no lock.
    other.join();
    EXPECT_EQ(getup->OnStateExitEvent.handlerCount(), 1000u);
    getup->OnStateExitEvent.Invoke(Animator::StringToHash(kGetup), kGetup);
    EXPECT_EQ(calls, 1000);
}

TEST_F(StateListenerTest, TheGuysRushEndsWhenItsGetupIsLeft) {
    // Loaded assets are kept globally, so the cache is emptied here to start from a fresh
    // controller and again at the end to leave nothing for later tests.
    engine::Assets::Clear();
    auto& guy = engine::Assets::Load<engine::AnimatorController>("animators/guy");
    Animator& rusher = world.CreateObject("Rusher").AddComponent<Animator>();
    rusher.runtimeAnimatorController(&guy);
    for (auto* b : rusher.GetBehaviours<SingleStateMachineBehaviour>())
        b->OnStateExitEvent.Add(listener, &Listener::BehaviourExit);
    const int grounded = Animator::StringToHash("Grounded");
    world.Simulate(0.5f);

    rusher.SetTrigger("RushAt");
    world.Simulate(0.1f);  // take-off
    EXPECT_EQ(rusher.GetCurrentStateName(0), "Leap");
    // While this is false the leap goes on, however long the flight lasts; setting it to true lets
    // the animator move on to the get-up.
    rusher.SetBool(grounded, false);
    world.Simulate(0.5f);  // flight
    EXPECT_EQ(rusher.GetCurrentStateName(0), "Leap");
    rusher.SetBool(grounded, true);
    world.Simulate(0.2f);  // landed: getting up
    EXPECT_EQ(rusher.GetCurrentStateName(0), kGetup);
    // Only exits are subscribed, so entering the get-up leaves the list empty. The single entry
    // later marks the moment the get-up is left, after its blend out.
    EXPECT_TRUE(listener->heard.empty());
    world.Simulate(1.5f);
    EXPECT_EQ(listener->heard, (Heard{std::string("exit:") + kGetup}));
    EXPECT_EQ(rusher.GetCurrentStateName(0), "Locomotion");

    // The guy already stands in Locomotion here, so the trigger has to be used up without a
    // visible change. Left pending, it would cut the next leap short.
    rusher.SetTrigger("Reset");  // at the match's end, from wherever it stands
    world.Simulate(0.5f);
    EXPECT_EQ(rusher.GetCurrentStateName(0), "Locomotion");
    rusher.SetTrigger("RushAt");
    world.Simulate(0.1f);
    EXPECT_EQ(rusher.GetCurrentStateName(0), "Leap");  // no stale Reset pulls it back
    engine::Assets::Clear();
}

}  // namespace
}  // namespace Korvel
