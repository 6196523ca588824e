// The IK interaction system: hands and feet reach for their targets over a blend, hold
// there, hand over when interrupted, and go back to the animation when stopped.

#include "engine/rig/interaction.h"

#include "engine/rig/full_body_ik.h"
#include "engine/runtime/engine.h"
#include "rig_fixture.h"

namespace engine::testing {
namespace {

using B = HumanBone;
using E = BipedEffector;

// Every test starts with a fresh humanoid at the origin, in its rest pose with no animator, so a
// limb that is let go has a known place to return to: the left hand to (-0.19, 0.9, 0).
class Interactions : public RigTest {
  protected:
    void SetUp() override {
        RigTest::SetUp();
        character = &world.CreateObject("Character");
        BuildHumanoidSkeleton(character->transform());
        system = &character->AddComponent<InteractionSystem>();
    }

    // An interaction object at a world point, rotated by `rotation`.
    InteractionObject& Object(const std::string& name, const Vector3& at,
                              const Quaternion& rotation = Quaternion(1, 0, 0, 0)) {
        // The object gets no InteractionTarget children, so a reaching limb uses the object's own
        // transform as its goal, rotation included.
        GameObject& o = world.CreateObject(name);
        o.transform().SetPositionAndRotation(at, rotation);
        return o.AddComponent<InteractionObject>();
    }

    // The bone has to exist in the skeleton, since the result of the search is dereferenced
    // directly.
    Transform& Bone(B b) const { return *FindBone(character->transform(), b); }
    float Distance(B b, const Vector3& p) const { return glm::length(Bone(b).position() - p); }

