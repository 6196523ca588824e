#include "game/guys/npc_states.h"

#include <glm/geometric.hpp>

#include "engine/anim/animator.h"
#include "engine/character/third_person_controller.h"
#include "engine/core/class_registry.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/scene/game_object.h"
#include "game/guys/score_hole.h"
#include "game/match/player_controller.h"
#include "toolkit/core/korvel_extensions_collections.h"
#include "toolkit/core/korvel_extensions_scene.h"

namespace {

// Hands the guy over from its own controller to its navigation agent. A guy without an
// agent (a template set up wrongly) simply does not walk, rather than ending the frame.
void Steer(PlayerBody& guy) {
    if (engine::NavMeshAgent* agent = guy.agent.Get()) {
        agent->enabled(true);
        agent->isStopped(false);
    }
    if (engine::ThirdPersonController* controller = guy.personController.Get())
        controller->enabled(false);
}

// True while the guy hauls a body or is hauled: no radar locks on it and no one can pick
// it up, and a haul can take longer than a whole search should.
bool BusyWithABody(const PlayerBody& guy) {
    const PlayerStateType s = guy.CurrentState();
    return s == PlayerStateType::Drag || s == PlayerStateType::Drop;
}

// One step of the searches' re-aim countdown: every 0.2 s a free, walking rival heads for
// where its target stands now, or, when someone else has taken the target's body or the
// target has taken one, thinks again: a rival that kept after a haul would stand by the
// carrier, in its way, until the delivery.
void ReAim(PlayerBody& guy, float& thinkTime, const engine::Ref<PlayerBody>& target) {
    thinkTime -= engine::Time::deltaTime();
    if (thinkTime > 0) return;
    thinkTime = 0.2f;
    PlayerBody* to = target.Get();
    if (guy.CurrentState() != PlayerStateType::Idle || !to) return;
    if (BusyWithABody(*to)) {
        guy.LetsMove();
        return;
    }
    engine::NavMeshAgent* agent = guy.agent.Get();
    if (agent && agent->enabled() && !agent->isStopped())
        agent->SetDestination(to->transform().position());
}

// The searches' shuffle of the roster, kept from search to search so that it stops
// allocating; only those searches use it, and none nests in another.
std::vector<engine::Ref<PlayerBody>> searchOrder;

}  // namespace

// ---------------------------------------------------------------- Idle

void NpcStateIdle::StateEnter(engine::Component& host) {
    NormalStateBase::StateEnter(host);
    if (!Self) return;
    if (engine::NavMeshAgent* agent = Self->agent.Get()) {
        if (agent->enabled()) agent->isStopped(true);
        agent->enabled(false);
    }
}

// ---------------------------------------------------------------- LookAround

void NpcStateLookAround::StateEnter(engine::Component& host) {
    NormalStateBase::StateEnter(host);
    if (!Self) return;
    Steer(*Self);
    lookAroundTime = 3;
    RandomGoto();
}

void NpcStateLookAround::StateUpdate(engine::Component& /*host*/) {
    if (!Self) return;
    lookAroundTime -= engine::Time::deltaTime();
    if (glm::distance(Self->transform().position(), position) <= closeDistance) RandomGoto();
    if (lookAroundTime <= 0) Self->LetsMove();
}

void NpcStateLookAround::RandomGoto() {
    if (engine::NavMeshAgent* agent = Self->agent.Get())
        position = Korvel::KorvelExtensions::RandomNavmeshLocation(*agent, 5);
    else
        position = Korvel::KorvelExtensions::RandomNavmeshLocation(Self->transform(), 5);
}

// ---------------------------------------------------------------- SearchAlive

void NpcStateSearchAlive::StateEnter(engine::Component& host) {
    NormalStateBase::StateEnter(host);
    if (!Self) return;
    target = FindAlive();
    if (!target) {
        // May come straight back here; each pass draws afresh, so the chain ends.
        Self->LetsMove();
        return;
    }
    Steer(*Self);
}

void NpcStateSearchAlive::StateUpdate(engine::Component& /*host*/) {
    if (Self) ReAim(*Self, thinkTime, target);
}

PlayerBody* NpcStateSearchAlive::FindAlive() const {
    // Seeded: the same roster in the same order always comes out in the same order, so
    // rivals searching together tend to gang up on one guy.
    Korvel::KorvelExtensions::Shuffle(PlayerController::Players, searchOrder);
    for (const engine::Ref<PlayerBody>& ref : searchOrder) {
        PlayerBody* guy = ref.Get();
        if (!guy || guy == Self) continue;
        if (Korvel::KorvelExtensions::Inside(
                guy->CurrentState(),
                {PlayerStateType::Idle, PlayerStateType::Faint, PlayerStateType::RushAt}))
            return guy;
    }
    return nullptr;
}

void NpcStateSearchAlive::ResetSearchRoom() {
    std::vector<engine::Ref<PlayerBody>>().swap(searchOrder);
}

// ---------------------------------------------------------------- SearchFaint

void NpcStateSearchFaint::StateEnter(engine::Component& host) {
    NormalStateBase::StateEnter(host);
    if (!Self) return;
    target = Self->CloseFaint();
    if (!target) {
        Self->LetsMove();
        return;
    }
    Steer(*Self);
}

void NpcStateSearchFaint::StateUpdate(engine::Component& /*host*/) {
    if (Self) ReAim(*Self, thinkTime, target);
}

// ---------------------------------------------------------------- DragTo

void NpcStateDragTo::StateEnter(engine::Component& host) {
    NormalStateBase::StateEnter(host);
    if (!Self) return;
    target = RandomHole();
    engine::Transform* hole = target.Get();
    if (!hole) return;  // nowhere to go: the carrier stands still with its body
    Steer(*Self);
    if (engine::NavMeshAgent* agent = Self->agent.Get()) agent->SetDestination(hole->position());
}

void NpcStateDragTo::StateUpdate(engine::Component& /*host*/) {
    if (!Self || !Self->ani) return;
    // After the guy's own per-frame value: the walk plays backwards, the carrier facing
    // the body it pulls.
    const engine::NavMeshAgent* agent = Self->agent.Get();
    Self->ani->SetFloat("MotionSpeed", agent ? -glm::length(agent->velocity()) : 0.f);
}

engine::Transform* NpcStateDragTo::RandomHole() const {
    const std::vector<engine::Ref<ScoreHole>>& all = ScoreHole::All();
    if (engine::Random::value() > 0.5f) {
        if (all.empty()) return nullptr;
        return &Korvel::KorvelExtensions::Rand(all)->transform();
    }
    const engine::Vector3 here = Self->transform().position();
    engine::Transform* last = nullptr;
    for (const engine::Ref<ScoreHole>& hole : all)
        if (glm::distance(here, hole->transform().position()) <= 100.f) last = &hole->transform();
    return last;
}

void RegisterNpcStates() {
    engine::ClassRegistry::Register<NpcStateIdle>(engine::kMainModule, "NpcStateIdle");
    engine::ClassRegistry::Register<NpcStateLookAround>(engine::kMainModule, "NpcStateLookAround");
    engine::ClassRegistry::Register<NpcStateSearchAlive>(engine::kMainModule,
                                                         "NpcStateSearchAlive");
    engine::ClassRegistry::Register<NpcStateSearchFaint>(engine::kMainModule,
                                                         "NpcStateSearchFaint");
    engine::ClassRegistry::Register<NpcStateDragTo>(engine::kMainModule, "NpcStateDragTo");
}
