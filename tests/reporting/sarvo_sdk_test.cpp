// The facade's calls, as the manager hands them to its providers.

#include "reporting/sarvo_sdk.h"

#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "engine/core/random.h"
#include "reporting/sarvo_settings.h"
#include "reporting_fixture.h"

namespace reporting_test {
namespace {

using engine::sdk::EventRecord;
using Provider = SarvoSDK::AnalyticsProvider;
using Plendix::Sarvo::AnalyticsManager;

// Follows calls on SarvoSDK through AnalyticsManager to the providers and checks the EventRecord
// that arrives. StartSpies has to run before the call, since events sent while there are no
// providers are lost; Heard(i) then returns what the spy in position i received. A FacadeCase
// pairs one call with the fields its record must have, and an empty optional there means the field
// must be absent, not that it goes unchecked. The later tests cover routing by provider, sessions,
// swapping the manager's state, and building providers from settings.
struct FacadeCase {
    const char* name;
    std::function<void()> call;
    const char* event;
    std::optional<std::string> level;
    std::optional<double> score;
    std::optional<bool> completion;
    nlohmann::json properties;
    friend void PrintTo(const FacadeCase& c, std::ostream* os) { *os << c.name; }
};

// ReportingTest already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class FacadeTest : public ReportingTest, public ::testing::WithParamInterface<FacadeCase> {};

TEST_P(FacadeTest, ForwardsWhatTheCallSays) {
    StartSpies();
    GetParam().call();
    // Has to stop the test on a mismatch, because the next line takes a reference to the first
    // record.
    ASSERT_EQ(Heard().size(), 1u);
    const EventRecord& r = Heard()[0];
    EXPECT_EQ(r.event, GetParam().event);
    EXPECT_EQ(r.level, GetParam().level);
    EXPECT_EQ(r.score, GetParam().score);
    EXPECT_EQ(r.completion, GetParam().completion);
    EXPECT_EQ(r.properties, GetParam().properties);
    // None of the cases passes a type, so none may appear; ACustomEventKeepsItsType covers a call
    // that does.
    EXPECT_EQ(r.type, std::nullopt);
}

// An empty object and not null: nlohmann holds the two to be unequal, so a call without properties
// must still produce an object.
const nlohmann::json kNone = nlohmann::json::object();
const SarvoSDK::EventProperties kMode{{"mode", "duel"}};
// nlohmann turns a list of pairs that start with a string into an object, so this is {"mode":
// "duel"}, the JSON form of kMode.
const nlohmann::json kModeJson{{"mode", "duel"}};

INSTANTIATE_TEST_SUITE_P(
    Calls, FacadeTest,
    ::testing::Values(
        FacadeCase{"StartedWithALevel", [] { SarvoSDK::OnGameStarted("3"); }, "GameStarted", "3",
                   std::nullopt, std::nullopt, kNone},
        FacadeCase{"StartedWithProperties", [] { SarvoSDK::OnGameStarted("3", kMode); },
                   "GameStarted", "3", std::nullopt, std::nullopt, kModeJson},
        // A completed level with that score, no level and no properties.
        FacadeCase{"FinishedWithAScoreAlone", [] { SarvoSDK::OnGameFinished(12.5f); },
                   "GameFinished", std::nullopt, 12.5, true, kNone},
        FacadeCase{"FinishedNotCompletedWithoutALevel",
                   [] { SarvoSDK::OnGameFinished(false, 4.f, kMode); }, "GameFinished",
                   std::nullopt, 4.0, false, kModeJson},
        FacadeCase{"FinishedWithALevel", [] { SarvoSDK::OnGameFinished(true, 7.f, "Ring"); },
                   "GameFinished", "Ring", 7.0, true, kNone},
        FacadeCase{"FinishedWithALevelAndProperties",
                   [] { SarvoSDK::OnGameFinished(false, 0.f, "Ring", kMode); }, "GameFinished",
                   "Ring", 0.0, false, kModeJson},
        // Stored as the float's shortest decimal, not as its widened binary value.
        FacadeCase{"AScoreKeepsItsDecimals", [] { SarvoSDK::OnGameFinished(0.1f); }, "GameFinished",
                   std::nullopt, 0.1, true, kNone},
        FacadeCase{"ACustomEvent", [] { SarvoSDK::TrackCustomEvent("shop_open", kMode); },
                   "shop_open", std::nullopt, std::nullopt, std::nullopt, kModeJson}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportingTest, ACustomEventKeepsItsType) {
    StartSpies();
    SarvoSDK::TrackCustomEvent("shop_open", std::nullopt, "design");
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_EQ(Heard()[0].type, "design");
}

TEST_F(ReportingTest, ACustomEventReachesOnlyTheProvidersItNames) {
    // The order here fixes the index used below: Heard(0) stands for SarvoAnalytics and Heard(1)
    // for GameAnalytics.
    StartSpies({Provider::SarvoAnalytics, Provider::GameAnalytics});
    SarvoSDK::TrackCustomEvent("a", std::nullopt, std::nullopt,
                               std::vector<Provider>{Provider::GameAnalytics});
    SarvoSDK::TrackCustomEvent("b", std::nullopt, std::nullopt,
                               std::vector<Provider>{Provider::SarvoAnalytics});
    // None, or an empty list: every provider.
    SarvoSDK::TrackCustomEvent("c");
    SarvoSDK::TrackCustomEvent("d", std::nullopt, std::nullopt, std::vector<Provider>{});
    std::vector<std::string> sarvo, ga;
    for (const EventRecord& r : Heard(0)) sarvo.push_back(r.event);
    for (const EventRecord& r : Heard(1)) ga.push_back(r.event);
    // "a" named GameAnalytics alone and "b" SarvoAnalytics alone, so each spy misses one of them,
    // while "c" and "d" reach both in the order they were sent.
    EXPECT_EQ(sarvo, (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(ga, (std::vector<std::string>{"a", "c", "d"}));
}

TEST_F(ReportingTest, GameEventsReachEveryProvider) {
    StartSpies({Provider::SarvoAnalytics, Provider::GameAnalytics});
    SarvoSDK::OnGameStarted("1");
    SarvoSDK::OnGameFinished(3);
    // These calls take no list of providers, so both spies hear the start and the finish.
    EXPECT_EQ(Heard(0).size(), 2u);
    EXPECT_EQ(Heard(1).size(), 2u);
}

TEST_F(ReportingTest, EveryEventOfASessionCarriesItsIdAndTheTimeInUtc) {
    StartSpies();
    SarvoSDK::OnGameStarted("1");
    SarvoSDK::OnGameFinished(3);
    const std::string session = AnalyticsManager::Instance().session();
    EXPECT_EQ(session.size(), 32u);
    // Finding no character outside the set means the id is made of lowercase hexadecimal digits
    // alone, 32 of them by the check above.
    EXPECT_EQ(session.find_first_not_of("0123456789abcdef"), std::string::npos) << session;
    for (const EventRecord& r : Heard()) {
        EXPECT_EQ(r.session, session);
        // The form UtcTimestamp writes, "2025-03-01T09:05:07.042Z".
        ASSERT_EQ(r.time.size(), 24u) << r.time;
        // The date takes ten characters, 0 to 9, so the T sits at index 10.
        EXPECT_EQ(r.time[10], 'T');
        EXPECT_EQ(r.time.back(), 'Z');
    }
}

TEST_F(ReportingTest, EachStartIsANewSession) {
    std::set<std::string> sessions;
    for (int i = 0; i < 3; ++i) {
        // Starts again without a Stop in between, so Start itself has to replace the running
        // session and its id.
        StartSpies();
        sessions.insert(AnalyticsManager::Instance().session());
    }
    // A set drops duplicates, so three entries mean that no two starts shared an id.
    EXPECT_EQ(sessions.size(), 3u);
}

TEST_F(ReportingTest, ReportingDrawsNothingFromTheSharedRandomSource) {
    engine::Random::InitState(99);
    const float expected = engine::Random::value();
    // Seeding again with 99 rewinds the sequence, so the next draw must equal the first one. Had
    // the session id or an event taken a number from this source, the draw below would be the
    // second in the sequence, and a seeded run would differ depending on whether reporting was on.
    engine::Random::InitState(99);
    StartSpies();
    SarvoSDK::OnGameStarted("1");
    SarvoSDK::OnGameFinished(true, 3, "1");
    EXPECT_EQ(engine::Random::value(), expected);
}

TEST_F(ReportingTest, WithoutProvidersEventsGoNowhere) {
    // The fixture's SetUp stopped the manager and nothing has started it since, so its provider
    // list is empty.
    EXPECT_NO_THROW(SarvoSDK::OnGameStarted("1"));
    EXPECT_NO_THROW(SarvoSDK::TrackCustomEvent("x"));
    EXPECT_TRUE(AnalyticsManager::Instance().providers().empty());
}

TEST_F(ReportingTest, ExchangePutsBackWhatARunFound) {
    StartSpies();
    const std::string session = AnalyticsManager::Instance().session();
    // Swaps in an empty state and hands back the running one, spies and session included. "inside"
    // therefore reaches nobody.
    AnalyticsManager::State found = AnalyticsManager::Instance().Exchange({});
    SarvoSDK::OnGameStarted("inside");
    // Putting the state back resumes the old session instead of opening a new one, so the spy
    // hears just "after", under the id read at the start.
    AnalyticsManager::Instance().Exchange(std::move(found));
    SarvoSDK::OnGameStarted("after");
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_EQ(Heard()[0].level, "after");
    EXPECT_EQ(Heard()[0].session, session);
}

TEST_F(ReportingTest, TheSettingsListTheProvidersInTheirOrder) {
    Plendix::Sarvo::SarvoSettings settings;
    settings.providers = {{Plendix::Sarvo::ProviderKind::Log, Provider::GameAnalytics},
                          {Plendix::Sarvo::ProviderKind::JsonLines, Provider::SarvoAnalytics}};
    // Declared before the providers, so the stream outlives the one that is given its address.
    std::ostringstream events;
    const AnalyticsManager::Providers built = AnalyticsManager::FromSettings(settings, &events);
    ASSERT_EQ(built.size(), 2u);
    EXPECT_EQ(built[0].provider->name(), "Log");
    EXPECT_EQ(built[0].reportsAs, Provider::GameAnalytics);
    EXPECT_EQ(built[1].provider->name(), "JsonLines");
}

TEST_F(ReportingTest, WithoutAnEventsFileTheJsonLinesProviderIsLeftOut) {
    const Plendix::Sarvo::SarvoSettings settings;  // both kinds
    const AnalyticsManager::Providers built =
        AnalyticsManager::FromSettings(settings, std::filesystem::path());
    // Of the two default kinds only Log remains: with nowhere to write, the JsonLines provider is
    // dropped and not built idle.
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0].provider->name(), "Log");
    // The cast selects the overload that takes a stream; a null stream counts as no events file,
    // just like the empty path above.
    EXPECT_TRUE(
        AnalyticsManager::FromSettings(settings, static_cast<std::ostream*>(nullptr)).size() == 1u);
}

TEST_F(ReportingTest, TheEventsFileGetsOneLineAnEvent) {
    Plendix::Sarvo::SarvoSettings settings;
    settings.providers = {{Plendix::Sarvo::ProviderKind::JsonLines}};
    AnalyticsManager::Instance().Start(
        AnalyticsManager::FromSettings(settings, temp_ / "history.jsonl"));
    SarvoSDK::OnGameStarted("Ring");
    SarvoSDK::OnGameFinished(true, 5, "Ring");
    // The manager is still running here and nothing has stopped it, so each event must already be
    // in the file once its call returns.
    std::istringstream lines(engine::test::ReadFile(temp_ / "history.jsonl"));
    std::vector<nlohmann::json> parsed;
    // parse throws on a line that is not complete JSON, so an event spread over several lines
    // would fail here before the count is checked.
    for (std::string line; std::getline(lines, line);)
        parsed.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0]["event"], "GameStarted");
    EXPECT_EQ(parsed[1]["event"], "GameFinished");
    EXPECT_EQ(parsed[1]["score"], 5.0);
    EXPECT_EQ(parsed[1]["level"], "Ring");
}

TEST(SarvoSdkTest, TheFacadeIsVersionOneZeroSixWithAnEmptyToken) {
    EXPECT_EQ(SarvoSDK::Version, "1.0.6");
    EXPECT_EQ(SarvoSDK::token, "");
    // The numbers are pinned as well as the names, so a change in the enumerators' order shows up
    // here.
    EXPECT_EQ(static_cast<int>(Provider::SarvoAnalytics), 0);
    EXPECT_EQ(static_cast<int>(Provider::GameAnalytics), 1);
}

}  // namespace
}  // namespace reporting_test
