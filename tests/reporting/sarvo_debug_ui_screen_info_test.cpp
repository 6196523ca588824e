// The SDK's debug screen: what it shows of the settings, never a secret in the clear, and
// the advertising identifier's lines when the platform answers.

#include "reporting/sarvo_debug_ui_screen_info.h"

#include <memory>
#include <sstream>
#include <string>

#include "engine/sdk/advertising_id.h"
#include "reporting_fixture.h"

namespace reporting_test {
namespace {

using Plendix::Sarvo::SarvoSettings;
using Plendix::Sarvo::Internal::PrintPage;
using Plendix::Sarvo::Internal::SarvoDebugUIScreenInfo;

// Fills the debug screen through UpdateInfo and checks its fields and the page PrintPage writes
// from them. SetUp hands the screen its settings and application data. The advertising identifier
// comes later than the rest: UpdateInfo asks for it, and the answer lands when
// MainThreadDispatcher::RunPending runs, so tests that need a fresh status call the two in that
// order. A source set with SetAdvertisingIdSource outlasts the test body, so TearDown removes it.
class ScreenTest : public ReportingTest {
  protected:
    void SetUp() override {
        // The base goes first: it clears the dispatcher, so an answer left waiting by an earlier
        // test cannot arrive in this one.
        ReportingTest::SetUp();
        settings.gameAnalyticsIosGameKey = "ios-game-key";
        settings.gameAnalyticsAndroidGameKey = "android-game-key";
        settings.gameAnalyticsIosSecretKey = "9b1279ce28a02b9613fcf2ccca55706f73fb8c20";
        settings.gameAnalyticsAndroidSecretKey = "android-secret-0000000077";
        settings.facebookAppId = "1234567890";
        settings.appsFlyerDevKey = "AfDevKeyQwErTy42";
        settings.appsFlyerIosAppId = "id1500000000";
        screen.settings = &settings;
        screen.app = {"Knock & Haul", "knockhaul", "0.1.0"};
    }
    void TearDown() override {
        // A test's source may refer to that test's own locals, as the counter in
        // AKnownIdentifierIsShownWithoutAskingAgain does, and those are gone by now. It must not
        // be called again.
        engine::sdk::SetAdvertisingIdSource(nullptr);
        ReportingTest::TearDown();
    }

    // Prints the screen as it stands and refreshes nothing, so UpdateInfo has to come first, and
    // RunPending too when the identifier matters.
    std::string Printed() const {
        std::ostringstream out;
        PrintPage(screen, out);
        return out.str();
    }

