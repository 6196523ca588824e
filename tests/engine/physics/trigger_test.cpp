// Trigger volumes: enter on the first step of an overlap, stay on every later step, exit
// when it ends, to both objects, in a fixed order.

#include "physics_fixture.h"

namespace engine::testing {
namespace {

using Trigger = PhysicsTest;

TEST_F(Trigger, ASphereMovedThroughABoxEntersStaysAndLeaves) {
    BoxCollider& box = Box("box", {0, 0, 0}, {2, 2, 2}, true);
    SphereCollider& ball = Sphere("ball", {-3, 0, 0}, 0.5f);
    Spy& boxSpy = SpyOn(box);
    Spy& ballSpy = SpyOn(ball);
    // 0.5 a step: inside (|x| < 1.5) at x = -1, -0.5, 0, 0.5, 1, then out at 1.5.
    for (int i = 0; i < 9; ++i) {
        ball.transform().position({-3 + 0.5f * (i + 1), 0, 0});
        Steps(1);
    }
    EXPECT_EQ(boxSpy.Kinds(), (std::vector<std::string>{"Enter ball", "Stay ball", "Stay ball", "Stay ball",
                                                        "Stay ball", "Exit ball"}));
    EXPECT_EQ(boxSpy.seen.front().step, 4);
    EXPECT_EQ(boxSpy.seen.back().step, 9);
    EXPECT_EQ(ballSpy.Kinds(), (std::vector<std::string>{"Enter box", "Stay box", "Stay box", "Stay box",
                                                         "Stay box", "Exit box"}));
}

}  // namespace
}  // namespace engine::testing
