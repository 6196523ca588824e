/*
 * Answers identifier requests from one replaceable, process-wide source, handing each answer to
 * the main-thread dispatcher instead of calling back directly.
 */
#include "engine/sdk/advertising_id.h"

#include <utility>

#include "engine/core/dispatcher.h"

namespace engine::sdk {

namespace {

std::function<AdvertisingIdAnswer()>& Source() {
    static std::function<AdvertisingIdAnswer()> source;
    return source;
}

}  // namespace

void RequestAdvertisingId(AdvertisingIdCallback callback) {
    if (!callback) return;
    // The source runs on the caller's thread; only the callback waits for the dispatcher.
    const AdvertisingIdAnswer answer = Source() ? Source()() : AdvertisingIdAnswer{};
    MainThreadDispatcher::Post([callback = std::move(callback), answer] { callback(answer); });
}

void SetAdvertisingIdSource(std::function<AdvertisingIdAnswer()> source) {
    Source() = std::move(source);
}

}  // namespace engine::sdk
