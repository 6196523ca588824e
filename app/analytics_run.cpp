#include "app/analytics_run.h"

#include "engine/core/dispatcher.h"
#include "engine/core/prefs.h"
#include "engine/scene/asset.h"
#include "reporting/sarvo_settings.h"

namespace app {

namespace {

using Plendix::Sarvo::AnalyticsManager;

}  // namespace

AnalyticsRun::~AnalyticsRun() {
    if (previous_) AnalyticsManager::Instance().Exchange(std::move(*previous_));
}

void AnalyticsRun::Start(AnalyticsManager::Providers providers) {
    AnalyticsManager::State next{std::move(providers), AnalyticsManager::NewSessionId()};
    AnalyticsManager::State before = AnalyticsManager::Instance().Exchange(std::move(next));
    // A second start in one run keeps what the first found.
    if (!previous_) previous_ = std::move(before);
}

void AnalyticsRun::StartRun(std::ostream* events) {
    Start(AnalyticsManager::FromSettings(Plendix::Sarvo::LoadSarvoSettings(), events));
}

bool AnalyticsRun::StartPlayerHistory(std::ostream& err) {
    try {
        const Plendix::Sarvo::SarvoSettings& settings = Plendix::Sarvo::LoadSarvoSettings();
        const bool keep = engine::Prefs::GetInt(kSwitchKey, 1) != 0;
        Start(AnalyticsManager::FromSettings(
            settings, keep ? engine::UserDataDir() / kHistoryFile : std::filesystem::path()));
        return true;
    } catch (const engine::ContentError& e) {
        err << "The game stopped: " << e.what() << "\n";
        return false;
    }
}

Plendix::Sarvo::Internal::AppInfo AppIdentity() {
    // The data folder's name stands for the bundle identifier a phone build would have.
    return {"Knock & Haul", "knockhaul", KNOCKHAUL_VERSION};
}

int PrintSdkInfo(std::ostream& out, std::ostream& err) {
    Plendix::Sarvo::Internal::SarvoDebugUIScreenInfo screen;
    try {
        screen.settings = &Plendix::Sarvo::LoadSarvoSettings();
    } catch (const engine::ContentError& e) {
        err << "No SDK information: " << e.what() << "\n";
        return 1;
    }
    screen.app = AppIdentity();
    screen.UpdateInfo();
    // The platform answers the advertising identifier's request through the dispatcher,
    // which no frame runs here.
    engine::MainThreadDispatcher::RunPending();
    Plendix::Sarvo::Internal::PrintPage(screen, out);
    return 0;
}

}  // namespace app
