// The SDK's settings file: its provider list, and refusals that name the file and the
// field without ever quoting a secret.

#include "reporting/sarvo_settings.h"

#include <string>

#include "reporting_fixture.h"

namespace reporting_test {
namespace {

using Plendix::Sarvo::LoadSarvoSettings;
using Plendix::Sarvo::ProviderKind;
using Plendix::Sarvo::SarvoSettings;

// Writes a settings file for the SDK, loads it with LoadSarvoSettings, and checks either the
// settings that come out or the ContentError thrown. The refusals share one table, where a Refusal
// gives the file's text, the field to be blamed and part of the wording. The secrets in that table
// all begin with c0ffee, as this one does, so a single search of the message shows whether one was
// quoted.
constexpr const char* kSecret = "c0xjdq3iy9w4h7d6405fadulsux";

TEST_F(ReportingTest, TheFileSetsTheKeysAndTheProviders) {
    WriteSettings("sarvo", R"({"type": "SarvoSettings",
        "gameAnalyticsIosGameKey": "ios-game", "gameAnalyticsIosSecretKey": "ios-secret",
        "appsFlyerDevKey": "dev", "facebookAppId": "fb",
        "providers": [{"kind": "Log", "reportsAs": "GameAnalytics"}]})");
    const SarvoSettings& s = LoadSarvoSettings();
    EXPECT_EQ(s.gameAnalyticsIosGameKey, "ios-game");
    EXPECT_EQ(s.facebookAppId, "fb");
    ASSERT_EQ(s.providers.size(), 1u);
    EXPECT_EQ(s.providers[0].kind, ProviderKind::Log);
    EXPECT_EQ(s.providers[0].reportsAs, SarvoSDK::AnalyticsProvider::GameAnalytics);
    // The order is iOS secret, Android secret, developer key. The Android one is not in the file
    // and keeps its place as an empty entry; the game key and the Facebook id are not counted as
    // secrets.
    EXPECT_EQ(s.Secrets(), (std::vector<std::string>{"ios-secret", "", "dev"}));
}

TEST_F(ReportingTest, AFileWithoutProvidersHasTheFileAndTheLog) {
    WriteSettings("sarvo", R"({"type": "SarvoSettings"})");
    const SarvoSettings& s = LoadSarvoSettings();
    // Leaving the field out keeps the default pair, JsonLines first.
    ASSERT_EQ(s.providers.size(), 2u);
    EXPECT_EQ(s.providers[0].kind, ProviderKind::JsonLines);
    EXPECT_EQ(s.providers[1].kind, ProviderKind::Log);
}

TEST_F(ReportingTest, AnEmptyProviderListReportsNothing) {
    // An empty list is not the same as a missing one: it replaces the default pair with nothing,
    // which turns reporting off.
    WriteSettings("sarvo", R"({"type": "SarvoSettings", "providers": []})");
    EXPECT_TRUE(LoadSarvoSettings().providers.empty());
}

TEST_F(ReportingTest, TheShippedSettingsLoad) {
    engine::Assets::SetRoot(KNOCKHAUL_TEST_ASSETS);
    const SarvoSettings& s = LoadSarvoSettings();
    EXPECT_EQ(s.providers.size(), 2u);
}

struct Refusal {
    const char* name;
    std::string text;
    // The path to the fault, with list positions counted from zero; empty when the fault lies in
    // the file as a whole, as with broken JSON.
    const char* field;
    const char* expected;  // a part of what the refusal says
    friend void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }
};

class SettingsRefusalTest : public ReportingTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SettingsRefusalTest, NamesTheFileAndTheFieldAndNeverQuotesASecret) {
    WriteSettings("sarvo", GetParam().text);
    try {
        LoadSarvoSettings();
        ADD_FAILURE() << "loaded";
    } catch (const engine::ContentError& e) {
        EXPECT_EQ(e.file(), "assets/settings/sarvo.json");
        EXPECT_EQ(e.field(), GetParam().field);
        EXPECT_NE(e.expected().find(GetParam().expected), std::string::npos) << e.what();
        // Searches the complete message and not just expected(), since a quoted value could turn
        // up in any part of it.
        EXPECT_EQ(std::string(e.what()).find("c0ffee"), std::string::npos) << e.what();
    }
}

// Of two equal kinds the second is blamed, hence providers[1]. In the broken file the secret's
// closing quote is missing and JSON allows no raw line break inside a string, so the parser stops
// directly behind the secret; the refusal may give the position but not the text around it.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsRefusalTest,
    ::testing::Values(
        Refusal{"AKindGivenTwice",
                R"({"type": "SarvoSettings", "providers": [{"kind": "Log"}, {"kind": "Log"}]})",
                "providers[1].kind", "each kind once"},
        Refusal{"AnUnknownKind", R"({"type": "SarvoSettings", "providers": [{"kind": "Network"}]})",
                "providers[0].kind", "one of: JsonLines, Log"},
        Refusal{"AnUnknownProvider",
                R"({"type": "SarvoSettings", "providers": [{"reportsAs": "Adjust"}]})",
                "providers[0].reportsAs", "one of: SarvoAnalytics, GameAnalytics"},
        Refusal{"ASecretOfTheWrongType",
                R"({"type": "SarvoSettings", "appsFlyerDevKey": ["c0ffee5ec7e7k3y0000deadbeef"]})",
                "appsFlyerDevKey", "a string"},
        // The parser's excerpt would show the text around the fault: here, the secret.
        Refusal{"BrokenJsonAroundASecret",
                std::string(R"({"type": "SarvoSettings", "gameAnalyticsIosSecretKey": ")") +
                    kSecret + "\n}",
                "", "valid JSON (at line "},
        Refusal{"AnUnknownField", R"({"type": "SarvoSettings", "secretKey": "c0ffee"})",
                "secretKey", "a declared field"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportingTest, AWrongTypeForAKeyThatIsNoSecretIsQuotedAsUsual) {
    WriteSettings("sarvo", R"({"type": "SarvoSettings", "facebookAppId": 1234})");
    try {
        LoadSarvoSettings();
        ADD_FAILURE() << "loaded";
    } catch (const engine::ContentError& e) {
        // The counterpart to the table above: this field holds no secret, so the offending value
        // is quoted to help whoever mends the file.
        EXPECT_EQ(e.expected(), "a string, not 1234");
    }
}

}  // namespace
}  // namespace reporting_test
