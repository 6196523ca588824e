// The frame order and object lifecycle that the game logic relies on, shown on small
// scenes built in code.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/tween/tween.h"

namespace engine {
namespace {

// One list for all spies, so it shows the order of hooks across objects and not just within one.
std::vector<std::string> calls;

// Records every hook it receives as "<object>.<hook>".
struct Spy : Component {
    // Each is called after its hook has been recorded, so the entry is there even when the
    // callback throws.
    std::function<void(Spy&)> onStart, onUpdate, onAwake;
    void Record(const char* hook) { calls.push_back(name() + "." + hook); }
    void Awake() override {
        Record("Awake");
        if (onAwake) onAwake(*this);
    }
    void OnEnable() override { Record("OnEnable"); }
    void Start() override {
        Record("Start");
        if (onStart) onStart(*this);
    }
    void FixedUpdate() override { Record("FixedUpdate"); }
    void Update() override {
        Record("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Record("LateUpdate"); }
    void OnDisable() override { Record("OnDisable"); }
    void OnDestroy() override { Record("OnDestroy"); }
};

class Lifecycle : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset comes before the clear, so hooks that run while an earlier test's objects are
        // taken down cannot stay in the list.
        ResetEngine();
        calls.clear();
    }
    World& world = World::Get();
    static constexpr float kFrame = 1.0f / 60.0f;

