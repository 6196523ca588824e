// Trigger volumes: enter on the first step of an overlap, stay on every later step, exit
// when it ends; to both objects, in a fixed order.

#include <gtest/gtest-spi.h>

#include "physics_fixture.h"

namespace engine::testing {
namespace {

using Trigger = PhysicsTest;

// The spy every physics test uses fails on a contact out of turn.
TEST_F(Trigger, TheSpyFailsAContactOutOfTurn) {
    // The callbacks are called by hand and no step is run, so only the spy's own bookkeeping is
    // tested. Each macro passes only if its statement raises one non-fatal failure containing the
    // given text.
    BoxCollider& zone = Box("zone", {0, 0, 0}, {2, 2, 2}, true);
    SphereCollider& ball = Sphere("ball", {5, 0, 0}, 0.5f);
    Spy& spy = SpyOn(zone);
    EXPECT_NONFATAL_FAILURE(spy.OnTriggerStay(ball),
                            "trigger stay from ball on zone without its enter");
    EXPECT_NONFATAL_FAILURE(spy.OnTriggerExit(ball),
                            "trigger exit from ball on zone without its enter");
    // A correct enter, outside the macro, so a complaint here would fail the test. It opens the
    // pair that makes the next enter a duplicate.
    spy.OnTriggerEnter(ball);
    EXPECT_NONFATAL_FAILURE(spy.OnTriggerEnter(ball), "a second trigger enter from ball");
    // The exit closes the pair again, so a stay after it is as wrong as one before the first
    // enter.
    spy.OnTriggerExit(ball);
    EXPECT_NONFATAL_FAILURE(spy.OnTriggerStay(ball), "without its enter");
}

TEST_F(Trigger, ASphereMovedThroughABoxEntersStaysAndLeaves) {
    BoxCollider& box = Box("box", {0, 0, 0}, {2, 2, 2}, true);
    SphereCollider& ball = Sphere("ball", {-3, 0, 0}, 0.5f);
    Spy& boxSpy = SpyOn(box);
    Spy& ballSpy = SpyOn(ball);
    // 0.5 a step: overlapping (|x| < 1.5) at x = -1, -0.5, 0, 0.5, 1; clear at 1.5.
    for (int i = 0; i < 9; ++i) {
        // The first position is -2.5 and the fourth is -1, hence an enter on step 4. At -1.5 and
        // 1.5 the surfaces only touch, which does not count as an overlap, so the exit falls on
        // step 9.
        ball.transform().position({-2.5f + 0.5f * i, 0, 0});
        Steps(1);
    }
    const std::vector<std::string> expected{"Enter ball", "Stay ball", "Stay ball",
                                            "Stay ball",  "Stay ball", "Exit ball"};
    EXPECT_EQ(boxSpy.Kinds(), expected);
    EXPECT_EQ(boxSpy.seen.front().step, 4);
    EXPECT_EQ(boxSpy.seen.back().step, 9);
    EXPECT_EQ(ballSpy.Kinds(), (std::vector<std::string>{"Enter box", "Stay box", "Stay box",
                                                         "Stay box", "Stay box", "Exit box"}));
}

TEST_F(Trigger, OneThatStopsInsideStaysOnEveryStep) {
    Spy& spy = SpyOn(Box("box", {0, 0, 0}, {2, 2, 2}, true));
    Sphere("ball", {0.5f, 0, 0}, 0.5f);
    Steps(10);
    EXPECT_EQ(spy.Count("Enter ball"), 1);
    EXPECT_EQ(spy.Count("Stay ball"), 9);
    EXPECT_EQ(spy.Count("Exit ball"), 0);
    // Entry 0 is the enter on step 1, so entry i must come from step i + 1. A skipped step or a
    // doubled report would shift the numbers.
    for (size_t i = 1; i < spy.seen.size(); ++i)
        EXPECT_EQ(spy.seen[i].step, static_cast<int>(i) + 1);
}

// Every way a collider can stop overlapping ends with one exit to the trigger, and
// nothing after it.
struct Leaving {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*leave)(SphereCollider& ball);
    bool atOnce;  // inside the call, rather than at the next step or the end of the frame
    // GoogleTest finds this by argument type and prints the name in its messages rather than the
    // bytes of the struct.
    friend void PrintTo(const Leaving& c, std::ostream* os) { *os << c.name; }
};

// Switching off, deactivating and immediate destruction report their exit before the call returns.
// A move is noticed at the next step, and a plain Destroy takes effect at the end of the frame.
const Leaving kLeavings[] = {
    {"MovedOut",
     [](SphereCollider& b) {
         b.transform().position({10, 0, 0});
     },
     false},
    {"ColliderSwitchedOff", [](SphereCollider& b) { b.enabled(false); }, true},
    {"ObjectDeactivated", [](SphereCollider& b) { b.gameObject().SetActive(false); }, true},
    {"ParentDeactivated",
     [](SphereCollider& b) { b.transform().parent()->gameObject().SetActive(false); }, true},
    {"Destroyed", [](SphereCollider& b) { Destroy(b.gameObject()); }, false},
    {"DestroyedAtOnce", [](SphereCollider& b) { World::Get().DestroyImmediate(b.gameObject()); },
     true},
};

class TriggerLeaving : public PhysicsTest, public ::testing::WithParamInterface<Leaving> {};

TEST_P(TriggerLeaving, EndsWithOneExit) {
    Spy& spy = SpyOn(Box("box", {0, 0, 0}, {2, 2, 2}, true));
    GameObject& holder = Object("holder", {0, 0, 0});
    // The ball hangs under a holder so that the ParentDeactivated case has a parent to switch off.
    GameObject& ballObject = Object("ball", {0.5f, 0, 0}, &holder.transform());
    SphereCollider& ball = ballObject.AddComponent<SphereCollider>();
    Steps(3);
    // Without an enter first there would be no overlap to end, and the checks below would say
    // nothing.
    ASSERT_EQ(spy.Count("Enter ball"), 1);
    const size_t before = spy.seen.size();

    GetParam().leave(ball);
    // Compares the number of entries just before and just after the call: one more if the exit is
    // reported inside it, none if it is still to come.
    EXPECT_EQ(spy.seen.size() - before, GetParam().atOnce ? 1u : 0u);
    // Gives the delayed cases time to report, and lets a second exit or a late stay show up in any
    // case.
    Steps(3);
    EXPECT_EQ(spy.Count("Exit ball"), 1);
    EXPECT_EQ(spy.Kinds().back(), "Exit ball");
    // The pair itself has to be forgotten too, not just reported, or it would outlive a destroyed
    // collider.
    EXPECT_EQ(PhysicsSystem::Get().triggerPairCount(), 0u);
}

// GoogleTest builds the test names from these, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ways, TriggerLeaving, ::testing::ValuesIn(kLeavings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Trigger, ADeferredDestroyExitsAtTheEndOfThatFrame) {
    Spy& spy = SpyOn(Box("box", {0, 0, 0}, {2, 2, 2}, true));
    SphereCollider& ball = Sphere("ball", {0.5f, 0, 0}, 0.5f);
    struct Destroyer : Component {
        // Runs after the physics step of its frame, so step 3 still reports a stay. The object
        // then goes at the end of that frame, which is why the exit also carries step 3.
        void Update() override { Destroy(gameObject()); }
    };
    Steps(2);
    ball.gameObject().AddComponent<Destroyer>();
    Steps(2);  // Destroyer starts in the first of these frames and destroys at its end
    EXPECT_EQ(spy.Kinds(),
              (std::vector<std::string>{"Enter ball", "Stay ball", "Stay ball", "Exit ball"}));
    EXPECT_EQ(spy.seen.back().step, 3);
}

