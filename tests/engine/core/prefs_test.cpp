/*
 * Checks the preference store, which keeps typed values in memory and mirrors them to a JSON file.
 * A PrefsStore loads its file when constructed, and the setters and deletes write it out again, so
 * many tests build a second store on the same path to see what reached the disk. Unusable files
 * are moved aside under a new name, and failed writes are logged while memory keeps the value.
 * Some tests fork child processes to produce competing writers, size limits and dead process ids.
 * The shared Prefs store is static, so tests that replace it must put a suitable one back.
 */
#include "engine/core/prefs.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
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

    // A directory iterator promises no order, so the names are sorted before tests compare them
    // with fixed lists.
    std::vector<std::string> FilesInDir() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Members are initialised in the order they are declared, so dir has to stand before file,
    // which is built from it.
    test::TempDir dir;
    fs::path file = dir / "prefs.json";
};

TEST_F(PrefsTest, ValuesSurviveAReload) {
    {
        // The values sit at awkward edges: the smallest int, the smallest normal float, and a
        // string with quotes, a newline and a non-ASCII letter. The first store is gone before the
        // second one loads.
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
    // The store is still alive here, so the setters must have written the file themselves and not
    // left it to the destructor.
    const json doc = json::parse(test::ReadFile(file));
    // Widened to double, 0.1f would print as 0.10000000149011612. Equality with 0.1 therefore
    // requires a short text that still reads back as the same float.
    EXPECT_EQ(doc, json::parse(R"({"version": 1, "ints": {}, "floats": {"b": 0.1},
                                   "strings": {"a": "now a string", "c": "x"}})"));
}

TEST_F(PrefsTest, AKeyOfAnotherTypeReadsAsTheDefault) {
    PrefsStore store(file);
    store.SetInt("i", 3);
    store.SetFloat("f", 2.5f);
    store.SetString("s", "7");
    // Nothing is converted between types: the string "7" does not read as 7, nor does 2.5 get cut
    // to 2. HasKey ignores the type and still finds the key.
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

// A value nested `depth` deep: `open` that many times, then `close` as many.
std::string Nested(int depth, const std::string& open, const std::string& inner,
                   const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

// One problem anywhere rejects the whole file. The store must log once, move the file aside byte
// for byte, start empty and remain usable.
TEST_F(PrefsTest, CorruptFilesAreKeptAsideAndTheStoreStartsEmpty) {
    struct Case {
        std::string content;
        std::string problem;  // part of the logged error
    };
    const std::string longText(100000, 'x');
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
        {R"({"version": 1, "floats": {"f": 1e400}})", "number overflow"},
        // Deep values are refused while parsing, where they sit, and a wrong one is told by
        // its kind rather than dumped whole.
        {Nested(100000, "[", "", "]"), "nested deeper than 128 levels"},
        {Nested(100000, "{\"a\":", "1", "}"), "nested deeper than 128 levels"},
        {R"({"version": 1, "ints": {"a": )" + Nested(100000, "[", "", "]") + "}}",
         "nested deeper than 128 levels"},
        {R"({"version": 1, "ints": {"a": )" + Nested(120, "[", "", "]") + "}}",
         "\"ints\".\"a\" has a wrong value: an array of 1 items"},
        {R"({"version": 1, "strings": {"s": )" + Nested(3, "{\"k\":", "2", "}") + "}}",
         "\"strings\".\"s\" has a wrong value: an object of 1 entries"},
        {R"({"version": )" + Nested(50, "[", "", "]") + "}", "\"version\" is an array of 1 items"},
        // Long texts are cut: a wrong value, a key, what the parser quotes.
        {R"({"version": 1, "ints": {"a": ")" + longText + "\"}}", "\"ints\".\"a\""},
        {R"({"version": 1, "ints": {")" + longText + "\": 1.5}}", "\"ints\".\"xxx"},
        {R"({"version": 1, "strings": {"s": ")" + longText, "parse error"},
    };
    for (const Case& c : cases) {
        // The trace is cut to 80 characters, since some contents are hundreds of thousands of
        // characters long.
        SCOPED_TRACE(c.content.substr(0, 80));
        test::WriteFile(file, c.content);
        // Loading happens in the constructor, so the capture has to exist before the store does.
        LogCapture log;
        PrefsStore store(file);
        ASSERT_EQ(log.entries().size(), 1u);
        const std::string& message = log.entries()[0].text;
        EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        // The bound holds for the huge inputs too, so values, keys and parser messages must be
        // shortened before they are logged.
        EXPECT_LT(message.size(), 600u) << message.substr(0, 600);
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(test::ReadFile(dir / "prefs.json.corrupt"), c.content);

        store.SetInt("fresh", 1);
        // A second store reads the new value from disk, which shows that the path is free for
        // writing again after the move.
        EXPECT_EQ(PrefsStore(file).GetInt("fresh"), 1);
        EXPECT_EQ(test::ReadFile(dir / "prefs.json.corrupt"), c.content);
        // Without this the next case would find the name taken and its copy would land in
        // prefs.json.corrupt.1, where the check above does not look.
        fs::remove(dir / "prefs.json.corrupt");
    }
}

