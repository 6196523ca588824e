/*
 * Collects a price in instalments once the wait trigger reports that a person has stayed, then
 * opens the target. TriggerEnter stores the payer and starts the paying routine by name;
 * TriggerExit stops it by that name and forgets the payer. The payer is one shared field, so every
 * running round charges whoever was stored last.
 */
#include "toolkit/economy/unlock_area_with_wait.h"

#include "engine/physics/collider.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "toolkit/core/common_korvel.h"
#include "toolkit/economy/unlock_payment.h"

namespace Korvel {

void UnlockAreaWithWait::Fields(engine::FieldVisitor& v) {
    WaitTrigger::Fields(v);
    v("unlockTime", unlockTime);
    v("unlockTarget", unlockTarget);
    v("nextArea", nextArea);
    v("box", box);
}

void UnlockAreaWithWait::Start() {
    WaitTrigger::Start();
    iUnlockArea = unlock_detail::FindUnlockArea(*this, unlockTarget);
    if (IUnlockArea* target = iUnlockArea.Get()) unlockGold = target->NeedGold();
}

engine::Routine UnlockAreaWithWait::RoutineByName(std::string_view name) {
    // Resolves the name used by TriggerEnter; other names go to the base class so that the wait
    // trigger's own routines still work.
    if (name == kPayRoutine) return TakeGoldFromPlayer();
    return WaitTrigger::RoutineByName(name);
}

void UnlockAreaWithWait::ShowThisArea() {
    gameObject().SetActive(true);
}

void UnlockAreaWithWait::HideSelf() {
    unlock_detail::ShrinkAway(*this);
}

void UnlockAreaWithWait::TriggerEnter(engine::Collider& other) {
    IUnlockPerson* person = unlock_detail::FindPerson(other.gameObject());
    if (!person) return;
    // Both references are filled before the start, because the routine ends when it finds either
    // one empty.
    player = &other.transform();
    unlockPerson = person;
    StartCoroutine(kPayRoutine);
}

void UnlockAreaWithWait::TriggerExit(engine::Collider* other) {
    if (!other || !unlock_detail::FindPerson(other->gameObject())) return;
    StopCoroutine(kPayRoutine);
    player = nullptr;
    unlockPerson = nullptr;
}

engine::Routine UnlockAreaWithWait::TakeGoldFromPlayer() {
    for (;;) {
        if (unlock || !player) co_return;
        // The same figure spaces the payments and times the label's count, so each count fills the
        // gap to the next tick: 0.1 s for an unlockTime of 1.
        const float interval = unlockTime / 10;
        co_await CommonKorvel::GetWait(interval);
        // A second round of instalments may have opened the area during this wait.
        if (unlock) co_return;
        if (payGold >= unlockGold) {
            Open();
            co_return;
        }
        IUnlockPerson* person = unlockPerson.Get();
        if (!person) co_return;
        const int32_t step = unlock_detail::Instalment(unlockGold, payGold);
        // A refused payment leaves payGold alone, and the next tick tries again.
        if (unlock_detail::Take(*person, step, interval)) payGold += step;
    }
}

void UnlockAreaWithWait::Open() {
    unlock = true;
    if (IUnlockArea* target = iUnlockArea.Get()) target->Unlock(true);
    if (UnlockAreaWithWait* next = nextArea.Get()) next->ShowThisArea();
    HideSelf();
}

}  // namespace Korvel
