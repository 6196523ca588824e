// BodyInteractionPose starts a character's hand and foot interactions: both hands or one,
// stopping what runs first for the hands and not for the feet, and reporting whether every
// start it asked for succeeded.

#include "toolkit/rigs/body_interaction_pose.h"

#include <stdexcept>

#include "engine/rig/interaction.h"
#include "rigs_fixture.h"
#include "toolkit/rigs/body_pose.h"
#include "toolkit/rigs/target_pose.h"

namespace Korvel::rigs_test {
namespace {

using E = engine::BipedEffector;
using engine::HumanBone;
using engine::InteractionObject;
using engine::InteractionSystem;
using engine::Vector3;

class Poses : public RigsTest {
  protected:
    void SetUp() override {
        RigsTest::SetUp();
        character = &Object("Character");
        engine::BuildHumanoidSkeleton(character->transform());
        system = &character->AddComponent<InteractionSystem>();
        pose = &character->AddComponent<BodyInteractionPose>();
        // The drag grip: both hands in front, within reach; and two footholds.
        Fill(pose->handsTarget, "hand", {-0.2f, 1.05f, 0.25f}, {0.2f, 1.05f, 0.25f});
        Fill(pose->feetTarget, "foot", {-0.09f, 0.3f, 0.3f}, {0.09f, 0.3f, 0.3f});
    }

    // Sets the interaction object and the transform of each side from the same target, so the two
    // references agree. Tests that clear just leftObj or rightObj leave the transform in place.
    // The effectors are not touched and keep their defaults.
    void Fill(BodyInteractionSide& side, const std::string& what, const Vector3& left,
              const Vector3& right) {
        side.leftObj = &Target("left " + what, left);
        side.left = &side.leftObj->transform();
        side.rightObj = &Target("right " + what, right);
        side.right = &side.rightObj->transform();
    }

    // The target gets no parent, so it stays where it is put while the character's limbs move
    // towards it.
    InteractionObject& Target(const std::string& name, const Vector3& at) {
        engine::GameObject& o = Object(name);
        o.transform().position(at);
        return o.AddComponent<InteractionObject>();
    }

    // The result of FindBone is dereferenced unchecked, so the bone asked for must be part of the
    // skeleton built in SetUp.
    engine::Transform& Bone(HumanBone b) const {
        return *engine::FindBone(character->transform(), b);
    }

