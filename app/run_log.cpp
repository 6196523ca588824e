/*
 * Makes the seed and the text lines that describe a run, and copies std::cerr's output while an
 * ErrorRecorder lives. Plain and Quoted shape the header's flags. The recorder swaps its own
 * buffer into std::cerr, which keeps each piece of text and passes it on to the previous buffer.
 */
#include "app/run_log.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <iostream>
#include <random>

namespace app {

namespace {

// What a shell leaves alone without quotes.
bool Plain(std::string_view arg) {
    // An empty argument needs quotes, or it would vanish from the command line.
    if (arg.empty()) return false;
    for (const char c : arg) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') ||
                        std::string_view("-_./=,:+@%").find(c) != std::string_view::npos;
        if (!ok) return false;
    }
    return true;
}

std::string Quoted(std::string_view arg) {
    if (Plain(arg)) return std::string(arg);
    std::string out = "'";
    for (const char c : arg) {
        // A single quote cannot stand inside single quotes, so the string is closed, an escaped
        // quote added and the string reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace

uint64_t DrawSeed() {
    uint64_t raw = 0;
    try {
        std::random_device device;
        // Two draws fill the upper and lower 32 bits.
        raw = (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (const std::exception&) {
        // No entropy source here: the clock and the process differ from run to run enough.
        raw = static_cast<uint64_t>(
                  std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
              (static_cast<uint64_t>(getpid()) << 40);
    }
    // Keeps at most nine digits: 12345678901 becomes 345678901.
    return raw % kDrawnSeedLimit;
}

std::string ReplayLine(uint64_t seed) {
    return fmt::format("seed {0} (use --seed {0} to replay)", seed);
}

std::string RunHeader(std::string_view version, uint64_t seed, bool drawn,
                      const std::vector<std::string>& args) {
    std::string flags;
    for (const std::string& arg : args) flags += " " + Quoted(arg);
    return fmt::format("knockhaul {}, seed {}{}, flags:{}", version, seed, drawn ? " (drawn)" : "",
                       flags.empty() ? " none" : flags);
}

// previous_ must be set before buffer_, which forwards to it; the members' declaration order sees
// to that.
ErrorRecorder::ErrorRecorder() : previous_(std::cerr.rdbuf()), buffer_(previous_) {
    std::cerr.rdbuf(&buffer_);
}

ErrorRecorder::~ErrorRecorder() {
    // Puts back the buffer found at construction, so nested recorders must end in reverse order.
    std::cerr.rdbuf(previous_);
}

std::string ErrorRecorder::Recorded() const {
    // For example, "a\nb\n\n" comes back as "a; b".
    std::string text = buffer_.text;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += "; ";
        else
            out += c;
    }
    return out;
}

ErrorRecorder::Buffer::int_type ErrorRecorder::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    // No put area is set, so every character arrives here or in xsputn. It is kept before being
    // forwarded, even if forwarding fails.
    text += traits_type::to_char_type(c);
    return to_ ? to_->sputc(traits_type::to_char_type(c)) : c;
}

std::streamsize ErrorRecorder::Buffer::xsputn(const char* s, std::streamsize n) {
    text.append(s, static_cast<size_t>(n));
    return to_ ? to_->sputn(s, n) : n;
}

int ErrorRecorder::Buffer::sync() {
    return to_ ? to_->pubsync() : 0;
}

}  // namespace app
