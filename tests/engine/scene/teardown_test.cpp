// Taking objects apart: the order of the hooks over a whole tree, references that test
// missing after, and destructions that meet each other in one end of frame (a parent and
// its child both marked, a hook that destroys what is queued after it, a Start that
// destroys what has not started yet).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/engine.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// Every Hooks writes here, as strings such as "root.OnDisable", so an entry outlives the component
// that recorded it.
std::vector<std::string> calls;

// Each hook is recorded before its callback runs, so whatever the callback destroys shows up later
// in the list than the hook that caused it. Entries carry only name(), so two components on one
// object leave identical entries.
struct Hooks : Component {
    std::function<void()> onStart, onDestroy;
    void Record(const char* hook) { calls.push_back(name() + "." + hook); }
    void Start() override {
        Record("Start");
        if (onStart) onStart();
    }
    void OnDisable() override { Record("OnDisable"); }
    void OnDestroy() override {
        Record("OnDestroy");
        if (onDestroy) onDestroy();
    }
};

// The world is bound once, when the fixture is built, and is used again after every ResetEngine;
// the tests count on World::Get() naming the same world across a reset.
class Teardown : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngine();
        // Cleared after the reset, so hooks that the reset itself might set off are dropped as
        // well.
        calls.clear();
    }
    void TearDown() override { ResetEngine(); }

    // A null parent makes a root. The reference returned is to the component and is dead once that
    // component is destroyed, so tests keep a Ref or the object's name for later.
    Hooks& Make(const std::string& name, Hooks* parent = nullptr) {
        return world.CreateObject(name, parent ? &parent->transform() : nullptr)
            .AddComponent<Hooks>();
    }

    World& world = World::Get();
    static constexpr float kFrame = 1.0f / 60.0f;
};

TEST_F(Teardown, ATreeIsDisabledWholeThenDestroyedWholeParentsFirst) {
    Hooks& root = Make("root");
    Hooks& a = Make("a", &root);
    Hooks& b = Make("b", &root);
    Hooks& a1 = Make("a1", &a);
    root.gameObject().AddComponent<Hooks>();  // a second component on one object
    Make("stays");
    // Taken while all four are alive; after the destruction each must test false, where a plain
    // reference would dangle.
    std::vector<Ref<Hooks>> refs{Ref<Hooks>(&root), Ref<Hooks>(&a), Ref<Hooks>(&b),
                                 Ref<Hooks>(&a1)};
    // Lets the Starts run first, so that the list compared below holds teardown hooks alone.
    world.Frame(kFrame);
    calls.clear();

    world.DestroyImmediate(root.gameObject());
    // No OnDestroy comes before the last OnDisable. Both passes go level by level: root's two
    // components, then a and b, and only then a1, though a1 is a child of a.
    EXPECT_EQ(calls, (std::vector<std::string>{"root.OnDisable", "root.OnDisable", "a.OnDisable",
                                               "b.OnDisable", "a1.OnDisable", "root.OnDestroy",
                                               "root.OnDestroy", "a.OnDestroy", "b.OnDestroy",
                                               "a1.OnDestroy"}));
    for (const Ref<Hooks>& r : refs) EXPECT_FALSE(r);
    EXPECT_EQ(world.objectCount(), 1u);
    EXPECT_EQ(world.componentCount(), 1u);
    ASSERT_EQ(world.Find("stays"), world.activeScene().GetRootGameObjects().at(0));

    // What is left plays on.
    calls.clear();
    world.Frame(kFrame);
    // "stays" started in the first frame, so a second Start or a stray hook from the destroyed
    // tree would show here.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(world.FindObjectsByType<Hooks>().size(), 1u);
}

