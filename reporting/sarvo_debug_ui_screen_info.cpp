/*
 * Gathers the application's data, the SDK settings and the SDK versions into texts and lays them
 * out as rows for printing. UpdateInfo has to run before Page, which only reads the texts it
 * finds. The advertising identifier may come later through a callback, so its two rows can be
 * blank on a page taken before the answer.
 */
#include "reporting/sarvo_debug_ui_screen_info.h"

#include <fmt/format.h>

#include "engine/sdk/advertising_id.h"
#include "reporting/idfa_authorization.h"

namespace Plendix::Sarvo::Internal {

namespace {

using IdfaAuthorization::IdfaAuthorizationStatus;

constexpr size_t kShownTail = 4;
constexpr size_t kShortestWithTail = 12;

std::string OrNotSet(const std::string& text) {
    return text.empty() ? "(not set)" : text;
}

}  // namespace

// The shared cell holds this object's address and goes when the object goes, so a weak pointer to
// it shows whether the screen still exists. A copied screen would share the first one's cell and
// address, so copying has to stay deleted.
SarvoDebugUIScreenInfo::SarvoDebugUIScreenInfo()
    : self_(std::make_shared<SarvoDebugUIScreenInfo*>(this)) {}

std::string SarvoDebugUIScreenInfo::Mask(std::string_view secret) {
    if (secret.empty()) return {};
    // As many stars whatever the length: the mask tells nothing of the key's size.
    std::string masked(12, '*');
    // A key of 12 characters shows 4 and hides 8; one of 11 gets the stars alone.
    if (secret.size() >= kShortestWithTail) masked += secret.substr(secret.size() - kShownTail);
    return masked;
}

std::string SarvoDebugUIScreenInfo::AppsFlyerTitle(std::string_view version) {
    if (version.empty()) return "Appflyer";
    const size_t first = version.find('@');
    if (first == std::string_view::npos) return "Appflyer - v. " + std::string(version);
    const std::string_view rest = version.substr(first + 1);
    return "Appflyer - v. " + std::string(rest.substr(0, rest.find('@')));
}

void SarvoDebugUIScreenInfo::UpdateInfo() {
    appName = app.productName;
    appBundleID = app.identifier;
    appVersion = app.version;

    const SarvoSettings none;
    // Without settings an empty object stands in, so the keys come out empty and no null pointer
    // is read. It is a named local because the reference is used until the end of the method.
    const SarvoSettings& s = settings ? *settings : none;
    gaTitle = "GameAnalytics - v. " + versions.gameAnalytics;
    gaIosGameKey = s.gameAnalyticsIosGameKey;
    gaAndroidGameKey = s.gameAnalyticsAndroidGameKey;
    gaIosSecretKey = Mask(s.gameAnalyticsIosSecretKey);
    gaAndroidSecretKey = Mask(s.gameAnalyticsAndroidSecretKey);

    fbTitle = "Facebook - v. " + versions.facebook;
    fbAppID = s.facebookAppId;

    appflyerTitle = AppsFlyerTitle(versions.appsFlyer);
    appflyerDevKey = Mask(s.appsFlyerDevKey);
    appflyerIosAppId = s.appsFlyerIosAppId;

    idfaTitle = " Google AAID";
    idfaStatusTitle = "  AAID Status:";
    idfaIDTitle = "  AAID:";

    // A refusal stores notDeterminedText here, which is not empty by default, so a later call does
    // not ask again after a refusal either.
    if (!googleAAID.empty()) {
        UpdateGoogleAdId();
        return;
    }
    // The callback holds this weak pointer and not `this`, since the screen may be destroyed
    // before the answer arrives.
    const std::weak_ptr<SarvoDebugUIScreenInfo*> alive = self_;
    engine::sdk::RequestAdvertisingId([alive](const engine::sdk::AdvertisingIdAnswer& answer) {
        const std::shared_ptr<SarvoDebugUIScreenInfo*> self = alive.lock();
        if (!self) return;
        SarvoDebugUIScreenInfo& screen = **self;
        screen.googleAAIDStatus = answer.trackingEnabled;
        screen.googleAAID = answer.trackingEnabled ? answer.id : screen.notDeterminedText;
        screen.UpdateGoogleAdId();
    });
}

void SarvoDebugUIScreenInfo::UpdateGoogleAdId() {
    idfaStatus = std::string(engine::EnumName(googleAAIDStatus ? IdfaAuthorizationStatus::Authorized
                                                               : IdfaAuthorizationStatus::Denied));
    idfaID = googleAAID;
}

std::vector<SarvoDebugUIScreenInfo::Row> SarvoDebugUIScreenInfo::Page() const {
    return {
        {"", fmt::format("Sarvo SDK - v. {}", SarvoSDK::Version)},
        {"  App name:", appName},
        {"  Bundle ID:", appBundleID},
        {"  Version:", appVersion},
        {"", gaTitle},
        {"  iOS game key:", OrNotSet(gaIosGameKey)},
        {"  iOS secret key:", OrNotSet(gaIosSecretKey)},
        {"  Android game key:", OrNotSet(gaAndroidGameKey)},
        {"  Android secret key:", OrNotSet(gaAndroidSecretKey)},
        {"", fbTitle},
        {"  App ID:", OrNotSet(fbAppID)},
        {"", appflyerTitle},
        {"  Dev key:", OrNotSet(appflyerDevKey)},
        {"  iOS app ID:", OrNotSet(appflyerIosAppId)},
        {"", idfaTitle},
        {idfaStatusTitle, idfaStatus},
        {idfaIDTitle, idfaID},
    };
}

void PrintPage(const SarvoDebugUIScreenInfo& screen, std::ostream& out) {
    for (const SarvoDebugUIScreenInfo::Row& row : screen.Page()) {
        if (row.label.empty())
            out << row.text << "\n";
        else
            out << fmt::format("{:<22}{}", row.label, row.text) << "\n";
    }
}

}  // namespace Plendix::Sarvo::Internal
