/*
 * Checks logging from the call to its outputs: sinks, the stderr echo and the log file. Sinks
 * receive the text with its colour markup, while the file and a piped echo get it stripped and
 * with a level prefix for warnings and errors. The file tests also cover time stamps, run headers,
 * appending and rotation at a size limit. Log keeps its settings in static state, so tests change
 * them and the fixture puts them back.
 */
#include "engine/core/log.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

namespace engine {
namespace {

// One input with the two results expected of it, so that StripMarkup and ToAnsi are held to the
// same reading of the tags.
struct MarkupCase {
    const char* input;
    const char* stripped;
    const char* ansi;
};

// Plain text, both colour forms, nesting, names, and the malformed tags that must stay text.
const MarkupCase kMarkup[] = {
    {"plain", "plain", "plain"},
    {"<color=#FF0000>red</color> rest", "red rest", "\x1b[38;2;255;0;0mred\x1b[0m rest"},
    {"<color=#00ff0080>half</color>", "half", "\x1b[38;2;0;255;0mhalf\x1b[0m"},
    {"a<color=#0000FF>b<color=#FF0000>c</color>d</color>e", "abcde",
     "a\x1b[38;2;0;0;255mb\x1b[38;2;255;0;0mc\x1b[38;2;0;0;255md\x1b[0me"},
    {"<color=yellow>y</color>", "y", "\x1b[38;2;255;255;0my\x1b[0m"},
    {"<color=\"#010203\">q</color>", "q", "\x1b[38;2;1;2;3mq\x1b[0m"},
    {"<color=#FF0000>unclosed", "unclosed", "\x1b[38;2;255;0;0munclosed\x1b[0m"},
    {"stray</color>", "stray", "stray"},
    {"a < b <color=#12345>x", "a < b <color=#12345>x", "a < b <color=#12345>x"},
    {"<color=#GG0000>g</color>", "<color=#GG0000>g", "<color=#GG0000>g"},
    {"<color=#FF0000", "<color=#FF0000", "<color=#FF0000"},
    {"<b>bold</b>", "<b>bold</b>", "<b>bold</b>"},
};

// A closing tag is dropped even when no colour is open. That is why the malformed #GG0000 tag
// stays as text while the </color> after it disappears.
TEST(LogMarkup, StripKeepsTheTextAndDropsOnlyWellFormedTags) {
    for (const MarkupCase& c : kMarkup) EXPECT_EQ(Log::StripMarkup(c.input), c.stripped) << c.input;
}

// Closing an inner colour writes the outer one's escape again instead of a reset: in the nested
// case blue, 0;0;255, returns before d. Text left unclosed gets a reset at its end, and the last
// two of eight hex digits have no effect.
TEST(LogMarkup, AnsiUses24BitColoursAndRestoresTheOuterOne) {
    for (const MarkupCase& c : kMarkup) EXPECT_EQ(Log::ToAnsi(c.input), c.ansi) << c.input;
}

class LogTest : public ::testing::Test {
  protected:
    // This runs even when an ASSERT ended the test early, so a silenced echo or an open file does
    // not reach the next test.
    void TearDown() override {
        Log::CloseFile();
        Log::SetEcho(true);
        Log::SetEchoLevel(LogLevel::Info);
    }
};

TEST_F(LogTest, EverySinkGetsTheEntryWithItsMarkup) {
    Log::SetEcho(false);
    LogCapture a, b;
    Log::Info("<color=#FF0000>hit</color>");
    Log::Warning("careful");
    Log::Error("broken");
    for (const LogCapture* capture : {&a, &b}) {
        ASSERT_EQ(capture->entries().size(), 3u);
        EXPECT_EQ(capture->entries()[0].level, LogLevel::Info);
        EXPECT_EQ(capture->entries()[0].text, "<color=#FF0000>hit</color>");
        EXPECT_EQ(capture->entries()[1].level, LogLevel::Warning);
        EXPECT_EQ(capture->entries()[2].level, LogLevel::Error);
        EXPECT_TRUE(capture->Contains("broken"));
        // Contains compares whole entries, so the beginning of a logged text is not a match.
        EXPECT_FALSE(capture->Contains("broke"));
    }
}

TEST_F(LogTest, RemovedSinksAndEndedCapturesHearNothing) {
    Log::SetEcho(false);
    int heard = 0;
    const int id = Log::AddSink([&](const LogEntry&) { ++heard; });
    { LogCapture gone; }  // would be a use after free if it stayed registered
    Log::Info("one");
    Log::RemoveSink(id);
    Log::Info("two");
    EXPECT_EQ(heard, 1);
}

// A file line without its time stamp; fails the test when a line has none.
std::string Untimed(const std::string& line) {
    // d stands for a digit, + for the offset's sign.
    constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.ddd+dd:dd ";
    // The shape is 30 characters long. A shorter line is refused here, which keeps line[i] in
    // range in the loop.
    bool ok = line.size() >= kShape.size();
    for (size_t i = 0; ok && i < kShape.size(); ++i) {
        const char c = line[i];
        switch (kShape[i]) {
            case 'd':
                ok = c >= '0' && c <= '9';
                break;
            case '+':
                ok = c == '+' || c == '-';
                break;
            default:
                ok = c == kShape[i];
        }
    }
    // ADD_FAILURE does not stop the test, and the untouched line goes back so the caller's
    // comparison shows it as well.
    if (!ok) {
        ADD_FAILURE() << "no time stamp: " << line;
        return line;
    }
    return line.substr(kShape.size());
}

std::vector<std::string> UntimedLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::istringstream in(test::ReadFile(file));
    for (std::string line; std::getline(in, line);) lines.push_back(Untimed(line));
    return lines;
}

TEST_F(LogTest, FileGetsStrippedTimedLinesAndIsAppendedTo) {
    Log::SetEcho(false);
    test::TempDir dir;
    const auto file = dir / "game.log";
    test::WriteFile(file, "2025-01-01T00:00:00.000+00:00 earlier run\n");
    Log::OpenFile(file);
    Log::Info("<color=#FF0000>red</color> text");
    Log::Error("<color=#00FF00>bad</color>");
    Log::CloseFile();
    Log::Info("after close");
    // Info lines carry no prefix and errors get "Error: ". The line logged after CloseFile must be
    // absent.
    EXPECT_EQ(UntimedLines(file),
              (std::vector<std::string>{"earlier run", "red text", "Error: bad"}));
}

TEST_F(LogTest, ARunStartsWithItsHeaderLine) {
    Log::SetEcho(false);
    test::TempDir dir;
    const auto file = dir / "game.log";
    Log::OpenFile(file, "knockhaul 1.2.3, seed 42, flags: --headless");
    Log::Warning("w");
    // Opening again without closing first appends a second header and keeps the lines of the run
    // before.
    Log::OpenFile(file, "knockhaul 1.2.3, seed 43, flags: none");
    Log::CloseFile();
    EXPECT_EQ(UntimedLines(file), (std::vector<std::string>{
                                      "knockhaul 1.2.3, seed 42, flags: --headless",
                                      "Warning: w",
                                      "knockhaul 1.2.3, seed 43, flags: none",
                                  }));
}

TEST_F(LogTest, TheTimeIsTheLocalClocksWithItsOffset) {
    const auto before = std::chrono::system_clock::now();
    const std::string stamp = Log::TimeStamp();
    // Untimed expects a space after the stamp, so one is added together with a text that should be
    // left over.
    ASSERT_EQ(Untimed(stamp + " x"), "x");
    std::tm parsed{};
    // The first 19 characters run from the year to the seconds; milliseconds and offset are left
    // out because get_time has no format for them here.
    std::istringstream in(stamp.substr(0, 19));
    in >> std::get_time(&parsed, "%Y-%m-%dT%H:%M:%S");
    ASSERT_FALSE(in.fail()) << stamp;
    // A negative value makes mktime work out for itself whether daylight saving time applies. The
    // zero from the initialiser would claim that it does not and could shift the result by an
    // hour.
    parsed.tm_isdst = -1;
    // The printed local time, read back as local time, is the moment it was taken.
    const auto taken = std::chrono::system_clock::from_time_t(std::mktime(&parsed));
    // The parsed time has lost its fraction of a second, so it can lie up to a second before the
    // first reading; two seconds leave room for that.
    EXPECT_LE(std::chrono::abs(taken - before), std::chrono::seconds(2)) << stamp;
}

TEST_F(LogTest, AFullFileMovesAsideAndTheFreshOneStartsWithTheHeader) {
    Log::SetEcho(false);
    test::TempDir dir;
    const auto file = dir / "game.log";
    const auto old = dir / "game.log.1";
    // An older rotated file is already there, so the test also shows that rotation replaces it.
    test::WriteFile(old, "the run before last\n");
    constexpr uintmax_t kLimit = 400;
    Log::OpenFile(file, "header", kLimit);
    int written = 0;
    // Until the first rotation has replaced the old file, then a few lines more.
    while (test::ReadFile(old) == "the run before last\n" && written < 1000)
        Log::Info(fmt::format("line {:03}", written++));
    // The continued header takes 65 bytes, so with six lines the new file holds at most 65 + 6 *
    // 39 = 299. A second rotation here would discard the first lines and break the count below.
    for (int more = 0; more < 5; ++more) Log::Info(fmt::format("line {:03}", written++));
    Log::CloseFile();

    const std::vector<std::string> now = UntimedLines(file), before = UntimedLines(old);
    ASSERT_FALSE(now.empty());
    EXPECT_EQ(now.front(), "header (continued from game.log.1)");
    EXPECT_EQ(before.front(), "header") << "the run before last is gone";
    // Every line is in one of the two, in order, and neither passes the limit.
    std::vector<std::string> all(before.begin() + 1, before.end());
    // The first line of both files is a header, so it is skipped before the rest is compared with
    // the numbers written.
    all.insert(all.end(), now.begin() + 1, now.end());
    ASSERT_EQ(all.size(), static_cast<size_t>(written));
    for (int i = 0; i < written; ++i) EXPECT_EQ(all[i], fmt::format("line {:03}", i));
    EXPECT_LE(std::filesystem::file_size(file), kLimit);
    EXPECT_LE(std::filesystem::file_size(old), kLimit);
}

TEST_F(LogTest, AFileAlreadyFullIsRotatedWhenOpened) {
    Log::SetEcho(false);
    test::TempDir dir;
    const auto file = dir / "game.log";
    // With its newline the file has 501 bytes, one more than the limit of 500 given to OpenFile.
    test::WriteFile(file, std::string(500, 'x') + "\n");
    Log::OpenFile(file, "header", 500);
    Log::Info("first of this run");
    Log::CloseFile();
    EXPECT_EQ(test::ReadFile(dir / "game.log.1"), std::string(500, 'x') + "\n");
    // A new run's header, not a continuation.
    EXPECT_EQ(UntimedLines(file), (std::vector<std::string>{"header", "first of this run"}));
}

TEST_F(LogTest, EchoToAPipeIsPlainText) {
    // stderr is not a terminal under the test runner, so no escapes may reach it.
    testing::internal::CaptureStderr();
    Log::Warning("<color=#00FF00>careful</color>");
    Log::Error("entry text unchanged");
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "Warning: careful\nError: entry text unchanged\n");
}

