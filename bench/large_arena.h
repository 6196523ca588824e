#pragma once
// The large arena the match and render benchmarks play: 64 birth places on a floor of
// 48 x 48 m, the shipped yard's density of guys, holes and blocks for eight times the guys,
// played through the shipped scene. LargeArena(guys) makes the same arena for more guys at
// the same density: an even square of birth places 5.5 m apart holding them all (1,000 guys:
// 32 x 32 places on 180 x 180 m), a hole between every second pair of rows and columns, a
// block between the others. It wears the shipped yard's looks (floor, walls and
// blocks as they collide, pits in their rims with the delivery puff, a mark at each birth
// place), taken from the yard's template, so it is drawn as the game draws its own arenas;
// looks change nothing in a match.
//
// The asset root cannot hold bench files, so a run gets a root of its own while a
// LargeArena lives: every shipped file linked in, plus the arena's level and a copy of the
// shipped scene whose level list names only that level.
//
//   const bench::LargeArena arena;  // or arena(1000)
//   app::RunHeadless({.seed = 7, .scene = bench::kLargeScene});

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/asset.h"

namespace bench {

inline constexpr const char* kLargeScene = "scenes/bench_large_arena";
inline constexpr const char* kLargeLevel = "templates/levels/bench_large_arena";
// The first level of the shipped scene, whose looks the large arena wears.
inline constexpr const char* kYardLevel = "templates/levels/square_yard";

namespace large_arena {

using json = nlohmann::json;

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline const json& Child(const json& node, const std::string& name) {
    if (node.contains("children"))
        for (const json& c : node.at("children"))
            if (c.value("name", "") == name) return c;
    throw std::runtime_error("the yard has no object \"" + name + "\" where the bench looks");
}

inline json Component(const json& node, const std::string& type) {
    for (const json& c : node.value("components", json::array()))
        if (c.value("type", "") == type) return c;
    throw std::runtime_error("the yard's \"" + node.value("name", "") + "\" has no " + type);
}

// What the yard's objects look like: the renderer of each kind of object, and what a hole
// and a birth place carry under them.
struct Looks {
    json floor, wall, block;
    json holeChildren, birthChildren;

    explicit Looks(const json& yard) {
        floor = Component(Child(yard, "Floor"), "MeshRenderer");
        wall = Component(Child(Child(yard, "Walls"), "North"), "MeshRenderer");
        block = Component(Child(Child(yard, "Blocks"), "Block 1"), "MeshRenderer");
        holeChildren = Child(Child(yard, "Holes"), "Hole 1").at("children");
        birthChildren = Child(Child(yard, "Births"), "Birth 1").at("children");
    }
};

inline json Box(const std::string& name, const engine::Vector3& at, const engine::Vector3& size) {
    return {{"name", name},
            {"position", {at.x, at.y, at.z}},
            {"components", {{{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}}}}};
}

inline json Dressed(json object, const json& look) {
    object["components"].push_back(look);
    return object;
}

}  // namespace large_arena

inline constexpr int kLargeArenaGuys = 64;

// Birth places along each side of an arena for `guys`: an even count, so that the middle
// lines, where holes and blocks stand, fall between them.
inline int BirthRows(int guys) {
    int rows = 2;
    while (rows * rows < guys) rows += 2;
    return rows;
}

// The arena's level template for `guys`, dressed as `yard` (a level template file's content)
// is.
inline nlohmann::json LargeArenaLevel(const nlohmann::json& yard, int guys = kLargeArenaGuys) {
    using large_arena::Box;
    using large_arena::Dressed;
    using json = nlohmann::json;
    const large_arena::Looks looks(yard.at("template"));
    constexpr float kWall = 0.5f, kBirthStep = 5.5f, kLine = 2 * kBirthStep;
    const int rows = BirthRows(guys);
    // A wall 2 m beyond the outer birth places (24 m for 8 rows).
    const float kHalf = rows * kBirthStep / 2 + 2;
    json walls = json::array(), blocks = json::array(), holes = json::array(),
         births = json::array(), bornPlaces = json::array();
    const float w = kHalf - kWall / 2;
    walls.push_back(Dressed(Box("North", {0, 0.6f, w}, {2 * kHalf, 1.2f, kWall}), looks.wall));
    walls.push_back(Dressed(Box("South", {0, 0.6f, -w}, {2 * kHalf, 1.2f, kWall}), looks.wall));
    walls.push_back(
        Dressed(Box("East", {w, 0.6f, 0}, {kWall, 1.2f, 2 * kHalf - 2 * kWall}), looks.wall));
    walls.push_back(
        Dressed(Box("West", {-w, 0.6f, 0}, {kWall, 1.2f, 2 * kHalf - 2 * kWall}), looks.wall));
    // Blocks on the lines through the middle 11 m apart, holes on those halfway between,
    // none closer to a wall than the outer birth places: 3 x 3 blocks and 4 x 4 holes on 8 rows.
    std::vector<float> blockLines, holeLines;
    for (int k = -rows; k <= rows; ++k) {
        if (std::abs(k * kLine) < kHalf - 10) blockLines.push_back(k * kLine);
        if (std::abs((k + 0.5f) * kLine) < kHalf - 7) holeLines.push_back((k + 0.5f) * kLine);
    }
    for (float x : blockLines)
        for (float z : blockLines)
            blocks.push_back(Dressed(
                Box("Block " + std::to_string(blocks.size() + 1), {x, 0.6f, z}, {1.2f, 1.2f, 1.2f}),
                looks.block));
    // Between the rows of birth places, so nobody is born inside a hole or a block.
    for (float x : holeLines)
        for (float z : holeLines) {
            const std::string name = "Hole " + std::to_string(holes.size() + 1);
            holes.push_back({{"name", name},
                             {"layer", 11},
                             {"position", {x, 0, z}},
                             {"components",
                              {{{"type", "BoxCollider"},
                                {"isTrigger", true},
                                {"center", {0, 0.5, 0}},
                                {"size", {2.4, 1, 2.4}}},
                               {{"type", "ScoreHole"},
                                {"waitTime", 1},
                                {"layer", 256},
                                {"score", 3},
                                {"puff", "Holes/" + name + "/Puff"}}}},
                             {"children", looks.holeChildren}});
        }
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < rows; ++j) {
            const float middle = (rows - 1) / 2.0f;
            const float x = (i - middle) * kBirthStep, z = (j - middle) * kBirthStep;
            const std::string name = "Birth " + std::to_string(births.size() + 1);
            const float yaw = std::atan2(-x, -z) * 180.0f / 3.14159265f;  // facing the middle
            births.push_back({{"name", name},
                              {"position", {x, 0, z}},
                              {"rotation", {0, yaw < 0 ? yaw + 360 : yaw, 0}},
                              {"children", looks.birthChildren}});
            bornPlaces.push_back("Births/" + name);
        }
    return {{"template",
             {{"name", "Large Arena"},
              {"components",
               {{{"type", "LevelController"},
                 {"bornPlaces", bornPlaces},
                 {"setting", "settings/level"}}}},
              {"children",
               {Dressed(Box("Floor", {0, -0.25f, 0}, {2 * kHalf, 0.5f, 2 * kHalf}), looks.floor),
                {{"name", "Walls"}, {"children", walls}},
                {{"name", "Blocks"}, {"children", blocks}},
                {{"name", "Holes"}, {"children", holes}},
                {{"name", "Births"}, {"children", births}},
                {{"name", "BornPlace"}}}}}}};
}