    // Awake and OnEnable have already run when this returns, but Start and the updates have not,
    // so a test can still set onStart or onUpdate on the result in time for the first frame.
    Spy& Make(const std::string& name, Transform* parent = nullptr) {
        return world.CreateObject(name, parent).AddComponent<Spy>();
    }
    // The calls recorded for one hook, in order.
    static std::vector<std::string> Only(const std::string& hook) {
        std::vector<std::string> out;
        // The character before the suffix has to be a dot. "a.LateUpdate" also ends in "Update",
        // but has an "e" there, so Only("Update") leaves it out. Asking for a strictly longer
        // entry keeps that index from going below zero.
        for (const auto& c : calls)
            if (c.size() > hook.size() &&
                c.compare(c.size() - hook.size(), hook.size(), hook) == 0 &&
                c[c.size() - hook.size() - 1] == '.')
                out.push_back(c);
        return out;
    }
};

TEST_F(Lifecycle, CreationHooksRunAtOnceAndStartWaitsForTheNextFrameStep) {
    Make("a");
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    calls.clear();
    world.Frame(kFrame);
    EXPECT_EQ(calls.front(), "a.Start");
    EXPECT_EQ(Only("Update"), std::vector<std::string>{"a.Update"});
}

TEST_F(Lifecycle, AnObjectCreatedDuringAFrameStartsOnTheNextFrame) {
    Spy& maker = Make("maker");
    bool made = false;
    maker.onUpdate = [&](Spy&) {
        // Update runs again in the second frame; the flag keeps it from making a second "late".
        if (!made) {
            made = true;
            Make("late");
        }
    };
    world.Frame(kFrame);
    // The new object had its Awake and OnEnable inside maker's Update, but gets neither Start nor
    // Update in that frame.
    EXPECT_EQ(Only("Start"), std::vector<std::string>{"maker.Start"});
    EXPECT_EQ(Only("Update"), std::vector<std::string>{"maker.Update"});
    calls.clear();
    world.Frame(kFrame);
    EXPECT_EQ(Only("Start"), std::vector<std::string>{"late.Start"});
    EXPECT_EQ(Only("Update"), (std::vector<std::string>{"maker.Update", "late.Update"}));
}

// "A later pass" is the next frame: neither spawned object starts in the frame whose Start made
// it, and the already waiting "second" goes ahead of both.
TEST_F(Lifecycle, ObjectsMadeByAStartStartInALaterPassInCreationOrder) {
    Spy& first = Make("first");
    first.onStart = [&](Spy&) {
        Make("spawnA");
        Make("spawnB");
    };
    Make("second");
    world.Frame(kFrame);
    EXPECT_EQ(Only("Start"), (std::vector<std::string>{"first.Start", "second.Start"}));
    calls.clear();
    world.Frame(kFrame);
    EXPECT_EQ(Only("Start"), (std::vector<std::string>{"spawnA.Start", "spawnB.Start"}));
}

TEST_F(Lifecycle, DestructionHappensAtTheEndOfTheFrameAndReferencesThenTestMissing) {
    Spy& victim = Make("victim");
    // Only the parent is destroyed below; the child has to go with it.
    Spy& child = Make("child", &victim.transform());
    Ref<GameObject> victimRef(&victim.gameObject());
    Ref<Spy> childRef(&child);
    Spy& killer = Make("killer");
    killer.onUpdate = [&](Spy&) {
        if (victimRef) {
            world.Destroy(*victimRef);
            // Still there for the rest of the frame, children included.
            EXPECT_TRUE(victimRef);
            EXPECT_EQ(victimRef->transform().Find("child"), &childRef->transform());
        }
    };
    world.Frame(kFrame);
    EXPECT_FALSE(victimRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(victimRef, nullptr);
    // Disable before destroy, and the hooks come after every update of the frame.
    const std::vector<std::string> tail(calls.end() - 4, calls.end());
    // The whole tree is disabled first and destroyed second, the parent before its child each
    // time, so no OnDestroy runs while a part of the tree is still enabled.
    EXPECT_EQ(tail, (std::vector<std::string>{"victim.OnDisable", "child.OnDisable",
                                              "victim.OnDestroy", "child.OnDestroy"}));
    // Only the killer is left.
    EXPECT_EQ(world.objectCount(), 1u);
}

// A reference is tested before it is reached through: reaching through a missing one is
// the caller's fault, stopped on the spot in a debug build rather than crashing later.
TEST_F(Lifecycle, ReachingThroughAMissingReferenceStopsADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "checked in debug builds only";
#else
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // In the thread-safe style each death check runs this test again in a new process, from the
    // top, so the set-up here has to work on every run.
    Spy& victim = Make("victim");
    Ref<Spy> gone(&victim);
    world.Destroy(victim.gameObject());
    world.Frame(kFrame);
    // Has to be fatal: the checks below need a reference that is really missing.
    ASSERT_FALSE(gone);
    EXPECT_DEATH(gone->transform(), "Reached through a Ref whose object is gone");
    // A reference that was never set has its own message, different from one whose object has
    // gone.
    EXPECT_DEATH((void)*Ref<Spy>(), "Reached through an empty Ref");
#endif
}

struct Marker : Component {};

TEST_F(Lifecycle, TypeNamesDoNotShareStorage) {
    Spy& a = Make("a");
    // If both names were written to one shared buffer, the later call would overwrite the earlier
    // and the joined text would repeat a single name.
    const Marker& m = a.gameObject().AddComponent<Marker>();
    // Two names in one expression: each its own string.
    EXPECT_EQ(a.typeName() + "/" + m.typeName(), "Spy/Marker");
}

TEST_F(Lifecycle, UpdatesRunInCreationOrderAndSkipInactiveAndDisabledComponents) {
    Make("a");
    Spy& b = Make("b");
    Spy& c = Make("c");
    Make("d");
    world.Frame(kFrame);
    // Two ways to drop out of a pass: b loses its whole object, c only the component, whose object
    // stays active.
    b.gameObject().SetActive(false);
    c.enabled(false);
    calls.clear();
    world.Frame(kFrame);
    EXPECT_EQ(Only("Update"), (std::vector<std::string>{"a.Update", "d.Update"}));
    EXPECT_EQ(Only("LateUpdate"), (std::vector<std::string>{"a.LateUpdate", "d.LateUpdate"}));
}

// Components with nothing to do in a pass (the base's do-nothing hook) drop out of it;
// those with something keep their creation order among themselves, with components that
// come later, and one destroyed at once by another's hook in the middle of a pass is not
// reached.
struct OnlyLate : Component {
    // Records in the same form as Spy, so Only can pick its entries out of the shared list.
    void LateUpdate() override { calls.push_back(name() + ".LateUpdate"); }
};
struct Idle : Component {};

TEST_F(Lifecycle, PassesSkipWhatHasNothingToDoAndKeepTheOrderOfTheRest) {
    Make("a");
    world.CreateObject("idle").AddComponent<Idle>();
    world.CreateObject("late").AddComponent<OnlyLate>();
    Spy& b = Make("b");
    // These frames give the passes time to drop the idle components before c and a second idle one
    // join, so the order is checked after both removal and addition.
    world.Frame(kFrame);
    world.Frame(kFrame);
    Make("c");
    world.CreateObject("idle 2").AddComponent<Idle>();
    world.Frame(kFrame);
    calls.clear();
    world.Frame(kFrame);
    EXPECT_EQ(Only("Update"), (std::vector<std::string>{"a.Update", "b.Update", "c.Update"}));
    EXPECT_EQ(Only("LateUpdate"), (std::vector<std::string>{"a.LateUpdate", "late.LateUpdate",
                                                            "b.LateUpdate", "c.LateUpdate"}));

    // b takes c away at once from inside its Update: the same pass must not reach c.
    GameObject* c = world.Find("c");
    b.onUpdate = [&](Spy&) {
        // Clearing the pointer right after the call matters, since b's Update runs again in the
        // next frame and the object is gone by then.
        if (c) world.DestroyImmediate(*c);
        c = nullptr;
    };
    calls.clear();
    world.Frame(kFrame);
    EXPECT_EQ(Only("Update"), (std::vector<std::string>{"a.Update", "b.Update"}));
    calls.clear();
    world.Frame(kFrame);
    // A further frame shows that taking c out in the middle of a pass left the others in place and
    // in order.
    EXPECT_EQ(Only("Update"), (std::vector<std::string>{"a.Update", "b.Update"}));
    EXPECT_EQ(Only("LateUpdate"),
              (std::vector<std::string>{"a.LateUpdate", "late.LateUpdate", "b.LateUpdate"}));
}

TEST_F(Lifecycle, StartWaitsUntilTheObjectIsActive) {
    GameObject& parent = world.CreateObject("parent");
    parent.SetActive(false);
    Make("sleeper", &parent.transform());
    // Awake runs even below an inactive parent, but OnEnable does not.
    EXPECT_EQ(calls, std::vector<std::string>{"sleeper.Awake"});
    world.Frame(kFrame);
    world.Frame(kFrame);
    EXPECT_TRUE(Only("Start").empty());
    parent.SetActive(true);
    // OnEnable runs inside SetActive, while Start still waits for the next frame.
    EXPECT_EQ(calls.back(), "sleeper.OnEnable");
    world.Frame(kFrame);
    EXPECT_EQ(Only("Start"), std::vector<std::string>{"sleeper.Start"});
}

TEST_F(Lifecycle, ActiveFlagsOwnAndInHierarchy) {
    GameObject& root = world.CreateObject("root");
    GameObject& child = world.CreateObject("child", &root.transform());
    root.SetActive(false);
    // The child's own flag is untouched by its parent; activeInHierarchy needs both the object and
    // its parents to be active.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());
    child.SetActive(false);
    root.SetActive(true);
    // The parent is active again, but the child was switched off itself in the meantime, so it
    // stays inactive until its own flag is set.
    EXPECT_FALSE(child.activeInHierarchy());
    child.SetActive(true);
    EXPECT_TRUE(child.activeInHierarchy());
}

// The counter is held by reference across suspensions, so it has to outlive the routine. The loop
// has no end of its own; only stopping the routine ends it.
Routine Ticker(int& ticks) {
    for (;;) {
        ++ticks;
        co_await WaitForNextFrame{};
    }
}

TEST_F(Lifecycle, DeactivationStopsRoutinesAndReactivationDoesNotRestartThem) {
    Spy& s = Make("host");
    int ticks = 0;
    s.StartCoroutine(Ticker(ticks), "tick");
    // StartCoroutine runs the body at once up to its first wait. The two frames that follow resume
    // it once each: 1 + 2 = 3.
    EXPECT_EQ(ticks, 1);
    world.Frame(kFrame);
    world.Frame(kFrame);
    EXPECT_EQ(ticks, 3);
    s.gameObject().SetActive(false);
    // Off and on again with no frame between: the routine was stopped by the deactivation itself,
    // so the count stays at 3.
    s.gameObject().SetActive(true);
    world.Frame(kFrame);
    EXPECT_EQ(ticks, 3);
}

TEST_F(Lifecycle, FixedStepsFollowScaledTime) {
    Make("body");
    world.Simulate(1.0f);  // 60 frames of 1/60 s
    // One second holds 1 / 0.02 = 50 fixed steps. At half speed only 0.5 s of scaled time passes
    // and gives 25, and at scale 0 none.
    EXPECT_EQ(Only("FixedUpdate").size(), 50u);
    calls.clear();
    Time::timeScale(0.5f);
    world.Simulate(1.0f);
    EXPECT_EQ(Only("FixedUpdate").size(), 25u);
    calls.clear();
    Time::timeScale(0);
    world.Simulate(1.0f);
    EXPECT_TRUE(Only("FixedUpdate").empty());
}

TEST_F(Lifecycle, AFaultInAHookIsLoggedWithTheObjectPathAndTheFrameGoesOn) {
    GameObject& parent = world.CreateObject("Parent");
    Spy& bad = Make("Bad", &parent.transform());
    // The throw stops this hook only; "after", created later, still gets its Update in the same
    // frame.
    bad.onUpdate = [](Spy&) { throw std::out_of_range("index 3"); };
    Make("after");
    LogCapture log;
    world.Frame(kFrame);
    // Has to be fatal, because the checks below index the first entry.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
    EXPECT_NE(log.entries()[0].text.find("Parent/Bad"), std::string::npos);
    EXPECT_NE(log.entries()[0].text.find("index 3"), std::string::npos);
    EXPECT_EQ(Only("Update").back(), "after.Update");
}

TEST_F(Lifecycle, ASceneLoadReplacesEveryObjectButTheSurvivors) {
    int builds = 0;
    // Fills the scene each time it is loaded, so the counter tells the loads apart although the
    // objects have the same name.
    world.SetBuildScene(0, "Arena", [&](Scene&) {
        ++builds;
        Make("sceneObject");
    });
    world.LoadSceneNow(0);
    Ref<GameObject> first(&world.Find("sceneObject")->transform().gameObject());
    GameObject& keeper = world.CreateObject("keeper");
    world.DontDestroyOnLoad(keeper);

    // A load asked for during a frame waits for its end.
    Spy& asker = Make("asker");
    // Asks in each Update, yet only one load follows: asker belongs to the old scene and goes with
    // it.
    asker.onUpdate = [&](Spy&) { world.LoadScene(0); };
    world.Frame(kFrame);
    // One build from LoadSceneNow and one from the load at the end of the frame.
    EXPECT_EQ(builds, 2);
    // The name is found again below, but it is a new object; the reference to the old one is
    // missing.
    EXPECT_FALSE(first);
    ASSERT_NE(world.Find("sceneObject"), nullptr);
    EXPECT_EQ(world.Find("asker"), nullptr);
    EXPECT_EQ(world.Find("keeper"), &keeper);
    EXPECT_EQ(world.activeScene().buildIndex(), 0);
    EXPECT_EQ(world.activeScene().name(), "Arena");
}

TEST_F(Lifecycle, FindFirstObjectByTypeSkipsInactiveObjectsAndFindsInterfaces) {
    struct Marker {
        virtual ~Marker() = default;
    };
    // The interface is a second base and no component itself, so finding it means looking at what
    // a component can be cast to and not at its exact class.
    struct Tagged : Component, Marker {};
    GameObject& off = world.CreateObject("off");
    off.AddComponent<Tagged>();
    off.SetActive(false);
    GameObject& on = world.CreateObject("on");
    Tagged& wanted = on.AddComponent<Tagged>();
    // The inactive object was created first, so it would be the answer if it were not skipped. The
    // cast is needed because the Marker part lies at another address than the start of the object.
    EXPECT_EQ(world.FindFirstObjectByType<Marker>(), static_cast<Marker*>(&wanted));
    // The search starts at the object itself, which has no parent here.
    EXPECT_EQ(on.GetComponentInParent<Marker>(), static_cast<Marker*>(&wanted));
}

// Runs each hook it is given once, in that hook's phase of the frame.
struct PhaseCaller : Component {
    std::function<void()> onFixedUpdate, onUpdate, onLateUpdate;
    static void Once(std::function<void()>& f) {
        // The slot is emptied before the call, so the hook cannot run again in a later frame or a
        // second fixed step.
        if (auto g = std::exchange(f, nullptr)) g();
    }
    void FixedUpdate() override { Once(onFixedUpdate); }
    void Update() override { Once(onUpdate); }
    void LateUpdate() override { Once(onLateUpdate); }
};

struct TweenPhase {
    const char* name;
    std::function<void()> PhaseCaller::*hook;
    // Lets GoogleTest print a readable name for the parameter instead of its raw bytes.
    friend void PrintTo(const TweenPhase& p, std::ostream* os) { *os << p.name; }
};

class LifecycleTweens : public Lifecycle, public ::testing::WithParamInterface<TweenPhase> {};

// Physics contacts and updates come before the tween step, late updates after it; a tween
// (a delayed call, a rise, a glide) made in any of them lasts exactly its length.
TEST_P(LifecycleTweens, ATweenMadeInAnyPhaseCompletesItsLengthAfterTheFrameItWasMadeIn) {
    PhaseCaller& caller = world.CreateObject("caller").AddComponent<PhaseCaller>();
    // Runs before the hook is set, so the caller has already started and the hook meets an
    // ordinary frame.
    world.Frame(kFrame);
    uint64_t madeIn = 0, completedIn = 0;
    double madeAt = 0, completedAt = 0;
    caller.*GetParam().hook = [&] {
        madeIn = Time::frameCount();
        madeAt = Time::time();
        // The getter and setter do nothing of use; only the length of 0.5 s and the moment of
        // completion matter.
        TweenService::Get().To([] { return 0.0f; }, [](float) {}, 1, 0.5f).OnComplete([&] {
            completedIn = Time::frameCount();
            completedAt = Time::time();
        });
    };
    // Two seconds leave ample time for a tween of half a second.
    world.Simulate(2);
    // Zero would mean that the hook never ran, and the differences below would say nothing.
    ASSERT_NE(madeIn, 0u);
    // 0.5 s at 60 frames a second is 30 frames. A tween made before the tween step must not count
    // the frame it was made in, or it would end one frame earlier than one made in LateUpdate.
    EXPECT_EQ(completedIn - madeIn, 30u);
    EXPECT_NEAR(completedAt - madeAt, 0.5, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Phases, LifecycleTweens,
                         ::testing::Values(TweenPhase{"FixedUpdate", &PhaseCaller::onFixedUpdate},
                                           TweenPhase{"Update", &PhaseCaller::onUpdate},
                                           TweenPhase{"LateUpdate", &PhaseCaller::onLateUpdate}),
                         [](const ::testing::TestParamInfo<TweenPhase>& info) {
                             // Becomes part of the test's name, where GoogleTest allows only
                             // letters, digits and underscores, so the phase names have to keep to
                             // those.
                             return std::string(info.param.name);
                         });

TEST_F(Lifecycle, FindFirstObjectByTypeSkipsWhatIsMarkedForDestruction) {
    Spy& leaving = Make("leaving");
    Spy& bare = Make("bare");
    Spy& kept = Make("kept");
    // No frame runs in this test, so both marked components still exist and only the mark can hide
    // them. One mark is on the object, the other on the component alone, and the search has to
    // respect both.
    world.Destroy(leaving.gameObject());
    world.Destroy(bare);
    EXPECT_TRUE(leaving.gameObject().destroyPending());
    EXPECT_FALSE(leaving.destroyPending()) << "the object's mark, not the component's";
    EXPECT_TRUE(bare.destroyPending());
    EXPECT_FALSE(bare.gameObject().destroyPending());
    EXPECT_EQ(world.FindFirstObjectByType<Spy>(), &kept);
}

}  // namespace
}  // namespace engine