    // Both point to things that live in the world; SetUp fills them in again for each test.
    GameObject* character = nullptr;
    InteractionSystem* system = nullptr;
};

// A reachable point in front of the left shoulder (at (-0.19, 1.44, 0)).
const Vector3 kInFront{-0.25f, 1.2f, 0.35f};

// This test runs without the fixture, so it resets the engine itself, before and after, to leave
// no objects behind for other tests.
TEST(TwoBone, LandsTheEndOnAReachableGoalAndKeepsTheBoneLengths) {
    ResetEngine();
    GameObject& character = World::Get().CreateObject("Character");
    BuildHumanoidSkeleton(character.transform());
    Transform& arm = *FindBone(character.transform(), B::LeftArm);
    Transform& fore = *FindBone(character.transform(), B::LeftForeArm);
    Transform& hand = *FindBone(character.transform(), B::LeftHand);

    // The solver writes the three transforms directly, so the result can be read without running a
    // frame. The goal is about 0.43 m from the shoulder, inside the arm's reach of 0.28 + 0.26 =
    // 0.54 m.
    SolveTwoBone(arm, fore, hand, kInFront, kRight);
    EXPECT_LT(glm::length(hand.position() - kInFront), 1e-3f);
    EXPECT_NEAR(glm::length(fore.position() - arm.position()), 0.28f, 1e-4f);
    EXPECT_NEAR(glm::length(hand.position() - fore.position()), 0.26f, 1e-4f);
    // A straight arm bends its elbow back, not forward or up.
    EXPECT_LT(fore.position().z, hand.position().z);

    // Out of reach: the arm points straight at the goal, as long as it is.
    const Vector3 far{-0.19f, 1.44f, 3};
    // The goal has the shoulder's x and height, so the direction to it is exactly forward, and the
    // hand should stop 0.54 m along it.
    SolveTwoBone(arm, fore, hand, far, kRight);
    EXPECT_NEAR(glm::length(hand.position() - arm.position()), 0.54f, 2e-3f);
    EXPECT_GT(glm::dot(glm::normalize(hand.position() - arm.position()), kForward), 0.999f);
    ResetEngine();
}

TEST_F(Interactions, AHandReachesItsTargetOverTheBlendAndStopAllReturnsIt) {
    // Taken before anything starts, as the place the hand must come back to at the end.
    const Vector3 rest = Bone(B::LeftHand).position();
    const Quaternion turned = AngleAxis(90, kForward);
    InteractionObject& obj = Object("cup", kInFront, turned);
    ASSERT_TRUE(system->StartInteraction(E::LeftHand, &obj, false));
    EXPECT_TRUE(system->IsInInteraction(E::LeftHand));
    EXPECT_EQ(system->GetInteractionObject(E::LeftHand), &obj);

    Frames(6);  // 0.1 s of the 0.3 s blend: on its way
    // The hand starts about 0.46 m from the goal. After 6 frames it must be at least 2 cm away
    // from both ends, which rules out a jump as well as a blend that never began.
    const float midway = Distance(B::LeftHand, kInFront);
    EXPECT_GT(midway, 0.02f);
    EXPECT_LT(midway, glm::length(rest - kInFront) - 0.02f);
    EXPECT_GT(system->GetWeight(E::LeftHand), 0);
    EXPECT_LT(system->GetWeight(E::LeftHand), 1);

    // With the 6 frames before, this makes 20, or 0.33 s, just past the end of the blend.
    Frames(14);
    EXPECT_FLOAT_EQ(system->GetWeight(E::LeftHand), 1);
    EXPECT_LT(Distance(B::LeftHand, kInFront), 1e-3f);
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped.
    EXPECT_GT(std::abs(glm::dot(Bone(B::LeftHand).rotation(), turned)), 0.9999f);
    // The other limbs stay with the animation.
    EXPECT_LT(glm::length(Bone(B::RightHand).position() - Vector3(0.19f, 0.9f, 0)), 1e-4f);

    // Held while the target moves.
    obj.transform().position(kInFront + Vector3(0, 0.1f, 0));
    // One frame is enough: at full weight the hand goes straight to where the target is now, with
    // no new blend.
    Frames(1);
    EXPECT_LT(Distance(B::LeftHand, kInFront + Vector3(0, 0.1f, 0)), 1e-3f);

    // Stopping ends the interaction at once, but the weight still has to ease out over the
    // following frames. The effector therefore reports itself free while the hand is still away
    // from rest.
    system->StopAll();
    EXPECT_FALSE(system->IsInInteraction(E::LeftHand));
    EXPECT_EQ(system->GetInteractionObject(E::LeftHand), nullptr);
    Frames(6);
    EXPECT_GT(Distance(B::LeftHand, rest), 0.02f);  // easing back, not snapping
    Frames(14);
    EXPECT_LT(Distance(B::LeftHand, rest), 1e-4f);
    EXPECT_EQ(system->GetWeight(E::LeftHand), 0);
    // The animated rotations are back as they were.
    for (B b : {B::LeftArm, B::LeftForeArm, B::LeftHand})
        EXPECT_GT(std::abs(glm::dot(Bone(b).localRotation(), Quaternion(1, 0, 0, 0))), 0.99999f);
}

TEST_F(Interactions, StartingRefusesWhatItCannotDo) {
    InteractionObject& obj = Object("cup", kInFront);
    // A null object is refused even with `interrupt` set, and the effector stays idle.
    EXPECT_FALSE(system->StartInteraction(E::LeftHand, nullptr, true));
    EXPECT_FALSE(system->IsInInteraction(E::LeftHand));

    // A running effector is only taken over with `interrupt`.
    ASSERT_TRUE(system->StartInteraction(E::LeftHand, &obj, false));
    InteractionObject& other = Object("other", kInFront + Vector3(0, 0.1f, 0));
    EXPECT_FALSE(system->StartInteraction(E::LeftHand, &other, false));
    EXPECT_EQ(system->GetInteractionObject(E::LeftHand), &obj);
    // Asking again for the object already held counts as taking over too, so it also needs
    // `interrupt`.
    EXPECT_FALSE(system->StartInteraction(E::LeftHand, &obj, false));
    EXPECT_TRUE(system->StartInteraction(E::LeftHand, &obj, true));

    // Stopping what is not running says so.
    EXPECT_FALSE(system->StopInteraction(E::RightFoot));
    // The first stop ends the interaction, which is why the second has nothing to stop and returns
    // false.
    EXPECT_TRUE(system->StopInteraction(E::LeftHand));
    EXPECT_FALSE(system->StopInteraction(E::LeftHand));

    // A switched-off system starts nothing.
    system->enabled(false);
    // The right hand is idle and `interrupt` is set, so only the disabled system can be the cause
    // of the refusal.
    EXPECT_FALSE(system->StartInteraction(E::RightHand, &obj, true));
}

TEST_F(Interactions, ASkeletonWithoutTheLimbCannotStartIt) {
    GameObject& stump = world.CreateObject("Stump");
    BuildHumanoidSkeleton(stump.transform());
    // The forearm is removed before the system is added, which breaks the chain of the right arm
    // and leaves the left arm whole.
    world.DestroyImmediate(FindBone(stump.transform(), B::RightForeArm)->gameObject());
    InteractionSystem& s = stump.AddComponent<InteractionSystem>();
    InteractionObject& obj = Object("cup", {0.25f, 1.2f, 0.35f});
    // The refusal is per limb: the same object is accepted for the arm that is complete.
    EXPECT_FALSE(s.StartInteraction(E::RightHand, &obj, true));
    EXPECT_TRUE(s.StartInteraction(E::LeftHand, &obj, true));
}

TEST_F(Interactions, InterruptingHandsOverWithoutASnap) {
    InteractionObject& first = Object("first", kInFront);
    InteractionObject& second = Object("second", {-0.45f, 1.1f, 0.2f});
    system->StartInteraction(E::LeftHand, &first, false);
    // Half a second outlasts the 0.3 s blend, so the hand is settled on the first object before
    // the second takes over.
    Seconds(0.5f);
    ASSERT_LT(Distance(B::LeftHand, kInFront), 1e-3f);

    ASSERT_TRUE(system->StartInteraction(E::LeftHand, &second, true));
    // The two goals are about 0.27 m apart. A snap would show up as one step of that size, where
    // an even pace over 18 frames would be 1.5 cm each.
    float largestStep = 0;
    Vector3 last = Bone(B::LeftHand).position();
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        largestStep = std::max(largestStep, glm::length(Bone(B::LeftHand).position() - last));
        last = Bone(B::LeftHand).position();
    }
    EXPECT_LT(Distance(B::LeftHand, second.transform().position()), 1e-3f);
    // 0.3 m covered in 0.3 s, eased: never more than about 3 cm in one frame.
    EXPECT_LT(largestStep, 0.035f);
}

TEST_F(Interactions, TargetsForEachEffectorAreFoundOnTheObject) {
    InteractionObject& obj = Object("bar", {0, 1.2f, 0.35f});
    // The grips are children of the bar, where GetTarget looks for a target with the matching
    // effector; an effector without one gets the bar itself.
    GameObject& left = world.CreateObject("left grip", &obj.transform());
    left.transform().position({-0.2f, 1.2f, 0.35f});
    left.AddComponent<InteractionTarget>().effector(E::LeftHand);
    GameObject& right = world.CreateObject("right grip", &obj.transform());
    right.transform().position({0.2f, 1.2f, 0.35f});
    right.AddComponent<InteractionTarget>().effector(E::RightHand);

    EXPECT_EQ(&obj.GetTarget(E::LeftHand), &left.transform());
    EXPECT_EQ(&obj.GetTarget(E::RightHand), &right.transform());
    EXPECT_EQ(&obj.GetTarget(E::LeftFoot), &obj.transform());  // none of its own

    // Each effector runs its own interaction, so two hands can hold the same object and neither
    // start needs `interrupt`.
    system->StartInteraction(E::LeftHand, &obj, false);
    system->StartInteraction(E::RightHand, &obj, false);
    Seconds(0.5f);
    EXPECT_LT(Distance(B::LeftHand, left.transform().position()), 1e-3f);
    EXPECT_LT(Distance(B::RightHand, right.transform().position()), 1e-3f);
}

TEST_F(Interactions, AFootReachesWithTheKneeForward) {
    const Vector3 step{0.09f, 0.35f, 0.3f};  // a foot raised onto a step ahead
    InteractionObject& obj = Object("step", step);
    ASSERT_TRUE(system->StartInteraction(E::RightFoot, &obj, false));
    Seconds(0.5f);
    EXPECT_LT(Distance(B::RightFoot, step), 1e-3f);
    // RightLeg has its origin at the knee. A leg must fold the opposite way to an arm, whose elbow
    // goes back.
    EXPECT_GT(Bone(B::RightLeg).position().z, step.z);  // the knee out over the foot
}

TEST_F(Interactions, AGoneTargetLetsTheLimbGoBack) {
    const Vector3 rest = Bone(B::LeftHand).position();
    InteractionObject& obj = Object("cup", kInFront);
    system->StartInteraction(E::LeftHand, &obj, false);
    Seconds(0.5f);
    // The object goes away while it is held, with no call to stop; the system has to notice by the
    // next frame and then ease the hand back.
    world.DestroyImmediate(obj.gameObject());
    Frames(1);
    EXPECT_FALSE(system->IsInInteraction(E::LeftHand));
    Seconds(0.5f);
    EXPECT_LT(Distance(B::LeftHand, rest), 1e-4f);
}

TEST_F(Interactions, SwitchingTheSystemOffGivesTheLimbsBackAtOnce) {
    const Vector3 rest = Bone(B::LeftHand).position();
    InteractionObject& obj = Object("cup", kInFront);
    system->StartInteraction(E::LeftHand, &obj, false);
    Seconds(0.5f);
    system->enabled(false);
    // Unlike StopAll, switching off does not ease: after a single frame the hand is already at
    // rest.
    Frames(1);
    EXPECT_LT(Distance(B::LeftHand, rest), 1e-4f);
    EXPECT_FALSE(system->IsInInteraction(E::LeftHand));
}

TEST_F(Interactions, APoseWrittenBetweenFramesIsNotOverwrittenWithAnOldOne) {
    InteractionObject& obj = Object("cup", kInFront);
    system->StartInteraction(E::LeftHand, &obj, false);
    Seconds(0.5f);
    // The animator moves on: a new shoulder rotation lands before the next frame.
    const Quaternion next = AngleAxis(-30, kRight);
    // The arm was at identity when the interaction began. If the system put back a rotation
    // remembered from then, this new one would be lost by the time the weight reaches zero.
    Bone(B::LeftArm).localRotation(next);
    system->StopAll();
    Seconds(0.5f);
    EXPECT_GT(std::abs(glm::dot(Bone(B::LeftArm).localRotation(), next)), 0.99999f);
}

TEST_F(Interactions, TheRagdollHandGoesWhereTheIKPutsTheAnimatedHand) {
    GameObject& puppetObject = world.CreateObject("Puppet");
    HumanoidRagdoll r = BuildHumanoidRagdoll(puppetObject, character->transform());
    InteractionObject& obj = Object("cup", kInFront);
    system->StartInteraction(E::LeftHand, &obj, false);
    Seconds(0.5f);
    // The puppet has to copy the pose after the IK has written it. A copy of the bare animation
    // would leave this hand at a height of 0.9 instead of 1.2.
    EXPECT_LT(glm::length(r.leftHand->transform().position() - kInFront), 1e-3f);
    system->StopAll();
    Seconds(0.5f);
    EXPECT_LT(glm::length(r.leftHand->transform().position() - Vector3(-0.19f, 0.9f, 0)), 1e-3f);
}

}  // namespace
}  // namespace engine::testing
