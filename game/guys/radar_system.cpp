/*
 * Turns a guy's trigger contacts into at most one pending rush. OnTriggerEnter filters the
 * contact, hands it to the base class's wait and starts polling the rival's state. The wait
 * answers through TriggerEnter when it completes or TriggerExit when it is given up; both, like
 * OnDisable, go through StopCheck, so the lock and its poll end together.
 */
#include "game/guys/radar_system.h"

#include "engine/physics/collider.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "game/guys/body_hit.h"
#include "game/guys/player_body.h"
#include "toolkit/core/common_korvel.h"

void RadarSystem::Fields(engine::FieldVisitor& v) {
    WaitTrigger::Fields(v);
    v("guy", guy);
    v("cap", cap);
    v("rig", rig);
}

engine::Routine RadarSystem::RoutineByName(std::string_view name) {
    if (name == kCheckRoutine) return CheckLockDown();
    return WaitTrigger::RoutineByName(name);
}

void RadarSystem::OnTriggerEnter(engine::Collider& other) {
    if (lockTo) return;
    PlayerBody* owner = guy.Get();
    if (!owner || other.gameObject().layer() != owner->gameObject().layer()) return;
    PlayerBody* rival = other.gameObject().GetComponent<PlayerBody>();
    if (!rival || rival == owner || rival->CurrentState() != PlayerStateType::Idle) return;
    WaitTrigger::OnTriggerEnter(other);
    // Set before the routine starts: CheckLockDown loops only while a lock is held and would end
    // at once without one.
    lockTo = rival;
    StartCoroutine(kCheckRoutine);
}

void RadarSystem::OnTriggerStay(engine::Collider& other) {
    if (!lockTo) OnTriggerEnter(other);
}

engine::Routine RadarSystem::CheckLockDown() {
    while (lockTo) {
        co_await Korvel::CommonKorvel::GetWait(0.1f);
        // Fetched anew after each wait, since the rival may be gone by then.
        PlayerBody* locked = lockTo.Get();
        if (locked && locked->CurrentState() != PlayerStateType::Idle) Exit(nullptr);
    }
}

void RadarSystem::TriggerEnter(engine::Collider& other) {
    PlayerBody* owner = guy.Get();
    if (owner) {
        // Set before the state change, because RushAt's StateEnter takes its direction from the
        // target.
        owner->target = &other.transform();
        if (owner->CurrentState() == PlayerStateType::Idle)
            owner->CurrentState(PlayerStateType::RushAt);
    }
    StopCheck();
}

void RadarSystem::TriggerExit(engine::Collider* /*other*/) {
    StopCheck();
}

void RadarSystem::StopCheck() {
    lockTo.Reset();
    StopCoroutine(kCheckRoutine);
}

void RadarSystem::OnDisable() {
    StopCheck();
}

void RegisterRadarTypes() {
    engine::TypeRegistry::RegisterComponent<RadarSystem>("RadarSystem");
    engine::TypeRegistry::RegisterComponent<BodyHit>("BodyHit");
}
