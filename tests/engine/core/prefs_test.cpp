#include "engine/core/prefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "tests/support/temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class PrefsTest : public ::testing::Test {
  protected:
    void SetUp() override { Log::SetEcho(false); }
    void TearDown() override { Log::SetEcho(true); }

    std::vector<std::string> FilesInDir() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir dir;
    fs::path file = dir / "prefs.json";
};

TEST_F(PrefsTest, ValuesSurviveAReload) {
    {
        PrefsStore store(file);
        store.SetInt("level", 12);
        store.SetInt("min", INT_MIN);
        store.SetFloat("volume", 0.1f);
        store.SetFloat("tiny", 1.17549435e-38f);
        store.SetString("name", "Knöck \"Haul\"\n");
    }
    PrefsStore store(file);
    EXPECT_EQ(store.GetInt("level"), 12);
    EXPECT_EQ(store.GetInt("min"), INT_MIN);
    EXPECT_EQ(store.GetFloat("volume"), 0.1f);
    EXPECT_EQ(store.GetFloat("tiny"), 1.17549435e-38f);
    EXPECT_EQ(store.GetString("name"), "Knöck \"Haul\"\n");
    EXPECT_FALSE(store.HasKey("missing"));
    EXPECT_EQ(store.GetInt("missing", -4), -4);
}

TEST_F(PrefsTest, FileHoldsEachKeyInTheMapOfItsType) {
    PrefsStore store(file);
    store.SetInt("a", 1);
    store.SetFloat("b", 0.1f);
    store.SetString("c", "x");
    store.SetString("a", "now a string");  // another type replaces the key
    const json doc = json::parse(test::ReadFile(file));
    EXPECT_EQ(doc, json::parse(R"({"version": 1, "ints": {}, "floats": {"b": 0.1},
                                   "strings": {"a": "now a string", "c": "x"}})"));
}

TEST_F(PrefsTest, AKeyOfAnotherTypeReadsAsTheDefault) {
    PrefsStore store(file);
    store.SetInt("i", 3);
    store.SetFloat("f", 2.5f);
    store.SetString("s", "7");
    EXPECT_EQ(store.GetFloat("i", -1.5f), -1.5f);
    EXPECT_EQ(store.GetString("i", "dflt"), "dflt");
    EXPECT_EQ(store.GetInt("f", 9), 9);
    EXPECT_EQ(store.GetString("f", "dflt"), "dflt");
    EXPECT_EQ(store.GetInt("s", 9), 9);
    EXPECT_EQ(store.GetFloat("s", -1.5f), -1.5f);
    for (const char* key : {"i", "f", "s"}) EXPECT_TRUE(store.HasKey(key)) << key;
}

TEST_F(PrefsTest, DeletesAreWrittenToo) {
    {
        PrefsStore store(file);
        store.SetInt("keep", 1);
        store.SetInt("drop", 2);
        store.DeleteKey("drop");
        store.DeleteKey("never-there");
    }
    {
        PrefsStore store(file);
        EXPECT_TRUE(store.HasKey("keep"));
        EXPECT_FALSE(store.HasKey("drop"));
        store.DeleteAll();
    }
    PrefsStore store(file);
    EXPECT_FALSE(store.HasKey("keep"));
}

TEST_F(PrefsTest, WritesLeaveNoTemporaryFileBehind) {
    PrefsStore store(file);
    for (int i = 0; i < 5; ++i) store.SetInt("k" + std::to_string(i), i);
    store.DeleteKey("k0");
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"prefs.json"});
}

TEST_F(PrefsTest, CorruptFilesAreKeptAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* content;
        const char* problem;  // part of the logged error
    };
    const Case cases[] = {
        {"{\"version\": 1, \"ints\": {", "parse error"},
        {"", "parse error"},
        {"[1, 2]", "not an object"},
        {R"({"ints": {}})", "\"version\""},
        {R"({"version": 2, "ints": {}})", "\"version\" is 2"},
        {R"({"version": 1, "ints": []})", "\"ints\" is not an object"},
        {R"({"version": 1, "ints": {"a": "x"}})", "\"ints\".\"a\""},
        {R"({"version": 1, "ints": {"a": 1.5}})", "\"ints\".\"a\""},
        {R"({"version": 1, "ints": {"a": 3000000000}})", "\"ints\".\"a\""},
        {R"({"version": 1, "floats": {"f": "1"}})", "\"floats\".\"f\""},
        {R"({"version": 1, "floats": {"f": 1e300}})", "\"floats\".\"f\""},
        {R"({"version": 1, "strings": {"s": 3}})", "\"strings\".\"s\""},
        {R"({"version": 1, "ints": {"k": 1}, "strings": {"k": "1"}})", "stored twice"},
        {R"({"version": 1, "bools": {}})", "unknown entry \"bools\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        test::WriteFile(file, c.content);
        LogCapture log;
        PrefsStore store(file);
        ASSERT_EQ(log.entries().size(), 1u);
        const std::string& message = log.entries()[0].text;
        EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(test::ReadFile(dir / "prefs.json.corrupt"), c.content);

        store.SetInt("fresh", 1);
        EXPECT_EQ(PrefsStore(file).GetInt("fresh"), 1);
        EXPECT_EQ(test::ReadFile(dir / "prefs.json.corrupt"), c.content);
        fs::remove(dir / "prefs.json.corrupt");
    }
}

