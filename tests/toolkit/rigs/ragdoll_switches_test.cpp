// The two ragdoll switches: EasyRagdoll's alive and dead modes, and RogdollToggle's bool.

#include "engine/anim/animator.h"
#include "rigs_fixture.h"
#include "toolkit/rigs/easy_ragdoll.h"
#include "toolkit/rigs/rogdoll_toggle.h"

namespace Korvel::rigs_test {
namespace {

using engine::Animator;
using engine::CapsuleCollider;
using engine::Collider;
using engine::GameObject;
using engine::Rigidbody;

// A character with its own body and capsule, an animator, and two bones below it (one
// nested in the other), each with a body and a capsule.
class Switches : public RigsTest {
  protected:
    void SetUp() override {
        RigsTest::SetUp();
        character = &Object("Character");
        ownCapsule = &character->AddComponent<CapsuleCollider>();
        ownBody = &character->AddComponent<Rigidbody>();
        animator = &character->AddComponent<Animator>();
        // The upper bone is made first because the lower one hangs below it. This nesting also
        // gives the order in which the muscles are expected later.
        upper = &Bone("mixamorig:LeftUpLeg", character->transform());
        lower = &Bone("mixamorig:LeftLeg", upper->transform());
    }

    // Both helpers dereference what GetComponent returns, so they may be used just on objects
    // known to have a body and a collider.
    static Rigidbody& BodyOf(GameObject& o) { return *o.GetComponent<Rigidbody>(); }
    static Collider& ColliderOf(GameObject& o) { return *o.GetComponent<Collider>(); }

    // Bones kinematic without gravity and their colliders off; the character's own body
    // simulated with gravity, its capsule and the animator on.
    void ExpectAnimated() const {
        for (GameObject* b : {upper, lower}) {
            EXPECT_TRUE(BodyOf(*b).isKinematic()) << b->name();
            EXPECT_FALSE(BodyOf(*b).useGravity()) << b->name();
            EXPECT_FALSE(ColliderOf(*b).enabled()) << b->name();
        }
        // ownBody is left to the callers because the two switches treat it differently: in the
        // animated state EasyRagdoll leaves it simulated, while RogdollToggle makes it kinematic
        // along with the bones.
        EXPECT_TRUE(animator->enabled());
        EXPECT_TRUE(ownCapsule->enabled());
    }
    void ExpectRagdoll() const {
        for (GameObject* b : {upper, lower}) {
            EXPECT_FALSE(BodyOf(*b).isKinematic()) << b->name();
            EXPECT_TRUE(BodyOf(*b).useGravity()) << b->name();
            EXPECT_TRUE(ColliderOf(*b).enabled()) << b->name();
        }
        // Here too ownBody is checked by the callers: EasyRagdoll makes it kinematic when dead,
        // RogdollToggle lets it be simulated like the bones.
        EXPECT_FALSE(animator->enabled());
        EXPECT_FALSE(ownCapsule->enabled());
    }

