// WaitTriggerMulti: every person inside timed on its own, firing every cycle while it
// stays.

#include "toolkit/economy/wait_trigger_multi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/economy/wait_trigger_fixture.h"

namespace Korvel::wait_trigger_test {
namespace {

using Strings = std::vector<std::string>;

// Checks a trigger that keeps a separate countdown for each person inside and fires again and
// again. Some tests move balls and let the physics call the hooks, while others call the stay and
// exit hooks directly, which gives exact step counts without running frames. The first stay step
// only starts a countdown, so a cycle lasts the wait rounded up to whole steps plus one: 0.1 s is
// five steps, hence a cycle of six, with fires on stay steps 7, 13 and 19. The receiver's notes
// and the trigger's two tables are what the tests compare.
class WaitTriggerMultiTest : public WaitTriggerTest {
  protected:
    // Runs one frame before any ball is inside, so step counts in the tests start after it. The
    // receiver member is replaced on each call and belongs to the newest hole.
    WaitTriggerMulti& Hole(float waitTime) {
        engine::GameObject& volume = Volume("Hole");
        WaitTriggerMulti& hole = volume.AddComponent<WaitTriggerMulti>();
        hole.waitTime = waitTime;
        hole.layer = kGuyMask;
        receiver = &volume.AddComponent<Receiver>();
        Steps(1);  // the receiver is found
        return hole;
    }

    // The stay rule for `ball` on `steps` consecutive steps, numbered from 1, as the
    // physics would call it; notes the steps on which the receiver was told.
    std::vector<int> Stay(WaitTriggerMulti& hole, engine::Collider& ball, int steps) {
        engine::Component& hooks = hole;
        std::vector<int> fired;
        for (int step = 1; step <= steps; ++step) {
            // A fire shows as growth of the entered list; exits go only into the notes and so are
            // not mistaken for one.
            const size_t before = receiver->entered.size();
            hooks.OnTriggerStay(ball);
            if (receiver->entered.size() > before) fired.push_back(step);
        }
        return fired;
    }

    Receiver* receiver = nullptr;
};

// The steps, counted from the first stay step as 1, on which a person staying `steps`
// steps is fired when each cycle lasts `cycle` steps.
std::vector<int> Every(int cycle, int steps) {
    std::vector<int> out;
    // Starts at 1 + cycle because step 1 only begins the countdown. With a cycle of 6 and 20 steps
    // the result is 7, 13, 19.
    for (int step = 1 + cycle; step <= steps; step += cycle) out.push_back(step);
    return out;
}

TEST_F(WaitTriggerMultiTest, FiresEveryCeilOfWaitTimeOverTheStepPlusOneSteps) {
    struct Case {
        float waitTime;
        int ceilOfWaitOverStep;  // ceil(waitTime / 0.02)
    };
    for (const Case& c :
         {Case{0, 0}, Case{0.01f, 1}, Case{0.02f, 1}, Case{0.03f, 2}, Case{0.05f, 3}, Case{0.1f, 5},
          Case{0.25f, 13}, Case{1, 50}, Case{2, 100}}) {
        // Each row needs an empty scene, since the framework runs SetUp only once per test.
        SetUp();
        WaitTriggerMulti& hole = Hole(c.waitTime);
        auto& ball = Ball("Ball");
        MoveTo(ball, kInside);
        // Long enough for at least three fires, with two steps to spare that would show one coming
        // at the wrong time. No frame runs after Hole returns, so the physics adds no stay steps
        // to those made by hand.
        const int steps = 3 * (c.ceilOfWaitOverStep + 1) + 2;
        EXPECT_EQ(Stay(hole, ball, steps), Every(c.ceilOfWaitOverStep + 1, steps))
            << "waitTime " << c.waitTime;
    }
}

TEST_F(WaitTriggerMultiTest, AWaitTimeOfZeroFiresOnEveryStayStepFromTheSecondOn) {
    WaitTriggerMulti& hole = Hole(0);
    auto& ball = Ball("Ball");
    EXPECT_EQ(Stay(hole, ball, 5), std::vector<int>({2, 3, 4, 5}));
}

TEST_F(WaitTriggerMultiTest, APersonWalkingInThroughThePhysicsIsTimedFromItsFirstStayStep) {
    WaitTriggerMulti& hole = Hole(0.1f);
    auto& ball = Ball("Ball");
    MoveTo(ball, kInside);
    const int entered = currentStep + 1;  // enter on this step, stays from the next
    // Entering on the first of these steps and staying from the second, the ball is fired on the
    // 8th and the 14th. The next fire would come on the 20th, so 18 steps hold exactly two.
    Steps(18);

    const std::vector<int> fired = receiver->StepsOf("Enter Ball");
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0], entered + 1 + 6);
    EXPECT_EQ(fired[1], fired[0] + 6);
    ASSERT_EQ(hole.triggerPersons.size(), 1u);
    EXPECT_EQ(hole.triggerPersons.begin()->second.Get(), &ball);