TEST_F(PrefsTest, EarlierCorruptCopiesAreNeverOverwritten) {
    test::WriteFile(dir / "prefs.json.corrupt", "first");
    test::WriteFile(dir / "prefs.json.corrupt.1", "second");
    test::WriteFile(file, "third");
    LogCapture log;
    PrefsStore store(file);
    EXPECT_NE(log.entries().at(0).text.find("prefs.json.corrupt.2"), std::string::npos);
    EXPECT_EQ(test::ReadFile(dir / "prefs.json.corrupt"), "first");
    EXPECT_EQ(test::ReadFile(dir / "prefs.json.corrupt.1"), "second");
    EXPECT_EQ(test::ReadFile(dir / "prefs.json.corrupt.2"), "third");
}

TEST_F(PrefsTest, AFolderAtThePathIsReportedAndLeftAlone) {
    fs::create_directory(file);
    test::WriteFile(file / "inside", "user data");
    LogCapture log;
    PrefsStore store(file);
    store.SetInt("k", 1);
    EXPECT_GE(log.entries().size(), 2u);  // the load and the failed write
    EXPECT_EQ(test::ReadFile(file / "inside"), "user data");
    EXPECT_FALSE(fs::exists(dir / "prefs.json.corrupt"));
}

TEST_F(PrefsTest, AFailedWriteIsLoggedAndTheValueKeptInMemory) {
    // A regular file where the folder should be: unwritable even for root.
    test::WriteFile(dir / "blocker", "");
    PrefsStore store(dir / "blocker" / "prefs.json");
    LogCapture log;
    store.SetInt("score", 5);
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
    EXPECT_NE(log.entries()[0].text.find("blocker"), std::string::npos);
    EXPECT_EQ(store.GetInt("score"), 5);
}

TEST_F(PrefsTest, NonFiniteFloatsAreRefusedSoTheFileStaysReadable) {
    PrefsStore store(file);
    store.SetFloat("f", 1.0f);
    LogCapture log;
    store.SetFloat("f", std::numeric_limits<float>::quiet_NaN());
    store.SetFloat("g", std::numeric_limits<float>::infinity());
    EXPECT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(store.GetFloat("f"), 1.0f);
    EXPECT_FALSE(store.HasKey("g"));
    LogCapture reload;
    EXPECT_EQ(PrefsStore(file).GetFloat("f"), 1.0f);
    EXPECT_TRUE(reload.entries().empty());
}

TEST_F(PrefsTest, SharedStoreUsesTheChosenFile) {
    Prefs::UseFile(file);
    Prefs::SetString("lang", "fr");
    EXPECT_EQ(Prefs::Store().file(), file);
    EXPECT_EQ(PrefsStore(file).GetString("lang"), "fr");
    EXPECT_EQ(Prefs::GetString("lang"), "fr");
    // Back to the runner's folder, so no later test writes into this one.
    Prefs::UseFile(UserDataDir() / "prefs.json");
}

// Sets (or unsets, with nullopt) an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(PrefsTest, UserDataDirFollowsTheEnvironmentAndIsCreated) {
    const std::string root = dir.path().string();
    struct Case {
        std::optional<std::string> dataDir, xdg, home;
        std::string expected;
    };
    const Case cases[] = {
        {root + "/own/dir", root + "/xdg", root + "/home", root + "/own/dir"},
        {std::nullopt, root + "/xdg", root + "/home", root + "/xdg/knockhaul"},
        {"", root + "/xdg2", root + "/home", root + "/xdg2/knockhaul"},
        {std::nullopt, std::nullopt, root + "/home", root + "/home/.local/share/knockhaul"},
        // A relative XDG path is ignored, as the XDG base directory rules say.
        {std::nullopt, "relative/xdg", root + "/home", root + "/home/.local/share/knockhaul"},
    };
    for (const Case& c : cases) {
        ScopedEnv a("KNOCKHAUL_DATA_DIR", c.dataDir), b("XDG_DATA_HOME", c.xdg), h("HOME", c.home);
        EXPECT_EQ(UserDataDir(), fs::path(c.expected));
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.expected;
    }
}

}  // namespace
}  // namespace engine
