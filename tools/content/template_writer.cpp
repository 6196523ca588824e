/*
 * Turns a live object tree into JSON, leaving out values that match the defaults, and lays that
 * JSON out as readable text. WriteObjectTree walks the tree depth first; each component passes its
 * fields to a visitor that builds a JSON object, and a freshly made component goes through the
 * same visitor to give the defaults to compare with. References become paths relative to the root
 * of the tree, so one that leaves the tree throws instead of being written. The text step,
 * FormatContent, is separate, so callers can amend the JSON before it.
 */
#include "tools/content/template_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>

#include "engine/scene/asset.h"
#include "engine/scene/component.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"

namespace content_tools {

using json = nlohmann::ordered_json;

namespace {

// Six significant digits: what a float holds for sure, and 0.97 rather than
// 0.9700000286102295 in the file; whole numbers as integers (8, not 8.0). Specks of
// rounding (a sine of 180 degrees) become 0.
json Tidy(float f) {
    // Returns the integer 0, so a tiny negative value can't leave "-0.0" in the file.
    if (std::fabs(f) < 1e-5f) return 0;
    // The trip through text gives the double nearest the short decimal: 0.97f prints as "0.97" and
    // is parsed back to 0.97, which dumps just as short.
    const double d = std::strtod(fmt::format("{:.6g}", f).c_str(), nullptr);
    if (d == std::floor(d) && std::fabs(d) < 1e6) return static_cast<int64_t>(d);
    return d;
}

// Each number is tidied, so two vectors compare equal when their written forms do, even if the
// floats differ by rounding.
json Numbers(std::initializer_list<float> values) {
    json a = json::array();
    for (float v : values) a.push_back(Tidy(v));
    return a;
}

// Where a reference leads, from the root of the tree being written.
using PathOf = std::function<std::string(const engine::GameObject&)>;

class JsonFieldWriter final : public engine::FieldVisitor {
  public:
    // Object: each field a key of `out`. Element: the one value visited is `out` itself.
    JsonFieldWriter(json& out, bool element, const PathOf& pathOf, std::string owner)
        : out_(out), element_(element), pathOf_(pathOf), owner_(std::move(owner)) {
        // A component or record without fields must still give {} and not null. An element stays
        // untouched here, since its single visit replaces it whole.
        if (!element_) out_ = json::object();
    }

    void Visit(std::string_view name, bool& v) override { Put(name, v); }
    void Visit(std::string_view name, int32_t& v) override { Put(name, v); }
    void Visit(std::string_view name, float& v) override { Put(name, Tidy(v)); }
    void Visit(std::string_view name, std::string& v) override { Put(name, v); }
    void Visit(std::string_view name, engine::Vector2& v) override {
        Put(name, Numbers({v.x, v.y}));
    }
    void Visit(std::string_view name, engine::Vector3& v) override {
        Put(name, Numbers({v.x, v.y, v.z}));
    }
    void Visit(std::string_view name, engine::Color& v) override {
        Put(name, Numbers({v.r, v.g, v.b, v.a}));
    }
    void VisitEnum(std::string_view name, int32_t& value,
                   std::span<const std::string_view> names) override {
        // The range is tested before the value is used as an index. Refuse doesn't return, so the
        // lookup below sees only valid values.
        if (value < 0 || static_cast<size_t>(value) >= names.size())
            Refuse(name, fmt::format("holds {}, which has no name", value));
        Put(name, std::string(names[static_cast<size_t>(value)]));
    }
    // An unset reference is written as null, while one to the root itself gives an empty path, so
    // the two stay distinct.
    void VisitObjectRef(std::string_view name, engine::ObjectRefSlot& slot) override {
        const engine::GameObject* target = slot.get ? slot.get() : nullptr;
        if (!target) return Put(name, nullptr);
        try {
            // RelativePath knows only the target; catching its exception here adds which component
            // and field held the reference.
            Put(name, pathOf_(*target));
        } catch (const std::invalid_argument& e) {
            Refuse(name, e.what());
        }
    }
    void VisitAssetRef(std::string_view name, engine::AssetRefSlot& slot) override {
        const engine::Asset* asset = slot.get ? slot.get() : nullptr;
        if (!asset) return Put(name, nullptr);
        if (asset->path().empty())
            Refuse(name, "names an asset made in code, which no file can name");
        Put(name, asset->path());
    }
    void VisitList(std::string_view name, engine::ListSlot& slot) override {
        json list = json::array();
        for (size_t i = 0; i < slot.size(); ++i) {
            json element;
            // The element's writer fills the local `element`, which is moved into the list only
            // after the visit is done. A record inside a list goes through VisitRecord on this
            // writer and becomes the element itself.
            JsonFieldWriter w(element, true, pathOf_, Label(name));
            slot.visitElement(i, w);
            list.push_back(std::move(element));
        }
        Put(name, std::move(list));
    }
    void VisitRecord(std::string_view name,
                     const std::function<void(FieldVisitor&)>& fields) override {
        json record;
        JsonFieldWriter w(record, false, pathOf_, Label(name));
        fields(w);
        Put(name, std::move(record));
    }

