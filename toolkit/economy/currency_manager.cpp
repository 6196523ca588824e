/*
 * Runs the payments and incomes of both currencies through the same helpers, which get a Purse
 * naming what to change. A change goes in a fixed order: balance, event, label, so listeners
 * already read the new balance. The match refresh goes straight to UpdateUI and raises no event.
 */
#include "toolkit/economy/currency_manager.h"

#include <string>

#include "engine/core/log.h"
#include "engine/scene/fields.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/core/korvel_string_extensions.h"
#include "toolkit/economy/currency_label.h"

namespace Korvel {

namespace {

constexpr engine::Color kGrey{0.5f, 0.5f, 0.5f, 1};
constexpr engine::Color kYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};

// The two currencies differ only in their balance, event and label.
struct Purse {
    // A reference, so the helpers write to the manager's own field; a copy would lose the payment.
    int32_t& balance;
    MulticastEvent<bool, int32_t>& change;
    engine::Ref<engine::Text>& label;
};

bool Pay(CurrencyManager& m, const Purse& p, int32_t amount, float t) {
    // With a balance of 50, paying 50 leaves 0 and paying 51 is refused. Past this check the
    // subtraction cannot overflow or go below zero.
    if (amount < 0 || p.balance < amount) return false;
    p.balance -= amount;
    p.change.Invoke(false, amount);
    // The balance is read after the event, so if a listener changed it, the label counts to the
    // latest value.
    m.UpdateUI(p.label.Get(), p.balance, t);
    return true;
}

void Get(CurrencyManager& m, const Purse& p, int32_t amount, float t) {
    p.balance = currency_detail::AddClamped(p.balance, amount);
    // Announces the amount asked for, even where the sum was clamped.
    p.change.Invoke(true, amount);
    m.UpdateUI(p.label.Get(), p.balance, t);
}

bool Auto(CurrencyManager& m, const Purse& p, int32_t amount, float t) {
    // 30 goes to Pay and may be refused; -30 becomes an income of 30, and 0 an income of 0 that
    // still raises the event.
    if (amount > 0) return Pay(m, p, amount, t);
    Get(m, p, currency_detail::Income(amount), t);
    return true;
}

}  // namespace

void CurrencyManager::Fields(engine::FieldVisitor& v) {
    v("hasGold", hasGold);
    v("myGold", myGold);
    v("goldText", goldText);
    v("hasGem", hasGem);
    v("myGem", myGem);
    v("gemText", gemText);
    v("time", time);
}

void CurrencyManager::Start() {
    EventManager::GameType.Add(this, &CurrencyManager::GameType);
}

void CurrencyManager::GameType(bool) {
    // The 0 selects the default length, so the label counts to the balance here too.
    if (hasGold) UpdateUI(goldText.Get(), myGold, 0);
    if (hasGem) UpdateUI(gemText.Get(), myGem, 0);
}

bool CurrencyManager::PayGold(int32_t gold, float t) {
    return Pay(*this, {myGold, EventManager::GoldChange, goldText}, gold, t);
}
void CurrencyManager::GetGold(int32_t gold, float t) {
    Get(*this, {myGold, EventManager::GoldChange, goldText}, gold, t);
}
bool CurrencyManager::AutoGold(int32_t gold, float t) {
    return Auto(*this, {myGold, EventManager::GoldChange, goldText}, gold, t);
}
bool CurrencyManager::PayGem(int32_t gem, float t) {
    return Pay(*this, {myGem, EventManager::GemChange, gemText}, gem, t);
}
void CurrencyManager::GetGem(int32_t gem, float t) {
    Get(*this, {myGem, EventManager::GemChange, gemText}, gem, t);
}
bool CurrencyManager::AutoGem(int32_t gem, float t) {
    return Auto(*this, {myGem, EventManager::GemChange, gemText}, gem, t);
}

void CurrencyManager::UpdateUI(engine::Text* gText, int32_t g, float t) {
    if (!gText) return;
    engine::Log::Info(KorvelStringExtensions::AddColor(gText->text(), kGrey) + " , " +
                      KorvelStringExtensions::AddColor(std::to_string(g), kYellow));
    cacheUpdate = currency_detail::CountLabel(counts_, *gText, g, t == 0 ? time : t);
}

}  // namespace Korvel
