/*
 * Forwards each static call of the game to the one analytics manager and keeps no state of its
 * own. The overloads differ only in what they leave out, and a left-out level or property set
 * travels as nullopt, which the manager can tell from an empty one.
 */
#include "reporting/sarvo_sdk.h"

#include "reporting/analytics_manager.h"

namespace {

Plendix::Sarvo::AnalyticsManager& Manager() {
    return Plendix::Sarvo::AnalyticsManager::Instance();
}

}  // namespace

void SarvoSDK::OnGameStarted(const std::string& levelNumber) {
    Manager().GameStarted(levelNumber, std::nullopt);
}

void SarvoSDK::OnGameStarted(const std::string& levelNumber,
                             const EventProperties& eventProperties) {
    Manager().GameStarted(levelNumber, eventProperties);
}

void SarvoSDK::OnGameFinished(float score) {
    // The nullopt picks the overload without a level, so the score is reported as a completed
    // level with no name.
    OnGameFinished(true, score, std::nullopt);
}

void SarvoSDK::OnGameFinished(bool levelComplete, float score,
                              const std::optional<EventProperties>& eventProperties) {
    Manager().GameFinished(levelComplete, score, std::nullopt, eventProperties);
}

void SarvoSDK::OnGameFinished(bool levelComplete, float score, const std::string& levelNumber,
                              const std::optional<EventProperties>& eventProperties) {
    // Here the level is passed on even when it is an empty string.
    Manager().GameFinished(levelComplete, score, levelNumber, eventProperties);
}

void SarvoSDK::TrackCustomEvent(
    const std::string& eventName, const std::optional<EventProperties>& eventProperties,
    const std::optional<std::string>& type,
    const std::optional<std::vector<AnalyticsProvider>>& analyticsProviders) {
    Manager().CustomEvent(eventName, eventProperties, type, analyticsProviders);
}
