#include "toolkit/economy/wait_trigger.h"

#include "engine/physics/collider.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "toolkit/core/common_korvel.h"
#include "toolkit/core/korvel_extensions_scene.h"
#include "toolkit/economy/wait_trigger_lookup.h"

namespace Korvel {

void WaitTrigger::Start() {
    _trigger = wait_trigger_detail::FindReceiver(*this, triggerTarget);
}

void WaitTrigger::Fields(engine::FieldVisitor& v) {
    v("waitTime", waitTime, engine::Range::AtLeast(0));
    v("layer", layer);
    v("triggerTarget", triggerTarget);
    v("UI", UI);
}

engine::Routine WaitTrigger::RoutineByName(std::string_view name) {
    if (name == kWaitRoutine) return WaitPersonOverEnd();
    return Component::RoutineByName(name);
}

void WaitTrigger::OnTriggerEnter(engine::Collider& other) {
    if (!KorvelExtensions::CompareLayer(layer, other)) return;
    // Whatever was remembered is replaced, by nobody if this collider is no person: a
    // wait already running then finds nobody at its end and fires nothing.
    triggerPerson = other.gameObject().GetComponent<IWaitTriggerPerson>();
    if (!triggerPerson) return;
    if (UI) UITrigger = UI->gameObject().GetComponent<IWaitTriggerUI>();
    cache = &other;
    // A routine already running keeps its own timing and reads the fields at its end.
    StartCoroutine(kWaitRoutine);
}

void WaitTrigger::OnTriggerExit(engine::Collider& other) {
    if (!KorvelExtensions::CompareLayer(layer, other)) return;
    IWaitTriggerPerson* person = other.gameObject().GetComponent<IWaitTriggerPerson>();
    if (!person || InterfaceRef<IWaitTriggerPerson>(person) != triggerPerson) return;
    Exit(&other);
}

void WaitTrigger::Exit(engine::Collider* other) {
    StopCoroutine(kWaitRoutine);
    if (IWaitTriggerUI* display = UITrigger.Get()) display->TriggerExit();
    if (IWaitTrigger* receiver = _trigger.Get()) receiver->TriggerExit(other);
    triggerPerson = nullptr;
    cache = nullptr;
}

engine::Routine WaitTrigger::WaitPersonOverEnd() {
    if (!triggerPerson) co_return;
    if (IWaitTriggerUI* display = UITrigger.Get()) display->TriggerEnter(waitTime);
    if (IWaitTrigger* receiver = _trigger.Get()) receiver->TriggerBefore(waitTime);

    co_await CommonKorvel::GetWait(waitTime);

    if (!triggerPerson) co_return;
    if (IWaitTriggerUI* display = UITrigger.Get()) display->TriggerExit();
    // A collider destroyed without its exit reaching us (its layer left the mask while
    // inside) has nobody to hand over: the wait ends without firing.
    if (engine::Collider* collider = cache.Get())
        if (IWaitTrigger* receiver = _trigger.Get()) receiver->TriggerEnter(*collider);
    triggerPerson = nullptr;
    cache = nullptr;
}

}  // namespace Korvel
