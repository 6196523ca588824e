// WaitTrigger: one person at a time, one wait over frames, an optional display.

#include "toolkit/economy/wait_trigger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/routine/routine.h"
#include "engine/scene/fields.h"
#include "engine/scene/registry.h"
#include "tests/support/field_names.h"
#include "tests/toolkit/economy/wait_trigger_fixture.h"
#include "toolkit/economy/wait_trigger_multi.h"
#include "toolkit/economy/wait_trigger_types.h"

namespace Korvel::wait_trigger_test {
namespace {

using Strings = std::vector<std::string>;

// Checks a trigger that waits for one person at a time in a routine spread over frames. Entering
// tells the receiver and the display and starts the routine; when the wait runs out the person is
// fired and forgotten, and leaving earlier stops it with an exit. Each enter of a person starts
// its own routine, but all of them share the one remembered person, so the first to finish fires
// and later ones find nobody. Tests that expect notes run one frame before anybody enters, because
// the receiver is looked up in it.
class WaitTriggerOneTest : public WaitTriggerTest {
  protected:
    // A volume whose own receiver is told, with a display on a separate object.
    WaitTrigger& Trigger(float waitTime = 0.1f) {
        engine::GameObject& volume = Volume("Radar");
        WaitTrigger& trigger = volume.AddComponent<WaitTrigger>();
        trigger.waitTime = waitTime;
        trigger.layer = kGuyMask;
        receiver = &volume.AddComponent<Receiver>();
        engine::GameObject& ui = world.CreateObject("Gauge");
        display = &ui.AddComponent<Display>();
        trigger.UI = &ui.transform();
        return trigger;
    }

    // Counts every routine in the scheduler, not just the trigger's, so it is only meaningful
    // while the scene starts no others.
    static bool WaitRunning() { return engine::RoutineScheduler::Get().RunningCount() > 0; }

