#pragma once
// The version texts of the outside analytics SDKs a phone build links (GameAnalytics,
// Facebook, AppsFlyer). This build links none of them, and says so rather than inventing a
// version: the debug screen shows what is really behind the events.

#include <string>

namespace engine::sdk {

struct LinkedSdkVersions {
    std::string gameAnalytics;
    std::string facebook;
    // AppsFlyer's own form, "name@version@build"; empty when the SDK gives none.
    std::string appsFlyer;
};

LinkedSdkVersions LinkedVersions();

}  // namespace engine::sdk
