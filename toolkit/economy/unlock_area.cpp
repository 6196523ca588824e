/*
 * Collects a price in instalments from the people standing in a trigger zone, then opens the
 * target. Start looks up the target and its price, OnTriggerEnter starts a paying routine for the
 * collider and records it in payers_, and OnTriggerExit stops it. The routines share payGold; the
 * first to wake with the price met calls Open, and the others see unlock and end.
 */
#include "toolkit/economy/unlock_area.h"

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "toolkit/core/common_korvel.h"
#include "toolkit/core/korvel_extensions_scene.h"
#include "toolkit/economy/unlock_payment.h"

namespace Korvel {

void UnlockArea::Fields(engine::FieldVisitor& v) {
    v("time", time);
    v("unlockTarget", unlockTarget);
    v("nextArea", nextArea);
    v("layer", layer);
    v("box", box);
}

void UnlockArea::Start() {
    iUnlockArea = unlock_detail::FindUnlockArea(*this, unlockTarget);
    if (IUnlockArea* target = iUnlockArea.Get()) unlockGold = target->NeedGold();
}

void UnlockArea::ShowThisArea() {
    gameObject().SetActive(true);
}

void UnlockArea::HideSelf() {
    unlock_detail::ShrinkAway(*this);
}

void UnlockArea::OnTriggerEnter(engine::Collider& other) {
    if (!KorvelExtensions::CompareLayer(layer, other)) return;
    IUnlockPerson* person = unlock_detail::FindPerson(other.gameObject());
    if (!person) return;
    // Set before the routine starts, because the routine gives up when player is empty.
    player = &other.transform();
    const engine::RoutineHandle routine = StartCoroutine(TakeGoldFromPlayer(person), kPayRoutine);
    payers_.push_back({&other, routine});
}

void UnlockArea::OnTriggerExit(engine::Collider& other) {
    if (!KorvelExtensions::CompareLayer(layer, other)) return;
    if (!unlock_detail::FindPerson(other.gameObject())) return;
    // Only the one walking out stops paying: whoever still stands in the zone goes on.
    const engine::Ref<engine::Collider> leaving(other);
    std::erase_if(payers_, [&](const Payer& p) {
        // Entries whose collider was destroyed are dropped too, which keeps the dereference of the
        // last payer below valid.
        const bool gone = p.collider == leaving || !p.collider;
        if (gone) StopCoroutine(p.routine);
        return gone;
    });
    player = payers_.empty() ? nullptr : &payers_.back().collider->transform();
}

engine::Routine UnlockArea::TakeGoldFromPlayer(InterfaceRef<IUnlockPerson> unlockPerson) {
    for (;;) {
        if (unlock || !player) co_return;
        co_await CommonKorvel::GetWait(time / 10);
        // Another payer's routine may have opened the area during this wait.
        if (unlock) co_return;
        // Tested before paying, so opening takes one more tick. At time 1, a price of 95 is met at
        // 1.1 s and opens at 1.2 s.
        if (payGold >= unlockGold) {
            Open();
            co_return;
        }
        // Fetched anew after each wait, since the person may have been destroyed meanwhile.
        IUnlockPerson* person = unlockPerson.Get();
        if (!person) co_return;
        const int32_t step = unlock_detail::Instalment(unlockGold, payGold);
        if (unlock_detail::Take(*person, step, 0)) payGold += step;
    }
}

void UnlockArea::Open() {
    // Set first, so that any routine still waiting ends without taking more gold.
    unlock = true;
    payers_.clear();
    if (IUnlockArea* target = iUnlockArea.Get()) target->Unlock(true);
    if (UnlockArea* next = nextArea.Get()) next->ShowThisArea();
    HideSelf();
}

}  // namespace Korvel
