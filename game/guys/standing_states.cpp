/*
 * Drives a guy through waiting, walking and leaping, and decides who faints when two guys collide.
 * Idle brings the radar back after a cooling time and switches it off on leaving; the radar's
 * completed lock sets the guy's target and moves it to RushAt. RushAt turns that target into
 * movement input, watches the animator's ground flag for take-off and landing, and returns to Idle
 * when the get-up animation ends. The enter and exit hooks call NormalStateBase first and then
 * work on Self.
 */
#include "game/guys/standing_states.h"

#include <glm/geometric.hpp>

#include "engine/anim/animator.h"
#include "engine/character/movement_input.h"
#include "engine/character/third_person_controller.h"
#include "engine/core/class_registry.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/rig/interaction.h"
#include "engine/rig/puppet.h"
#include "engine/scene/game_object.h"
#include "game/guys/guy_setting.h"
#include "game/guys/radar_system.h"
#include "toolkit/camera/camera_manager.h"
#include "toolkit/core/animator_state_listeners.h"
#include "toolkit/core/common_korvel.h"
#include "toolkit/movement/player_character_input_manager.h"
#include "toolkit/scoring/score_manager.h"

namespace {

// Compared letter for letter in BehaviourExit, so it has to match the name the animator listeners
// report; otherwise the end of the get-up would not bring a rusher back to Idle.
constexpr std::string_view kGetUpState = "Frank_Platformer@Getup02";

}  // namespace

void Particles(const engine::Ref<engine::GameObject>& ps, bool on) {
    if (engine::GameObject* o = ps.Get()) o->SetActive(on);
}

int PlayerStateRushAt::Grounded = engine::Animator::StringToHash("Grounded");

const GuySetting& SettingOf(const PlayerBody& guy) {
    // One shared object that lives as long as the program, so the returned reference stays valid
    // for a guy without settings.
    static const GuySetting defaults;
    return guy.setting ? *guy.setting : defaults;
}

PlayerBody* HitGuy(const PlayerBody& self, const engine::ControllerColliderHit& hit) {
    engine::GameObject* other = hit.gameObject();
    if (!other || other->layer() != self.gameObject().layer()) return nullptr;
    return other->GetComponent<PlayerBody>();
}

// ---------------------------------------------------------------- Wait

void PlayerStateWait::StateEnter(engine::Component& host) {
    NormalStateBase::StateEnter(host);
    Self->NpcState(NpcStateType::Idle);
}

void PlayerStateWait::StateExit(engine::Component& host) {
    NormalStateBase::StateExit(host);
    // While this is above zero, the Idle controller-hit hook ignores rushers.
    Self->invincible = SettingOf(*Self).invincible;
}

// ---------------------------------------------------------------- Idle

void PlayerStateIdle::StateEnter(engine::Component& host) {
    NormalStateBase::StateEnter(host);
    PlayerBody& guy = *Self;
    const GuySetting& setting = SettingOf(guy);
    if (engine::InteractionSystem* hands = guy.interactionSystem.Get()) hands->StopAll();
    // Idle starts with empty hands. The false marks a plain release, where ScoreHole passes true
    // for a delivery.
    guy.ReleaseBody(false);
    engine::MovementInput* input = guy.input.Get();
    if (input) input->sprint = false;
    if (guy.NPC) {
        if (input) input->move = {0, 0};
        guy.LetsMove();
        if (engine::NavMeshAgent* agent = guy.agent.Get()) agent->speed(setting.speed);
    } else {
        // Pairs with StateExit, which pauses the player's input again.
        Korvel::PlayerCharacterInputManager::Instance().Pause = false;
    }
    if (engine::ThirdPersonController* mover = guy.personController.Get()) {
        mover->moveSpeed(setting.speed);
        // Derived from the walking speed, so one setting scales both; RushAt is the state that
        // turns sprint on.
        mover->sprintSpeed(setting.speed * engine::ThirdPersonController::kSprintFactor);
        mover->jumpHeight(setting.jumpHeight);
    }
    if (engine::CharacterController* capsule = guy.characterCtrl.Get()) capsule->enabled(true);
    if (RadarSystem* radar = guy.radar.Get(); radar && !radar->gameObject().activeSelf()) {
        // Drops a call still pending from before, so that two cooling times never run side by
        // side.
        cache.Kill();
        // The delayed call holds a handle instead of a pointer: the radar may be destroyed during
        // the cooling time, and Get then yields null.
        const engine::Ref<engine::GameObject> radarObject(&radar->gameObject());
        cache = Korvel::CommonKorvel::Invoke(setting.radarCoolingTime, [radarObject] {
            if (engine::GameObject* o = radarObject.Get()) o->SetActive(true);
        });
    }
    if (engine::Puppet* puppet = guy.puppet.Get();
        puppet && puppet->state() == engine::PuppetState::Dead) {
        puppet->state(engine::PuppetState::Alive);
        StandOnTheGround(guy);
    }
    Particles(guy.psRun, true);
}