TEST_F(Trigger, ATriggerSwitchedOnOverAColliderAlreadyInsideReportsAnEnter) {
    BoxCollider& box = Box("radar", {0, 0, 0}, {2, 2, 2}, true);
    Spy& spy = SpyOn(box);
    // Switched off before the first step, so the three steps below run with the ball inside and
    // nobody to tell.
    box.gameObject().SetActive(false);
    Sphere("ball", {0.5f, 0, 0}, 0.5f);
    Steps(3);
    EXPECT_TRUE(spy.seen.empty());
    box.gameObject().SetActive(true);
    Steps(1);
    EXPECT_EQ(spy.Kinds(), std::vector<std::string>{"Enter ball"});
    // And the same after switching the collider itself off and on.
    box.enabled(false);
    // Disabling the collider reports the exit at once, with no step in between. The pair is then
    // new again, so enabling it gives an enter, not a stay.
    EXPECT_EQ(spy.Kinds().back(), "Exit ball");
    box.enabled(true);
    Steps(1);
    EXPECT_EQ(spy.Kinds().back(), "Enter ball");
}

TEST_F(Trigger, ATriggerCreatedOverAColliderReportsAnEnterAtTheNextStep) {
    Sphere("ball", {0.5f, 0, 0}, 0.5f);
    Steps(2);
    Spy& spy = SpyOn(Box("box", {0, 0, 0}, {2, 2, 2}, true));
    // Creating the trigger reports nothing by itself: overlaps are found in a step.
    EXPECT_TRUE(spy.seen.empty());
    Steps(1);
    EXPECT_EQ(spy.Kinds(), std::vector<std::string>{"Enter ball"});
}

