/*
 * Holds one process-wide table of named graph Values and loads it from a scene file. The functions
 * all work on the same map, without locking. ReadSceneKey adds to whatever is there, so starting a
 * scene from none depends on Clear having run first.
 */
#include "engine/graph/scene_variables.h"

#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/graph/graph_json.h"
#include "engine/scene/asset.h"

namespace engine::graph {

namespace {

std::map<std::string, Value, std::less<>>& Table() {
    static auto* table = new std::map<std::string, Value, std::less<>>();
    return *table;
}

}  // namespace

bool SceneVariables::IsDefined(std::string_view name) {
    return Table().find(name) != Table().end();
}

// None can also be a stored value, as a variable declared null has it; IsDefined tells the two
// apart.
Value SceneVariables::Get(std::string_view name) {
    auto it = Table().find(name);
    return it == Table().end() ? Value() : it->second;
}

void SceneVariables::Set(std::string_view name, Value value) {
    // Searching by string_view first means a key string is built only for a new name.
    auto it = Table().find(name);
    if (it != Table().end())
        it->second = std::move(value);
    else
        Table().emplace(std::string(name), std::move(value));
}

std::vector<std::string> SceneVariables::Names() {
    std::vector<std::string> out;
    for (const auto& [name, v] : Table()) out.push_back(name);
    return out;
}

void SceneVariables::Clear() {
    Table().clear();
}

void SceneVariables::ReadSceneKey(const nlohmann::json& value, const std::string& file) {
    if (!value.is_object())
        throw ContentError(file, "", "variables",
                           "an object of variables by name, not " + DescribeJson(value));
    // All or nothing: a bad entry leaves the table as it was.
    std::vector<std::pair<std::string, Value>> read;
    // The way a number is written picks the variable's type: 3 is stored as an Int, 3.0 as a
    // Float.
    for (const auto& [name, v] : value.items()) {
        Value parsed;
        if (!ValueFromJson(v, ValueType::Any, parsed))
            throw ContentError(file, "", "variables." + name,
                               "a bool, number, string or [x, y, z], not " + DescribeJson(v));
        read.emplace_back(name, std::move(parsed));
    }
    // Reached only once every entry has parsed. Set replaces variables of the same name and leaves
    // the others.
    for (auto& [name, v] : read) Set(name, std::move(v));
}

}  // namespace engine::graph
