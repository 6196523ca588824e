#pragma once
// Writes scene objects back out as content: an object tree built in code (with the
// engine's own builders, say) becomes the object node of a template file, every component
// with the fields its Fields declaration names. Fields still at their type's defaults are
// left out, so a file says only what the build chose.
//
// Object references are written as paths from the tree's root, asset references as asset
// paths. A reference to an object outside the tree, or to an asset made in code, has no
// way into a file and is refused (std::invalid_argument naming the component and field).
// A component reference is written as its object's path, which a file resolves to the
// first component of that type there; a reference to a second one of a type on one
// object (a ragdoll hand's grip beside its bone joint) needs its file fixed up after.

#include <nlohmann/json.hpp>
#include <string>

namespace engine {
class GameObject;
}

namespace content_tools {

nlohmann::ordered_json WriteObjectTree(const engine::GameObject& root);

// Content text as the files keep it: two-space indents, with short arrays and objects
// (vectors, references, small components) on one line.
std::string FormatContent(const nlohmann::ordered_json& value);

}  // namespace content_tools
