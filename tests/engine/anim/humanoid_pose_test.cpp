// The humanoid skeleton and the poses the motions write to it: measured the way a viewer
// would see them, as world positions of the joints of a character standing at the origin.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/humanoid.h"
#include "engine/anim/motions.h"
#include "tests/engine/anim/anim_fixture.h"

namespace engine::anim_test {
namespace {

using B = HumanBone;

// One state of each motion; "Locomotion" reads the float "MotionSpeed".
constexpr const char* kMotions = R"({
  "parameters": [{"name": "MotionSpeed", "type": "Float"}],
  "layers": [{"states": [
    {"name": "Stand", "motion": "none"},
    {"name": "Idle", "motion": "idle", "length": 2, "loop": true},
    {"name": "Locomotion", "motion": "locomotion", "length": 1, "loop": true},
    {"name": "Leap", "motion": "leap", "length": 1},
    {"name": "Lying", "motion": "lying", "length": 2, "loop": true},
    {"name": "Getup", "motion": "getup", "length": 1},
    {"name": "Wave", "motion": "wave", "length": 1, "loop": true},
    {"name": "Air", "motion": "air", "length": 1, "loop": true}
  ]}]
})";

// Shared by the tests that play kMotions: Character makes the object and its bones, PoseAt puts a
// state at a chosen time onto them, and At reads where a joint ended up in the world.
class HumanoidTest : public AnimTest {
  protected:
    // A character at the origin with its skeleton, playing kMotions.
    Animator& Character(std::string name = "Guy") {
        // Made on the first call and kept, so that two characters in one test play the same
        // controller. Each test has its own fixture and starts without one.
        if (!controller) controller = Controller(kMotions);
        Animator& a = Animated(*controller, std::move(name));
        BuildHumanoidSkeleton(a.transform());
        return a;
    }
    // Plays `state` from `normalizedTime` and writes that pose (one short update).
    void PoseAt(Animator& a, const char* state, float normalizedTime) {
        // The step lasts zero seconds, so the bones show the state at normalizedTime itself with
        // no time added. The time is a share of the state's length: 0.3 of the two-second "Lying"
        // is 0.6 s in.
        a.Play(state, 0, normalizedTime);
        a.Step(0);
    }
    // GetBoneTransform gives null for a bone the object lacks, and this does not check, so call it
    // only for a character with the full skeleton.
    Vector3 At(Animator& a, B bone) { return a.GetBoneTransform(bone)->position(); }

    std::unique_ptr<AnimatorController> controller;
};

TEST_F(HumanoidTest, TheSkeletonStandsOneEightyTallWithItsArmsDown) {
    GameObject& guy = world.CreateObject("Guy");
    // Counted after the character itself is made, so that the difference is the bones alone.
    const size_t before = world.objectCount();
    Transform& hips = BuildHumanoidSkeleton(guy.transform());
    EXPECT_EQ(world.objectCount(), before + kHumanBoneCount);
    EXPECT_EQ(hips.name(), "mixamorig:Hips");
    EXPECT_EQ(hips.parent(), &guy.transform());

    for (int i = 0; i < kHumanBoneCount; ++i) {
        const B bone = static_cast<B>(i);
        Transform* t = FindBone(guy.transform(), bone);
        // Asserted, not expected, because the next lines read through the pointer.
        ASSERT_NE(t, nullptr) << HumanBoneName(bone);
        EXPECT_EQ(HumanBoneFromName(t->name()), bone);
        const auto parent = HumanBoneParent(bone);
        // A bone without a parent bone must hang from the character's own transform.
        EXPECT_EQ(t->parent(), parent ? FindBone(guy.transform(), *parent) : &guy.transform());
    }
    const auto y = [&](B b) { return FindBone(guy.transform(), b)->position().y; };
    // The character stands at the origin, so a world height is also the height above its soles.
    EXPECT_NEAR(y(B::HeadTopEnd), 1.8f, 1e-4f);
    EXPECT_NEAR(y(B::LeftFoot), 0.08f, 1e-4f);
    EXPECT_LT(y(B::LeftHand), y(B::Hips));
    EXPECT_LT(FindBone(guy.transform(), B::LeftArm)->position().x, 0);  // +X is the right hand
    EXPECT_GT(FindBone(guy.transform(), B::RightArm)->position().x, 0);
    EXPECT_EQ(FindBone(guy.transform(), "mixamorig:RightForeArm"),
              FindBone(guy.transform(), B::RightForeArm));
    EXPECT_EQ(FindBone(guy.transform(), "mixamorig:Tail"), nullptr);

    // A second build must hand back the same hips and, as the count below shows, add no objects.
    EXPECT_EQ(&BuildHumanoidSkeleton(guy.transform()), &hips);  // already has one
    EXPECT_EQ(world.objectCount(), before + kHumanBoneCount);
}

