#pragma once
// Where a run's analytics events go (reporting/). A player's game keeps its history of
// matches in the data folder, analytics.jsonl, unless the preference "analytics" is 0; a
// headless run (and so a window's autoplay) writes only the stream it is given, so that
// simulations never fill a player's history. Either way the providers are those of
// settings/sarvo, and the ones found before come back when the run ends.
//
//   app::AnalyticsRun analytics;
//   analytics.StartRun(&eventsFile);  // or StartPlayerHistory(std::cerr)

#include <optional>
#include <ostream>

#include "reporting/analytics_manager.h"
#include "reporting/sarvo_debug_ui_screen_info.h"

namespace app {

class AnalyticsRun {
  public:
    static constexpr const char* kHistoryFile = "analytics.jsonl";
    static constexpr const char* kSwitchKey = "analytics";  ///< preference: 0 keeps no history

    AnalyticsRun() = default;
    ~AnalyticsRun();
    AnalyticsRun(const AnalyticsRun&) = delete;
    AnalyticsRun& operator=(const AnalyticsRun&) = delete;

    // A session of the run's own; the events file is `events` (none: no file). Throws
    // engine::ContentError for a settings file that cannot be used.
    void StartRun(std::ostream* events);
    // The player's session, appending to the history in the data folder. False, with the
    // reason on `err`, for a settings file that cannot be used.
    bool StartPlayerHistory(std::ostream& err);

  private:
    void Start(Plendix::Sarvo::AnalyticsManager::Providers providers);

    std::optional<Plendix::Sarvo::AnalyticsManager::State> previous_;
};

// Who the SDK's debug screen says the application is.
Plendix::Sarvo::Internal::AppInfo AppIdentity();

// `knockhaul --sdk-info`: the SDK's debug screen as text. 0, or 1 with the reason on `err`
// when the settings file cannot be used.
int PrintSdkInfo(std::ostream& out, std::ostream& err);

}  // namespace app
