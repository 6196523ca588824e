/*
 * Sends a logged text to standard error, to a log file and to registered sinks, each in its own
 * form: colour tags become ANSI sequences or are dropped, file lines get a time stamp, and sinks
 * receive the text as written. The settings, the sink list and the open file live in one
 * process-wide state behind a mutex, which Write holds while it prints and appends and releases
 * before it calls the sinks. Terminal and file text come from the same tokenizer, so both agree on
 * what counts as a tag. Nothing reaches a file until OpenFile has succeeded.
 */
#include "engine/core/log.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <utility>

namespace engine {

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// The mutex guards the other fields. It is not recursive, so code that holds it must not call Log
// functions that lock it again, such as Write or AddSink.
struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextSinkId = 1;
    std::ofstream file;
    std::filesystem::path filePath;
    std::string header;
    uintmax_t rotateAt = Log::kRotateBytes;
    uintmax_t fileBytes = 0;  // what the file holds, ours and earlier runs'
    bool echo = true;
    LogLevel echoLevel = LogLevel::Info;
};

// Built on first use, so code that logs during static initialisation finds it ready; the language
// makes that first construction happen once even when threads race for it.
LogState& State() {
    // Never freed: static destructors (the system timer's shutdown, say) may still log.
    static LogState* state = new LogState();
    return *state;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `text` is lowered, so `prefix` must already be in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[i]) != prefix[i]) return false;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Takes the value of a colour tag, with or without matching quotes, as #RRGGBB, #RRGGBBAA or a