TEST_F(Teardown, AParentAndItsChildMarkedInOneFrameGoOnceEach) {
    struct Case {
        bool parentFirst;
        std::vector<std::string> calls;
    };
    // The component marked alone goes first, with the components' pass; then the objects
    // in the order they were marked, a tree taking its marked descendants with it.
    const Case cases[] = {
        {true,
         {"child.OnDisable", "child.OnDestroy", "parent.OnDisable", "grandchild.OnDisable",
          "parent.OnDestroy", "grandchild.OnDestroy"}},
        {false,
         {"child.OnDisable", "child.OnDestroy", "grandchild.OnDisable", "grandchild.OnDestroy",
          "parent.OnDisable", "parent.OnDestroy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parentFirst ? "parent marked first" : "parent marked last");
        // SetUp runs once per test, not per case, so the second case needs its own empty world.
        ResetEngine();
        Hooks& parent = Make("parent");
        Hooks& child = Make("child", &parent);
        Hooks& grandchild = Make("grandchild", &child);
        world.Frame(kFrame);
        calls.clear();
        if (c.parentFirst) world.Destroy(parent.gameObject());
        world.Destroy(grandchild.gameObject());
        // Marks the component only; its object stays and still links parent to grandchild.
        world.Destroy(child);
        if (!c.parentFirst) world.Destroy(parent.gameObject());
        world.Frame(kFrame);
        // With the parent first, its tree takes the grandchild along, and the grandchild's own
        // mark must then run nothing. With the parent last, the grandchild is gone before the
        // parent's turn. The child's object has no component left by then, so it adds no entries
        // in either case.
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(world.objectCount(), 0u);
        EXPECT_EQ(world.componentCount(), 0u);
    }
}

TEST_F(Teardown, AHookThatDestroysWhatIsQueuedAfterItTakesItOutOfTheQueue) {
    Hooks& first = Make("first");
    Hooks& second = Make("second");
    Hooks& third = Make("third");
    GameObject& secondObject = second.gameObject();
    // Destroys the whole object while its component still waits in the queue.
    first.onDestroy = [&] { world.DestroyImmediate(secondObject); };
    world.Frame(kFrame);
    calls.clear();
    // Components marked alone, then whole objects.
    world.Destroy(first);
    world.Destroy(second);
    world.Destroy(third.gameObject());
    world.Frame(kFrame);
    // The second component is both queued and destroyed by the hook, yet its hooks appear once.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"first.OnDisable", "first.OnDestroy", "second.OnDisable",
                                        "second.OnDestroy", "third.OnDisable", "third.OnDestroy"}));
    EXPECT_EQ(world.objectCount(), 1u);  // first's object, now bare
    EXPECT_EQ(world.componentCount(), 0u);
}

TEST_F(Teardown, AStartThatDestroysAComponentNotYetStartedSkipsItsStart) {
    Hooks& killer = Make("killer");
    Hooks& victim = Make("victim");
    Make("after");
    GameObject& victimObject = victim.gameObject();
    // The killer was made before the victim and starts before it, so the victim is gone before its
    // turn.
    killer.onStart = [&] { world.DestroyImmediate(victimObject); };
    world.Frame(kFrame);
    std::vector<std::string> starts;
    // Only the Starts are compared; whether the victim's other hooks ran is left open here.
    for (const std::string& c : calls)
        if (c.ends_with(".Start")) starts.push_back(c);
    EXPECT_EQ(starts, (std::vector<std::string>{"killer.Start", "after.Start"}));
    EXPECT_EQ(world.componentCount(), 2u);
}

TEST_F(Teardown, AStartThatDestroysItselfLeavesTheRestToStart) {
    Hooks& self = Make("self");
    Make("after");
    GameObject& selfObject = self.gameObject();
    self.onStart = [&] { world.DestroyImmediate(selfObject); };
    world.Frame(kFrame);
    // Over two frames "after" must start exactly once, whichever of the two it starts in.
    world.Frame(kFrame);
    EXPECT_EQ(calls, (std::vector<std::string>{"self.Start", "self.OnDisable", "self.OnDestroy",
                                               "after.Start"}));
}

TEST_F(Teardown, ASceneLoadTakesEveryRootWithItsHooks) {
    world.SetBuildScene(0, "scene", [&](Scene&) {
        for (int i = 0; i < 3; ++i) {
            Hooks& root = Make("root" + std::to_string(i));
            Make("child" + std::to_string(i), &root);
        }
    });
    // The first load only builds: three roots with a child each. The second has to take those down
    // and build them again.
    world.LoadSceneNow(0);
    world.Frame(kFrame);
    calls.clear();
    world.LoadSceneNow(0);
    // Each root's tree is disabled and destroyed whole before the next root is touched. There are
    // no Starts, as no frame has run since the second load.
    EXPECT_EQ(calls,
              (std::vector<std::string>{
                  "root0.OnDisable", "child0.OnDisable", "root0.OnDestroy", "child0.OnDestroy",
                  "root1.OnDisable", "child1.OnDisable", "root1.OnDestroy", "child1.OnDestroy",
                  "root2.OnDisable", "child2.OnDisable", "root2.OnDestroy", "child2.OnDestroy"}));
    // Six are the new scene's; old objects left behind would raise the count.
    EXPECT_EQ(world.objectCount(), 6u);
    EXPECT_EQ(world.componentCount(), 6u);
}

}  // namespace
}  // namespace engine
