#pragma once
// Stored preferences: integers, floats and strings by key, kept in a JSON file in the user's
// data folder and written atomically on every change. A corrupt file (one nested deeper
// than any preferences file is, too) is reported, moved aside (never deleted) and the store
// starts empty. A store made without a file keeps its values in memory only.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// KNOCKHAUL_DATA_DIR, else $XDG_DATA_HOME/knockhaul (when absolute), else
// ~/.local/share/knockhaul; created.
std::filesystem::path UserDataDir();

class PrefsStore {
  public:
    // Reads nothing and writes nothing: the values last as long as the store.
    PrefsStore() = default;
    explicit PrefsStore(std::filesystem::path file);

    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    const std::filesystem::path& file() const { return file_; }  ///< empty: in memory

    using Value = std::variant<int, float, std::string>;
    // Every value by key, for a copy of the store (a recorded run keeps what it started from).
    const std::map<std::string, Value, std::less<>>& values() const { return values_; }

  private:
    void Load();
    void Save() const;

    std::filesystem::path file_;
    std::map<std::string, Value, std::less<>> values_;
};

// The process-wide store, at UserDataDir()/prefs.json unless UseFile chose another file.
class Prefs {
  public:
    static PrefsStore& Store();
    static void UseFile(const std::filesystem::path& file);
    // Puts `store` in place of the process-wide store and hands back the one it replaces,
    // null when none has been opened yet (which opens nothing: the user's file stays unread).
    static std::unique_ptr<PrefsStore> Swap(std::unique_ptr<PrefsStore> store);

    static int GetInt(std::string_view key, int defaultValue = 0) {
        return Store().GetInt(key, defaultValue);
    }
    static float GetFloat(std::string_view key, float defaultValue = 0) {
        return Store().GetFloat(key, defaultValue);
    }
    static std::string GetString(std::string_view key, std::string_view defaultValue = "") {
        return Store().GetString(key, defaultValue);
    }
    static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
    static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
    static void SetString(std::string_view key, std::string_view value) {
        Store().SetString(key, value);
    }
    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
};

}  // namespace engine
