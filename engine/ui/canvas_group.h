#pragma once
// A whole group of UI elements at once: its opacity, and whether its elements take the
// pointer. Every element under this object is drawn with its own alpha multiplied by this
// one (and by every group above it); a group that does not block raycasts lets the pointer
// through to whatever lies under its elements, and one that is not interactable switches its
// buttons and toggles off. A page hidden at alpha 0 is usually both.

#include "engine/ui/ui_behaviour.h"

namespace engine {

class CanvasGroup : public UIBehaviour {
  public:
    // Nominally 0 (invisible) to 1 (opaque); stored as given, so an easing overshoot shows.
    float alpha() const { return alpha_; }
    void alpha(float a) { alpha_ = a; }

    bool interactable = true;
    bool blocksRaycasts = true;
    // The groups above this one have no say in its alpha, interactable or blocksRaycasts.
    bool ignoreParentGroups = false;

    UiKind uiKind() const override { return UiKind::CanvasGroup; }
    void Fields(FieldVisitor& v) override;

  private:
    float alpha_ = 1;
};

class Transform;

// Whether the CanvasGroups on `from` and above let its elements answer the pointer: none of
// them is switched off up to the first that ignores its parents.
bool GroupsAllowInteraction(const Transform& from);

}  // namespace engine
