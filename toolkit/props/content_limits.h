#pragma once
// Limits the props' fields must keep, checked where a content file sets them: a value
// outside is refused there with the file, the object and the field, like any other bad
// entry. Other visitors (the inspector, tools) pass through untouched; code that sets a
// field out of range meets the same limit as an error when the component runs.

#include <string>
#include <string_view>

#include "engine/scene/content_fields.h"
#include "engine/scene/fields.h"

namespace Korvel::props_detail {

inline void Require(engine::FieldVisitor& v, bool holds, std::string_view field,
                    std::string expected) {
    if (holds) return;
    if (auto* file = dynamic_cast<engine::content::JsonFieldReader*>(&v))
        file->Fail(field, std::move(expected));
}

}  // namespace Korvel::props_detail
