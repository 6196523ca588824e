#include "engine/core/log.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace engine {
namespace {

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

TEST(LogMarkup, StripKeepsTheTextAndDropsOnlyWellFormedTags) {
    for (const MarkupCase& c : kMarkup) EXPECT_EQ(Log::StripMarkup(c.input), c.stripped) << c.input;
}

TEST(LogMarkup, AnsiUses24BitColoursAndRestoresTheOuterOne) {
    for (const MarkupCase& c : kMarkup) EXPECT_EQ(Log::ToAnsi(c.input), c.ansi) << c.input;
}

class LogTest : public ::testing::Test {
  protected:
    void TearDown() override {
        Log::CloseFile();
        Log::SetEcho(true);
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

TEST_F(LogTest, FileGetsStrippedLinesAndIsAppendedTo) {
    Log::SetEcho(false);
    test::TempDir dir;
    const auto file = dir / "game.log";
    test::WriteFile(file, "earlier run\n");
    Log::OpenFile(file);
    Log::Info("<color=#FF0000>red</color> text");
    Log::Error("<color=#00FF00>bad</color>");
    Log::CloseFile();
    Log::Info("after close");
    EXPECT_EQ(test::ReadFile(file), "earlier run\nred text\nError: bad\n");
}

TEST_F(LogTest, EchoToAPipeIsPlainText) {
    // stderr is not a terminal under the test runner, so no escapes may reach it.
    testing::internal::CaptureStderr();
    Log::Warning("<color=#00FF00>careful</color>");
    Log::Error("entry text unchanged");
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "Warning: careful\nError: entry text unchanged\n");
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
    id = Log::AddSink([&](const LogEntry& e) {
        Log::RemoveSink(id);
        Log::Info("echo of " + e.text);
    });
    Log::Info("first");
    ASSERT_EQ(capture.entries().size(), 2u);
    EXPECT_TRUE(capture.Contains("echo of first"));
}

}  // namespace
}  // namespace engine
