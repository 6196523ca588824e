// The event hub: its sixteen events, the order and timing of listeners, removal, and the
// listeners of destroyed objects, which are skipped and leave the list after that raise.

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "event_spy.h"

namespace Korvel::event_test {
namespace {

using engine::World;
using TransformRef = engine::Ref<engine::Transform>;

// Each event with its argument types, in declaration order.
static_assert(std::is_same_v<decltype(EventManager::GameType), MulticastEvent<bool>>);
// These checks run at compile time: changing an event's arguments breaks the build here, before
// any listener is called with the wrong types.
static_assert(std::is_same_v<decltype(EventManager::GameWinOrFail), MulticastEvent<bool>>);
static_assert(std::is_same_v<decltype(EventManager::GameNext), MulticastEvent<>>);
static_assert(std::is_same_v<decltype(EventManager::GameLevelUp), MulticastEvent<>>);
static_assert(std::is_same_v<decltype(EventManager::GamePause), MulticastEvent<bool>>);
static_assert(std::is_same_v<decltype(EventManager::PlayerDeath), MulticastEvent<bool>>);
static_assert(std::is_same_v<decltype(EventManager::EnemyDeath), MulticastEvent<TransformRef>>);
static_assert(std::is_same_v<decltype(EventManager::EnemyInfo), MulticastEvent<TransformRef>>);
static_assert(std::is_same_v<decltype(EventManager::PlayerInfo), MulticastEvent<TransformRef>>);
static_assert(
    std::is_same_v<decltype(EventManager::EnemyType), MulticastEvent<TransformRef, std::string>>);
static_assert(
    std::is_same_v<decltype(EventManager::PlayerType), MulticastEvent<TransformRef, std::string>>);
static_assert(std::is_same_v<decltype(EventManager::CameraLookAt), MulticastEvent<TransformRef>>);
static_assert(std::is_same_v<decltype(EventManager::GoldChange), MulticastEvent<bool, int32_t>>);
static_assert(std::is_same_v<decltype(EventManager::GemChange), MulticastEvent<bool, int32_t>>);
static_assert(std::is_same_v<decltype(EventManager::ScoreChange), MulticastEvent<>>);
static_assert(std::is_same_v<decltype(EventManager::ScorePlayerChange), MulticastEvent<>>);
// Holds the hook name to this exact spelling, which is also the node's type name in graph files.
static_assert(EventNames::EventMangerUnitBool == "EventMangerUnitBool");

class EventHub : public ::testing::Test {
  protected:
    // The hub outlives every test: listeners of earlier tests' objects may still be in it,
    // skipped (and dropped) by the next raise because those objects are gone.
    void SetUp() override {
        engine::ResetEngine();
        // The trace is global as well, so lines from an earlier test would otherwise show up in
        // this one.
        trace.clear();
    }
    void TearDown() override { engine::ResetEngine(); }
};

TEST_F(EventHub, ARaiseCallsEveryListenerOnceInTheOrderAddedBeforeItReturns) {
    HubSpy& a = Spy("a");
    HubSpy& b = Spy("b");
    // Added b first although a was created first, so the trace shows that the order of adding
    // decides. The same owner may listen twice with different methods.
    EventManager::GameType.Add(&b, &HubSpy::GameType);
    EventManager::GameType.Add(&a, &HubSpy::GameType);
    EventManager::GameType.Add(&b, &HubSpy::OtherGameType);

    EventManager::GameType.Invoke(true);

    EXPECT_EQ(trace, (Trace{"b:GameType:True", "a:GameType:True", "b:OtherGameType:True"}));
}

TEST_F(EventHub, RemoveTakesTheListenerOfTheSameOwnerAndMethodOnly) {
    HubSpy& a = Spy("a");
    HubSpy& b = Spy("b");
    EventManager::GamePause.Add(&a, &HubSpy::GamePause);
    // Same owner as the line above but another method; it must survive the removal of the first.
    EventManager::GamePause.Add(&a, &HubSpy::PlayerDeath);
    EventManager::GamePause.Add(&b, &HubSpy::GamePause);

    EventManager::GamePause.Remove(&a, &HubSpy::GamePause);
    EventManager::GamePause.Remove(&a, &HubSpy::GameWinOrFail);  // never added: nothing
    EventManager::GamePause.Invoke(false);

    EXPECT_EQ(trace, (Trace{"a:PlayerDeath:False", "b:GamePause:False"}));
}

TEST_F(EventHub, AFreeFunctionListenerHasNoOwnerAndIsRemovedByItself) {
    // Static because a lambda that converts to a plain function pointer cannot capture a local. It
    // is set to zero separately so that a repeated run in the same process starts clean.
    static int heard = 0;
    heard = 0;
    void (*count)(bool, int32_t) = [](bool, int32_t amount) { heard += amount; };
    EventManager::GoldChange.Add(count);
    EventManager::GoldChange.Invoke(true, 5);
    // Without an owner there is no destruction to drop this listener, so leaving it in would carry
    // it into later tests.
    EventManager::GoldChange.Remove(count);
    EventManager::GoldChange.Invoke(true, 5);
    // Only the first raise counts; a listener still in place would make it 10.
    EXPECT_EQ(heard, 5);
}

TEST_F(EventHub, AListenerAddedDuringARaiseWaitsForTheNextOne) {
    HubSpy& a = Spy("a");
    HubSpy& late = Spy("late");
    EventManager::GameWinOrFail.Add(&a, [&a, &late](bool v) {
        a.GameWinOrFail(v);
        // This runs on each raise, so the second raise adds late once more. That new entry has to
        // wait as well, which is why late appears only once in the second trace.
        EventManager::GameWinOrFail.Add(&late, &HubSpy::GameWinOrFail);
    });

    EventManager::GameWinOrFail.Invoke(true);
    EXPECT_EQ(trace, (Trace{"a:GameWinOrFail:True"}));

    // Disabling the component must change nothing: a is still expected in the next trace.
    a.enabled(false);  // only destruction silences a listener
    trace.clear();
    EventManager::GameWinOrFail.Invoke(false);
    EXPECT_EQ(trace, (Trace{"a:GameWinOrFail:False", "late:GameWinOrFail:False"}));
}

TEST_F(EventHub, AListenerRemovedDuringARaiseIsNotCalledByIt) {
    HubSpy& a = Spy("a");
    HubSpy& b = Spy("b");
    // Added before b so that it runs first and removes b while b is still waiting for its turn in
    // the same raise.
    EventManager::PlayerDeath.Add(
        &a, [&b](bool) { EventManager::PlayerDeath.Remove(&b, &HubSpy::PlayerDeath); });
    EventManager::PlayerDeath.Add(&b, &HubSpy::PlayerDeath);

    EventManager::PlayerDeath.Invoke(true);

    // The first listener records nothing itself, so any line here would come from b.
    EXPECT_TRUE(trace.empty());
    // a's alone: b's was removed, and earlier tests' went with the raise, their objects gone.
    EXPECT_EQ(EventManager::PlayerDeath.listenerCount(), 1u);
}

TEST_F(EventHub, ANestedRaiseRunsToItsEndBeforeTheNextListener) {
    HubSpy& first = Spy("first");
    HubSpy& second = Spy("second");
    HubSpy& next = Spy("next");
    // On a different event from the other two, so its place in the trace depends only on when the
    // nested raise runs.
    EventManager::GameNext.Add(&next, &HubSpy::GameNext);
    EventManager::GameType.Add(&first, [&first](bool v) {
        first.GameType(v);
        EventManager::GameNext.Invoke();
    });
    EventManager::GameType.Add(&second, &HubSpy::GameType);

    EventManager::GameType.Invoke(false);

    // The nested raise sits between the two GameType lines; if it were put off until the outer
    // raise ended, its line would come last.
    EXPECT_EQ(trace, (Trace{"first:GameType:False", "next:GameNext", "second:GameType:False"}));
}

TEST_F(EventHub, ADestroyedOwnersListenerIsSkippedAndLeavesWhileAnInactiveOnesRuns) {
    HubSpy& gone = Spy("gone");
    HubSpy& asleep = Spy("asleep");
    EventManager::GameLevelUp.Add(&gone, &HubSpy::GameLevelUp);
    EventManager::GameLevelUp.Add(&asleep, &HubSpy::GameLevelUp);
    // Inactive but alive, so it must still hear the event, unlike the destroyed one.
    asleep.gameObject().SetActive(false);
    World::Get().Destroy(gone.gameObject());
    World::Get().Frame(1 / 60.f);
    // A lower bound and not an exact count, because dead listeners from earlier tests may still be
    // in the list.
    EXPECT_GE(EventManager::GameLevelUp.listenerCount(), 2u) << "no raise has skipped it yet";

    EventManager::GameLevelUp.Invoke();

    EXPECT_EQ(trace, (Trace{"asleep:GameLevelUp"}));
    // Exact now: the raise dropped every dead listener, including those left by other tests.
    EXPECT_EQ(EventManager::GameLevelUp.listenerCount(), 1u);
}

// An engine object that is not a scene component, as an asset is.
struct Keeper : engine::Handled {
    void GamePause(bool v) { trace.push_back("keeper:GamePause:" + Text(v)); }
};

TEST_F(EventHub, AListenerOfAnyEngineObjectIsSkippedOnceThatObjectIsDestroyed) {
    engine::GameObject& object = World::Get().CreateObject("Switch");
    auto keeper = std::make_unique<Keeper>();
    HubSpy& spy = Spy("spy");
    // A method of the engine object itself used as a listener: the raised bool becomes its active
    // state, so raising false switches the object off.
    EventManager::GamePause.Add(&object, &engine::GameObject::SetActive);
    EventManager::GamePause.Add(keeper.get(), &Keeper::GamePause);
    EventManager::GamePause.Add(&spy, &HubSpy::GamePause);

    EventManager::GamePause.Invoke(false);
    EXPECT_FALSE(object.activeSelf());
    EXPECT_EQ(trace, (Trace{"keeper:GamePause:False", "spy:GamePause:False"}));

    // Called now, either would touch freed memory.
    World::Get().Destroy(object);
    World::Get().Frame(1 / 60.f);
    // This owner is freed directly, without the world or a frame, and its listener must be skipped
    // all the same.
    keeper.reset();
    trace.clear();
    EventManager::GamePause.Invoke(true);
    EXPECT_EQ(trace, (Trace{"spy:GamePause:True"}));
    EXPECT_EQ(EventManager::GamePause.listenerCount(), 1u);
}

TEST_F(EventHub, DeadListenersLeaveOnlyWhenTheOutermostRaiseEndsAndTheOrderHolds) {
    HubSpy& early = Spy("early");
    HubSpy& a = Spy("a");
    HubSpy& middle = Spy("middle");
    HubSpy& b = Spy("b");
    HubSpy& late = Spy("late");
    EventManager::GameType.Add(&early, &HubSpy::GameType);
    EventManager::GameType.Add(&a, [&a, &late](bool v) {
        a.GameType(v);
        // Ends the recursion: the nested raise passes false, so it neither raises again nor adds
        // late.
        if (!v) return;
        // The nested raise skips the same dead listeners; the outer one goes on over the
        // list as it stood.
        EventManager::GameType.Invoke(false);
        EventManager::GameType.Add(&late, &HubSpy::GameType);
    });
    EventManager::GameType.Add(&middle, &HubSpy::GameType);
    EventManager::GameType.Add(&b, &HubSpy::GameType);
    World::Get().Destroy(early.gameObject());
    // Destroys only the component, while early loses its whole object; both must count as dead.
    // One dead listener stands before a and one between a and b, to test the order of what
    // remains.
    World::Get().Destroy(middle);
    World::Get().Frame(1 / 60.f);

    EventManager::GameType.Invoke(true);
    // The outer raise reaches a, which starts the nested one: a and b hear false, then the outer
    // raise goes on to b with true. Late was added during the raise and hears neither.
    EXPECT_EQ(trace, (Trace{"a:GameType:True", "a:GameType:False", "b:GameType:False",
                            "b:GameType:True"}));
    // The two dead ones have left; a, b and late remain.
    EXPECT_EQ(EventManager::GameType.listenerCount(), 3u);

    trace.clear();
    EventManager::GameType.Invoke(false);
    EXPECT_EQ(trace, (Trace{"a:GameType:False", "b:GameType:False", "late:GameType:False"}));
}

TEST_F(EventHub, AfterASceneReloadOnlyTheLiveObjectsListenersRunOnceEach) {
    int loads = 0;
    World::Get().SetBuildScene(0, "Main", [&loads](engine::Scene&) {
        // The counter puts the number of the load into the label, so the trace tells the old
        // object (Guy1) from the new one (Guy2).
        HubSpy& guy = Spy("Guy" + std::to_string(++loads));
        guy.subscribeOnStart = true;
    });
    World::Get().LoadSceneNow(0);
    World::Get().Frame(1 / 60.f);
    // May include dead listeners from earlier tests, so the check after the reload is relative to
    // it.
    const size_t count = EventManager::GameType.listenerCount();

    World::Get().LoadScene(0);
    // The requested load is carried out by this frame, and the new object subscribes in it too.
    World::Get().Frame(1 / 60.f);
    EXPECT_EQ(EventManager::GameType.listenerCount(), count + 1)
        << "the old scene's listener stays until a raise skips it";
    EventManager::GameType.Invoke(true);

    EXPECT_EQ(trace, (Trace{"Guy2:GameType:True"}));
    EXPECT_EQ(EventManager::GameType.listenerCount(), 1u) << "and then leaves";
}

// The lists need not be empty here: listeners of objects from earlier tests may remain, and
// skipping them must not write to the log.
TEST_F(EventHub, RaisingWithoutLiveListenersDoesNothingAndReportsNothing) {
    engine::LogCapture log;
    EventManager::GameType.Invoke(true);
    EventManager::ScoreChange.Invoke();
    EventManager::CameraLookAt.Invoke(nullptr);
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(EventHub, EnemyTypeAndPlayerTypeCanBeSubscribedTo) {
    HubSpy& spy = Spy("spy");
    engine::GameObject& rival = World::Get().CreateObject("Rival");
    EventManager::EnemyType.Add(&spy, &HubSpy::EnemyType);
    EventManager::PlayerType.Add(&spy, &HubSpy::PlayerType);

    EventManager::EnemyType.Invoke(&rival.transform(), "Rusher");
    // A null transform is passed on to the listener as an empty reference, which the spy prints as
    // "null".
    EventManager::PlayerType.Invoke(nullptr, "Player");

    EXPECT_EQ(trace, (Trace{"spy:EnemyType:Rival,Rusher", "spy:PlayerType:null,Player"}));
}

}  // namespace
}  // namespace Korvel::event_test