void PlayerStateIdle::StateExit(engine::Component& host) {
    NormalStateBase::StateExit(host);
    PlayerBody& guy = *Self;
    if (guy.NPC)
        guy.NpcState(NpcStateType::Idle);
    else
        Korvel::PlayerCharacterInputManager::Instance().Pause = true;
    if (RadarSystem* radar = guy.radar.Get()) {
        // Without this, a guy leaving Idle before the cooling time is over would have its radar
        // switched on in the middle of another state.
        cache.Kill();
        cache = {};
        // Also runs the radar's OnDisable, which drops any lock it holds.
        radar->gameObject().SetActive(false);
    }
    Particles(guy.psRun, false);
}

// Covers the case where this guy's own capsule does the running into. The rusher gets no points
// here; those come from the rusher's own hit hook.
void PlayerStateIdle::ControllerHit(const engine::ControllerColliderHit& hit) {
    if (Self->invincible > 0) return;
    PlayerBody* other = HitGuy(*Self, hit);
    if (other && other->CurrentState() == PlayerStateType::RushAt)
        Self->CurrentState(PlayerStateType::Faint);
}

// ---------------------------------------------------------------- RushAt

void PlayerStateRushAt::StateEnter(engine::Component& host) {
    NormalStateBase::StateEnter(host);
    // Cleared on each entry, since the previous rush left it true if it landed, and StateUpdate
    // and ControllerHit do nothing while it is set.
    animation = false;
    PlayerBody& guy = *Self;
    if (guy.NPC) {
        guy.NpcState(NpcStateType::Idle);
        // The rush moves by the controller, not by the navigation agent the brain just stopped.
        if (engine::ThirdPersonController* mover = guy.personController.Get()) mover->enabled(true);
    } else {
        Korvel::CameraManager::Instance().ZoomIn(1, 0.75f);
    }

    dire = {0, 0};
    if (engine::Transform* target = guy.target.Get()) {
        // The height difference counts in the length, so a target above or below gives a
        // shorter planar direction.
        const engine::Vector3 d = target->position() - guy.transform().position();
        // For an offset of (3, 0, 4) the length is 5 and dire becomes (0.6, 0.8); with a height
        // difference of 12 the length is 13 and dire is only about (0.23, 0.31).
        const float length = glm::length(d);
        // Guards the division. A target at the same spot, like no target at all, leaves dire at
        // zero and the guy jumps without a direction.
        if (length > 0.00001f) dire = {d.x / length, d.z / length};
    }
    engine::Animator* ani = guy.ani.Get();
    // The starting point for StateUpdate, which looks for a change from this reading.
    grounded = ani ? ani->GetBool(Grounded) : true;
    if (engine::MovementInput* input = guy.input.Get()) {
        input->sprint = true;
        input->move = dire;
        input->jump = true;
    }
    if (RadarSystem* radar = guy.radar.Get()) radar->gameObject().SetActive(false);
    if (ani) ani->SetTrigger("RushAt");
    // A burst: switched off first so that one still playing from the last rush starts over.
    Particles(guy.psJump, false);
    Particles(guy.psJump, true);
    if (ani) {
        // StateExit has to remove exactly what is added here and below. A handler left behind
        // would send the guy to Idle from some later state when the get-up animation ends.
        ani->ForEachBehaviour<Korvel::SingleStateMachineBehaviour>(
            [this](auto& b) { b.OnStateExitEvent.Add(this, &PlayerStateRushAt::BehaviourExit); });
        ani->ForEachBehaviour<Korvel::StateMachineBehaviorListener>(
            [this](auto& b) { b.OnStateExitEvent.Add(this, &PlayerStateRushAt::BehaviourExit); });
    }
}

