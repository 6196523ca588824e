#pragma once
// The engine log. Texts keep the rich-text colour markup (<color=#RRGGBB>...</color>) as
// written; a terminal shows it as colours and the log file gets it stripped.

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

    // Also append every line, markup stripped, to this file (created or appended to).
    static void OpenFile(const std::filesystem::path& file);
    static void CloseFile();
    // Echo to standard error (default on). Colours are used when it is a terminal.
    static void SetEcho(bool enabled);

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
