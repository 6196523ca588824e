#include "toolkit/camera/camera_manager.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/time.h"
#include "engine/render/virtual_camera.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/ui/toggle.h"
#include "toolkit/core/korvel_extensions_scene.h"
#include "toolkit/core/korvel_plugins_extensions.h"

namespace Korvel {

void CameraManager::Player(engine::Transform* value) {
    player = value;
    if (isBlinkChangePlayer) PutOn(value);
}

void CameraManager::Temporary(engine::Transform* value) {
    temporary = value;
    if (isBlinkChangePlayer) PutOn(value);
}

void CameraManager::PutOn(engine::Transform* target) {
    if (target) transform().position(target->position());
}

void CameraManager::Start() {
    engine::Toggle* toggle = isFollowPlayerToggle.Get();
    if (!toggle)
        throw std::runtime_error("CameraManager on \"" + gameObject().Path() +
                                 "\" has no isFollowPlayerToggle");
    // Shown before the handler listens, so the scene's value is not echoed back into it.
    toggle->isOn(isFollowPlayer);
    // The toggle may outlive this scene's rig; a handler of a rig that is gone does nothing.
    const engine::Ref<CameraManager> self(this);
    toggle->onValueChanged().AddListener([self](bool move) {
        if (CameraManager* rig = self.Get()) rig->ChangeMove(move);
    });

    engine::VirtualCamera& cam = Lens();
    cam.Follow(&transform());
    cam.LookAt(&transform());
    CaptureDefault();
}

void CameraManager::CaptureDefault() {
    // Once: a zoom asked for before the first frame takes the normal view then, and the
    // first frame must not take the narrowed one for normal.
    if (defaultCaptured_) return;
    defaultV = Lens().lens.fieldOfView;
    defaultCaptured_ = true;
}

void CameraManager::ChangeMove(bool move) {
    isFollowPlayer = move;
    // The toggle already shows `move` when it called this, so it stays quiet.
    if (engine::Toggle* toggle = isFollowPlayerToggle.Get()) toggle->isOn(move);
}

void CameraManager::LateUpdate() {
    if (!isFollowPlayer) return;
    const engine::Transform* p = player.Get();
    if (!p) return;
    engine::Vector3 goal = p->position();
    if (const engine::Transform* second = player2.Get())
        goal = KorvelExtensions::GetBetweenPoint(second->position(), p->position(), 0.5f);
    if (const engine::Transform* temp = temporary.Get()) goal = temp->position();

    float t = smooth * engine::Time::deltaTime();
    t = t > 0 ? std::min(t, 1.0f) : 0.0f;  // a NaN stays put too
    const engine::Vector3 at = transform().position();
    transform().position(at + (goal - at) * t);
}

void CameraManager::ZoomIn(float time, float delay) {
    cache.Kill();
    CaptureDefault();
    const engine::Ref<CameraManager> self(this);
    // Small enough for std::function to keep inline: the handle alone, or it and two floats.
    const auto update = [self](float v) {
        if (CameraManager* rig = self.Get()) rig->UpdateV(v);
    };
    const float leg = time * 0.5f;
    cache = KorvelPluginsExtensions::DoCount(Lens().lens.fieldOfView, defaultV - kZoomNarrowing,
                                             leg, update);
    cache.OnComplete([self, leg, delay] {
        CameraManager* rig = self.Get();
        if (!rig) return;
        rig->cache = KorvelPluginsExtensions::DoCount(rig->Lens().lens.fieldOfView, rig->defaultV,
                                                      leg, [self](float v) {
                                                          if (CameraManager* r = self.Get())
                                                              r->UpdateV(v);
                                                      });
        rig->cache.SetDelay(delay);
    });
}

void CameraManager::UpdateV(float x) {
    Lens().lens.fieldOfView = x;
}

engine::VirtualCamera& CameraManager::Lens() const {
    engine::VirtualCamera* cam = myCamera.Get();
    if (!cam)
        throw std::runtime_error("CameraManager on \"" + gameObject().Path() +
                                 "\" has no myCamera");
    return *cam;
}

void CameraManager::Fields(engine::FieldVisitor& v) {
    v("smooth", smooth);
    v("myCamera", myCamera);
    v("isBlinkChangePlayer", isBlinkChangePlayer);
    v("isFollowPlayer", isFollowPlayer);
    v("isFollowPlayerToggle", isFollowPlayerToggle);
    v("defaultV", defaultV);
    v("player", player);
    v("player2", player2);
    v("temporary", temporary);
}

}  // namespace Korvel
