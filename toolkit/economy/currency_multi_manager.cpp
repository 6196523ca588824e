/*
 * Moves gold and gems in and out of per-participant wallets through one shared set of helpers.
 * Each public pay, get or auto method bundles its currency's wallets, event and label into a Purse
 * and passes it to the matching helper. A change runs in a fixed order: wallet, event, the label
 * if the participant is the protagonist, then the score for gold when WithScore is on. A
 * participant needs a wallet first, from Join for gold, or payments are refused and income is
 * dropped. Start hooks the manager to the GameType event, whose handler redraws the protagonist's
 * balances.
 */
#include "toolkit/economy/currency_multi_manager.h"

#include <stdexcept>

#include "engine/scene/fields.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/economy/currency_label.h"
#include "toolkit/scoring/score_manager.h"

namespace Korvel {

namespace {

enum class Mirror { None, Score };

// The two currencies differ in their wallets, event and label, and gold alone is scored.
struct Purse {
    // These are references into the manager and the event hub, so a purse is built for one call
    // and must not be kept after it.
    Wallets& wallets;
    MulticastEvent<bool, int32_t>& change;
    engine::Ref<engine::Text>& label;
    Mirror mirror;
};

// A participant destroyed since has no wallet to use any more, only an old entry.
Wallets::iterator WalletOf(Wallets& wallets, const engine::Ref<engine::Transform>& who) {
    return who ? wallets.find(who) : wallets.end();
}

bool IsProtagonist(const CurrencyMultiManager& m, const engine::Ref<engine::Transform>& who) {
    return m.player.WasSet() && who.id() == m.player.id();
}

bool Pay(CurrencyMultiManager& m, const Purse& p, const engine::Ref<engine::Transform>& target,
         int32_t amount, float t) {
    const auto wallet = WalletOf(p.wallets, target);
    // The end test comes first because the last test dereferences the iterator. A negative amount
    // is refused since subtracting it would raise the balance. With 30 in the wallet, paying 30
    // succeeds and leaves 0, while 31 is refused.
    if (wallet == p.wallets.end() || amount < 0 || wallet->second < amount) return false;
    wallet->second -= amount;
    p.change.Invoke(false, amount);
    // The balance is read again after the event, so if a listener changed this wallet the label
    // counts to the newer figure. A std::map iterator stays valid when listeners add other
    // wallets.
    if (IsProtagonist(m, target)) m.UpdateUI(p.label.Get(), wallet->second, t);
    if (p.mirror == Mirror::Score && m.WithScore) ScoreManagerEx::SubScore(target, amount);
    return true;
}

void Get(CurrencyMultiManager& m, const Purse& p, const engine::Ref<engine::Transform>& target,
         int32_t amount, float t) {
    const auto wallet = WalletOf(p.wallets, target);
    if (wallet == p.wallets.end()) return;
    wallet->second = currency_detail::AddClamped(wallet->second, amount);
    p.change.Invoke(true, amount);
    if (IsProtagonist(m, target)) m.UpdateUI(p.label.Get(), wallet->second, t);
    if (p.mirror == Mirror::Score && m.WithScore) ScoreManagerEx::AddScore(target, amount);
}

bool Auto(CurrencyMultiManager& m, const Purse& p, const engine::Ref<engine::Transform>& target,
          int32_t amount, float t) {
    // An amount of 25 tries to pay 25 and may return false; -25 goes through Get as an income of
    // 25.
    if (amount > 0) return Pay(m, p, target, amount, t);
    Get(m, p, target, currency_detail::Income(amount), t);
    return true;
}

}  // namespace

void CurrencyMultiManager::Fields(engine::FieldVisitor& v) {
    v("WithScore", WithScore);
    v("hasGold", hasGold);
    v("goldText", goldText);
    v("defaultGold", defaultGold);
    v("hasGem", hasGem);
    v("gemText", gemText);
    v("time", time);
}

void CurrencyMultiManager::Start() {
    EventManager::GameType.Add(this, &CurrencyMultiManager::GameType);
}

// The flag is ignored, so a start and an end are handled alike. A protagonist without a wallet
// leaves that label as it was, which is normal for gems because Join opens none.
void CurrencyMultiManager::GameType(bool) {
    // The lookups go by the protagonist's identity: one destroyed since is simply absent.
    if (hasGold && player)
        if (const auto gold = goldList.find(player); gold != goldList.end())
            UpdateUI(goldText.Get(), gold->second, 0);
    if (hasGem && player)
        if (const auto gem = gemList.find(player); gem != gemList.end())
            UpdateUI(gemText.Get(), gem->second, 0);
}

void CurrencyMultiManager::Join(const engine::Ref<engine::Transform>& p, bool protagonist) {
    if (!p) throw std::invalid_argument("CurrencyMultiManager.Join: no participant");
    // A second Join stops here, so it neither refills the wallet nor changes who the protagonist
    // is, even when the flag differs.
    if (goldList.contains(p)) return;
    goldList.emplace(p, defaultGold);
    if (protagonist) player = p;
    // The score starts at the wallet's own figure because later changes are passed on as equal
    // steps: 100 less a payment of 25 is 75 on both sides. WithScore therefore has to be set
    // before participants join.
    if (WithScore)
        ScoreManagerEx::JoinScore(p, protagonist, protagonist ? kPlayerColor : kRivalColor,
                                  defaultGold);
}

bool CurrencyMultiManager::PayGold(const engine::Ref<engine::Transform>& target, int32_t gold,
                                   float t) {
    return Pay(*this, {goldList, EventManager::GoldChange, goldText, Mirror::Score}, target, gold,
               t);
}
void CurrencyMultiManager::GetGold(const engine::Ref<engine::Transform>& target, int32_t gold,
                                   float t) {
    Get(*this, {goldList, EventManager::GoldChange, goldText, Mirror::Score}, target, gold, t);
}
bool CurrencyMultiManager::AutoGold(const engine::Ref<engine::Transform>& target, int32_t gold,
                                    float t) {
    return Auto(*this, {goldList, EventManager::GoldChange, goldText, Mirror::Score}, target, gold,
                t);
}
bool CurrencyMultiManager::PayGem(const engine::Ref<engine::Transform>& target, int32_t gem,
                                  float t) {
    return Pay(*this, {gemList, EventManager::GemChange, gemText, Mirror::None}, target, gem, t);
}
void CurrencyMultiManager::GetGem(const engine::Ref<engine::Transform>& target, int32_t gem,
                                  float t) {
    Get(*this, {gemList, EventManager::GemChange, gemText, Mirror::None}, target, gem, t);
}
bool CurrencyMultiManager::AutoGem(const engine::Ref<engine::Transform>& target, int32_t gem,
                                   float t) {
    return Auto(*this, {gemList, EventManager::GemChange, gemText, Mirror::None}, target, gem, t);
}

void CurrencyMultiManager::UpdateUI(engine::Text* gText, int32_t g, float t) {
    if (!gText) return;
    // Both currencies write cacheUpdate, so it may hold the other label's count. With time at 0.2,
    // a t of 0 counts for 0.2 s and a t of 0.5 for 0.5 s.
    cacheUpdate = currency_detail::CountLabel(counts_, *gText, g, t == 0 ? time : t);
}

}  // namespace Korvel
