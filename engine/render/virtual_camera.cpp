#include "engine/render/virtual_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"

// The rig runs after every LateUpdate (the world calls systems' late steps then), so a
// component that moves a camera's target in its own LateUpdate is seen in the same frame
// whatever the creation order of the two. The cameras register themselves on Awake and the
// list only ever shrinks in place, so a steady frame allocates nothing.

namespace engine {

void LensSettings::Fields(FieldVisitor& v) {
    v("fieldOfView", fieldOfView);
    v("orthographicSize", orthographicSize);
}

void VirtualCamera::Awake() {
    VirtualCameraSystem::Get().cameras_.emplace_back(this);
}

void VirtualCamera::OnEnable() {
    liveOrder_ = VirtualCameraSystem::Get().nextLiveOrder_++;
}

void VirtualCamera::Fields(FieldVisitor& v) {
    v("lens", lens);
    v("follow", follow_);
    v("lookAt", lookAt_);
    v("followOffset", followOffset);
    v("damping", damping);
    v("priority", priority);
}

void VirtualCamera::Place(float deltaTime) {
    Transform& self = transform();
    if (Transform* target = Follow()) {
        const Vector3 wanted = target->position() + followOffset;
        if (!placed_ || damping <= 0) {
            self.position(wanted);
        } else {
            const float k = 1 - std::exp(-std::max(deltaTime, 0.0f) / damping);
            const Vector3 at = self.position();
            self.position(at + (wanted - at) * k);
        }
        placed_ = true;
    }
    if (Transform* target = LookAt()) {
        const Vector3 dir = target->position() - self.position();
        if (glm::dot(dir, dir) < 1e-12f) return;
        // Straight above or below its target the world's up gives no heading: keep the
        // picture's top towards the world's forward instead of turning to NaN.
        const Vector3 across = glm::cross(glm::normalize(dir), kUp);
        self.LookAt(target->position(), glm::dot(across, across) < 1e-8f ? kForward : kUp);
    }
}

void RegisterVirtualCameraTypes() {
    TypeRegistry::RegisterComponent<VirtualCamera>("VirtualCamera");
}

VirtualCameraSystem& VirtualCameraSystem::Get() {
    static VirtualCameraSystem* system = new VirtualCameraSystem();  // in the frame until exit
    return *system;
}

VirtualCameraSystem::VirtualCameraSystem() = default;

void VirtualCameraSystem::Reset() {
    cameras_.clear();
    current_ = nullptr;
    main_ = nullptr;
    nextLiveOrder_ = 1;
}

Camera* VirtualCameraSystem::MainCamera() {
    if (Camera* cached = main_.Get())
        if (cached->mainCamera() && cached->isActiveAndEnabled() &&
            !cached->gameObject().destroyPending())
            return cached;
    // Camera::main() gathers every camera into a list; skip that when there is no camera
    // at all, as in most headless scenes.
    if (!World::Get().FindFirstObjectByType<Camera>()) {
        main_ = nullptr;
        return nullptr;
    }
    main_ = Camera::main();
    return main_.Get();
}

void VirtualCameraSystem::OnLateUpdate(float deltaTime) {
    VirtualCamera* best = nullptr;
    bool gone = false;
    for (size_t i = 0, n = cameras_.size(); i < n; ++i) {
        VirtualCamera* cam = cameras_[i].Get();
        if (!cam) {
            gone = true;
            continue;
        }
        if (!cam->isActiveAndEnabled() || cam->gameObject().destroyPending()) continue;
        World::Guard(*cam, "VirtualCamera", [&] { cam->Place(deltaTime); });
        if (!best || cam->priority > best->priority ||
            (cam->priority == best->priority && cam->liveOrder_ > best->liveOrder_))
            best = cam;
    }
    if (gone) std::erase_if(cameras_, [](const Ref<VirtualCamera>& r) { return !r.Alive(); });

    current_ = best;
    if (!best) return;
    if (Camera* view = MainCamera()) {
        const Transform& rig = best->transform();
        view->transform().SetPositionAndRotation(rig.position(), rig.rotation());
        view->fieldOfView(best->lens.fieldOfView);
    }
}

}  // namespace engine
