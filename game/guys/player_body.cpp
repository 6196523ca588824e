/*
 * Drives one guy: it joins the roster and the score, runs a player state and an NPC state side by
 * side, and handles pick-up, release, rebirth and match start and end. CatchBy links carrier and
 * body and puts them in Drag and Drop; ReleaseBody cuts that link. For rivals, LetsMove chooses
 * the next NPC state, and those states call it again when they run out of things to do. The links
 * are always set before the state switch that reads them, an order that changes here must keep.
 */
#include "game/guys/player_body.h"

#include <glm/geometric.hpp>

#include "engine/anim/animator.h"
#include "engine/character/movement_input.h"
#include "engine/character/third_person_controller.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/graph/scene_variables.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/rig/full_body_ik.h"
#include "engine/rig/interaction.h"
#include "engine/rig/puppet.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/tween/tween.h"
#include "game/guys/guy_setting.h"
#include "game/guys/radar_system.h"
#include "game/match/game_manager.h"
#include "game/match/player_controller.h"
#include "toolkit/camera/camera_manager.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/rigs/body_interaction_pose.h"
#include "toolkit/scoring/score_manager.h"
#include "toolkit/scoring/user_names.h"

namespace {

// The rigid body on the first child of the puppet's object: the ragdoll's root.
engine::Rigidbody* RootBody(const engine::Puppet* puppet) {
    // GetChild(0) needs at least one child, so an empty puppet counts as having no root body.
    if (!puppet || puppet->transform().childCount() == 0) return nullptr;
    return puppet->transform().GetChild(0).gameObject().GetComponent<engine::Rigidbody>();
}

// Hashed once because Update sets this parameter on walking rivals every frame.
const int kGroundedParameter = engine::Animator::StringToHash("Grounded");

}  // namespace

bool GuyGameRunning() {
    bool running = false;
    // Read where GameManager keeps it, without making a manager appear in a bare scene.
    return engine::graph::SceneVariables::Get(GameManager::kGameTypeVariable).TryGet(running) &&
           running;
}

void StandOnTheGround(PlayerBody& guy) {
    engine::Animator* ani = guy.ani.Get();
    if (!ani) return;
    ani->SetBool(kGroundedParameter, true);
    ani->SetTrigger("Reset");
}

PlayerBody::PlayerBody() {
    // Joined with an enum name this gives the class name, such as "PlayerStateIdle", so it has to
    // be set before Awake builds the table.
    prefixName = "PlayerState";
}

// The strings are the keys used in content files, so renaming one cuts existing content off from
// its member. The links drager, droper and target are left out because they are set during play.
void PlayerBody::Fields(engine::FieldVisitor& v) {
    SingletonState::Fields(v);
    v("NPC", NPC);
    v("setting", setting);
    v("ani", ani);
    v("IK", IK);
    v("puppet", puppet);
    v("personController", personController);
    v("body", body);
    v("radar", radar);
    v("characterCtrl", characterCtrl);
    v("pose", pose);
    v("interactionSystem", interactionSystem);
    v("input", input);
    v("agent", agent);
    v("bodyParent", bodyParent);
    v("leftJoint", leftJoint);
    v("rightJoint", rightJoint);
    v("leftHand", leftHand);
    v("rightHand", rightHand);
    v("leftFoot", leftFoot);
    v("rightFoot", rightFoot);
    v("hips", hips);
    v("psRun", psRun);
    v("psJump", psJump);
    v("psFaint", psFaint);
    v("invincible", invincible);
}

void PlayerBody::Awake() {
    SingletonState::Awake();
    // Builds one state object per NpcStateType name, "NpcState" plus "DragTo" for example. None is
    // current until the first switch.
    npcStateDict = Korvel::KorvelExtensions::ToClass<State>(
        Korvel::KorvelExtensions::ToDictionary(NpcStateType{}), "NpcState");
}

void PlayerBody::Start() {
    SingletonState::Start();
    Korvel::EventManager::GameType.Add(this, &PlayerBody::GameStart);
    gameObject().name(NPC ? Database::UserNames::GetRandomName() : std::string("Player"));
    // CloseFaint and the rivals' searches look for guys in this roster. It holds handles, so its
    // readers have to skip entries whose guy is gone.
    PlayerController::Players.emplace_back(this);
    Korvel::ScoreManager::Instance().Join(engine::Ref<engine::Transform>(&transform()), !NPC,
                                          NPC ? Korvel::kRivalColor : Korvel::kPlayerColor, 0);
    if (!NPC) {
        PlayerController::Player = this;
        Korvel::CameraManager::Instance().Player(&transform());
    }
}

