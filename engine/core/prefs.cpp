#include "engine/core/prefs.h"

#include <fmt/format.h>
#include <unistd.h>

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

std::string Quoted(const std::string& key) {
    return json(key).dump();
}

// Keeps what the user had: the file moves to the first free .corrupt name, never over one.
void MoveCorruptAside(const fs::path& file, std::string_view problem) {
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
        const json doc = json::parse(text);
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
                                          version == doc.end() ? "missing" : version->dump(),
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
                                                  Quoted(key), value.dump())};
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
    // file or the new one, never half of one.
    fs::path tmp = file_;
    tmp += ".tmp";
    FILE* out = std::fopen(tmp.c_str(), "wb");
    if (!out) {
        fail("cannot create " + tmp.string(), errno);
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

}  // namespace engine
