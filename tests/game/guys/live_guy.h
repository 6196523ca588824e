#pragma once
// Whole guys in a small scene built in code, as the templates build them, with the real
// state classes: a floor, the guys' layer matrix, a camera rig, and guys made of
//
//   root                       at the birth place
//     Character   (Guy 8)      PlayerBody, CharacterController, MovementInput,
//                              ThirdPersonController, Animator (animators/guy),
//                              FullBodyIK, InteractionSystem, BodyInteractionPose,
//                              NavMeshAgent (rivals, on request)
//       Body                   bodyParent: the animated skeleton and the hands' drag grips
//       Radar     (Radar 10)   sphere trigger + RadarSystem, switched off until Idle
//       PsRun, PsJump, PsFaint particle stand-ins (objects switched on to play)
//     Puppet      (Ragdoll 9)  Puppet with the ragdoll, hips first; its revive root is the
//                              Character
//       BodyHit   (Ragdoll 9)  trigger capsule riding on the hips
//
// Stepped a frame of 1/60 s at a time. The match's "GameType" scene variable stays unset
// unless a test sets it, so rivals that become Idle keep the NPC state Idle and stand still
// (LetsMove does nothing outside a running match).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/animator_system.h"
#include "engine/anim/humanoid.h"
#include "engine/character/movement_input.h"
#include "engine/character/third_person_controller.h"
#include "engine/graph/scene_variables.h"
#include "engine/input/input.h"
#include "engine/input/scripted_joystick.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/navigation_system.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/virtual_camera.h"
#include "engine/rig/full_body_ik.h"
#include "engine/rig/humanoid_ragdoll.h"
#include "engine/rig/interaction.h"
#include "engine/rig/puppet.h"
#include "engine/rig/rig_system.h"
#include "engine/scene/asset.h"
#include "engine/scene/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/toggle.h"
#include "game/guys/body_hit.h"
#include "game/guys/guy_setting.h"
#include "game/guys/guy_types.h"
#include "game/guys/player_body.h"
#include "game/guys/radar_system.h"
#include "game/match/game_reset.h"
#include "game/match/player_controller.h"
#include "toolkit/camera/camera_manager.h"
#include "toolkit/core/animator_helper_types.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/movement/player_character_input_manager.h"
#include "toolkit/rigs/body_interaction_pose.h"
#include "toolkit/scoring/score_manager.h"

namespace guytest {

inline constexpr int kGuyLayer = 8;
inline constexpr int kRagdollLayer = 9;
inline constexpr int kRadarLayer = 10;
inline constexpr int kHoleLayer = 11;
inline constexpr float kFrame = 1.0f / 60.0f;

// The guys' layer pairs that never touch: a capsule and any ragdoll (its own or another's),
// the radar and anything but a guy's capsule, holes and what is no capsule.
inline void SetGuyLayerMatrix() {
    engine::Physics::IgnoreLayerCollision(kGuyLayer, kRagdollLayer);
    for (int other : {0, kRagdollLayer, kRadarLayer, kHoleLayer}) {
        engine::Physics::IgnoreLayerCollision(kRadarLayer, other);
        engine::Physics::IgnoreLayerCollision(kHoleLayer, other);
    }
}

struct LiveGuyOptions {
    bool npc = true;
    bool agent = false;             ///< a NavMeshAgent on the character (rivals)
    float yaw = 0;                  ///< heading of the root, degrees (0 faces +Z)
    GuySetting* setting = nullptr;  ///< none: the constructor defaults
    float radarRadius = 2;          ///< reach of the lock-on trigger
    float waitTime = 1;             ///< the radar's lock time
};

struct LiveGuy {
    engine::GameObject* root = nullptr;
    engine::GameObject* character = nullptr;
    PlayerBody* body = nullptr;
    engine::CharacterController* capsule = nullptr;
    engine::MovementInput* input = nullptr;
    engine::ThirdPersonController* mover = nullptr;
    engine::Animator* animator = nullptr;
    engine::NavMeshAgent* agent = nullptr;
    RadarSystem* radar = nullptr;
    BodyHit* bodyHit = nullptr;
    engine::Transform* bodyParent = nullptr;
    engine::HumanoidRagdoll ragdoll;

