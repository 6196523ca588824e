/*
 * Checks the text an analytics event becomes: its UTC timestamp and its single line of JSON. Where
 * key order matters the line is compared as text; elsewhere it is parsed back and the values are
 * looked up. The cases cover fields left unset, an extra type, broken UTF-8 and properties of the
 * wrong kind.
 */
#include "engine/sdk/event_record.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

namespace engine::sdk {
namespace {

using namespace std::chrono;

struct StampCase {
    const char* name;
    sys_time<milliseconds> when;
    const char* text;
    // GoogleTest finds this by argument lookup and prints the case's name instead of its raw
    // bytes.
    friend void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }
};

class UtcTimestampTest : public ::testing::TestWithParam<StampCase> {};

TEST_P(UtcTimestampTest, WritesIso8601InUtcWithMilliseconds) {
    EXPECT_EQ(UtcTimestamp(system_clock::time_point(GetParam().when)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, UtcTimestampTest,
    ::testing::Values(
        StampCase{"Epoch", sys_days{1970y / January / 1} + 0ms, "1970-01-01T00:00:00.000Z"},
        StampCase{"LeapDayLateAtNight", sys_days{2024y / February / 29} + 23h + 59min + 59s + 999ms,
                  "2024-02-29T23:59:59.999Z"},
        StampCase{"SingleDigitsPadded", sys_days{2025y / March / 1} + 9h + 5min + 7s + 42ms,
                  "2025-03-01T09:05:07.042Z"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EventRecordTest, ALineHasTheSevenKeysInOrderWithNullsForWhatIsMissing) {
    EventRecord record;
    record.time = "2025-03-01T09:05:07.042Z";
    record.session = "abc";
    record.event = "GameStarted";
    record.level = "Ring";
    // Compared as text because parsing would lose the order. Score and completion were never set
    // and become null, while unset properties become an empty object.
    EXPECT_EQ(ToJsonLine(record),
              R"({"time":"2025-03-01T09:05:07.042Z","session":"abc","event":"GameStarted",)"
              R"("level":"Ring","score":null,"completion":null,"properties":{}})");
}

TEST(EventRecordTest, AFinishedGameCarriesScoreCompletionAndProperties) {
    EventRecord record;
    record.event = "GameFinished";
    record.score = 12.5;
    record.completion = false;
    record.properties = {{"mode", "duel"}, {"rivals", 7}};
    const nlohmann::json line = nlohmann::json::parse(ToJsonLine(record));
    EXPECT_TRUE(line["level"].is_null());
    EXPECT_DOUBLE_EQ(line["score"].get<double>(), 12.5);
    // A false completion must stay false and not turn into the null of an unset one.
    EXPECT_EQ(line["completion"], false);
    EXPECT_EQ(line["properties"], (nlohmann::json{{"mode", "duel"}, {"rivals", 7}}));
    // Without a type the key is left out altogether, not written as null.
    EXPECT_FALSE(line.contains("type"));
}

TEST(EventRecordTest, ACustomEventsTypeFollowsTheSevenKeys) {
    EventRecord record;
    record.event = "shop_open";
    record.type = "design";
    const std::string line = ToJsonLine(record);
    // The closing brace is part of the text searched for, which proves that type comes last.
    EXPECT_NE(line.find(R"("properties":{},"type":"design"})"), std::string::npos) << line;
}

TEST(EventRecordTest, TextThatIsNotUtf8IsWrittenReplacedRatherThanLost) {
    EventRecord record;
    record.event = "bad\xff";
    record.properties = {{"name", "guy\xfe"}};
    std::string line;
    // By default nlohmann's dump throws on invalid UTF-8, which would lose the whole event.
    ASSERT_NO_THROW(line = ToJsonLine(record));
    const nlohmann::json parsed = nlohmann::json::parse(line);
    // The three bytes are U+FFFD, the replacement character, standing in for the one bad byte.
    EXPECT_EQ(parsed["event"], "bad\xEF\xBF\xBD");
    EXPECT_EQ(parsed["properties"]["name"], "guy\xEF\xBF\xBD");
}

TEST(EventRecordTest, ANonObjectPropertiesValueIsWrittenAsAnEmptyObject) {
    EventRecord record;
    record.properties = 5;
    EXPECT_EQ(nlohmann::json::parse(ToJsonLine(record))["properties"], nlohmann::json::object());
}

}  // namespace
}  // namespace engine::sdk
