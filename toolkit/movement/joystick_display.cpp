/*
 * Binds a HUD toggle to the opacity of the joystick's images and to the visibility of a note.
 * Awake comes before Start, so references found by name are in place when Start looks for a toggle
 * to listen to. After that each change of the toggle runs ChangeOpen with the new value; Start
 * itself applies none.
 */
#include "toolkit/movement/joystick_display.h"

#include "engine/scene/fields.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/toggle.h"
#include "toolkit/core/korvel_extensions_scene.h"

namespace Korvel {

using KorvelExtensions::FindChildByName;

void JoystickDisplay::Wire() {
    engine::World& world = engine::World::Get();
    engine::GameObject* map = world.Find("UIMap");
    if (!map) map = world.Find("UIMapNew");
    if (!map) return;
    engine::Transform& root = map->transform();

    if (engine::Transform* t = FindChildByName(root, "ToggleJoystickAndNote")) {
        toggle = t->gameObject().GetComponent<engine::Toggle>();
        t->gameObject().SetActive(true);
    }
    if (engine::Transform* t = FindChildByName(root, "Note")) note = &t->gameObject();
    hides.clear();
    // Searching from the stick rather than from the map keeps a "Background" elsewhere in the HUD
    // out of the list.
    if (engine::Transform* stick = FindChildByName(root, "Dynamic Joystick"))
        if (engine::Transform* background = FindChildByName(*stick, "Background"))
            for (engine::Image* image :
                 background->gameObject().GetComponentsInChildren<engine::Image>())
                hides.emplace_back(image);
}

void JoystickDisplay::Awake() {
    // One reference set by the scene is enough to skip the lookup; the other two then stay as they
    // are.
    if (!toggle.WasSet() && hides.empty() && !note.WasSet()) Wire();
}

void JoystickDisplay::Start() {
    engine::Toggle* t = toggle.Get();
    if (!t) return;
    // Through a reference: the toggle may outlive this display.
    t->onValueChanged().AddListener([self = engine::Ref<JoystickDisplay>(this)](bool value) {
        if (JoystickDisplay* display = self.Get()) display->ChangeOpen(value);
    });
}

void JoystickDisplay::ChangeOpen(bool value) {
    // Alpha alone carries the state: true gives (1, 1, 1, 1), false (1, 1, 1, 0). A tint an image
    // had before is overwritten with white.
    const engine::Color colour{1, 1, 1, value ? 1.0f : 0.0f};
    for (const engine::Ref<engine::Image>& image : hides)
        if (image) image->color(colour);
    if (engine::GameObject* n = note.Get()) n->SetActive(value);
}

void JoystickDisplay::Fields(engine::FieldVisitor& v) {
    v("toggle", toggle);
    v("hides", hides);
    v("note", note);
}

}  // namespace Korvel
