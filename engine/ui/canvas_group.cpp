/*
 * Climbs from an element through its ancestors to decide whether the canvas groups on the way let
 * it answer the pointer.
 */
#include "engine/ui/canvas_group.h"

#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

namespace engine {

bool GroupsAllowInteraction(const Transform& from) {
    for (const Transform* t = &from; t; t = t->parent())
        for (const auto& c : t->gameObject().components())
            if (const auto* group = dynamic_cast<const CanvasGroup*>(c.get());
                group && group->enabled()) {
                // Tested before ignoreParentGroups, so a group that ignores its parents can still
                // refuse for itself.
                if (!group->interactable) return false;
                if (group->ignoreParentGroups) return true;
            }
    return true;
}

void CanvasGroup::Fields(FieldVisitor& v) {
    v("alpha", alpha_);
    v("interactable", interactable);
    v("blocksRaycasts", blocksRaycasts);
    v("ignoreParentGroups", ignoreParentGroups);
}

}  // namespace engine
