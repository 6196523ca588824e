#pragma once
// The shipped content under test: the types registered as the game registers them, a
// clean world, stored preferences of the test's own, and a way to try broken copies of
// the shipped files (a folder of their own beside links to the real ones).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "app/registration.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/graph/scene_variables.h"
#include "engine/nav/navigation.h"
#include "engine/nav/navigation_system.h"
#include "engine/physics/physics_system.h"
#include "engine/scene/asset.h"
#include "engine/scene/content_files.h"
#include "engine/scene/world.h"
#include "engine/tween/tween.h"
#include "game/match/game_reset.h"
#include "game/match/player_controller.h"
#include "game/match/scene_settings.h"
#include "tests/support/temp_dir.h"

namespace content_test {

inline constexpr float kFrame = 1.0f / 60.0f;

class ContentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGame();
        engine::Log::SetEcho(false);
        engine::Prefs::UseFile(temp_ / "prefs.json");
        app::RegisterAllTypes();
        RegisterSceneSettings();
        shipped_ = engine::Assets::Root();
    }
    void TearDown() override {
        ResetGame();
        engine::Assets::SetRoot(shipped_);
        engine::Log::SetEcho(true);
        engine::Prefs::UseFile(temp_ / "after.json");
    }

    static nlohmann::json Shipped(const std::string& path) {
        return engine::content::ReadFile(path);
    }

    // An asset folder holding links to every shipped folder and file, where a test can add
    // files of its own. Asset paths are cached for the whole process, so the test's files
    // take names of their own ("broken/<n>/...").
    void UseScratchAssets() {
        const std::filesystem::path root = temp_ / "assets";
        std::filesystem::create_directories(root);
        // Absolute: a link's relative target would be read from the link's own folder.
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::absolute(shipped_)))
            if (!std::filesystem::exists(root / entry.path().filename()))
                std::filesystem::create_symlink(entry.path(), root / entry.path().filename());
        engine::Assets::SetRoot(root);
        static int run = 0;
        scratch_ = "broken" + std::to_string(++run);
        std::filesystem::create_directories(root / scratch_);
    }
    // Writes <scratch>/<name>.json and returns its asset path.
    std::string Write(const std::string& name, const nlohmann::json& content) {
        const std::string path = scratch_ + "/" + name;
        std::ofstream(engine::Assets::Root() / (path + ".json")) << content.dump(2);
        return path;
    }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::World::Get().Frame(kFrame);
    }
    // The shipped build list's first scene, loaded the way the game starts it.
    static void LoadShippedScene() {
        engine::RegisterBuildScenes("build");
        engine::World::Get().LoadSceneNow(0);
    }

    const std::filesystem::path& shippedRoot() const { return shipped_; }
    engine::LogCapture log;

  private:
    engine::test::TempDir temp_;
    std::filesystem::path shipped_;
    std::string scratch_;
};

// The first object node named `name` in a content tree, depth first.
inline nlohmann::json* FindNode(nlohmann::json& node, const std::string& name) {
    if (node.is_object() && node.value("name", "") == name) return &node;
    if (node.is_object() && node.contains("children"))
        for (nlohmann::json& child : node["children"])
            if (nlohmann::json* found = FindNode(child, name)) return found;
    return nullptr;
}

// The first component of `type` on a node.
inline nlohmann::json* FindComponent(nlohmann::json& node, const std::string& type) {
    if (!node.contains("components")) return nullptr;
    for (nlohmann::json& c : node["components"])
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

}  // namespace content_test