TEST_F(HumanoidTest, TheAnimatorWritesItsPoseToTheBones) {
    Animator& a = Character();
    PoseAt(a, "Locomotion", 0);
    a.SetFloat("MotionSpeed", 3);
    // Part of a second at a running speed, to catch the legs in mid-swing and not at rest.
    world.Simulate(0.3f);
    for (int i = 0; i < kHumanBoneCount; ++i) {
        const Quaternion q = a.GetBoneTransform(static_cast<B>(i))->localRotation();
        // A quaternion and its negative are the same rotation, so the dot product may come out as
        // 1 or -1, and its size is what counts.
        EXPECT_NEAR(std::fabs(glm::dot(q, a.pose().rotations[i])), 1.0f, 1e-5f) << i;
    }
    EXPECT_EQ(a.GetBoneTransform(B::Hips)->localPosition(), a.pose().hipsPosition);
    // Only the hips move; the other joints keep their rest offsets.
    EXPECT_EQ(a.GetBoneTransform(B::LeftLeg)->localPosition(), HumanBoneRestPosition(B::LeftLeg));
    // w is the cosine of half the angle, so below 0.9999 means the thigh has turned by more than
    // about 1.6 degrees. Without this the loop above would also pass on a pose where nothing
    // moves.
    EXPECT_LT(std::fabs(a.GetBoneTransform(B::LeftUpLeg)->localRotation().w), 0.9999f);  // swung
}

// How far ahead of the hips the left foot is, in the character's own frame.
float LeftFootAhead(Animator& a) {
    // World z serves as "ahead" only because these characters are never turned. Taking the hips
    // away leaves the swing of the leg alone.
    return a.GetBoneTransform(B::LeftFoot)->position().z -
           a.GetBoneTransform(B::Hips)->position().z;
}

TEST_F(HumanoidTest, ANegativeMotionSpeedWalksTheCycleBackwards) {
    Animator& forward = Character("Forward");
    Animator& backward = Character("Backward");
    forward.SetFloat("MotionSpeed", 1.5f);  // a full walk: one cycle a second
    backward.SetFloat("MotionSpeed", -1.5f);
    PoseAt(forward, "Locomotion", 0);
    PoseAt(backward, "Locomotion", 0);

    // Entry i is taken after i + 1 frames of a 60-frame cycle. So behind[k - 1] is k frames in and
    // ahead[59 - k] is 60 - k frames in: for k = 5, five frames backwards must match fifty-five
    // forwards.
    std::vector<float> ahead, behind;
    for (int i = 0; i < 60; ++i) {
        world.Frame(kFrame);
        ahead.push_back(LeftFootAhead(forward));
        behind.push_back(LeftFootAhead(backward));
    }
    // Going forwards the left foot swings ahead first; backwards it swings behind first.
    EXPECT_GT(ahead[9], ahead[3]);
    // Entry 9 is ten frames in, a sixth of the cycle. The bound of 0.1 asks for a real stride and
    // not just a small drift the right way.
    EXPECT_GT(ahead[9], 0.1f);
    EXPECT_LT(behind[9], behind[3]);
    EXPECT_LT(behind[9], -0.1f);
    // The backward cycle is the forward one played in reverse.
    for (int k = 5; k < 55; k += 7)
        EXPECT_NEAR(behind[k - 1], ahead[59 - k], 1e-3f) << "frame " << k;
    // Both still count plays forwards.
    EXPECT_NEAR(backward.GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f, 1e-3f);
}

