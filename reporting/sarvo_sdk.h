#pragma once
// The game's one door to the publisher's analytics: static calls that scene logic makes at
// any time, each handed to the SDK's analytics manager (analytics_manager.h), which stamps
// it with the time and the session and fans it out to its providers.
//
//   SarvoSDK::OnGameStarted("Ring");
//   SarvoSDK::OnGameFinished(true, 12, "Ring");
//   SarvoSDK::TrackCustomEvent("shop_open", {{{"gold", 40}}});
//
// Before the manager has providers (a test, a tool) the events go nowhere.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/enum_names.h"

class SarvoSDK {
  public:
    SarvoSDK() = delete;

    static constexpr std::string_view Version = "1.0.6";
    // Not read or written by the facade.
    static inline std::string token;

    enum class AnalyticsProvider { SarvoAnalytics = 0, GameAnalytics = 1 };

    using EventProperties = std::map<std::string, nlohmann::json>;

    static void OnGameStarted(const std::string& levelNumber);
    static void OnGameStarted(const std::string& levelNumber,
                              const EventProperties& eventProperties);

    // A completed level with that score, no level and no properties.
    static void OnGameFinished(float score);
    static void OnGameFinished(
        bool levelComplete, float score,
        const std::optional<EventProperties>& eventProperties = std::nullopt);
    static void OnGameFinished(
        bool levelComplete, float score, const std::string& levelNumber,
        const std::optional<EventProperties>& eventProperties = std::nullopt);

    // None (or an empty list) for `analyticsProviders`: every provider.
    static void TrackCustomEvent(
        const std::string& eventName,
        const std::optional<EventProperties>& eventProperties = std::nullopt,
        const std::optional<std::string>& type = std::nullopt,
        const std::optional<std::vector<AnalyticsProvider>>& analyticsProviders = std::nullopt);
};

template <>
struct engine::EnumNames<SarvoSDK::AnalyticsProvider> {
    static constexpr std::array<std::string_view, 2> names{"SarvoAnalytics", "GameAnalytics"};
};
