#pragma once
// The ad units of the two platforms and the delay before ads show. A content file,
// settings/ads; a unit it leaves out keeps Google AdMob's published sample unit, which
// serves test ads only, so a build that forgets its real units earns nothing but breaks
// no ad network rule.
//
//   {"type": "KorvelAdsSetting", "showAfterDays": 30, "overTime": "2025-03-01T00:00:00"}
//
// `overTime` is kept as text (u_date_time.h); left out, it holds the moment the setting
// was loaded. Nothing in the game calls ShowAds or UpdateOverTime yet: they are for the
// code that will show ads.

#include <cstdint>
#include <string>

#include "engine/scene/asset.h"
#include "reporting/u_date_time.h"

namespace engine {
class FieldVisitor;
}

namespace Korvel {

class KorvelAdsSetting : public engine::Asset {
  public:
    static constexpr const char* kPath = "settings/ads";

    std::string adUnitIdIOS;  ///< the iOS application's identifier; set in the file
    std::string banner = "ca-app-pub-3940256099942544/2934735716";
    std::string interstitial = "ca-app-pub-3940256099942544/4411468910";
    std::string rewarded = "ca-app-pub-3940256099942544/1712485313";
    std::string adUnitIdAndroid;  ///< the Android application's identifier; set in the file
    std::string bannerAndroid = "ca-app-pub-3940256099942544/6300978111";
    std::string interstitialAndroid = "ca-app-pub-3940256099942544/1033173712";
    std::string rewardedAndroid = "ca-app-pub-3940256099942544/5224354917";
    int32_t showAfterDays = 30;  ///< days after overTime before ads show
    UDateTime overTime;          ///< when the delay began

    // True once overTime plus showAfterDays days lies strictly before now (local time).
    bool ShowAds() const;
    bool ShowAds(UDateTime::DateTime now) const;
    // The delay begins again now.
    void UpdateOverTime();
    void UpdateOverTime(UDateTime::DateTime now);

    void Fields(engine::FieldVisitor& v) override;
    // Reads overTime's date from its text; a text that is no date reads as the earliest
    // date (ads show at once), which is logged as a warning naming the file.
    void ReadContent(const nlohmann::json& content, const std::string& file) override;
};

}  // namespace Korvel
