#pragma once
// The graph variables of the active scene, by name. A scene declares them in its file,
//
//   {"scene": "Main", "variables": {"GameType": true, "lives": 3}, "objects": [...]}
//
// (a scene built in code sets them in its builder). Loading a scene starts from none and
// takes what it declares, so a reload restores the declared values.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graph/value.h"

namespace engine::graph {

class SceneVariables {
  public:
    SceneVariables() = delete;

    static bool IsDefined(std::string_view name);
    static Value Get(std::string_view name);  // none when not defined
    // Defines the variable when the scene has none of that name.
    static void Set(std::string_view name, Value value);
    static std::vector<std::string> Names();  // sorted
    // Forgets them all; the world does so before each scene load, tests at set-up.
    static void Clear();

    // The reader of a scene file's "variables": an object of bools, integers, numbers,
    // strings and [x, y, z]. Throws ContentError naming the file and the variable.
    static void ReadSceneKey(const nlohmann::json& value, const std::string& file);
};

}  // namespace engine::graph
