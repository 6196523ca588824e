#pragma once
// The SDK's debug information screen: the application, the keys and identifiers of the
// settings (sarvo_settings.h), the versions of the outside SDKs and the advertising
// identifier. Its 21 texts are what the screen shows; Page() lays them out for the two
// places that show it, the window's debug overlay (F3) and `knockhaul --sdk-info`.
//
//   Plendix::Sarvo::Internal::SarvoDebugUIScreenInfo screen;
//   screen.settings = &Plendix::Sarvo::LoadSarvoSettings();
//   screen.app = {"Knock & Haul", "knockhaul", "0.1.0"};
//   screen.UpdateInfo();  // the advertising identifier's lines come a frame later
//
// The two GameAnalytics secret keys and the AppsFlyer developer key only ever reach a
// text masked (Mask): the screen has no way to show them in the clear.

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sdk/linked_sdks.h"
#include "reporting/sarvo_settings.h"

namespace Plendix::Sarvo::Internal {

struct AppInfo {
    std::string productName;
    std::string identifier;  ///< the bundle identifier of a phone build
    std::string version;
};

// What the SDK's debug screens share: the settings they show.
class SarvoDebugUIScreen {
  public:
    virtual ~SarvoDebugUIScreen() = default;
    const SarvoSettings* settings = nullptr;
};

class SarvoDebugUIScreenInfo : public SarvoDebugUIScreen {
  public:
    struct Row {
        std::string label;  ///< empty for a title
        std::string text;
    };

    std::string appName, appBundleID, appVersion;
    std::string gaTitle, gaIosGameKey, gaIosSecretKey, gaAndroidGameKey, gaAndroidSecretKey;
    std::string fbTitle, fbAppID;
    std::string adjustTitle, adjustIosToken, adjustAndroidToken;  ///< never filled
    std::string appflyerTitle, appflyerDevKey, appflyerIosAppId;
    std::string idfaTitle, idfaStatusTitle, idfaIDTitle, idfaStatus, idfaID;

    std::string notDeterminedText = "Not determined";
    bool googleAAIDStatus = false;
    std::string googleAAID;

    AppInfo app;
    engine::sdk::LinkedSdkVersions versions = engine::sdk::LinkedVersions();

    SarvoDebugUIScreenInfo();
    SarvoDebugUIScreenInfo(const SarvoDebugUIScreenInfo&) = delete;
    SarvoDebugUIScreenInfo& operator=(const SarvoDebugUIScreenInfo&) = delete;

    // Fills every text; without a known identifier it asks the platform for one, and the
    // identifier's lines follow when the answer comes (on the main thread, a frame later).
    void UpdateInfo();
    void UpdateGoogleAdId();

    // The texts as the page shows them, titles first in each group; the never-filled
    // Adjust texts are left out, and an empty key reads "(not set)".
    std::vector<Row> Page() const;

    // "************" with the last four characters of a key of at least 12: enough to tell
    // two keys apart, not to use one. A shorter key is all stars; an empty one stays empty.
    static std::string Mask(std::string_view secret);
    // "Appflyer" for no version; else "Appflyer - v. " and the part between the version
    // text's first and second at signs (the whole text when it has none).
    static std::string AppsFlyerTitle(std::string_view version);

  private:
    // The answer to a request of a screen gone since is dropped.
    std::shared_ptr<SarvoDebugUIScreenInfo*> self_;
};

// The page as text, one row a line.
void PrintPage(const SarvoDebugUIScreenInfo& screen, std::ostream& out);

}  // namespace Plendix::Sarvo::Internal