TEST_F(Trigger, SeesAKinematicBodyMovedByItsTransform) {
    Spy& spy = SpyOn(Box("box", {0, 0, 0}, {2, 2, 2}, true));
    SphereCollider& bone = Sphere("bone", {-5, 0, 0}, 0.25f);
    bone.gameObject().AddComponent<Rigidbody>().isKinematic(true);
    Steps(2);
    // Jumps 5 m in one step, from clear outside to the centre. The next jump leaves in the same
    // way, so each overlap is judged by where the body is at the step.
    bone.transform().position({0, 0, 0});
    Steps(1);
    EXPECT_EQ(spy.Kinds(), std::vector<std::string>{"Enter bone"});
    bone.transform().position({5, 0, 0});
    Steps(1);
    EXPECT_EQ(spy.Kinds().back(), "Exit bone");
}

TEST_F(Trigger, SeesAControllerMovedByItsTransformAsANavigationAgentWould) {
    Spy& spy = SpyOn(Box("hole", {0, 1, 0}, {2, 2, 2}, true));
    CharacterController& guy = Controller("guy", {-6, 0, 0});
    Steps(2);
    for (int i = 0; i < 12; ++i) {
        // Only the transform is written and the controller is not asked to move. It goes from -6
        // to 5, 1 m a step, through a box reaching from -1 to 1, so it ends clear on the far side.
        guy.transform().position({-6 + i, 0, 0});
        Steps(1);
    }
    EXPECT_EQ(spy.Count("Enter guy"), 1);
    EXPECT_EQ(spy.Count("Exit guy"), 1);
    EXPECT_GT(spy.Count("Stay guy"), 0);
}

TEST_F(Trigger, SeesAFallingDynamicBody) {
    Floor();
    // The pit spans y = 0 to 2 above the floor. The ball falls into it and comes to rest at 0.25,
    // still inside, so it enters once and does not exit. The trigger does not hold it up.
    Spy& spy = SpyOn(Box("pit", {0, 1, 0}, {2, 2, 2}, true));
    SphereCollider& ball = Sphere("ball", {0, 5, 0}, 0.25f);
    ball.gameObject().AddComponent<Rigidbody>();
    Steps(100);
    EXPECT_EQ(spy.Count("Enter ball"), 1);
    EXPECT_EQ(spy.Count("Exit ball"), 0);
    EXPECT_NEAR(ball.transform().position().y, 0.25f, 0.05f);
}

// The spheres reach 2 m together and are 1.5 m apart. Both are triggers and both have a spy, yet
// each hears of the other once, not once for each trigger in the pair.
TEST_F(Trigger, TwoTriggersReportEachOther) {
    Spy& a = SpyOn(Sphere("a", {0, 0, 0}, 1, true));
    Spy& b = SpyOn(Sphere("b", {1.5f, 0, 0}, 1, true));
    Steps(1);
    EXPECT_EQ(a.Kinds(), std::vector<std::string>{"Enter b"});
    EXPECT_EQ(b.Kinds(), std::vector<std::string>{"Enter a"});
}

TEST_F(Trigger, ColliderOnTheSameObjectOrBodyDoNotReport) {
    SphereCollider& body = Sphere("guy", {0, 0, 0}, 0.5f);
    // The trigger shares its object and body with the solid sphere and overlaps it completely, but
    // a pair within one object is left out.
    body.gameObject().AddComponent<SphereCollider>().isTrigger(true);
    body.gameObject().AddComponent<Rigidbody>().isKinematic(true);
    Spy& spy = SpyOn(body);
    Steps(3);
    EXPECT_TRUE(spy.seen.empty());
}

