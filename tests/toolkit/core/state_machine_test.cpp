// Enum-keyed state machines: the state table built from class names, the first frame's
// entry, switches with their exit/enter order and log line, and the per-state event.

#include "toolkit/core/state_machine.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/class_registry.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "toolkit/core/common_korvel.h"

namespace {
enum class GuyState { Wait, Idle, RushAt, Faint };  // no class is ever registered for Faint
}  // namespace

// A specialization has to be declared in a namespace that encloses engine, so the unnamed
// namespace is closed around it and reopened afterwards. The names stand in the order of the
// enumerators, RushAt third in both lists.
template <>
struct engine::EnumNames<GuyState> {
    static constexpr std::array<std::string_view, 4> names{"Wait", "Idle", "RushAt", "Faint"};
};

namespace {

using engine::GameObject;
using engine::World;
using Korvel::NormalStateBase;

// One list shared by the spy states of every host, so the order of calls across different states
// can be compared. Tests that look at a later switch clear it after the first frame, which has
// already added Wait.Enter and Wait.Update.
std::vector<std::string> calls;

// The second argument is the base that each state in the table must have. It gives the states a
// Self of type Guy, which the spies pass to their hooks.
class Guy : public Korvel::SingletonState<GuyState, NormalStateBase<Guy>> {};

// Records "<label>.<hook>" and runs the test's hook after recording.
struct SpyState : NormalStateBase<Guy> {
    std::string label;
    // Empty unless a test sets them. They run after the state's own entry is recorded, so calls
    // made by a nested switch appear behind the hook that caused them.
    std::function<void(Guy&)> onEnter, onExit;
    std::vector<std::pair<std::string, engine::Handled*>> events;

    explicit SpyState(std::string l) : label(std::move(l)) {}
    void StateEnter(engine::Component& host) override {
        // The base call comes first because onEnter dereferences Self, and Self refers to the host
        // once the state has been entered.
        NormalStateBase::StateEnter(host);
        calls.push_back(label + ".Enter");
        if (onEnter) onEnter(*Self);
    }
    void StateUpdate(engine::Component&) override { calls.push_back(label + ".Update"); }
    void StateExit(engine::Component& host) override {
        // After the base exit the state no longer listens to its own StateEvent. Self must still
        // be set at this point, since onExit dereferences it.
        NormalStateBase::StateExit(host);
        calls.push_back(label + ".Exit");
        if (onExit) onExit(*Self);
    }
    // Reached through a raise of StateEvent while the state is current. The name is copied into a
    // string because a view need not outlive the call.
    void StateEventCall(std::string_view methodName, engine::Handled* target) override {
        events.emplace_back(std::string(methodName), target);
    }
};

struct GuyStateWait : SpyState {
    GuyStateWait() : SpyState("Wait") {}
};
struct GuyStateIdle : SpyState {
    GuyStateIdle() : SpyState("Idle") {}
};
struct GuyStateRushAt : SpyState {
    GuyStateRushAt() : SpyState("RushAt") {}
};
// Registered under the same name as GuyStateRushAt but in the toolkit's module. Its different
// label reveals which of the two classes filled the table.
struct CoreRushAt : SpyState {
    CoreRushAt() : SpyState("CoreRushAt") {}
};
// A state of some other host: right name under its prefix, wrong base for a Guy.
struct OtherHostState : Korvel::StateBase {
    void StateEnter(engine::Component&) override {}
};

// Runs a hook from inside a frame's Update.
struct Maker : engine::Component {
    std::function<void()> onUpdate;
    void Update() override {
        // The member is emptied before the call, so the hook runs in one frame only, and the
        // function being executed lives in the local f even if the member is assigned again
        // meanwhile.
        if (auto f = std::exchange(onUpdate, nullptr)) f();
    }
};

constexpr float kFrame = 1.0f / 60.0f;
const std::string kFirstSwitch =
    "Change type from \"<color=#00FFFF>Wait</color>\" to \"<color=#00FF00>Wait</color>\" .";

class StateMachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetEngine();
        // This list is a global of the test file, so resetting the engine does not empty it.
        calls.clear();
        using engine::ClassRegistry;
        // Wait only in the game, Idle only in the toolkit, RushAt in both (the game's wins).
        ClassRegistry::Register<GuyStateWait>(engine::kMainModule, "GuyStateWait");
        ClassRegistry::Register<GuyStateIdle>(engine::kCoreModule, "GuyStateIdle");
        ClassRegistry::Register<CoreRushAt>(engine::kCoreModule, "GuyStateRushAt");
        ClassRegistry::Register<GuyStateRushAt>(engine::kMainModule, "GuyStateRushAt");
        // Found only with the prefix OtherState, so a guy made with the default prefix never meets
        // this class.
        ClassRegistry::Register<OtherHostState>(engine::kMainModule, "OtherStateIdle");
    }
    World& world = World::Get();

    // As a content file would: fields set first, then the creation hooks.
    Guy& MakeGuy(bool showLog = false, std::string prefix = "GuyState") {
        GameObject& object = world.CreateObject("Guy");
        auto guy = std::make_unique<Guy>();
        guy->prefixName = std::move(prefix);
        guy->showLog = showLog;
        auto& host = static_cast<Guy&>(world.AttachWithoutHooks(object, std::move(guy)));
        // The table is built from prefixName in these hooks, so the prefix must be in place before
        // this line. Setting it afterwards would leave a table built from the wrong names.
        world.RunCreationHooks(host);
        return host;
    }
    static SpyState& State(Guy& guy, std::string_view name) {
        // The first star gives the smart pointer in the table and the second the state itself.
        // Nothing is checked, so the name must have an entry: Wait, Idle or RushAt, but not Faint.
        // The cast holds because the classes registered for those names all derive from SpyState.
        return static_cast<SpyState&>(**guy.stateDict.Find(name));
    }
    using Calls = std::vector<std::string>;
};

