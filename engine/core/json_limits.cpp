#include "engine/core/json_limits.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <vector>

// The document is built by a SAX handler of our own rather than by nlohmann's DOM parser:
// the handler sees each container open, so it refuses the one too deep before the document
// holds it, and it is handed the lexer's position with every parse error, which the
// throwing DOM parser drops for a number overflow. Where the handler itself refuses (depth,
// a key given twice) it learns the position from the input iterator, which notes the last
// character the lexer took.

namespace engine {

using nlohmann::json;

namespace {

// A character iterator over the text that remembers how far the lexer has read.
class NotingIterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    NotingIterator() = default;
    NotingIterator(const char* at, const char** last) : at_(at), last_(last) {}
    reference operator*() const {
        *last_ = at_;
        return *at_;
    }
    NotingIterator& operator++() {
        ++at_;
        return *this;
    }
    NotingIterator operator++(int) {
        NotingIterator before = *this;
        ++at_;
        return before;
    }
    bool operator==(const NotingIterator& o) const { return at_ == o.at_; }
    bool operator!=(const NotingIterator& o) const { return at_ != o.at_; }

  private:
    const char* at_ = nullptr;
    const char** last_ = nullptr;
};

// Line and column (both from 1) of the byte at `offset`.
std::pair<size_t, size_t> LineAndColumn(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
    const size_t lineStart = before.rfind('\n');
    const size_t column = lineStart == std::string_view::npos ? offset + 1 : offset - lineStart;
    return {line, column};
}

// nlohmann's own prefix ("[json.exception.parse_error.101] ") says nothing to an author.
std::string WithoutPrefix(const char* what) {
    std::string_view text = what;
    if (text.starts_with("[json.exception.")) {
        const size_t end = text.find("] ");
        if (end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return std::string(text);
}

// A path of many levels keeps its first and last few: enough to find the place.
constexpr size_t kPathHead = 4;
constexpr size_t kPathTail = 3;

class Builder {
  public:
    Builder(std::string_view text, const JsonLimits& limits, const char** last)
        : text_(text), limits_(limits), last_(last) {}

    json result;

    bool null() { return Place(json(nullptr)); }
    bool boolean(bool v) { return Place(json(v)); }
    bool number_integer(json::number_integer_t v) { return Place(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return Place(json(v)); }
    bool number_float(json::number_float_t v, const std::string&) { return Place(json(v)); }
    bool string(json::string_t& v) { return Place(json(std::move(v))); }
    bool binary(json::binary_t& v) { return Place(json::binary(std::move(v))); }

    bool start_object(std::size_t) { return Open(json::object()); }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(json::string_t& k) {
        Frame& top = open_.back();
        auto [it, inserted] = top.value->get_ref<json::object_t&>().emplace(k, nullptr);
        top.key = k;
        if (!inserted && limits_.refuseDuplicateKeys)
            Refuse(fmt::format("each key once in an object (\"{}\" is given twice)", k), Here());
        slot_ = &it->second;
        return true;
    }

    bool parse_error(std::size_t position, const std::string& token, const json::exception& e) {
        // `position` counts the characters read, the offending one included.
        const size_t offset = position > 0 ? position - 1 : 0;
        if (e.id == 406) {
            // The number's own place: the lexer has read it whole.
            const size_t start = position >= token.size() ? position - token.size() : 0;
            // Only a number too big for a double gives out_of_range while parsing.
            constexpr size_t kShown = 40;  // a number may be written with any count of digits
            const std::string shown =
                token.size() > kShown ? token.substr(0, kShown) + "..." : token;
            Refuse(fmt::format("a number a double can hold, not '{}'", shown), start);
        }
        // A syntax error's own text already says where it is.
        const auto [line, column] = LineAndColumn(text_, offset);
        throw JsonLimitError("valid JSON (" + WithoutPrefix(e.what()) + ")", "", line, column);
    }

  private:
    struct Frame {
        json* value;
        std::string key;  // the latest key of an object
    };

    // Where the value being read goes, as a path from the top.
    std::string Where() const {
        std::vector<std::string> segments;
        for (const Frame& f : open_) {
            if (f.value->is_object()) {
                segments.push_back((segments.empty() ? "" : ".") + f.key);
                continue;
            }
            // Below the top, the element being read is already in its array.
            const size_t size = f.value->size();
            segments.push_back(fmt::format("[{}]", &f == &open_.back() ? size : size - 1));
        }
        std::string path;
        for (size_t i = 0; i < segments.size(); ++i) {
            if (segments.size() > kPathHead + kPathTail + 1 && i == kPathHead) {
                path += " ... ";
                i = segments.size() - kPathTail;
                // The segment after the gap stands alone: no leading dot to dangle.
                std::string_view s = segments[i];
                if (s.starts_with('.')) s.remove_prefix(1);
                path += s;
                continue;
            }
            path += segments[i];
        }
        return path;
    }

    size_t Here() const { return *last_ ? static_cast<size_t>(*last_ - text_.data()) : 0; }

    [[noreturn]] void Refuse(std::string reason, size_t offset) const {
        const auto [line, column] = LineAndColumn(text_, offset);
        throw JsonLimitError(std::move(reason), Where(), line, column);
    }

    json* Slot(json&& v) {
        if (open_.empty()) {
            result = std::move(v);
            return &result;
        }
        json& top = *open_.back().value;
        if (top.is_array()) {
            top.get_ref<json::array_t&>().push_back(std::move(v));
            return &top.get_ref<json::array_t&>().back();
        }
        *slot_ = std::move(v);
        return slot_;
    }

    bool Place(json&& v) {
        Slot(std::move(v));
        return true;
    }

    bool Open(json&& container) {
        if (static_cast<int>(open_.size()) >= limits_.maxDepth)
            Refuse(fmt::format("nesting at most {} deep (arrays and objects inside each other)",
                               limits_.maxDepth),
                   Here());
        // The frames below the top are never written while it is open, so their pointers
        // stay good however the top grows.
        json* placed = Slot(std::move(container));
        open_.push_back({placed, {}});
        return true;
    }

    bool Close() {
        open_.pop_back();
        return true;
    }

    std::string_view text_;
    const JsonLimits& limits_;
    const char** last_;
    std::vector<Frame> open_;
    json* slot_ = nullptr;  // the member that the next value of an object goes to
};

// Writes `value`'s compact dump into `out` until `out` holds `budget` characters; false once
// it does. Every level writes its bracket first, so the recursion ends within
// `budget` levels whatever the value's depth.
bool Preview(const json& value, std::string& out, size_t budget) {
    const auto spent = [&] { return out.size() >= budget; };
    if (spent()) return false;
    if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const json& element : value) {
            if (!first) out += ',';
            first = false;
            if (!Preview(element, out, budget)) return false;
        }
        out += ']';
        return !spent();
    }
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, element] : value.items()) {
            if (!first) out += ',';
            first = false;
            if (!Preview(json(key.substr(0, budget)), out, budget)) return false;
            out += ':';
            if (!Preview(element, out, budget)) return false;
        }
        out += '}';
        return !spent();
    }
    if (value.is_string()) {
        // Only the part that can show is quoted; a cut inside a UTF-8 sequence is replaced.
        const std::string& s = value.get_ref<const std::string&>();
        out += json(s.substr(0, budget)).dump(-1, ' ', false, json::error_handler_t::replace);
        if (s.size() > budget) return false;
        return !spent();
    }
    out += value.dump(-1, ' ', false, json::error_handler_t::replace);
    return !spent();
}

}  // namespace