TEST_F(PrefsTest, ADeepFileSetAsideLetsTheNextStartBeginClean) {
    test::WriteFile(file, Nested(1000000, "[", "", "]"));
    {
        LogCapture log;
        PrefsStore store(file);
        ASSERT_EQ(log.entries().size(), 1u);
        store.SetInt("levelIndex", 3);
    }
    // This capture covers the second start alone. It must stay empty, because the deep file has
    // moved away and the path now holds the small file written above.
    LogCapture log;
    EXPECT_EQ(PrefsStore(file).GetInt("levelIndex"), 3);
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"prefs.json", "prefs.json.corrupt"}));
}

TEST_F(PrefsTest, EarlierCorruptCopiesAreNeverOverwritten) {
    test::WriteFile(dir / "prefs.json.corrupt", "first");
    test::WriteFile(dir / "prefs.json.corrupt.1", "second");
    test::WriteFile(file, "third");
    LogCapture log;
    PrefsStore store(file);
    // The first free name is taken: the plain suffix and .1 exist, so the copy becomes .2. The log
    // must name it so that the user can find it.
    EXPECT_NE(log.entries().at(0).text.find("prefs.json.corrupt.2"), std::string::npos);
    EXPECT_EQ(test::ReadFile(dir / "prefs.json.corrupt"), "first");
    EXPECT_EQ(test::ReadFile(dir / "prefs.json.corrupt.1"), "second");
    EXPECT_EQ(test::ReadFile(dir / "prefs.json.corrupt.2"), "third");
}

TEST_F(PrefsTest, AFolderAtThePathIsReportedAndLeftAlone) {
    fs::create_directory(file);
    // A file inside makes it visible if the folder were emptied, moved or replaced.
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
    // The capture begins after the constructor, so its first entry comes from SetInt and not from
    // loading.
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
    // JSON has no form for NaN or infinity, and nlohmann writes them as null, which would not load
    // as a float. The refusal leaves the earlier 1.0 in place and creates no key for g.
    store.SetFloat("f", std::numeric_limits<float>::quiet_NaN());
    store.SetFloat("g", std::numeric_limits<float>::infinity());
    EXPECT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(store.GetFloat("f"), 1.0f);
    EXPECT_FALSE(store.HasKey("g"));
    LogCapture reload;
    EXPECT_EQ(PrefsStore(file).GetFloat("f"), 1.0f);
    EXPECT_TRUE(reload.entries().empty());
}

TEST_F(PrefsTest, AStoreWithoutAFileKeepsItsValuesInMemoryOnly) {
    PrefsStore store;
    store.SetInt("level", 4);
    store.SetFloat("volume", 0.5f);
    store.SetString("name", "x");
    store.DeleteKey("name");
    EXPECT_EQ(store.GetInt("level"), 4);
    EXPECT_EQ(store.GetFloat("volume"), 0.5f);
    EXPECT_FALSE(store.HasKey("name"));
    EXPECT_TRUE(store.file().empty());
    // The fixture's folder is a check that none of the calls above created a file there.
    EXPECT_TRUE(FilesInDir().empty());
}

TEST_F(PrefsTest, SwappingTheSharedStoreOpensNothingAndGivesTheOldOneBack) {
    // Swap hands over ownership of the shared store, which may be null if none was open. The test
    // keeps it until the end.
    std::unique_ptr<PrefsStore> saved = Prefs::Swap(nullptr);
    // None open: swapping one in hands back none, and no file was read to find that out.
    EXPECT_EQ(Prefs::Swap(std::make_unique<PrefsStore>()), nullptr);
    Prefs::SetInt("k", 1);
    std::unique_ptr<PrefsStore> memory = Prefs::Swap(std::make_unique<PrefsStore>(file));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->GetInt("k"), 1);
    EXPECT_FALSE(Prefs::HasKey("k"));
    EXPECT_EQ(Prefs::Store().file(), file);
    // The store from before the test goes back in, so later tests do not write into this test's
    // folder.
    Prefs::Swap(std::move(saved));
}

// Runs `body` in a child process and gives its exit status (the child's log stays its own).
int InChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    // The child must leave with _exit: returning would carry on the test run in a second process,
    // and a normal exit would run handlers and flush buffers copied from the parent.
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status, so it gives 100, which none of the bodies
    // here return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(PrefsTest, TwoProcessesSavingAtOnceNeverShareATemporaryFile) {
    auto saver = [&](const std::string& key) {
        // The inner lambda copies key because the parameter is gone once saver returns; the rest
        // lives in the test and can be held by reference.
        return [&, key] {
            LogCapture log;
            PrefsStore store(file);
            for (int i = 0; i < 300; ++i) store.SetInt(key, i);
            return log.entries().empty() ? 0 : 1;
        };
    };
    // This child is forked by hand because InChild waits for its own to finish. That way both
    // savers run at the same time.
    pid_t a = fork();
    if (a == 0) _exit(saver("a")());
    const int second = InChild(saver("b"));
    int first = 0;
    waitpid(a, &first, 0);
    EXPECT_TRUE(WIFEXITED(first) && WEXITSTATUS(first) == 0) << "the first saver logged an error";
    EXPECT_EQ(second, 0) << "the second saver logged an error";
    // Whichever saved last, the file is whole, and no temporary file is left.
    LogCapture log;
    PrefsStore store(file);
    EXPECT_TRUE(log.entries().empty());
    // A store writes its whole contents, so the last save wins and the other process's key may be
    // missing or out of date. At least the last writer's key must have its final value, 299.
    EXPECT_TRUE(store.GetInt("a", -1) == 299 || store.GetInt("b", -1) == 299);
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"prefs.json"});
}