// The shipped scene's text with its level list replaced; the rest stays as written.
inline std::string WithOnlyLevel(std::string scene, const std::string& level) {
    const size_t key = scene.find("\"levelList\"");
    const size_t open = key == std::string::npos ? key : scene.find('[', key);
    if (open == std::string::npos)
        throw std::runtime_error("the shipped scene has no \"levelList\"");
    size_t close = open;
    for (int depth = 0; close < scene.size(); ++close) {
        if (scene[close] == '[') ++depth;
        if (scene[close] == ']' && --depth == 0) break;
    }
    const std::string list =
        "[{\"levelname\": \"Large Arena\", \"levelPrefab\": \"" + level + "\", \"seed\": 0}]";
    return scene.replace(open, close + 1 - open, list);
}

// An asset root of the run's own: every shipped file linked in, and the arena's two files.
inline std::filesystem::path MakeLargeArenaRoot(const std::filesystem::path& shipped,
                                                int guys = kLargeArenaGuys) {
    namespace fs = std::filesystem;
    static int made = 0;
    const fs::path r =
        fs::temp_directory_path() /
        ("knockhaul-bench-assets-" + std::to_string(getpid()) + "-" + std::to_string(made++));
    fs::remove_all(r);
    fs::create_directories(r);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(shipped)) {
        const fs::path to = r / fs::relative(e.path(), shipped);
        if (e.is_directory())
            fs::create_directories(to);
        else
            fs::create_symlink(fs::absolute(e.path()), to);
    }
    const nlohmann::json yard = nlohmann::json::parse(
        large_arena::ReadFile(shipped / (std::string(kYardLevel) + ".json")), nullptr, true,
        /*ignore_comments=*/true);
    fs::create_directories((r / kLargeLevel).parent_path());
    std::ofstream(r / (std::string(kLargeLevel) + ".json")) << LargeArenaLevel(yard, guys).dump(2);
    std::ofstream(r / (std::string(kLargeScene) + ".json"))
        << WithOnlyLevel(large_arena::ReadFile(shipped / "scenes/main.json"), kLargeLevel);
    return r;
}

// The large arena's root while it lives; the shipped one back after, and the files gone.
class LargeArena {
  public:
    explicit LargeArena(int guys = kLargeArenaGuys)
        : shipped_(engine::Assets::Root()), root_(MakeLargeArenaRoot(shipped_, guys)) {
        engine::Assets::SetRoot(root_);
    }
    ~LargeArena() {
        engine::Assets::SetRoot(shipped_);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    LargeArena(const LargeArena&) = delete;
    LargeArena& operator=(const LargeArena&) = delete;

  private:
    std::filesystem::path shipped_, root_;
};

}  // namespace bench
