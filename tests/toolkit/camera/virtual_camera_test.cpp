// The virtual camera the rig drives: its placement after the frame's late updates, its
// damping, and the main camera it hands its view to.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/camera.h"
#include "tests/toolkit/camera/camera_fixture.h"

namespace Korvel::camera_test {
namespace {

// Tests that set their own target and offset use Own(), so the rig does not move the camera they
// measure.
class VirtualCameraRig : public CameraTest {
  protected:
    // A virtual camera of its own, away from the rig's.
    engine::VirtualCamera& Own() {
        return world.CreateObject("Own Camera").AddComponent<engine::VirtualCamera>();
    }
};

TEST_F(VirtualCameraRig, SitsAtItsOffsetFromWhatItFollowsAndFacesWhatItLooksAt) {
    engine::VirtualCamera& own = Own();
    engine::Transform& target = Guy("Target", {1, 2, 3});
    // The position is target plus offset: {1, 2, 3} + {0, 5, -10} = {1, 7, -7}. The view direction
    // is the way back to the target, {0, -5, 10}, brought to length one.
    own.followOffset = {0, 5, -10};
    own.Follow(&target);
    own.LookAt(&target);
    Frames(1);
    EXPECT_TRUE(Near(own.transform().position(), {1, 7, -7}));
    EXPECT_TRUE(Near(own.transform().forward(), glm::normalize(engine::Vector3{0, -5, 10})));
}

TEST_F(VirtualCameraRig, SeesTheRigWhereItsLateUpdateLeftItInTheSameFrame) {
    cam->followOffset = {0, 8, -6};
    Frames(1);
    rig->Player(player);
    Frames(1);
    // The rig must have moved for the next check to mean anything. The camera then stands at {5,
    // 0, 0} + {0, 8, -6} in that same frame; placed before the rig's late update, it would still
    // show the old spot.
    ASSERT_TRUE(Near(RigAt(), {5, 0, 0}));
    EXPECT_TRUE(Near(cam->transform().position(), {5, 8, -6}));
}

TEST_F(VirtualCameraRig, DampingClosesTheGapByAFactorEPerDampingSecondsAfterAnExactStart) {
    engine::VirtualCamera& own = Own();
    engine::Transform& target = Guy("Target", {0, 0, 0});
    own.followOffset = {0, 0, 0};
    own.damping = 0.5f;
    own.Follow(&target);
    // The first frame puts the camera exactly on its target, undamped, so the gap after the move
    // is the full 10.
    Frames(1);
    ASSERT_TRUE(Near(own.transform().position(), {0, 0, 0}));
    target.position({10, 0, 0});
    Frames(1);
    // The share of the gap left after a time t is exp(-t / damping). With damping 0.5, half a
    // second would leave about 37 percent, or 3.7 of the 10.
    EXPECT_NEAR(own.transform().position().x, 10 * (1 - std::exp(-kFrame / 0.5f)), 1e-4f);
}

TEST_F(VirtualCameraRig, StraightAboveItsTargetItStillHasAHeading) {
    engine::VirtualCamera& own = Own();
    engine::Transform& target = Guy("Target", {0, 0, 0});
    // The view direction is straight down, parallel to the usual up vector. Their cross product is
    // zero, and normalising it would fill the rotation with NaN.
    own.followOffset = {0, 10, 0};
    own.Follow(&target);
    own.LookAt(&target);
    Frames(1);
    const engine::Quaternion q = own.transform().rotation();
    EXPECT_FALSE(std::isnan(q.w) || std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z));
    EXPECT_TRUE(Near(own.transform().forward(), {0, -1, 0}));
}

TEST_F(VirtualCameraRig, TheLiveCameraOfHighestPriorityDrivesTheMainCamera) {
    engine::Camera& view = world.CreateObject("Main Camera").AddComponent<engine::Camera>();
    view.mainCamera(true);
    engine::VirtualCamera& close =
        world.CreateObject("Close").AddComponent<engine::VirtualCamera>();
    close.lens.fieldOfView = 25;
    close.transform().position({0, 3, 0});
    // Set relative to the rig's camera, so the test holds whatever priority the fixture gives that
    // one.
    close.priority = cam->priority + 1;
    cam->transform().position({0, 0, -10});

    Frames(1);
    EXPECT_EQ(engine::VirtualCameraSystem::Get().current(), &close);
    EXPECT_TRUE(Near(view.transform().position(), {0, 3, 0}));
    EXPECT_EQ(view.fieldOfView(), 25);

    // An inactive camera drops out of the choice, and the main camera falls back to the rig's
    // position and field of view after the next frame.
    close.gameObject().SetActive(false);
    Frames(1);
    EXPECT_EQ(engine::VirtualCameraSystem::Get().current(), cam);
    EXPECT_TRUE(Near(view.transform().position(), {0, 0, -10}));
    EXPECT_EQ(view.fieldOfView(), kNormalView);

    // On a tie the one enabled last wins.
    close.priority = cam->priority;
    close.gameObject().SetActive(true);
    Frames(1);
    EXPECT_EQ(engine::VirtualCameraSystem::Get().current(), &close);
}

TEST_F(VirtualCameraRig, TheZoomReachesTheMainCamera) {
    engine::Camera& view = world.CreateObject("Main Camera").AddComponent<engine::Camera>();
    view.mainCamera(true);
    Frames(1);
    rig->ZoomIn(1, 0.75f);
    // The comparison is exact, so within these frames the zoom has to land on its end value and
    // not merely come close to it.
    Frames(30);
    EXPECT_EQ(view.fieldOfView(), kNormalView - 10);
}

}  // namespace
}  // namespace Korvel::camera_test
