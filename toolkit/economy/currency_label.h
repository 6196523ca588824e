#pragma once
// The counting label animation both wallets share: a HUD label counts from the number it
// shows to a new balance. One running count per manager, kept by the caller in its
// `cacheUpdate`, so that a new count stops the last one where it had got to.

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/tween/tween.h"

namespace engine {
class Text;
}

namespace Korvel::currency_detail {

// A label's text read as a decimal integer ("120", " -5 ", "+7"); nothing when it holds
// anything else or a number outside 32 bits.
std::optional<int32_t> ReadCount(std::string_view text);

// Stops `running`, then counts `label` from the number it shows to `to` over `seconds`
// with the tween service's default ease, and keeps the new count in `running`. A label
// that shows no number is set to `to` at once, with a warning naming it: a count has
// nowhere to start from, and the balance should still be seen.
void CountLabel(engine::Tween& running, engine::Text& label, int32_t to, float seconds);

// `balance` + `amount` held within 32 bits rather than wrapped round.
int32_t AddClamped(int32_t balance, int64_t amount);

// The income an Auto operation makes of a payment of `amount` (<= 0): -amount, with the
// largest income there is standing in for the -INT32_MIN that 32 bits cannot hold.
int32_t Income(int32_t amount);

}  // namespace Korvel::currency_detail