void PlayerStateRushAt::StateUpdate(engine::Component&) {
    PlayerBody& guy = *Self;
    if (engine::Puppet* puppet = guy.puppet.Get();
        puppet && puppet->state() == engine::PuppetState::Dead) {
        guy.CurrentState(PlayerStateType::Faint);
        // The state has just been changed, so nothing below may act on this rush any more.
        return;
    }
    if (animation) return;
    engine::Animator* ani = guy.ani.Get();
    // With readings true, true, false, true, the first two return early, the third sets grounded
    // to false and the fourth calls StandUp. A rush begun in the air starts with grounded false,
    // so its first true reading counts as the landing.
    const bool a = ani ? ani->GetBool(Grounded) : true;
    // Still on the ground: the leap has not lifted off yet.
    if (grounded && a == grounded) return;
    if (a) {
        StandUp();
        return;
    }
    grounded = false;
}

void PlayerStateRushAt::StateExit(engine::Component& host) {
    NormalStateBase::StateExit(host);
    PlayerBody& guy = *Self;
    if (engine::Animator* ani = guy.ani.Get()) {
        ani->ForEachBehaviour<Korvel::SingleStateMachineBehaviour>([this](auto& b) {
            b.OnStateExitEvent.Remove(this, &PlayerStateRushAt::BehaviourExit);
        });
        ani->ForEachBehaviour<Korvel::StateMachineBehaviorListener>([this](auto& b) {
            b.OnStateExitEvent.Remove(this, &PlayerStateRushAt::BehaviourExit);
        });
    }
    // The input object outlives the rush, so a direction or sprint left in it would carry over
    // into the next state.
    if (engine::MovementInput* input = guy.input.Get()) {
        input->move = {0, 0};
        input->sprint = false;
    }
}

// Only ends the movement: the guy stays in RushAt until BehaviourExit sees the get-up animation
// finish.
void PlayerStateRushAt::StandUp() {
    animation = true;
    if (engine::MovementInput* input = Self->input.Get()) {
        input->sprint = false;
        input->move = {0, 0};
    }
}

void PlayerStateRushAt::BehaviourExit(int /*index*/, const std::string& name) {
    if (name == kGetUpState) Self->CurrentState(PlayerStateType::Idle);
}

void PlayerStateRushAt::ControllerHit(const engine::ControllerColliderHit& hit) {
    // One knock per glide, and none once landed. A glide killed from outside (every tween
    // is stopped before a scene reload) never completes, so the handle alone would block
    // this rusher's knocks for good: ask whether it still runs.
    if (tweenerCache.IsActive() || animation) return;
    PlayerBody* other = HitGuy(*Self, hit);
    if (!other) return;
    PlayerBody& rusher = *Self;
    // A guy in a state not listed, such as one already fainted, is neither knocked again nor worth
    // points.
    switch (other->CurrentState()) {
        case PlayerStateType::Idle:
        case PlayerStateType::Drag: {
            Korvel::ScoreManagerEx::AddScore(engine::Ref<engine::Transform>(&rusher.transform()),
                                             1);
            other->CurrentState(PlayerStateType::Faint);
            const engine::Ref<engine::MovementInput> input = rusher.input;
            // Scales dire by x as x runs from 1 to 0 in 0.2 s. The factors multiply up, so the
            // stop is quicker than x itself: updates at 0.75, 0.5 and 0.25 leave 0.75, 0.375 and
            // about 0.09 of the starting direction. While this runs, the check at the top refuses
            // further knocks.
            tweenerCache = engine::TweenService::Get()
                               .To([] { return 1.f; },
                                   [this, input](float x) {
                                       dire *= x;
                                       if (engine::MovementInput* in = input.Get()) in->move = dire;
                                   },
                                   0.f, 0.2f)
                               .SetTarget(rusher.handleId())
                               .OnComplete([this, input] {
                                   if (engine::MovementInput* in = input.Get()) in->move = {0, 0};
                                   // Empties the handle, so the next contact is no longer held off
                                   // by a finished glide.
                                   tweenerCache = {};
                               });
            break;
        }
        case PlayerStateType::RushAt:
            // Both faint from this one hit and nobody scores. Neither is in RushAt afterwards, so
            // the same meeting is not counted again from the other side.
            other->CurrentState(PlayerStateType::Faint);
            rusher.CurrentState(PlayerStateType::Faint);
            break;
        default:
            break;
    }
}

void RegisterStandingStates() {
    // The string is the key the state tables use, so changing it means changing them too.
    engine::ClassRegistry::Register<PlayerStateWait>(engine::kMainModule, "PlayerStateWait");
    engine::ClassRegistry::Register<PlayerStateIdle>(engine::kMainModule, "PlayerStateIdle");
    engine::ClassRegistry::Register<PlayerStateRushAt>(engine::kMainModule, "PlayerStateRushAt");
}