    engine::GameObject* character = nullptr;
    InteractionSystem* system = nullptr;
    BodyInteractionPose* pose = nullptr;
};

TEST_F(Poses, TheEffectorsDefaultToTheMatchingHandsAndFeet) {
    // A second component is used so that nothing SetUp filled in can affect the result. Hands and
    // feet share one side type, yet need different default effectors.
    BodyInteractionPose& fresh = Object("other").AddComponent<BodyInteractionPose>();
    EXPECT_EQ(fresh.handsTarget.leftEffector, E::LeftHand);
    EXPECT_EQ(fresh.handsTarget.rightEffector, E::RightHand);
    EXPECT_EQ(fresh.feetTarget.leftEffector, E::LeftFoot);
    EXPECT_EQ(fresh.feetTarget.rightEffector, E::RightFoot);
}

TEST_F(Poses, BothHandsGoToTheDragPose) {
    // The result and IsInInteraction speak of the start alone and hold before any frame has run.
    // The hands reach their targets later, which is what the thirty frames below are for.
    EXPECT_TRUE(pose->RunHands(SidePart::All, system, true));
    EXPECT_TRUE(system->IsInInteraction(E::LeftHand));
    EXPECT_TRUE(system->IsInInteraction(E::RightHand));
    Frames(30);
    EXPECT_LT(
        glm::length(Bone(HumanBone::LeftHand).position() - pose->handsTarget.left->position()),
        1e-3f);
    EXPECT_LT(
        glm::length(Bone(HumanBone::RightHand).position() - pose->handsTarget.right->position()),
        1e-3f);
}

TEST_F(Poses, OnlyTheRightObjectMissingStartsTheLeftHandAndReportsFalse) {
    pose->handsTarget.rightObj = nullptr;
    // False means that not every start succeeded, not that nothing happened: the left hand is
    // running afterwards. A caller that wants both or none has to stop it itself.
    EXPECT_FALSE(pose->RunHands(SidePart::All, system, true));
    EXPECT_TRUE(system->IsInInteraction(E::LeftHand));
    EXPECT_FALSE(system->IsInInteraction(E::RightHand));
}

TEST_F(Poses, AFailedLeftHandDoesNotKeepTheRightOneFromStarting) {
    pose->handsTarget.leftObj = nullptr;
    // Both starts are attempted before the results are combined. Joining the calls with a
    // short-circuiting && would skip the right hand once the left one had failed.
    EXPECT_FALSE(pose->RunHands(SidePart::All, system, true));
    EXPECT_FALSE(system->IsInInteraction(E::LeftHand));
    EXPECT_TRUE(system->IsInInteraction(E::RightHand));
}

TEST_F(Poses, OneHandStopsEveryInteractionFirst) {
    // The order of this setup matters. RunHands stops what is running, so feet started before the
    // right hand would already be gone when the left hand is tried.
    ASSERT_TRUE(pose->RunHands(SidePart::Right, system, false));
    ASSERT_TRUE(pose->RunFeet(SidePart::All, system, false));
    // Interrupt is false here and the start still succeeds: the stop comes from RunHands itself
    // and reaches the feet as well as the other hand.
    EXPECT_TRUE(pose->RunHands(SidePart::Left, system, false));
    EXPECT_TRUE(system->IsInInteraction(E::LeftHand));
    EXPECT_FALSE(system->IsInInteraction(E::RightHand));
    EXPECT_FALSE(system->IsInInteraction(E::LeftFoot));
    EXPECT_FALSE(system->IsInInteraction(E::RightFoot));
}

TEST_F(Poses, OneFootLeavesTheOtherRunning) {
    ASSERT_TRUE(pose->RunFeet(SidePart::Right, system, false));
    // Unlike RunHands, RunFeet stops nothing beforehand, so the two feet can be started one after
    // the other.
    EXPECT_TRUE(pose->RunFeet(SidePart::Left, system, false));
    EXPECT_TRUE(system->IsInInteraction(E::LeftFoot));
    EXPECT_TRUE(system->IsInInteraction(E::RightFoot));
}

TEST_F(Poses, TheInterruptFlagReachesTheSystem) {
    // The feet are not stopped first, so a running foot is only taken over with it.
    ASSERT_TRUE(pose->RunFeet(SidePart::Left, system, false));
    // The left foot is busy and may not be interrupted, so its start is refused.
    EXPECT_FALSE(pose->RunFeet(SidePart::Left, system, false));
    EXPECT_FALSE(pose->RunFeet(SidePart::All, system, false));  // the right one did start
    EXPECT_TRUE(system->IsInInteraction(E::RightFoot));
    // By now both feet are running, and with the flag set both are taken over, which makes the
    // combined result true.
    EXPECT_TRUE(pose->RunFeet(SidePart::All, system, true));
}

TEST_F(Poses, AnUnknownPartStartsNothing) {
    // The running feet serve as the probe for both calls below. RunFeet has to be tried first,
    // because RunHands ends them even for a part it does not know.
    ASSERT_TRUE(pose->RunFeet(SidePart::All, system, false));
    EXPECT_FALSE(pose->RunFeet(static_cast<SidePart>(5), system, true));
    EXPECT_TRUE(system->IsInInteraction(E::LeftFoot));  // not stopped
    EXPECT_FALSE(pose->RunHands(static_cast<SidePart>(5), system, true));
    EXPECT_FALSE(system->IsInInteraction(E::LeftFoot));  // stopped before the answer
    EXPECT_FALSE(system->IsInInteraction(E::LeftHand));
}

TEST_F(Poses, AMissingSystemIsAnError) {
    // A null system throws instead of returning false, so it cannot be mistaken for a start that
    // was refused.
    EXPECT_THROW(pose->RunHands(SidePart::All, nullptr, true), std::invalid_argument);
    EXPECT_THROW(pose->RunFeet(SidePart::Left, nullptr, true), std::invalid_argument);
}

TEST_F(Poses, BodyPoseOnlyHoldsItsTargets) {
    BodyPose& p = Object("posed").AddComponent<BodyPose>();
    p.handsTarget.left = &character->transform();
    // Neither call replaces a target that is set or fills one that is empty, so whoever uses the
    // pose must cope with null targets.
    p.CreateTargets();
    p.OnValidate();
    EXPECT_EQ(p.handsTarget.left.Get(), &character->transform());
    EXPECT_EQ(p.footsTarget.right.Get(), nullptr);
    EXPECT_EQ(p.headTarget.Get(), nullptr);
}

TEST_F(Poses, TargetPoseRemembersWhereItStartedAndGoesBackThere) {
    engine::GameObject& point = Object("Point");
    point.transform().position({1, 2, 3});
    TargetPose& t = point.AddComponent<TargetPose>();
    EXPECT_FLOAT_EQ(t.radius, 0.15f);
    EXPECT_EQ(t.offset, Vector3(0, 0, 0));
    // The start position is not taken when the component is added: oldPosition stays zero until
    // the first frame, although the point is already at (1, 2, 3).
    EXPECT_EQ(t.oldPosition, Vector3(0, 0, 0));
    Frames(1);
    EXPECT_EQ(t.oldPosition, Vector3(1, 2, 3));

    point.transform().position({4, 5, 6});
    t.offset = {0, 1, 0};
    // The sphere follows the point's present position plus the offset, (4, 5, 6) + (0, 1, 0) = (4,
    // 6, 6), and not the remembered start.
    const TargetPose::WireSphere s = t.OnDrawGizmos();
    EXPECT_EQ(s.center, Vector3(4, 6, 6));
    EXPECT_FLOAT_EQ(s.radius, 0.15f);
    EXPECT_EQ(s.color, engine::Color::Red());

    // The offset, still (0, 1, 0), plays no part in the return; otherwise the point would end at
    // (1, 3, 3).
    t.Reset();
    EXPECT_EQ(point.transform().position(), Vector3(1, 2, 3));
}

TEST_F(Poses, ATargetPoseJustAddedAndResetGoesToTheOrigin) {
    engine::GameObject& point = Object("Point");
    point.transform().position({1, 2, 3});
    // No frame runs between adding and resetting, so oldPosition is still zero and the point jumps
    // to the origin. Code that adds a TargetPose must let a frame pass before it calls Reset.
    point.AddComponent<TargetPose>().Reset();
    EXPECT_EQ(point.transform().position(), Vector3(0, 0, 0));
}

}  // namespace
}  // namespace Korvel::rigs_test
