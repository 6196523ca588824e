/*
 * Supplies the plain functions behind the state machine templates: empty default hooks, so that a
 * state overrides just those it reacts to, the listener list of a state's event, and the log lines
 * for a switch. The list is shared through a counted pointer; a raise takes its own share, and an
 * edit looks at the count to decide whether it may change the list in place.
 */
#include "toolkit/core/state_machine.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/scene/game_object.h"
#include "toolkit/core/common_korvel.h"
#include "toolkit/core/korvel_string_extensions.h"

namespace Korvel {

void StateBase::StateUpdate(engine::Component&) {}
void StateBase::StateExit(engine::Component&) {}
void StateBase::ColliderHit(engine::Component&, engine::Collider&) {}
engine::Routine StateBase::Coroutine() {
    // This line makes the body a coroutine that finishes at once; an empty body would be an
    // ordinary function that returns no Routine.
    co_return;
}
void StateBase::CollisionEnter(const engine::Collision&) {}
void StateBase::CollisionExit(const engine::Collision&) {}
void StateBase::TriggerEnter(engine::Collider&) {}
void StateBase::TriggerExit(engine::Collider&) {}
void StateBase::TriggerStay(engine::Collider&) {}
void StateBase::ControllerHit(const engine::ControllerColliderHit&) {}

StateEventHandler::StateEventHandler() : listeners_(std::make_shared<List>()) {
    listeners_->reserve(1);
}

StateEventHandler::List& StateEventHandler::Writable() {
    // A count above one means a raise or a copied handler also holds the list. The first edit
    // inside a raise sees 2 and copies; a second edit in that raise sees 1 and changes the new
    // list directly.
    if (listeners_.use_count() > 1) listeners_ = std::make_shared<List>(*listeners_);
    return *listeners_;
}

void StateEventHandler::Add(const void* owner, Listener listener) {
    Writable().emplace_back(owner, std::move(listener));
}

void StateEventHandler::Remove(const void* owner) {
    const auto has = [owner](const auto& l) { return l.first == owner; };
    // Checked before Writable, so that removing an absent owner never copies a shared list.
    if (std::none_of(listeners_->begin(), listeners_->end(), has)) return;
    List& list = Writable();
    // The search runs from the back to find the latest entry. A reverse iterator's base() lies one
    // past its element, hence the step: for owners A, B, A and owner A, next(it).base() is index
    // 2, the last A.
    auto it = std::find_if(list.rbegin(), list.rend(), has);
    list.erase(std::next(it).base());
}

void StateEventHandler::Invoke(std::string_view methodName, engine::Handled* target) const {
    if (listeners_->empty()) return;
    // Held for the whole raise: edits made meanwhile go to a copy, and the list outlives
    // this handler should a listener destroy it.
    const std::shared_ptr<const List> list = listeners_;
    for (const auto& [owner, listener] : *list) listener(methodName, target);
}

namespace state_detail {

std::string_view GameModule() {
    return CommonKorvel::LoadCheck();
}

void LogChange(std::string_view oldName, std::string_view newName) {
    engine::Log::Info(
        "Change type from \"" + KorvelStringExtensions::AddColor(oldName, engine::Color::Cyan()) +
        "\" to \"" + KorvelStringExtensions::AddColor(newName, engine::Color::Green()) + "\" .");
}

void LogMissingState(const engine::Component& host, std::string_view className,
                     std::string_view stayIn) {
    engine::Log::Error(
        "No state class " + KorvelStringExtensions::AddColor(className, engine::Color::Red()) +
        " for \"" + host.gameObject().Path() + "\"; it stays in \"" + std::string(stayIn) + "\"");
}

}  // namespace state_detail

}  // namespace Korvel