    // Declared before the screen that points at it: members are destroyed in reverse order, so the
    // pointer holds for the screen's whole life.
    SarvoSettings settings;
    SarvoDebugUIScreenInfo screen;
};

TEST_F(ScreenTest, ShowsTheApplicationTheKeysAndTheVersions) {
    screen.UpdateInfo();
    EXPECT_EQ(screen.appName, "Knock & Haul");
    EXPECT_EQ(screen.appBundleID, "knockhaul");
    EXPECT_EQ(screen.appVersion, "0.1.0");
    EXPECT_EQ(screen.gaTitle, "GameAnalytics - v. not linked");
    EXPECT_EQ(screen.gaIosGameKey, "ios-game-key");
    EXPECT_EQ(screen.gaAndroidGameKey, "android-game-key");
    EXPECT_EQ(screen.fbTitle, "Facebook - v. not linked");
    EXPECT_EQ(screen.fbAppID, "1234567890");
    EXPECT_EQ(screen.appflyerTitle, "Appflyer");
    EXPECT_EQ(screen.appflyerIosAppId, "id1500000000");
    // The leading blanks belong to the texts: the page prints them as its indentation.
    EXPECT_EQ(screen.idfaTitle, " Google AAID");
    EXPECT_EQ(screen.idfaStatusTitle, "  AAID Status:");
    EXPECT_EQ(screen.idfaIDTitle, "  AAID:");
    EXPECT_EQ(screen.adjustTitle, "");
    EXPECT_EQ(screen.adjustIosToken, "");
}

TEST_F(ScreenTest, TheSecretKeysAndTheDeveloperKeyAreOnlyShownMasked) {
    screen.UpdateInfo();
    // Twelve stars and the last four characters: the forty-character key ends in cd01, and neither
    // its length nor its beginning can be read from the result.
    EXPECT_EQ(screen.gaIosSecretKey, "************cd01");
    EXPECT_EQ(screen.gaAndroidSecretKey, "************0077");
    EXPECT_EQ(screen.appflyerDevKey, "************Ty42");
    const std::string page = Printed();
    // This search needs every secret to be filled in, as SetUp does: an empty string is found at
    // position 0 of any page and would fail the check.
    for (const std::string& secret : settings.Secrets())
        EXPECT_EQ(page.find(secret), std::string::npos) << page;
    EXPECT_NE(page.find("************cd01"), std::string::npos) << page;
}

struct MaskCase {
    const char* secret;
    const char* shown;
    friend void PrintTo(const MaskCase& c, std::ostream* os) {
        *os << ::testing::PrintToString(c.secret);
    }
};

class MaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskTest, ShowsAtMostTheLastFourOfALongKey) {
    EXPECT_EQ(SarvoDebugUIScreenInfo::Mask(GetParam().secret), GetParam().shown);
}

// The tail appears from twelve characters on: "elevenchars" has eleven and gives stars alone,
// "twelve-chars" has twelve and ends in "hars". The stars number twelve in either case. An empty
// key stays empty, so a key that is not set differs from one that is merely short.
INSTANTIATE_TEST_SUITE_P(Keys, MaskTest,
                         ::testing::Values(MaskCase{"", ""}, MaskCase{"k", "************"},
                                           MaskCase{"elevenchars", "************"},
                                           MaskCase{"twelve-chars", "************hars"},
                                           MaskCase{"a-much-longer-secret-key-9876",
                                                    "************9876"}));

struct TitleCase {
    const char* version;
    const char* title;
    friend void PrintTo(const TitleCase& c, std::ostream* os) {
        *os << ::testing::PrintToString(c.version);
    }
};

class AppsFlyerTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(AppsFlyerTitleTest, TakesThePartAfterTheFirstAtSign) {
    EXPECT_EQ(SarvoDebugUIScreenInfo::AppsFlyerTitle(GetParam().version), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Versions, AppsFlyerTitleTest,
                         ::testing::Values(TitleCase{"", "Appflyer"},
                                           TitleCase{"AppsFlyer@6.12.2", "Appflyer - v. 6.12.2"},
                                           TitleCase{"AppsFlyer@6.12.2@231115",
                                                     "Appflyer - v. 6.12.2"},
                                           TitleCase{"6.12.2", "Appflyer - v. 6.12.2"},
                                           TitleCase{"AppsFlyer@", "Appflyer - v. "}));

TEST_F(ScreenTest, WithAdTrackingOffTheScreenShowsDeniedAndNotDetermined) {
    screen.UpdateInfo();
    // Asked asynchronously: nothing until the platform answers.
    EXPECT_EQ(screen.idfaStatus, "");
    // Runs the waiting answer. No source was set here, so this is the platform's default reply:
    // tracking off and no identifier.
    engine::MainThreadDispatcher::RunPending();
    EXPECT_FALSE(screen.googleAAIDStatus);
    EXPECT_EQ(screen.googleAAID, "Not determined");
    EXPECT_EQ(screen.idfaStatus, "Denied");
    EXPECT_EQ(screen.idfaID, "Not determined");
}

TEST_F(ScreenTest, WithAdTrackingOnTheScreenShowsAuthorizedAndTheIdentifier) {
    engine::sdk::SetAdvertisingIdSource([] {
        return engine::sdk::AdvertisingIdAnswer{true, "38400000-8cf0-11bd-b23e-10b96e40000d"};
    });
    screen.UpdateInfo();
    engine::MainThreadDispatcher::RunPending();
    EXPECT_EQ(screen.idfaStatus, "Authorized");
    EXPECT_EQ(screen.idfaID, "38400000-8cf0-11bd-b23e-10b96e40000d");
}

TEST_F(ScreenTest, AKnownIdentifierIsShownWithoutAskingAgain) {
    // Set by hand before UpdateInfo, which then fills the status and the identifier at once; no
    // RunPending is needed, unlike in the two tests above.
    screen.googleAAID = "known";
    screen.googleAAIDStatus = true;
    screen.UpdateInfo();
    EXPECT_EQ(screen.idfaStatus, "Authorized");
    EXPECT_EQ(screen.idfaID, "known");
    int asked = 0;
    engine::sdk::SetAdvertisingIdSource([&asked] {
        ++asked;
        return engine::sdk::AdvertisingIdAnswer{};
    });
    screen.UpdateInfo();
    EXPECT_EQ(asked, 0);
}

TEST_F(ScreenTest, AnAnswerForAScreenGoneSinceIsDropped) {
    auto gone = std::make_unique<SarvoDebugUIScreenInfo>();
    gone->UpdateInfo();
    // The screen is destroyed between the question and the answer, so the waiting callback must
    // notice that its target is gone instead of writing to it.
    gone.reset();
    EXPECT_NO_THROW(engine::MainThreadDispatcher::RunPending());
}

TEST_F(ScreenTest, WithoutSettingsTheKeysAreEmpty) {
    screen.settings = nullptr;
    screen.UpdateInfo();
    EXPECT_EQ(screen.gaIosGameKey, "");
    EXPECT_EQ(screen.gaIosSecretKey, "");
    // The page prints this in place of an empty value, so a missing key still has a visible line.
    EXPECT_NE(Printed().find("(not set)"), std::string::npos);
}

TEST_F(ScreenTest, ThePageListsEveryFilledTextUnderItsTitle) {
    screen.UpdateInfo();
    engine::MainThreadDispatcher::RunPending();
    const std::string page = Printed();
    // rfind with position 0 can match only at the very start, so the version has to be the page's
    // first line and not just somewhere in it.
    EXPECT_EQ(page.rfind("Sarvo SDK - v. 1.0.6\n", 0), 0u) << page;
    // Labels are padded so that values begin after 22 characters: "  App name:" takes 11 and 11
    // blanks follow. The line break closing each text makes sure nothing else follows the value.
    for (const char* line :
         {"  App name:           Knock & Haul\n", "GameAnalytics - v. not linked\n",
          "  iOS game key:       ios-game-key\n", "Facebook - v. not linked\n",
          "  App ID:             1234567890\n", "Appflyer\n",
          "  iOS app ID:         id1500000000\n", " Google AAID\n",
          "  AAID Status:        Denied\n", "  AAID:               Not determined\n"})
        EXPECT_NE(page.find(line), std::string::npos) << line << " in\n" << page;
}

}  // namespace
}  // namespace reporting_test
