#include "game/guys/score_hole.h"

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "game/guys/player_body.h"
#include "game/match/player_controller.h"
#include "toolkit/scoring/score_manager.h"

const std::vector<engine::Ref<ScoreHole>>& ScoreHole::All() {
    // A world reset destroys holes without their OnDisable; such a hole must not stay a
    // place rivals haul bodies to.
    std::erase_if(all_, [](const engine::Ref<ScoreHole>& hole) { return !hole; });
    return all_;
}

void ScoreHole::Fields(engine::FieldVisitor& v) {
    WaitTriggerMulti::Fields(v);
    v("score", score);
    v("puff", puff);
}

void ScoreHole::OnEnable() {
    WaitTriggerMulti::OnEnable();
    all_.emplace_back(this);
}

void ScoreHole::OnDisable() {
    std::erase(all_, engine::Ref<ScoreHole>(this));
    WaitTriggerMulti::OnDisable();
}

void ScoreHole::TriggerEnter(engine::Collider& other) {
    PlayerBody* carrier = other.gameObject().GetComponent<PlayerBody>();
    if (!carrier || carrier->CurrentState() != PlayerStateType::Drag) return;
    PlayerBody* carried = carrier->ReleaseBody(true);
    // A carrier whose body was destroyed under it has let go of nothing: no delivery, and
    // so no points for one.
    if (!carried) return;
    Korvel::ScoreManagerEx::AddScore(&carrier->transform(), score);
    Korvel::ScoreManagerEx::IsStopScore(&carried->transform(), true);
    carried->BecameAngel();
    if (engine::ParticleSystem* dust = puff.Get(); dust && engine::ParticleSystem::simulating())
        dust->Emit(dust->settings.burst);
    PlayerController::Instance().PlayerDead(*carried);
    if (Delivered) Delivered(*carrier, *carried, score);
}

void RegisterScoreHoleTypes() {
    engine::TypeRegistry::RegisterComponent<ScoreHole>("ScoreHole");
}