TEST_F(StateMachineTest, TheTableHoldsOneNewObjectPerNameWithAClass) {
    engine::LogCapture log;
    Guy& a = MakeGuy();
    Guy& b = MakeGuy();

    struct Row {
        const char* name;
        const char* label;  // which class made the entry
    };
    // Faint is left out because it has no class. If the toolkit's class had won for RushAt, its
    // label would read CoreRushAt.
    const Row rows[] = {{"Wait", "Wait"}, {"Idle", "Idle"}, {"RushAt", "RushAt"}};
    ASSERT_EQ(a.stateDict.size(), std::size(rows));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto* state = a.stateDict.Find(row.name);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(static_cast<SpyState&>(**state).label, row.label);
        EXPECT_NE(state->get(), b.stateDict.Find(row.name)->get())
            << "each host has its own objects";
    }
    EXPECT_FALSE(a.stateDict.ContainsKey("Faint"));
    // A name without a class is no error while the table is built. It becomes one when a switch
    // asks for that state.
    for (const auto& e : log.entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
    EXPECT_EQ(a.Current, nullptr);
}

TEST_F(StateMachineTest, TablesBuiltAgainAndAgainReportTheMissingModuleOnce) {
    // As a new process: a match builds a table for each guy's two machines.
    Korvel::CommonKorvel::ResetModuleLookups();
    engine::LogCapture log;
    for (int i = 0; i < 16; ++i) MakeGuy();
    Korvel::CommonKorvel::ResetModuleLookups();
    // Each comparison adds 1 for an exact match and 0 otherwise, so sixteen guys have to leave the
    // sum at 1.
    int lines = 0;
    for (const engine::LogEntry& e : log.entries())
        lines += e.text == "Could not load module com.korvel; using the main module";
    EXPECT_EQ(lines, 1);
}

TEST_F(StateMachineTest, BothTableSeedsListEveryNameInOrder) {
    // The value serves only to select the enum type: passing RushAt still lists all four names.
    const auto fromValue = Korvel::KorvelExtensions::ToDictionary(GuyState::RushAt);
    const auto fromType = Korvel::ToDictionary<GuyState, NormalStateBase<Guy>>();
    std::vector<std::string> keys, typedKeys;
    for (const auto& entry : fromValue) keys.push_back(entry.first);
    for (const auto& entry : fromType) {
        typedKeys.push_back(entry.first);
        EXPECT_EQ(entry.second, nullptr);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Wait", "Idle", "RushAt", "Faint"}));
    EXPECT_EQ(typedKeys, keys);
}

TEST_F(StateMachineTest, AMatchingClassOfTheWrongBaseIsACastErrorAtCreation) {
    // OtherState and Idle join to OtherStateIdle, whose class derives from StateBase but not from
    // NormalStateBase<Guy>. Called directly, the conversion throws. Reached through the creation
    // hooks below, the same mismatch becomes one logged error and an empty table.
    EXPECT_THROW(Korvel::KorvelExtensions::ToClass<NormalStateBase<Guy>>(
                     Korvel::KorvelExtensions::ToDictionary(GuyState::Wait), "OtherState"),
                 std::bad_cast);

    engine::LogCapture log;
    Guy& guy = MakeGuy(false, "OtherState");
    EXPECT_TRUE(guy.stateDict.empty());
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Error);
    EXPECT_NE(log.entries()[0].text.find("OtherStateIdle"), std::string::npos)
        << log.entries()[0].text;
}

