#pragma once
// The default content that is built in code and written out as template files: the two
// guys (the engine's humanoid, ragdoll and walking character, plus the game's parts) and
// the arenas of the level list. Each returns a whole template file ({"template": ...}).
// They build in the active scene and leave nothing behind; the asset root must hold
// what they refer to (the animator, the settings).

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace content_tools {

// The player's guy (rival false) or a rival.
nlohmann::ordered_json GuyTemplate(bool rival);

struct ArenaFile {
    std::string path;  // asset path, "templates/levels/square_yard"
    nlohmann::ordered_json content;
};
// Every arena of the level list, in play order.
std::vector<ArenaFile> ArenaTemplates();

// Every generated file: asset path and content, the guys first.
std::vector<ArenaFile> AllGeneratedFiles();

}  // namespace content_tools
