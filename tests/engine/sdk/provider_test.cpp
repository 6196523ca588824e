/*
 * Sends event records through the providers and reads back what arrives in a file, a stream or the
 * log. The JSON lines provider must write one line per event, append to what is there, and turn a
 * failed destination into a single warning instead of an exception. The log provider writes a
 * readable summary instead of JSON.
 */
#include "engine/sdk/provider.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "tests/support/temp_dir.h"

namespace engine::sdk {
namespace {

// Time and session are fixed, so two calls with one level give identical lines and can serve as
// the expected text.
EventRecord Started(const std::string& level) {
    EventRecord record;
    record.time = "2025-03-01T09:05:07.042Z";
    record.session = "s1";
    record.event = "GameStarted";
    record.level = level;
    return record;
}

int Lines(const std::string& text) {
    // Counts line ends, so a last line without its newline is not counted.
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

class ProviderTest : public ::testing::Test {
  protected:
    // Echo is a global setting, so TearDown turns it back on for other tests.
    void SetUp() override { Log::SetEcho(false); }
    void TearDown() override { Log::SetEcho(true); }
    test::TempDir dir;
};

TEST_F(ProviderTest, EachEventIsOneLineOnDiskBeforeTheProviderGoes) {
    JsonLinesProvider provider(dir / "events.jsonl");
    provider.Send(Started("Ring"));
    provider.Send(Started("Long Hall"));
    // Flushed per line: what a crash leaves is every event sent before it.
    const std::string text = test::ReadFile(dir / "events.jsonl");
    EXPECT_EQ(Lines(text), 2);
    EXPECT_EQ(text.substr(0, text.find('\n')), ToJsonLine(Started("Ring")));
}

TEST_F(ProviderTest, AFileIsAppendedToAcrossSessions) {
    // The temporary provider is gone at the end of the statement, so the next one opens the file
    // anew; truncating it would leave one line.
    JsonLinesProvider(dir / "events.jsonl").Send(Started("Ring"));
    JsonLinesProvider(dir / "events.jsonl").Send(Started("Ring"));
    EXPECT_EQ(Lines(test::ReadFile(dir / "events.jsonl")), 2);
}

TEST_F(ProviderTest, TheFilesFolderIsCreated) {
    // Neither folder exists yet, so both levels have to be made.
    JsonLinesProvider provider(dir / "a" / "b" / "events.jsonl");
    provider.Send(Started("Ring"));
    EXPECT_EQ(Lines(test::ReadFile(dir / "a" / "b" / "events.jsonl")), 1);
}

TEST_F(ProviderTest, AFileThatCannotBeOpenedIsReportedOnceAndTheEventsDropped) {
    LogCapture log;
    std::filesystem::create_directories(dir / "taken");
    JsonLinesProvider provider(dir / "taken");  // a folder stands where the file would
    ASSERT_NO_THROW(provider.Send(Started("Ring")));
    provider.Send(Started("Ring"));
    // Two events were sent but one entry is expected, so the failure is not repeated per event.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Warning);
    EXPECT_NE(log.entries()[0].text.find((dir / "taken").string()), std::string::npos);
}

TEST_F(ProviderTest, AStreamThatFailsIsReportedOnce) {
    LogCapture log;
    std::ostringstream out;
    // With badbit set from the start, every write to the stream fails.
    out.setstate(std::ios::badbit);
    JsonLinesProvider provider(out);
    provider.Send(Started("Ring"));
    provider.Send(Started("Ring"));
    EXPECT_EQ(log.entries().size(), 1u);
}

TEST_F(ProviderTest, AStreamGetsTheSameLines) {
    std::ostringstream out;
    JsonLinesProvider(out).Send(Started("Ring"));
    EXPECT_EQ(out.str(), ToJsonLine(Started("Ring")) + "\n");
}

TEST_F(ProviderTest, TheLogGetsOneInfoLineNamingWhatTheEventCarries) {
    LogCapture log;
    EventRecord finished;
    finished.event = "GameFinished";
    finished.level = "Ring";
    finished.score = 3;
    finished.completion = true;
    finished.properties = {{"mode", "duel"}};
    LogProvider().Send(finished);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Info);
    // Markup is stripped first, so the check is on the words alone. A true completion reads as
    // "completed", and properties follow as compact JSON.
    EXPECT_EQ(Log::StripMarkup(log.entries()[0].text),
              R"(Analytics GameFinished level "Ring" score 3 completed {"mode":"duel"})");
}

}  // namespace
}  // namespace engine::sdk