TEST_F(LogTest, EchoShowsLinesFromItsLevelUp) {
    struct Case {
        LogLevel least;
        const char* shown;
    };
    const Case cases[] = {
        {LogLevel::Info, "info\nWarning: warning\nError: error\n"},
        {LogLevel::Warning, "Warning: warning\nError: error\n"},
        {LogLevel::Error, "Error: error\n"},
    };
    for (const Case& c : cases) {
        Log::SetEchoLevel(c.least);
        // A new capture for each case keeps the count at the three lines logged below.
        LogCapture capture;
        testing::internal::CaptureStderr();
        Log::Info("info");
        Log::Warning("warning");
        Log::Error("error");
        // Reading the captured text also ends the capture. GoogleTest allows one stderr capture at
        // a time, so this has to happen before the next round starts another.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.shown);
        EXPECT_EQ(capture.entries().size(), 3u) << "sinks hear every line";
    }
    Log::SetEchoLevel(LogLevel::Info);
}

TEST_F(LogTest, ColoursOnlyOnATerminalThatWantsThem) {
    struct Case {
        bool terminal;
        const char* noColor;
        const char* term;
        bool colour;
    };
    // The terminal flag and both variables are passed in as arguments, so the result does not
    // depend on where the tests run. A null pointer stands for an unset variable.
    const Case cases[] = {
        {true, nullptr, "xterm-256color", true},
        {true, nullptr, nullptr, true},
        {true, "", "xterm", true},  // an empty NO_COLOR asks nothing (no-color.org)
        {true, "1", "xterm", false},
        {true, "yes", nullptr, false},
        {true, nullptr, "dumb", false},
        {false, nullptr, "xterm", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Log::TerminalWantsColour(c.terminal, c.noColor, c.term), c.colour)
            << c.terminal << " NO_COLOR=" << (c.noColor ? c.noColor : "(unset)")
            << " TERM=" << (c.term ? c.term : "(unset)");
}

TEST_F(LogTest, EchoCanBeSilenced) {
    Log::SetEcho(false);
    testing::internal::CaptureStderr();
    Log::Error("quiet");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(LogTest, ASinkMayLogAndRemoveItself) {
    Log::SetEcho(false);
    LogCapture capture;
    int id = 0;
    // The id is captured by reference because AddSink returns it only after the lambda exists.
    // Removing the sink before logging keeps the nested Info from calling it again without end.
    // The captures are still used after the removal, so the callable must stay alive until its
    // call returns.
    id = Log::AddSink([&](const LogEntry& e) {
        Log::RemoveSink(id);
        Log::Info("echo of " + e.text);
    });
    Log::Info("first");
    // The capture hears both the first line and the one logged from inside the sink, so a nested
    // call must neither block nor get lost.
    ASSERT_EQ(capture.entries().size(), 2u);
    EXPECT_TRUE(capture.Contains("echo of first"));
}

}  // namespace
}  // namespace engine
