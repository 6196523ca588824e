/*
 * Helpers for areas bought in instalments: one looks up what a target opens, one finds the payer
 * on a collider, and Instalment sizes the step that Take then charges. ShrinkAway animates the
 * area's object away and deactivates it. No running total is kept here, so the caller holds the
 * paid amount and passes it in.
 */
#include "toolkit/economy/unlock_payment.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "toolkit/economy/currency_manager.h"

namespace Korvel::unlock_detail {

namespace {

constexpr float kShrinkSeconds = 0.3f;

}  // namespace

InterfaceRef<IUnlockArea> FindUnlockArea(const engine::Component& area,
                                         const engine::Ref<engine::Transform>& target) {
    IUnlockArea* found = nullptr;
    if (engine::Transform* t = target.Get()) found = t->gameObject().GetComponent<IUnlockArea>();
    if (!found)
        engine::Log::Warning(
            fmt::format("The unlock area {} has {}: it opens nothing and asks no price",
                        area.gameObject().Path(),
                        target ? "no IUnlockArea on its unlockTarget" : "no unlockTarget"));
    return found;
}

IUnlockPerson* FindPerson(const engine::GameObject& collider) {
    return collider.GetComponentInChildren<IUnlockPerson>();
}

int32_t Instalment(int32_t unlockGold, int32_t payGold) {
    // A price of 95 with 90 paid has a tenth of 9 but only 5 due, so it gives 5; a price of 7 has
    // a tenth of 0, raised to 1.
    return std::min(unlockGold - payGold, std::max(unlockGold / 10, 1));
}

bool Take(IUnlockPerson& person, int32_t step, float countSeconds) {
    if (person.UseManager()) return CurrencyManager::Instance().PayGold(step, countSeconds);
    return person.PayGold(step);
}

void ShrinkAway(engine::Component& area) {
    const engine::Ref<engine::Transform> self(area.transform());
    const engine::Ref<engine::GameObject> object(area.gameObject());
    // The callbacks run after this call has returned, so they capture handles and check them
    // instead of holding on to `area`.
    engine::TweenService::Get()
        .To([self] { return self ? self->localScale() : engine::Vector3(0); },
            [self](engine::Vector3 scale) {
                if (engine::Transform* t = self.Get()) t->localScale(scale);
            },
            engine::Vector3(0), kShrinkSeconds)
        .SetTarget(object.id())
        .OnComplete([object] {
            if (engine::GameObject* o = object.Get()) o->SetActive(false);
        });
}

}  // namespace Korvel::unlock_detail
