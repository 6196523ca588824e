// The NPC brain on a baked floor: standing still, wandering, going after a rival or a
// fainted guy with the 0.2 s re-aim, and hauling a body backwards to a score hole.

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/character/third_person_controller.h"
#include "tests/game/guys/brain_scene.h"
#include "toolkit/core/korvel_extensions_collections.h"

namespace {

using braintest::kGuyMask;

// Puts a rival's brain into one state at a time on a baked floor and checks what that state does
// to the guy's agent, controller, target and later switches. A typical test spawns guys with
// Rival, steps one frame, starts the match, forces a state through NpcState(type) and reads the
// state object back with NpcStateOf. Order matters: the other guys' states and the holes are set
// up before the switch, because a state picks its target or point on entry. Time passes through
// Step, at 60 frames a second, and switches collects what the NpcRecorded hook reports.
class NpcStatesTest : public braintest::BrainSceneTest {
  protected:
    // The guy's own controller, switched on as it is while the player states steer it.
    static engine::ThirdPersonController& WithController(PlayerBody& guy) {
        // The component goes on the guy's object and the body's personController is pointed at it,
        // so the reference returned is the one the body holds. Tests read enabled() on it to see
        // whether a state took over the steering.
        auto& controller = guy.gameObject().AddComponent<engine::ThirdPersonController>();
        guy.personController = &controller;
        return controller;
    }
    // Every NPC switch from now on, as "LookAround>SearchAlive@<frame>".
    void RecordNpcSwitches(PlayerBody& guy) {
        // The lambda keeps this and guy by reference, so both must outlive its use. The frame is
        // read when a switch happens, not when the hook is set.
        PlayerBody::NpcRecorded = [this, &guy](PlayerBody& who, NpcStateType from,
                                               NpcStateType to) {
            // The hook is shared by every PlayerBody, so the switches of other rivals in the scene
            // are dropped here.
            if (&who != &guy) return;
            switches.push_back({from, to, frame});
        };
    }
    struct Switch {
        NpcStateType from, to;
        int frame;
    };
    // Stays empty until RecordNpcSwitches is called, and then grows in the order the switches
    // happen. A test that forces a state after that call must clear it to leave out its own
    // switch.
    std::vector<Switch> switches;
};

TEST_F(NpcStatesTest, TheFiveClassesAreRegisteredUnderTheirNames) {
    // Pairs a registered name with a type check. Lambdas without captures convert to plain
    // function pointers, so one loop can test five different classes.
    struct Expected {
        const char* name;
        bool (*is)(engine::ClassObject*);
    };
    const Expected expected[] = {
        {"NpcStateIdle",
         [](engine::ClassObject* o) { return dynamic_cast<NpcStateIdle*>(o) != nullptr; }},
        {"NpcStateLookAround",
         [](engine::ClassObject* o) { return dynamic_cast<NpcStateLookAround*>(o) != nullptr; }},
        {"NpcStateSearchAlive",
         [](engine::ClassObject* o) { return dynamic_cast<NpcStateSearchAlive*>(o) != nullptr; }},
        {"NpcStateSearchFaint",
         [](engine::ClassObject* o) { return dynamic_cast<NpcStateSearchFaint*>(o) != nullptr; }},
        {"NpcStateDragTo",
         [](engine::ClassObject* o) { return dynamic_cast<NpcStateDragTo*>(o) != nullptr; }},
    };
    guytest::Guy guy = Rival({0, 0, 0});
    for (const Expected& e : expected) {
        // First route to the class: the registry builds a fresh object from the name. A null
        // result fails the check before the cast is tried.
        std::unique_ptr<engine::ClassObject> made =
            engine::ClassRegistry::Create(engine::kMainModule, e.name);
        EXPECT_TRUE(made && e.is(made.get())) << e.name;
        // Second route: the guy's own table is keyed without the prefix, so "NpcStateIdle" loses
        // its first 8 characters and is looked up as "Idle".
        const std::string key = std::string(e.name).substr(std::string("NpcState").size());
        const auto* entry = guy.body->NpcStateDict().Find(key);
        EXPECT_TRUE(entry && e.is(entry->get())) << e.name << " in the guy's table";
    }
}

// -- Idle --

struct IdleCase {
    const char* what;
    // GoogleTest finds this friend through the argument's type and prints the case's name in
    // failures instead of its raw bytes.
    friend void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.what; }
    bool hasAgent;
    // The agent's switch just before Idle is entered. Like stoppedAfter, it is not read when
    // hasAgent is false.
    bool agentOn;
    // The stop flag expected after Idle. An agent that was already off keeps the false it was
    // given, while a walking one ends up stopped.
    bool stoppedAfter;
};

