#pragma once
// One wallet per participant, keyed by the participant's transform: everyone's gold (and,
// where a caller opens one, gems), the protagonist's shown on the HUD labels with the
// counting label animation, and, with `WithScore`, every participant's gold mirrored
// into the score registry so the leaderboard ranks by wealth.
//
//   auto& wallets = CurrencyMultiManager::Instance();
//   wallets.Join(guy.transform(), isPlayer);          // a gold wallet of defaultGold
//   wallets.GemList()[guy.transform()] = 0;            // gems only where opened by hand
//   wallets.PayGold(guy.transform(), 25, 0);
//
// Every change is announced on the hub (GoldChange, GemChange), whoever's it was. A
// participant destroyed since keeps its wallet under its old identity: no live
// participant ever inherits it.

#include <cstdint>
#include <map>
#include <tuple>

#include "engine/core/handle.h"
#include "engine/scene/game_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "toolkit/core/singleton.h"
#include "toolkit/economy/currency_label.h"

namespace Korvel {

// Balances by participant, ordered by the participant's handle (never by address).
struct TransformOrder {
    bool operator()(const engine::Ref<engine::Transform>& a,
                    const engine::Ref<engine::Transform>& b) const {
        const engine::HandleId x = a.id(), y = b.id();
        return std::tie(x.index, x.generation) < std::tie(y.index, y.generation);
    }
};
using Wallets = std::map<engine::Ref<engine::Transform>, int32_t, TransformOrder>;

class CurrencyMultiManager : public Singleton<CurrencyMultiManager> {
  public:
    // -- set in the editor --
    bool WithScore = false;              ///< mirror each participant's gold into the scores
    bool hasGold = true;                 ///< refresh the gold label at each match start
    engine::Ref<engine::Text> goldText;  ///< the protagonist's gold; always a number
    int32_t defaultGold = 100;           ///< a new wallet's gold, and its starting score
    bool hasGem = false;                 ///< refresh the gem label at each match start
    engine::Ref<engine::Text> gemText;   ///< the protagonist's gems; always a number
    float time = 0.2f;                   ///< default length of a count, s [Limit: >= 0]

    // -- at run time --
    engine::Ref<engine::Transform> player;  // the protagonist, set by Join
    engine::Tween cacheUpdate;              // the last count started, on either label

    const Wallets& GoldList() const { return goldList; }
    // Join opens no gem wallet: a caller that wants one adds it here.
    Wallets& GemList() { return gemList; }
    const Wallets& GemList() const { return gemList; }

    // Opens a gold wallet of `defaultGold` for `p` (nothing when it has one), makes it the
    // protagonist when so told, and with WithScore joins it to the score registry (blue
    // for the protagonist, red for the others) with `defaultGold` points. An empty `p` is
    // an error (std::invalid_argument): its wallet could never be told apart.
    void Join(const engine::Ref<engine::Transform>& p, bool protagonist);

    // False, and nothing changes, for a participant without a wallet, a short balance or
    // a negative amount. Only the protagonist's payments move a label. With WithScore the
    // participant's score goes down (up for GetGold) by the same amount.
    bool PayGold(const engine::Ref<engine::Transform>& target, int32_t gold, float t = 0);
    // Nothing for a participant without a wallet; the sum is held within 32 bits.
    void GetGold(const engine::Ref<engine::Transform>& target, int32_t gold, float t = 0);
    // A positive amount is a payment, zero or less an income of -gold (true, even for a
    // participant without a wallet, to whom nothing happens).
    bool AutoGold(const engine::Ref<engine::Transform>& target, int32_t gold, float t = 0);
    // Gems never touch the score.
    bool PayGem(const engine::Ref<engine::Transform>& target, int32_t gem, float t = 0);
    void GetGem(const engine::Ref<engine::Transform>& target, int32_t gem, float t = 0);
    bool AutoGem(const engine::Ref<engine::Transform>& target, int32_t gem, float t = 0);

    // Stops the label's running count where it is and counts `gText` from the number it shows to
    // `g` over `t` (0: `time`). Nothing without a label.
    void UpdateUI(engine::Text* gText, int32_t g, float t = 0);

    // Subscribes to the hub's GameType: every match start or end shows the protagonist's
    // balances again.
    void Start() override;
    void Fields(engine::FieldVisitor& v) override;

  private:
    void GameType(bool running);

    currency_detail::LabelCounts counts_;

    Wallets goldList;
    Wallets gemList;
};

}  // namespace Korvel