TEST_F(HumanoidTest, RunningSwingsHarderLowerAndQuickerThanWalking) {
    Animator& walk = Character("Walk");
    Animator& run = Character("Run");
    walk.SetFloat("MotionSpeed", 1.5f);
    run.SetFloat("MotionSpeed", 4.5f);
    PoseAt(walk, "Locomotion", 0);
    PoseAt(run, "Locomotion", 0);
    // The lows start above any height the hips can have, so the first frame replaces them. The
    // reaches start at 0 and so record only a foot ahead of the hips.
    float walkReach = 0, runReach = 0, walkLow = 2, runLow = 2;
    for (int i = 0; i < 60; ++i) {
        // One frame of the world moves both characters, so they are compared over the same stretch
        // of time.
        world.Frame(kFrame);
        walkReach = std::max(walkReach, LeftFootAhead(walk));
        runReach = std::max(runReach, LeftFootAhead(run));
        walkLow = std::min(walkLow, At(walk, B::Hips).y);
        runLow = std::min(runLow, At(run, B::Hips).y);
    }
    EXPECT_GT(runReach, walkReach);
    EXPECT_LT(runLow, walkLow);
    // normalizedTime counts whole cycles as well as the part played, so after the same time the
    // larger value is the quicker cycle.
    EXPECT_GT(run.GetCurrentAnimatorStateInfo(0).normalizedTime,
              walk.GetCurrentAnimatorStateInfo(0).normalizedTime * 1.3f);
    // A standing locomotion is a stand.
    walk.SetFloat("MotionSpeed", 0);
    world.Simulate(0.5f);
    EXPECT_NEAR(LeftFootAhead(walk), 0, 0.05f);
    EXPECT_GT(At(walk, B::HeadTopEnd).y, 1.75f);
}

TEST_F(HumanoidTest, LyingIsFlatOnTheGroundAndTheGetupEndsStanding) {
    Animator& a = Character();
    PoseAt(a, "Lying", 0.3f);
    EXPECT_LT(At(a, B::Hips).y, 0.3f);
    EXPECT_LT(At(a, B::HeadTopEnd).y, 0.5f);
    // Only the length along z matters here; the head may point either way.
    EXPECT_GT(std::fabs(At(a, B::HeadTopEnd).z - At(a, B::Hips).z), 0.6f);  // stretched out
    // Kept so that the getup can be held to starting where lying leaves the head, without a jump
    // between the two.
    const float lyingHead = At(a, B::HeadTopEnd).y;

    PoseAt(a, "Getup", 0);
    EXPECT_NEAR(At(a, B::HeadTopEnd).y, lyingHead, 0.1f);
    // On the way up the head must be well clear of the ground and still well short of standing, so
    // the motion cannot simply switch from one to the other.
    PoseAt(a, "Getup", 0.6f);
    EXPECT_GT(At(a, B::HeadTopEnd).y, 0.8f);
    EXPECT_LT(At(a, B::HeadTopEnd).y, 1.5f);
    // "Getup" does not loop, so time 1 is its last pose and not its first again.
    PoseAt(a, "Getup", 1);
    EXPECT_GT(At(a, B::HeadTopEnd).y, 1.75f);
    EXPECT_LT(At(a, B::LeftFoot).y, 0.12f);
}

TEST_F(HumanoidTest, TheLeapCrouchesThenDivesArmsFirst) {
    Animator& a = Character();
    PoseAt(a, "Stand", 0);
    // The crouch is measured against this, so it does not depend on the skeleton's exact hip
    // height.
    const float standingHips = At(a, B::Hips).y;
    PoseAt(a, "Leap", 0.15f);
    EXPECT_LT(At(a, B::Hips).y, standingHips - 0.15f);  // crouched
    PoseAt(a, "Leap", 0.7f);
    EXPECT_GT(At(a, B::HeadTopEnd).z - At(a, B::Hips).z, 0.5f);  // the body tipped forward
    EXPECT_GT(At(a, B::LeftHand).z, At(a, B::HeadTopEnd).z);     // hands ahead of the head
    PoseAt(a, "Leap", 1);
    EXPECT_LT(At(a, B::HeadTopEnd).y, 0.6f);  // on the belly
}

