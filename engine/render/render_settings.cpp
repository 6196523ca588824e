/*
 * Enters each settings component in the render system's list when it wakes and takes it out when
 * destroyed; the list's order decides which one a frame uses.
 */
#include "engine/render/render_settings.h"

#include "engine/render/render_system.h"
#include "engine/scene/fields.h"

namespace engine {

void RenderSettings::Awake() {
    RenderSystem::Get().settings_.emplace_back(this);
}

void RenderSettings::OnDestroy() {
    // Entries whose component is already gone are swept out too.
    std::erase_if(RenderSystem::Get().settings_,
                  [this](const Ref<RenderSettings>& r) { return r.Get() == this || !r.Alive(); });
}

// The strings are the keys scene files use, so they must stay stable.
void SceneLook::Fields(FieldVisitor& v) {
    v("skyColor", skyColor);
    v("ambientColor", ambientColor);
    v("lightDirection", lightDirection);
    v("lightColor", lightColor);
    v("lightIntensity", lightIntensity);
    v("shadows", shadows);
    v("shadowResolution", shadowResolution);
    v("shadowDistance", shadowDistance);
    v("shadowStrength", shadowStrength);
    v("fog", fog);
    v("fogStart", fogStart);
    v("fogEnd", fogEnd);
    v("exposure", exposure);
}

}  // namespace engine
