#pragma once
// The platform's advertising identifier, asked for asynchronously as a phone answers it.
// A desktop has none to give: it answers that ad tracking is off, with no identifier.
// Tests stand in for a device with SetAdvertisingIdSource.

#include <functional>
#include <string>

namespace engine::sdk {

struct AdvertisingIdAnswer {
    bool trackingEnabled = false;
    std::string id;  ///< empty unless tracking is enabled
};

using AdvertisingIdCallback = std::function<void(const AdvertisingIdAnswer&)>;

// The answer comes on the main thread through the dispatcher (dispatcher.h), at the start
// of a later frame, never inside this call.
void RequestAdvertisingId(AdvertisingIdCallback callback);

// What the platform answers from now on; none: the desktop's answer.
void SetAdvertisingIdSource(std::function<AdvertisingIdAnswer()> source);

}  // namespace engine::sdk
