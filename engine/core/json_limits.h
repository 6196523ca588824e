#pragma once
// JSON text from outside the program (content files, the preference file) read so that its
// shape never decides how deep the program recurses.
//
// nlohmann's parser is iterative, and so is the destruction of a document, but copying,
// comparing and dumping a document recurse once per level, and so does every walk of our
// own over content. A file nested 100,000 deep would end in a stack overflow with no
// message. Every outside document is therefore read here: nesting deeper than the limit is
// refused while the text is parsed, before any document of that depth exists.
//
//   try {
//       const nlohmann::json doc = engine::ParseJsonWithLimits(text, {.ignoreComments = true});
//   } catch (const engine::JsonLimitError& e) {
//       // e.reason(), e.path() ("template.children[0]"), e.line(), e.column()
//   }
//
// Numbers a double cannot hold (1e400) are refused here too, with their place in the text.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// Arrays and objects inside each other, counting the outermost: `[[1]]` is 2 deep. No
// shipped file comes near it; the deepest are the scene and the guy templates, under 20.
inline constexpr int kMaxJsonDepth = 128;

struct JsonLimits {
    int maxDepth = kMaxJsonDepth;      ///< [Limit: >= 0]
    bool ignoreComments = false;       ///< accept // and /* */ comments (content files have them)
    bool refuseDuplicateKeys = false;  ///< else the last of a key given twice wins, as in JSON
};

class JsonLimitError : public std::runtime_error {
  public:
    JsonLimitError(std::string reason, std::string path, size_t line, size_t column);
    // What is wrong, as a phrase: "nesting at most 128 deep", "valid JSON (...)".
    const std::string& reason() const { return reason_; }
    // Where in the document, keys and indices from the top ("template.components[1]"); empty
    // for the top itself or when the text breaks off before any place is known.
    const std::string& path() const { return path_; }
    size_t line() const { return line_; }      ///< from 1; 0 when unknown
    size_t column() const { return column_; }  ///< from 1, in bytes; 0 when unknown

  private:
    std::string reason_, path_;
    size_t line_, column_;
};

// The document of `text`; throws JsonLimitError.
nlohmann::json ParseJsonWithLimits(std::string_view text, const JsonLimits& limits = {});

// Whether a document already in memory (built in code, say) nests at most `maxDepth` deep;
// looks no deeper than that, without recursion.
bool JsonDepthWithin(const nlohmann::json& value, int maxDepth = kMaxJsonDepth);

// At most `maxChars` characters of the compact dump of `value`, then "..." when it goes on;
// only as much of the value is visited as is shown, however big or deep it is.
std::string JsonPreview(const nlohmann::json& value, size_t maxChars = 40);

}  // namespace engine
