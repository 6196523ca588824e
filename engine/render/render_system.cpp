/*
 * Holds the lists the renderer reads each frame and forwards the render step to it. Mesh renderers
 * and cameras each store their index in their list, so removal swaps the last entry in instead of
 * searching. The slot and the list must therefore change together.
 */
#include "engine/render/render_system.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/render/debug_draw.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"

namespace engine {

RenderSystem& RenderSystem::Get() {
    // Never deleted, so components destroyed during exit can still reach it.
    static RenderSystem* system = new RenderSystem();  // in the frame until exit
    return *system;
}

void RenderSystem::OnRender() {
    // Headless: the one test of the step.
    if (!renderer_) return;
    renderer_->DrawFrame();
}

void RenderSystem::AddOverlay(RenderOverlay* overlay) {
    // Null and repeated overlays are ignored: a second entry would draw the overlay twice a frame.
    if (overlay && std::find(overlays_.begin(), overlays_.end(), overlay) == overlays_.end())
        overlays_.push_back(overlay);
}

void RenderSystem::RemoveOverlay(RenderOverlay* overlay) {
    std::erase(overlays_, overlay);
}

// Among several, the earliest woken that is usable wins; disabling it lets the next take over.
RenderSettings* RenderSystem::settings() const {
    for (const Ref<RenderSettings>& ref : settings_)
        if (RenderSettings* s = ref.Get())
            if (s->isActiveAndEnabled() && !s->gameObject().destroyPending()) return s;
    return nullptr;
}

void RenderSystem::Add(MeshRenderer& r) {
    // SIZE_MAX marks a component that is not listed.
    if (r.slot_ != SIZE_MAX) return;
    r.slot_ = meshRenderers_.size();
    meshRenderers_.emplace_back(&r);
}

void RenderSystem::Remove(MeshRenderer& r) {
    const size_t slot = r.slot_;
    // Catches SIZE_MAX as well as a slot left from before Reset, which may now be another
    // component's.
    if (slot >= meshRenderers_.size() || meshRenderers_[slot].Get() != &r) return;
    // The last one takes the slot: the order of the list means nothing.
    if (slot + 1 != meshRenderers_.size()) {
        meshRenderers_[slot] = meshRenderers_.back();
        // Removing slot 1 of 4 moves entry 3 to slot 1, so its stored slot must follow.
        if (MeshRenderer* moved = meshRenderers_[slot].Get()) moved->slot_ = slot;
    }
    meshRenderers_.pop_back();
    r.slot_ = SIZE_MAX;
}

void RenderSystem::Add(Camera& c) {
    if (c.slot_ != SIZE_MAX) return;
    c.slot_ = cameras_.size();
    cameras_.emplace_back(&c);
}

void RenderSystem::Remove(Camera& c) {
    const size_t slot = c.slot_;
    if (slot >= cameras_.size() || cameras_[slot].Get() != &c) return;
    if (slot + 1 != cameras_.size()) {
        cameras_[slot] = cameras_.back();
        if (Camera* moved = cameras_[slot].Get()) moved->slot_ = slot;
    }
    cameras_.pop_back();
    c.slot_ = SIZE_MAX;
}

void RenderSystem::Reset() {
    meshRenderers_.clear();
    cameras_.clear();
    settings_.clear();
    DebugDraw::Clear();
}

}  // namespace engine