TEST_F(StateMachineTest, TheFirstFrameEntersTheInitialStateOnceAndLogsItAsOldAndNew) {
    Guy& guy = MakeGuy(true);
    // Capturing starts after the guy is made, so the single entry expected below comes from the
    // first frame and not from building the table.
    engine::LogCapture log;
    world.Frame(kFrame);
    // Entry and first update fall in the same frame, in that order.
    EXPECT_EQ(calls, (Calls{"Wait.Enter", "Wait.Update"}));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Info);
    EXPECT_EQ(log.entries()[0].text, kFirstSwitch);
    EXPECT_EQ(guy.Current, &State(guy, "Wait"));
    EXPECT_EQ(State(guy, "Wait").Self, &guy);

    world.Frame(kFrame);
    EXPECT_EQ(calls, (Calls{"Wait.Enter", "Wait.Update", "Wait.Update"}));
}

TEST_F(StateMachineTest, WritingTheValueItAlreadyHasDoesNothing) {
    Guy& guy = MakeGuy(true);
    world.Frame(kFrame);
    calls.clear();
    engine::LogCapture log;
    // An equal value ends the switch early: no exit, no entry and no log line, although showLog is
    // on.
    guy.CurrentState(GuyState::Wait);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(StateMachineTest, ASwitchExitsTheOldStateThenLogsThenEntersTheNew) {
    Guy& guy = MakeGuy(true);
    world.Frame(kFrame);
    calls.clear();
    engine::LogCapture log;
    // The hook inspects the log from inside Idle's entry. Finding a line there proves that it was
    // written before the entry, and Wait.Exit standing first in calls completes the order.
    State(guy, "Idle").onEnter = [&](Guy&) {
        calls.push_back(log.entries().empty() ? "unlogged" : "logged");
    };

    guy.CurrentState(GuyState::Idle);
    EXPECT_EQ(calls, (Calls{"Wait.Exit", "Idle.Enter", "logged"}));
    EXPECT_EQ(guy.CurrentState(), GuyState::Idle);
    EXPECT_EQ(guy.Current, &State(guy, "Idle"));
    EXPECT_TRUE(log.Contains(
        "Change type from \"<color=#00FFFF>Wait</color>\" to \"<color=#00FF00>Idle</color>\" ."));
}

TEST_F(StateMachineTest, StateUpdateWaitsForTheHostsFirstFrame) {
    Guy* guy = nullptr;
    // The guy is made in the middle of a frame, during another component's Update. It gets neither
    // an entry nor an update in that frame, and both in the next one.
    world.CreateObject("Spawner").AddComponent<Maker>().onUpdate = [&] { guy = &MakeGuy(); };
    world.Frame(kFrame);
    ASSERT_NE(guy, nullptr);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(guy->Current, nullptr);

    world.Frame(kFrame);
    EXPECT_EQ(calls, (Calls{"Wait.Enter", "Wait.Update"}));
}

TEST_F(StateMachineTest, AStateEventReachesAStateOnlyWhileItIsCurrent) {
    Guy& guy = MakeGuy();
    world.Frame(kFrame);
    SpyState& wait = State(guy, "Wait");
    wait.StateEvent("CatchBy", &guy.transform());
    ASSERT_EQ(wait.events.size(), 1u);
    EXPECT_EQ(wait.events[0].first, "CatchBy");
    EXPECT_EQ(wait.events[0].second, &guy.transform());

    guy.CurrentState(GuyState::Idle);
    // The same raise as before, but Wait has been exited and its listener removed, so the recorded
    // events stay at one.
    wait.StateEvent("CatchBy", &guy.transform());
    EXPECT_EQ(wait.events.size(), 1u);
    EXPECT_EQ(wait.StateEvent.listenerCount(), 0u);
}

// Edits made by a listener wait for the next raise; a raise nested in a listener calls the
// list as it stood when that inner raise began, edits of the outer listeners included.
TEST(StateEventHandlerTest, ARaiseCallsTheListAsItStoodWhenItBegan) {
    Korvel::StateEventHandler handler;
    std::vector<std::string> heard;
    // Only the addresses matter, as three distinct owner keys. The values are never read.
    const int a = 0, b = 0, c = 0;
    handler.Add(&a, [&](std::string_view name, engine::Handled*) {
        heard.push_back("a:" + std::string(name));
        // Limits the edits and the nested raise to the first call. Without the check the inner
        // raise would enter this branch again and never stop.
        if (name == "first") {
            handler.Remove(&b);
            handler.Add(&c, [&](std::string_view n, engine::Handled*) {
                heard.push_back("c:" + std::string(n));
            });
            // At this moment the list is a and c, so the inner raise reaches a:inner and c:inner.
            // The outer raise then goes on with the list it began with, a and b, which is why
            // b:first is still heard after b was removed.
            handler("inner", nullptr);
        }
    });
    handler.Add(&b, [&](std::string_view name, engine::Handled*) {
        heard.push_back("b:" + std::string(name));
    });

    handler("first", nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"a:first", "a:inner", "c:inner", "b:first"}));
    EXPECT_EQ(handler.listenerCount(), 2u);

    heard.clear();
    handler("second", nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"a:second", "c:second"}));

    // Only the latest registration of an owner goes; an unknown owner changes nothing.
    handler.Add(&a, [&](std::string_view, engine::Handled*) { heard.push_back("a2"); });
    // The owner a has two registrations here. Removing one drops a2 and keeps the original, so the
    // third raise hears a:third.
    handler.Remove(&a);
    handler.Remove(&b);
    heard.clear();
    handler("third", nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"a:third", "c:third"}));

    // A copy is a list of its own once either side edits.
    Korvel::StateEventHandler copy = handler;
    copy.Remove(&c);
    EXPECT_EQ(copy.listenerCount(), 1u);
    EXPECT_EQ(handler.listenerCount(), 2u);
}

