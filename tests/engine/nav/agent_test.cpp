// Agents on the floor with the block: walking around it and stopping, switching off and
// on, being moved from outside, being stopped, turning, passing each other, and the same
// run twice giving the same result.

#include <gtest/gtest.h>

#include "nav_fixture.h"

namespace engine::nav_test {
namespace {

// Drives NavMeshAgent components frame by frame over a floor baked before each test, then reads
// back position, velocity and the size of the crowd. The usual path is MakeAgent, SetDestination,
// a count of Step calls at 60 to the second, then a check of where the agent stands. The mesh and
// the crowd are global state behind Navigation and NavigationSystem, so a test that needs another
// starting point clears, rebakes or resets them itself.
class AgentTest : public NavTest {
  protected:
    void SetUp() override {
        NavTest::SetUp();
        BakeFloor();
    }
};

TEST_F(AgentTest, WalksAroundTheBlockToItsDestinationAndStopsThere) {
    // The straight line from (-6, 0.3) to (6, -0.3) runs through the origin, where the block
    // stands, so the agent has to take a detour.
    NavMeshAgent& agent = MakeAgent(Vector3(-6, 0, 0.3f));
    const Vector3 goal(6, 0, -0.3f);
    ASSERT_TRUE(agent.SetDestination(goal));
    Transform& t = agent.transform();

    float closestToBlock = 1e9f;
    float topSpeed = 0;
    // Being near the goal is not enough to count as arrived, because the agent may still be moving
    // there. The second callback gathers the extremes along the way, which the final position
    // could not show.
    const bool arrived = StepUntil(
        [&] {
            return Planar(t.position() - goal) <= agent.stoppingDistance() + 0.02f &&
                   Planar(agent.velocity()) == 0;
        },
        15,
        [&] {
            closestToBlock = std::min(closestToBlock, DistanceFromBlock(t.position()));
            topSpeed = std::max(topSpeed, Planar(agent.velocity()));
        });
    ASSERT_TRUE(arrived) << "stopped at " << t.position().x << ", " << t.position().z;
    // The body (0.4 m) never touches the block; the speed is the agent's.
    EXPECT_GT(closestToBlock, agent.radius() * 0.9f);
    // The check is two-sided: the agent must reach its full speed as well as not exceed it.
    EXPECT_NEAR(topSpeed, agent.speed(), 0.05f);
    EXPECT_NEAR(t.position().y, 0, 0.15f);

    // And it stays put.
    Step(60);
    EXPECT_LE(Planar(t.position() - goal), agent.stoppingDistance() + 0.02f);
    EXPECT_EQ(agent.velocity(), Vector3(0));
    // Arrival does not drop the path: the agent stands still with hasPath() true and the small
    // rest in remainingDistance().
    EXPECT_TRUE(agent.hasPath());
    EXPECT_LE(agent.remainingDistance(), agent.stoppingDistance() + 0.02f);
}

TEST_F(AgentTest, StoppingDistanceEndsTheWalkThatFarShort) {
    NavMeshAgent& agent = MakeAgent(Vector3(-8, 0, -7));
    // The goal is 10 m away, so the walk should end after about 8.5 m, near x = 0.5.
    agent.stoppingDistance(1.5f);
    agent.SetDestination(Vector3(2, 0, -7));
    Step(60 * 6);
    const float left = Planar(agent.transform().position() - Vector3(2, 0, -7));
    EXPECT_NEAR(left, 1.5f, 0.1f);
    EXPECT_EQ(agent.velocity(), Vector3(0));
}

TEST_F(AgentTest, TurnsTowardsWhereItWalksAtItsAngularSpeed) {
    NavMeshAgent& agent = MakeAgent(Vector3(-8, 0, -7));
    agent.angularSpeed(90);
    // High acceleration gives the walk its direction almost at once, which leaves the angular
    // speed as the limit on the turn.
    agent.acceleration(100);
    agent.SetDestination(Vector3(8, 0, -7));  // +x: a quarter turn from the initial +z
    Step(30);                                 // half a second: 45 degrees at most
    const Vector3 f = agent.transform().forward();
    // atan2(x, z) measures the heading from +z towards +x, so 0 is the initial facing and 90 the
    // walking direction. At 90 degrees a second, half a second gives 45.
    EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), 45, 3);
    // A further second allows 90 degrees where 45 are left, so the turn must end on +x without
    // overshooting or tilting.
    Step(60);
    EXPECT_NEAR(agent.transform().forward().x, 1, 1e-3f);
    EXPECT_NEAR(agent.transform().forward().y, 0, 1e-3f);
}

TEST_F(AgentTest, ADisabledAgentStaysWhereItIsAndReportsZeroVelocity) {
    NavMeshAgent& agent = MakeAgent(Vector3(-8, 0, -7));
    agent.SetDestination(Vector3(8, 0, -7));
    Step(30);
    // Without real movement here, the zero velocity expected below would prove nothing.
    ASSERT_GT(Planar(agent.velocity()), 1);
    agent.enabled(false);
    // Read before another step: switching off must zero the velocity at once.
    EXPECT_EQ(agent.velocity(), Vector3(0));
    const Vector3 held = agent.transform().position();
    Step(60);
    EXPECT_EQ(agent.transform().position(), held);
    EXPECT_EQ(agent.velocity(), Vector3(0));
    EXPECT_EQ(NavigationSystem::Get().crowdAgentCount(), 0);
}

