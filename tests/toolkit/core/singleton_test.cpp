// Managers reached through Instance(): one per scene, found or made on demand, replaced by
// the next scene's, and (for the surviving kind) kept across loads.

#include "toolkit/core/singleton.h"

#include <gtest/gtest.h>

#include <ostream>

#include "engine/runtime/engine.h"
#include "engine/scene/world.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::World;

// The awakes counter separates an instance that was merely found from one whose creation hook has
// run, and shows that the hook ran once and no more.
class ScoreManager : public Korvel::Singleton<ScoreManager> {
  public:
    int awakes = 0;
    void Awake() override {
        // Virtual dispatch reaches only this override, so whatever the base class does on Awake
        // happens through this call or not at all.
        Singleton::Awake();
        ++awakes;
    }
};

class GameManager : public Korvel::Singleton<GameManager> {};
class Keeper : public Korvel::SingletonDontDestroy<Keeper> {};

constexpr float kFrame = 1.0f / 60.0f;

class SingletonTest : public ::testing::Test {
  protected:
    // The object counts checked below assume an empty world at the start of each test. The world
    // reference is bound when the fixture is constructed, before this runs, so it relies on the
    // reset keeping the same World object.
    void SetUp() override { engine::ResetEngine(); }
    World& world = World::Get();

    template <class T>
    T& Place(const char* name) {
        return world.CreateObject(name).AddComponent<T>();
    }
};

TEST_F(SingletonTest, TheFirstAwakeIsRegisteredAndADuplicatesWholeObjectGoesAtFrameEnd) {
    ScoreManager& first = Place<ScoreManager>("First");
    GameObject& second = world.CreateObject("Second");
    second.AddComponent<GameManager>();  // another component on the duplicate's object
    second.AddComponent<ScoreManager>();
    // A Ref turns false once its object is destroyed, so it can still be tested after the frame,
    // when the plain reference second no longer may be used.
    Ref<GameObject> secondRef = &second;

    EXPECT_EQ(&ScoreManager::Instance(), &first);
    EXPECT_TRUE(secondRef) << "destruction is deferred to the end of the frame";
    world.Frame(kFrame);
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(&ScoreManager::Instance(), &first);
}

TEST_F(SingletonTest, InstanceMakesOneObjectNamedAfterTheClass) {
    ScoreManager& made = ScoreManager::Instance();
    EXPECT_EQ(made.gameObject().name(), "ScoreManager");
    // Making the object inside Instance() runs its hook once. The next call finds that same object
    // instead of making another, so the world's count stays at 1.
    EXPECT_EQ(made.awakes, 1);
    EXPECT_EQ(&ScoreManager::Instance(), &made);
    EXPECT_EQ(world.objectCount(), 1u);
}

TEST_F(SingletonTest, AfterASceneLoadInstanceIsTheNewScenesOne) {
    GameManager* built = nullptr;
    // The callback runs on each load, so built points at the first load's manager until the second
    // load overwrites it. The Ref named old keeps hold of the first one for comparison.
    world.SetBuildScene(0, "Main",
                        [&](engine::Scene&) { built = &Place<GameManager>("GameManager"); });
    world.LoadSceneNow(0);
    Ref<GameManager> old = &GameManager::Instance();
    EXPECT_EQ(old.Get(), built);

    world.LoadSceneNow(0);
    EXPECT_FALSE(old);
    EXPECT_EQ(&GameManager::Instance(), built);
    EXPECT_EQ(world.objectCount(), 1u);
}