    MoveTo(ball, kOutside);
    Steps(1);
    EXPECT_EQ(receiver->Texts().back(), "Exit Ball");
    EXPECT_TRUE(hole.triggerPersonsTime.empty());
    EXPECT_TRUE(hole.triggerPersons.empty());
}

TEST_F(WaitTriggerMultiTest, TwoPersonsAreTimedIndependently) {
    WaitTriggerMulti& hole = Hole(0.1f);
    auto& first = Ball("First");
    auto& second = Ball("Second");
    MoveTo(first, kInside);
    // An offset of three steps, half a cycle of six, keeps the two persons' fires from ever
    // sharing a step, which the remainder check below relies on.
    Steps(3);
    MoveTo(second, kInside);
    const int secondEntered = currentStep + 1;
    Steps(30);

    const std::vector<int> a = receiver->StepsOf("Enter First");
    const std::vector<int> b = receiver->StepsOf("Enter Second");
    ASSERT_GE(a.size(), 4u);
    ASSERT_GE(b.size(), 3u);
    EXPECT_EQ(b[0], secondEntered + 1 + 6);
    for (size_t i = 1; i < a.size(); ++i) EXPECT_EQ(a[i] - a[i - 1], 6);
    for (size_t i = 1; i < b.size(); ++i) EXPECT_EQ(b[i] - b[i - 1], 6);
    EXPECT_NE(a[0] % 6, b[0] % 6);

    // One leaving changes nothing for the other.
    MoveTo(first, kOutside);
    const size_t secondSoFar = b.size();
    Steps(12);
    EXPECT_EQ(receiver->StepsOf("Enter First").size(), a.size());
    EXPECT_EQ(receiver->StepsOf("Enter Second").size(), secondSoFar + 2);
    EXPECT_EQ(hole.triggerPersonsTime.size(), 1u);
}

TEST_F(WaitTriggerMultiTest, APersonThatLeavesAndComesBackStartsFromTheFullWaitTime) {
    WaitTriggerMulti& hole = Hole(0.1f);
    auto& ball = Ball("Ball");
    engine::Component& hooks = hole;
    Stay(hole, ball, 5);  // one step short of the first fire
    hooks.OnTriggerExit(ball);
    EXPECT_EQ(receiver->Texts(), Strings({"Exit Ball"}));
    // Had the five steps already spent been kept, the first fire would come on step 2 of this
    // stay. Fires on 7 and 13 show that leaving discarded the old countdown.
    EXPECT_EQ(Stay(hole, ball, 13), std::vector<int>({7, 13}));
}

TEST_F(WaitTriggerMultiTest, APersonWithoutACountdownLeavingChangesNothing) {
    WaitTriggerMulti& hole = Hole(0.1f);
    auto& ball = Ball("Ball");
    // Entered and left again before its first stay step.
    MoveTo(ball, kInside);
    // One step is enough for the enter but not for a stay, and the countdown is created by the
    // stay. The receiver is told of an exit only for a person that has a countdown.
    Steps(1);
    MoveTo(ball, kOutside);
    Steps(1);
    EXPECT_TRUE(receiver->notes.empty());
    engine::Component& hooks = hole;
    hooks.OnTriggerExit(ball);
    EXPECT_TRUE(receiver->notes.empty());
}

TEST_F(WaitTriggerMultiTest, CollidersOffTheMaskOrWithoutAPersonAreIgnored) {
    // With no wait at all, a wrongly accepted collider would fire from its second stay step, so
    // ten steps would expose it. One ball has the person but sits on the next layer, the other has
    // the layer but no person.
    WaitTriggerMulti& hole = Hole(0);
    auto& offMask = Ball("OffMask", true, kGuyLayer + 1);
    auto& crate = Ball("Crate", false);
    MoveTo(offMask, kInside);
    MoveTo(crate, kInside);
    Steps(10);
    MoveTo(offMask, kOutside);
    MoveTo(crate, kOutside);
    Steps(2);
    EXPECT_TRUE(receiver->notes.empty());
    EXPECT_TRUE(hole.triggerPersonsTime.empty());
}