class NpcIdle : public NpcStatesTest, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(NpcIdle, StopsAndSwitchesOffTheAgent) {
    const IdleCase& c = GetParam();
    guytest::Guy guy = Rival({0, 0, 0}, c.hasAgent);
    Step(1);
    StartMatch();
    if (c.hasAgent) {
        engine::NavMeshAgent& agent = *guy.body->agent;
        // The stop flag is cleared first, so a true found at the end can only have been set after
        // this point. With agentOn, the 20 frames towards (8, 0, 0) get the guy moving before the
        // switch.
        agent.enabled(c.agentOn);
        agent.isStopped(false);
        agent.SetDestination({8, 0, 0});
        Step(20);
    }
    // Taken after the walk and compared exactly 30 frames later, so even a little coasting after
    // the switch would fail.
    const engine::Vector3 before = guy.body->transform().position();
    guy.body->NpcState(NpcStateType::Idle);
    EXPECT_EQ(guy.body->NpcState(), NpcStateType::Idle);
    Step(30);
    EXPECT_EQ(guy.body->transform().position(), before);
    // Without an agent, keeping the state and the position is all there is to check; the lines
    // below would have nothing to read.
    if (!c.hasAgent) return;
    EXPECT_FALSE(guy.body->agent->enabled());
    EXPECT_EQ(guy.body->agent->isStopped(), c.stoppedAfter);
    EXPECT_EQ(guy.body->agent->velocity(), engine::Vector3(0));
}

INSTANTIATE_TEST_SUITE_P(Cases, NpcIdle,
                         ::testing::Values(IdleCase{"WalkingAgent", true, true, true},
                                           IdleCase{"AgentAlreadyOff", true, false, false},
                                           IdleCase{"NoAgent", false, false, false}),
                         [](const ::testing::TestParamInfo<IdleCase>& info) {
                             // GoogleTest builds the test's name from this, so each what must be
                             // unique and hold only letters, digits and underscores.
                             return std::string(info.param.what);
                         });

// -- LookAround --

TEST_F(NpcStatesTest, LookAroundWandersToANearbyWalkablePoint) {
    // Away from the origin on purpose: a point drawn around the origin instead of around the guy
    // could then miss the distance check below.
    guytest::Guy guy = Rival({2, 0, -3});
    engine::ThirdPersonController& controller = WithController(*guy.body);
    Step(1);
    StartMatch();
    guy.body->NpcState(NpcStateType::LookAround);

    auto& look = NpcStateOf<NpcStateLookAround>(*guy.body);
    engine::NavMeshAgent& agent = *guy.body->agent;
    EXPECT_TRUE(agent.enabled());
    EXPECT_FALSE(agent.isStopped());
    EXPECT_FALSE(controller.enabled());
    // Read before any step, so the countdown still holds its full three seconds.
    EXPECT_FLOAT_EQ(look.lookAroundTime, 3);
    EXPECT_FLOAT_EQ(look.closeDistance, 0.4f);
    // The draw reaches at most 5 from where the guy stands; the extra 0.01 allows for rounding.
    EXPECT_LE(glm::distance(look.position, engine::Vector3(2, 0, -3)), 5.01f);
    EXPECT_NEAR(look.position.y, 0, 0.2f);
    EXPECT_EQ(agent.destination(), look.position);

    Step(20);
    EXPECT_GT(Planar(agent.velocity()), 0.5f);
}

