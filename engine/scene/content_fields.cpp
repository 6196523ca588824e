/*
 * Reads JSON values into typed fields, with errors that name the file, the object and the field.
 * An owner passes its fields one by one to a JsonFieldReader, whose Visit methods look up the key,
 * check the value and write it; an absent key leaves the field as it was. Lookup notes each name,
 * and RequireKnownKeys uses those notes afterwards to refuse keys that no field claimed, so it
 * must run last. Lists and records are read by nested readers that carry a longer label. Object
 * references are queued for the caller, while assets are loaded on the spot.
 */
#include "engine/scene/content_fields.h"

#include <fmt/format.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/core/json_limits.h"
#include "engine/scene/asset.h"
#include "engine/scene/content_files.h"
#include "engine/scene/json_fields.h"

namespace engine::content {

using nlohmann::json;

// Short text for the value in an error message. An object is not previewed, only called one.
std::string Describe(const json& value) {
    if (value.is_object()) return "an object";
    // Cut while it is written: a refused value may be as big and deep as a file allows.
    constexpr size_t kLimit = 40;
    return JsonPreview(value, kLimit);
}

// Builds the second half of a message: "an array of 3 numbers" and an object give "an array of 3
// numbers, not an object".
std::string Expect(std::string_view what, const json& value) {
    return fmt::format("{}, not {}", what, Describe(value));
}

// True only for an array of exactly `count` numbers that fit a float. On false, `out` may already
// hold the elements before the bad one, so callers read into a local array and copy after success.
bool ReadNumbers(const json& value, float* out, size_t count) {
    if (!value.is_array() || value.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!value[i].is_number()) return false;
        const double d = value[i].get<double>();
        // Written as a negated <= so that NaN, for which every comparison is false, is refused
        // along with values beyond the float range, such as 1e39.
        if (!(std::fabs(d) <= FLT_MAX)) return false;
        out[i] = static_cast<float>(d);
    }
    return true;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#FF8000" gives 255/255 = 1, 128/255 = about 0.502 and 0, with alpha left at 1. Nine characters
// add the alpha pair. `out` is written only on success.
bool ReadHexColor(const std::string& text, Color& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    float channels[4] = {0, 0, 0, 1};
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        const int hi = HexDigit(text[1 + i * 2]), lo = HexDigit(text[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// Lists the names for a message, each once and in the order of first declaration. A name is
// skipped when the search through the ones before it finds an equal.
std::string Join(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        if (std::find(names.data(), &n, n) != &n) continue;  // declared twice
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

}  // namespace

bool ReadColor(const json& value, Color& out) {
    if (value.is_string()) return ReadHexColor(value.get_ref<const std::string&>(), out);
    float c[4] = {0, 0, 0, 1};
    // The first call refuses a four-element array by its size, before touching c, so the second
    // starts clean. With three numbers, c[3] keeps its 1 and the colour is opaque.
    if (!ReadNumbers(value, c, 3) && !ReadNumbers(value, c, 4)) return false;
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

JsonFieldReader::JsonFieldReader(const json& value, Shape shape, const FieldSource& source,
                                 std::string prefix)
    : value_(value), shape_(shape), source_(source), prefix_(std::move(prefix)) {}

// The lookup for Visit methods: it also notes the name as declared, present in the JSON or not, so
// that error lists show the fields that were left out too. An element has no keys, hence nothing
// to note.
const json* JsonFieldReader::Lookup(std::string_view name) {
    if (shape_ != Shape::Element) declared_.emplace_back(name);
    return Find(name);
}

// An element reader stands for one array item, so it returns its value whatever the name;
// otherwise the name is a key, and null means it is absent.
const json* JsonFieldReader::Find(std::string_view name) const {
    if (shape_ == Shape::Element) return &value_;
    auto it = value_.find(std::string(name));
    return it == value_.end() ? nullptr : &*it;
}

// Judges values already read, going back to the JSON only for the message. An absent key is not
// checked, so a default may lie outside the range. Uses Find because the check declares no new
// field.
void JsonFieldReader::CheckRange(std::string_view name, std::span<const double> values,
                                 const Range& range) {
    const json* j = Find(name);
    if (!j) return;
    if (std::all_of(values.begin(), values.end(), [&](double v) { return range.Contains(v); }))
        return;
    Fail(name, fmt::format("{} {}, not {}", values.size() == 1 ? "a number" : "numbers each",
                           range.Text(), Describe(*j)));
}

// Prefix "points" with "x" gives "points.x", but with "[2]" gives "points[2]", so an index
// attaches without a dot.
std::string JsonFieldReader::Label(std::string_view name) const {
    if (prefix_.empty()) return std::string(name);
    if (!name.empty() && name.front() == '[') return prefix_ + std::string(name);
    return prefix_ + "." + std::string(name);
}

void JsonFieldReader::Fail(std::string_view name, std::string expected) const {
    throw ContentError(source_.file, source_.objectPath, Label(name), std::move(expected));
}

void JsonFieldReader::Visit(std::string_view name, bool& v) {
    const json* j = Lookup(name);
    if (!j) return;
    if (!j->is_boolean()) Fail(name, Expect("true or false", *j));
    v = j->get<bool>();
}

// Goes through double, which holds each 32-bit integer exactly, so the bounds are sharp:
// 2147483647 is accepted and 2147483648 refused. Checking before the cast matters, as casting an
// out-of-range double is undefined.
void JsonFieldReader::Visit(std::string_view name, int32_t& v) {
    const json* j = Lookup(name);
    if (!j) return;
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    // 2.0 is as whole as 2; 1.5 is not an integer however it is written.
    if (j->is_number()) {
        const double d = j->is_number_unsigned()  ? static_cast<double>(j->get<uint64_t>())
                         : j->is_number_integer() ? static_cast<double>(j->get<int64_t>())
                                                  : j->get<double>();
        if (d == std::floor(d) && d >= kMin && d <= kMax) {
            v = static_cast<int32_t>(d);
            return;
        }
    }
    Fail(name, Expect("an integer (a whole number in the 32-bit range)", *j));
}

void JsonFieldReader::Visit(std::string_view name, float& v) {
    const json* j = Lookup(name);
    if (!j) return;
    if (j->is_number()) {
        const double d = j->get<double>();
        // Refuses what a float cannot hold, such as 1e39; smaller values are rounded to the
        // nearest float.
        if (std::fabs(d) <= FLT_MAX) {
            v = static_cast<float>(d);
            return;
        }
    }
    Fail(name, Expect("a number", *j));
}

void JsonFieldReader::Visit(std::string_view name, std::string& v) {
    const json* j = Lookup(name);
    if (!j) return;
    if (!j->is_string()) Fail(name, Expect("a string", *j));
    v = j->get<std::string>();
}

void JsonFieldReader::Visit(std::string_view name, Vector2& v) {
    const json* j = Lookup(name);
    if (!j) return;
    float c[2];
    if (!ReadNumbers(*j, c, 2)) Fail(name, Expect("an array of 2 numbers", *j));
    v = {c[0], c[1]};
}

void JsonFieldReader::Visit(std::string_view name, Vector3& v) {
    const json* j = Lookup(name);
    if (!j) return;
    float c[3];
    if (!ReadNumbers(*j, c, 3)) Fail(name, Expect("an array of 3 numbers", *j));
    v = {c[0], c[1], c[2]};
}

void JsonFieldReader::Visit(std::string_view name, Color& v) {
    const json* j = Lookup(name);
    if (!j) return;
    if (!ReadColor(*j, v))
        Fail(name, Expect("a colour: [r, g, b], [r, g, b, a], \"#RRGGBB\" or \"#RRGGBBAA\"", *j));
}

// Stores the position of the matching name: with names Low, Mid, High, the text "High" stores 2.
// The order of `names` must therefore match the enum's values. Case counts, and a number is
// refused even if it would be a valid index.
void JsonFieldReader::VisitEnum(std::string_view name, int32_t& value,
                                std::span<const std::string_view> names) {
    const json* j = Lookup(name);
    if (!j) return;
    if (j->is_string()) {
        const std::string& text = j->get_ref<const std::string&>();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == text) {
                value = static_cast<int32_t>(i);
                return;
            }
    }
    std::string list;
    for (std::string_view n : names) list += (list.empty() ? "" : ", ") + std::string(n);
    Fail(name, Expect("one of: " + list, *j));
}

// Null clears the reference at once. A path is only queued, with its full label for later
// messages, since the object it names may not exist yet.
void JsonFieldReader::VisitObjectRef(std::string_view name, ObjectRefSlot& slot) {
    const json* j = Lookup(name);
    if (!j) return;
    if (j->is_null()) {
        slot.set(nullptr);
        return;
    }
    if (!j->is_string()) Fail(name, Expect("an object path (a string) or null", *j));
    // Without a list to queue into, a path could never be resolved, so only null is accepted.
    if (!source_.refs)
        Fail(name, "null (an asset file has no objects to refer to; templates and scenes do)");
    source_.refs->push_back({Label(name), j->get<std::string>(), slot});
}

// Unlike an object reference, this one is settled during the read: the path is vetted, the asset
// loaded and the slot set, and a slot that refuses the asset's type is an error here.
void JsonFieldReader::VisitAssetRef(std::string_view name, AssetRefSlot& slot) {
    const json* j = Lookup(name);
    if (!j) return;
    if (j->is_null()) {
        slot.set(nullptr);
        return;
    }
    if (!j->is_string()) Fail(name, Expect("an asset path (a string) or null", *j));
    const std::string& path = j->get_ref<const std::string&>();
    if (auto why = WhyNotLoadable(path)) Fail(name, *why);
    Asset& asset = Assets::Load(path);
    if (!slot.set(&asset))
        Fail(name, fmt::format("{}, not the {} at \"{}\"", slot.expected, asset.typeName(), path));
}

void JsonFieldReader::VisitList(std::string_view name, ListSlot& slot) {
    const json* j = Lookup(name);
    if (!j) return;
    if (!j->is_array()) Fail(name, Expect("an array", *j));
    // Takes the array's length before the first element is read, so each index has its place; an
    // empty array gives an empty list.
    slot.resize(j->size());
    const std::string label = Label(name);
    for (size_t i = 0; i < j->size(); ++i) {
        JsonFieldReader element((*j)[i], Shape::Element, source_, label);
        slot.visitElement(i, element);
    }
}

// The nested reader has its own list of declared names, so a key known to the outer object is
// still refused in the record unless the record declares it.
void JsonFieldReader::VisitRecord(std::string_view name,
                                  const std::function<void(FieldVisitor&)>& fields) {
    const json* j = Lookup(name);
    if (!j) return;
    if (!j->is_object()) Fail(name, Expect("an object of fields", *j));
    JsonFieldReader record(*j, Shape::Object, source_, Label(name));
    fields(record);
    record.RequireKnownKeys();
}

// Reports the first key that is neither declared nor in otherKeys. For prefix "Light" with fields
// color and range, an unknown "size" fails at "Light.size" with "a field of Light (color, range)".
void JsonFieldReader::RequireKnownKeys(std::initializer_list<std::string_view> otherKeys) const {
    if (shape_ != Shape::Object || !value_.is_object()) return;
    for (const auto& [key, v] : value_.items()) {
        if (std::find(declared_.begin(), declared_.end(), key) != declared_.end()) continue;
        if (std::find(otherKeys.begin(), otherKeys.end(), key) != otherKeys.end()) continue;
        const std::string owner =
            prefix_.empty() ? std::string("declared field") : "field of " + prefix_;
        Fail(key, declared_.empty() ? fmt::format("a {} (there are none)", owner)
                                    : fmt::format("a {} ({})", owner, Join(declared_)));
    }
}

}  // namespace engine::content

namespace engine {

// Words the range for a message: 0 to 1 with both ends included reads "from 0 to 1", with 0
// excluded "> 0 and <= 1". An infinite bound is left out, and with two of them nothing is
// excluded.
std::string Range::Text() const {
    const bool low = min > -std::numeric_limits<double>::infinity();
    const bool high = max < std::numeric_limits<double>::infinity();
    const std::string from = fmt::format("{} {}", minExclusive ? ">" : ">=", min);
    const std::string to = fmt::format("{} {}", maxExclusive ? "<" : "<=", max);
    if (low && high)
        return !minExclusive && !maxExclusive ? fmt::format("from {} to {}", min, max)
                                              : from + " and " + to;
    if (low) return from;
    if (high) return to;
    return "any number";
}

// Reads the fields of an object that belongs to no game object, so errors carry an empty object
// path. The null request list makes VisitObjectRef refuse any path.
void ReadJsonFields(const nlohmann::json& object, const std::function<void(FieldVisitor&)>& fields,
                    const std::string& file, std::string_view fieldPrefix,
                    std::initializer_list<std::string_view> otherKeys) {
    static const std::string kNoObject;
    const content::FieldSource source{file, kNoObject, nullptr};
    if (!object.is_object())
        throw ContentError(file, "", std::string(fieldPrefix),
                           content::Expect("an object of fields", object));
    content::JsonFieldReader reader(object, content::JsonFieldReader::Shape::Object, source,
                                    std::string(fieldPrefix));
    fields(reader);
    reader.RequireKnownKeys(otherKeys);
}

}  // namespace engine
