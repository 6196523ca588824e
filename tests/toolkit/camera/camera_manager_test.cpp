// The camera rig: its glide, its targets, the follow toggle and the zoom pulse.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/registry.h"
#include "tests/toolkit/camera/camera_fixture.h"
#include "toolkit/camera/camera_types.h"

namespace Korvel::camera_test {
namespace {

using CameraRig = CameraTest;

TEST_F(CameraRig, TheFirstFrameHandsTheRigToTheCameraAndTakesItsNormalView) {
    Frames(1);
    EXPECT_EQ(cam->Follow(), &rig->transform());
    EXPECT_EQ(cam->LookAt(), &rig->transform());
    // Taken from the lens in the first frame. This is the view a zoom pulse comes back to.
    EXPECT_EQ(rig->defaultV, kNormalView);
    EXPECT_EQ(&CameraManager::Instance(), rig);
}

TEST_F(CameraRig, GlidesTowardsThePlayerBySmoothTimesTheFrameClampedToOne) {
    struct Case {
        float smooth;
        float frame;
        float timeScale;
        float share;  // of the gap closed in one frame
    };
    // The share is smooth * frame * time scale, held between 0 and 1: 30 * 1/120 = 0.25, 30 * 0.2
    // = 6 is cut to 1, and -30 * 1/60 = -0.5 is raised to 0.
    const Case cases[] = {
        {30, 1 / 60.f, 1, 0.5f}, {30, 1 / 120.f, 1, 0.25f}, {30, 1 / 30.f, 1, 1}, {30, 0.2f, 1, 1},
        {0, 1 / 60.f, 1, 0},     {-30, 1 / 60.f, 1, 0},     {30, 1 / 60.f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "smooth " << c.smooth << ", frame " << c.frame
                                        << ", time scale " << c.timeScale);
        Build();
        rig->smooth = c.smooth;
        // Gets the start over with while there is no player, so the rig is still at the origin
        // when the measured frames begin.
        Frames(1);
        rig->Player(player);
        engine::Time::timeScale(c.timeScale);
        Frames(1, c.frame);
        EXPECT_TRUE(Near(RigAt(), {10 * c.share, 0, 0}));
        Frames(1, c.frame);
        // The second frame takes its share of what the first one left: with 0.5 the rig is at 5,
        // then at 7.5.
        EXPECT_TRUE(Near(RigAt(), {10 * (1 - (1 - c.share) * (1 - c.share)), 0, 0}));
    }
}

// The player is the condition for moving; a temporary target replaces a goal but does not provide
// one.
TEST_F(CameraRig, WithoutAPlayerTheRigStaysEvenWithATemporaryTarget) {
    Frames(1);
    rig->Temporary(&Guy("Rival", {0, 0, 10}));
    Frames(60);
    EXPECT_TRUE(Near(RigAt(), {0, 0, 0}));
}

TEST_F(CameraRig, ATemporaryTargetTakesOverAndClearingItGlidesBackToThePlayer) {
    engine::Transform& rival = Guy("Rival", {0, 0, 10});
    Frames(1);
    rig->Player(player);
    Frames(60);
    ASSERT_TRUE(Near(RigAt(), player->position()));

    rig->Temporary(&rival);
    EXPECT_EQ(rig->Temporary(), &rival);
    Frames(1);
    // Half the gap in one frame, from (10, 0, 0) towards (0, 0, 10).
    EXPECT_TRUE(Near(RigAt(), {5, 0, 5}));
    Frames(60);
    EXPECT_TRUE(Near(RigAt(), rival.position()));

    rig->Temporary(nullptr);
    Frames(60);
    EXPECT_TRUE(Near(RigAt(), player->position()));
}

TEST_F(CameraRig, ASecondGuyPutsTheGoalMidwayAndATemporaryTargetStillOverridesIt) {
    // With the player at (10, 0, 0) the midpoint is (5, 0, -5).
    rig->player2 = &Guy("Second", {0, 0, -10});
    engine::Transform& rival = Guy("Rival", {0, 4, 0});
    Frames(1);
    rig->Player(player);
    Frames(60);
    EXPECT_TRUE(Near(RigAt(), {5, 0, -5}));
    rig->Temporary(&rival);
    Frames(60);
    EXPECT_TRUE(Near(RigAt(), rival.position()));
}

TEST_F(CameraRig, ATargetSwitchedOffIsFollowedWhereItIsAndADestroyedOneCountsAsUnset) {
    engine::Transform& rival = Guy("Rival", {0, 0, 10});
    Frames(1);
    rig->Player(player);
    rig->Temporary(&rival);
    // A switched-off object still has a position, so it stays a target; only destroying it unsets
    // the reference.
    rival.gameObject().SetActive(false);
    Frames(60);
    EXPECT_TRUE(Near(RigAt(), {0, 0, 10}));
    world.Destroy(rival.gameObject());
    Frames(60);
    EXPECT_TRUE(Near(RigAt(), player->position()));
}

TEST_F(CameraRig, WithBlinkANewTargetPutsTheRigOnItAtOnce) {
    rig->isBlinkChangePlayer = true;
    engine::Transform& rival = Guy("Rival", {0, 0, 10});
    Frames(1);
    rig->Player(player);
    // No frame has run since the call: the setter itself moves the rig.
    EXPECT_TRUE(Near(RigAt(), player->position()));
    rig->Temporary(&rival);
    EXPECT_TRUE(Near(RigAt(), rival.position()));
    rig->Temporary(nullptr);  // no target: the rig glides back
    EXPECT_TRUE(Near(RigAt(), rival.position()));
    Frames(1);
    // The ordinary glide again, half of the way from the rival at (0, 0, 10) to the player at (10,
    // 0, 0).
    EXPECT_TRUE(Near(RigAt(), {5, 0, 5}));
}

TEST_F(CameraRig, SwitchingTheToggleOffFreezesTheRigAndOnResumesTheGlide) {
    Frames(1);
    rig->Player(player);
    Frames(1);
    ASSERT_TRUE(Near(RigAt(), {5, 0, 0}));
    toggle->isOn(false);
    EXPECT_FALSE(rig->isFollowPlayer);
    Frames(30);
    EXPECT_TRUE(Near(RigAt(), {5, 0, 0}));
    toggle->isOn(true);
    EXPECT_TRUE(rig->isFollowPlayer);
    Frames(1);
    // Half of the 5 still to go, added to the 5 already covered.
    EXPECT_TRUE(Near(RigAt(), {7.5f, 0, 0}));
}

TEST_F(CameraRig, TheToggleShowsTheSceneValueAndItsHandlerNeverFiresItAgain) {
    rig->isFollowPlayer = false;
    std::vector<bool> heard;
    // Added before the first frame, so it also hears the rig bring the toggle into line with the
    // scene value.
    toggle->onValueChanged().AddListener([&](bool on) { heard.push_back(on); });
    Frames(1);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(rig->isFollowPlayer);
    // This test's listener and the rig's own, which must be attached once only.
    EXPECT_EQ(toggle->onValueChanged().listenerCount(), 2u);

    toggle->isOn(true);
    toggle->isOn(false);
    // The first false comes from the first frame, the other two from the calls above. Any further
    // entry would mean that the rig's handler had set the toggle again.
    EXPECT_EQ(heard, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(rig->isFollowPlayer);
}

// The field of view after each frame from now on, until `frames` have run.
std::vector<float> Watch(const engine::VirtualCamera& cam, int frames) {
    // Entry i is the view after frame i + 1, so the state after 30 frames is seen[29].
    std::vector<float> seen;
    for (int i = 0; i < frames; ++i) {
        engine::World::Get().Frame(kFrame);
        seen.push_back(cam.lens.fieldOfView);
    }
    return seen;
}

TEST_F(CameraRig, ZoomInNarrowsTheViewByTenHoldsItAndComesBack) {
    Frames(1);
    rig->ZoomIn(1, 0.75f);
    const std::vector<float> seen = Watch(*cam, 150);
    // 0.5 s down, 0.75 s held, 0.5 s back: frames 30, 75 and 105.
    EXPECT_GT(seen[14], kNormalView - 10);
    EXPECT_LT(seen[14], kNormalView);
    // 0.5 s is 30 frames, so the narrowing ends at seen[29]; 45 frames of holding last to
    // seen[74], and 30 more bring the view back at seen[104]. Both ends are compared exactly,
    // because a ramp has to land on its end value.
    EXPECT_EQ(seen[29], kNormalView - 10);
    for (int f = 30; f < 75; ++f)
        EXPECT_NEAR(seen[f], kNormalView - 10, 1e-3f) << "frame " << f + 1;
    EXPECT_GT(seen[89], kNormalView - 10);
    EXPECT_LT(seen[89], kNormalView);
    EXPECT_EQ(seen[104], kNormalView);
    EXPECT_EQ(seen.back(), kNormalView);
}

TEST_F(CameraRig, ASecondZoomInRestartsFromThePartlyNarrowedView) {
    Frames(1);
    rig->ZoomIn(1, 0.75f);
    // 18 of the 30 narrowing frames, so the view is somewhere between 40 and 30.
    Frames(18);  // 0.3 s
    const float partly = View();
    ASSERT_LT(partly, kNormalView);
    ASSERT_GT(partly, kNormalView - 10);

    rig->ZoomIn(1, 0.75f);
    // The first pulse is 18 frames old, so its hold would have ended 75 - 18 = 57 frames into this
    // count. A return still pending from it would show between there and frame 75.
    const std::vector<float> seen = Watch(*cam, 150);
    EXPECT_LT(seen[0], partly);
    for (int f = 1; f < 30; ++f) EXPECT_LE(seen[f], seen[f - 1]) << "frame " << f + 1;
    EXPECT_EQ(seen[29], kNormalView - 10);
    // Where the first pulse would have come back, the second still holds.
    for (int f = 30; f < 75; ++f)
        EXPECT_NEAR(seen[f], kNormalView - 10, 1e-3f) << "frame " << f + 1;
    EXPECT_EQ(seen[104], kNormalView);
    // The second pulse aims at ten below the normal view, not ten below the partly narrowed one,
    // so two pulses never add up.
    EXPECT_GE(*std::min_element(seen.begin(), seen.end()), kNormalView - 10);
}

TEST_F(CameraRig, AZoomInWhileHoldingCancelsThePendingReturn) {
    Frames(1);
    rig->ZoomIn(1, 0.75f);
    // 30 frames of narrowing and 30 of the 45 frames of holding, which leaves the first return 15
    // frames away.
    Frames(60);
    ASSERT_EQ(View(), kNormalView - 10);
    rig->ZoomIn(1, 0.75f);
    const std::vector<float> seen = Watch(*cam, 120);
    // The new pulse has nothing left to narrow but still takes its 30 frames for it, then holds
    // for 45. The old return would have widened the view from frame 16 on.
    for (int f = 0; f < 75; ++f) EXPECT_NEAR(seen[f], kNormalView - 10, 1e-3f) << "frame " << f + 1;
    EXPECT_EQ(seen[104], kNormalView);
}

TEST_F(CameraRig, AZoomBeforeTheFirstFrameKeepsTheNormalViewForNormal) {
    // The rig has not yet taken its normal view from the lens at this point; a value read from a
    // lens already narrowed would stay as defaultV.
    rig->ZoomIn(1, 0.2f);
    // Two seconds, longer than the pulse's 0.5 + 0.2 + 0.5.
    Frames(120);
    EXPECT_EQ(rig->defaultV, kNormalView);
    EXPECT_EQ(View(), kNormalView);
}

TEST_F(CameraRig, AMissingToggleOrCameraIsReportedWithTheRigsPath) {
    struct Case {
        const char* missing;
        void (*clear)(CameraManager&);
    };
    const Case cases[] = {
        {"isFollowPlayerToggle", [](CameraManager& r) { r.isFollowPlayerToggle = nullptr; }},
        {"myCamera", [](CameraManager& r) { r.myCamera = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        Build();
        // Cleared between Build and the first frame, as the rig looks at its references when it
        // starts.
        c.clear(*rig);
        engine::LogCapture log;
        Frames(1);
        const bool reported =
            std::any_of(log.entries().begin(), log.entries().end(), [&](const engine::LogEntry& e) {
                // One error has to carry both the rig's name in quotes and the missing field's
                // name, so that the message alone leads to the place in the scene.
                return e.level == engine::LogLevel::Error &&
                       e.text.find("\"CameraManager\"") != std::string::npos &&
                       e.text.find(c.missing) != std::string::npos;
            });
        EXPECT_TRUE(reported);
    }
}

TEST_F(CameraRig, RegistersTheRigAndItsVirtualCameraByName) {
    // Scene files give these names as a component's type, so a change to either one would break
    // the scenes that use it.
    RegisterCameraTypes();
    EXPECT_NE(engine::TypeRegistry::FindComponent("CameraManager"), nullptr);
    EXPECT_NE(engine::TypeRegistry::FindComponent("VirtualCamera"), nullptr);
}

}  // namespace
}  // namespace Korvel::camera_test