TEST_F(PrefsTest, AWriteThatFailsHalfwayLeavesTheOldFileAndNoTemporary) {
    {
        PrefsStore store(file);
        store.SetString("name", "old");
    }
    const std::string before = test::ReadFile(file);
    // Files may not grow beyond a few bytes in the child: the write fails after the create.
    const int status = InChild([&] {
        // Passing the size limit raises SIGXFSZ, which would kill the child by default. With the
        // signal ignored, the write fails with EFBIG instead, whose text is "File too large".
        // Limits belong to a process, so setting them in the child leaves the test runner
        // unaffected.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        PrefsStore store(file);
        LogCapture log;
        store.SetString("name", std::string(4096, 'n'));
        // The exit status tells the parent what went wrong: 2 for a wrong number of log entries, 3
        // for a wrong message, 4 for a value lost from memory.
        if (log.entries().size() != 1) return 2;
        if (log.entries()[0].text.find("File too large") == std::string::npos) return 3;
        return store.GetString("name").size() == 4096 ? 0 : 4;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test::ReadFile(file), before);
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"prefs.json"});
}

TEST_F(PrefsTest, TemporariesOfProcessesThatDiedAreRemovedAndOthersKept) {
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    // An exited child keeps its process id until it is waited for, so this wait is what makes the
    // id count as gone.
    waitpid(dead, nullptr, 0);
    const std::string deadTemp = fmt::format("prefs.json.{}-7.tmp", static_cast<long>(dead));
    // The parent of the test runner serves as a process that is still running and is not this one.
    const std::string liveTemp = fmt::format("prefs.json.{}-0.tmp", static_cast<long>(getppid()));
    // The third name has no process id where the others have one, so it is not taken for a
    // temporary and must stay.
    for (const std::string& name : {deadTemp, liveTemp, std::string("prefs.json.notes.tmp")})
        test::WriteFile(dir / name, "half");
    PrefsStore store(file);
    // Constructing the store was enough to clean up; nothing was set, so there is no prefs.json.
    // Digits sort before letters, which puts the live process's file first.
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{liveTemp, "prefs.json.notes.tmp"}));
}

TEST_F(PrefsTest, SharedStoreUsesTheChosenFile) {
    Prefs::UseFile(file);
    Prefs::SetString("lang", "fr");
    EXPECT_EQ(Prefs::Store().file(), file);
    // A separate store reads the file, which shows that the shared one wrote the value and did not
    // just remember it.
    EXPECT_EQ(PrefsStore(file).GetString("lang"), "fr");
    EXPECT_EQ(Prefs::GetString("lang"), "fr");
    // Back to the runner's folder, so no later test writes into this one.
    Prefs::UseFile(UserDataDir() / "prefs.json");
}

// Sets (or unsets, with nullopt) an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied before the variable changes, because setenv and unsetenv may
        // invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // A variable that was set but empty is restored as empty, since old_ then holds an empty
        // string; one that was absent is unset again.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(PrefsTest, UserDataDirFollowsTheEnvironmentAndIsCreated) {
    const std::string root = dir.path().string();
    struct Case {
        std::optional<std::string> dataDir, xdg, home;
        std::string expected;
    };
    // The first variable names the folder itself, while the other two get a subfolder appended. An
    // empty first variable counts as unset, and that case uses xdg2 so that its folder cannot
    // already exist from the case before.
    const Case cases[] = {
        {root + "/own/dir", root + "/xdg", root + "/home", root + "/own/dir"},
        {std::nullopt, root + "/xdg", root + "/home", root + "/xdg/knockhaul"},
        {"", root + "/xdg2", root + "/home", root + "/xdg2/knockhaul"},
        {std::nullopt, std::nullopt, root + "/home", root + "/home/.local/share/knockhaul"},
        // A relative XDG path is ignored, as the XDG base directory rules say.
        {std::nullopt, "relative/xdg", root + "/home", root + "/home/.local/share/knockhaul"},
    };
    for (const Case& c : cases) {
        // The three guards end with each round of the loop, so the real environment is back before
        // the next case sets its own.
        ScopedEnv a("KNOCKHAUL_DATA_DIR", c.dataDir), b("XDG_DATA_HOME", c.xdg), h("HOME", c.home);
        EXPECT_EQ(UserDataDir(), fs::path(c.expected));
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.expected;
    }
}

}  // namespace
}  // namespace engine
