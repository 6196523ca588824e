/*
 * Turns trigger events into switching: enter and exit both pass through the one filter, Counts,
 * and then Switch sets the target's active state.
 */
#include "toolkit/props/trigger_inn_out.h"

#include <stdexcept>

#include "engine/physics/collider.h"
#include "engine/scene/fields.h"
#include "toolkit/core/korvel_extensions_collections.h"
#include "toolkit/core/korvel_extensions_scene.h"

void TriggerInnOut::Fields(engine::FieldVisitor& v) {
    v("layerMask", layerMask);
    v("system", system);
    v("withOut", withOut);
}

void TriggerInnOut::OnTriggerEnter(engine::Collider& other) {
    if (Counts(other)) Switch(true);
}

void TriggerInnOut::OnTriggerExit(engine::Collider& other) {
    if (Counts(other)) Switch(false);
}

// Both events use this test, so a collider ignored on entry is ignored on leaving too, unless the
// mask or list changes in between.
bool TriggerInnOut::Counts(engine::Collider& other) const {
    using namespace Korvel::KorvelExtensions;
    return CompareLayer(layerMask, other) &&
           !Inside(engine::Ref<engine::Transform>(&other.transform()), withOut);
}

void TriggerInnOut::Switch(bool on) {
    engine::GameObject* target = system.Get();
    // Checked only once a collider counts, so an unset `system` goes unnoticed until then.
    if (!target) throw std::invalid_argument("TriggerInnOut: `system` is not set");
    target->SetActive(on);
}