void PlayerBody::Update() {
    SingletonState::Update();
    if (NPC && ani) {
        const engine::NavMeshAgent* a = agent.Get();
        ani->SetFloat("MotionSpeed", a ? glm::length(a->velocity()) : 0.f);
        // The third-person controller keeps "Grounded" only while it moves the guy; while
        // the agent walks it, it walks on the mesh. Left as the controller last wrote it (in
        // the air, when the guy was knocked down mid-leap) the guy would walk in the leap's
        // pose, and its next rush would take the ground under it for a landing.
        const engine::ThirdPersonController* mover = personController.Get();
        if (a && a->isActiveAndEnabled() && !(mover && mover->isActiveAndEnabled()))
            ani->SetBool(kGroundedParameter, true);
    }
    // Has to come after the MotionSpeed written above: DragTo replaces it with the negated value,
    // so 1.7 becomes -1.7 and the walk plays backwards.
    if (npcCurrent) npcCurrent->StateUpdate(*this);
}

void PlayerBody::LateUpdate() {
    // The last step can overshoot: 0.01 s left minus a 0.02 s frame leaves -0.01. Test for "> 0"
    // rather than for zero.
    if (invincible > 0) invincible -= engine::Time::deltaTime();
}

// The new state becomes current before its StateEnter runs, because that entry may call LetsMove
// and switch again from inside. The inner switch then exits the right state, and the outer one has
// nothing left to do. A name without an entry in the table leaves no current state, and so no NPC
// updates.
void PlayerBody::ChangeNpcType(NpcStateType type, bool /*forced*/) {
    if (npcCurrent) npcCurrent->StateExit(*this);
    const NpcStateType from = npcState;
    npcState = type;
    if (NpcRecorded) NpcRecorded(*this, from, type);
    std::unique_ptr<State>* entry = npcStateDict.Find(engine::EnumName(type));
    npcCurrent = entry ? entry->get() : nullptr;
    if (npcCurrent) npcCurrent->StateEnter(*this);
}

void PlayerBody::CatchBy(PlayerBody& target) {
    // Only a fainted guy can be picked up, so further touches during a haul end here.
    if (CurrentState() != PlayerStateType::Faint) return;
    if (target.CurrentState() == PlayerStateType::Idle) {
        // The carrier goes first: its Drag entry hooks the joints to this guy's feet. DragMe then
        // takes this guy out of Faint, whose exit stops the stand-up timer.
        target.DropGuy(*this);
        DragMe(target);
    }
    // Sent even when the other guy was not Idle and nothing was picked up; after a pick-up it
    // reaches the state entered by DragMe.
    if (Current) Current->StateEvent("CatchBy", &target.transform());
}

void PlayerBody::DropGuy(PlayerBody& who) {
    droper = &who;
    CurrentState(PlayerStateType::Drag);
}

void PlayerBody::DragMe(PlayerBody& who) {
    // Set before the switch because Drop falls back to Faint whenever drager is empty.
    drager = &who;
    CurrentState(PlayerStateType::Drop);
}

// With `all`, the carried guy becomes Dead and this one Idle, even if it carried nothing. Without
// it, the load faints and this guy's own state is left to the caller. Returns the guy that was
// held, or null.
PlayerBody* PlayerBody::ReleaseBody(bool all) {
    PlayerBody* held = droper.Get();
    if (engine::CharacterJoint* j = leftJoint.Get()) j->connectedBody(nullptr);
    if (engine::CharacterJoint* j = rightJoint.Get()) j->connectedBody(nullptr);
    if (all) {
        if (PlayerBody* carried = droper.Get()) carried->CurrentState(PlayerStateType::Dead);
        CurrentState(PlayerStateType::Idle);
    } else if (PlayerBody* carried = droper.Get();
               carried && carried->CurrentState() == PlayerStateType::Drop) {
        // Reached only while the load is still in Drop, so a guy that has already moved on to
        // another state is not knocked down again.
        carried->CurrentState(PlayerStateType::Faint);
    }
    droper.Reset();
    return held;
}