    PlayerStateType State() const { return body->CurrentState(); }
    engine::Vector3 Position() const { return character->transform().position(); }
    engine::Puppet& Puppet() const { return *ragdoll.puppet; }
    bool RadarOn() const { return radar->gameObject().activeSelf(); }
};

// One guy in the template layout, under `parent` (or at the top of the scene).
inline LiveGuy BuildLiveGuy(const std::string& name, const engine::Vector3& at,
                            const LiveGuyOptions& options = {},
                            engine::Transform* parent = nullptr) {
    engine::World& world = engine::World::Get();
    LiveGuy g;
    g.root = &world.CreateObject(name, parent);
    g.root->transform().position(at);
    g.root->transform().eulerAngles({0, options.yaw, 0});

    g.character = &world.CreateObject("Character", &g.root->transform());
    g.character->layer(kGuyLayer);
    g.capsule = &g.character->AddComponent<engine::CharacterController>();
    g.capsule->radius(0.35f);
    g.capsule->height(1.8f);
    g.capsule->center({0, 0.9f, 0});
    g.input = &g.character->AddComponent<engine::MovementInput>();
    g.animator = &g.character->AddComponent<engine::Animator>();
    g.animator->runtimeAnimatorController(
        &engine::Assets::Load<engine::AnimatorController>("animators/guy"));
    engine::GameObject& bodyObject = world.CreateObject("Body", &g.character->transform());
    g.bodyParent = &bodyObject.transform();
    engine::BuildHumanoidSkeleton(bodyObject.transform());
    g.mover = &g.character->AddComponent<engine::ThirdPersonController>();
    g.mover->animator(g.animator);
    auto& ik = g.character->AddComponent<engine::FullBodyIK>();
    auto& hands = g.character->AddComponent<engine::InteractionSystem>();
    hands.ik(&ik);
    auto& pose = g.character->AddComponent<Korvel::BodyInteractionPose>();
    // The drag grips: in front of the body at waist height, turned with it.
    for (int side = 0; side < 2; ++side) {
        engine::GameObject& grip =
            world.CreateObject(side == 0 ? "LeftGrip" : "RightGrip", &bodyObject.transform());
        grip.transform().localPosition({side == 0 ? -0.2f : 0.2f, 0.9f, 0.35f});
        auto& object = grip.AddComponent<engine::InteractionObject>();
        (side == 0 ? pose.handsTarget.left : pose.handsTarget.right) = &grip.transform();
        (side == 0 ? pose.handsTarget.leftObj : pose.handsTarget.rightObj) = &object;
    }
    if (options.agent) g.agent = &g.character->AddComponent<engine::NavMeshAgent>();

    engine::GameObject& puppetObject = world.CreateObject("Puppet", &g.root->transform());
    puppetObject.layer(kRagdollLayer);
    g.ragdoll = engine::BuildHumanoidRagdoll(puppetObject, bodyObject.transform(),
                                             {.layer = kRagdollLayer});

    g.body = &g.character->AddComponent<PlayerBody>();
    PlayerBody& b = *g.body;
    b.NPC = options.npc;
    b.setting = options.setting;
    b.ani = g.animator;
    b.IK = &ik;
    b.puppet = g.ragdoll.puppet;
    b.personController = g.mover;
    b.body = &bodyObject;
    b.characterCtrl = g.capsule;
    b.pose = &pose;
    b.interactionSystem = &hands;
    b.input = g.input;
    b.agent = g.agent;
    b.bodyParent = g.bodyParent;
    b.leftJoint = g.ragdoll.leftGrip;
    b.rightJoint = g.ragdoll.rightGrip;
    b.leftHand = g.ragdoll.leftHand;
    b.rightHand = g.ragdoll.rightHand;
    b.leftFoot = g.ragdoll.leftFoot;
    b.rightFoot = g.ragdoll.rightFoot;
    b.hips = &g.ragdoll.hips->transform();
    for (auto [field, label] :
         {std::pair{&b.psRun, "PsRun"}, {&b.psJump, "PsJump"}, {&b.psFaint, "PsFaint"}}) {
        engine::GameObject& ps = world.CreateObject(label, &g.character->transform());
        ps.SetActive(false);
        *field = &ps;
    }

    engine::GameObject& radarObject = world.CreateObject("Radar", &g.character->transform());
    radarObject.layer(kRadarLayer);
    auto& reach = radarObject.AddComponent<engine::SphereCollider>();
    reach.radius(options.radarRadius);
    reach.center({0, 0.9f, 0});
    reach.isTrigger(true);
    g.radar = &radarObject.AddComponent<RadarSystem>();
    g.radar->guy = g.body;
    g.radar->waitTime = options.waitTime;
    g.radar->layer = engine::LayerBit(kGuyLayer);
    radarObject.SetActive(false);
    b.radar = g.radar;

    engine::GameObject& hitObject = world.CreateObject("BodyHit", &puppetObject.transform());
    hitObject.layer(kRagdollLayer);
    g.bodyHit = &hitObject.AddComponent<BodyHit>();
    g.bodyHit->OnValidate();
    g.bodyHit->capCld->height(1.8f);
    g.ragdoll.puppet->followers().emplace_back(&hitObject.transform());
    // As the templates have it: the character rides with the body while it lies limp.
    g.ragdoll.puppet->reviveRoot(&g.character->transform());
    return g;
}

class LiveGuyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::World& world = engine::World::Get();
        ResetGame();
        engine::RegisterRigTypes();
        Korvel::RegisterAnimatorHelperTypes();
        // Other fixtures of this binary leave stand-ins under the state names.
        RegisterGuyTypes();
        SetGuyLayerMatrix();

