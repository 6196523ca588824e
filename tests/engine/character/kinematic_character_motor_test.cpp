// The kinematic motor: grounding, slopes, steps, ledges, walls, other characters, what
// moved into it, and the order of its callbacks within a step.

#include "engine/character/kinematic_character_motor.h"

#include "character_fixture.h"

namespace engine::testing {
namespace {

// Walks at `wish` on stable ground (along the ground) and falls under gravity off it, and
// writes down what the motor tells it.
struct Walker : Component, ICharacterController {
    KinematicCharacterMotor* motor = nullptr;
    Vector3 wish{0, 0, 0};
    Vector3 gravity{0, -20, 0};
    float jumpSpeed = 0;  // taken at the next step, with ForceUnground
    std::vector<std::string> log;
    bool logging = false;
    std::vector<const Collider*> ignored;
    std::vector<std::string> discrete;
    int landings = 0;
    int leavings = 0;
    int steps = 0;

    void Awake() override {
        motor = gameObject().GetComponent<KinematicCharacterMotor>();
        // The motor must already be on the object when this runs, which is why MakeCharacter adds
        // it before the walker.
        motor->controller(this);
    }
    void Note(std::string what) {
        if (logging) log.push_back(std::move(what));
    }

    void BeforeCharacterUpdate(float) override {
        // Steps() waits on this count, so it has to go up once for each step the motor takes.
        ++steps;
        Note("Before");
    }
    void UpdateRotation(Quaternion&, float) override { Note("UpdateRotation"); }
    void UpdateVelocity(Vector3& v, float dt) override {
        Note("UpdateVelocity");
        const CharacterGroundingReport& g = motor->groundingStatus();
        if (g.isStableOnGround) {
            // The tangent has length 1, so multiplying by the length of the wish keeps the full
            // speed along a slope. Assigning, not adding, also drops any fall speed left from the
            // air.
            v = motor->GetDirectionTangentToSurface(wish, g.groundNormal) * glm::length(wish);
        } else {
            // Only x and z are replaced; v.y carries over so that gravity builds up, by 20 * 0.02
            // = 0.4 m/s a step.
            v.x = wish.x;
            v.z = wish.z;
            v += gravity * dt;
        }
        // Comes after both branches so that it overrides the vertical speed either of them set.
        // Clearing jumpSpeed makes it one jump, and ForceUnground keeps the next step's grounding
        // from holding the character to the floor.
        if (jumpSpeed > 0) {
            v.y = jumpSpeed;
            jumpSpeed = 0;
            motor->ForceUnground();
        }
    }
    void PostGroundingUpdate(float) override {
        Note("PostGroundingUpdate");
        const bool now = motor->groundingStatus().isStableOnGround;
        const bool before = motor->lastGroundingStatus().isStableOnGround;
        // Compares this step's grounding with the last one's, so a landing or a leaving counts
        // once, at the change, however long the new state lasts.
        landings += now && !before;
        leavings += before && !now;
    }
    void AfterCharacterUpdate(float) override { Note("After"); }
    bool IsColliderValidForCollisions(Collider& c) override {
        // Compares by address, so a test declines one particular collider and not others that
        // share its name.
        return std::find(ignored.begin(), ignored.end(), &c) == ignored.end();
    }
    void OnGroundHit(Collider& c, const Vector3&, const Vector3&, HitStabilityReport&) override {
        Note("GroundHit " + c.gameObject().name());
    }
    void OnMovementHit(Collider& c, const Vector3&, const Vector3&,
                       HitStabilityReport& r) override {
        Note("MovementHit " + c.gameObject().name() + (r.validStepDetected ? " step" : ""));
    }
    void ProcessHitStabilityReport(Collider& c, const Vector3&, const Vector3&, const Vector3&,
                                   const Quaternion&, HitStabilityReport&) override {
        Note("Process " + c.gameObject().name());
    }
    void OnDiscreteCollisionDetected(Collider& c) override {
        Note("Discrete " + c.gameObject().name());
        // Recorded even when logging is off, unlike the notes.
        discrete.push_back(c.gameObject().name());
    }
};

// Adds characters driven by the motor to the scenes of CharacterTest, and a clock that counts
// motor steps instead of frames. All characters share one world, so stepping one of them moves the
// others too.
class Motor : public CharacterTest {
  protected:
    struct Character {
        KinematicCharacterMotor* motor;
        Walker* walker;
        Vector3 position() const { return motor->transform().position(); }
        bool stable() const { return motor->groundingStatus().isStableOnGround; }
    };