TEST_F(NpcStatesTest, LookAroundOffTheMeshHeadsForTheOrigin) {
    // So far out that no walkable point is found near the guy. The fallback is the exact origin,
    // which is why the checks compare without a tolerance.
    guytest::Guy guy = Rival({60, 0, 60});
    Step(1);
    StartMatch();
    guy.body->NpcState(NpcStateType::LookAround);
    EXPECT_EQ(NpcStateOf<NpcStateLookAround>(*guy.body).position, engine::Vector3(0));
    EXPECT_EQ(guy.body->agent->destination(), engine::Vector3(0));
}

TEST_F(NpcStatesTest, LookAroundPicksANewPointOnReachingItAndStillLeavesAfterThreeSeconds) {
    guytest::Guy guy = Rival({0, 0, 0});
    Rival({10, 0, 10});  // someone for a search to find
    Step(1);
    StartMatch();
    RecordNpcSwitches(*guy.body);
    guy.body->NpcState(NpcStateType::LookAround);
    // The three seconds are counted from this frame, whatever happens to the point in between.
    const int entered = frame;
    // Drops the switch into LookAround just forced, leaving the list to show what the brain does
    // by itself.
    switches.clear();
    auto& look = NpcStateOf<NpcStateLookAround>(*guy.body);

    Step(Seconds(1));
    // Copied, because look is a reference and its position changes on the next draw. The offset
    // added below is about 0.36 long (0.3 and 0.2 on the two axes), just inside closeDistance.
    const engine::Vector3 reached = look.position;
    // Within 0.4 of the point, though not on it: the next frame draws another.
    guy.body->transform().position(reached + engine::Vector3(0.3f, 0, 0.2f));
    Step(1);
    EXPECT_NE(look.position, reached);
    EXPECT_EQ(guy.body->agent->destination(), look.position);
    EXPECT_EQ(guy.body->NpcState(), NpcStateType::LookAround);
    EXPECT_TRUE(switches.empty()) << "a new point is no new entry";

    // Three seconds are 180 frames and 61 have passed, so this steps 117 and stops at frame 178
    // after entry. The 3 frames that follow cross the limit. Had the new point restarted the
    // countdown, no switch would come there.
    Step(entered + Seconds(3) - 2 - frame);
    EXPECT_TRUE(switches.empty());
    Step(3);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0].from, NpcStateType::LookAround);
    // The brain chooses by chance, so either result passes. Choosing LookAround again still counts
    // as a switch, unlike drawing a new point.
    EXPECT_TRUE(switches[0].to == NpcStateType::LookAround ||
                switches[0].to == NpcStateType::SearchAlive);
}

TEST_F(NpcStatesTest, LookAroundOutsideAMatchKeepsWanderingOnceItsTimeIsUp) {
    guytest::Guy guy = Rival({0, 0, 0});
    Step(1);
    StartMatch();
    guy.body->NpcState(NpcStateType::LookAround);
    // Turned off after entry, so the state starts normally and only the end of its time falls
    // outside the match.
    Running(false);
    Step(Seconds(4));
    EXPECT_EQ(guy.body->NpcState(), NpcStateType::LookAround);
    // The countdown keeps running past zero, to about -1 after four seconds, without causing a
    // switch.
    EXPECT_LT(NpcStateOf<NpcStateLookAround>(*guy.body).lookAroundTime, 0);
}

// -- SearchAlive --

