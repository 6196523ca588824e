// WheelAgentRotate on a walking agent: the wheel rolls about its own x axis in step with
// the distance the agent covers, and stands still without one.

#include "toolkit/props/wheel_agent_rotate.h"

#include <glm/geometric.hpp>

#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/navigation.h"
#include "tests/toolkit/props/props_fixture.h"

namespace props_test {
namespace {

TEST_F(PropsTest, TheWheelRollsInStepWithTheDistanceItsAgentCovers) {
    engine::NavBakeInput floor;
    floor.AddBox({0, -0.25f, 0}, {20, 0.5f, 20}, engine::NavSurface::Walkable);
    engine::Navigation::Bake(floor, "test floor");
    engine::GameObject& cart = world.CreateObject("Cart");
    cart.transform().position({-5, 0, 0});
    auto& agent = cart.AddComponent<engine::NavMeshAgent>();
    engine::GameObject& wheel = world.CreateObject("Wheel", &cart.transform());
    auto& roll = wheel.AddComponent<WheelAgentRotate>();
    roll.agent = &agent;
    roll.speed = 20;  // a small roll, so the whole of it stays within half a turn
    ASSERT_TRUE(agent.SetDestination({-1, 0, 0}));

    // The wheel reads the agent's velocity of the frame before: the distance it rolls for
    // is the sum of those.
    float covered = 0, lastSpeed = 0;
    for (int i = 0; i < 150; ++i) {
        world.Frame(kFrame);
        covered += lastSpeed * kFrame;
        lastSpeed = glm::length(agent.velocity());
    }
    ASSERT_GT(covered, 3);
    const engine::Quaternion turn = wheel.transform().localRotation();
    EXPECT_NEAR(DegreesBetween(turn, engine::Quaternion(1, 0, 0, 0)), 20 * covered, 0.05f);
    // About its own x axis, the negative way.
    ExpectNear(glm::normalize(glm::axis(turn)), {-1, 0, 0}, 1e-3f);
}

TEST_F(PropsTest, AWheelWithoutAnAgentStandsStill) {
    engine::GameObject& wheel = world.CreateObject("Wheel");
    wheel.AddComponent<WheelAgentRotate>();
    Frames(30);
    EXPECT_EQ(wheel.transform().rotation(), engine::Quaternion(1, 0, 0, 0));
}

}  // namespace
}  // namespace props_test
