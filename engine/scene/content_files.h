#pragma once
// Reading content files from the asset root, shared by assets, templates and scenes.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine::content {

// The JSON of <Root>/<path>.json. Throws ContentError for a missing file, text that is
// not JSON, or a key given twice in one object (JSON would silently keep the last).
nlohmann::json ReadFile(std::string_view path);

// Why the asset at `path` cannot be loaded for a reference now, as the "expected" text of
// an error: no such file, or a file still being loaded further up (a cycle). nullopt
// when Assets::Load can go ahead.
std::optional<std::string> WhyNotLoadable(std::string_view path);

}  // namespace engine::content