TEST_F(NpcStatesTest, RivalsSearchingWithTheSameRosterPickTheSameTargetButNeverThemselves) {
    std::vector<guytest::Guy> guys;
    for (int i = 0; i < 5; ++i) guys.push_back(Rival({3.0f * static_cast<float>(i), 0, 0}));
    Step(1);
    StartMatch();
    // Shuffling the same roster gives the same order each time, so this call shows the order in
    // which the searches below go through the players.
    const std::vector<engine::Ref<PlayerBody>> order =
        Korvel::KorvelExtensions::Shuffle(PlayerController::Players);
    ASSERT_EQ(order.size(), 5u);

    // Neither of these two is order[0], so both must settle on it.
    PlayerBody& last = *order[4];
    PlayerBody& nextToLast = *order[3];
    last.NpcState(NpcStateType::SearchAlive);
    nextToLast.NpcState(NpcStateType::SearchAlive);
    EXPECT_EQ(NpcStateOf<NpcStateSearchAlive>(last).target.Get(), order[0].Get());
    EXPECT_EQ(NpcStateOf<NpcStateSearchAlive>(nextToLast).target.Get(), order[0].Get());

    // The first in the order meets itself first, must skip itself and takes order[1].
    PlayerBody& first = *order[0];
    first.NpcState(NpcStateType::SearchAlive);
    EXPECT_EQ(NpcStateOf<NpcStateSearchAlive>(first).target.Get(), order[1].Get());
}

struct AliveCase {
    friend void PrintTo(const AliveCase& c, std::ostream* os) {
        *os << engine::EnumName(c.otherState);
    }
    PlayerStateType otherState;
    // Whether a search may lock on to a guy in otherState.
    bool chosen;
};

class NpcSearchAliveTargets : public NpcStatesTest,
                              public ::testing::WithParamInterface<AliveCase> {};