// known name; anything else gives nullopt, which makes Tokenize leave the tag as text.
std::optional<Rgb> ParseColour(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    if (!value.empty() && value.front() == '#') {
        value.remove_prefix(1);
        if (value.size() != 6 && value.size() != 8) return std::nullopt;
        uint8_t channels[4] = {};
        // Two digits make one channel: "ff8000" gives 15*16+15 = 255, then 128, then 0. The size
        // check above keeps value[i + 1] in range, and alpha digits must still be valid hex
        // although they are not used.
        for (size_t i = 0; i < value.size(); i += 2) {
            const int hi = HexDigit(value[i]);
            const int lo = HexDigit(value[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            channels[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
        }
        // A terminal has no alpha: the colour is shown opaque.
        return Rgb{channels[0], channels[1], channels[2]};
    }
    // The handful of names rich text commonly uses.
    static constexpr std::pair<std::string_view, Rgb> kNamed[] = {
        {"black", {0, 0, 0}},   {"blue", {0, 0, 255}},      {"cyan", {0, 255, 255}},
        {"green", {0, 128, 0}}, {"grey", {128, 128, 128}},  {"gray", {128, 128, 128}},
        {"lime", {0, 255, 0}},  {"magenta", {255, 0, 255}}, {"orange", {255, 165, 0}},
        {"red", {255, 0, 0}},   {"white", {255, 255, 255}}, {"yellow", {255, 255, 0}},
    };
    for (const auto& [name, rgb] : kNamed) {
        // With the sizes equal, the prefix test becomes a whole-word comparison.
        if (value.size() == name.size() && StartsWithNoCase(value, name)) return rgb;
    }
    return std::nullopt;
}

// One piece of marked-up text: plain text, an opening colour tag or a closing tag.
struct Token {
    enum Kind { Text, Open, Close } kind;
    std::string_view text;  // for Text
    Rgb colour{};           // for Open
};

// Splits text into tokens. Anything that is not a well-formed colour tag stays text, so a
// stray '<' in a message is shown as written.
template <class Visit>
void Tokenize(std::string_view text, Visit&& visit) {
    size_t textStart = 0;
    size_t i = 0;
    auto flush = [&](size_t end) {
        // Skips empty stretches, so adjacent tags produce no empty Text token. The view points
        // into the caller's text and is valid only as long as that is.
        if (end > textStart) visit(Token{Token::Text, text.substr(textStart, end - textStart)});
    };
    while ((i = text.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = text.substr(i);
        if (StartsWithNoCase(rest, "</color>")) {
            flush(i);
            visit(Token{Token::Close, {}});
            i += 8;
            textStart = i;
            continue;
        }
        if (StartsWithNoCase(rest, "<color=")) {
            const size_t close = rest.find('>');
            if (close != std::string_view::npos) {
                // For "a<color=red>b", i is 1 and close is 10, so the value is the 3 characters
                // from 7, "red", and scanning resumes at 1 + 11 = 12, on the "b".
                if (auto rgb = ParseColour(rest.substr(7, close - 7))) {
                    flush(i);
                    visit(Token{Token::Open, {}, *rgb});
                    i += close + 1;
                    textStart = i;
                    continue;
                }
            }
        }
        // Steps past this '<' so that find moves on, but leaves textStart alone, which keeps the
        // character in the pending text. A valid tag that starts later is still found.
        ++i;
    }
    flush(text.size());
}

std::string AnsiColour(Rgb c) {
    return fmt::format("\x1b[38;2;{};{};{}m", c.r, c.g, c.b);
}

constexpr std::string_view kAnsiReset = "\x1b[0m";

std::string_view LevelPrefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "";
        case LogLevel::Warning:
            return "Warning: ";
        case LogLevel::Error:
            return "Error: ";
    }
    return "";
}

std::filesystem::path RotatedPath(const std::filesystem::path& file) {
    std::filesystem::path old = file;
    // Appends to the name itself, so "run.log" becomes "run.log.1"; the path operator / would make
    // it a folder entry instead.
    old += ".1";
    return old;
}

// Under the state's lock: nothing here may log.
void PutFileLine(LogState& s, std::string_view line) {
    s.file.write(line.data(), static_cast<std::streamsize>(line.size()));
    s.fileBytes += line.size();
}

void PutHeader(LogState& s, std::string_view note) {
    if (s.header.empty()) return;
    PutFileLine(s, fmt::format("{} {}{}\n", Log::TimeStamp(), s.header, note));
}

// The file as it stands moves to <file>.1 and a fresh one starts. Should the rename fail
// (a read-only folder keeps the file writable but not movable), the file is emptied
// instead: a bounded log matters more than its older half.
void Rotate(LogState& s) {
    // Closing first writes out what the stream still buffers, so it ends up in the file that is
    // about to be moved.
    s.file.close();
    std::error_code ec;
    const std::filesystem::path old = RotatedPath(s.filePath);
    std::filesystem::rename(s.filePath, old, ec);
    s.file.clear();
    s.file.open(s.filePath, std::ios::out | std::ios::binary | std::ios::trunc);
    s.fileBytes = 0;
    // If the file cannot be opened again, logging to it stops until the next OpenFile; terminal
    // and sinks carry on.
    if (!s.file.is_open()) return;
    if (ec) {
        PutFileLine(s, fmt::format("{} Warning: the log could not be kept as {} ({}): emptied\n",
                                   Log::TimeStamp(), old.string(), ec.message()));
    }
    PutHeader(s, fmt::format(" (continued from {})", old.filename().string()));
}

void WriteFileLine(LogState& s, std::string_view line) {
    // A line may fill the file exactly: with a limit of 100 and 90 bytes held, 10 more fit and 11
    // rotate. An empty file is not rotated, since that would gain no room, and a line longer than
    // the limit is still written whole.
    if (s.fileBytes > 0 && s.fileBytes + line.size() > s.rotateAt) Rotate(s);
    if (!s.file.is_open()) return;
    PutFileLine(s, line);
    s.file.flush();  // the last lines before a crash are the ones that matter
}

bool WantsColourHere() {
    return Log::TerminalWantsColour(isatty(STDERR_FILENO) == 1, std::getenv("NO_COLOR"),
                                    std::getenv("TERM"));
}

std::string TerminalLine(LogLevel level, std::string_view text, bool colour) {
    std::string line;
    if (!colour) {
        line = std::string(LevelPrefix(level)) + Log::StripMarkup(text);
    } else {
        switch (level) {
            case LogLevel::Info:
                break;
            case LogLevel::Warning:
                line = "\x1b[1;33mWarning:\x1b[0m ";
                break;
            case LogLevel::Error:
                line = "\x1b[1;31mError:\x1b[0m ";
                break;
        }
        // The level prefix ends with a reset, so the message starts in the terminal's default
        // colour.
        line += Log::ToAnsi(text);
    }
    line += '\n';
    return line;
}

}  // namespace

void Log::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Log::Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    const LogEntry entry{level, std::string(text)};
    std::vector<Sink> sinks;
    {
        std::lock_guard lock(s.mutex);
        // The echo level filters the terminal only; the file and the sinks get every level. The
        // comparison relies on LogLevel being declared from least to most severe.
        if (s.echo && level >= s.echoLevel) {
            // Asked every time: stderr may be redirected after start-up (tests capture it).
            const std::string line = TerminalLine(level, text, WantsColourHere());
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
        if (s.file.is_open())
            WriteFileLine(
                s, fmt::format("{} {}{}\n", TimeStamp(), LevelPrefix(level), StripMarkup(text)));
        sinks.reserve(s.sinks.size());
        // A copy of the list, so sinks added or removed during the calls below cannot disturb the
        // loop; such changes count from the next Write. A sink that logs re-enters Write and
        // receives its own entry, so it needs a condition that ends the recursion.
        for (const auto& [id, sink] : s.sinks) sinks.push_back(sink);
    }
    // Outside the lock, so a sink may log or remove itself.
    for (const Sink& sink : sinks) sink(entry);
}

int Log::AddSink(Sink sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Ids count up and are not handed out again after a removal, so an old id cannot remove a
    // newer sink.
    const int id = s.nextSinkId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](const auto& entry) { return entry.first == id; });
}

