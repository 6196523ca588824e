#pragma once
// What the level tests share: a fresh world and a preferences file of their own per test,
// a captured log, and a level list controller whose fields are authored before its
// creation hook runs, as a scene file would author them.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "tests/support/temp_dir.h"
#include "toolkit/core/korvel_extensions_collections.h"
#include "toolkit/levels/level_controller_puzzle.h"

namespace Korvel::levels_test {

inline constexpr float kFrame = 1.0f / 60.0f;

// Levels named "A", "B", ... with seeds 100, 101, ...
inline std::vector<LevelItemPuzzle> Lettered(int count) {
    std::vector<LevelItemPuzzle> list;
    for (int i = 0; i < count; ++i)
        list.push_back(
            LevelItemPuzzle{std::string(1, static_cast<char>('A' + i)), nullptr, 100 + i});
    return list;
}

inline std::vector<std::string> Names(const std::vector<LevelItemPuzzle>& list) {
    std::vector<std::string> names;
    for (const LevelItemPuzzle& item : list) names.push_back(item.levelname);
    return names;
}

// "ABCD" -> {"A", "B", "C", "D"}
inline std::vector<std::string> Letters(std::string_view letters) {
    std::vector<std::string> out;
    for (char c : letters) out.emplace_back(1, c);
    return out;
}

// The order the controller must produce: `names` shuffled with `seed`, or as they are for
// seed 0. The tests ask the toolkit's own Shuffle, since any seeded permutation will do.
inline std::vector<std::string> Expected(std::string_view names, int seed) {
    std::vector<std::string> order = Letters(names);
    if (seed != 0) KorvelExtensions::Shuffle(std::span(order), seed, false);
    return order;
}

// A table row's text as a test name: "only left, floor" -> "OnlyLeftFloor".
inline std::string CaseName(std::string_view text) {
    std::string name;
    bool upper = true;
    for (char ch : text) {
        const bool alnum = std::isalnum(static_cast<unsigned char>(ch)) != 0;
        if (alnum)
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
        upper = !alnum;
    }
    return name;
}

class LevelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetEngine();
        // The captured log is what the tests read; the console would only repeat it.
        engine::Log::SetEcho(false);
        engine::Prefs::UseFile(PrefsFile());
    }
    void TearDown() override {
        engine::ResetEngine();
        engine::Log::SetEcho(true);
        // Later tests must not write into this folder once it is gone.
        engine::Prefs::UseFile(temp_ / "after.json");
    }

    static engine::World& World() { return engine::World::Get(); }
    std::filesystem::path PrefsFile() const { return temp_ / "prefs.json"; }
    const std::filesystem::path& TempDir() const { return temp_.path(); }

    // The start of a new run: the scene's objects are gone and the preferences are read
    // back from their file.
    void NewRun() {
        engine::ResetEngine();
        engine::Prefs::UseFile(PrefsFile());
    }

    // A controller as a scene authors it: `author` sets its fields, then its creation hook
    // runs. deleteAll is off unless `author` turns it on, since most tests want the stored
    // progress to count.
    LevelControllerPuzzle& MakeController(const std::function<void(LevelControllerPuzzle&)>& author,
                                          engine::GameObject* on = nullptr) {
        engine::GameObject& object = on ? *on : World().CreateObject("LevelControllerPuzzle");
        auto& c = static_cast<LevelControllerPuzzle&>(
            World().AttachWithoutHooks(object, std::make_unique<LevelControllerPuzzle>()));
        c.deleteAll = false;
        author(c);
        World().RunCreationHooks(c);
        return c;
    }

    engine::LogCapture log;

  private:
    engine::test::TempDir temp_;
};

}  // namespace Korvel::levels_test
