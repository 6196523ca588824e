/*
 * Decides which stored listener a Remove call means, and whether a listener's owner still exists
 * during a raise.
 */
#include "toolkit/core/event_manager.h"

namespace Korvel::event_detail {

bool ListenerKey::Matches(const ListenerKey& other) const {
    return owner == other.owner && method && other.method && *method == *other.method &&
           bytes == other.bytes;
}

bool OwnerAlive(engine::HandleId owner) {
    return !owner || engine::Handled::Resolve(owner) != nullptr;
}

}  // namespace Korvel::event_detail
