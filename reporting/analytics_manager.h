#pragma once
// The SDK's analytics manager: it stamps each event of the facade (sarvo_sdk.h) with the
// time and the session, and hands it to its providers in their listed order. Which
// providers there are is the run's choice: the windowed game writes the player's history
// in the data folder, a headless run only the file it is told to (app/analytics_run.h).
//
//   auto& m = Plendix::Sarvo::AnalyticsManager::Instance();
//   m.Start(AnalyticsManager::FromSettings(LoadSarvoSettings(), dataDir / "analytics.jsonl"));
//
// A session is one Start: its identifier is drawn from the operating system's random
// source, never from the shared engine::Random, so reporting changes no match.

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/sdk/event_record.h"
#include "engine/sdk/provider.h"
#include "reporting/sarvo_sdk.h"

namespace Plendix::Sarvo {

class SarvoSettings;

class AnalyticsManager {
  public:
    static constexpr const char* kGameStarted = "GameStarted";
    static constexpr const char* kGameFinished = "GameFinished";

    struct Entry {
        std::unique_ptr<engine::sdk::Provider> provider;
        SarvoSDK::AnalyticsProvider reportsAs = SarvoSDK::AnalyticsProvider::SarvoAnalytics;
    };
    using Providers = std::vector<Entry>;

    // What the manager runs with; Exchange swaps it whole, so a run can put back what it
    // found.
    struct State {
        Providers providers;
        std::string session;
    };

    static AnalyticsManager& Instance();

    // The providers the settings list, in their order. The JSON-lines one writes to `events`
    // (appended to) or to `stream`; with neither it is left out.
    static Providers FromSettings(const SarvoSettings& settings,
                                  const std::filesystem::path& events);
    static Providers FromSettings(const SarvoSettings& settings, std::ostream* stream);

    // A new session with these providers.
    void Start(Providers providers);
    State Exchange(State next);
    // No providers: events go nowhere.
    void Stop();

    const std::string& session() const { return state_.session; }
    const Providers& providers() const { return state_.providers; }

    void GameStarted(const std::string& level,
                     const std::optional<SarvoSDK::EventProperties>& properties);
    void GameFinished(bool complete, float score, const std::optional<std::string>& level,
                      const std::optional<SarvoSDK::EventProperties>& properties);
    // None or an empty `only`: every provider.
    void CustomEvent(const std::string& name,
                     const std::optional<SarvoSDK::EventProperties>& properties,
                     const std::optional<std::string>& type,
                     const std::optional<std::vector<SarvoSDK::AnalyticsProvider>>& only);

    // 32 hexadecimal digits from std::random_device.
    static std::string NewSessionId();

  private:
    engine::sdk::EventRecord Record(std::string event,
                                    const std::optional<SarvoSDK::EventProperties>& properties);
    void Send(const engine::sdk::EventRecord& record,
              const std::vector<SarvoSDK::AnalyticsProvider>* only = nullptr);

    State state_;
};

}  // namespace Plendix::Sarvo
