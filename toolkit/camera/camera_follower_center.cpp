#include "toolkit/camera/camera_follower_center.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/render/virtual_camera.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/ui/toggle.h"
#include "toolkit/core/korvel_extensions_scene.h"

namespace Korvel {

void CameraFollowerCenter::Start() {
    onlyPlayer = onlyPlayer || engine::Prefs::GetInt(kOnlyPlayerKey) > 0;
    // The toggles may outlive this scene's rig; a handler of a rig that is gone does nothing.
    const engine::Ref<CameraFollowerCenter> self(this);
    std::string missing;
    // Each toggle is shown before the handler listens, so the value is not echoed back.
    if (engine::Toggle* t = toggle.Get()) {
        t->isOn(onlyPlayer);
        t->onValueChanged().AddListener([self](bool value) {
            if (CameraFollowerCenter* rig = self.Get()) rig->ChangeValue(value);
        });
    } else {
        missing += " toggle";
    }
    if (engine::Toggle* t = moveToggle.Get()) {
        t->isOn(start);
        t->onValueChanged().AddListener([self](bool value) {
            if (CameraFollowerCenter* rig = self.Get()) rig->ChangeMove(value);
        });
    } else {
        missing += " moveToggle";
    }
    if (engine::VirtualCamera* cam = myCamera.Get()) {
        cam->Follow(&transform());
        cam->LookAt(&transform());
    } else {
        missing += " myCamera";
    }
    // Reported after the rest: the stored choice and the glide work without any of them.
    if (!missing.empty())
        throw std::runtime_error("CameraFollowerCenter on \"" + gameObject().Path() + "\" has no" +
                                 missing);
}

void CameraFollowerCenter::ChangeOnly(bool value) {
    onlyPlayer = value;
    // Set through OnlyPlayer, the toggle echoes the value back into here once it listens;
    // the file is written only when what it holds would change.
    const int stored = value ? 1 : 0;
    if (!engine::Prefs::HasKey(kOnlyPlayerKey) || engine::Prefs::GetInt(kOnlyPlayerKey) != stored)
        engine::Prefs::SetInt(kOnlyPlayerKey, stored);
    if (engine::Toggle* t = toggle.Get()) t->isOn(onlyPlayer);
}

void CameraFollowerCenter::ChangeValue(bool value) {
    ChangeOnly(value);
}

void CameraFollowerCenter::ChangeMove(bool value) {
    start = value;
    // The toggle already shows `value` when it called this, so it stays quiet.
    if (engine::Toggle* t = moveToggle.Get()) t->isOn(value);
}

void CameraFollowerCenter::CacheOnlyPlayer() {
    onlyPlayer = true;
}

void CameraFollowerCenter::LateUpdate() {
    SetCenter();
}

void CameraFollowerCenter::SetCenter() {
    if (!start) return;
    const engine::Transform* c = center.Get();
    if (!c) return;
    engine::Vector3 goal = c->position();
    if (const engine::Transform* p = player.Get())
        goal = onlyPlayer ? p->position()
                          : KorvelExtensions::GetBetweenPoint(c->position(), p->position(), 0.5f);
    if (const engine::Transform* temp = temporary.Get()) goal = temp->position();

    float t = smooth * engine::Time::deltaTime();
    t = t > 0 ? std::min(t, 1.0f) : 0.0f;  // a NaN stays put too
    const engine::Vector3 at = transform().position();
    transform().position(at + (goal - at) * t);
}

void CameraFollowerCenter::Fields(engine::FieldVisitor& v) {
    v("smooth", smooth);
    v("myCamera", myCamera);
    v("onlyPlayer", onlyPlayer);
    v("start", start);
    v("center", center);
    v("player", player);
    v("temporary", temporary);
    v("toggle", toggle);
    v("moveToggle", moveToggle);
}

}  // namespace Korvel