void PlayerBody::BecameAngel() {
    engine::Rigidbody* root = RootBody(puppet.Get());
    if (!root) return;
    // Takes the root away from the physics, which would otherwise fight the tween for its
    // position.
    root->isKinematic(true);
    engine::Transform& rootT = root->transform();
    const engine::Ref<engine::Transform> rootRef(&rootT);
    // The tween outlasts this call, so it holds handles and checks them; the guy may be destroyed
    // during the one-second rise to local height 3.
    const engine::Ref<PlayerBody> self(this);
    engine::TweenService::Get()
        .To([rootRef] { return rootRef ? rootRef->localPosition().y : 0.f; },
            [rootRef](float y) {
                if (!rootRef) return;
                // Only y is replaced, so x and z keep whatever they are at that moment.
                engine::Vector3 p = rootRef->localPosition();
                p.y = y;
                rootRef->localPosition(p);
            },
            3.f, 1.f)
        .SetTarget(handleId())
        .OnComplete([self] {
            PlayerBody* guy = self.Get();
            if (!guy) return;
            guy->gameObject().SetActive(false);
            if (guy->hips) guy->hips->localPosition(engine::Vector3(0, 3, 0));
            guy->transform().localPosition(engine::Vector3(0, 3, 0));
        });
}

// Reverses BecameAngel. The guy is moved before it is activated, so it does not show up where it
// vanished, and Idle comes last, once body and animation are ready for it.
void PlayerBody::Reborn(engine::Transform& bornPlace) {
    if (engine::Rigidbody* root = RootBody(puppet.Get())) root->isKinematic(false);
    transform().position(bornPlace.position());
    gameObject().SetActive(true);
    if (puppet) puppet->state(engine::PuppetState::Alive);
    StandOnTheGround(*this);
    CurrentState(PlayerStateType::Idle);
}

// With a fainted guy close by, the odds are 80% SearchFaint and 10% each for SearchAlive and
// LookAround; otherwise the last two get half each. Outside a match the current NPC state stays.
void PlayerBody::LetsMove() {
    if (!GuyGameRunning()) return;
    if (CloseFaint() && engine::Random::value() < 0.8f) {
        NpcState(NpcStateType::SearchFaint);
        return;
    }
    NpcState(engine::Random::value() < 0.5f ? NpcStateType::SearchAlive : NpcStateType::LookAround);
}

// Returns the first match in roster order, not the nearest. A guy exactly 1.5 units away still
// counts; one at 2 does not.
PlayerBody* PlayerBody::CloseFaint() {
    const engine::Vector3 here = transform().position();
    for (const engine::Ref<PlayerBody>& ref : PlayerController::Players) {
        PlayerBody* guy = ref.Get();
        if (!guy || guy == this) continue;
        if (glm::distance(here, guy->transform().position()) <= 1.5f &&
            guy->CurrentState() == PlayerStateType::Faint)
            return guy;
    }
    return nullptr;
}

void PlayerBody::GameStart(bool started) {
    if (started) {
        // The last match's end switched the player's own controller off; a match played
        // over the same guys (a level rebuilt in place) must walk it again.
        if (!NPC && personController) personController->enabled(true);
        CurrentState(PlayerStateType::Idle);
        return;
    }
    // Passes through Idle on the way to Wait, so a carrier leaves Drag properly. That exit may
    // call LetsMove and start a rival's agent, which is why the agent is shut down afterwards.
    ReleaseBody(true);
    CurrentState(PlayerStateType::Wait);
    if (NPC) {
        if (engine::NavMeshAgent* a = agent.Get()) {
            // The agent is used only while enabled, so it is re-aimed at its own position and
            // stopped before being switched off.
            if (a->enabled() && !a->isStopped()) a->SetDestination(transform().position());
            if (a->enabled()) a->isStopped(true);
            a->enabled(false);
        }
        ChangeNpcType(NpcStateType::Idle, false);
    }
    // Applies to rivals too, but the start branch switches it back on for the player's guy alone.
    if (personController) personController->enabled(false);
    if (ani) ani->SetTrigger("Reset");
}
