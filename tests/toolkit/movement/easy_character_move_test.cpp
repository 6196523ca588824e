// EasyCharacterMove on the kinematic motor: its defaults, the intent it keeps, ground and
// air velocity, jumps and their grace times, impulses, ignored colliders, orientation, and
// the listener's reports.

#include "character_move_fixture.h"

namespace Korvel::testing {
namespace {

using EasyMove = CharacterMoveTest;

// No step is run, so these are the values right after creation. Several other tests compute their
// expected numbers from them, so a changed default has to be followed there too.
TEST_F(EasyMove, StartsWithItsDefaults) {
    Character c = MakeCharacter({0, 5, 0});
    const EasyCharacterMove& m = *c.move;
    EXPECT_FLOAT_EQ(m.MaxStableMoveSpeed, 2.7f);
    EXPECT_FLOAT_EQ(m.StableMovementSharpness, 5);
    EXPECT_FLOAT_EQ(m.OrientationSharpness, 3);
    EXPECT_EQ(m.OrientationMethod, OrientationMethod::TowardsMovement);
    EXPECT_FLOAT_EQ(m.MaxAirMoveSpeed, 2.7f);
    EXPECT_FLOAT_EQ(m.AirAccelerationSpeed, 5);
    EXPECT_FLOAT_EQ(m.Drag, 0.1f);
    EXPECT_FALSE(m.AllowJumpingWhenSliding);
    EXPECT_FLOAT_EQ(m.JumpUpSpeed, 5);
    EXPECT_FLOAT_EQ(m.JumpScalableForwardSpeed, 5.5f);
    EXPECT_FLOAT_EQ(m.JumpPreGroundingGraceTime, 0);
    EXPECT_FLOAT_EQ(m.JumpPostGroundingGraceTime, 0);
    EXPECT_TRUE(m.IgnoredColliders.empty());
    EXPECT_EQ(m.BonusOrientationMethod, BonusOrientationMethod::None);
    EXPECT_FLOAT_EQ(m.BonusOrientationSharpness, 10);
    EXPECT_EQ(m.Gravity, Vector3(0, -30, 0));
    EXPECT_FLOAT_EQ(m.CrouchedCapsuleHeight, 1);
    EXPECT_EQ(m.CurrentCharacterState(), CharacterState::Default);
    // At creation it made itself its motor's controller and found its listener.
    EXPECT_EQ(c.motor->controller(), c.move);
    EXPECT_EQ(m.Motor.Get(), c.motor);
    EXPECT_EQ(m.listener(), c.listener);
}

// The character drops, lands and walks, so the air, landing and ground speed reports all come up
// with nobody to receive them.
TEST_F(EasyMove, WorksWithoutAListener) {
    Floor();
    Character c = MakeCharacter({0, 1, 0}, "bare", false);
    EXPECT_EQ(c.move->listener(), nullptr);
    c.move->SetInputs(Stick(1, 0));
    Steps(100);
    EXPECT_TRUE(c.stable());
    EXPECT_GT(c.position().x, 3);
}

// (1, 1) has length 1.414 and is scaled to 0.707 on each axis, so diagonals are no faster. (0.3,
// 0.4) has length 0.5 and stays, which keeps slow walking possible.
TEST_F(EasyMove, ClampsTheStickToLengthOneButKeepsAShorterOne) {
    Character c = MakeCharacter({0, 5, 0});
    c.move->SetInputs(Stick(1, 1));
    EXPECT_NEAR(glm::length(c.move->moveInputVector()), 1, 1e-6f);
    EXPECT_NEAR(c.move->moveInputVector().x, std::sqrt(0.5f), 1e-6f);
    c.move->SetInputs(Stick(0.3f, 0.4f));
    EXPECT_NEAR(glm::length(c.move->moveInputVector()), 0.5f, 1e-6f);
}

TEST_F(EasyMove, WithNoCameraRotationTheStickIsInWorldAxes) {
    Character c = MakeCharacter({0, 5, 0});
    c.move->SetInputs(Stick(0.25f, -0.5f));
    const Vector3 m = c.move->moveInputVector();
    EXPECT_NEAR(m.x, 0.25f, 1e-6f);
    EXPECT_NEAR(m.y, 0, 1e-6f);
    EXPECT_NEAR(m.z, -0.5f, 1e-6f);
}

// At a pitch of 35 the view direction is about (0.82, -0.57, 0); flattened and brought back to
// length one it is (1, 0, 0), so looking down does not slow the character.
TEST_F(EasyMove, TurnsTheStickByTheCamerasHeadingAlone) {
    Character c = MakeCharacter({0, 5, 0});
    PlayerCharacterInputs in = Stick(0, 1);
    in.CameraRotation = engine::QuaternionFromEuler({35, 90, 0});  // looking down along +X
    c.move->SetInputs(in);
    EXPECT_NEAR(c.move->moveInputVector().x, 1, 1e-5f);
    EXPECT_NEAR(c.move->moveInputVector().z, 0, 1e-5f);
    // Straight down: the camera's up gives the heading.
    in.CameraRotation = engine::QuaternionFromEuler({90, 90, 0});
    // Here the view direction is (0, -1, 0) and flattening it leaves nothing to normalise, hence
    // the fallback to the camera's up, which points along +X.
    c.move->SetInputs(in);
    EXPECT_NEAR(c.move->moveInputVector().x, 1, 1e-4f);
}

TEST_F(EasyMove, MoveForwardBackFacesAwayFromTheMovementOnlyWhenFacingTheMovement) {
    Character c = MakeCharacter({0, 5, 0});
    PlayerCharacterInputs in = Stick(1, 0);
    in.MoveForwardBack = true;
    c.move->SetInputs(in);
    EXPECT_EQ(c.move->moveInputVector(), Vector3(1, 0, 0));
    EXPECT_EQ(c.move->lookInputVector(), Vector3(-1, 0, 0));
    in.MoveForwardBack = false;
    c.move->SetInputs(in);
    EXPECT_EQ(c.move->lookInputVector(), Vector3(1, 0, 0));

    // With the camera as the facing, the flag no longer matters. At a heading of 90 the stick's
    // right is -Z, which is why the movement has z = -1 while the look is along +X.
    c.move->OrientationMethod = OrientationMethod::TowardsCamera;
    in.MoveForwardBack = true;
    in.CameraRotation = engine::QuaternionFromEuler({0, 90, 0});
    c.move->SetInputs(in);
    EXPECT_NEAR(c.move->lookInputVector().x, 1, 1e-5f) << "the camera's heading, whatever the flag";
    EXPECT_NEAR(c.move->moveInputVector().z, -1, 1e-5f);
}

TEST_F(EasyMove, WalksAtItsMaxStableMoveSpeedAndTurnsToFaceTheMovement) {
    Floor();
    Character c = MakeCharacter({0, 0.01f, 0});
    // A few steps let the motor find the ground first, so that the input acts on a standing
    // character. Many tests below do the same.
    Steps(5);
    c.move->SetInputs(Stick(1, 0));
    Steps(100);
    EXPECT_NEAR(glm::length(c.velocity()), 2.7f, 0.01f);
    // The report is the speed as a share of MaxStableMoveSpeed, so full speed reads 1.
    EXPECT_NEAR(c.listener->groundSpeed.back(), 1, 0.01f);
    EXPECT_NEAR(Heading(c.forward()), 90, 1);
    // The motor rests characters about 0.01 above the ground, which is why the tests start them at
    // that height.
    EXPECT_NEAR(c.position().y, 0.01f, 0.005f);
}

TEST_F(EasyMove, StandingStillTheVelocityDecaysByItsSharpnessEveryStep) {
    Floor();
    Character c = MakeCharacter({0, 0.01f, 0});
    Steps(5);
    c.move->SetInputs(Stick(1, 0));
    Steps(100);
    c.move->SetInputs(Stick(0, 0));
    // Marks the first report after the stick is released. The comparison starts one later, so that
    // both values of each pair belong to the slowing down.
    const size_t from = c.listener->groundSpeed.size();
    Steps(10);
    const std::vector<float>& r = c.listener->groundSpeed;
    ASSERT_GE(r.size(), from + 10);
    // Each step multiplies the speed by exp(-5 * 0.02), about 0.905. The reports are shares of the
    // same maximum, which cancels out in the quotient.
    for (size_t i = from + 1; i < from + 10; ++i)
        EXPECT_NEAR(r[i] / r[i - 1], std::exp(-5 * kStep), 1e-4f);
    EXPECT_LT(r.back(), r[from]);
}

TEST_F(EasyMove, FallsFromRestUnderGravityAndDrag) {
    Character c = MakeCharacter({0, 50, 0});
    Steps(50);
    float v = 0;
    // The same order as in the controller: gravity is added first, then the drag divides. The
    // first step gives -0.6 / 1.002 = -0.599, and 50 steps give about -28.5 where gravity alone
    // would give -30. Swapping the two would shift the result beyond the tolerance.
    for (int i = 0; i < 50; ++i) v = (v - 30 * kStep) / (1 + 0.1f * kStep);
    EXPECT_NEAR(c.velocity().y, v, 1e-3f);
    EXPECT_NEAR(c.listener->air.back().y, v, 1e-3f);
    // One report for each step in the air.
    EXPECT_EQ(c.listener->air.size(), 50u);
}

// Calls UpdateVelocity directly on a character that was never stepped, so it has no ground and the
// starting velocity can be chosen. Gravity acts on y alone and leaves the checked x and z
// untouched.
TEST_F(EasyMove, InTheAirAboveMaxAirMoveSpeedInputAlongTheMotionAddsNothingButAcrossItSteers) {
    Character c = MakeCharacter({0, 50, 0});
    c.move->SetInputs(Stick(1, 0));
    Vector3 v(5, 0, 0);
    c.move->UpdateVelocity(v, kStep);
    EXPECT_NEAR(v.x, 5 / (1 + 0.1f * kStep), 1e-5f) << "only the drag";
    c.move->SetInputs(Stick(0, 1));
    v = Vector3(5, 0, 0);
    c.move->UpdateVelocity(v, kStep);
    // Across the motion the full acceleration applies, 5 * 0.02 = 0.1, and the drag then makes it
    // 0.0998.
    EXPECT_NEAR(v.z, 5 * kStep / (1 + 0.1f * kStep), 1e-5f);
    // Below it, air control accelerates up to MaxAirMoveSpeed and no further.
    c.move->SetInputs(Stick(1, 0));
    // Adding 0.1 to 2.65 would give 2.75, so the gain is cut to end at 2.7 before the drag is
    // applied.
    v = Vector3(2.65f, 0, 0);
    c.move->UpdateVelocity(v, kStep);
    EXPECT_NEAR(v.x, 2.7f / (1 + 0.1f * kStep), 1e-5f);
}

TEST_F(EasyMove, JumpsFromTheGroundAndMayJumpAgainOnceLanded) {
    Floor();
    Character c = MakeCharacter({0, 0.01f, 0});
    Steps(5);
    PlayerCharacterInputs in = Stick(0, 0);
    in.JumpDown = true;
    c.move->SetInputs(in);
    // SetInputs only records the request; the jump itself happens in the next step.
    EXPECT_TRUE(c.move->jumpRequested());
    Steps(1);
    EXPECT_FALSE(c.move->jumpRequested());
    EXPECT_TRUE(c.move->jumpConsumed());
    EXPECT_NEAR(c.velocity().y, 5, 1e-4f);
    // The jump step sets the upward speed, but the character counts as leaving the ground only in
    // the step after, which is where the listener hears of it.
    EXPECT_TRUE(c.motor->mustUnground());
    Steps(1);
    EXPECT_FALSE(c.stable());
    EXPECT_EQ(c.listener->left, 1);
    EXPECT_TRUE(c.move->jumpConsumed()) << "still in the air";
    float top = 0;
    // Forty steps are 0.8 s, well over the flight of about 2 * 5 / 30 = 0.33 s. The height is
    // sampled at every step because the peak is passed on the way.
    for (int i = 0; i < 40; ++i) {
        Steps(1);
        top = std::max(top, c.position().y);
    }
    // The peak of a jump at speed 5 under gravity 30 is 5 * 5 / (2 * 30), about 0.42; the
    // tolerance covers the stepping, the drag and the resting height.
    EXPECT_NEAR(top, 25.0f / 60, 0.06f);
    EXPECT_TRUE(c.stable());
    EXPECT_EQ(c.listener->landed, 2);  // the first landing was at the start
    // Landing clears the flag; while it stays set no second jump is given, so the request below
    // would otherwise do nothing.
    EXPECT_FALSE(c.move->jumpConsumed());
    c.move->SetInputs(in);
    Steps(1);
    EXPECT_NEAR(c.velocity().y, 5, 1e-4f);
}

TEST_F(EasyMove, TheJumpCarriesTheStickForward) {
    Floor();
    Character c = MakeCharacter({0, 0.01f, 0});
    Steps(5);
    PlayerCharacterInputs in = Stick(1, 0);
    in.JumpDown = true;
    c.move->SetInputs(in);
    Steps(1);
    EXPECT_NEAR(c.velocity().y, 5, 1e-4f);
    // A full stick adds JumpScalableForwardSpeed, 5.5, and the little walking speed gained in the
    // same step comes on top.
    EXPECT_GT(c.velocity().x, 5.5f);
}

// Both grace times are at their default of zero. The fall from 3 takes about 0.45 s, so after 3
// steps the character is still well up, and the 60 that follow are enough to land.
TEST_F(EasyMove, AJumpAskedForInTheAirIsDroppedAfterThatStep) {
    Floor();
    Character c = MakeCharacter({0, 3, 0});
    Steps(3);
    ASSERT_FALSE(c.stable());
    PlayerCharacterInputs in = Stick(0, 0);
    in.JumpDown = true;
    c.move->SetInputs(in);
    Steps(1);
    EXPECT_FALSE(c.move->jumpRequested());
    Steps(60);
    ASSERT_TRUE(c.stable());
    EXPECT_NEAR(c.velocity().y, 0, 1e-3f) << "no jump on landing";
}

TEST_F(EasyMove, WithAPreGroundingGraceTheRequestWaitsForTheLanding) {
    Floor();
    Character c = MakeCharacter({0, 0.5f, 0});
    c.move->JumpPreGroundingGraceTime = 0.2f;
    Steps(2);
    ASSERT_FALSE(c.stable());
    PlayerCharacterInputs in = Stick(0, 0);
    in.JumpDown = true;
    c.move->SetInputs(in);
    bool jumped = false;
    for (int i = 0; i < 10 && !jumped; ++i) {
        Steps(1);
        // Checked after every step, as gravity takes 0.6 off the speed each time and it would soon
        // be under 4 again.
        jumped = c.velocity().y > 4;
    }
    EXPECT_TRUE(jumped) << "fired at the first step it could within 0.2 s";

    // Too early: a request made more than the grace before the landing is gone by then.
    Character far = MakeCharacter({10, 6, 0}, "far");
    far.move->JumpPreGroundingGraceTime = 0.2f;
    Steps(1);
    far.move->SetInputs(in);
    // Eleven steps are 0.22 s, just past the grace, while the fall from 6 takes over 0.6 s: the
    // request must run out in the air.
    Steps(11);
    EXPECT_FALSE(far.move->jumpRequested());
    Steps(80);
    EXPECT_TRUE(far.stable());
    EXPECT_NEAR(far.velocity().y, 0, 1e-3f);
}

TEST_F(EasyMove, APostGroundingGraceAllowsAJumpJustAfterWalkingOff) {
    // The ledge ends at x = 2 and there is no floor beneath, so the character keeps falling once
    // it is off.
    Box("ledge", {0, -0.5f, 0}, {4, 1, 4});
    Character c = MakeCharacter({1.5f, 0.01f, 0});
    c.move->JumpPostGroundingGraceTime = 0.15f;
    Steps(5);
    c.move->SetInputs(Stick(1, 0));
    // Stops at the first step without ground; the cap of 200 keeps a character that never leaves
    // from hanging the test. Two more steps then use 0.04 s of the grace of 0.15.
    for (int i = 0; i < 200 && c.stable(); ++i) Steps(1);
    ASSERT_FALSE(c.stable());
    Steps(2);
    const float falling = c.velocity().y;
    PlayerCharacterInputs in = Stick(1, 0);
    in.JumpDown = true;
    c.move->SetInputs(in);
    Steps(1);
    EXPECT_GT(c.velocity().y, 3) << "from " << falling;

    // Without the grace the same request is too late.
    Box("ledge2", {0, -0.5f, 10}, {4, 1, 4});
    // Ten units along z from the first pair, so the two characters and ledges cannot touch. Its
    // grace stays at zero.
    Character d = MakeCharacter({1.5f, 0.01f, 10}, "late");
    Steps(5);
    d.move->SetInputs(Stick(1, 0));
    for (int i = 0; i < 200 && d.stable(); ++i) Steps(1);
    Steps(2);
    d.move->SetInputs(in);
    Steps(1);
    EXPECT_LT(d.velocity().y, 0);
}

// Only x and z are compared, as gravity leaves them alone. The gain is 1 to within 1e-4, so the
// impulse goes in after the drag; before it, 1 / 1.002 would be 0.002 short.
TEST_F(EasyMove, ImpulsesQueuedBeforeAStepAddUpAndApplyOnce) {
    Character c = MakeCharacter({0, 50, 0});
    Steps(1);
    const Vector3 before = c.velocity();
    c.move->AddVelocity({1, 0, 0});
    c.move->AddVelocity({0, 0, 2});
    Steps(1);
    EXPECT_NEAR(c.velocity().x - before.x, 1, 1e-4f);
    EXPECT_NEAR(c.velocity().z - before.z, 2, 1e-4f);
    const Vector3 after = c.velocity();
    Steps(1);
    EXPECT_NEAR(c.velocity().x, after.x / (1 + 0.1f * kStep), 1e-4f) << "not again";
}

TEST_F(EasyMove, PassesThroughAnIgnoredColliderAndNeverTellsTheListenerOfIt) {
    Floor();
    engine::BoxCollider& wall = Box("wall", {2, 1, 0}, {1, 2, 4});
    Box("other", {2, 1, 6}, {1, 2, 4});
    Character c = MakeCharacter({0, 0.01f, 0});
    Character d = MakeCharacter({0, 0.01f, 6}, "blocked");
    // The list belongs to the one character, so the same wall would still stop another. The second
    // lane, with its own wall, shows that the setup does block.
    c.move->IgnoredColliders.push_back(&wall);
    Steps(5);
    c.move->SetInputs(Stick(1, 0));
    d.move->SetInputs(Stick(1, 0));
    Steps(100);
    // The wall spans x from 1.5 to 2.5, so beyond 3 the character has gone through it, while the
    // blocked one stays short of the near face.
    EXPECT_GT(c.position().x, 3);
    EXPECT_FALSE(c.listener->Heard("wall"));
    EXPECT_TRUE(c.listener->Heard("floor"));
    EXPECT_LT(d.position().x, 1.5f);
    EXPECT_TRUE(d.listener->Heard("other"));
}

TEST_F(EasyMove, ForwardsLandingsLeavingsAndGroundHits) {
    Floor();
    Character c = MakeCharacter({0, 1, 0});
    Steps(40);
    EXPECT_EQ(c.listener->landed, 1);
    // Starting in the air is not a leaving: the report needs stable ground first.
    EXPECT_EQ(c.listener->left, 0);
    ASSERT_FALSE(c.listener->groundHits.empty());
    EXPECT_EQ(c.listener->groundHits.back(), "floor");
}

TEST_F(EasyMove, OutsideTheDefaultStateItsIntentAndVelocityStandStill) {
    Character c = MakeCharacter({0, 50, 0});
    Steps(5);
    c.move->SetInputs(Stick(1, 0));
    // The cast gives a value other than Default, which is all the test needs of it.
    c.move->TransitionToState(static_cast<CharacterState>(1));
    c.move->SetInputs(Stick(0, 1));
    EXPECT_EQ(c.move->moveInputVector(), Vector3(1, 0, 0)) << "player input is ignored";
    c.move->AddVelocity({0, 10, 0});
    const Vector3 v = c.velocity();
    const float y = c.position().y;
    Steps(5);
    EXPECT_EQ(c.velocity(), v) << "no gravity, no impulse";
    // With the velocity frozen the path is a straight line: about -2.98 for 0.1 s, so roughly 0.3
    // down.
    EXPECT_NEAR(c.position().y, y + v.y * 5 * kStep, 1e-3f) << "the motor still moves it";
    AICharacterInputs ai;
    ai.MoveVector = {0, 0, 0.5f};
    ai.LookVector = {0, 0, 1};
    c.move->SetInputs(ai);
    EXPECT_EQ(c.move->moveInputVector(), Vector3(0, 0, 0.5f))
        << "computer input is copied in any state";
    c.move->TransitionToState(CharacterState::Default);
    Steps(1);
    // Gravity is back, and the impulse of 10 was dropped, not saved up: applied now, it would turn
    // the fall into a rise.
    EXPECT_LT(c.velocity().y, v.y);
}

// Moving along +Z while looking along -X keeps the two vectors apart: facing the movement would
// give a heading of 0, not -90.
TEST_F(EasyMove, ComputerInputIsTakenAsItComes) {
    Floor();
    Character c = MakeCharacter({0, 0.01f, 0});
    Steps(5);
    AICharacterInputs ai;
    ai.MoveVector = {0, 0, 1};
    ai.LookVector = {-1, 0, 0};
    c.move->SetInputs(ai);
    Steps(100);
    EXPECT_GT(c.position().z, 3);
    EXPECT_NEAR(Heading(c.forward()), -90, 1) << "it looks where it is told, not where it goes";
}

TEST_F(EasyMove, LeansWithTheSlopeWhenAskedAndStandsUprightAgainOtherwise) {
    Floor();
    // Turned 20 degrees about Z, the ramp climbs towards +X and its normal is about (-0.34, 0.94,
    // 0). The character's up should come to match it, hence the angle of 20 and the negative x.
    Box("ramp", {1.2f, 0, 0}, {8, 0.2f, 6}, engine::AngleAxis(20, {0, 0, 1}));
    Character c = MakeCharacter({2, 1.5f, 0});
    c.move->BonusOrientationMethod = BonusOrientationMethod::TowardsGroundSlopeAndGravity;
    Steps(60);
    ASSERT_TRUE(c.stable());
    const Vector3 up = c.motor->characterUp();
    EXPECT_NEAR(glm::degrees(std::acos(up.y)), 20, 1);
    EXPECT_LT(up.x, 0) << "leaning into the slope's normal";

    // The character still stands on the ramp, so it is the method, not the ground, that brings it
    // upright again.
    c.move->BonusOrientationMethod = BonusOrientationMethod::None;
    Steps(60);
    EXPECT_NEAR(c.motor->characterUp().y, 1, 1e-3f);
}

}  // namespace
}  // namespace Korvel::testing
