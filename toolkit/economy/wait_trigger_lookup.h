#pragma once
// What both wait triggers share: finding the receiver on the first frame.

#include "engine/core/handle.h"
#include "engine/scene/game_object.h"
#include "toolkit/economy/wait_trigger_interfaces.h"

namespace Korvel::wait_trigger_detail {

// The IWaitTrigger on `triggerTarget`'s object, or on `self`'s when no target was set.
// A target that was set but has been destroyed since gives no receiver, rather than
// quietly telling this object instead.
inline InterfaceRef<IWaitTrigger> FindReceiver(
    const engine::Component& self, const engine::Ref<engine::Transform>& triggerTarget) {
    if (!triggerTarget.WasSet()) return self.gameObject().GetComponent<IWaitTrigger>();
    engine::Transform* target = triggerTarget.Get();
    return target ? target->gameObject().GetComponent<IWaitTrigger>() : nullptr;
}

}  // namespace Korvel::wait_trigger_detail
