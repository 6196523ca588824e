/*
 * Switches a virtual camera's orthographic size from a HUD toggle. OnValidate finds the two
 * objects by name while editing; Start then records the camera's size and subscribes ChangeOpen,
 * which writes one of the two sizes to the lens on each switch.
 */
#include "toolkit/camera/close_shot_camera.h"

#include <stdexcept>

#include "engine/render/virtual_camera.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/toggle.h"
#include "toolkit/core/korvel_extensions_scene.h"

namespace Korvel {

void CloseShotCamera::OnValidate() {
    engine::World& world = engine::World::Get();
    if (engine::GameObject* map = world.Find("UIMap"))
        if (engine::Transform* closer =
                KorvelExtensions::FindChildByName(map->transform(), "ToggleCameraCloser"))
            if (engine::Toggle* t = closer->gameObject().GetComponent<engine::Toggle>()) {
                // Wired and switched on only if the named object carries a Toggle; otherwise the
                // earlier reference stays.
                toggle = t;
                closer->gameObject().SetActive(true);
            }
    if (engine::GameObject* system = world.Find("System"))
        if (auto* cam = system->GetComponentInChildren<engine::VirtualCamera>()) vCamera = cam;
}

void CloseShotCamera::Start() {
    engine::VirtualCamera* cam = vCamera.Get();
    if (!cam)
        throw std::runtime_error("CloseShotCamera on \"" + gameObject().Path() +
                                 "\" has no vCamera");
    // Taken before the handler is attached, so switching back on restores the lens's real size. It
    // overwrites any value loaded from the scene.
    normal = cam->lens.orthographicSize;
    engine::Toggle* t = toggle.Get();
    if (!t)
        throw std::runtime_error("CloseShotCamera on \"" + gameObject().Path() +
                                 "\" has no toggle");
    // Through a reference: the toggle may outlive this component.
    t->onValueChanged().AddListener([self = engine::Ref<CloseShotCamera>(this)](bool value) {
        if (CloseShotCamera* shot = self.Get()) shot->ChangeOpen(value);
    });
}

// With a recorded size of 5 and the default close of 3, on sets 5 and off sets 3.
void CloseShotCamera::ChangeOpen(bool value) {
    // The camera may have gone since the first frame; there is nothing left to size then.
    if (engine::VirtualCamera* cam = vCamera.Get())
        cam->lens.orthographicSize = value ? normal : close;
}

void CloseShotCamera::Fields(engine::FieldVisitor& v) {
    v("toggle", toggle);
    v("vCamera", vCamera);
    v("normal", normal);
    v("close", close);
}

}  // namespace Korvel
