#pragma once
// Internal to the graph module: values written in JSON (graph constants, scene
// variables), and the wording of messages about them.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/graph/value.h"

namespace engine::graph {

// The value `j` writes for a port of type `type` (Any: whatever it reads as); false, and
// `out` untouched, when it does not fit.
bool ValueFromJson(const nlohmann::json& j, ValueType type, Value& out);
// A short rendering for "expected X, not Y".
std::string DescribeJson(const nlohmann::json& j);
// "an int", "a bool".
std::string WithArticle(std::string_view word);

}  // namespace engine::graph
