#include "toolkit/economy/wait_trigger_multi.h"

#include <iterator>

#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "toolkit/core/korvel_extensions_scene.h"
#include "toolkit/economy/wait_trigger_lookup.h"

namespace Korvel {

namespace {

// The person component on the collider's own object, as its handle; none without one.
engine::HandleId PersonOf(const engine::Collider& other) {
    for (const auto& c : other.gameObject().components())
        if (dynamic_cast<IWaitTriggerPerson*>(c.get())) return c->handleId();
    return {};
}

// A remainder this small is rounding, not time still to wait (see the header).
constexpr double kStepTolerance = 1e-3;

}  // namespace

void WaitTriggerMulti::Start() {
    _trigger = wait_trigger_detail::FindReceiver(*this, triggerTarget);
}

void WaitTriggerMulti::Fields(engine::FieldVisitor& v) {
    // A cycle of no time would deliver every frame.
    v("waitTime", waitTime, engine::Range::Above(0));
    v("layer", layer);
    v("triggerTarget", triggerTarget);
    v("UI", UI);
}

void WaitTriggerMulti::OnTriggerStay(engine::Collider& other) {
    if (!KorvelExtensions::CompareLayer(layer, other)) return;
    const engine::HandleId person = PersonOf(other);
    if (!person) return;
    if (UI) UITrigger = UI->gameObject().GetComponent<IWaitTriggerUI>();

    const double step = engine::Time::fixedDeltaTime();
    auto entry = triggerPersonsTime.find(person);
    if (entry == triggerPersonsTime.end()) {
        ForgetDeadPersons();
        triggerPersonsTime.emplace(person, static_cast<double>(waitTime));
        triggerPersons[person] = &other;
        return;
    }
    if (entry->second <= step * kStepTolerance) {
        // Rearmed before the receiver runs: whatever it does (a delivery that moves the
        // person out, say) finds a consistent table.
        entry->second = waitTime;
        if (IWaitTrigger* receiver = _trigger.Get()) receiver->TriggerEnter(other);
        return;
    }
    entry->second -= step;
}

void WaitTriggerMulti::OnTriggerExit(engine::Collider& other) {
    if (!KorvelExtensions::CompareLayer(layer, other)) return;
    const engine::HandleId person = PersonOf(other);
    if (!person || triggerPersonsTime.erase(person) == 0) return;
    triggerPersons.erase(person);
    if (IWaitTrigger* receiver = _trigger.Get()) receiver->TriggerExit(&other);
}

void WaitTriggerMulti::ForgetDeadPersons() {
    for (auto it = triggerPersonsTime.begin(); it != triggerPersonsTime.end();) {
        if (engine::Handled::Resolve(it->first)) {
            ++it;
            continue;
        }
        triggerPersons.erase(it->first);
        it = triggerPersonsTime.erase(it);
    }
}

}  // namespace Korvel