    Receiver* receiver = nullptr;
    Display* display = nullptr;
};

TEST_F(WaitTriggerOneTest, APersonThatStaysIsFiredOnceWithItsCollider) {
    WaitTrigger& trigger = Trigger(0.1f);
    auto& ball = Ball("Ball");
    Steps(1);  // the receiver is found
    MoveTo(ball, kInside);
    Steps(1);
    EXPECT_EQ(receiver->Texts(), Strings({"Before 0.1"}));
    EXPECT_EQ(display->notes, Strings({"Show 0.1"}));
    EXPECT_EQ(trigger.cache.Get(), &ball);

    // The ball stays inside for 0.6 s, six times the wait, yet is fired once: a new wait needs a
    // new enter.
    Steps(30);
    EXPECT_EQ(receiver->Texts(), Strings({"Before 0.1", "Enter Ball"}));
    EXPECT_EQ(display->notes, Strings({"Show 0.1", "Hide"}));
    ASSERT_EQ(receiver->entered.size(), 1u);
    EXPECT_EQ(receiver->entered[0], &ball);
    const int waited = receiver->notes[1].step - receiver->notes[0].step;
    // A wait of 0.1 s may take five or six steps, from 0.1 to 0.12 s, depending on how the frames
    // add up. The 1e-4 absorbs float rounding and is far smaller than a step.
    EXPECT_GE(waited * kStep, 0.1f - 1e-4f);
    EXPECT_LE(waited * kStep, 0.1f + kStep + 1e-4f);
    EXPECT_FALSE(trigger.triggerPerson);
    EXPECT_FALSE(trigger.cache);

    // Nobody is waited for any more, so leaving tells nobody.
    MoveTo(ball, kOutside);
    Steps(2);
    EXPECT_EQ(receiver->Texts(), Strings({"Before 0.1", "Enter Ball"}));
}

TEST_F(WaitTriggerOneTest, APersonThatLeavesBeforeTheEndCancelsTheWait) {
    WaitTrigger& trigger = Trigger(0.1f);
    auto& ball = Ball("Ball");
    Steps(1);
    MoveTo(ball, kInside);
    Steps(2);
    EXPECT_TRUE(WaitRunning());

    MoveTo(ball, kOutside);
    Steps(1);
    EXPECT_EQ(receiver->Texts(), Strings({"Before 0.1", "Exit Ball"}));
    EXPECT_EQ(display->notes, Strings({"Show 0.1", "Hide"}));
    EXPECT_FALSE(WaitRunning());
    EXPECT_FALSE(trigger.triggerPerson);
    EXPECT_FALSE(trigger.cache);

    // Long past the end of the cancelled wait, to show that the stopped routine does not fire
    // late.
    Steps(30);
    EXPECT_EQ(receiver->Texts(), Strings({"Before 0.1", "Exit Ball"}));
}

TEST_F(WaitTriggerOneTest, APersonComingBackAfterAFireIsWaitedForAgain) {
    Trigger(0.1f);
    auto& ball = Ball("Ball");
    Steps(1);
    MoveTo(ball, kInside);
    // 0.4 s covers the whole wait, so the ball has been fired before it walks out, and leaving
    // adds no exit between the two visits.
    Steps(20);
    MoveTo(ball, kOutside);
    Steps(2);
    MoveTo(ball, kInside);
    Steps(20);
    EXPECT_EQ(receiver->Texts(), Strings({"Before 0.1", "Enter Ball", "Before 0.1", "Enter Ball"}));
}

TEST_F(WaitTriggerOneTest, CollidersOffTheMaskedLayersAreIgnored) {
    WaitTrigger& trigger = Trigger(0.1f);
    // One layer above the only bit set in the mask. The ball does carry a person, so the layer
    // alone keeps it out.
    auto& ball = Ball("Ball", true, kGuyLayer + 1);
    Steps(1);
    MoveTo(ball, kInside);
    Steps(20);
    MoveTo(ball, kOutside);
    Steps(2);
    EXPECT_TRUE(receiver->notes.empty());
    EXPECT_TRUE(display->notes.empty());
    EXPECT_FALSE(trigger.triggerPerson);
}

TEST_F(WaitTriggerOneTest, ANonPersonOnTheMaskedLayersClearsTheWaitedForPerson) {
    WaitTrigger& trigger = Trigger(0.1f);
    auto& guy = Ball("Guy");
    auto& crate = Ball("Crate", false);
    Steps(1);
    MoveTo(guy, kInside);
    Steps(2);
    // The crate is on the masked layer, so its enter is handled, but it has no person and the
    // remembered one is replaced by nothing. The guy's routine keeps running and finds nobody at
    // its end, so neither an enter, an exit nor a hide is told.
    MoveTo(crate, kInside);
    Steps(1);
    EXPECT_FALSE(trigger.triggerPerson);

    Steps(20);
    MoveTo(guy, kOutside);
    Steps(2);
    // The wait ran out on nobody, and the guy leaving is no longer the one waited for.
    EXPECT_EQ(receiver->Texts(), Strings({"Before 0.1"}));
    EXPECT_EQ(display->notes, Strings({"Show 0.1"}));
}

TEST_F(WaitTriggerOneTest, ASecondPersonTakesOverAndTheFirstWaitToEndFiresOnce) {
    Trigger(0.1f);
    auto& first = Ball("First");
    auto& second = Ball("Second");
    Steps(1);
    MoveTo(first, kInside);
    Steps(2);
    // The second ball enters two steps after the first and becomes the remembered person, while
    // the first routine keeps its own clock.
    MoveTo(second, kInside);
    Steps(1);
    Steps(30);
    EXPECT_EQ(receiver->Texts(), Strings({"Before 0.1", "Before 0.1", "Enter Second"}));
    // The first routine fired, so well before the second one's own wait had run out.
    const std::vector<int> before = receiver->StepsOf("Before 0.1");
    const std::vector<int> fired = receiver->StepsOf("Enter Second");
    // The first routine ends five or six steps after its start, which is three or four after the
    // second enter: at most 0.08 s, less than a full wait. The second routine then ends with
    // nobody to fire.
    EXPECT_LT((fired[0] - before[1]) * kStep, 0.1f);

    MoveTo(first, kOutside);
    MoveTo(second, kOutside);
    Steps(2);
    EXPECT_EQ(receiver->notes.size(), 3u);
}

TEST_F(WaitTriggerOneTest, WithoutAReceiverOrADisplayTheWaitStillHappens) {
    engine::GameObject& volume = Volume("Plain");
    WaitTrigger& trigger = volume.AddComponent<WaitTrigger>();
    trigger.waitTime = 0.1f;
    trigger.layer = kGuyMask;
    auto& ball = Ball("Ball");
    Steps(1);
    // An empty receiver is a valid state, so telling it has to be skipped while the remembered
    // person and the routine work as usual.
    EXPECT_FALSE(trigger._trigger);
    MoveTo(ball, kInside);
    Steps(1);
    EXPECT_TRUE(trigger.triggerPerson);
    EXPECT_TRUE(WaitRunning());
    Steps(20);
    EXPECT_FALSE(trigger.triggerPerson);
    EXPECT_FALSE(WaitRunning());
    MoveTo(ball, kOutside);
    Steps(1);
}

TEST_F(WaitTriggerOneTest, TheTargetsReceiverIsToldInsteadOfThisObjects) {
    WaitTrigger& trigger = Trigger(0.1f);
    engine::GameObject& owner = world.CreateObject("Owner");
    Receiver& ownersReceiver = owner.AddComponent<Receiver>();
    // Must be set before the first frame, since the receiver is looked up then.
    trigger.triggerTarget = &owner.transform();
    auto& ball = Ball("Ball");
    Steps(1);
    EXPECT_EQ(trigger._trigger.Get(), &ownersReceiver);
    MoveTo(ball, kInside);
    Steps(20);
    EXPECT_EQ(ownersReceiver.Texts(), Strings({"Before 0.1", "Enter Ball"}));
    EXPECT_TRUE(receiver->notes.empty());
}

TEST_F(WaitTriggerOneTest, ATargetDestroyedBeforeTheFirstFrameLeavesNoReceiver) {
    WaitTrigger& trigger = Trigger(0.1f);
    engine::GameObject& owner = world.CreateObject("Owner");
    owner.AddComponent<Receiver>();
    trigger.triggerTarget = &owner.transform();
    world.DestroyImmediate(owner);
    Steps(1);
    // The volume has a receiver of its own, but it is not used as a fallback: a target that was
    // set and then destroyed differs from one never set.
    EXPECT_FALSE(trigger._trigger);
}

// The radar abandons a wait from its own rule, with no collider to name.
struct Abandoning : WaitTrigger {
    // With a null collider the receiver has no name to note and writes "Exit none".
    void Abandon() { Exit(nullptr); }
};

TEST_F(WaitTriggerOneTest, ExitFromADerivedRuleStopsTheWaitAndTellsTheReceiver) {
    engine::GameObject& volume = Volume("Radar");
    Abandoning& trigger = volume.AddComponent<Abandoning>();
    trigger.waitTime = 0.1f;
    trigger.layer = kGuyMask;
    Receiver& own = volume.AddComponent<Receiver>();
    auto& ball = Ball("Ball");
    Steps(1);
    MoveTo(ball, kInside);
    Steps(2);
    // The ball is still inside when the wait is given up, and the 20 steps that follow start no
    // new one, because staying does not count as entering.
    trigger.Abandon();
    EXPECT_FALSE(WaitRunning());
    Steps(20);
    EXPECT_EQ(own.Texts(), Strings({"Before 0.1", "Exit none"}));
}

TEST_F(WaitTriggerOneTest, APersonDestroyedDuringTheWaitLeavesAndIsNotFired) {
    Trigger(0.1f);
    auto& ball = Ball("Ball");
    Steps(1);
    MoveTo(ball, kInside);
    Steps(2);
    // The person goes in the middle of the wait, and this has to count as leaving: the receiver
    // gets an exit that still carries the ball's name, and no fire follows.
    engine::Destroy(ball.gameObject());
    Steps(20);
    EXPECT_EQ(receiver->Texts(), Strings({"Before 0.1", "Exit Ball"}));
}

TEST_F(WaitTriggerOneTest, SwitchingTheTriggerOffStopsItsWait) {
    WaitTrigger& trigger = Trigger(0.1f);
    auto& ball = Ball("Ball");
    Steps(1);
    MoveTo(ball, kInside);
    Steps(2);
    // Switching off ends the routine without telling the receiver of an exit, unlike a person
    // walking out.
    trigger.gameObject().SetActive(false);
    EXPECT_FALSE(WaitRunning());
    Steps(20);
    EXPECT_EQ(receiver->Texts(), Strings({"Before 0.1"}));

    // Back on, the ball still inside enters anew and gets a whole wait of its own.
    trigger.gameObject().SetActive(true);
    // Taken before the next frame, so the measured time includes the step of the new enter. A wait
    // resumed from where it stopped would end sooner than 0.1 s.
    const int back = currentStep;
    Steps(20);
    EXPECT_EQ(receiver->Texts(), Strings({"Before 0.1", "Before 0.1", "Enter Ball"}));
    EXPECT_GE((receiver->StepsOf("Enter Ball")[0] - back) * kStep, 0.1f);
}

TEST_F(WaitTriggerOneTest, HooksCalledDirectlyFollowTheSameRules) {
    // The enter rule without physics: two enters start two routines, one fire.
    WaitTrigger& trigger = Trigger(0.1f);
    auto& ball = Ball("Ball");
    Steps(1);
    engine::Component& hooks = trigger;
    // The ball stays outside the volume, so these calls are the only enters. The second does not
    // replace the first routine, and both run side by side.
    hooks.OnTriggerEnter(ball);
    hooks.OnTriggerEnter(ball);
    EXPECT_EQ(engine::RoutineScheduler::Get().RunningCount(), 2u);
    Steps(20);
    EXPECT_EQ(receiver->Texts(), Strings({"Before 0.1", "Before 0.1", "Enter Ball"}));
    // The fire has already cleared the remembered person, so this exit matches nobody and adds no
    // note.
    hooks.OnTriggerExit(ball);
    EXPECT_EQ(receiver->notes.size(), 3u);
}

using engine::test::FieldNames;

TEST(WaitTriggerTypes, AreRegisteredByNameWithTheirEditorFields) {
    // Has to run before the lookups below, which find a factory only for registered names. The
    // field list is compared in order as well as by name.
    RegisterWaitTriggerTypes();
    for (const char* name : {"WaitTrigger", "WaitTriggerMulti"}) {
        engine::TypeRegistry::ComponentFactory make = engine::TypeRegistry::FindComponent(name);
        ASSERT_NE(make, nullptr) << name;
        std::unique_ptr<engine::Component> made = make();
        FieldNames fields;
        made->Fields(fields);
        EXPECT_EQ(fields.names, Strings({"waitTime", "layer", "triggerTarget", "UI"})) << name;
    }
    // The component made here is a temporary that lives until the end of the whole expression, so
    // the raw pointer from get() is still valid when it is compared.
    EXPECT_NE(
        dynamic_cast<WaitTrigger*>(engine::TypeRegistry::FindComponent("WaitTrigger")().get()),
        nullptr);
    EXPECT_EQ(engine::TypeName<WaitTriggerMulti>(), "WaitTriggerMulti");
}

TEST(WaitTriggerDefaults, WaitOneSecondForNobody) {
    WaitTrigger one;
    WaitTriggerMulti many;
    EXPECT_EQ(one.waitTime, 1.0f);
    EXPECT_EQ(many.waitTime, 1.0f);
    // WasSet tells a reference that was never assigned from one whose object has since been
    // destroyed; a new trigger must report the former.
    EXPECT_FALSE(one.triggerTarget.WasSet());
    EXPECT_FALSE(one.UI.WasSet());
    EXPECT_FALSE(one.triggerPerson);
    EXPECT_TRUE(many.triggerPersonsTime.empty());
}

}  // namespace
}  // namespace Korvel::wait_trigger_test
