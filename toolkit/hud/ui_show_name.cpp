/*
 * Copies the name of the target's object into a label once, in Start, with both references checked
 * before the text is written.
 */
#include "toolkit/hud/ui_show_name.h"

#include <stdexcept>

#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"

namespace Korvel {

void UIShowName::Start() {
    // Checked first, so with both references unset the error names nameText.
    engine::Text* label = nameText.Get();
    if (!label)
        throw std::runtime_error("UIShowName \"" + gameObject().Path() + "\" has no nameText");
    engine::Transform* t = target.Get();
    if (!t) throw std::runtime_error("UIShowName \"" + gameObject().Path() + "\" has no target");
    label->text(t->gameObject().name());
}

void UIShowName::Fields(engine::FieldVisitor& v) {
    v("nameText", nameText);
    v("target", target);
}

}  // namespace Korvel
