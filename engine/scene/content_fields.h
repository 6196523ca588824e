#pragma once
// The field visitor that content files go through: it sets each declared field from the
// JSON key of the same name and refuses whatever does not fit, naming the field.
// Object references are only collected here; the builder sets them once every object of
// the file exists, so a reference may point forward in the file. That is why a Fields
// declaration must hand over the member itself, never a local copy it writes back.

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/scene/fields.h"

namespace engine::content {

// An object reference read from a file, waiting for its object to exist.
struct ObjectRefRequest {
    std::string field;  // "Probe.targets[2]"
    std::string path;   // as written: "Puppet/Hips", "" for the template root
    ObjectRefSlot slot;
};

// Where the values being read come from, for messages and for references.
struct FieldSource {
    const std::string& file;
    const std::string& objectPath;
    std::vector<ObjectRefRequest>* refs;  // nullptr where there are no objects (asset files)
};

class JsonFieldReader final : public FieldVisitor {
  public:
    // Object: every visited name is a key of `value`. Element: `value` is the one element
    // of a list being visited, whatever name it is visited under ("[3]").
    enum class Shape { Object, Element };

    JsonFieldReader(const nlohmann::json& value, Shape shape, const FieldSource& source,
                    std::string prefix);

    void Visit(std::string_view name, bool& v) override;
    void Visit(std::string_view name, int32_t& v) override;
    void Visit(std::string_view name, float& v) override;
    void Visit(std::string_view name, std::string& v) override;
    void Visit(std::string_view name, Vector2& v) override;
    void Visit(std::string_view name, Vector3& v) override;
    void Visit(std::string_view name, Color& v) override;
    void VisitEnum(std::string_view name, int32_t& value,
                   std::span<const std::string_view> names) override;
    void VisitObjectRef(std::string_view name, ObjectRefSlot& slot) override;
    void VisitAssetRef(std::string_view name, AssetRefSlot& slot) override;
    void VisitList(std::string_view name, ListSlot& slot) override;
    void VisitRecord(std::string_view name,
                     const std::function<void(FieldVisitor&)>& fields) override;
    // Refuses a value the file gave outside the field's range; a value the file left
    // alone is the component's own business.
    void CheckRange(std::string_view name, std::span<const double> values,
                    const Range& range) override;

    // Refuses a key of the object that no visited field named (typos), except `otherKeys`.
    void RequireKnownKeys(std::initializer_list<std::string_view> otherKeys = {}) const;

    [[noreturn]] void Fail(std::string_view name, std::string expected) const;

  private:
    const nlohmann::json* Lookup(std::string_view name);
    const nlohmann::json* Find(std::string_view name) const;  // without declaring the name
    std::string Label(std::string_view name) const;

    const nlohmann::json& value_;
    Shape shape_;
    const FieldSource& source_;
    std::string prefix_;
    std::vector<std::string> declared_;
};

// A short rendering of a value for "expected X, not Y".
std::string Describe(const nlohmann::json& value);
// "what, not <value>".
std::string Expect(std::string_view what, const nlohmann::json& value);

// Value readers shared with the object keys (position, scale); false when it does not fit.
bool ReadNumbers(const nlohmann::json& value, float* out, size_t count);
bool ReadColor(const nlohmann::json& value, Color& out);

}  // namespace engine::content