TEST_F(Trigger, ContactsOfOneStepGoOutInCreationOrderTriggersObjectFirst) {
    std::vector<std::string> log;
    struct Logger : Component {
        // A local class cannot use the test's local variables, so the shared log is handed in as a
        // pointer. It has to be set before the first step, when the hook uses it.
        std::vector<std::string>* log = nullptr;
        void OnTriggerEnter(Collider& other) override {
            // The receiver stands left of the sign and the object it heard about on the right.
            log->push_back(name() + "<" + other.name());
        }
    };
    auto logged = [&](Collider& c) { c.gameObject().AddComponent<Logger>().log = &log; };
    // Created: ball1, hole, ball2, so the pairs sort as (ball1, hole), (hole, ball2).
    logged(Sphere("ball1", {0, 0, 0}, 0.3f));
    logged(Box("hole", {0, 0, 0}, {2, 2, 2}, true));
    logged(Sphere("ball2", {0.5f, 0, 0}, 0.3f));
    // The two balls overlap as well, 0.5 m apart with radii adding up to 0.6, but neither is a
    // trigger, so that pair is not in the log. In the first pair the hole is told first although
    // ball1 is older.
    Steps(1);
    EXPECT_EQ(log,
              (std::vector<std::string>{"hole<ball1", "ball1<hole", "hole<ball2", "ball2<hole"}));
}

TEST_F(Trigger, DisabledComponentsAndInactiveObjectsHearNothing) {
    BoxCollider& box = Box("box", {0, 0, 0}, {2, 2, 2}, true);
    Spy& spy = SpyOn(box);
    // Mutes this one component. The box's collider stays on, so the ball's spy still gets its
    // enter and stay.
    spy.enabled(false);
    Spy& ballSpy = SpyOn(Sphere("ball", {0, 0, 0}, 0.5f));
    Steps(2);
    EXPECT_TRUE(spy.seen.empty());
    EXPECT_EQ(ballSpy.Kinds(), (std::vector<std::string>{"Enter box", "Stay box"}));
}

TEST_F(Trigger, AHookThatDestroysTheOtherObjectEndsThatPairOnly) {
    Spy& spy = SpyOn(Box("box", {0, 0, 0}, {2, 2, 2}, true));
    struct Eater : Component {
        void OnTriggerEnter(Collider& other) override {
            // Destroys the object in the middle of the delivery. Its exit is reported inside this
            // call, so it appears before the ball's enter, and the ball's pair must still be
            // delivered in the same step.
            if (other.name() == "crumb") World::Get().DestroyImmediate(other.gameObject());
        }
    };
    // Added after the spy, which has noted the crumb's enter by the time its exit arrives.
    spy.gameObject().AddComponent<Eater>();
    Sphere("crumb", {0, 0, 0}, 0.3f);
    Sphere("ball", {0.2f, 0, 0}, 0.3f);
    Steps(2);
    EXPECT_EQ(spy.Kinds(),
              (std::vector<std::string>{"Enter crumb", "Exit crumb", "Enter ball", "Stay ball"}));
}

TEST_F(Trigger, ACapsuleTriggerFollowsARotatedObject) {
    GameObject& o = Object("stick", {0, 0, 0});
    CapsuleCollider& stick = o.AddComponent<CapsuleCollider>();
    stick.isTrigger(true);
    stick.radius(0.2f);
    // Upright, the capsule reaches from y = -2 to 2 but only 0.2 m sideways, well short of the
    // ball at x = 1.5. Turned by 90 degrees about Z it covers x = -2 to 2, with the ball inside.
    stick.height(4);
    Spy& spy = SpyOn(stick);
    Sphere("ball", {1.5f, 0, 0}, 0.2f);
    Steps(1);
    EXPECT_TRUE(spy.seen.empty());
    o.transform().eulerAngles({0, 0, 90});  // the stick now lies along X
    Steps(1);
    EXPECT_EQ(spy.Kinds(), std::vector<std::string>{"Enter ball"});
}

}  // namespace
}  // namespace engine::testing