TEST_P(NpcSearchAliveTargets, OnlyIdleFaintedOrRushingGuysAreApproached) {
    const AliveCase& c = GetParam();
    guytest::Guy searcher = Rival({0, 0, 0});
    guytest::Guy other = Rival({5, 0, 0});
    engine::ThirdPersonController& controller = WithController(*searcher.body);
    Step(1);
    StartMatch();
    // Set before the search is entered, since the target is picked at that moment.
    other.body->CurrentState(c.otherState);
    searcher.body->NpcState(NpcStateType::SearchAlive);

    if (c.chosen) {
        EXPECT_EQ(searcher.body->NpcState(), NpcStateType::SearchAlive);
        EXPECT_EQ(NpcStateOf<NpcStateSearchAlive>(*searcher.body).target.Get(), other.body);
        EXPECT_TRUE(searcher.body->agent->enabled());
        EXPECT_FALSE(searcher.body->agent->isStopped());
        EXPECT_FALSE(controller.enabled());
    } else {
        // Nobody to go after: the rival chose again until it chose to wander.
        EXPECT_EQ(searcher.body->NpcState(), NpcStateType::LookAround);
        // The brain has already moved on to LookAround, so the search object is fetched from the
        // table by name. It outlives the switch and shows that no target was left in it.
        auto* search = dynamic_cast<NpcStateSearchAlive*>(
            searcher.body->NpcStateDict().Find("SearchAlive")->get());
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->target.Get(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(States, NpcSearchAliveTargets,
                         ::testing::Values(AliveCase{PlayerStateType::Idle, true},
                                           AliveCase{PlayerStateType::Faint, true},
                                           AliveCase{PlayerStateType::RushAt, true},
                                           AliveCase{PlayerStateType::Wait, false},
                                           AliveCase{PlayerStateType::Drag, false},
                                           AliveCase{PlayerStateType::Drop, false},
                                           AliveCase{PlayerStateType::Dead, false}),
                         [](const ::testing::TestParamInfo<AliveCase>& info) {
                             return std::string(engine::EnumName(info.param.otherState));
                         });

TEST_F(NpcStatesTest, SearchAliveReenteredCarriesOnWithItsOldCountdown) {
    guytest::Guy searcher = Rival({0, 0, 0});
    guytest::Guy target = Rival({4, 0, 2});
    Step(1);
    StartMatch();
    searcher.body->NpcState(NpcStateType::SearchAlive);
    auto& search = NpcStateOf<NpcStateSearchAlive>(*searcher.body);
    EXPECT_FLOAT_EQ(search.thinkTime, 0.2f);
    // The countdown of 0.2 s is 12 frames; the thirteenth makes sure it has crossed zero despite
    // rounding.
    Step(13);  // the first re-aim
    EXPECT_EQ(searcher.body->agent->destination(), engine::Vector3(4, 0, 2));
    Step(5);  // about 0.1 s into the next countdown
    // A copy, since search is a reference and its countdown goes on changing.
    const float left = search.thinkTime;
    EXPECT_NEAR(left, 0.1f, 0.02f);

    // No frame passes between the two switches, so any change in thinkTime would come from leaving
    // or entering the state.
    searcher.body->NpcState(NpcStateType::Idle);
    searcher.body->NpcState(NpcStateType::SearchAlive);
    // Re-entry uses the same object from the guy's table, which is how the countdown can survive.
    ASSERT_EQ(&NpcStateOf<NpcStateSearchAlive>(*searcher.body), &search);
    EXPECT_FLOAT_EQ(search.thinkTime, left);
    target.body->transform().position({-4, 0, 3});
    int frames = 0;
    // The destination changes at the re-aim, so counting frames until it matches measures the
    // countdown. The cap of 30 ends the loop if no re-aim comes.
    while (searcher.body->agent->destination() != engine::Vector3(-4, 0, 3) && frames < 30) {
        Step(1);
        ++frames;
    }
    // What was left of the old countdown, not a fresh 0.2 s (12 frames).
    EXPECT_LE(frames, static_cast<int>(left * 60) + 1);
    // With about 0.1 s left, some 6 frames are expected, give or take one. This lower bound
    // catches a countdown that was cut to zero on re-entry.
    EXPECT_GE(frames, static_cast<int>(left * 60) - 1);
}

// The re-aim, alike in both searches, happens only for a free rival whose agent is on
// and walking. A target that takes up a body, or whose body someone else has taken, can be
// neither locked on nor picked up for as long as the haul lasts: the rival thinks again at
// its next re-aim instead of standing by the carrier.
struct ReAimCase {
    const char* what;
    friend void PrintTo(const ReAimCase& c, std::ostream* os) { *os << c.what; }
    // The searcher's own state and agent flags, applied after it has locked on.
    PlayerStateType searcherState;
    bool agentOn;
    bool stopped;
    bool reAims;
    // The defaults fit a target that simply lies there, so just the rows about the target's own
    // state spell out these last fields.
    PlayerStateType targetState = PlayerStateType::Faint;
    bool choosesAgain = false;
};

class NpcReAim : public NpcStatesTest,
                 public ::testing::WithParamInterface<std::tuple<ReAimCase, NpcStateType>> {};

TEST_P(NpcReAim, HeadsForWhereTheTargetStandsNow) {
    const auto& [c, search] = GetParam();
    guytest::Guy searcher = Rival({0, 0, 0});
    // About 1.41 away, close enough for SearchFaint, which refuses a guy at 1.6.
    guytest::Guy target = Rival({1, 0, 1});
    Step(1);
    StartMatch();
    // Fainted is a state both searches accept, so either one can lock on. The case's own
    // targetState is applied later, once the target is held.
    target.body->CurrentState(PlayerStateType::Faint);
    searcher.body->NpcState(search);
    ASSERT_EQ(searcher.body->NpcState(), search);
    engine::NavMeshAgent& agent = *searcher.body->agent;
    // These come after the switch because entering a search turns the agent on and lets it walk,
    // which would undo the case's settings.
    searcher.body->CurrentState(c.searcherState);
    agent.enabled(c.agentOn);
    agent.isStopped(c.stopped);
    // Started after the search was entered, so anything recorded is the brain choosing again.
    RecordNpcSwitches(*searcher.body);
    target.body->CurrentState(c.targetState);
    // The target gets away (it stood up and walked off, or was knocked away, or hauled).
    target.body->transform().position({5, 0, -4});
    // 15 frames: past the 12 of one countdown, but too short for a second, so one re-aim decides
    // the result.
    Step(Seconds(0.25f));
    EXPECT_EQ(agent.destination() == engine::Vector3(5, 0, -4), c.reAims);
    EXPECT_EQ(!switches.empty(), c.choosesAgain);
    if (c.choosesAgain) {
        EXPECT_EQ(switches.front().from, search);
    }
    if (!c.reAims) return;
    // Gives the guy time to cover the roughly 6.4 units to the new spot, showing that the
    // destination is really walked to.
    Step(Seconds(3));
    EXPECT_LT(Planar(searcher.body->transform().position() - engine::Vector3(5, 0, -4)), 0.8f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NpcReAim,
    ::testing::Combine(
        ::testing::Values(ReAimCase{"Free", PlayerStateType::Idle, true, false, true},
                          ReAimCase{"Rushing", PlayerStateType::RushAt, true, false, false},
                          ReAimCase{"Carrying", PlayerStateType::Drag, true, false, false},
                          ReAimCase{"AgentStopped", PlayerStateType::Idle, true, true, false},
                          ReAimCase{"AgentOff", PlayerStateType::Idle, false, false, false},
                          ReAimCase{"TargetUp", PlayerStateType::Idle, true, false, true,
                                    PlayerStateType::Idle},
                          ReAimCase{"TargetCarrying", PlayerStateType::Idle, true, false, false,
                                    PlayerStateType::Drag, true},
                          ReAimCase{"TargetCarried", PlayerStateType::Idle, true, false, false,
                                    PlayerStateType::Drop, true}),
        ::testing::Values(NpcStateType::SearchAlive, NpcStateType::SearchFaint)),
    [](const ::testing::TestParamInfo<std::tuple<ReAimCase, NpcStateType>>& info) {
        // Joins both parameters, as in "FreeInSearchAlive", because what alone would repeat for
        // the two searches.
        return std::string(std::get<0>(info.param).what) + "In" +
               std::string(engine::EnumName(std::get<1>(info.param)));
    });

// -- SearchFaint --

struct FaintCase {
    const char* what;
    friend void PrintTo(const FaintCase& c, std::ostream* os) { *os << c.what; }
    // The cases at 1.4 and 1.6 close in on the reach from both sides; a change of the reach beyond
    // either value breaks one of them.
    float distance;
    PlayerStateType otherState;
    bool chosen;
};

class NpcSearchFaint : public NpcStatesTest, public ::testing::WithParamInterface<FaintCase> {};

TEST_P(NpcSearchFaint, GoesForAFaintedGuyCloseByOrChoosesAgain) {
    const FaintCase& c = GetParam();
    guytest::Guy searcher = Rival({0, 0, 0});
    guytest::Guy other = Rival({c.distance, 0, 0});
    engine::ThirdPersonController& controller = WithController(*searcher.body);
    Step(1);
    StartMatch();
    other.body->CurrentState(c.otherState);
    searcher.body->NpcState(NpcStateType::SearchFaint);
    // Read from the table, because in the refused cases the brain is no longer in this state by
    // now.
    auto* faint = dynamic_cast<NpcStateSearchFaint*>(
        searcher.body->NpcStateDict().Find("SearchFaint")->get());
    ASSERT_NE(faint, nullptr);
    if (c.chosen) {
        EXPECT_EQ(searcher.body->NpcState(), NpcStateType::SearchFaint);
        EXPECT_EQ(faint->target.Get(), other.body);
        EXPECT_TRUE(searcher.body->agent->enabled());
        EXPECT_FALSE(searcher.body->agent->isStopped());
        EXPECT_FALSE(controller.enabled());
    } else {
        // Which state follows is left open; it just must not stay in a search without a target.
        EXPECT_NE(searcher.body->NpcState(), NpcStateType::SearchFaint);
        EXPECT_EQ(faint->target.Get(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NpcSearchFaint,
    ::testing::Values(FaintCase{"FaintedWithinReach", 1.4f, PlayerStateType::Faint, true},
                      FaintCase{"FaintedTooFar", 1.6f, PlayerStateType::Faint, false},
                      FaintCase{"StandingWithinReach", 1.0f, PlayerStateType::Idle, false}),
    [](const ::testing::TestParamInfo<FaintCase>& info) { return std::string(info.param.what); });

// -- DragTo --

struct HoleAt {
    // Position along x; the test puts each hole at z = 4.
    float x;
    bool enabled;
};

struct HoleCase {
    const char* what;
    friend void PrintTo(const HoleCase& c, std::ostream* os) { *os << c.what; }
    std::vector<HoleAt> holes;
    // Handed to NextDrawAbove before each entry to force one of DragTo's two ways of choosing.
    bool randomBranch;
    std::set<int> allowed;  // the holes it may choose; empty: none at all
};

class NpcRandomHole : public NpcStatesTest, public ::testing::WithParamInterface<HoleCase> {};

TEST_P(NpcRandomHole, ChoosesAsTheBranchSays) {
    const HoleCase& c = GetParam();
    // Kept in the order of the case, so an index here means the same hole as in allowed.
    std::vector<ScoreHole*> holes;
    for (size_t i = 0; i < c.holes.size(); ++i) {
        ScoreHole& h = Hole({c.holes[i].x, 0, 4}, kGuyMask, "Hole " + std::to_string(i));
        h.enabled(c.holes[i].enabled);
        holes.push_back(&h);
    }
    guytest::Guy carrier = Rival({0, 0, 0});
    Step(1);
    StartMatch();

    std::set<int> chosen;
    // Repeated so that the random branch shows each hole it can give. With three even choices, the
    // chance of missing one in 40 draws is below one in a million.
    for (int draw = 0; draw < 40; ++draw) {
        NextDrawAbove(c.randomBranch);
        // From the second draw on the guy is already in DragTo, and setting it again still enters
        // it afresh and chooses anew.
        carrier.body->NpcState(NpcStateType::DragTo);
        engine::Transform* target = NpcStateOf<NpcStateDragTo>(*carrier.body).target.Get();
        // Stays -1 if the target matches no hole. A null target is skipped first, so the assertion
        // below fires just for a target that is something else.
        int index = -1;
        for (size_t i = 0; i < holes.size(); ++i)
            if (target == &holes[i]->transform()) index = static_cast<int>(i);
        if (!target) continue;
        ASSERT_NE(index, -1) << "a target that is no hole";
        chosen.insert(index);
        EXPECT_EQ(carrier.body->agent->destination(), target->position());
    }
    // An empty set means that not one of the 40 draws may yield a target.
    if (c.allowed.empty()) {
        EXPECT_TRUE(chosen.empty());
        return;
    }
    for (int i : chosen) EXPECT_TRUE(c.allowed.count(i)) << "chose hole " << i;
    // The distance branch always gives the one; the random one, over 40 draws, all of them.
    EXPECT_EQ(chosen, c.allowed);
}

// By distance, holes at x = 5, -20 and 60 give index 2: the last enabled one in range wins, not
// the nearest. With 60 switched off it is index 1. A hole at 150 is out of range, so {5, 150}
// gives index 0 and 150 alone gives none. The random branch ignores distance and takes 150.
INSTANTIATE_TEST_SUITE_P(
    Cases, NpcRandomHole,
    ::testing::Values(
        HoleCase{"ThreeCloseByDistanceTakesTheLastEnabled",
                 {{5, true}, {-20, true}, {60, true}},
                 false,
                 {2}},
        HoleCase{
            "ThreeCloseByRandomTakesAny", {{5, true}, {-20, true}, {60, true}}, true, {0, 1, 2}},
        HoleCase{"SwitchedOffIsNeverChosenByDistance",
                 {{5, true}, {-20, true}, {60, false}},
                 false,
                 {1}},
        HoleCase{"SwitchedOffIsNeverChosenAtRandom",
                 {{5, true}, {-20, false}, {60, true}},
                 true,
                 {0, 2}},
        HoleCase{"FarAfterNearByDistanceTakesTheNear", {{5, true}, {150, true}}, false, {0}},
        HoleCase{"OnlyFarByDistanceGivesNone", {{150, true}}, false, {}},
        HoleCase{"OnlyFarAtRandomTakesIt", {{150, true}}, true, {0}},
        HoleCase{"NoneByDistance", {}, false, {}}, HoleCase{"NoneAtRandom", {}, true, {}}),
    [](const ::testing::TestParamInfo<HoleCase>& info) { return std::string(info.param.what); });

TEST_F(NpcStatesTest, ACarrierWithNoHoleNeverMoves) {
    guytest::Guy carrier = Rival({2, 0, 2});
    guytest::Guy carried = Rival({3, 0, 2});
    engine::ThirdPersonController& controller = WithController(*carrier.body);
    Step(1);
    StartMatch();
    PickUp(carrier, carried);
    // Both ways of choosing must come up empty and leave the guy in place, so the same checks run
    // for each.
    for (bool randomBranch : {false, true}) {
        NextDrawAbove(randomBranch);
        carrier.body->NpcState(NpcStateType::DragTo);
        EXPECT_EQ(NpcStateOf<NpcStateDragTo>(*carrier.body).target.Get(), nullptr);
        Step(Seconds(2));
        EXPECT_LT(Planar(carrier.body->transform().position() - engine::Vector3(2, 0, 2)), 1e-3f);
        // With a hole the agent is switched on for the haul; here it must stay off, so nothing can
        // push the guy along.
        EXPECT_FALSE(carrier.body->agent->enabled());
        EXPECT_EQ(carrier.body->agent->velocity(), engine::Vector3(0));
        EXPECT_TRUE(controller.enabled()) << "left as it was";
    }
}

TEST_F(NpcStatesTest, DragToWalksBackwardsIntoTheHoleWhereTheWaitDelivers) {
    ScoreHole& hole = Hole({6, 0, 0});
    guytest::Guy carrier = Rival({-2, 0, 0});
    guytest::Guy carried = Rival({-3, 0, 0});
    engine::ThirdPersonController& controller = WithController(*carrier.body);
    engine::Animator& ani = GiveAnimator(*carrier.body);
    Step(1);
    StartMatch();
    // The body must be in hand before DragTo is entered, as the delivery at the end needs a
    // carried guy.
    PickUp(carrier, carried);
    carrier.body->NpcState(NpcStateType::DragTo);
    EXPECT_EQ(NpcStateOf<NpcStateDragTo>(*carrier.body).target.Get(), &hole.transform());
    EXPECT_FALSE(controller.enabled());
    EXPECT_TRUE(carrier.body->agent->enabled());
    EXPECT_FALSE(carrier.body->agent->isStopped());
    EXPECT_EQ(carrier.body->agent->destination(), engine::Vector3(6, 0, 0));

    // Half a second to get up to speed, with the guy still on his way over the 8 units to the
    // hole.
    Step(30);
    const float speed = glm::length(carrier.body->agent->velocity());
    EXPECT_GT(speed, 1);
    // The negated speed plays the walk in reverse: at 2 units a second the animator gets -2.
    EXPECT_FLOAT_EQ(ani.GetFloat("MotionSpeed"), -speed);

    Step(Seconds(5));
    // Asserted, because the lines below index the first delivery. Exactly one also rules out the
    // same body being delivered twice.
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].carrier, carrier.body);
    EXPECT_EQ(deliveries[0].carried, carried.body);
    EXPECT_EQ(carried.body->CurrentState(), PlayerStateType::Dead);
}

}  // namespace
