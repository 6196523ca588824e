#include "engine/core/prefs.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/user_dirs.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kFormatVersion = 1;

// Far beyond any preferences file (its values sit two levels down), and far below the depth
// at which walking a value recursively (copying, comparing, dumping it) overflows a stack.
constexpr int kMaxDepth = 128;

// At most this much of a value, a key or the parser's complaint goes into a message: the
// parser quotes the whole token it choked on, which may be most of the file.
constexpr size_t kMaxQuote = 120;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The file's own complaint about itself; thrown while reading, never out of this file.
struct CorruptFile {
    std::string what;
};

// A float written as its shortest decimal form, so the file says 0.1 and not
// 0.10000000149011612, and still reads back as the same float.
double FloatForJson(float f) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    if (ec == std::errc()) {
        double d = 0;
        const auto parsed = std::from_chars(buf, end, d);
        if (parsed.ec == std::errc() && static_cast<float>(d) == f) return d;
    }
    return f;
}

std::string Cut(std::string text) {
    if (text.size() <= kMaxQuote) return text;
    size_t end = kMaxQuote;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text + "...";
}

std::string Quoted(const std::string& key) {
    return Cut(json(key).dump(-1, ' ', false, json::error_handler_t::replace));
}

// A refused value for a message: a scalar as written, a container by its kind and size, so
// that nothing is dumped whole.
std::string Describe(const json& value) {
    if (value.is_object()) return fmt::format("an object of {} entries", value.size());
    if (value.is_array()) return fmt::format("an array of {} items", value.size());
    return Cut(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

// The temporary files of saves are "<file>.<pid>-<n>.tmp"; a process killed mid-save leaves
// one, which the next start of any process removes once that pid is gone.
void RemoveStaleTemporaries(const fs::path& file) {
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string prefix = file.filename().string() + ".";
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        long pid = 0;
        const char* first = name.data() + prefix.size();
        const auto [next, parsed] = std::from_chars(first, name.data() + name.size(), pid);
        if (parsed != std::errc() || next == first || *next != '-' || pid <= 0) continue;
        if (pid == static_cast<long>(getpid())) continue;
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

// Keeps what the user had: the file moves to the first free .corrupt name, never over one.
void MoveCorruptAside(const fs::path& file, const std::string& complaint) {
    const std::string problem = Cut(complaint);
    fs::path aside = file;
    aside += ".corrupt";
    std::error_code ec;
    for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n) {
        aside = file;
        aside += fmt::format(".corrupt.{}", n);
    }
    fs::rename(file, aside, ec);
    if (ec) {
        Log::Error(
            fmt::format("The preferences file {} is corrupt ({}) and could not be moved "
                        "aside: {}; starting with empty preferences",
                        file.string(), problem, ec.message()));
    } else {
        Log::Error(
            fmt::format("The preferences file {} is corrupt ({}); kept as {}, starting "
                        "with empty preferences",
                        file.string(), problem, aside.string()));
    }
}

std::unique_ptr<PrefsStore>& SharedStore() {
    static std::unique_ptr<PrefsStore> store;
    return store;
}

}  // namespace

fs::path UserDataDir() {
    fs::path dir;
    if (std::string v = Env("KNOCKHAUL_DATA_DIR"); !v.empty()) {
        dir = v;
    } else if (fs::path base = XdgBaseDir("XDG_DATA_HOME", ".local/share"); !base.empty()) {
        dir = base / "knockhaul";
    } else {
        // No home at all (a bare service account): the working folder is better than nothing.
        dir = fs::current_path() / "knockhaul-data";
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        Log::Error(
            fmt::format("Cannot create the user data folder {}: {}", dir.string(), ec.message()));
    return dir;
}

PrefsStore::PrefsStore(fs::path file) : file_(std::move(file)) {
    Load();
}

int PrefsStore::GetInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : defaultValue;
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(defaultValue);
}

void PrefsStore::SetInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), Value(value));
    Save();
}

void PrefsStore::SetFloat(std::string_view key, float value) {
    // JSON has no NaN or infinity; storing one would make the file unreadable next time.
    if (!std::isfinite(value)) {
        Log::Error(fmt::format("Preference {} not stored: {} is not a finite number", key, value));
        return;
    }
    values_.insert_or_assign(std::string(key), Value(value));
    Save();
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), Value(std::string(value)));
    Save();
}

bool PrefsStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void PrefsStore::DeleteKey(std::string_view key) {
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
    Save();
}

void PrefsStore::DeleteAll() {
    values_.clear();
    Save();
}