TEST_F(AgentTest, ReenabledAfterATeleportItGoesOnFromTheNewPlace) {
    NavMeshAgent& agent = MakeAgent(Vector3(-8, 0, -7));
    agent.SetDestination(Vector3(8, 0, -7));
    Step(30);
    agent.enabled(false);
    // The move happens while the agent is off, so switching on has to take the position from the
    // transform and not from its earlier place in the crowd.
    agent.transform().position(Vector3(7, 0, 7));  // a rebirth on the other side
    agent.enabled(true);
    Step(1);
    EXPECT_NEAR(agent.transform().position().x, 7, 0.1f);
    EXPECT_NEAR(agent.transform().position().z, 7, 0.1f);
    // Switching off dropped the old walk; a new destination starts from here.
    EXPECT_FALSE(agent.hasPath());
    agent.SetDestination(Vector3(7, 0, 2));
    Step(60 * 4);
    EXPECT_LE(Planar(agent.transform().position() - Vector3(7, 0, 2)),
              agent.stoppingDistance() + 0.02f);
}

TEST_F(AgentTest, AnObjectMovedFromOutsideIsFollowed) {
    NavMeshAgent& agent = MakeAgent(Vector3(-8, 0, -7));
    agent.SetDestination(Vector3(8, 0, -7));
    Step(30);
    // Here the agent stays enabled, so unlike after switching off, the destination survives and
    // the agent must find a new route to it unaided.
    agent.transform().position(Vector3(-8, 0, 7));  // knocked far aside while walking
    Step(1);
    EXPECT_NEAR(agent.transform().position().z, 7, 0.1f);
    Step(60 * 8);
    EXPECT_LE(Planar(agent.transform().position() - Vector3(8, 0, -7)),
              agent.stoppingDistance() + 0.02f);
}

TEST_F(AgentTest, AStoppedAgentHoldsItsPlaceAndResumesWhenReleased) {
    NavMeshAgent& agent = MakeAgent(Vector3(-8, 0, -7));
    agent.SetDestination(Vector3(8, 0, -7));
    Step(30);
    agent.isStopped(true);
    Step(1);
    // Taken one step after the stop, so that the exact comparison below starts from a settled
    // position.
    const Vector3 held = agent.transform().position();
    EXPECT_EQ(agent.velocity(), Vector3(0));
    Step(60);
    EXPECT_EQ(agent.transform().position(), held);
    EXPECT_EQ(agent.velocity(), Vector3(0));
    // No new destination is given: stopping pauses the walk and keeps its goal.
    agent.isStopped(false);
    Step(60 * 8);
    EXPECT_LE(Planar(agent.transform().position() - Vector3(8, 0, -7)),
              agent.stoppingDistance() + 0.02f);
}

TEST_F(AgentTest, VelocityIsZeroAndSafeToReadWithoutAMesh) {
    Navigation::Clear();
    NavMeshAgent& agent = MakeAgent(Vector3(0, 0, 0));
    EXPECT_FALSE(agent.SetDestination(Vector3(5, 0, 5)));
    Step(10);
    EXPECT_EQ(agent.velocity(), Vector3(0));
    EXPECT_FALSE(agent.isOnNavMesh());
    // Compared exactly, since without a mesh the agent must leave the transform untouched.
    EXPECT_EQ(agent.transform().position(), Vector3(0));
    // A mesh baked later takes up the destination kept meanwhile.
    BakeFloor();
    Step(60 * 5);
    EXPECT_LE(Planar(agent.transform().position() - Vector3(5, 0, 5)),
              agent.stoppingDistance() + 0.02f);
}

TEST_F(AgentTest, ADestinationFarFromTheMeshIsRefusedAndTheAgentStands) {
    NavMeshAgent& agent = MakeAgent(Vector3(-8, 0, -7));
    agent.SetDestination(Vector3(8, 0, -7));
    Step(30);
    // A refused destination still replaces the old one: destination() reports it, and the earlier
    // walk ends instead of going on.
    EXPECT_FALSE(agent.SetDestination(Vector3(0, 0, 60)));
    EXPECT_EQ(agent.destination(), Vector3(0, 0, 60));
    Step(60);
    EXPECT_EQ(agent.velocity(), Vector3(0));
    EXPECT_FALSE(agent.hasPath());
}

TEST_F(AgentTest, TwoAgentsWalkingTowardsEachOtherPassWithoutOverlapping) {
    NavMeshAgent& a = MakeAgent(Vector3(-8, 0, -6), "A");
    NavMeshAgent& b = MakeAgent(Vector3(8, 0, -6), "B");
    a.SetDestination(Vector3(8, 0, -6));
    b.SetDestination(Vector3(-8, 0, -6));
    float closest = 1e9f;
    // The condition is never true, so the run lasts its full limit and the minimum covers the
    // whole encounter.
    StepUntil([] { return false; }, 10,
              [&] {
                  closest = std::min(closest,
                                     Planar(a.transform().position() - b.transform().position()));
              });
    // They passed (each is near the other's start) and never came much inside each
    // other's radius.
    EXPECT_GT(a.transform().position().x, 7);
    EXPECT_LT(b.transform().position().x, -7);
    // The factor leaves a tenth for brief contact: two radii of 0.4 m must keep the centres more
    // than 0.72 m apart.
    EXPECT_GT(closest, 0.9f * (a.radius() + b.radius()));
}

