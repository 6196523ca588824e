// The third-person controller: walking and sprinting speeds, the jump and the "Grounded"
// bool, turning, walking backwards, and the capsule's hits.

#include "character_fixture.h"

namespace engine::testing {
namespace {

using ThirdPerson = CharacterTest;

TEST_F(ThirdPerson, StandsGroundedOnTheFloor) {
    Floor();
    // Dropped from 0.3, so it has to fall and be found on the ground rather than start there.
    Guy guy = MakeGuy({0, 0.3f, 0});
    Seconds(0.5f);
    EXPECT_TRUE(guy.Grounded());
    EXPECT_TRUE(guy.controller->grounded());
    EXPECT_NEAR(guy.position().y, guy.capsule->skinWidth(), 0.01f);
    EXPECT_FLOAT_EQ(guy.MotionSpeed(), 0);
}

TEST_F(ThirdPerson, JumpsToItsHeightReportingGroundedOffInTheAirAndOnAgainOnLanding) {
    Floor();
    Guy guy = MakeGuy();
    guy.controller->jumpHeight(0.9f);
    Seconds(0.5f);
    const float ground = guy.position().y;
    ASSERT_TRUE(guy.Grounded());

    guy.input->jump = true;
    Frames(1);
    EXPECT_FALSE(guy.input->jump) << "the controller takes the flag";
    EXPECT_FALSE(guy.Grounded());
    float top = guy.position().y;
    // Starts at 1 because the frame that took the jump already counts as time in the air.
    int airborne = 1;
    while (!guy.Grounded() && airborne < 200) {
        Frames(1);
        top = std::max(top, guy.position().y);
        ++airborne;
    }
    EXPECT_TRUE(guy.Grounded());
    EXPECT_NEAR(top - ground, 0.9f, 0.03f);
    // Up and down under 15 m/s² takes 2 sqrt(2h/g), about 0.69 s.
    EXPECT_NEAR(airborne * kFrame, 2 * std::sqrt(2 * 0.9f / 15), 0.05f);
    EXPECT_NEAR(guy.position().y, ground, 0.01f);
}

TEST_F(ThirdPerson, AJumpAskedForInTheAirIsTurnedDownAndDoesNotFireOnLanding) {
    Floor();
    Guy guy = MakeGuy();
    Seconds(0.5f);
    const float ground = guy.position().y;
    guy.input->jump = true;
    Frames(10);
    ASSERT_FALSE(guy.Grounded());
    guy.input->jump = true;
    Frames(1);
    EXPECT_FALSE(guy.input->jump);
    // Long enough to finish the jump and land. The 30 frames after that would show a rise if the
    // second request had been kept.
    Seconds(1);
    EXPECT_TRUE(guy.Grounded());
    float top = guy.position().y;
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        top = std::max(top, guy.position().y);
    }
    EXPECT_NEAR(top, ground, 0.01f);
}

TEST_F(ThirdPerson, WalksAtItsMoveSpeedAndSprintsAtItsSprintSpeed) {
    Floor();
    Guy guy = MakeGuy();
    guy.controller->moveSpeed(2.7f);
    // Until a sprint speed is set, it follows the move speed at one and a half times: 2.7 gives
    // 4.05.
    EXPECT_FLOAT_EQ(guy.controller->sprintSpeed(), 2.7f * 1.5f);
    Seconds(0.5f);

    guy.input->move = {1, 0};
    Seconds(0.5f);  // up to speed
    // Measured from here, after the speeding up, so that the next second covers the full 2.7 m.
    float start = guy.position().x;
    Seconds(1);
    EXPECT_NEAR(guy.position().x - start, 2.7f, 0.05f);
    EXPECT_NEAR(guy.MotionSpeed(), 2.7f, 0.01f);

    guy.input->sprint = true;
    Seconds(0.5f);
    start = guy.position().x;
    Seconds(1);
    EXPECT_NEAR(guy.position().x - start, 4.05f, 0.05f);
    EXPECT_NEAR(guy.MotionSpeed(), 4.05f, 0.01f);
    EXPECT_TRUE(guy.Grounded());
    EXPECT_NEAR(guy.position().z, 0, 1e-3f);
}

TEST_F(ThirdPerson, ASprintSpeedSetStaysWhatWasSet) {
    Floor();
    Guy guy = MakeGuy();
    guy.controller->sprintSpeed(6);
    // Set after the sprint speed on purpose: if the sprint speed still followed it, the result
    // would be 3 and not 6.
    guy.controller->moveSpeed(2);
    EXPECT_FLOAT_EQ(guy.controller->sprintSpeed(), 6);
    Seconds(0.5f);
    guy.input->move = {0, 1};
    guy.input->sprint = true;
    Seconds(0.5f);
    const float start = guy.position().z;
    Seconds(1);
    EXPECT_NEAR(guy.position().z - start, 6, 0.05f);
}

TEST_F(ThirdPerson, AShortMoveVectorAsksForThatShareOfTheSpeedAndALongOneForNoMore) {
    Floor();
    Guy guy = MakeGuy();
    Seconds(0.5f);
    // Length 0.5, so half of the default 2.7, which is 1.35. The {3, 4} further down has length 5
    // and is cut to 1.
    guy.input->move = {0.3f, 0.4f};
    Seconds(1);
    EXPECT_NEAR(guy.controller->speed(), 0.5f * 2.7f, 1e-3f);
    guy.input->move = {3, 4};
    Seconds(1);
    EXPECT_NEAR(guy.controller->speed(), 2.7f, 1e-3f);
}

TEST_F(ThirdPerson, TurnsTowardsWhereItGoes) {
    Floor();
    Guy guy = MakeGuy();
    Seconds(0.5f);
    EXPECT_NEAR(Heading(guy.forward()), 0, 0.1f);
    guy.input->move = {1, 0};
    Frames(3);
    const float partway = Heading(guy.forward());
    EXPECT_GT(partway, 5);
    EXPECT_LT(partway, 85) << "it comes round smoothly, not at once";
    Seconds(1);
    EXPECT_NEAR(Heading(guy.forward()), 90, 0.5f);
    // Heading gives atan2(-1, -1), which is -135 degrees, so a turn into the negative quadrant is
    // covered too.
    guy.input->move = {-1, -1};
    Seconds(1);
    EXPECT_NEAR(Heading(guy.forward()), -135, 0.5f);
    // Standing still it keeps its heading.
    guy.input->move = {0, 0};
    Seconds(1);
    EXPECT_NEAR(Heading(guy.forward()), -135, 0.5f);
}

TEST_F(ThirdPerson, WalkingBackwardsFacesAwayFromTheMovementAndPlaysTheLocomotionBackwards) {
    Floor();
    Guy guy = MakeGuy();
    Seconds(0.5f);
    guy.input->walkBackward = true;
    guy.input->move = {1, 0};
    const float start = guy.position().x;
    Seconds(1.5f);
    // 1.5 s at 2.7 m/s would be 4.05 m; the bound of 3 leaves room for getting up to speed.
    EXPECT_GT(guy.position().x - start, 3) << "it still goes where the vector says";
    EXPECT_NEAR(Heading(guy.forward()), -90, 0.5f);
    // The sign tells the animator to play backwards, while the size is still the walking speed.
    EXPECT_NEAR(guy.MotionSpeed(), -2.7f, 0.01f);

    guy.input->walkBackward = false;
    Seconds(1);
    EXPECT_NEAR(Heading(guy.forward()), 90, 0.5f);
    EXPECT_NEAR(guy.MotionSpeed(), 2.7f, 0.01f);
}

TEST_F(ThirdPerson, ItsCapsuleHitsReachTheComponentsOfItsObject) {
    Floor();
    Box("wall", {3, 1, 0}, {1, 2, 10});
    Guy guy = MakeGuy();
    HitSpy& spy = guy.object->AddComponent<HitSpy>();
    Seconds(0.5f);
    // The floor may be among the hits by now, so the check goes by name and not by an empty list.
    EXPECT_EQ(spy.Count("wall"), 0);
    guy.input->move = {1, 0};
    // The way to the wall takes about a second, which leaves dozens of frames of pushing against
    // it.
    Seconds(2);
    EXPECT_GT(spy.Count("wall"), 10) << "once a frame while it pushes";
    EXPECT_NEAR(guy.position().x, 2.5f - guy.capsule->radius() - guy.capsule->skinWidth(), 0.02f);
}

TEST_F(ThirdPerson, TheRecordKeepsItsLastValuesAndADisabledControllerStandsStill) {
    Floor();
    Guy guy = MakeGuy();
    Seconds(0.5f);
    guy.input->move = {0, 1};
    Seconds(1);
    // Unlike the jump flag, the move vector is not cleared when it is used: it holds until someone
    // writes it again.
    EXPECT_EQ(guy.input->move, Vector2(0, 1));
    const float walked = guy.position().z;
    EXPECT_GT(walked, 2);

    guy.controller->enabled(false);
    Seconds(1);
    EXPECT_NEAR(guy.position().z, walked, 1e-4f);
    EXPECT_EQ(guy.input->move, Vector2(0, 1));

    // Switched on again it starts from rest.
    guy.controller->enabled(true);
    Frames(1);
    EXPECT_LT(guy.controller->speed(), 1);
}

TEST_F(ThirdPerson, ACapsuleSwitchedOffLetsNoFallPileUpNorKeepsAJump) {
    Floor();
    Guy guy = MakeGuy();
    Seconds(0.5f);
    guy.capsule->enabled(false);
    guy.input->jump = true;
    // Two seconds at 15 m/s² would add up to 30 m/s if the fall were still counted, far past the
    // limit of 3 below.
    Seconds(2);
    EXPECT_FALSE(guy.input->jump);
    guy.capsule->enabled(true);
    Frames(2);
    EXPECT_GT(guy.controller->verticalVelocity(), -3);
    EXPECT_TRUE(guy.Grounded());
}

TEST_F(ThirdPerson, TakenOverOnTheGroundItTakesAJumpAskedForAtOnce) {
    Floor();
    Guy guy = MakeGuy();
    Seconds(0.5f);
    // Switched off in mid-jump, then walked about by someone else (an agent, putting the
    // object where it goes) and handed back on the ground: what the capsule last touched
    // is from the air.
    guy.input->jump = true;
    // Still on the way up, so the capsule's last report is "not grounded" when the controller is
    // switched off.
    Frames(5);
    ASSERT_FALSE(guy.capsule->isGrounded());
    guy.controller->enabled(false);
    guy.object->transform().position({3, 0.02f, 1});
    Frames(30);
    guy.controller->enabled(true);
    guy.input->jump = true;
    // A single frame: the jump has to be taken on the first update after the handover, not once a
    // later move has touched the floor.
    Frames(1);
    EXPECT_GT(guy.controller->verticalVelocity(), 0) << "it jumped";
    float top = guy.position().y;
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        top = std::max(top, guy.position().y);
    }
    EXPECT_GT(top, 0.5f);
}

TEST_F(ThirdPerson, FallsOffALedgeUnderItsGravity) {
    // Stands in for the floor, with its top at y = 0 and its edge at x = 2. Nothing lies below it
    // to end the fall.
    Box("ledge", {0, -0.5f, 0}, {4, 1, 4});
    Guy guy = MakeGuy();
    Seconds(0.5f);
    guy.input->move = {1, 0};
    // At 2.7 m/s the edge is passed in under a second, and the rest of the time is spent falling.
    Seconds(1.5f);
    EXPECT_FALSE(guy.Grounded());
    EXPECT_LT(guy.position().y, -1);
    EXPECT_LT(guy.controller->verticalVelocity(), -5);
}

}  // namespace
}  // namespace engine::testing
