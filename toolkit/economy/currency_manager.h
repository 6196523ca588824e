#pragma once
// The player's wallet: gold and gems, each shown on a HUD label that counts to the new
// balance (the counting label animation, currency_label.h) and announced on the hub
// (GoldChange, GemChange: true and the amount for an income, false for a payment).
//
//   if (CurrencyManager::Instance().PayGold(price, 0)) door.Open();
//   CurrencyManager::Instance().AutoGold(-reward, 1);   // a negative amount is an income
//
// The balance changes at once; only the label takes its time. Nothing is stored between
// runs: a run starts from the values the scene sets. The unlock areas pay from here.

#include <cstdint>

#include "engine/core/handle.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "toolkit/core/singleton.h"
#include "toolkit/economy/currency_label.h"

namespace Korvel {

class CurrencyManager : public Singleton<CurrencyManager> {
  public:
    // -- set in the editor --
    bool hasGold = true;                 ///< refresh the gold label at each match start
    int32_t myGold = 1000;               ///< gold balance
    engine::Ref<engine::Text> goldText;  ///< shows the gold; must always show a number
    bool hasGem = false;                 ///< refresh the gem label at each match start
    int32_t myGem = 0;                   ///< gem balance
    engine::Ref<engine::Text> gemText;   ///< shows the gems; must always show a number
    float time = 0.2f;                   ///< default length of a count, s [Limit: >= 0]

    // -- at run time --
    engine::Tween cacheUpdate;  // the last count started, on either label

    int32_t Gold() const { return myGold; }
    int32_t Gem() const { return myGem; }

    // `t` is the count's length in seconds, 0 for `time`.
    // False, and nothing changes (no event, no count), when the balance is short or the
    // amount is negative (a negative payment would be an income announced as a payment:
    // AutoGold is the way to pass either).
    bool PayGold(int32_t gold, float t = 0);
    // Adds `gold` (a negative one takes gold away; the sum is held within 32 bits).
    void GetGold(int32_t gold, float t = 0);
    // A positive amount is paid (PayGold's answer); zero or less is an income of -gold
    // (true).
    bool AutoGold(int32_t gold, float t = 0);
    bool PayGem(int32_t gem, float t = 0);
    void GetGem(int32_t gem, float t = 0);
    bool AutoGem(int32_t gem, float t = 0);

    // Logs the label's text and `g`, stops the label's running count where it is, and counts
    // `gText` from the number it shows to `g` over `t` (0: `time`). Nothing without a label.
    void UpdateUI(engine::Text* gText, int32_t g, float t = 0);

    // Subscribes to the hub's GameType: every match start or end shows the balances again.
    void Start() override;
    void Fields(engine::FieldVisitor& v) override;

  private:
    void GameType(bool running);

    currency_detail::LabelCounts counts_;
};

}  // namespace Korvel