JsonLimitError::JsonLimitError(std::string reason, std::string path, size_t line, size_t column)
    : std::runtime_error(
          fmt::format("{}{}{}", path.empty() ? "" : path + ": ", reason,
                      line > 0 ? fmt::format(" (line {}, column {})", line, column) : "")),
      reason_(std::move(reason)),
      path_(std::move(path)),
      line_(line),
      column_(column) {}

json ParseJsonWithLimits(std::string_view text, const JsonLimits& limits) {
    const char* last = nullptr;
    Builder builder(text, limits, &last);
    const NotingIterator begin(text.data(), &last), end(text.data() + text.size(), &last);
    json::sax_parse(begin, end, &builder, json::input_format_t::json, /*strict=*/true,
                    limits.ignoreComments);
    return std::move(builder.result);
}

bool JsonDepthWithin(const json& value, int maxDepth) {
    // Breadth first, one level at a time: never more than the containers of one level held.
    std::vector<const json*> level{&value}, next;
    for (int depth = 0; !level.empty(); ++depth) {
        next.clear();
        for (const json* v : level) {
            if (!v->is_structured()) continue;
            // A container at this level makes the document one deeper than `depth`.
            if (depth >= maxDepth) return false;
            for (const json& child : *v) next.push_back(&child);
        }
        level.swap(next);
    }
    return true;
}

std::string JsonPreview(const json& value, size_t maxChars) {
    // One character more than is shown says whether the dump goes on.
    std::string out;
    Preview(value, out, maxChars + 1);
    if (out.size() > maxChars) {
        out.resize(maxChars);
        // Not half a character: the cut may fall inside a UTF-8 sequence.
        size_t lead = out.size();
        while (lead > 0 && (static_cast<unsigned char>(out[lead - 1]) & 0xC0) == 0x80) --lead;
        if (lead > 0) {
            const auto first = static_cast<unsigned char>(out[lead - 1]);
            const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            if (out.size() - (lead - 1) < length) out.resize(lead - 1);
        }
        out += "...";
    }
    return out;
}

}  // namespace engine
