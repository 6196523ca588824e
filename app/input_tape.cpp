/*
 * Loads and checks a recorded run, or writes one out as it is played. ReadTape hands the first
 * line to ReadHeader and each later one to ReadFrame; these throw Broken, which ReadTape catches
 * and turns into an error with the line number. When recording, Open comes first, BeginFrame
 * precedes a frame's other calls, which gather it in pending_, and Close comes last. The two sides
 * share the format but no state, so a key added to Open or WriteFrame needs its counterpart in
 * ReadHeader or ReadFrame.
 */
#include "app/input_tape.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <variant>

#include "engine/core/prefs.h"

namespace app {

using Json = nlohmann::json;

namespace {

// Written as the header's "tape" value and compared on reading, so a change to this text makes
// ReadHeader refuse existing tapes.
constexpr const char* kTapeKind = "knockhaul input";

// The shortest text that reads back to the same float.
std::string Number(float v) {
    if (v == 0) return "0";  // never "-0"
    // 1/60 comes out as 0.016666668; going through Json would widen the float to a double first
    // and print more digits.
    return fmt::format("{}", v);
}

// A line break in the text is escaped, so it cannot split a tape's line. Bytes that are not UTF-8
// are replaced instead of making dump throw; ReadTape relies on that, as its 40-byte excerpt may
// end inside a character.
std::string Quoted(const std::string& text) {
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A refusal of one line: what was expected there.
struct Broken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The reference points into `object` and lasts only as long as the parsed line. A key holding null
// passes here and is refused by the caller's type check.
const Json& Need(const Json& object, const char* key, const char* what) {
    const auto it = object.find(key);
    if (it == object.end()) throw Broken(fmt::format("expected \"{}\" ({})", key, what));
    return *it;
}

// Whole numbers pass too, which the recorder's "0" needs. The range is left to the caller.
float FloatOf(const Json& v, const char* key) {
    if (!v.is_number()) throw Broken(fmt::format("expected \"{}\" to be a number", key));
    return static_cast<float>(v.get<double>());
}

std::string TextOf(const Json& v, const char* key) {
    if (!v.is_string()) throw Broken(fmt::format("expected \"{}\" to be a text", key));
    return v.get<std::string>();
}

TapeHeader ReadHeader(const Json& line) {
    if (!line.is_object() || line.value("tape", "") != kTapeKind)
        throw Broken(
            fmt::format("expected the header, a JSON object with \"tape\": \"{}\"", kTapeKind));
    TapeHeader h;
    h.version = TextOf(Need(line, "version", "the build version"), "version");
    const Json& seed = Need(line, "seed", "a whole number");
    // The parser marks a whole number as unsigned when it has no minus sign, so -1 and 7.0 are
    // both refused while the full 64-bit range of seeds fits.
    if (!seed.is_number_unsigned()) throw Broken("expected \"seed\" to be a whole number >= 0");
    h.seed = seed.get<uint64_t>();
    const Json& matches = Need(line, "matches", "a whole number >= 1");
    // The range is tested at 64 bits before the value is narrowed to int, so 4294967297 is refused
    // rather than wrapping to 1.
    if (!matches.is_number_integer() || matches.get<int64_t>() < 1 || matches.get<int64_t>() > 1000)
        throw Broken("expected \"matches\" to be a whole number from 1 to 1000");
    h.matches = matches.get<int>();
    h.matchSeconds = FloatOf(Need(line, "matchSeconds", "a number >= 0"), "matchSeconds");
    if (!(h.matchSeconds >= 0)) throw Broken("expected \"matchSeconds\" to be >= 0");
    h.play.level = TextOf(Need(line, "level", "a level's name, or empty"), "level");
    const Json& guys = Need(line, "guys", "a whole number >= 0");
    if (!guys.is_number_integer() || guys.get<int64_t>() < 0 || guys.get<int64_t>() > 1000)
        throw Broken("expected \"guys\" to be a whole number from 0 to 1000");
    h.play.guys = guys.get<int>();
    const std::string driver =
        TextOf(Need(line, "driver", "\"autopilot\" or \"person\""), "driver");
    if (driver != "autopilot" && driver != "person")
        throw Broken("expected \"driver\" to be \"autopilot\" or \"person\", not " +
                     Quoted(driver));
    h.person = driver == "person";
    const Json& prefs = Need(line, "prefs", "an object");
    if (!prefs.is_object()) throw Broken("expected \"prefs\" to be an object");
    for (const auto& [key, value] : prefs.items())
        if (!value.is_number() && !value.is_string())
            throw Broken("expected the preference " + Quoted(key) + " to be a number or a text");
    // Kept as JSON text, the form in which HeadlessOptions::prefs takes it.
    h.prefs = prefs.dump();
    return h;
}

TapeFrame ReadFrame(const Json& line, size_t expected) {
    if (!line.is_object()) throw Broken("expected a frame, a JSON object");
    const Json& f = Need(line, "f", "the frame's number");
    // `expected` is the count of frames already read, so a lost, repeated or swapped line is
    // caught: after frames 0 and 1, a line with "f": 3 is refused.
    if (!f.is_number_unsigned() || f.get<uint64_t>() != expected)
        throw Broken(fmt::format("expected \"f\": {}, the next frame, not {}", expected, f.dump()));
    TapeFrame frame;
    frame.dt = FloatOf(Need(line, "dt", "the frame's seconds"), "dt");
    if (!(frame.dt >= 0 && frame.dt <= 1)) throw Broken("expected \"dt\" from 0 to 1 second");
    const Json& stick = Need(line, "stick", "[horizontal, vertical]");
    if (!stick.is_array() || stick.size() != 2)
        throw Broken("expected \"stick\" to be two numbers, [horizontal, vertical]");
    frame.stick = {FloatOf(stick[0], "stick"), FloatOf(stick[1], "stick")};
    if (!(std::abs(frame.stick.x) <= 1 && std::abs(frame.stick.y) <= 1))
        throw Broken("expected \"stick\" within [-1, 1]");
    // From here on the keys are optional: a missing one leaves TapeFrame's default, which is what
    // lets WriteFrame omit them.
    if (const auto it = line.find("jump"); it != line.end()) {
        if (!it->is_boolean()) throw Broken("expected \"jump\" to be true or false");
        frame.jump = it->get<bool>();
    }
    if (const auto it = line.find("send"); it != line.end()) {
        if (!it->is_array()) throw Broken("expected \"send\" to be a list of [page, event]");
        for (const Json& s : *it) {
            if (!s.is_array() || s.size() != 2 || !s[0].is_string() || !s[1].is_string())
                throw Broken("expected each \"send\" to be [page, event], two texts");
            frame.sends.emplace_back(s[0].get<std::string>(), s[1].get<std::string>());
        }
    }
    if (const auto it = line.find("click"); it != line.end()) {
        if (!it->is_array()) throw Broken("expected \"click\" to be a list of button paths");
        for (const Json& c : *it) frame.clicks.push_back(TextOf(c, "click"));
    }
    // A missing key leaves the optional empty, meaning no change; that differs from false, which
    // is a resume.
    if (const auto it = line.find("pause"); it != line.end()) {
        if (!it->is_boolean()) throw Broken("expected \"pause\" to be true or false");
        frame.pause = it->get<bool>();
    }
    if (const auto it = line.find("restart"); it != line.end()) {
        if (!it->is_boolean()) throw Broken("expected \"restart\" to be true or false");
        frame.restart = it->get<bool>();
    }
    return frame;
}

}  // namespace

std::string StoredPrefsJson() {
    // Starting from an object makes an empty store give "{}"; a plain Json would give null, which
    // ReadHeader refuses as "prefs".
    Json prefs = Json::object();
    for (const auto& [key, value] : engine::Prefs::Store().values())
        std::visit([&prefs, &key = key](const auto& v) { prefs[key] = v; }, value);
    return prefs.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Tape> ReadTape(const std::string& path, const std::string& version,
                             std::string& error) {
    std::ifstream in(path);
    std::error_code folder;
    // A directory can open as a stream and fail only at the first read, so it is tested for
    // separately; errno says nothing then, hence the fixed EISDIR.
    if (!in || std::filesystem::is_directory(path, folder)) {
        error = fmt::format("Cannot read the replay file {}: {}", path,
                            in ? std::strerror(EISDIR) : std::strerror(errno));
        return std::nullopt;
    }
    Tape tape;
    size_t number = 0;
    try {
        for (std::string text; std::getline(in, text);) {
            ++number;
            // With exceptions off, a syntax error comes back as a discarded value. A blank line
            // counts as one.
            const Json line = Json::parse(text, nullptr, false);
            if (line.is_discarded())
                throw Broken("expected one JSON object, not " + Quoted(text.substr(0, 40)));
            if (number == 1) {
                tape.header = ReadHeader(line);
                // Compared before any frame is read, so a tape of another version is refused for
                // its version and not for a frame line this build cannot take.
                if (tape.header.version != version) {
                    error = fmt::format(
                        "Cannot replay {}: it was recorded by knockhaul {}, this is knockhaul {} "
                        "(a replay plays only on the build that recorded it)",
                        path, tape.header.version, version);
                    return std::nullopt;
                }
                continue;
            }
            tape.frames.push_back(ReadFrame(line, tape.frames.size()));
        }
        // getline ends the loop at the end of the file and on a read error alike; without this
        // test a partly read tape would pass as whole.
        if (in.bad()) throw Broken(std::strerror(errno));
        if (number == 0) throw Broken("expected the header, but the file is empty");
    } catch (const Broken& e) {
        error = fmt::format("The replay file {} is broken at line {}: {}", path,
                            number == 0 ? 1 : number, e.what());
        return std::nullopt;
    }
    return tape;
}

bool TapeRecorder::Open(const std::string& path, const TapeHeader& header) {
    if (!file_.Open(path)) return false;
    // Set before the header goes out, so Close still closes a file whose header failed. If the
    // file never opened, Close does nothing.
    open_ = true;
    // Text that does not parse to an object becomes {}, which keeps the header readable.
    Json prefs = Json::parse(header.prefs, nullptr, false);
    if (!prefs.is_object()) prefs = Json::object();
    file_.stream() << "{\"tape\":" << Quoted(kTapeKind) << ",\"version\":" << Quoted(header.version)
                   << ",\"seed\":" << header.seed << ",\"matches\":" << header.matches
                   << ",\"matchSeconds\":" << Number(header.matchSeconds)
                   << ",\"level\":" << Quoted(header.play.level) << ",\"guys\":" << header.play.guys
                   << ",\"driver\":" << (header.person ? "\"person\"" : "\"autopilot\"")
                   << ",\"prefs\":" << prefs.dump(-1, ' ', false, Json::error_handler_t::replace)
                   << "}\n";
    return file_.ok();
}

// With frame_ at -1 the first call writes nothing and makes it 0; the second writes frame 0 and
// begins frame 1. Replacing pending_ whole keeps one frame's clicks and presses out of the next.
void TapeRecorder::BeginFrame() {
    if (frame_ >= 0) WriteFrame();
    ++frame_;
    pending_ = TapeFrame{};
}

// Sets these three fields alone, so sends and clicks already gathered for the frame stay.
void TapeRecorder::Input(float dt, engine::Vector2 stick, bool jump) {
    pending_.dt = dt;
    pending_.stick = stick;
    pending_.jump = jump;
}

void TapeRecorder::Send(const std::string& page, const std::string& event) {
    pending_.sends.emplace_back(page, event);
}

void TapeRecorder::Click(const std::string& path) {
    pending_.clicks.push_back(path);
}

// The last call within a frame wins.
void TapeRecorder::Pause(bool on) {
    pending_.pause = on;
}

void TapeRecorder::Restart() {
    pending_.restart = true;
}

void TapeRecorder::WriteFrame() {
    std::ostream& out = file_.stream();
    out << "{\"f\":" << frame_ << ",\"dt\":" << Number(pending_.dt) << ",\"stick\":["
        << Number(pending_.stick.x) << "," << Number(pending_.stick.y) << "]";
    if (pending_.jump) out << ",\"jump\":true";
    if (!pending_.sends.empty()) {
        out << ",\"send\":[";
        for (size_t i = 0; i < pending_.sends.size(); ++i)
            out << (i ? "," : "") << "[" << Quoted(pending_.sends[i].first) << ","
                << Quoted(pending_.sends[i].second) << "]";
        out << "]";
    }
    if (!pending_.clicks.empty()) {
        out << ",\"click\":[";
        for (size_t i = 0; i < pending_.clicks.size(); ++i)
            out << (i ? "," : "") << Quoted(pending_.clicks[i]);
        out << "]";
    }
    if (pending_.pause) out << ",\"pause\":" << (*pending_.pause ? "true" : "false");
    if (pending_.restart) out << ",\"restart\":true";
    out << "}\n";
}

bool TapeRecorder::Flush() {
    return file_.Flush();
}

// The last frame has no BeginFrame after it, so it is written here. Clearing open_ first keeps a
// second call from writing it again.
bool TapeRecorder::Close() {
    if (!open_) return true;
    open_ = false;
    if (frame_ >= 0) WriteFrame();
    frame_ = -1;
    return file_.Close();
}

}  // namespace app