        engine::GameObject& floor = world.CreateObject("Floor");
        floor.transform().position({0, -0.5f, 0});
        floor.AddComponent<engine::BoxCollider>().size({60, 1, 60});

        engine::GameObject& rig = world.CreateObject("CameraRig");
        auto& lens = world.CreateObject("VirtualCamera").AddComponent<engine::VirtualCamera>();
        auto& toggle = world.CreateObject("FollowToggle").AddComponent<engine::Toggle>();
        auto& cameraManager = rig.AddComponent<Korvel::CameraManager>();
        cameraManager.myCamera = &lens;
        cameraManager.isFollowPlayerToggle = &toggle;
    }
    void TearDown() override { ResetGame(); }

    LiveGuy Guy(const engine::Vector3& at, LiveGuyOptions options = {}) {
        if (!options.setting) options.setting = &setting;
        return BuildLiveGuy("Guy" + std::to_string(count_++), at, options);
    }
    LiveGuy Player(const engine::Vector3& at, LiveGuyOptions options = {}) {
        options.npc = false;
        return Guy(at, options);
    }

    // The input manager driving the player's guy from a stick held by the test.
    engine::ScriptedJoystick& Stick(const LiveGuy& player) {
        engine::World& world = engine::World::Get();
        auto& joystick = world.CreateObject("Joystick").AddComponent<engine::ScriptedJoystick>();
        auto& manager =
            world.CreateObject("InputManager").AddComponent<Korvel::PlayerCharacterInputManager>();
        manager.type = Korvel::PlayerCharacterInputSystemType::ThirdPerson;
        manager.joystick = &joystick;
        manager.SetTarget(&player.character->transform());
        return joystick;
    }

    // The guy's row in the score registry.
    static int32_t Score(const LiveGuy& g) {
        const Korvel::PlayerScoreRow row =
            Korvel::ScoreManagerEx::Find(Korvel::ScoreManager::Instance().Players(),
                                         engine::Ref<engine::Transform>(&g.character->transform()));
        return row ? row->score : -1;
    }

    // The match starts: every guy goes from Wait to Idle.
    static void StartMatch() { Korvel::EventManager::GameType.Invoke(true); }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::World::Get().Frame(kFrame);
    }
    static void Seconds(float s) { Frames(static_cast<int>(std::lround(s / kFrame))); }
    // Steps until `done` holds or `limit` seconds have passed; the seconds it took.
    template <class Done>
    static float Until(Done done, float limit) {
        int frames = 0;
        const int most = static_cast<int>(std::lround(limit / kFrame));
        while (!done() && frames < most) {
            Frames(1);
            ++frames;
        }
        return frames * kFrame;
    }

    GuySetting setting;

  private:
    int count_ = 0;
};

}  // namespace guytest