  private:
    void Put(std::string_view name, json value) {
        if (element_)
            out_ = std::move(value);
        else
            out_[std::string(name)] = std::move(value);
    }
    std::string Label(std::string_view name) const {
        // An element's name is appended without a dot, because its owner label already ends in the
        // name of the list.
        return element_ ? owner_ + std::string(name) : owner_ + "." + std::string(name);
    }
    [[noreturn]] void Refuse(std::string_view name, const std::string& why) const {
        throw std::invalid_argument(fmt::format("{}: {}", Label(name), why));
    }

    json& out_;
    bool element_;
    // Held by reference, as is `out_`: both must outlive the writer. Nested writers share the same
    // function, so their paths start from the same root.
    const PathOf& pathOf_;
    std::string owner_;
};

// The component is taken as non-const because the visitor's methods take mutable references; this
// visitor assigns to none of them.
json Fields(engine::Component& c, const PathOf& pathOf, const std::string& owner) {
    json out;
    JsonFieldWriter w(out, false, pathOf, owner);
    c.Fields(w);
    return out;
}

// Climbs from the target and puts each name in front, leaving out the root's own: a puff under the
// first hole of an arena gives "Holes/Hole 1/Puff".
std::string RelativePath(const engine::GameObject& root, const engine::GameObject& target) {
    std::string path;
    for (const engine::Transform* t = &target.transform(); t; t = t->parent()) {
        if (t == &root.transform()) return path;
        path = path.empty() ? t->name() : t->name() + "/" + path;
    }
    throw std::invalid_argument("points at \"" + target.Path() +
                                "\", outside the tree being written");
}

// Components and children keep their order in the scene. That matters to callers: a path names the
// first component of a type on an object, and the guy template swaps entries by position.
json WriteNode(const engine::GameObject& object, const PathOf& pathOf) {
    json node = json::object();
    node["name"] = object.name();
    if (!object.activeSelf()) node["active"] = false;
    if (object.layer() != 0) node["layer"] = object.layer();
    const engine::Transform& t = object.transform();
    const engine::Vector3 p = t.localPosition(), r = t.localEulerAngles(), s = t.localScale();
    const json zero = Numbers({0, 0, 0});
    // Compared after tidying, so a position of 0.000001 counts as zero and is left out.
    if (json v = Numbers({p.x, p.y, p.z}); v != zero) node["position"] = v;
    if (json v = Numbers({r.x, r.y, r.z}); v != zero) node["rotation"] = v;
    if (json v = Numbers({s.x, s.y, s.z}); v != Numbers({1, 1, 1})) node["scale"] = v;

    json components = json::array();
    for (const auto& owned : object.components()) {
        engine::Component& c = *owned;
        const std::string type(c.typeName());
        const engine::TypeRegistry::ComponentFactory factory =
            engine::TypeRegistry::FindComponent(type);
        // Without a factory there would be no defaults to compare with, so the write stops here.
        if (!factory)
            throw std::invalid_argument("\"" + object.Path() + "\" has a " + type +
                                        ", which is not registered for content files");
        const std::string owner = object.Path() + " " + type;
        json fields = Fields(c, pathOf, owner);
        // A fresh one holds the type's defaults; only what differs goes into the file.
        const std::unique_ptr<engine::Component> fresh = factory();
        const json defaults = Fields(*fresh, pathOf, owner);
        json entry = json::object();
        entry["type"] = type;
        // Compares whole top-level fields: a list or record that differs in one part is written in
        // full. The type is written even when nothing differs.
        for (auto& [key, value] : fields.items())
            if (!defaults.contains(key) || defaults.at(key) != value) entry[key] = value;
        components.push_back(std::move(entry));
    }
    if (!components.empty()) node["components"] = std::move(components);

    json children = json::array();
    for (int i = 0; i < t.childCount(); ++i)
        children.push_back(WriteNode(t.GetChild(i).gameObject(), pathOf));
    if (!children.empty()) node["children"] = std::move(children);
    return node;
}

bool IsScalar(const json& j) {
    return !j.is_array() && !j.is_object();
}

// Puts a value on one line if it is small and flat, otherwise one entry per line, deciding afresh
// at each level. The limit of 80 counts the unspaced text without indent or key, so a finished
// line can be longer.
void Format(const json& j, int indent, std::string& out) {
    const std::string flat = j.dump();
    // Vectors and flat records: numbers, strings and short number arrays inside.
    const auto flatPart = [](const json& e) {
        // Four entries cover the longest vector written here, a colour.
        return IsScalar(e) || (e.is_array() && e.size() <= 4);
    };
    const bool shortObject =
        j.is_object() && flat.size() <= 80 && std::all_of(j.begin(), j.end(), flatPart);
    // A list of such parts, or a single flat record (a lone component).
    const bool shortArray =
        j.is_array() && flat.size() <= 80 &&
        (std::all_of(j.begin(), j.end(), flatPart) ||
         (j.size() == 1 && j[0].is_object() && std::all_of(j[0].begin(), j[0].end(), flatPart)));
    if (IsScalar(j) || j.empty() || shortArray || shortObject) {
        // nlohmann's flat dump has no spaces; the files read better with them.
        std::string spaced;
        // Tracks whether the scan is inside a string, so a comma or colon in a name gets no space
        // after it.
        bool inString = false;
        for (size_t i = 0; i < flat.size(); ++i) {
            const char ch = flat[i];
            spaced += ch;
            if (ch == '"' && (i == 0 || flat[i - 1] != '\\')) inString = !inString;
            if (!inString && (ch == ',' || ch == ':')) spaced += ' ';
        }
        out += spaced;
        return;
    }
    const std::string pad(static_cast<size_t>(indent + 2), ' ');
    const bool object = j.is_object();
    out += object ? "{\n" : "[\n";
    size_t n = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++n) {
        out += pad;
        // The key is dumped as a JSON string so that its quotes and special characters are
        // escaped. Only objects have keys; asking an array's iterator for one throws.
        if (object) out += json(it.key()).dump() + ": ";
        Format(*it, indent + 2, out);
        out += n + 1 < j.size() ? ",\n" : "\n";
    }
    out += std::string(static_cast<size_t>(indent), ' ') + (object ? "}" : "]");
}

}  // namespace

json WriteObjectTree(const engine::GameObject& root) {
    // Captures the root by reference, which is enough because the function is used only during the
    // call below.
    const PathOf pathOf = [&root](const engine::GameObject& target) {
        return RelativePath(root, target);
    };
    return WriteNode(root, pathOf);
}

std::string FormatContent(const json& value) {
    std::string out;
    Format(value, 0, out);
    return out + "\n";
}

}  // namespace content_tools
