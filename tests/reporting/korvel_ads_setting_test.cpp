// The ads settings file: AdMob's sample units by default, and the delay before ads show.

#include "reporting/korvel_ads_setting.h"

#include <chrono>
#include <string>

#include "reporting_fixture.h"

namespace reporting_test {
namespace {

using namespace std::chrono;
using Korvel::KorvelAdsSetting;
using Korvel::UDateTime;

// Checks which unit ids the ads settings hold and when they let ads show. The delay tests stamp a
// setting with UpdateOverTime and ask ShowAds about a moment they pass in, so their results do not
// hang on the real clock. The loading tests write the ads file through the fixture, load it by
// KorvelAdsSetting::kPath, and look at the fields or at the error thrown. kStart is where the
// delay begins in both groups.
const UDateTime::DateTime kStart = local_days{2025y / March / 1} + 10h;

TEST(KorvelAdsSettingTest, TheUnitsDefaultToAdMobsPublishedSamples) {
    const KorvelAdsSetting s;
    EXPECT_EQ(s.banner, "ca-app-pub-3940256099942544/2934735716");
    EXPECT_EQ(s.interstitial, "ca-app-pub-3940256099942544/4411468910");
    EXPECT_EQ(s.rewarded, "ca-app-pub-3940256099942544/1712485313");
    EXPECT_EQ(s.bannerAndroid, "ca-app-pub-3940256099942544/6300978111");
    EXPECT_EQ(s.interstitialAndroid, "ca-app-pub-3940256099942544/1033173712");
    EXPECT_EQ(s.rewardedAndroid, "ca-app-pub-3940256099942544/5224354917");
    EXPECT_EQ(s.adUnitIdIOS, "");
    EXPECT_EQ(s.adUnitIdAndroid, "");
    EXPECT_EQ(s.showAfterDays, 30);
}

struct Delay {
    const char* name;
    UDateTime::DateTime now;
    bool show;
    friend void PrintTo(const Delay& c, std::ostream* os) { *os << c.name; }
};

class ShowAdsTest : public ::testing::TestWithParam<Delay> {};

TEST_P(ShowAdsTest, ShowsOnceTheDaysHaveFullyPassed) {
    KorvelAdsSetting s;
    // A new setting counts from its own creation, so without this stamp the 2025 moments in the
    // table would be measured against today's date.
    s.UpdateOverTime(kStart);
    EXPECT_EQ(s.ShowAds(GetParam().now), GetParam().show);
}

INSTANTIATE_TEST_SUITE_P(
    Days, ShowAdsTest,
    ::testing::Values(Delay{"AtOnce", kStart, false}, Delay{"Day29", kStart + days{29}, false},
                      // Strictly before now: the thirtieth day's very moment is not yet.
                      Delay{"ExactlyThirtyDays", kStart + days{30}, false},
                      Delay{"ASecondAfterThirtyDays", kStart + days{30} + 1s, true},
                      Delay{"AYearOn", kStart + days{365}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KorvelAdsSettingTest, UpdateOverTimeStartsTheDelayAgain) {
    KorvelAdsSetting s;
    s.UpdateOverTime(kStart);
    ASSERT_TRUE(s.ShowAds(kStart + days{31}));
    // 31 days after the first stamp the thirty-day delay is over; stamping that moment makes it
    // the new start, so one second later ads are hidden again.
    s.UpdateOverTime(kStart + days{31});
    EXPECT_FALSE(s.ShowAds(kStart + days{31} + 1s));
    // The text has to move together with the date: March has 31 days, so 1 March plus 31 days is 1
    // April at the same hour.
    EXPECT_EQ(s.overTime._dateTime, "2025-04-01T10:00:00");
}

TEST(KorvelAdsSettingTest, AFreshSettingWaitsFromItsCreation) {
    const KorvelAdsSetting s;
    EXPECT_FALSE(s.ShowAds());
    // A day more than the delay keeps the result clear of the strict comparison, however little
    // time has passed since the setting was made.
    EXPECT_TRUE(s.ShowAds(UDateTime::Now() + days{31}));
}

TEST_F(ReportingTest, TheFileSetsTheUnitsAndTheDelay) {
    WriteSettings("ads", R"({"type": "KorvelAdsSetting", "adUnitIdIOS": "ca-app-pub-1~2",
        "banner": "ca-app-pub-1/3", "showAfterDays": 7, "overTime": "2025-03-01T10:00:00"})");
    const KorvelAdsSetting& s = engine::Assets::Load<KorvelAdsSetting>(KorvelAdsSetting::kPath);
    EXPECT_EQ(s.adUnitIdIOS, "ca-app-pub-1~2");
    EXPECT_EQ(s.banner, "ca-app-pub-1/3");
    // The file does not name this unit, so it keeps its default while the named ones are replaced.
    EXPECT_EQ(s.rewarded, "ca-app-pub-3940256099942544/1712485313");
    // The text carries no zone and is read as local time, which is what makes it equal to kStart.
    EXPECT_EQ(s.overTime.dateTime, kStart);
    // The file's seven days replace the thirty: 8 March 10:00 is still too early, and one second
    // later is not.
    EXPECT_FALSE(s.ShowAds(kStart + days{7}));
    EXPECT_TRUE(s.ShowAds(kStart + days{7} + 1s));
}

TEST_F(ReportingTest, AnOverTimeThatIsNoDateShowsAdsAtOnceAndSaysSo) {
    engine::LogCapture log;
    WriteSettings("ads", R"({"type": "KorvelAdsSetting", "overTime": "1/3/2025 10:00"})");
    const KorvelAdsSetting& s = engine::Assets::Load<KorvelAdsSetting>(KorvelAdsSetting::kPath);
    // The unreadable text falls back to the earliest date, in year 1, so the thirty days ended
    // long ago and ads show. The load itself succeeds, and the single warning is what tells the
    // reader which file and field to look at.
    EXPECT_EQ(s.overTime.dateTime, UDateTime::MinValue);
    EXPECT_TRUE(s.ShowAds());
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Warning);
    EXPECT_NE(log.entries()[0].text.find("assets/settings/ads.json"), std::string::npos);
    EXPECT_NE(log.entries()[0].text.find("overTime"), std::string::npos);
}

TEST_F(ReportingTest, AFileWithoutOverTimeWaitsFromTheLoad) {
    WriteSettings("ads", R"({"type": "KorvelAdsSetting"})");
    // Taken before the load, so a date at or after it shows that the delay starts no earlier than
    // the load.
    const UDateTime::DateTime before = UDateTime::Now();
    const KorvelAdsSetting& s = engine::Assets::Load<KorvelAdsSetting>(KorvelAdsSetting::kPath);
    EXPECT_GE(s.overTime.dateTime, before);
    EXPECT_FALSE(s.ShowAds());
}

TEST_F(ReportingTest, AWrongTypeIsRefusedNamingTheField) {
    WriteSettings("ads", R"({"type": "KorvelAdsSetting", "showAfterDays": "a month"})");
    try {
        engine::Assets::Load<KorvelAdsSetting>(KorvelAdsSetting::kPath);
        // Reached only when the load does not throw; without it a load that accepted the text
        // would pass the test.
        ADD_FAILURE() << "loaded";
    } catch (const engine::ContentError& e) {
        EXPECT_EQ(e.file(), "assets/settings/ads.json");
        EXPECT_EQ(e.field(), "showAfterDays");
    }
}

TEST_F(ReportingTest, TheShippedAdsSettingHasTheSampleUnits) {
    // Leaves the temporary root for the shipped assets; the fixture's TearDown puts the earlier
    // root back.
    engine::Assets::SetRoot(KNOCKHAUL_TEST_ASSETS);
    const KorvelAdsSetting& shipped =
        engine::Assets::Load<KorvelAdsSetting>(KorvelAdsSetting::kPath);
    const KorvelAdsSetting defaults;
    EXPECT_EQ(shipped.banner, defaults.banner);
    EXPECT_EQ(shipped.rewardedAndroid, defaults.rewardedAndroid);
    EXPECT_EQ(shipped.showAfterDays, 30);
}

}  // namespace
}  // namespace reporting_test
