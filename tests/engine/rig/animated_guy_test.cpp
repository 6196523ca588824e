// Whole guys with an animator: the puppet follows the pose the animator wrote that same
// frame, and a carrier walking backwards with its hands in the drag pose pulls a fainted
// guy along by the feet with its ragdoll's own grips.

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/animator_system.h"
#include "engine/rig/interaction.h"
#include "rig_fixture.h"

namespace engine::testing {
namespace {

using B = HumanBone;
using E = BipedEffector;

constexpr const char* kLocomotion = R"({
  "parameters": [{"name": "MotionSpeed", "type": "Float", "default": 0}],
  "layers": [{"states": [{"name": "Move", "motion": "locomotion", "length": 1, "loop": true,
                          "blendParameter": "MotionSpeed"}]}]
})";

class AnimatedGuys : public RigTest {
  protected:
    void SetUp() override {
        RigTest::SetUp();
        RegisterAnimTypes();
        controller = AnimatorController::FromJson(nlohmann::json::parse(kLocomotion));
    }

    Animator& Animate(Guy& g, float motionSpeed) {
        Animator& a = g.character->AddComponent<Animator>();
        a.runtimeAnimatorController(controller.get());
        a.SetFloat("MotionSpeed", motionSpeed);
        return a;
    }

    std::unique_ptr<AnimatorController> controller;
};

TEST_F(AnimatedGuys, AWalkingGuysRagdollHoldsThePoseOfTheSameFrame) {
    Floor();
    Guy g = MakeGuy("Guy", {0, 0, 0});
    Animate(g, 1.5f);
    Frames(1);
    float footTravel = 0;
    Vector3 lastFoot = g.Ragdoll(B::LeftFoot).position();
    for (int i = 0; i < 120; ++i) {
        g.character->transform().position({0, 0, 1.5f * kFrame * i});
        Frames(1);
        ASSERT_LT(FollowError(g), 1e-4f) << "frame " << i;
        footTravel += glm::length(g.Ragdoll(B::LeftFoot).position() - lastFoot);
        lastFoot = g.Ragdoll(B::LeftFoot).position();
    }
    // The legs swing: a foot travels further than the body.
    EXPECT_GT(footTravel, 1.5f * 2 * 1.1f);
}

TEST_F(AnimatedGuys, ACarrierWalkingBackwardsDragsAFaintedGuyByTheFeet) {
    Floor();
    Guy fainted = MakeGuy("Fainted", {-1.2f, 0, 0});
    Animate(fainted, 0);
    Frames(1);
    fainted.puppet().state(PuppetState::Dead);
    fainted.ragdoll.hips->velocity({-1.5f, 0, 0});  // knocked over away from the carrier
    Seconds(2);

    // The carrier faces the body (-X) and will walk away from it backwards (+X).
    Guy carrier = MakeGuy("Carrier", {0, 0, 0});
    carrier.character->transform().localRotation(AngleAxis(-90, kUp));
    Animator& animator = Animate(carrier, 0);
    InteractionSystem& hands = carrier.character->AddComponent<InteractionSystem>();
    InteractionObject* grips[2];
    for (int i = 0; i < 2; ++i) {
        GameObject& o = world.CreateObject(i == 0 ? "left grip" : "right grip",
                                           &carrier.character->transform());
        o.transform().localPosition({i == 0 ? -0.2f : 0.2f, 1.0f, 0.3f});
        grips[i] = &o.AddComponent<InteractionObject>();
    }
    Frames(1);

    // What taking hold does: both hands to the drag pose, both feet to the hands' grips.
    ASSERT_TRUE(hands.StartInteraction(E::LeftHand, grips[0], true));
    ASSERT_TRUE(hands.StartInteraction(E::RightHand, grips[1], true));
    carrier.ragdoll.leftGrip->connectedBody(fainted.ragdoll.leftFoot);
    carrier.ragdoll.rightGrip->connectedBody(fainted.ragdoll.rightFoot);
    animator.SetFloat("MotionSpeed", -1.7f);
    const Vector3 hipsBefore = fainted.Ragdoll(B::Hips).position();
    for (int i = 1; i <= 180; ++i) {
        carrier.character->transform().position({1.7f * kFrame * i, 0, 0});
        Frames(1);
    }

    const Vector3 hips = fainted.Ragdoll(B::Hips).position();
    const Vector3 carrierAt = carrier.character->transform().position();
    EXPECT_TRUE(carrier.ragdoll.leftGrip->isConnected());
    EXPECT_TRUE(carrier.ragdoll.rightGrip->isConnected());
    EXPECT_GT(hips.x - hipsBefore.x, 3.5f);  // it came along
    EXPECT_LT(hips.x, carrierAt.x - 0.5f);   // in front of the carrier, who walks away backwards
    EXPECT_LT(hips.y, 0.6f);                 // dragged on the ground, not carried
    for (const PuppetMuscle& m : fainted.puppet().muscles())
        EXPECT_LT(glm::length(m.bone->position() - hips), 1.2f) << m.bone->name() << " came apart";
    // The carrier's hands stay on the pose: kinematic, where the IK put the animated hands.
    EXPECT_LT(FollowError(carrier), 1e-4f);
    EXPECT_LT(
        glm::length(carrier.Ragdoll(B::LeftHand).position() - grips[0]->transform().position()),
        0.01f);
}

}  // namespace
}  // namespace engine::testing