TEST_F(AgentTest, AStalledFrameIsSteppedAsAShortOne) {
    NavMeshAgent& agent = MakeAgent(Vector3(-8, 0, -7));
    agent.SetDestination(Vector3(8, 0, -7));
    Step(60);
    const float before = agent.transform().position().x;
    // One frame of 5 seconds: unclamped, an agent at speed 2 would jump 10 m.
    World::Get().Frame(5);
    EXPECT_LE(agent.transform().position().x - before,
              agent.speed() * NavigationSystem::kMaxStep + 0.01f);
}

TEST_F(AgentTest, ARebakeKeepsAgentsWalking) {
    NavMeshAgent& agent = MakeAgent(Vector3(-8, 0, -7));
    agent.SetDestination(Vector3(8, 0, -7));
    Step(30);
    BakeFloor();
    // The rebake empties the crowd, and the agents rejoin during later steps, so the count is 0
    // until then. Their destinations carry over without being set again.
    EXPECT_EQ(NavigationSystem::Get().crowdAgentCount(), 0);
    Step(60 * 8);
    EXPECT_EQ(NavigationSystem::Get().crowdAgentCount(), 1);
    EXPECT_LE(Planar(agent.transform().position() - Vector3(8, 0, -7)),
              agent.stoppingDistance() + 0.02f);
}

TEST_F(AgentTest, TheCrowdGrowsPastItsFirstSize) {
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 40; ++i) {
        // Ten to a row, 1 m apart: i = 23 stands at x = -6, z = -7.
        agents.push_back(&MakeAgent(Vector3(-9 + (i % 10) * 1.0f, 0, -9 + (i / 10) * 1.0f)));
        agents.back()->SetDestination(Vector3(8, 0, 8));
    }
    Step(10);
    EXPECT_EQ(NavigationSystem::Get().crowdAgentCount(), 40);
    EXPECT_GE(NavigationSystem::Get().capacity(), 40);
    // Checks the first agents as well as the last, so growth must not cost those already in the
    // crowd their walk.
    for (NavMeshAgent* a : agents) EXPECT_GT(Planar(a->velocity()), 0) << a->gameObject().name();
}

TEST_F(AgentTest, ADestroyedAgentLeavesTheCrowd) {
    NavMeshAgent& agent = MakeAgent(Vector3(-8, 0, -7));
    Step(1);
    EXPECT_EQ(NavigationSystem::Get().crowdAgentCount(), 1);
    World::Get().Destroy(agent.gameObject());
    // The count is read after a step, which lets the destruction take effect; the agent reference
    // must not be used from here on.
    Step(1);
    EXPECT_EQ(NavigationSystem::Get().crowdAgentCount(), 0);
}

TEST_F(AgentTest, ASceneUnloadClearsTheMesh) {
    World::Get().SetBuildScene(0, "Empty", [](Scene&) {});
    World::Get().LoadSceneNow(0);
    EXPECT_FALSE(Navigation::HasMesh());
}

// Eight agents crossing the floor through each other and around the block.
std::vector<Vector3> CrossingRun() {
    // Each run has to begin from the same state, without the fixture's mesh or the agents of the
    // run before.
    ResetEngine();
    Navigation::Bake(FloorWithBlock(), "test floor");
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 8; ++i) {
        const float angle = glm::radians(45.0f * i);
        // Places the agents on a circle of 7 m, each bound for the opposite point: i = 2 is 90
        // degrees, from (7, 0, 0) to (-7, 0, 0). All the routes meet at the block.
        const Vector3 at(7 * std::sin(angle), 0, 7 * std::cos(angle));
        agents.push_back(&MakeAgent(at));
        agents.back()->SetDestination(-at);
    }
    World::Get().Simulate(6);
    std::vector<Vector3> out;
    // Positions are copied out because the next run's reset would leave pointers to these agents
    // dangling.
    for (NavMeshAgent* a : agents) out.push_back(a->transform().position());
    return out;
}

TEST_F(AgentTest, TheSameRunGivesTheSameResult) {
    const std::vector<Vector3> first = CrossingRun();
    const std::vector<Vector3> second = CrossingRun();
    ASSERT_EQ(first.size(), second.size());
    // Exact equality, not nearness, since even a rounding difference means the runs diverged.
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << "agent " << i;
    // Also rules out a repeatable but useless result, such as all agents ending in one spot.
    for (size_t i = 0; i < first.size(); ++i)
        for (size_t j = i + 1; j < first.size(); ++j) EXPECT_GT(Planar(first[i] - first[j]), 0.5f);
}

}  // namespace
}  // namespace engine::nav_test