    Character MakeCharacter(const Vector3& feet, const std::string& name = "character") {
        GameObject& o = world.CreateObject(name);
        o.transform().position(feet);
        Character c;
        c.motor = &o.AddComponent<KinematicCharacterMotor>();
        c.walker = &o.AddComponent<Walker>();
        return c;
    }

    // Fixed steps are 0.02 s; frames of 1/60 s run five of them every six frames.
    void Steps(Character& c, int n) {
        // A frame is shorter than a fixed step and runs at most one, so the loop stops exactly on
        // the target. It waits for the walker to be called: with a disabled walker and n above 0
        // it would never end, and such tests use Frames instead.
        const int target = c.walker->steps + n;
        while (c.walker->steps < target) Frames(1);
    }

    // A positive angle lifts the +X end of a box, a negative one lowers it.
    static Quaternion Tilt(float degreesAboutZ) { return AngleAxis(degreesAboutZ, {0, 0, 1}); }
    // The y of a unit normal is the cosine of its angle from straight up: 1 gives 0 degrees, 0.866
    // gives 30.
    static float SlopeOf(const Vector3& normal) {
        return glm::degrees(std::acos(glm::normalize(normal).y));
    }
};

TEST_F(Motor, MakesItsCapsuleAndFallsOntoTheFloorToStandOnIt) {
    Floor();
    Character c = MakeCharacter({0, 1, 0});
    ASSERT_NE(c.motor->capsule(), nullptr);
    EXPECT_FLOAT_EQ(c.motor->capsule()->radius(), 0.5f);
    EXPECT_FLOAT_EQ(c.motor->capsuleRadius(), 0.5f);
    EXPECT_FALSE(c.stable());
    // 50 steps are 1 s, and falling 1 m at 20 m/s² takes sqrt(2 / 20), about 0.32 s, so there is
    // time left to settle. A bounce would show as a second landing or a leaving.
    Steps(c, 50);
    EXPECT_TRUE(c.stable());
    EXPECT_TRUE(c.motor->groundingStatus().foundAnyGround);
    EXPECT_EQ(c.motor->groundingStatus().groundCollider->gameObject().name(), "floor");
    EXPECT_NEAR(c.motor->groundingStatus().groundNormal.y, 1, 1e-3f);
    EXPECT_NEAR(c.position().y, 0.01f, 0.005f);
    EXPECT_EQ(c.walker->landings, 1);
    EXPECT_EQ(c.walker->leavings, 0);
    EXPECT_NEAR(c.motor->baseVelocity().y, 0, 1e-3f) << "the floor took the fall's speed";
}

TEST_F(Motor, CallsItsControllerInItsOrderWithinAStep) {
    Floor();
    Box("wall", {1.03f, 1, 0}, {1, 2, 4});  // 3 cm from the capsule
    Character c = MakeCharacter({0, 0.01f, 0});
    Steps(c, 5);
    // One step at 2 m/s covers 4 cm, more than the 3 cm to the wall, so the single logged step is
    // sure to reach it.
    c.walker->wish = {2, 0, 0};
    c.walker->logging = true;
    c.walker->log.clear();
    Steps(c, 1);
    c.walker->logging = false;
    // The ground is probed before the velocity is asked for, and the move comes last. Each hit
    // goes through ProcessHitStabilityReport before it is announced as a ground or movement hit.
    const std::vector<std::string> expected = {
        "Before",         "Process floor",  "GroundHit floor", "PostGroundingUpdate",
        "UpdateRotation", "UpdateVelocity", "Process wall",    "MovementHit wall",
        "After"};
    EXPECT_EQ(c.walker->log, expected);
}

TEST_F(Motor, WalksAtItsVelocityAndSlidesAlongAWallItMeetsAtAnAngle) {
    Floor();
    Box("wall", {3, 1, 0}, {1, 2, 40});  // its face at x = 2.5
    Character c = MakeCharacter({0, 0.01f, 0});
    Steps(c, 5);
    c.walker->wish = {2, 0, 2};
    // 100 steps are 2 s: the wall is met after about 1 s, and the free z direction covers close to
    // 4 m in all.
    Steps(c, 100);
    const Vector3 p = c.position();
    EXPECT_NEAR(p.x, 2.5f - 0.5f - 0.01f, 0.01f);
    EXPECT_GT(p.z, 3.5f) << "the velocity along the wall is kept";
    EXPECT_NEAR(c.motor->baseVelocity().x, 0, 1e-3f) << "the wall took the velocity into it";
    EXPECT_TRUE(c.stable());
}

TEST_F(Motor, ClimbsAStepUpToItsStepHeightButNotAHigherOne) {
    Floor();
    // 0.28 high: too steep a corner to walk over, low enough to step onto.
    Box("low", {2, 0.14f, 0}, {2, 0.28f, 2});  // near face at x = 1
    Box("high", {2, 0.25f, 5}, {2, 0.5f, 2});  // 0.5 high
    Character low = MakeCharacter({0, 0.01f, 0}, "a");
    Character high = MakeCharacter({0, 0.01f, 5}, "b");
    Steps(low, 5);
    // Both walk in the same run, 5 m apart in z, so stepping the low one for 100 steps takes the
    // high one 2 m forward as well, or as far as its box lets it.
    low.walker->wish = high.walker->wish = {1, 0, 0};
    low.walker->logging = true;
    Steps(low, 100);
    EXPECT_NEAR(low.position().y, 0.28f + 0.01f, 0.01f);
    EXPECT_GT(low.position().x, 1.5f);
    EXPECT_TRUE(low.stable());
    // The suffix comes from validStepDetected, so this shows that the height was gained by a step
    // and not by sliding up over the corner.
    EXPECT_NE(std::find(low.walker->log.begin(), low.walker->log.end(), "MovementHit low step"),
              low.walker->log.end());
    EXPECT_NEAR(high.position().y, 0.01f, 0.01f);
    EXPECT_NEAR(high.position().x, 1 - 0.5f - 0.01f, 0.02f);
    EXPECT_TRUE(high.stable());
}

TEST_F(Motor, WalksOverALowStepAsOverASlope) {
    Floor();
    // The round bottom of radius 0.5 meets a corner 0.1 high at about 36 degrees, against about 63
    // for the 0.28 box above, so this one passes for walkable ground.
    Box("kerb", {2, 0.05f, 0}, {2, 0.1f, 2});
    Character c = MakeCharacter({0, 0.01f, 0});
    Steps(c, 5);
    c.walker->wish = {1, 0, 0};
    int airborne = 0;
    for (int i = 0; i < 100; ++i) {
        // Looks after each single step, since a short hop would be over by the end of the walk.
        Steps(c, 1);
        airborne += !c.stable();
    }
    EXPECT_EQ(airborne, 0);
    EXPECT_NEAR(c.position().y, 0.1f + 0.01f, 0.01f);
}

TEST_F(Motor, WalksUpASlopeItCanStandOnAndSlidesDownOneTooSteep) {
    Floor();
    // A 30 degree ramp whose top rises from the floor at x = 1 towards +X, and a 70 degree
    // one far away.
    Box("ramp", {1.2f, 0, 0}, {4.62f, 0.2f, 4}, Tilt(30));
    Box("cliff", {20, 0, 0}, {6, 0.2f, 4}, Tilt(70));
    Character c = MakeCharacter({0, 0.01f, 0});
    Steps(c, 5);
    c.walker->wish = {2, 0, 0};
    // 60 steps at 2 m/s are 2.4 m at most. The ramp's top face ends near x = 3.15, y = 1.24, so
    // the character is still on it here and for the 10 steps measured below.
    Steps(c, 60);
    EXPECT_TRUE(c.stable());
    EXPECT_GT(c.position().y, 0.5f) << "it went up the ramp";
    EXPECT_NEAR(SlopeOf(c.motor->groundingStatus().groundNormal), 30, 1);
    // Along the slope at the speed asked for: the height grows by sin 30 per metre walked.
    const Vector3 before = c.position();
    Steps(c, 10);
    const Vector3 walked = c.position() - before;
    EXPECT_NEAR(glm::length(walked), 2 * 0.2f, 0.02f);
    EXPECT_NEAR(walked.y / glm::length(walked), 0.5f, 0.03f);

    // Dropped onto the steep face, it finds ground it cannot stand on and slides down it.
    Character s = MakeCharacter({20, 2.6f, 0}, "slider");
    bool steep = false;
    for (int i = 0; i < 60; ++i) {
        Steps(s, 1);
        const CharacterGroundingReport& g = s.motor->groundingStatus();
        // Gathered over the whole slide, because once on the floor the ground is level and stable
        // again.
        steep |= g.foundAnyGround && !g.isStableOnGround && SlopeOf(g.groundNormal) > 60;
    }
    EXPECT_TRUE(steep);
    EXPECT_LT(s.position().y, 0.3f) << "it slid down to the floor";
    // The face looks towards -X and pushes the character that way as it sinks; at floor level the
    // capsule touches it with its centre near x = 19.55.
    EXPECT_LT(s.position().x, 19.7f);
}

TEST_F(Motor, StaysOnTheGroundWalkingDownASlope) {
    Floor();
    // A 30 degree ramp falling towards +X from a block's top at y = 1 to the floor.
    Box("block", {-2, 0.5f, 0}, {4, 1, 4});
    // Lowering the centre by the half thickness measured straight down, 0.1 / cos 30, puts the top
    // face through (0.866, 0.5), so it runs from the block's edge at (0, 1) to the floor at about
    // (1.73, 0).
    Box("ramp", {0.866f, 0.5f - 0.1f / 0.866f, 0}, {2.0f, 0.2f, 4}, Tilt(-30));
    Character c = MakeCharacter({-1, 1.01f, 0});
    Steps(c, 5);
    ASSERT_TRUE(c.stable());
    c.walker->wish = {3, 0, 0};
    int airborne = 0;
    // The limit on steps ends the loop if the character gets stuck, and the height check below
    // then fails.
    while (c.position().x < 3 && c.walker->steps < 400) {
        Steps(c, 1);
        airborne += !c.stable();
    }
    EXPECT_EQ(airborne, 0) << "snapped onto the slope and off it onto the floor";
    EXPECT_NEAR(c.position().y, 0.01f, 0.01f);
}

TEST_F(Motor, ForceUngroundSkipsTheGroundForItsTime) {
    Floor();
    Character c = MakeCharacter({0, 0.01f, 0});
    Steps(c, 5);
    ASSERT_TRUE(c.stable());
    c.motor->ForceUnground(0.1f);
    EXPECT_TRUE(c.motor->mustUnground());
    int skipped = 0;
    for (;;) {
        Steps(c, 1);
        // The cap of 20 keeps a character that never finds the ground again from hanging the test.
        if (c.stable() || skipped == 20) break;
        ++skipped;
        EXPECT_FALSE(c.motor->groundingStatus().foundAnyGround);
    }
    EXPECT_EQ(skipped, 5) << "0.1 s of 0.02 s steps";
    EXPECT_FALSE(c.motor->mustUnground());
}

TEST_F(Motor, AJumpLeavesTheGroundAndLandsAgain) {
    Floor();
    Character c = MakeCharacter({0, 0.01f, 0});
    Steps(c, 5);
    c.walker->jumpSpeed = 5;
    // The grounding of this step is done before UpdateVelocity takes the jump, so the change shows
    // one step later.
    Steps(c, 1);
    EXPECT_TRUE(c.stable()) << "the status of the take-off step stays";
    Steps(c, 1);
    EXPECT_FALSE(c.stable());
    EXPECT_EQ(c.walker->leavings, 1);
    float top = 0;
    for (int i = 0; i < 60; ++i) {
        Steps(c, 1);
        top = std::max(top, c.position().y);
    }
    // v²/2g gives 25 / 40 = 0.625. Moving in steps adds up to 0.02 * (5 + 4.6 + ... + 0.2) =
    // 0.676, and the gap of 0.01 under the feet comes on top, hence the wide tolerance.
    EXPECT_NEAR(top, 25.0f / 40, 0.08f);
    EXPECT_TRUE(c.stable());
    // The first landing is the one from settling on the floor at the start.
    EXPECT_EQ(c.walker->landings, 2);
}

TEST_F(Motor, WalksOffALedgeInsteadOfRollingDownItsEdgeAndLandsBelow) {
    Floor();
    Box("block", {-2, 0.5f, 0}, {4, 1, 4});  // its top at y = 1, its edge at x = 0
    Character c = MakeCharacter({-1, 1.01f, 0});
    Steps(c, 5);
    ASSERT_TRUE(c.stable());
    c.walker->wish = {2, 0, 0};
    bool sawPrevented = false;
    // Stands for "has not left yet": far below any x on this walk, so the test against -5 records
    // the first airborne step and no later one.
    float leftAt = -10;
    for (int i = 0; i < 60; ++i) {
        Steps(c, 1);
        sawPrevented |= c.motor->groundingStatus().snappingPrevented;
        if (!c.stable() && leftAt < -5) leftAt = c.position().x;
    }
    EXPECT_TRUE(sawPrevented);
    EXPECT_GT(leftAt, 0) << "it left the top past the edge";
    // Had it rolled round the edge, it would have kept touching it until its centre was a whole
    // radius of 0.5 past.
    EXPECT_LT(leftAt, 0.5f);
    EXPECT_TRUE(c.stable());
    EXPECT_NEAR(c.position().y, 0.01f, 0.01f);
}

TEST_F(Motor, StaysOnTheGroundWalkingDownStairs) {
    Floor();
    for (int i = 0; i < 4; ++i) {
        // The tops are at 0.8, 0.6, 0.4 and 0.2, one metre apart, and the last stair ends at x =
        // 4. Walking on to 4.5 takes the whole capsule off it.
        const float top = 0.2f * static_cast<float>(4 - i);
        Box("stair" + std::to_string(i), {static_cast<float>(i) + 0.5f, top * 0.5f, 0},
            {1, top, 4});
    }
    Character c = MakeCharacter({0.3f, 0.81f, 0});
    Steps(c, 5);
    ASSERT_TRUE(c.stable());
    c.walker->wish = {1.5f, 0, 0};
    int airborne = 0;
    while (c.position().x < 4.5f && c.walker->steps < 400) {
        Steps(c, 1);
        airborne += !c.stable();
    }
    EXPECT_EQ(airborne, 0);
    EXPECT_NEAR(c.position().y, 0.01f, 0.01f);
}

TEST_F(Motor, PassesThroughWhatItsControllerDeclines) {
    Floor();
    BoxCollider& wall = Box("wall", {2, 1, 0}, {1, 2, 4});
    Character c = MakeCharacter({0, 0.01f, 0});
    c.walker->ignored.push_back(&wall);
    Steps(c, 5);
    c.walker->wish = {2, 0, 0};
    c.walker->logging = true;
    Steps(c, 100);
    EXPECT_GT(c.position().x, 3);
    // Being declined also means that no callback names the wall, not just that it does not block.
    for (const std::string& s : c.walker->log) EXPECT_EQ(s.find("wall"), std::string::npos) << s;
}

TEST_F(Motor, PassesThroughTriggers) {
    Floor();
    // The walker declines nothing here, so it is the trigger flag alone that lets it pass.
    Box("zone", {2, 1, 0}, {1, 2, 4}).isTrigger(true);
    Character c = MakeCharacter({0, 0.01f, 0});
    Steps(c, 5);
    c.walker->wish = {2, 0, 0};
    Steps(c, 100);
    EXPECT_GT(c.position().x, 3);
}

TEST_F(Motor, TwoCharactersStopEachOther) {
    Floor();
    Character a = MakeCharacter({-2, 0.01f, 0}, "a");
    Character b = MakeCharacter({2, 0.01f, 0}, "b");
    Steps(a, 5);
    a.walker->wish = {3, 0, 0};
    b.walker->wish = {-3, 0, 0};
    Steps(a, 100);
    const float gap = b.position().x - a.position().x;
    // Two radii of 0.5. Unhindered, each would walk 6 m, so they are sure to meet in the 4 m
    // between them.
    EXPECT_GE(gap, 1);
    EXPECT_LT(gap, 1.05f);
    EXPECT_NEAR(a.position().z, 0, 1e-3f);
}

TEST_F(Motor, IsPutBackOutOfWhatMovedIntoItAndReportsIt) {
    Floor();
    Character c = MakeCharacter({0, 0.01f, 0});
    Steps(c, 5);
    BoxCollider& crate = Box("crate", {0.8f, 0.5f, 0}, {1, 1, 1});  // 0.2 into the capsule
    Steps(c, 1);
    ASSERT_FALSE(c.walker->discrete.empty());
    EXPECT_EQ(c.walker->discrete.front(), "crate");
    // The crate's near face is at x = 0.3; a radius of 0.5 and the gap of 0.01 put the centre at
    // -0.21.
    EXPECT_NEAR(c.position().x, 0.3f - 0.5f - 0.01f, 0.02f) << "out along the shortest way";
    EXPECT_NEAR(c.position().y, 0.01f, 0.01f);
    const size_t reports = c.walker->discrete.size();
    Steps(c, 5);
    EXPECT_EQ(c.walker->discrete.size(), reports) << "free again, nothing more to report";
    (void)crate;
}

TEST_F(Motor, GivesTheDirectionAlongASurface) {
    Floor();
    Character c = MakeCharacter({0, 0.01f, 0});
    const Vector3 n = glm::normalize(Vector3(-1, 1, 0));  // a 45 degree slope rising towards +X
    const Vector3 t = c.motor->GetDirectionTangentToSurface({1, 0, 0}, n);
    EXPECT_NEAR(t.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(t.y, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(t.z, 0, 1e-5f);
    // A direction along the normal has no part along the surface, so the result is exactly zero
    // and not some arbitrary tangent.
    EXPECT_EQ(c.motor->GetDirectionTangentToSurface({0, 1, 0}, {0, 1, 0}), Vector3(0));
}

TEST_F(Motor, DoesNotStepWithoutALiveEnabledController) {
    Floor();
    Character c = MakeCharacter({0, 1, 0});
    c.walker->enabled(false);
    Steps(c, 0);
    // Half a second of falling would be plain to see from y = 1, so an unchanged height means no
    // step was taken.
    Frames(30);
    EXPECT_NEAR(c.position().y, 1, 1e-5f);
    // Enabled again first, so that what holds the motor still from here on is the missing
    // controller and not the disabled one. The walker must not be touched after Destroy.
    c.walker->enabled(true);
    world.Destroy(*c.walker);
    Frames(30);
    EXPECT_EQ(c.motor->controller(), nullptr);
    EXPECT_NEAR(c.position().y, 1, 1e-5f);
}

}  // namespace
}  // namespace engine::testing
