#include "toolkit/core/korvel_extensions_collections.h"

#include <atomic>
#include <chrono>

namespace Korvel::KorvelExtensions {

namespace detail {

uint64_t ClockSeed() {
    // Two shuffles in one clock tick must still differ; the counter sees to that.
    static std::atomic<uint64_t> calls{0};
    const auto ticks =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return ticks ^ (calls.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull);
}

}  // namespace detail

float Rand(engine::Vector2 v2) {
    return engine::Random::Range(v2.x, v2.y);
}

float RandomBetween(engine::Vector2 vec) {
    return Rand(vec);
}

void RandomRotateY(engine::Transform& tran) {
    tran.Rotate(engine::kUp, engine::Random::Range(0.0f, 360.0f), engine::Space::Self);
}

}  // namespace Korvel::KorvelExtensions