    GameObject* character = nullptr;
    CapsuleCollider* ownCapsule = nullptr;
    Rigidbody* ownBody = nullptr;
    Animator* animator = nullptr;
    GameObject* upper = nullptr;
    GameObject* lower = nullptr;
};

TEST_F(Switches, EasyRagdollWiresTheCharactersOwnPartsApartFromItsBones) {
    EasyRagdoll& r = character->AddComponent<EasyRagdoll>();
    r.GetMuscle();
    EXPECT_EQ(r.ani.Get(), animator);
    EXPECT_EQ(r.myBody.Get(), ownBody);
    EXPECT_EQ(r.myCollider.Get(), ownCapsule);
    // There are three bodies in the hierarchy but two muscles, since the character's own body is
    // kept apart in myBody. The parent bone comes before its child.
    ASSERT_EQ(r.muscles.size(), 2u);
    EXPECT_EQ(r.muscles[0].Get(), &BodyOf(*upper));
    EXPECT_EQ(r.muscles[1].Get(), &BodyOf(*lower));
    ASSERT_EQ(r.muscleColliders.size(), 2u);
    EXPECT_EQ(r.muscleColliders[1].Get(), &ColliderOf(*lower));
}

TEST_F(Switches, EasyRagdollDeadThenAliveRestoresTheAnimatedSetupExactly) {
    EasyRagdoll& r = character->AddComponent<EasyRagdoll>();
    r.GetMuscle();
    r.State(EasyRagdollType::Dead);
    EXPECT_EQ(r.State(), EasyRagdollType::Dead);
    ExpectRagdoll();
    // The character's own body switches the opposite way to the bones: it is held still without
    // gravity while they fall, and is simulated again once they are animated.
    EXPECT_TRUE(ownBody->isKinematic());
    EXPECT_FALSE(ownBody->useGravity());

    r.State(EasyRagdollType::Alive);
    ExpectAnimated();
    EXPECT_FALSE(ownBody->isKinematic());
    EXPECT_TRUE(ownBody->useGravity());
}

TEST_F(Switches, EasyRagdollAppliesItsModeOnItsFirstFrame) {
    EasyRagdoll& r = character->AddComponent<EasyRagdoll>();
    r.GetMuscle();
    EXPECT_FALSE(BodyOf(*upper).isKinematic());  // nothing applied yet
    // GetMuscle merely fills the references. The first frame applies the mode, and as State was
    // not called, this also shows that the default is Alive.
    Frames(1);
    ExpectAnimated();
}

TEST_F(Switches, EasyRagdollWithNoBonesStillSwitchesTheCharacter) {
    EasyRagdoll& r = character->AddComponent<EasyRagdoll>();
    r.GetMuscle();
    // Clearing the lists after GetMuscle leaves ani, myBody and myCollider set, so the character's
    // own parts are switched without depending on any bone.
    r.muscles.clear();
    r.muscleColliders.clear();
    r.State(EasyRagdollType::Dead);
    EXPECT_FALSE(animator->enabled());
    EXPECT_FALSE(ownCapsule->enabled());
    EXPECT_TRUE(ownBody->isKinematic());
    EXPECT_FALSE(BodyOf(*upper).isKinematic());  // untouched
}

TEST_F(Switches, EasyRagdollIgnoresAModeItDoesNotKnow) {
    EasyRagdoll& r = character->AddComponent<EasyRagdoll>();
    r.GetMuscle();
    r.State(EasyRagdollType::Dead);
    // The value lies outside the enum. The parts stay as Dead left them; what State() reports
    // afterwards is not checked here.
    r.State(static_cast<EasyRagdollType>(7));
    ExpectRagdoll();
}

TEST_F(Switches, RogdollToggleStartsAnimated) {
    // No wiring call and no frame come in between: adding the component is enough to gather the
    // bodies and apply the animated state. Bones must therefore exist before it is added.
    RogdollToggle& t = character->AddComponent<RogdollToggle>();
    EXPECT_FALSE(t.Toggle());
    ExpectAnimated();
    // Its own body is one of the gathered bodies too.
    EXPECT_TRUE(ownBody->isKinematic());
}

TEST_F(Switches, RogdollToggleOnSwitchesTheRootColliderOffThoughTheLoopTurnedItOn) {
    RogdollToggle& t = character->AddComponent<RogdollToggle>();
    // The character's capsule is among the gathered colliders, so the loop enables it with the
    // bones' colliders. It has to be switched off after the loop; the other way round it would end
    // up on.
    t.Toggle(true);
    EXPECT_TRUE(t.Toggle());
    ExpectRagdoll();
    EXPECT_FALSE(ownBody->isKinematic());
    EXPECT_FALSE(ownCapsule->enabled());

    // On the way back the same order counts: the loop disables the capsule with the rest, and the
    // step after it turns the capsule on again.
    t.Toggle(false);
    ExpectAnimated();
    EXPECT_TRUE(ownCapsule->enabled());
}

TEST_F(Switches, RogdollToggleSkipsBodiesWithoutACollider) {
    // The bare body is added before the toggle, because the toggle gathers its bodies when it is
    // added and would otherwise miss this one.
    GameObject& bare = Object("bare", &lower->transform());
    Rigidbody& body = bare.AddComponent<Rigidbody>();
    RogdollToggle& t = character->AddComponent<RogdollToggle>();
    EXPECT_TRUE(body.isKinematic());
    t.Toggle(true);
    // The body is switched both ways though it has no collider to go with it, and the bone above
    // it still gets its own collider back.
    EXPECT_FALSE(body.isKinematic());
    EXPECT_TRUE(ColliderOf(*lower).enabled());
}

}  // namespace
}  // namespace Korvel::rigs_test
