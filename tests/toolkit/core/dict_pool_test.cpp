// The named object pool: first-in-first-out reuse, one queue entry per object given back,
// placement of reused and new objects, and the live in-use lists.

#include "toolkit/core/dict_pool.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/runtime/engine.h"
#include "engine/scene/asset.h"
#include "engine/scene/world.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Template;
using engine::Transform;
using engine::Vector3;
using engine::World;
using Korvel::DictPool;

struct Coin : engine::Component, Korvel::IEasyPool {
    int handedOut = 0, recycled = 0;
    void OnObjectUsing() override { ++handedOut; }
    void OnObjectRecycle() override { ++recycled; }
};

constexpr float kFrame = 1.0f / 60.0f;
// Three different non-zero numbers, so a lost or swapped axis shows in the placement tests.
const Vector3 kTemplatePlace{1, 2, 3};

void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class DictPoolTest : public ::testing::Test {
  protected:
    // The pool is added after the reset so that it lives in the fresh world. The world reference
    // is bound earlier, when the fixture is built, so the tests rely on the reset keeping the
    // World object itself.
    void SetUp() override {
        engine::ResetEngine();
        pool = &world.CreateObject("DictPool").AddComponent<DictPool>();
    }
    World& world = World::Get();
    DictPool* pool = nullptr;
    std::unique_ptr<Template> coin =
        Template::FromBuilder("Coin", [](Transform* parent) -> GameObject& {
            GameObject& o = World::Get().CreateObject("Coin", parent);
            o.transform().localPosition(kTemplatePlace);
            o.AddComponent<Coin>();
            return o;
        });

    GameObject& Make(Transform* parent = nullptr, bool inUsing = false) {
        return pool->Create(coin.get(), parent, inUsing);
    }
    // Dereferences without a check, so pass only objects built from the coin template.
    static Coin& CoinOf(GameObject& o) { return *o.GetComponent<Coin>(); }
};

// No frame is run first: adding the component is enough to set the instance.
TEST_F(DictPoolTest, CreationRegistersThePool) {
    EXPECT_EQ(DictPool::instance.Get(), pool);
}

TEST_F(DictPoolTest, TwoCreatesWithoutGivingBackGiveTwoObjectsNamedAfterTheTemplate) {
    GameObject& a = Make();
    GameObject& b = Make();
    EXPECT_NE(&a, &b);
    EXPECT_EQ(a.name(), "Coin");
    EXPECT_EQ(b.name(), "Coin");
    // A brand new object gets the hand-out callback too, not only a reused one.
    EXPECT_EQ(CoinOf(a).handedOut, 1);
    EXPECT_EQ(pool->pools.size(), 1u);
    EXPECT_EQ(pool->GetPoolByName(a), &pool->GetPool(coin.get()));
}

TEST_F(DictPoolTest, ReuseIsFirstInFirstOut) {
    GameObject& a = Make();
    GameObject& b = Make();
    pool->Destroy(a);
    pool->Destroy(b);
    EXPECT_FALSE(a.activeSelf());

    // The queue holds a, then b. The first two calls empty it in that order, so the third has to
    // build a new object.
    EXPECT_EQ(&Make(), &a);
    EXPECT_EQ(&Make(), &b);
    GameObject& c = Make();
    EXPECT_NE(&c, &a);
    EXPECT_NE(&c, &b);
    EXPECT_TRUE(a.activeSelf());
    // Once when it was new and once on reuse.
    EXPECT_EQ(CoinOf(a).handedOut, 2);
}

// If the second call queued the object again, two later creates would both hand out the same
// object.
TEST_F(DictPoolTest, GivingBackTwiceQueuesOnceAndRecyclesOnce) {
    GameObject& a = Make();
    pool->Destroy(a);
    pool->Destroy(a);
    EXPECT_EQ(pool->GetRecycle("Coin").size(), 1u);
    EXPECT_EQ(CoinOf(a).recycled, 1);
}

