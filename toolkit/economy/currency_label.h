#pragma once
// The counting label animation both wallets share: a HUD label counts from the number it
// shows to a new balance. One running count per label: a new count on a label stops the
// one running there where it had got to and starts from that number. A count on the other
// label goes on, or the gold label would be left showing a number half-way to a balance
// whenever the gems changed during its count (at every match start with both shown).

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/handle.h"
#include "engine/tween/tween.h"

namespace engine {
class Text;
}

namespace Korvel::currency_detail {

// A label's text read as a decimal integer ("120", " -5 ", "+7"); nothing when it holds
// anything else or a number outside 32 bits.
std::optional<int32_t> ReadCount(std::string_view text);

// The counts running on a manager's labels, by label.
class LabelCounts {
  public:
    // The count of `label`, stopped where it is; the place for its next count.
    engine::Tween& Stop(const engine::Text& label);

  private:
    // A manager has two labels: a scan beats any lookup structure.
    std::vector<std::pair<engine::HandleId, engine::Tween>> counts_;
};

// Stops the count running on `label`, then counts it from the number it shows to `to`
// over `seconds` with the tween service's default ease; returns the new count. A label
// that shows no number is set to `to` at once, with a warning naming it (and an unset
// handle comes back): a count has nowhere to start from, and the balance should still be
// seen.
engine::Tween CountLabel(LabelCounts& counts, engine::Text& label, int32_t to, float seconds);

// `balance` + `amount` held within 32 bits rather than wrapped round.
int32_t AddClamped(int32_t balance, int64_t amount);

// The income an Auto operation makes of a payment of `amount` (<= 0): -amount, with the
// largest income there is standing in for the -INT32_MIN that 32 bits cannot hold.
int32_t Income(int32_t amount);

}  // namespace Korvel::currency_detail