TEST_F(HumanoidTest, TheWaveRaisesTheRightHandOverTheHead) {
    Animator& a = Character();
    PoseAt(a, "Wave", 0.25f);
    EXPECT_GT(At(a, B::RightHand).y, At(a, B::HeadTopEnd).y);
    EXPECT_LT(At(a, B::LeftHand).y, At(a, B::Hips).y);
    PoseAt(a, "Air", 0);
    // The height from foot to hips is compared, so the result does not depend on how high the
    // motion carries the body.
    EXPECT_LT(At(a, B::Hips).y - At(a, B::LeftFoot).y, 0.85f);  // knees drawn up
    PoseAt(a, "Idle", 0);
    EXPECT_GT(At(a, B::HeadTopEnd).y, 1.75f);
}

TEST_F(HumanoidTest, ATransitionBlendsTheTwoPoses) {
    auto blend = Controller(R"({
      "parameters": [{"name": "Up", "type": "Trigger"}],
      "layers": [{"states": [{"name": "Lying", "motion": "lying", "loop": true},
                             {"name": "Stand", "motion": "none"}],
        "transitions": [{"from": "Lying", "to": "Stand", "duration": 1,
                         "conditions": [{"parameter": "Up", "mode": "set"}]}]}]})");
    Animator& a = Animated(*blend);
    BuildHumanoidSkeleton(a.transform());
    world.Simulate(0.1f);
    const float low = At(a, B::Hips).y;
    a.SetTrigger("Up");
    // Half of the one-second transition, where both poses should have a share.
    world.Simulate(0.5f);
    const float mid = At(a, B::Hips).y;
    // Now 1.1 s after the trigger, past the end of the transition, so only "Stand" is left.
    world.Simulate(0.6f);
    const float high = At(a, B::Hips).y;
    EXPECT_LT(low, 0.3f);
    EXPECT_NEAR(high, HumanBoneRestPosition(B::Hips).y, 1e-4f);
    // The middle must be clear of both ends by 0.2; a jump at the start or at the end of the
    // transition would fail one of the two checks.
    EXPECT_GT(mid, low + 0.2f);
    EXPECT_LT(mid, high - 0.2f);
}

TEST_F(HumanoidTest, AnUpperLayerPosesOnlyTheBonesOfItsMask) {
    auto layered = Controller(R"({
      "layers": [
        {"states": [{"name": "Stand", "motion": "none"}]},
        {"name": "Arms", "weight": 1, "mask": ["mixamorig:RightArm", "mixamorig:RightForeArm"],
         "states": [{"name": "Wave", "motion": "wave", "loop": true}]}]})");
    Animator& a = Animated(*layered);
    BuildHumanoidSkeleton(a.transform());
    world.Simulate(0.2f);
    // The hand is not in the mask; it goes up because it hangs from the masked arm bones.
    EXPECT_GT(At(a, B::RightHand).y, At(a, B::HeadTopEnd).y);
    EXPECT_NEAR(At(a, B::HeadTopEnd).y, 1.8f, 1e-4f);  // the rest stands as the base layer has it
    // Layer 0 is the base and 1 is "Arms". At weight 0 the arm must fall back to the base layer's
    // pose.
    a.SetLayerWeight(1, 0);
    world.Simulate(0.1f);
    EXPECT_LT(At(a, B::RightHand).y, At(a, B::Hips).y);
    EXPECT_EQ(a.GetLayerWeight(1), 0);
    EXPECT_EQ(a.GetLayerName(1), "Arms");
}

TEST_F(HumanoidTest, BonesTheObjectLacksAreLeftOut) {
    // Character is not used here, since it would build every bone.
    Animator& a = Animated(*(controller = Controller(kMotions)));
    // The only bone, made by hand under the name the animator looks for.
    Transform& hips = world.CreateObject("mixamorig:Hips", &a.transform()).transform();
    a.Play("Lying");
    world.Simulate(0.1f);
    EXPECT_EQ(a.GetBoneTransform(B::Hips), &hips);
    EXPECT_EQ(a.GetBoneTransform(B::Head), nullptr);
    EXPECT_EQ(hips.localPosition(), a.pose().hipsPosition);
    EXPECT_LT(hips.localPosition().y, 0.3f);
}

}  // namespace
}  // namespace engine::anim_test