TEST_F(StateMachineTest, ASwitchInsideAnEnterRunsToCompletionInsideTheOuterOne) {
    Guy& guy = MakeGuy(true);
    world.Frame(kFrame);
    calls.clear();
    State(guy, "Idle").onEnter = [](Guy& g) { g.CurrentState(GuyState::RushAt); };
    engine::LogCapture log;

    // Idle is already the current value when its onEnter asks for RushAt, so the inner switch
    // exits Idle and enters RushAt. When it returns, the outer switch writes nothing further and
    // RushAt remains.
    guy.CurrentState(GuyState::Idle);
    EXPECT_EQ(calls, (Calls{"Wait.Exit", "Idle.Enter", "Idle.Exit", "RushAt.Enter"}));
    EXPECT_EQ(guy.CurrentState(), GuyState::RushAt);
    EXPECT_EQ(guy.Current, &State(guy, "RushAt"));
    // The line is logged before the entry, so the outer switch to Idle comes first and the nested
    // one to RushAt second.
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_NE(log.entries()[0].text.find(">Idle<"), std::string::npos);
    EXPECT_NE(log.entries()[1].text.find(">RushAt<"), std::string::npos);
}

TEST_F(StateMachineTest, ASwitchInsideAnExitIsEnteredAndLeftBeforeTheOuterTarget) {
    Guy& guy = MakeGuy();
    world.Frame(kFrame);
    calls.clear();
    // Written on every exit: the nested switch must not exit Wait again (that would recurse).
    State(guy, "Wait").onExit = [](Guy& g) { g.CurrentState(GuyState::RushAt); };

    // Wait's exit starts the inner switch, which enters RushAt without exiting Wait a second time.
    // Back in the outer switch RushAt is the state to leave, so it is exited before Idle is
    // entered, and the outer target wins.
    guy.CurrentState(GuyState::Idle);
    EXPECT_EQ(calls, (Calls{"Wait.Exit", "RushAt.Enter", "RushAt.Exit", "Idle.Enter"}));
    EXPECT_EQ(guy.CurrentState(), GuyState::Idle);
    // A listener left here would mean that RushAt was abandoned without its exit.
    EXPECT_EQ(State(guy, "RushAt").StateEvent.listenerCount(), 0u);
}

TEST_F(StateMachineTest, ASwitchToAValueWithoutAClassIsReportedAndChangesNothing) {
    Guy& guy = MakeGuy();
    world.Frame(kFrame);
    calls.clear();
    engine::LogCapture log;
    // The missing entry is noticed before Wait is exited, so both the state and the value stay as
    // they were. The error is logged although showLog is off for this guy.
    guy.CurrentState(GuyState::Faint);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(guy.CurrentState(), GuyState::Wait);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Error);
}

TEST_F(StateMachineTest, TheDefaultCoroutineEndsAtOnce) {
    Guy& guy = MakeGuy();
    // A coroutine that finishes during its start leaves nothing to track, so the returned handle
    // tests false.
    EXPECT_FALSE(guy.StartCoroutine(State(guy, "Wait").Coroutine()));
}

}  // namespace