TEST_F(SingletonTest, AComponentFoundBeforeItsAwakeStaysRegisteredWhenItRuns) {
    // Content loading attaches a whole tree before any creation hook runs.
    GameObject& object = world.CreateObject("Scores");
    auto& pending = static_cast<ScoreManager&>(
        world.AttachWithoutHooks(object, std::make_unique<ScoreManager>()));
    // The component is found although its Awake has not run, so Instance() does not depend on
    // Awake having registered it.
    EXPECT_EQ(&ScoreManager::Instance(), &pending);
    EXPECT_EQ(pending.awakes, 0);

    // Awake now meets an instance that is already registered, namely itself. Taking that for a
    // duplicate would mark its own object for destruction, and the frame that follows gives such a
    // mark time to act.
    world.RunCreationHooks(pending);
    world.Frame(kFrame);
    EXPECT_EQ(&ScoreManager::Instance(), &pending);
    EXPECT_FALSE(object.destroyPending());
}

// A manager on its way out, by its whole object or by the component alone.
struct Departure {
    const char* name;
    void (*mark)(ScoreManager&);
    size_t objectsLeft;  // after the end of the frame, the replacement's included
    // GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
    // otherwise dump the bytes of the struct.
    friend void PrintTo(const Departure& d, std::ostream* os) { *os << d.name; }
};

class SingletonDeparture : public SingletonTest, public ::testing::WithParamInterface<Departure> {};

TEST_P(SingletonDeparture, AManagerMarkedForDestructionDoesNotRemoveItsReplacement) {
    ScoreManager& old = Place<ScoreManager>("Old");
    GetParam().mark(old);
    // The replacement wakes while the old manager is still in the world, since the mark takes
    // effect at the end of the frame. The teardown that follows must leave the replacement's
    // registration alone.
    ScoreManager& replacement = Place<ScoreManager>("New");
    Ref<GameObject> newObject = &replacement.gameObject();
    world.Frame(kFrame);
    ASSERT_TRUE(newObject);
    EXPECT_EQ(&ScoreManager::Instance(), &replacement);
    // Destroying the whole object leaves only New, so 1. Destroying the component alone leaves the
    // bare Old beside New, so 2.
    EXPECT_EQ(world.objectCount(), GetParam().objectsLeft);
}

TEST_P(SingletonDeparture, InstanceDoesNotHandOutAManagerMarkedForDestruction) {
    ScoreManager& old = Place<ScoreManager>("Old");
    GetParam().mark(old);
    ScoreManager& made = ScoreManager::Instance();
    EXPECT_NE(&made, &old);
    EXPECT_EQ(made.gameObject().name(), "ScoreManager");
    world.Frame(kFrame);
    EXPECT_EQ(&ScoreManager::Instance(), &made);
}

// The lambdas capture nothing, so they convert to the plain function pointer in mark and fetch the
// world themselves. The last lambda turns each name into a test name suffix, so names must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Marks, SingletonDeparture,
    ::testing::Values(
        Departure{"Object", [](ScoreManager& m) { World::Get().Destroy(m.gameObject()); }, 1},
        // The object stays, bare.
        Departure{"ComponentAlone", [](ScoreManager& m) { World::Get().Destroy(m); }, 2}),
    [](const ::testing::TestParamInfo<Departure>& info) { return info.param.name; });

TEST_F(SingletonTest, ASurvivingSingletonOutlivesALoadAndTheLaterCopyIsDestroyed) {
    Keeper* copies[2] = {};
    // The index is captured by value because the callbacks run after the loop has ended, while
    // copies is shared by reference so that both loads fill the same array.
    for (int i = 0; i < 2; ++i)
        world.SetBuildScene(i, "Scene" + std::to_string(i),
                            [&, i](engine::Scene&) { copies[i] = &Place<Keeper>("Keeper"); });
    world.LoadSceneNow(0);
    Ref<Keeper> kept = copies[0];

    world.LoadSceneNow(1);
    // Taken before the frame, while the duplicate's object still exists. After the frame copies[1]
    // dangles.
    Ref<GameObject> later = &copies[1]->gameObject();
    world.Frame(kFrame);
    EXPECT_TRUE(kept);
    EXPECT_FALSE(later);
    EXPECT_EQ(&Keeper::Instance(), kept.Get());
}

}  // namespace