void Log::OpenFile(const std::filesystem::path& file, std::string_view header, uintmax_t rotateAt) {
    LogState& s = State();
    {
        std::lock_guard lock(s.mutex);
        if (s.file.is_open()) s.file.close();
        s.file.clear();
        s.filePath = file;
        s.header = std::string(header);
        // At least 1, because with 0 a missing or empty file would already count as full below and
        // be rotated.
        s.rotateAt = std::max<uintmax_t>(rotateAt, 1);
        std::error_code ec;
        const uintmax_t size = std::filesystem::file_size(file, ec);
        // file_size reports an error for a file that does not exist yet and returns the largest
        // value, which would otherwise look like a full file.
        s.fileBytes = ec ? 0 : size;
        if (s.fileBytes >= s.rotateAt) {
            // Rotate writes the header itself, as after any rotation, but this is a new
            // run's start, not a continuation.
            s.header.clear();
            Rotate(s);
            s.header = std::string(header);
        } else {
            s.file.open(file, std::ios::out | std::ios::binary | std::ios::app);
        }
        if (s.file.is_open()) {
            PutHeader(s, "");
            s.file.flush();
            return;
        }
    }
    // Outside the locked block because Error takes the same mutex. The file is closed here, so the
    // message goes to the terminal and the sinks only.
    Error(fmt::format("Cannot open the log file {}", file.string()));
}

void Log::CloseFile() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.file.close();
}

void Log::SetEcho(bool enabled) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.echo = enabled;
}

void Log::SetEchoLevel(LogLevel least) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.echoLevel = least;
}

bool Log::TerminalWantsColour(bool terminal, const char* noColor, const char* term) {
    if (!terminal) return false;
    if (noColor && *noColor) return false;
    // An unset TERM still allows colours; only the exact text "dumb" refuses them.
    return !(term && std::string_view(term) == "dumb");
}

std::string Log::TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Taken from the same clock reading as the seconds, so the two parts belong together; 42 ms is
    // padded to "042" below.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    // Fills a local struct rather than the shared one of localtime, as this function may be called
    // without the lock.
    localtime_r(&seconds, &local);
    char date[32], zone[8];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(zone, sizeof zone, "%z", &local);  // +0100; ISO 8601 wants +01:00
    std::string_view z(zone);
    // Splits the zone after the sign and hours: "+0100" becomes "+01" and "00".
    return fmt::format("{}.{:03}{}:{}", date, millis, z.substr(0, 3), z.substr(3));
}

// Keeps only the Text tokens. Malformed tags arrive as text and stay, while a closing tag is
// dropped even without an opening one.
std::string Log::StripMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    Tokenize(text, [&](const Token& t) {
        if (t.kind == Token::Text) out += t.text;
    });
    return out;
}

std::string Log::ToAnsi(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 32);
    // Colours of the tags still open, innermost last. ANSI has no "back to the previous colour",
    // so a closing tag sends the outer one again: blue inside red emits red, blue, red, then the
    // reset.
    std::vector<Rgb> open;
    Tokenize(text, [&](const Token& t) {
        switch (t.kind) {
            case Token::Text:
                out += t.text;
                break;
            case Token::Open:
                open.push_back(t.colour);
                out += AnsiColour(t.colour);
                break;
            case Token::Close:
                if (open.empty()) break;  // a stray closing tag changes nothing
                open.pop_back();
                if (open.empty()) {
                    out += kAnsiReset;
                } else {
                    out += AnsiColour(open.back());
                }
                break;
        }
    });
    // An unclosed tag must not colour whatever the terminal prints next.
    if (!open.empty()) out += kAnsiReset;
    return out;
}

LogCapture::LogCapture() {
    // Registered in the body: entries_ must exist before the first entry can arrive.
    sink_ = Log::AddSink([this](const LogEntry& e) { entries_.push_back(e); });
}

// This body runs before the members are destroyed, so the sink is unregistered while entries_
// still exists.
LogCapture::~LogCapture() {
    Log::RemoveSink(sink_);
}

// Compares whole texts, markup included; a part of an entry does not match.
bool LogCapture::Contains(std::string_view text) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [text](const LogEntry& e) { return e.text == text; });
}

}  // namespace engine