TEST_F(WaitTriggerMultiTest, WithoutAReceiverTheCountdownsStillRun) {
    engine::GameObject& volume = Volume("Plain");
    WaitTriggerMulti& hole = volume.AddComponent<WaitTriggerMulti>();
    hole.waitTime = 0.1f;
    hole.layer = kGuyMask;
    auto& ball = Ball("Ball");
    MoveTo(ball, kInside);
    Steps(4);
    ASSERT_EQ(hole.triggerPersonsTime.size(), 1u);
    EXPECT_LT(hole.triggerPersonsTime.begin()->second, 0.1);
    // Runs well past the end of the wait, so the fire comes due with nobody to tell. The entry
    // must survive that and go only when the ball leaves.
    Steps(20);
    MoveTo(ball, kOutside);
    Steps(1);
    EXPECT_TRUE(hole.triggerPersonsTime.empty());
}

TEST_F(WaitTriggerMultiTest, TheDisplayIsLookedUpButNeverShown) {
    WaitTriggerMulti& hole = Hole(0);
    engine::GameObject& ui = world.CreateObject("Gauge");
    Display& display = ui.AddComponent<Display>();
    // Set after Hole has already run a frame, so this also requires the display lookup to work
    // later than the first frame.
    hole.UI = &ui.transform();
    auto& ball = Ball("Ball");
    MoveTo(ball, kInside);
    Steps(5);
    MoveTo(ball, kOutside);
    Steps(1);
    EXPECT_EQ(hole.UITrigger.Get(), &display);
    EXPECT_TRUE(display.notes.empty());
    EXPECT_FALSE(hole.cache);
}

// Delivers the way a score hole does: the person is taken away inside the call.
struct Delivering : engine::Component, IWaitTrigger {
    int deliveries = 0;
    void TriggerEnter(engine::Collider& other) override {
        ++deliveries;
        // Switches the person off while the trigger is still in the middle of its own stay
        // handling, so its tables have to cope with a person vanishing during the call.
        other.gameObject().SetActive(false);
    }
};

TEST_F(WaitTriggerMultiTest, AReceiverThatTakesThePersonAwayLeavesATidyTable) {
    engine::GameObject& volume = Volume("Hole");
    WaitTriggerMulti& hole = volume.AddComponent<WaitTriggerMulti>();
    hole.waitTime = 0.1f;
    hole.layer = kGuyMask;
    Delivering& receiver = volume.AddComponent<Delivering>();
    auto& carrier = Ball("Carrier");
    auto& other = Ball("Other");
    MoveTo(carrier, kInside);
    MoveTo(other, kInside);
    // Both balls enter on the first step and are fired on the eighth, so two persons are taken
    // away within the same step.
    Steps(8);
    EXPECT_EQ(receiver.deliveries, 2);
    EXPECT_TRUE(hole.triggerPersonsTime.empty());
    EXPECT_TRUE(hole.triggerPersons.empty());

    carrier.gameObject().SetActive(true);
    // Switched back on, the carrier enters afresh and needs the full eight steps again. The other
    // ball stays off, so only one delivery is added.
    Steps(8);
    EXPECT_EQ(receiver.deliveries, 3);
}

TEST_F(WaitTriggerMultiTest, APersonDestroyedInsideWithoutItsColliderLosesItsCountdown) {
    WaitTriggerMulti& hole = Hole(0.1f);
    auto& first = Ball("First");
    auto& second = Ball("Second");
    engine::Component& hooks = hole;
    // The balls stay outside the volume and the hook is called by hand, so the physics never
    // reports an enter or an exit for them.
    hooks.OnTriggerStay(first);
    ASSERT_EQ(hole.triggerPersonsTime.size(), 1u);

    // Only the person component goes; its collider never reports leaving.
    engine::Destroy(*first.gameObject().GetComponent<Guy>());
    Steps(1);
    // The stay of another person is what clears the dead entry. Without that clearing, both tables
    // would hold two entries here.
    hooks.OnTriggerStay(second);
    EXPECT_EQ(hole.triggerPersonsTime.size(), 1u);
    EXPECT_EQ(hole.triggerPersons.size(), 1u);
    EXPECT_EQ(hole.triggerPersons.begin()->second.Get(), &second);
}

}  // namespace
}  // namespace Korvel::wait_trigger_test
