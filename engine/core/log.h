#pragma once
// The engine log. Texts keep the rich-text colour markup (<color=#RRGGBB>...</color>) as
// written; a terminal shows it as colours and the log file gets it stripped.
//
// The file is for reading a run afterwards: every line has its local time, a run opens it
// with a header line and, past its size limit, it moves to "<file>.1" (replacing the one
// before) and starts again with the header, so the two together stay under twice the limit.
// The terminal is for the person at it: only lines from the echo level up reach it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;  // with the markup, as logged
};

class Log {
  public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    using Sink = std::function<void(const LogEntry&)>;
    // Extra receivers (tests, the debug overlay); returns an id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    static constexpr uintmax_t kRotateBytes = 1024 * 1024;

    // Also append every line, markup stripped and its time in front, to this file (created
    // or appended to). `header`, when given, is written first, and again at the top of the
    // fresh file after each rotation. A file at or past `rotateAt` bytes is rotated first.
    static void OpenFile(const std::filesystem::path& file, std::string_view header = {},
                         uintmax_t rotateAt = kRotateBytes);  ///< rotateAt [Limit: > 0]
    static void CloseFile();
    // Echo to standard error (default on), from `least` up (default Info: every line).
    // Colours are used when it is a terminal that wants them (TerminalWantsColour).
    static void SetEcho(bool enabled);
    static void SetEchoLevel(LogLevel least);

    // Colours on standard error: only on a terminal, never with NO_COLOR set to anything
    // but the empty text (no-color.org), never on TERM=dumb. The arguments are what
    // isatty and getenv gave (null: unset).
    static bool TerminalWantsColour(bool terminal, const char* noColor, const char* term);
    // The local time as each file line starts with it: 2025-03-04T17:05:09.042+01:00.
    static std::string TimeStamp();

    static std::string StripMarkup(std::string_view text);
    // Colour tags become ANSI colour sequences.
    static std::string ToAnsi(std::string_view text);
};

// Collects log entries while it lives; for tests.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& entries() const { return entries_; }
    bool Contains(std::string_view text) const;  // an entry whose text equals it
    void Clear() { entries_.clear(); }

  private:
    int sink_;
    std::vector<LogEntry> entries_;
};

}  // namespace engine
