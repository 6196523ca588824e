#include "engine/ui/graphic.h"

#include "engine/scene/fields.h"

namespace engine {

void Graphic::Fields(FieldVisitor& v) {
    v("color", color_);
}

void Text::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v("text", text_);
}

}  // namespace engine