TEST_F(DictPoolTest, AReusedObjectKeepsItsWorldPlacementUnderANewParent) {
    GameObject& parent = world.CreateObject("Row");
    parent.transform().position({10, 0, 0});
    parent.transform().localEulerAngles({0, 90, 0});
    GameObject& a = Make();
    // Set while the object has no parent, so this is its world position. The later reparenting has
    // to work out a new local position to keep it.
    a.transform().position({5, 5, 5});
    pool->Destroy(a);

    EXPECT_EQ(&Make(&parent.transform()), &a);
    EXPECT_EQ(a.transform().parent(), &parent.transform());
    ExpectNear(a.transform().position(), {5, 5, 5});
}

TEST_F(DictPoolTest, ANewInstanceIsPlacedAsTheTemplatePlacesItUnderTheParent) {
    GameObject& parent = world.CreateObject("Row");
    parent.transform().position({10, 0, 0});
    GameObject& a = Make(&parent.transform());
    EXPECT_EQ(a.transform().parent(), &parent.transform());
    ExpectNear(a.transform().localPosition(), kTemplatePlace);
    // The parent is not turned, so the offsets simply add: 10 + 1, 0 + 2, 0 + 3.
    ExpectNear(a.transform().position(), Vector3{11, 2, 3});
}

TEST_F(DictPoolTest, AnObjectGoesBackToThePoolOfItsCurrentName) {
    GameObject& a = Make();
    // The pool is looked up by the name at the moment of giving back. The Coin queue therefore
    // stays empty and the next create cannot return this object.
    a.name("Gem");
    pool->Destroy(a);
    EXPECT_EQ(pool->GetRecycle("Gem").size(), 1u);
    EXPECT_TRUE(pool->GetRecycle("Coin").empty());
    EXPECT_NE(&Make(), &a);
}

TEST_F(DictPoolTest, AWaitingObjectDestroyedMeanwhileCountsAsNone) {
    GameObject& a = Make();
    // With move set, the waiting object is parented under the pool's own transform.
    pool->Destroy(a, /*move=*/true);
    EXPECT_EQ(a.transform().parent(), &pool->transform());
    Ref<GameObject> gone = &a;
    world.Destroy(a);
    // The destruction takes effect by the end of this frame; until then the reference may still
    // find the object.
    world.Frame(kFrame);
    ASSERT_FALSE(gone);

    GameObject& b = Make();
    EXPECT_EQ(b.name(), "Coin");
    // The dead entry was taken off the queue, not just passed over.
    EXPECT_TRUE(pool->GetRecycle("Coin").empty());
}

TEST_F(DictPoolTest, GetInUsingOfAnUnknownNameIsTheSameEmptyLiveList) {
    // Asking for an unknown name must give a stored list, not a temporary, because callers hold
    // the reference and see later changes through it.
    DictPool::ObjectList& gems = pool->GetInUsing("Gem");
    EXPECT_TRUE(gems.empty());
    EXPECT_EQ(&pool->GetInUsing("Gem"), &gems);

    GameObject& a = Make(nullptr, /*inUsing=*/true);
    EXPECT_EQ(&pool->InUsing(a), &pool->GetInUsing("Coin"));
    ASSERT_EQ(pool->InUsing(a).size(), 1u);
    pool->Destroy(a, false, /*_inUsing=*/true);
    EXPECT_TRUE(pool->GetInUsing("Coin").empty());
}

TEST_F(DictPoolTest, GivingBackThePoolsOwnInUseListEmptiesItInOrder) {
    GameObject& a = Make(nullptr, true);
    GameObject& b = Make(nullptr, true);
    // The argument is the very list that the call removes objects from, so walking it must survive
    // its own shrinking. Skipping every second entry would leave b behind.
    pool->Destroy(pool->GetInUsing("Coin"), false, /*_inUsing=*/true);
    EXPECT_TRUE(pool->GetInUsing("Coin").empty());
    const DictPool::ObjectQueue& queue = pool->GetRecycle("Coin");
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].Get(), &a);
    EXPECT_EQ(queue[1].Get(), &b);
}

TEST_F(DictPoolTest, CreateCanHandOutAnInactiveObject) {
    GameObject& a = pool->Create(coin.get(), nullptr, false, /*active=*/false);
    EXPECT_FALSE(a.activeSelf());
}

}  // namespace