void PrefsStore::Load() {
    values_.clear();
    RemoveStaleTemporaries(file_);
    std::error_code ec;
    if (!fs::exists(file_, ec)) return;
    if (!fs::is_regular_file(file_, ec)) {
        // Something else sits at the path (a folder, say): not ours to move away.
        Log::Error(
            fmt::format("The preferences file {} is not a regular file; starting with "
                        "empty preferences",
                        file_.string()));
        return;
    }

    std::string text;
    {
        std::ifstream in(file_, std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        if (!in) {
            // Unreadable is not corrupt: leave the file where it is.
            Log::Error(fmt::format("Cannot read the preferences file {}: {}", file_.string(),
                                   std::strerror(errno)));
            return;
        }
        text = std::move(buffer).str();
    }

    std::map<std::string, Value, std::less<>> loaded;
    try {
        // Refused while parsing, before anything walks the value: the parser itself keeps
        // its own stack, but a copy, a comparison or a message's dump would recurse.
        const json doc = json::parse(text, [](int depth, json::parse_event_t event, json&) {
            if ((event == json::parse_event_t::object_start ||
                 event == json::parse_event_t::array_start) &&
                depth >= kMaxDepth)
                throw CorruptFile{fmt::format("values nested deeper than {} levels", kMaxDepth)};
            return true;
        });
        if (!doc.is_object()) throw CorruptFile{"the top level is not an object"};
        for (const auto& [name, _] : doc.items()) {
            if (name != "version" && name != "ints" && name != "floats" && name != "strings") {
                throw CorruptFile{fmt::format("unknown entry {}", Quoted(name))};
            }
        }
        const auto version = doc.find("version");
        if (version == doc.end() || !version->is_number_integer() ||
            version->get<int64_t>() != kFormatVersion) {
            throw CorruptFile{fmt::format("\"version\" is {}, expected {}",
                                          version == doc.end() ? "missing" : Describe(*version),
                                          kFormatVersion)};
        }
        auto section = [&](const char* name, auto&& read) {
            const auto it = doc.find(name);
            if (it == doc.end()) return;
            if (!it->is_object()) throw CorruptFile{fmt::format("\"{}\" is not an object", name)};
            for (const auto& [key, value] : it->items()) {
                if (loaded.count(key)) {
                    throw CorruptFile{fmt::format("key {} is stored twice", Quoted(key))};
                }
                auto v = read(value);
                if (!v) {
                    throw CorruptFile{fmt::format("\"{}\".{} has a wrong value: {}", name,
                                                  Quoted(key), Describe(value))};
                }
                loaded.emplace(key, std::move(*v));
            }
        };
        section("ints", [](const json& v) -> std::optional<Value> {
            if (!v.is_number_integer()) return std::nullopt;
            if (v.is_number_unsigned()) {
                const auto u = v.get<uint64_t>();
                if (u > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
                return Value(static_cast<int>(u));
            }
            const auto i = v.get<int64_t>();
            if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
                return std::nullopt;
            }
            return Value(static_cast<int>(i));
        });
        section("floats", [](const json& v) -> std::optional<Value> {
            if (!v.is_number()) return std::nullopt;
            const float f = v.get<float>();
            if (!std::isfinite(f)) return std::nullopt;
            return Value(f);
        });
        section("strings", [](const json& v) -> std::optional<Value> {
            if (!v.is_string()) return std::nullopt;
            return Value(v.get<std::string>());
        });
    } catch (const json::exception& e) {
        MoveCorruptAside(file_, e.what());
        return;
    } catch (const CorruptFile& e) {
        MoveCorruptAside(file_, e.what);
        return;
    }
    values_ = std::move(loaded);
}

void PrefsStore::Save() const {
    if (file_.empty()) return;
    json ints = json::object(), floats = json::object(), strings = json::object();
    for (const auto& [key, value] : values_) {
        if (const int* i = std::get_if<int>(&value)) {
            ints[key] = *i;
        } else if (const float* f = std::get_if<float>(&value)) {
            floats[key] = FloatForJson(*f);
        } else {
            strings[key] = std::get<std::string>(value);
        }
    }
    json doc = json::object();
    doc["version"] = kFormatVersion;
    doc["ints"] = std::move(ints);
    doc["floats"] = std::move(floats);
    doc["strings"] = std::move(strings);
    // Invalid UTF-8 in a string is written replaced rather than refused.
    const std::string text = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";

    auto fail = [&](std::string_view what, int error) {
        Log::Error(fmt::format("Cannot save the preferences to {}: {} ({})", file_.string(), what,
                               std::strerror(error)));
    };

    std::error_code ec;
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);

    // Written beside the file and renamed over it, so a crash mid-write leaves either the old
    // file or the new one, never half of one. The name is the process's own and new for each
    // save, so two processes saving at once never write into one file; O_EXCL makes sure.
    static std::atomic<unsigned> saves{0};
    fs::path tmp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        tmp = file_;
        tmp += fmt::format(".{}-{}.tmp", static_cast<long>(getpid()), saves++);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        fail("cannot create " + tmp.string(), errno);
        return;
    }
    FILE* out = fdopen(fd, "wb");
    if (!out) {
        const int error = errno;
        ::close(fd);
        fs::remove(tmp, ec);
        fail("cannot write " + tmp.string(), error);
        return;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size() &&
                         std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    const int writeError = errno;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        fail("writing " + tmp.string() + " failed", written ? errno : writeError);
        fs::remove(tmp, ec);
        return;
    }
    if (std::rename(tmp.c_str(), file_.c_str()) != 0) {
        fail("cannot replace the file", errno);
        fs::remove(tmp, ec);
    }
}

PrefsStore& Prefs::Store() {
    if (!SharedStore()) SharedStore() = std::make_unique<PrefsStore>(UserDataDir() / "prefs.json");
    return *SharedStore();
}

void Prefs::UseFile(const fs::path& file) {
    SharedStore() = std::make_unique<PrefsStore>(file);
}

std::unique_ptr<PrefsStore> Prefs::Swap(std::unique_ptr<PrefsStore> store) {
    std::swap(SharedStore(), store);
    return store;
}

}  // namespace engine
