/*
 * Tells whether the waiting time before ads has passed, by adding a number of days to a stored
 * local date and comparing the sum with the present. Fields exchanges the date only as text, so
 * ReadContent has to derive the date from it before ShowAds can be asked.
 */
#include "reporting/korvel_ads_setting.h"

#include "engine/core/log.h"
#include "engine/scene/fields.h"

namespace Korvel {

bool KorvelAdsSetting::ShowAds() const {
    return ShowAds(UDateTime::Now());
}

bool KorvelAdsSetting::ShowAds(UDateTime::DateTime now) const {
    // From 2025-03-01T00:00:00 with 30 days the sum is 2025-03-31T00:00:00: at that second this is
    // still false, a second later true.
    return overTime.dateTime + std::chrono::days{showAfterDays} < now;
}

void KorvelAdsSetting::UpdateOverTime() {
    UpdateOverTime(UDateTime::Now());
}

void KorvelAdsSetting::UpdateOverTime(UDateTime::DateTime now) {
    // The converting constructor rewrites the text together with the date.
    overTime = now;
}

void KorvelAdsSetting::Fields(engine::FieldVisitor& v) {
    v("adUnitIdIOS", adUnitIdIOS);
    v("banner", banner);
    v("interstitial", interstitial);
    v("rewarded", rewarded);
    v("adUnitIdAndroid", adUnitIdAndroid);
    v("bannerAndroid", bannerAndroid);
    v("interstitialAndroid", interstitialAndroid);
    v("rewardedAndroid", rewardedAndroid);
    v("showAfterDays", showAfterDays);
    // As its text: the date is read from it after the file (ReadContent).
    v("overTime", overTime._dateTime);
}

void KorvelAdsSetting::ReadContent(const nlohmann::json& content, const std::string& file) {
    engine::Asset::ReadContent(content, file);
    overTime.OnAfterDeserialize();
    if (!UDateTime::Readable(overTime._dateTime))
        engine::Log::Warning(file + ": overTime \"" + overTime._dateTime +
                             "\" is no date (YYYY-MM-DDTHH:MM:SS): read as " +
                             UDateTime::Write(UDateTime::MinValue) + ", so ads show at once");
}

}  // namespace Korvel
