#pragma once
// Declared fields read from JSON the way content files read them, for asset types that
// read a format of their own (a graph reads its nodes' settings with it) and still want
// the same value rules and error messages.

#include <functional>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace engine {

class FieldVisitor;

// Sets what `fields` declares from the keys of `object`. An absent key keeps the field's
// value; a key no field declares is refused unless it is one of `otherKeys`; object
// references are refused, since an asset has no objects to point at. Errors name `file`
// and the field as "<fieldPrefix>.<name>" (just "<name>" with no prefix).
void ReadJsonFields(const nlohmann::json& object, const std::function<void(FieldVisitor&)>& fields,
                    const std::string& file, std::string_view fieldPrefix = {},
                    std::initializer_list<std::string_view> otherKeys = {});

}  // namespace engine
